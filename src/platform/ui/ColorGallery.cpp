/*
 * Provides two drop-down pickers for tool buttons: one chooses a colour map, the other a colour
 * from a gallery partly built from that map. Choosing a map emits MapChanged, on which the
 * controller rebuilds its theme and accent entries; the standard and custom ones stay. A colour
 * choice, whether an entry, no colour or the colour dialog, ends in setColor(), which repaints the
 * button and emits ColorChanged. An invalid QColor stands for no colour throughout. The pressed
 * entry and the "no colour" action are kept in step by hand, since they belong to different Qt
 * groups.
 */
#include "platform/ui/ColorGallery.h"

#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace kv::ui {

namespace {

const QColor kFrame(128, 128, 128);

// TRgb carries no alpha, so a colour that passes through these two comes back opaque.
QColor ToQColor(TRgb c) { return QColor(c.r, c.g, c.b); }
TRgb FromQColor(const QColor& c) { return {c.red(), c.green(), c.blue()}; }

// A square of the colour in a grey frame; an invalid colour gives a transparent one.
QPixmap Square(const QColor& c, int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    if (c.isValid()) g.fillRect(0, 0, size, size, c);
    // A one-pixel outline covers one pixel more than the rectangle's size, hence the minus one:
    // for size 16 the frame runs over pixels 0 to 15.
    g.setPen(kFrame);
    g.drawRect(0, 0, size - 1, size - 1);
    return p;
}

// The floor of 8 keeps the squares visible with a very small font.
int WgHeight(const QFont& f) {
    return std::max(8, QFontMetrics(f).boundingRect(QStringLiteral("Wg")).height());
}

// The icon grows with the screen's logical resolution but never drops below 16: 96 dpi gives 16,
// 144 dpi gives 24, 72 dpi still 16. Without a screen, 96 is assumed.
int ScaledGlyph() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const double dpi = s ? s->logicalDotsPerInch() : 96.0;
    return std::max(16, int(16 * dpi / 96.0));
}

// Holds the one dialog function that the controllers share. It is returned by reference so that
// SetColorDialog() can replace it. The default turns a cancelled dialog into nullopt and opens on
// black when there is no colour yet.
TColorPickerController::ColorDialog& Dialogo() {
    static TColorPickerController::ColorDialog d = [](const QColor& inicial, QWidget* parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(inicial.isValid() ? inicial : QColor(Qt::black), parent);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    return d;
}

} // namespace

// --- the maps -----------------------------------------------------------------------------------

TColorMapItem::TColorMapItem(TColorCaptions captions, QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("ColorMapItem"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QPalette pal = QApplication::palette();
    // The palette's background and text colours are read once, here, and become part of the maps.
    m_maps = ColorMaps(captions, FromQColor(pal.color(QPalette::Base)), FromQColor(pal.color(QPalette::Text)));
    m_glyph = WgHeight(font());
    m_menu = new QMenu(this);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("lstColorMaps"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSpacing(0);
    // Eight squares with seven one-pixel gaps: a glyph of 12 gives 103.
    const int largura = 8 * m_glyph + 7;
    m_list->setIconSize(QSize(largura, m_glyph));
    for (const TColorMapInfo& m : m_maps) {
        QPixmap strip(largura, m_glyph);
        strip.fill(Qt::transparent);
        QPainter g(&strip);
        // The strip leaves out the first two colours of the map and draws positions 2 to 9.
        for (int i = 0; i < 8; ++i)
            g.drawPixmap(i * (m_glyph + 1), 0, Square(ToQColor(m.Map[size_t(i + 2)]), m_glyph));
        g.end();
        m_list->addItem(new QListWidgetItem(QIcon(strip), m.Name));
    }
    m_list->setMinimumWidth(largura + QFontMetrics(font()).horizontalAdvance(QStringLiteral("Predefinido")) + 40);
    m_list->setMinimumHeight(int(m_maps.size()) * (m_glyph + 8) + 4);
    // The action takes ownership of the list, which therefore lives as long as the menu.
    auto* accao = new QWidgetAction(m_menu);
    accao->setDefaultWidget(m_list);
    m_menu->addAction(accao);
    setMenu(m_menu);
    // The list sits inside a widget action, so a click on it does not close the menu by itself.
    // Picking the current map again still emits MapChanged.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        SelectMap(m_list->row(it));
        m_menu->hide();
    });
    // This emits before anyone can be connected, so a listener has to fetch the first map itself,
    // as the controller does.
    SelectMap(0);
}

