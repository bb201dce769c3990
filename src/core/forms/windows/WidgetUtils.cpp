/*
 * Small helpers that act directly on the widgets, lists and INI files they are given and keep no
 * state between calls. Most accept a null widget or list and then do nothing or return an empty
 * result. The font and window functions come in pairs that share their INI keys, and loading
 * starts from the current values so that a missing key changes nothing.
 */
#include "core/forms/windows/WidgetUtils.h"

#include "platform/data/MyIniFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

// Index -1 passes the range test even for an empty list, which then copies an empty text; index 0
// does not.
bool CopyToClipboard(const QStringList* lines, int index) {
    if (!lines || index < -1 || index >= lines->size()) return false;
    // The clipboard needs a GUI application; a console program, or one with no application object,
    // gets false.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->setText(index == -1 ? lines->join(QLatin1Char('\n')) : lines->at(index));
    return true;
}

// Controls and forms

void SetControlsEnabled(QWidget* control, bool enabled) {
    if (!control) return;
    control->setEnabled(enabled);
    // Sets each descendant's own flag, so enabling again also enables controls that had been
    // disabled individually.
    for (QWidget* child : control->findChildren<QWidget*>()) child->setEnabled(enabled);
}

void EmbedForm(QWidget* panel, QWidget* form) {
    if (!panel || !form) return;
    form->setParent(panel, Qt::Widget);
    // A layout already there is reused with its margins, and the form joins what it holds.
    if (!panel->layout()) {
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    panel->layout()->addWidget(form);
    // setParent() hides a widget, so it has to be shown again.
    form->show();
}

QList<CheckedItem> GetCheckedItems(const QListWidget* list) {
    QList<CheckedItem> items;
    if (!list) return items;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // Partially checked items are left out.
        if (item->checkState() == Qt::Checked) items.append({item->text(), item->data(Qt::UserRole)});
    }
    return items;
}

namespace {
QTreeWidgetItem* findInTree(QTreeWidgetItem* node, const QString& text) {
    if (node->text(1) == text) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = findInTree(node->child(i), text)) return found;
    return nullptr;
}
} // namespace

QTreeWidgetItem* FindTreeListNode(const QTreeWidget* tree, const QString& text) {
    // An empty text would otherwise match the first node whose code is blank.
    if (!tree || text.isEmpty()) return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* found = findInTree(tree->topLevelItem(i), text)) return found;
    return nullptr;
}

namespace {
enum FontStyleBits { StyleBold = 1, StyleItalic = 2, StyleUnderline = 4, StyleStrikeOut = 8 };
}

bool SaveFontToIni(const QString& fileName, const QString& section, const QFont& font, const QColor& color) {
    TMyIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("Name"), font.family());
    ini.WriteInteger(section, QStringLiteral("CharSet"), 1); // the default character set: Qt fonts have none
    // Red goes in the low byte: red 0x12, green 0x34, blue 0x56 is written as 0x563412. An invalid
    // colour leaves the key untouched.
    if (color.isValid())
        ini.WriteInteger(section, QStringLiteral("Color"),
                         color.blue() << 16 | color.green() << 8 | color.red());
    // A font sized in pixels reports -1 points, and then no size is written.
    if (font.pointSize() > 0) ini.WriteInteger(section, QStringLiteral("Size"), font.pointSize());
    const int style = (font.bold() ? StyleBold : 0) | (font.italic() ? StyleItalic : 0) |
                      (font.underline() ? StyleUnderline : 0) | (font.strikeOut() ? StyleStrikeOut : 0);
    ini.WriteInteger(section, QStringLiteral("Style"), style);
    return ini.UpdateFile();
}

void LoadFontFromIni(const QString& fileName, const QString& section, QFont& font, QColor* color) {
    const TMyIniFile ini(fileName);
    const QString name = ini.ReadString(section, QStringLiteral("Name"));
    if (!name.isEmpty()) font.setFamily(name);
    if (color) {
        // The default of -1 fails the range test below, so a missing key also keeps the caller's
        // colour.
        const int bgr = ini.ReadInteger(section, QStringLiteral("Color"), -1);
        // Negative numbers are the old program's system colours: keep ours.
        if (bgr >= 0 && bgr <= 0xFFFFFF) *color = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
    const int size = ini.ReadInteger(section, QStringLiteral("Size"), 0);
    if (size > 0) font.setPointSize(size);
    // Tested for presence because 0 is a real value, a plain font; reading a missing key as 0
    // would clear the caller's bold or italic.
    if (ini.ValueExists(section, QStringLiteral("Style"))) {
        const int style = ini.ReadInteger(section, QStringLiteral("Style"), 0);
        font.setBold(style & StyleBold);
        font.setItalic(style & StyleItalic);
        font.setUnderline(style & StyleUnderline);
        font.setStrikeOut(style & StyleStrikeOut);
    }
}

bool SaveFormPosToIni(const QString& fileName, const QString& section, const QWidget* form) {
    if (!form) return false;
    TMyIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("Name"), form->objectName());
    // For a window, x() and y() include the frame while width() and height() do not, which matches
    // move() and resize() on loading.
    ini.WriteInteger(section, QStringLiteral("Left"), form->x());
    ini.WriteInteger(section, QStringLiteral("Top"), form->y());
    ini.WriteInteger(section, QStringLiteral("Width"), form->width());
    ini.WriteInteger(section, QStringLiteral("Height"), form->height());
    return ini.UpdateFile();
}

void LoadFormPosFromIni(const QString& fileName, const QString& section, QWidget* form) {
    if (!form) return;
    const TMyIniFile ini(fileName);
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), form->x());
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), form->y());
    int width = ini.ReadInteger(section, QStringLiteral("Width"), form->width());
    int height = ini.ReadInteger(section, QStringLiteral("Height"), form->height());
    // A zero or negative saved size would make the window unusable, so the current one stays.
    if (width <= 0) width = form->width();
    if (height <= 0) height = form->height();
    form->resize(width, height);
    QPoint pos(left, top);
    // A screen unplugged since the position was saved would leave the window unreachable.
    if (form->isWindow()) {
        // Any overlap with a screen is enough. A window saved at Left 2500 stays where it is now
        // if the only screen ends at 1920. Embedded forms skip the test, as their position is
        // relative to the parent.
        const QRect wanted(pos, QSize(width, height));
        bool onScreen = false;
        for (const QScreen* screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(wanted);
        if (!onScreen) pos = form->pos();
    }
    form->move(pos);
}

} // namespace kv
