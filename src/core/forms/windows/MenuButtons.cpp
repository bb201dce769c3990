/*
 * Turns saved views and filters, name=value lines and data set rows into menu actions, and pops a
 * menu under a button's arrow. The builders end in makeButton, which appends to names and buttons
 * together, so that one position serves both. Lines and rows tag an action with its position,
 * which is what nameOf looks up; saved entries carry their stored ID instead. The menu owns the
 * actions while the list only watches them, and FreeListObjects removes them from both.
 */
#include "core/forms/windows/MenuButtons.h"

#include "core/common/engine/SavedFilters.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ImageList.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

using namespace kv::db;

namespace {

QAction* makeButton(TMenuButtonList& list, QMenu* links, const QString& name, const QString& caption,
                    const QString& description, const QVariant& tag, int largeImage, int image,
                    const TMenuClick& onClick) {
    auto* button = new QAction(kv::ui::ImageList::icon(image), caption, links);
    button->setData(tag);
    button->setStatusTip(description);
    button->setProperty("largeImageIndex", largeImage);
    // The button is also the connection's context object, so deleting it ends the connection and
    // the captured pointer is not used afterwards.
    if (onClick)
        QObject::connect(button, &QAction::triggered, button, [button, onClick] { onClick(button); });
    list.names << name;
    list.buttons << button;
    links->addAction(button);
    return button;
}

// Saved views and filters: one button per row the current user may see.
void buildSavedMenu(TMenuButtonList& list, QMenu* links, bool filtros, int categoria, int tipo, int image,
                    int largeImage, const TMenuClick& onClick) {
    TMyDM* dm = CurrentDataModule();
    if (!links || !dm) return;
    for (const kv::TSavedEntry& e :
         kv::SavedEntries(dm->MainDatabase(), dm->UserID, filtros, categoria, tipo)) {
        QAction* b =
            makeButton(list, links, QString(), e.nome, e.descricao, e.id, largeImage, image, onClick);
        if (filtros) b->setToolTip(e.filtro);
    }
}

} // namespace

QString TMenuButtonList::nameOf(const QAction* button) const {
    if (!button) return {};
    bool ok = false;
    const int at = button->data().toInt(&ok);
    // A tag may be an ID or belong to another list, so the action found at that position must be
    // the very one asked about.
    if (!ok || at < 0 || at >= buttons.size() || buttons.at(at) != button) return {};
    return names.value(at);
}

bool BuildViewsMenu(TMenuButtonList& list, QMenu* links, int categoria, const TMenuClick& onClick) {
    buildSavedMenu(list, links, false, categoria, -1, 120, 81, onClick);
    return false;
}

bool BuildFiltersMenu(TMenuButtonList& list, QMenu* links, int categoria, const TMenuClick& onClick,
                      int tipo) {
    buildSavedMenu(list, links, true, categoria, tipo, 122, 83, onClick);
    return false;
}

bool BuildMenuFromStrings(TMenuButtonList& list, QMenu* links, const QStringList& strings,
                          const TMenuClick& onClick, int largeImageIndex, int imageIndex) {
    if (!links) return false;
    for (const QString& line : strings) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first "=" splits: "A1=x=y" gives the name "A1" and the value "x=y". A line
        // without one becomes all name, with an empty value.
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        // "&" in a code or name is text, not an accelerator mark.
        QString caption = QStringLiteral("(%1) %2").arg(name, value);
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        // count() is read before makeButton appends, so the tag equals the position the action is
        // about to take: 0 for the first, 1 for the next.
        QAction* b = makeButton(list, links, name, caption, QString(), list.count(), largeImageIndex,
                                imageIndex, onClick);
        b->setToolTip(caption);
    }
    return false;
}

bool BuildMenuFromDataSet(TMenuButtonList& list, QMenu* links, kv::DataSet* ds, const TMenuClick& onClick,
                          int largeImageIndex, int imageIndex, const QString& descriptionField,
                          const QString& captionField, const QString& keyField) {
    if (!links || !ds) return false;
    const bool wasOpen = ds->active();
    if (!wasOpen) ds->open();
    auto text = [&](const QString& field) {
        kv::Field* f = field.isEmpty() ? nullptr : ds->findField(field);
        return f ? f->asString() : QString();
    };
    ds->first();
    while (!ds->eof()) {
        QString caption = text(captionField);
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* b = makeButton(list, links, text(keyField), caption, text(descriptionField), list.count(),
                                largeImageIndex, imageIndex, onClick);
        b->setToolTip(caption);
        ds->next();
    }
    if (!wasOpen) ds->close();
    return false;
}

void FreeListObjects(TMenuButtonList& list) {
    // Deleting an action also takes it out of its menu. The QPointer is already null for an action
    // that went with its menu, and deleting null does nothing.
    for (const QPointer<QAction>& b : std::as_const(list.buttons)) delete b.data();
    list.buttons.clear();
    list.names.clear();
}

bool PopupMenuAtButtonArrow(QWidget* control, QMenu* menu, int x, int y) {
    if (!control || !menu) return false;
    const int width = control->width();
    // For a control 100 wide, x from 85 to 99 counts as the arrow; x = 100 is already outside.
    if (x < width - 15 || x >= width || y < 0 || y >= control->height()) return false;
    menu->popup(control->mapToGlobal(QPoint(0, control->height())));
    return true;
}