// An index out of range is ignored without a signal. The new index is stored before the signal
// goes out, so a slot sees the map just chosen.
void TColorMapItem::SelectMap(int index) {
    if (index < 0 || index >= int(m_maps.size())) return;
    m_current = index;
    m_list->setCurrentRow(index);
    const TColorMapInfo& m = m_maps[size_t(index)];
    QIcon icone;
    for (int lado : {16, 32}) {
        QPixmap p(lado, lado);
        p.fill(Qt::transparent);
        QPainter g(&p);
        // The second half is taken as lado - h, so the four quarters fill the icon without a gap.
        const int h = lado / 2;
        g.fillRect(0, 0, h, h, ToQColor(m.Map[2]));
        g.fillRect(h, 0, lado - h, h, ToQColor(m.Map[3]));
        g.fillRect(0, h, h, lado - h, ToQColor(m.Map[4]));
        g.fillRect(h, h, lado - h, lado - h, ToQColor(m.Map[5]));
        g.setPen(kFrame);
        g.drawRect(0, 0, lado - 1, lado - 1);
        g.end();
        icone.addPixmap(p);
    }
    setIcon(icone);
    emit MapChanged(index);
}

// --- the colours ------------------------------------------------------------------------------

TColorPickerController::ColorDialog TColorPickerController::SetColorDialog(ColorDialog dialog) {
    // The former function is handed back so that the caller can restore it later.
    ColorDialog antes = Dialogo();
    Dialogo() = std::move(dialog);
    return antes;
}

// Without a parent the controller belongs to the colour button and goes with it. The map button is
// optional; without it the theme and accent groups stay empty.
TColorPickerController::TColorPickerController(TColorCaptions captions, QToolButton* colorItem,
                                               TColorMapItem* mapItem, QObject* parent)
    : QObject(parent ? parent : colorItem), m_captions(captions), m_item(colorItem), m_mapItem(mapItem) {
    const TColorGalleryTexts textos = GalleryTexts(captions);
    m_glyph = WgHeight(colorItem->font());
    m_menu = new QMenu(colorItem);
    m_gallery = new QWidget;
    m_gallery->setObjectName(QStringLiteral("ColorGallery"));
    auto* v = new QVBoxLayout(m_gallery);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4); // between groups
    // One exclusive group spans the four grids, so pressing an entry releases the one pressed in
    // another grid.
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
    // The second text is empty on purpose: that group gets no label, and its grid follows directly
    // under the theme colours.
    const QString cabecalhos[4] = {textos.theme, QString(), textos.standard, textos.custom};
    for (int g = 0; g < 4; ++g) {
        if (!cabecalhos[g].isEmpty()) {
            m_headers[g] = new QLabel(cabecalhos[g]);
            m_headers[g]->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; background: #e8eef7; padding: 2px; }"));
            v->addWidget(m_headers[g]);
        }
        m_grids[g] = new QGridLayout;
        m_grids[g]->setSpacing(2);
        m_grids[g]->setContentsMargins(0, 0, 0, 0);
        v->addLayout(m_grids[g]);
    }
    // The custom group shows its header with its first colour.
    m_headers[Custom]->hide();
    auto* galeria = new QWidgetAction(m_menu);
    galeria->setDefaultWidget(m_gallery);
    m_menu->addAction(galeria);
    m_menu->addSeparator();
    NoColorAction = m_menu->addAction(QIcon(Square(QColor(), 16)), textos.noColor);
    NoColorAction->setObjectName(QStringLiteral("actSemCor"));
    NoColorAction->setCheckable(true);
    MoreColorsAction = m_menu->addAction(textos.moreColors);
    MoreColorsAction->setObjectName(QStringLiteral("actMaisCores"));
    connect(NoColorAction, &QAction::triggered, this, [this] { ChooseNoColor(); });
    connect(MoreColorsAction, &QAction::triggered, this, [this] { ChooseMoreColors(); });
    // buttonClicked does not fire on setChecked, so pressing an entry from code does not come
    // through here. The cast holds because addEntry() alone fills the group, with tool buttons.
    connect(m_buttons, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { entryClicked(static_cast<QToolButton*>(b)); });
    m_item->setMenu(m_menu);
    // DelayedPopup is Qt's default mode and would need a long press; a mode the caller chose is
    // respected.
    if (m_item->popupMode() == QToolButton::DelayedPopup) m_item->setPopupMode(QToolButton::MenuButtonPopup);

    const auto& padrao = StandardColors();
    for (int i = 0; i < 10; ++i) addEntry(Standard, padrao[size_t(i)], 0, i);
    if (m_mapItem) {
        connect(m_mapItem, &TColorMapItem::MapChanged, this, [this](int i) { fillMap(i); });
        // The map button sent its first signal while it was being built, so the first fill is done
        // directly.
        fillMap(m_mapItem->Current());
    }
    // At creation: no colour, its button pressed.
    m_item->setIcon(QIcon(Square(QColor(), ScaledGlyph())));
    // setChecked does not emit triggered, so this does not run ChooseNoColor().
    NoColorAction->setChecked(true);
    m_started = true;
}

