#pragma once

#include "core/rights/engine/Acessos.h"
#include "platform/data/LookupLists.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class TMyDM;

namespace kv {
class FibDataSet;
namespace db {
class Query;
class Transaction;
} // namespace db
} // namespace kv

// One counter of the settings: the generator "GEN_" + caption + "_ID" and its current
// value (the last key given; the next record takes value + 1).
struct TContador {
    QString caption;
    qint64 value = 0;
    bool changed = false;
};

// The company's general settings without their window: the current branch's TAB_GERAL
// row, the counters, the rights and the checks. What is saved reaches the data module
// at once.
class TDefGeralSettings : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenuId = 90210;

    explicit TDefGeralSettings(TMyDM& dm, QObject* parent = nullptr);
    ~TDefGeralSettings() override;

    // "Clientes", "Fornecedores", "Vendedores", "Obras", "Pessoal", "Equipamentos".
    static const QStringList& CounterCaptions();
    // "GEN_OBRAS_ID" for "Obras".
    static QString GeneratorName(const QString& caption);
    // The table whose keys the counter gives ("OBRAS" for "Obras").
    static QString CounterTable(const QString& caption);
    // The highest key of a table with a one-column primary key; none when the table is not
    // there, has no such key or no rows.
    static std::optional<qint64> HighestKey(kv::db::Transaction& tr, const QString& table);

    // The current branch's row of TAB_GERAL (company database, own transactions).
    kv::FibDataSet& TabGeral() { return *m_tabGeral; }
    void Open();
    // Every data set closed, a pending edit cancelled, the update transaction rolled back.
    void Close();

    const QVector<TContador>& Counters() const { return m_counters; }
    // Values read again from the database, changed marks cleared.
    void ReadCounters();
    // Only while editing; a value below 0 is refused.
    bool SetCounter(int row, qint64 value);

    bool IsEditing() const;
    // "&Alterar": right Altera 90210; the counters are read again.
    bool Edit();
    // "&Guardar": the row is checked and posted, then the changed counters are set and
    // committed; the data module takes the new settings. False when nothing was saved
    // (refused, warned off, or failed: a failure is shown).
    bool Save();
    // "&Cancelar": the edit is dropped and the counters read again.
    void Cancel();

    // What is wrong with the row, as "- " lines.
    QStringList Validate() const;

    // Lookup lists for the window's boxes.
    kv::LookupList Moedas();
    kv::LookupList Ivas();
    kv::LookupList Series();
    kv::LookupList FormasPagamento(bool nonNegativeOnly);
    kv::LookupList CondicoesPagamento();
    kv::LookupList TiposDocVencimentos();
    kv::LookupList Unidades();
    // The rubrics (TAB_RUBRICAS: ID, TEXTO, TEXTO_COMPLETO, FASE), for the window's tree.
    std::unique_ptr<kv::FibDataSet> Rubricas();
    // TEXTO_COMPLETO of a rubric; empty when none.
    QString RubricaText(const QString& code);

signals:
    void countersChanged();

private:
    // Key from the first column; the text from the second, or made by `text`.
    kv::LookupList readList(bool general, const QString& sql,
                            const std::function<QString(kv::db::Query&)>& text = {});
    void guardInsert();
    void guardEdit();
    void guardDelete();
    void checkBeforePost();

    TMyDM& m_dm;
    TUserAcessos m_rights;
    kv::FibDataSet* m_tabGeral;
    QVector<TContador> m_counters;
};
