#pragma once

// The notes and attachments grids every record window shows in its "Anotações" and
// "Anexos" tabs: defined once here and copied onto each window's grid.

#include <QString>
#include <QStringList>
#include <QVector>

namespace kv {
class AnexosNotasBinding;
class DataSet;
namespace ui {
class TDBGrid;
}
} // namespace kv

// A column of a shared grid view.
struct TGridViewColumn {
    QString field;
    QString caption; // empty: the field's name
    QString band;
    bool visible = true;
    bool readOnly = false; // edited only through its buttons or by the services
    QString lookup;        // a list of the lookup registry
    QStringList buttons;   // at the right of the cells
    int width = 0;         // pixels at the default font; 0: the grid's default
};

// A grid view the record windows copy.
struct TGridView {
    QString keyField;
    QStringList bands;
    QVector<TGridViewColumn> columns;
    bool filterRow = false;
    bool filterCaseInsensitive = true;
};

// Notes: DATA, HORA, TIPO, DESCRIÇÃO and OBSERVAÇÕES (the note's text, edited with
// its "…" button, cleared with "X"), then who created and changed it.
const TGridView& GridViewRepositoryNotasBTV();
// Attachments: the same with FICHEIRO in place of the note ("…" chooses the file, "X"
// clears it, "Ver" opens it).
const TGridView& GridViewRepositoryAnexosBTV();

// Copies the view onto a grid over the data set: its columns in the view's order with
// their captions, lookups, buttons and read-only marks; the data set's other fields are
// hidden. The grid's filter runs in the database (condition "cxFilter").
void AssignView(kv::ui::TDBGrid& grid, const TGridView& view, kv::DataSet* dataSet);

// The view's buttons act on the binding's current row: OBS ("…" edits, "X" clears) and
// FICHEIRO ("…" chooses, "X" clears, "Ver" opens).
void ConnectViewButtons(kv::ui::TDBGrid& grid, kv::AnexosNotasBinding& binding);