// Walks the grid row by row and skips empty cells, which do occur, since a grid layout keeps its
// row count after widgets are removed.
QList<QToolButton*> TColorPickerController::Entries(Group group) const {
    QList<QToolButton*> r;
    QGridLayout* grid = m_grids[group];
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->columnCount(); ++col)
            if (QLayoutItem* it = grid->itemAtPosition(row, col))
                if (auto* b = qobject_cast<QToolButton*>(it->widget())) r << b;
    return r;
}

QLabel* TColorPickerController::Header(Group group) const {
    return m_headers[group];
}

QToolButton* TColorPickerController::addEntry(Group group, TRgb c, int row, int column) {
    auto* b = new QToolButton;
    const QColor q = ToQColor(c);
    b->setIcon(QIcon(Square(q, m_glyph)));
    b->setIconSize(QSize(m_glyph, m_glyph));
    b->setAutoRaise(true);
    b->setCheckable(true);
    // entryClicked() reads the colour back from this property, so the name must match there.
    b->setProperty("color", q);
    b->setToolTip(ColorCaption(c));
    b->setAccessibleName(ColorCaption(c));
    b->setStyleSheet(QStringLiteral("QToolButton { padding: 1px; border: 1px solid transparent; }"
                                    "QToolButton:checked { border: 1px solid #e3a21a; background: #fde7a8; }"
                                    "QToolButton:hover { border: 1px solid #f2c45c; }"));
    m_grids[group]->addWidget(b, row, column);
    m_buttons->addButton(b);
    return b;
}

void TColorPickerController::clearGroup(Group group) {
    // Entries() returns a separate list, so deleting buttons and emptying the grid does not
    // disturb the loop.
    for (QToolButton* b : Entries(group)) {
        m_buttons->removeButton(b);
        m_grids[group]->removeWidget(b);
        delete b;
    }
}

// A bad index returns before anything is cleared. Each map colour takes one column: itself in the
// theme row and its five shades below it in accent rows 0 to 4. The chosen colour is not touched,
// even if its entry is deleted here.
void TColorPickerController::fillMap(int index) {
    if (!m_mapItem || index < 0 || index >= int(m_mapItem->Maps().size())) return;
    const TColorMapInfo& m = m_mapItem->Maps()[size_t(index)];
    clearGroup(Theme);
    clearGroup(Accent);
    for (int i = 0; i < 10; ++i) {
        addEntry(Theme, m.Map[size_t(i)], 0, i);
        const std::array<TRgb, 5> tons = Shades(m.Map[size_t(i)]);
        for (int k = 0; k < 5; ++k) addEntry(Accent, tons[size_t(k)], k, i);
    }
}

void TColorPickerController::entryClicked(QToolButton* entry) {
    NoColorAction->setChecked(false);
    setColor(entry->property("color").value<QColor>());
    m_menu->hide();
}

void TColorPickerController::ChooseNoColor() {
    // The selected entry is let go; the exclusive group would keep one pressed.
    m_buttons->setExclusive(false);
    for (QAbstractButton* b : m_buttons->buttons()) b->setChecked(false);
    m_buttons->setExclusive(true);
    NoColorAction->setChecked(true);
    setColor(QColor());
}

// A cancelled dialog adds no entry and emits nothing. An accepted colour is added even if an equal
// one is already in the gallery.
void TColorPickerController::ChooseMoreColors() {
    const std::optional<QColor> c = Dialogo()(m_color, m_item->window());
    if (!c || !c->isValid()) {
        // Cancelled: "no colour" stays as it was.
        NoColorAction->setChecked(!m_color.isValid());
        return;
    }
    m_headers[Custom]->show();
    // Ten entries to a row: with 12 already there, the next goes to row 1, column 2.
    QToolButton* b = addEntry(Custom, FromQColor(*c), m_customCount / 10, m_customCount % 10);
    ++m_customCount;
    // This releases the entry pressed before but sends no click, so the steps of entryClicked()
    // are done here.
    b->setChecked(true);
    NoColorAction->setChecked(false);
    // Rebuilt from its three channels, the colour loses any alpha and equals the one stored in the
    // new entry.
    setColor(QColor(c->red(), c->green(), c->blue()));
}

void TColorPickerController::setColor(const QColor& c) {
    // Two invalid colours count as equal whatever their channels hold; valid ones are compared
    // without alpha. Once construction is over, a repeated choice therefore emits nothing.
    const bool igual = (c.isValid() == m_color.isValid()) && (!c.isValid() || c.rgb() == m_color.rgb());
    if (igual && m_started) return;
    m_color = c;
    m_item->setIcon(QIcon(Square(c, ScaledGlyph())));
    emit ColorChanged(c);
}

} // namespace kv::ui
