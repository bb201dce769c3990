#pragma once

// Helpers for controls and forms: enabling, embedding, checked items, tree search,
// fonts and window positions kept in INI files, the clipboard.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kv {

// Index -1: all the lines; otherwise that line. False for no lines, an index outside
// them or no clipboard.
bool CopyToClipboard(const QStringList* lines, int index);

// Controls and forms

// The control and every control inside it.
void SetControlsEnabled(QWidget* control, bool enabled);
// Places the form, borderless, inside the panel, filling it (the panel gets a
// margin-free layout when it has none). Nothing happens when either is missing.
void EmbedForm(QWidget* panel, QWidget* form);
template <class Form, class... Args> Form* CreateEmbeddedForm(QWidget* panel, Args&&... args) {
    auto* form = new Form(std::forward<Args>(args)...);
    EmbedForm(panel, form);
    return form;
}
struct CheckedItem {
    QString text;
    QVariant data; // the item's Qt::UserRole value
};
// The ticked items, in order.
QList<CheckedItem> GetCheckedItems(const QListWidget* list);
// Depth first, each node before its children: the first whose second column (index 1)
// is exactly the text; none for an empty text.
QTreeWidgetItem* FindTreeListNode(const QTreeWidget* tree, const QString& text);

// Keys "Name", "CharSet", "Color", "Size", "Style" (bold 1, italic 2, underline 4,
// strike-out 8); the colour as a 0x00BBGGRR number. Loading keeps what is absent.
bool SaveFontToIni(const QString& fileName, const QString& section, const QFont& font,
                   const QColor& color = {});
void LoadFontFromIni(const QString& fileName, const QString& section, QFont& font, QColor* color = nullptr);
// Keys "Name" (written only), "Left", "Top", "Width", "Height". Loading keeps what is
// absent, and a window's position that would fall outside every screen.
bool SaveFormPosToIni(const QString& fileName, const QString& section, const QWidget* form);
void LoadFormPosFromIni(const QString& fileName, const QString& section, QWidget* form);

} // namespace kv
