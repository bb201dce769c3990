/*
 * Links the grids to an exporter and a column chooser installed at run time, so callers need not
 * know either. Each service keeps one handler in a function-local static, and its Install swaps
 * that handler and answers the old one, which lets a caller put it back. With no handler
 * installed, a request does nothing and answers false.
 */
#include "platform/ui/GridExportService.h"

#include <QMenu>

namespace kv::ui {

namespace {
GridExportService::Handler& handler() {
    static GridExportService::Handler h;
    return h;
}
} // namespace

QString GridExportCaption(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("Exportar para TXT");
    case 1:
        return QStringLiteral("Exportar para HTML");
    case 2:
        return QStringLiteral("Exportar para Excel");
    case 3:
        return QStringLiteral("Exportar para XML");
    case 4:
        return QStringLiteral("Exportar para XML (Simples)");
    default:
        return {};
    }
}

GridExportService::Handler GridExportService::Install(Handler h) {
    // Moved out before the slot is overwritten. Installing an empty handler turns the export off
    // again.
    Handler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

bool GridExportService::Available() {
    return bool(handler());
}

bool GridExportService::Export(const TGridExportRequest& request) {
    return handler() ? handler()(request) : false;
}

QMenu* GridExportMenu(QWidget* parent, const std::function<void(int kind)>& run) {
    auto* menu = new QMenu(QStringLiteral("Exportar"), parent);
    for (int kind = 0; kind < kGridExportKinds; ++kind) {
        QAction* a = menu->addAction(GridExportCaption(kind));
        // Both are captured by copy, since the menu outlives this call and the loop variable.
        QObject::connect(a, &QAction::triggered, menu, [run, kind] { run(kind); });
    }
    return menu;
}

namespace {
GridCustomizeService::Handler& customizeHandler() {
    static GridCustomizeService::Handler h;
    return h;
}
} // namespace

GridCustomizeService::Handler GridCustomizeService::Install(Handler h) {
    Handler previous = std::move(customizeHandler());
    customizeHandler() = std::move(h);
    return previous;
}

bool GridCustomizeService::Customize(TDBGrid* grid, QWidget* parent) {
    // A null grid also answers false, so the handler can count on having one.
    if (!customizeHandler() || !grid) return false;
    customizeHandler()(grid, parent);
    return true;
}

} // namespace kv::ui
