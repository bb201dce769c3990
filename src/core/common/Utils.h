#pragma once

// Lists and menus filled from stored data (report templates, saved views and filters,
// name=value lines), opening web addresses and menus under a button's arrow.

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace kv {
class DataSet;
}
namespace kv::db {
class Database;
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

// The report files of that type the current user may use: those of every user (no
// USER_ID) and the user's own, in the order they were registered.
void LoadReportList(QStringList& list, int tipo, bool clear = true);
void LoadReportList(kv::db::Database& general, int userId, QStringList& list, int tipo, bool clear = true);
// Registers a report file of that type for every user.
void RegisterReportFile(int tipo, const QString& ficheiro);
void RegisterReportFile(kv::db::Database& general, int tipo, const QString& ficheiro);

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
bool BuildMenuFromDataSet(TMenuButtonList& list, QMenu* links, kv::DataSet* dataSet, const TMenuClick& onClick,
                          int largeImageIndex, int imageIndex, const QString& descriptionField,
                          const QString& captionField, const QString& keyField);
// Frees the generated buttons and empties the list.
void FreeListObjects(TMenuButtonList& list);

// Applying a saved filter to a grid belongs to the grid: its module installs the routine
// (criteria of FILTROS.DADOS bound as parameters; the free FILTRO text only for the
// current user's own private filter). Without one nothing is applied and the answer is false.
using SavedFilterApplier = std::function<bool(int filterId, QObject* controller)>;
SavedFilterApplier SetSavedFilterApplier(SavedFilterApplier applier);
bool ApplySavedFilter(int filterId, QObject* controller);
// BuildMenuFromDataSet belongs beside the data sets (src/platform/data) and is added
// with them; its buttons go in a TMenuButtonList like the builders above.

// The address a stored or typed link stands for: http, https and mailto only, a bare
// host name becoming https; an invalid QUrl for anything else.
QUrl SafeUrl(const QString& text);
// Opens a web or mail address with the desktop's program. Null, empty, refused
// addresses and a failing launch show `failureMessage` ("Não foi possível chamar o
// programa de acesso à Internet!" by default) and answer false.
bool OpenURL(const QVariant& url, const QString& failureMessage = {});
// The launcher OpenURL uses (QDesktopServices by default); tests put their own. Returns
// the previous one.
using UrlLauncher = std::function<bool(const QUrl&)>;
UrlLauncher SetUrlLauncher(UrlLauncher launcher);

// Pops `menu` under `control` when (x, y) lies on the right-most 15 pixels of the
// control; answers whether it popped.
bool PopupMenuAtButtonArrow(QWidget* control, QMenu* menu, int x, int y);
