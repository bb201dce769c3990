#pragma once

// Menus filled at run time from stored data (saved views and filters, name=value lines,
// data sets), and menus under a button's arrow.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace kv {
class DataSet;
}

// Menu buttons made at run time and the strings they stand for: the button at position
// i carries i as its tag (QAction::data) and stands for names[i].
struct TMenuButtonList {
    QStringList names;
    QList<QPointer<QAction>> buttons;
    int count() const { return int(buttons.size()); }
    // The string of a button of the list (found through its tag); empty when none.
    QString nameOf(const QAction* button) const;
};

// What a generated button runs when chosen.
using TMenuClick = std::function<void(QAction* button)>;

// One button per saved view (VISTAS) of the category (every category for 0 or less),
// skipping other users' private views; the tag is the view's ID. Always false.
bool BuildViewsMenu(TMenuButtonList& list, QMenu* links, int categoria, const TMenuClick& onClick);
// The same over the saved filters (FILTROS), restricted to a type when tipo >= 0.
bool BuildFiltersMenu(TMenuButtonList& list, QMenu* links, int categoria, const TMenuClick& onClick,
                      int tipo);
// One button per "name=value" line, captioned "(name) value"; the list keeps the name.
bool BuildMenuFromStrings(TMenuButtonList& list, QMenu* links, const QStringList& strings,
                          const TMenuClick& onClick, int largeImageIndex, int imageIndex);
// One button per row of a data set: caption and description from the named fields
// (when given and present), the key field's text kept in the list (empty without
// one). A closed data set is opened and closed again. Always false.
bool BuildMenuFromDataSet(TMenuButtonList& list, QMenu* links, kv::DataSet* dataSet,
                          const TMenuClick& onClick, int largeImageIndex, int imageIndex,
                          const QString& descriptionField, const QString& captionField,
                          const QString& keyField);
// Frees the generated buttons and empties the list.
void FreeListObjects(TMenuButtonList& list);

// Pops `menu` under `control` when (x, y) lies on the right-most 15 pixels of the
// control; answers whether it popped.
bool PopupMenuAtButtonArrow(QWidget* control, QMenu* menu, int x, int y);
