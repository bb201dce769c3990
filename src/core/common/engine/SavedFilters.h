#pragma once

// Saved filters (FILTROS of the general database) applied to a data set, and the routine
// that applies them to a grid.

#include "platform/data/FilterCriteria.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QObject;

namespace kv::db {
class Database;
class Transaction;
} // namespace kv::db

namespace kv {

class DataSet;

// One row of FILTROS. `dados` holds the stored criteria (FilterCriteria::toData),
// `filtro` a free condition text.
struct TSavedFilter {
    int id = 0;
    int categoria = 0;
    QString nome;
    QString descricao;
    QString filtro;
    QByteArray dados;
    int tipo = 0;
    QVariant userId; // null: nobody's
    bool privado = false;
};

// A saved view (VISTAS) or filter (FILTROS) as a menu lists it; `filtro` only for filters.
struct TSavedEntry {
    QVariant id;
    QString nome;
    QString descricao;
    QString filtro;
};

// The saved filters (or views) of the category, and of the kind when tipo >= 0, that the
// user may see: the shared ones and the user's own private ones, by ID. A category of 0
// or less gives those of every category.
QVector<TSavedEntry> SavedEntries(db::Database& general, int userId, bool filtros, int categoria,
                                  int tipo = -1);

// The saved filters (FILTROS) or views (VISTAS) of one category as one user works with
// them. He sees the shared rows and his own private ones; he writes, renames and deletes
// only rows that are his (or nobody's any more), unless he has full access. Every call
// is a short transaction of its own, rolled back when it fails; a name is kept in
// capitals and names one row of the category (saving it again replaces that row).
class TSavedStore {
public:
    enum Tabela { Filtros, Vistas };
    struct Row {
        int id = 0;
        QString nome, descricao, filtro;
        int userId = -1; // -1: nobody's
        bool privado = false;
        int tipo = 0;
    };
    TSavedStore(db::Database& general, Tabela tabela, int categoria, int userId, bool fullAccess = false)
        : m_db(general), m_tabela(tabela), m_categoria(categoria), m_userId(userId),
          m_fullAccess(fullAccess) {}

    // The rows the user sees, by name.
    QVector<Row> list() const;
    QStringList names() const;
    // Stores under the name: the row of that category and name is replaced (when the user
    // may), else one is added. False with *refusal set when refused; a database error
    // goes on to the caller with nothing written.
    bool save(const QString& nome, const QString& descricao, bool privado, const QByteArray& dados,
              const QString& filtro, int tipo, int* id = nullptr, QString* refusal = nullptr);
    // Name, description, filter text and privacy of a row; its kind and content stay.
    bool update(int id, const QString& nome, const QString& descricao, const QString& filtro, bool privado,
                QString* refusal = nullptr);
    bool remove(int id, QString* refusal = nullptr);
    // DADOS of a row the user sees; null when there is none.
    QByteArray load(int id) const;
    int categoria() const { return m_categoria; }

private:
    // The row of the category the user sees; false when none.
    bool visible(db::Transaction& tr, int id, int& owner, bool& privado) const;
    bool mayWrite(int owner) const { return m_fullAccess || owner < 0 || owner == m_userId; }
    QString sql(const char* name) const;
    QString refusalText() const;

    db::Database& m_db;
    Tabela m_tabela;
    int m_categoria;
    int m_userId;
    bool m_fullAccess;
};

// The row, or none when there is no such filter.
std::optional<TSavedFilter> LoadSavedFilter(db::Database& general, int filterId);

// Applies a saved filter to the data set (a Firebird one):
// - stored criteria (DADOS not empty and TIPO above 0) become its condition "cxFilter",
//   their values bound as parameters;
// - otherwise the free FILTRO text becomes its condition "SetFilter", but only when the
//   row is the current user's own private filter: shared rows can name no SQL;
// - another user's private filter is never applied.
// A row that cannot be applied (damaged or unfit criteria, a condition the server
// refuses, nothing to apply) shows "Filtro inválido!" and leaves the data set's
// filter as it was. Without a data set, or without such a row, nothing happens.
// True when the filter was applied; `applied` receives the criteria that were.
bool ApplySavedFilter(db::Database& general, int currentUserId, int filterId, DataSet* dataSet,
                      FilterCriteria* applied = nullptr);
// The same with the data module's general database and current user; a database
// failure goes to the data module's error handling and answers false.
bool ApplySavedFilter(int filterId, DataSet* dataSet, FilterCriteria* applied = nullptr);

} // namespace kv

// Applying a saved filter to a grid belongs to the grid: its module installs the routine
// (criteria of FILTROS.DADOS bound as parameters; the free FILTRO text only for the
// current user's own private filter). Without one nothing is applied and the answer is false.
using SavedFilterApplier = std::function<bool(int filterId, QObject* controller)>;
SavedFilterApplier SetSavedFilterApplier(SavedFilterApplier applier);
bool ApplySavedFilter(int filterId, QObject* controller);
