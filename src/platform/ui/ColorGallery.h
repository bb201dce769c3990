#pragma once

// The colour chooser of the editors' ribbons: a colour button whose drop-down holds the
// theme colours, their shades, the standard colours and the custom ones, with "no colour"
// and "more colours"; and the gallery of colour maps (themes) the theme colours come from,
// which several choosers of a window may share.

#include "platform/ui/ColorGalleryRules.h"

#include <QColor>
#include <QObject>
#include <QToolButton>
#include <functional>
#include <optional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QListWidget;
class QMenu;

namespace kv::ui {

// The colour maps: a button whose drop-down lists them, each with a strip of its eight
// own colours; its picture shows four colours of the map chosen.
class TColorMapItem : public QToolButton {
    Q_OBJECT
public:
    explicit TColorMapItem(TColorCaptions captions, QWidget* parent = nullptr);
    const std::vector<TColorMapInfo>& Maps() const { return m_maps; }
    int Current() const { return m_current; }
    // Chooses a map (as a click on it does).
    void SelectMap(int index);
    QListWidget* List() const { return m_list; }
    int GlyphSize() const { return m_glyph; }

signals:
    void MapChanged(int index);

private:
    std::vector<TColorMapInfo> m_maps;
    QListWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    int m_current = -1;
    int m_glyph = 12;
};

class TColorPickerController : public QObject {
    Q_OBJECT
public:
    enum Group { Theme, Accent, Standard, Custom };

    // `colorItem` gets the drop-down; `mapItem` (perhaps shared) feeds the theme colours.
    TColorPickerController(TColorCaptions captions, QToolButton* colorItem, TColorMapItem* mapItem,
                           QObject* parent = nullptr);

    // The current colour; invalid for "no colour".
    QColor Color() const { return m_color; }
    int GlyphSize() const { return m_glyph; }

    // What the drop-down holds (tests and the window's own shortcuts).
    QWidget* Gallery() const { return m_gallery; }
    QList<QToolButton*> Entries(Group group) const;
    QLabel* Header(Group group) const;
    QAction* NoColorAction = nullptr;
    QAction* MoreColorsAction = nullptr;

    // Chooses "no colour", or a colour from the dialog, as their buttons do.
    void ChooseNoColor();
    void ChooseMoreColors();

    // The colour dialog (QColorDialog by default; tests put their own): the colour
    // chosen, nothing when cancelled.
    using ColorDialog = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
    static ColorDialog SetColorDialog(ColorDialog dialog);

signals:
    // After every real change of the current colour, its picture already redrawn.
    void ColorChanged(const QColor& color);

private:
    void fillMap(int index);
    QToolButton* addEntry(Group group, TRgb c, int row, int column);
    void clearGroup(Group group);
    void entryClicked(QToolButton* entry);
    void setColor(const QColor& c);

    TColorCaptions m_captions;
    QToolButton* m_item = nullptr;
    TColorMapItem* m_mapItem = nullptr;
    QMenu* m_menu = nullptr;
    QWidget* m_gallery = nullptr;
    QGridLayout* m_grids[4] = {};
    QLabel* m_headers[4] = {};
    QButtonGroup* m_buttons = nullptr;
    QColor m_color;
    bool m_started = false;
    int m_glyph = 12;
    int m_customCount = 0;
};

} // namespace kv::ui
