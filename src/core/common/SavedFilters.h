#pragma once

// Saved filters (FILTROS of the general database) applied to a grid's data set.

#include "platform/data/FilterCriteria.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

class QObject;

namespace kv::db {
class Database;
}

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

// The data set a grid's controller stands for: a data set, a DataSetModel (also behind
// proxy models), a view over one, or a widget holding such a view; null otherwise.
DataSet* ControllerDataSet(QObject* controller);

// Makes the menus' ApplySavedFilter(filterId, controller) apply saved filters through
// the routine above, on the controller's data set.
void InstallSavedFilterApplier();

} // namespace kv
