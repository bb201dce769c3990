#pragma once

#include <QString>
#include <functional>

class QAbstractItemView;
class QMenu;
class QWidget;

namespace kv::ui {

class TDBGrid;

// The way every grid reaches the export, which a later part of the program installs:
// the grid windows of the core call it without knowing the writers.
// Kinds: 0 text, 1 HTML, 2 spreadsheet, 3 XML, 4 simple XML.
inline constexpr int kGridExportKinds = 5;
// "Exportar para TXT", ... in kind order.
QString GridExportCaption(int kind);

struct TGridExportRequest {
    // One of the three: the program grid, a pivot's view, a tree's view.
    TDBGrid* grid = nullptr;
    QAbstractItemView* pivot = nullptr;
    QAbstractItemView* tree = nullptr;
    int kind = 0;
    QString title;
    QWidget* parent = nullptr;
    // Names the file to write (empty: cancelled); unset, the save dialog asks.
    std::function<QString(int kind)> chooseFile;
};

class GridExportService {
public:
    // True when a file was written.
    using Handler = std::function<bool(const TGridExportRequest&)>;
    // Answers the handler it replaces.
    static Handler Install(Handler handler);
    static bool Available();
    // False, writing nothing, when no export is installed.
    static bool Export(const TGridExportRequest& request);
};

// The column chooser ("Personalização de Colunas"), which a later part of the program
// installs as it does the export.
class GridCustomizeService {
public:
    using Handler = std::function<void(TDBGrid* grid, QWidget* parent)>;
    static Handler Install(Handler handler);
    // False when no chooser is installed.
    static bool Customize(TDBGrid* grid, QWidget* parent);
};

// The "Exportar" menu: one entry per kind, in kind order.
QMenu* GridExportMenu(QWidget* parent, const std::function<void(int kind)>& run);

} // namespace kv::ui
