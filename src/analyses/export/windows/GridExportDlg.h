#pragma once

#include "analyses/export/engine/GridExportWriters.h"

#include <QString>
#include <functional>
#include <memory>

class QAbstractItemView;
class QFileDialog;
class QWidget;

namespace kv {

namespace ui {
class TDBGrid;
struct TGridExportRequest;
} // namespace ui

// What the save dialog of an export offers.
enum class TExportSource { Grid, Pivot, TreeList };
struct TExportFileDialogSpec {
    QString caption;
    QString filter;        // Qt filter text
    QString defaultSuffix; // without the dot
    QString folder;
};
TExportFileDialogSpec ExportFileDialogSpec(TGridExportKind kind, TExportSource source);

// The save dialog of an export, in Portuguese.
std::unique_ptr<QFileDialog> ExportFileDialog(const TExportFileDialogSpec& spec, QWidget* parent);

// Asks for the file to write ("" when the user cancels). Tests install their own;
// answers the chooser it replaces.
using TExportFileChooser = std::function<QString(const TExportFileDialogSpec& spec, QWidget* parent)>;
TExportFileChooser SetExportFileChooser(TExportFileChooser chooser);

// The visible columns of the program grid in their order, with their captions and
// widths, over every row of its data set; optionally without the columns hidden from
// customisation.
std::unique_ptr<TExportTable> GridExportTable(const ui::TDBGrid& grid, const QString& title = {},
                                              bool onlyCustomizable = false);
// A table or tree view as shown: its visible columns in order, every row (a tree's
// children under their parent, all expanded), values and texts as the view shows them.
std::unique_ptr<TExportTable> ViewExportTable(const QAbstractItemView& view, const QString& title = {});
// A pivot analysis's grid as data: a column per row field and per column header and data
// field (captioned by the texts above it, named after its field), its rows without the
// header rows, figures as numbers in their field's mask. Any other view as shown.
std::unique_ptr<TExportTable> PivotExportTable(const QAbstractItemView& view, const QString& title = {});

// The export of a grid, a pivot grid or a tree list: asks for the file, writes it and
// tells the user of a failure. True when a file was written; a cancelled dialog
// writes nothing. Kinds 0-4; a pivot has no simple XML (kind 4 writes nothing), a
// tree list writes kind 4 as kind 3.
struct TExportDialogOptions {
    QString title;
    QWidget* parent = nullptr;
    // Overrides the installed chooser for this export.
    std::function<QString(int kind)> chooseFile;
};
bool ExportGridDialog(const ui::TDBGrid* grid, int kind, const TExportDialogOptions& options = {});
bool ExportPivotGridDialog(const QAbstractItemView* pivot, int kind,
                           const TExportDialogOptions& options = {});
bool ExportTreeListDialog(const QAbstractItemView* tree, int kind, const TExportDialogOptions& options = {});

// What the grid export service runs.
bool RunGridExportRequest(const ui::TGridExportRequest& request);

} // namespace kv
