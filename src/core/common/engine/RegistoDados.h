#pragma once

// The data of a record window, without the window: the main data set over its table,
// the satellites that follow its row (detail grids, notes, read-only pages), the rights
// of the window's menu id on all of them and the rules a row must pass before it is
// stored. Each data set reads and writes in transactions of its own, committed at every
// post and delete.

#include "core/common/engine/MasterDetail.h"
#include "core/rights/engine/Acessos.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TMyDM;
namespace kv {
class DataSet;
class AnexosNotasBinding;
class FibDataSet;
namespace db {
class Database;
class Query;
} // namespace db

class TRegistoDados : public QObject {
    Q_OBJECT
public:
    TRegistoDados(TMyDM& dm, db::Database& db, int menuId, QObject* parent = nullptr);
    ~TRegistoDados() override;

    int MenuId() const { return m_menuId; }
    FibDataSet& Dados() { return *m_ds; }
    // The main data set opened (its satellites follow it); closing goes the other way.
    virtual void Open();
    virtual void Close();

    // ---- moving by key: the main select reads one row (its WHERE takes the key as a
    // parameter of the key field's name); the neighbours come from the table in key order
    // (an ascending and a descending index on the key keep both ways quick). The main
    // data set takes a new row's key from its generator, so satellites hang from it.
    enum class TMovimento { Primeiro, Anterior, Proximo, Ultimo };
    void NavegarPorChave(const QString& table, const QString& keyField);
    bool NavegaPorChave() const { return !m_navTable.isEmpty(); }
    // The field the moves go by (a window may name its records by another).
    const QString& ChaveNavegacao() const { return m_navKey; }
    // The row of that key read; false when there is none (the data set is then empty).
    bool Localizar(const QVariant& key);
    // False when there is no row that way: the current one stays.
    bool Mover(TMovimento movimento);

    // A satellite by the name it was added under.
    FibDataSet& Satelite(const QString& name) const;
    // A list of all the records ("Todos os …") by the name it was added under.
    FibDataSet& Lista(const QString& name) const;
    TMasterDetailLink& Ligacao(const QString& name) const;

    // What a row must satisfy before it is stored: the texts of what it lacks (empty
    // when it may be stored). All the texts are shown in one warning and the post stops.
    using Regra = std::function<QStringList(const DataSet&)>;
    static void AddRegra(DataSet& ds, Regra regra);

protected:
    // A data set of this record over its database, guarded by the menu's rights: insert,
    // change and delete need Cria, Altera and Elimina, and a delete the user's Yes.
    FibDataSet* newDataSet(const QString& objectName);
    // A data set that follows the main row by the keys; its select takes them as
    // parameters named after the detail's columns. A page that is read only when shown
    // is added inactive (`readOnlyPage`) and made active by the window. A satellite of
    // a satellite names that one as its `master` (the main data set otherwise).
    FibDataSet* addSatellite(const QString& name, const QString& objectName,
                             QVector<TMasterDetailLink::Key> keys, bool readOnlyPage = false,
                             DataSet* master = nullptr);
    // A list of all the records, read-only, that reads only the columns it shows; the
    // window opens it when its page is first shown. Closed with the record.
    FibDataSet* addLista(const QString& name, const QString& objectName, const QString& selectSql);
    // A notes (or attachments) satellite: as addSatellite, and its rows stamped with who
    // made and changed them and when.
    FibDataSet* addNotas(const QString& name, const QString& objectName,
                         QVector<TMasterDetailLink::Key> keys);
    void guardRights(DataSet& ds);
    // What the data set stores refreshes the look-up lists over its table.
    void notifyChanges(FibDataSet& ds);
    // The first column (or `column`) of the first row of a statement with one bound
    // parameter, read in a transaction of its own; null when no row comes back.
    QVariant PrimeiroValor(const QString& sql, const QString& param, const QVariant& value,
                           int column = 0) const;
    // Whether the company has that table or view with those columns (pages over tables
    // that later parts of the program bring are left out until they are there).
    bool TemRelacao(const QString& relation, const QStringList& fields) const;
    // Insert, update, delete and refresh statements generated once; those a table set
    // itself are kept.
    static void generateStatements(FibDataSet& ds);

    TMyDM& m_dm;
    db::Database& m_db;
    TUserAcessos m_rights;
    FibDataSet* m_ds = nullptr;

private:
    QMap<QString, TMasterDetailLink*> m_satelites;
    QMap<QString, FibDataSet*> m_listas;
    std::vector<std::unique_ptr<AnexosNotasBinding>> m_notas;
    QString m_navTable;
    QString m_navKey;
    std::unique_ptr<db::Query> m_navQueries[4]; // first, last, next, previous
    QStringList m_order;
    int m_menuId;
};

} // namespace kv
