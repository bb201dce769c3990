/*
 * Builds a ribbon command bar out of Qt widgets: the bar owns a tab row and a stack of pages, a
 * page lays out groups, and a group lays out buttons bound to actions. The tab row decides the
 * current page, and the stack follows it through currentChanged. A used button is reported upwards
 * by buttonUsed, from group to page to bar, where it closes the pop-up of a minimised ribbon. One
 * scroll area holds the stack and moves between the bar's own layout and the pop-up frame, so both
 * states show the same page widgets.
 */
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

// Counted in rows of small buttons: addSmallWidget may use up several at once.
constexpr int kSmallPerColumn = 3;
constexpr int kLargeMinWidth = 56;

// A large button never gets narrower than its caption and picture need: a window
// narrower than the whole ribbon would like leaves the captions whole and gives way
// elsewhere.
class LargeButton : public QToolButton {
public:
    QSize sizeHint() const override {
        QSize size = QToolButton::sizeHint();
        // The floor only widens: a caption needing 40 pixels gets 56, one needing 80 keeps 80.
        size.setWidth(qMax(size.width(), kLargeMinWidth));
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QFrame* separator() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

QString WrapCaption(const QString& text) {
    if (text.size() <= 12) return text;
    const qsizetype middle = text.size() / 2;
    qsizetype best = -1;
    // Takes the blank closest to the middle; on a tie the earlier one stays, as the comparison is
    // strict. "Contas a Receber" has 16 characters and blanks at 6 and 8: the middle is 8, so it
    // becomes "Contas a" over "Receber", the blank giving way to the line break.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char(' ') && (best < 0 || qAbs(i - middle) < qAbs(best - middle))) best = i;
    if (best < 0) return text;
    return text.left(best) + QLatin1Char('\n') + text.mid(best + 1);
}

void BindButtonToAction(QToolButton* button, QAction* action, bool wrapText) {
    // Copies the whole state each time, because QAction::changed does not tell which property
    // changed.
    const auto sync = [button, action, wrapText] {
        const QString text = action->text();
        button->setText(wrapText ? WrapCaption(text) : text);
        button->setIcon(action->icon());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    sync();
    // Stored as a QObject pointer, so it has to be read back as that type and then cast to
    // QAction.
    button->setProperty("boundAction", QVariant::fromValue(static_cast<QObject*>(action)));
    // The receiver is the context object of each connection: destroying either the button or the
    // action ends both, and neither lambda runs with a dangling pointer.
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QToolButton::clicked, action, [action] { action->trigger(); });
}

// --- group -----------------------------------------------------------------------------

TRibbonGroup::TRibbonGroup(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(0);
    m_content = new QHBoxLayout;
    m_content->setSpacing(1);
    outer->addLayout(m_content, 1);
    m_titleRow = new QHBoxLayout;
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    // The title shows a doubled ampersand as a single one, while m_title keeps the text as given;
    // TRibbonPage::group() compares with that unchanged text.
    auto* label = new QLabel(QString(title).replace(QLatin1String("&&"), QLatin1String("&")));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #4c607a;"));
    m_titleRow->addWidget(label, 1);
    outer->addLayout(m_titleRow);
}

QToolButton* TRibbonGroup::makeButton(bool large) {
    QToolButton* button = large ? new LargeButton : new QToolButton;
    button->setAutoRaise(true);
    if (large) {
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(32, 32));
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        m_content->addWidget(button);
        // Closes the current column, so a small button added after this one lands to its right and
        // not in a column to its left.
        m_column = nullptr;
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        smallColumn()->addWidget(button);
        ++m_columnCount;
    }
    // Connected before BindButtonToAction connects the action, and Qt calls slots in connection
    // order: the pop-up of a minimised ribbon is closed before the action runs and perhaps opens a
    // window.
    connect(button, &QToolButton::clicked, this, &TRibbonGroup::buttonUsed);
    m_buttons.append(button);
    return button;
}

QVBoxLayout* TRibbonGroup::smallColumn() {
    // m_columnCount means something only while m_column is set; without a column a new one is
    // opened and the count starts again at 0, whatever it held.
    if (!m_column || m_columnCount >= kSmallPerColumn) {
        // The stretch keeps the buttons of a finished column at its top.
        if (m_column) m_column->addStretch(1);
        m_column = new QVBoxLayout;
        m_column->setSpacing(0);
        m_content->addLayout(m_column);
        m_columnCount = 0;
    }
    return m_column;
}

void TRibbonGroup::addWidget(QWidget* widget) {
    // Small buttons after it start a new column.
    if (m_column) m_column->addStretch(1);
    m_column = nullptr;
    m_content->addWidget(widget);
}

void TRibbonGroup::addSmallWidget(QWidget* widget, int rows) {
    // Marking the column as full makes smallColumn() open the next one. With 2 rows taken, a
    // widget of 2 rows would need 4 of 3, so it starts a new column and leaves 1 row free there.
    if (m_column && m_columnCount + rows > kSmallPerColumn) m_columnCount = kSmallPerColumn;
    smallColumn()->addWidget(widget);
    m_columnCount += rows;
}

QToolButton* TRibbonGroup::addLargeButton(QAction* action, QMenu* dropDown) {
    // makeButton has already put the button in the group's layout, and so under a parent, when the
    // binding calls setVisible: a widget shown without a parent would open as a window of its own.
    QToolButton* button = makeButton(true);
    BindButtonToAction(button, action, true);
    if (dropDown) {
        button->setMenu(dropDown);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return button;
}

QToolButton* TRibbonGroup::addSmallButton(QAction* action, QMenu* dropDown) {
    QToolButton* button = makeButton(false);
    BindButtonToAction(button, action, false);
    if (dropDown) {
        button->setMenu(dropDown);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return button;
}

QToolButton* TRibbonGroup::addMenuButton(const QString& text, const QIcon& icon, QMenu* menu, bool large) {
    QToolButton* button = makeButton(large);
    button->setText(large ? WrapCaption(text) : text);
    button->setIcon(icon);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // With InstantPopup a press opens the menu rather than running a command, so it is the choice
    // of a menu entry that counts as use.
    connect(menu, &QMenu::triggered, this, &TRibbonGroup::buttonUsed);
    return button;
}

QToolButton* TRibbonGroup::setCaptionButton(QAction* action) {
    if (!m_captionButton) {
        m_captionButton = new QToolButton;
        m_captionButton->setAutoRaise(true);
        m_captionButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_captionButton->setFixedSize(16, 16);
        m_titleRow->addWidget(m_captionButton);
        connect(m_captionButton, &QToolButton::clicked, this, &TRibbonGroup::buttonUsed);
    }
    BindButtonToAction(m_captionButton, action, false);
    // The launcher shows a mark; the action's hint is its tooltip.
    m_captionButton->setText(QStringLiteral("\u2198"));
    m_captionButton->setToolTip(action->toolTip());
    // Connected after the binding's own handler, so it runs after it on each change and puts the
    // mark back over the action's text.
    connect(action, &QAction::changed, m_captionButton, [this, action] {
        m_captionButton->setText(QStringLiteral("\u2198"));
        m_captionButton->setToolTip(action->toolTip());
    });
    return m_captionButton;
}

// --- page ------------------------------------------------------------------------------

TRibbonPage::TRibbonPage(const QString& caption, QWidget* parent) : QWidget(parent), m_caption(caption) {
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // This stretch stays the last item of the row and keeps the groups to the left; addGroup
    // relies on it when it inserts at count() - 1.
    m_layout->addStretch(1);
}

TRibbonGroup* TRibbonPage::addGroup(const QString& title) {
    auto* group = new TRibbonGroup(title);
    QFrame* line = separator();
    m_layout->insertWidget(m_layout->count() - 1, line); // before the stretch
    m_layout->insertWidget(m_layout->count() - 1, group);
    connect(group, &TRibbonGroup::buttonUsed, this, &TRibbonPage::buttonUsed);
    // The page watches the group so that hiding or showing it later also corrects the lines
    // between groups.
    group->installEventFilter(this);
    m_groups.append(group);
    m_separators.append(line);
    updateSeparators();
    return group;
}

bool TRibbonPage::eventFilter(QObject* watched, QEvent* event) {
    // ShowToParent and HideToParent tell of the group's own state and come even while the page is
    // not on screen. The event is only observed and goes on to the group.
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) updateSeparators();
    return QWidget::eventFilter(watched, event);
}

void TRibbonPage::updateSeparators() {
    bool before = false;
    for (int i = 0; i < m_groups.size(); ++i) {
        // isHidden and not isVisible: groups on a page behind another tab are not visible, yet
        // still count as shown. For groups hidden, shown, shown, only the third gets its line.
        const bool shown = !m_groups[i]->isHidden();
        m_separators[i]->setVisible(shown && before);
        before = before || shown;
    }
}

TRibbonGroup* TRibbonPage::group(const QString& title) const {
    for (TRibbonGroup* g : m_groups)
        if (g->title() == title) return g;
    return nullptr;
}

// --- bar -------------------------------------------------------------------------------

TRibbonBar::TRibbonBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RibbonBar"));
    m_appButton = new QToolButton;
    m_appButton->setObjectName(QStringLiteral("ApplicationButton"));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_appButton->hide();

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("RibbonTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->installEventFilter(this);

    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("RibbonPages"));
    m_stack->setFixedHeight(96);

    // Buttons keep their captions whole; a window narrower than the widest page
    // scrolls the pages instead of being held wider than the screen.
    m_pagesArea = new QScrollArea;
    m_pagesArea->setObjectName(QStringLiteral("RibbonPagesArea"));
    m_pagesArea->setFrameShape(QFrame::NoFrame);
    m_pagesArea->setWidgetResizable(true);
    m_pagesArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pagesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pagesArea->setWidget(m_stack);
    m_pagesArea->setFixedHeight(96);
    // A horizontal scroll bar takes its height from the area, so the area grows by as much and the
    // pages keep their 96 pixels: a bar 15 high makes it 111.
    connect(m_pagesArea->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        const int bar = max > 0 ? m_pagesArea->horizontalScrollBar()->sizeHint().height() : 0;
        m_pagesArea->setFixedHeight(96 + bar);
    });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    top->addWidget(m_appButton);
    top->addWidget(m_tabs);
    top->addStretch(1);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addLayout(top);
    m_layout->addWidget(m_pagesArea);

    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(1, 1, 1, 1);

    m_minimizeAction = new QAction(QStringLiteral("Minimizar o Friso"), this);
    m_minimizeAction->setCheckable(true);
    connect(m_minimizeAction, &QAction::toggled, this, &TRibbonBar::setMinimized);

    // Pages are switched through the tab row, so tab and stack indexes must stay the same.
    connect(m_tabs, &QTabBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // A click on the tab that is already current gives no currentChanged, hence tabBarClicked,
    // whose index is -1 beside the tabs. The tab is chosen first so that the stack has turned to
    // its page before it pops up.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (!m_minimized || index < 0) return;
        m_tabs->setCurrentIndex(index);
        popupCurrentPage();
    });
    // Needs the stack, the scroll area and the application button, so it comes after they are
    // made.
    setColorScheme(defaultScheme());
}

int& TRibbonBar::defaultScheme() {
    // One value shared by all bars, handed out by reference so that SetDefaultColorScheme can
    // assign it; bars already built keep their colours.
    static int scheme = SchemeBlue;
    return scheme;
}

void TRibbonBar::SetDefaultColorScheme(int scheme) {
    if (scheme >= SchemeBlue && scheme <= SchemeSilver) defaultScheme() = scheme;
}

int TRibbonBar::DefaultColorScheme() {
    return defaultScheme();
}

void TRibbonBar::setColorScheme(int scheme) {
    if (scheme < SchemeBlue || scheme > SchemeSilver) return;
    m_scheme = scheme;
    struct Cores {
        QColor fundo, texto, botao;
    };
    static const Cores kCores[] = {
        {QColor(0xdb, 0xe6, 0xf4), QColor(0x15, 0x42, 0x8b), QColor(0x2f, 0x5e, 0x9e)},
        {QColor(0x53, 0x53, 0x53), QColor(0xf0, 0xf0, 0xf0), QColor(0x26, 0x26, 0x26)},
        {QColor(0xe9, 0xeb, 0xee), QColor(0x3b, 0x3b, 0x3b), QColor(0x7a, 0x80, 0x8a)},
    };
    // The rows stand in the order of ColorScheme, which starts at 1: SchemeSilver, 3, takes row 2.
    // The range check above keeps the index inside the table.
    const Cores& c = kCores[scheme - 1];
    QPalette p = palette();
    for (auto papel : {QPalette::Window, QPalette::Button}) p.setColor(papel, c.fundo);
    for (auto papel : {QPalette::WindowText, QPalette::ButtonText}) p.setColor(papel, c.texto);
    setPalette(p);
    setAutoFillBackground(true);
    // Set on these widgets directly because the pop-up frame is a window and does not inherit the
    // bar's palette: the pages keep their colours when they move there.
    for (QWidget* w : std::initializer_list<QWidget*>{m_stack, m_pagesArea->viewport()}) {
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    m_appButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; font-weight: "
                                              "bold; padding: 3px 12px; border: none; }"
                                              "QToolButton::menu-indicator { image: none; }")
                                   .arg(c.botao.name()));
}

void TRibbonBar::setApplicationMenu(const QString& caption, QMenu* menu) {
    m_appButton->setText(caption);
    m_appButton->setMenu(menu);
    // A null menu hides the button. The menu still belongs to the caller, as QToolButton takes no
    // ownership.
    m_appButton->setVisible(menu != nullptr);
}

TRibbonPage* TRibbonBar::addPage(const QString& caption) {
    auto* p = new TRibbonPage(caption);
    m_pages.append(p);
    // The page enters the stack before its tab exists, so a currentChanged raised by addTab finds
    // it there.
    m_stack->addWidget(p);
    // QTabBar reads a single ampersand as a shortcut mark, so it is doubled for the tab only;
    // page() searches by the plain caption.
    m_tabs->addTab(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    connect(p, &TRibbonPage::buttonUsed, this, [this] {
        if (m_minimized) closePopup();
    });
    return p;
}

void TRibbonBar::setPageCaption(int index, const QString& caption) {
    if (index < 0 || index >= m_pages.size()) return;
    m_pages[index]->setCaption(caption);
    m_tabs->setTabText(index, QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
}

TRibbonPage* TRibbonBar::page(const QString& caption) const {
    for (TRibbonPage* p : m_pages)
        if (p->caption() == caption) return p;
    return nullptr;
}

int TRibbonBar::widestPage() const {
    // The stack's minimum covers all its pages, not just the current one.
    return m_stack->minimumSizeHint().width();
}

int TRibbonBar::currentIndex() const {
    return m_tabs->currentIndex();
}

void TRibbonBar::setCurrentIndex(int index) {
    m_tabs->setCurrentIndex(index);
}

void TRibbonBar::setMinimized(bool minimized) {
    if (minimized == m_minimized) return;
    // Set before the action is checked: setChecked emits toggled, which calls this method again,
    // and that call must find the state already equal and return.
    m_minimized = minimized;
    m_minimizeAction->setChecked(minimized);
    if (minimized) {
        m_layout->removeWidget(m_pagesArea);
        m_popup->layout()->addWidget(m_pagesArea);
    } else {
        m_popup->hide();
        m_popup->layout()->removeWidget(m_pagesArea);
        m_layout->addWidget(m_pagesArea);
        // Changing a widget's parent hides it, so it has to be shown again.
        m_pagesArea->show();
    }
    emit minimizedChanged(minimized);
}

void TRibbonBar::popupCurrentPage() {
    if (!m_minimized) return;
    const QPoint at = m_tabs->mapToGlobal(QPoint(0, m_tabs->height()));
    // Runs from the left of the tabs to the bar's right edge, at least 400 wide: a bar of 900 with
    // tabs at 80 gives 820. The 2 are the frame layout's margins, 1 above and 1 below.
    m_popup->setGeometry(at.x(), at.y(), qMax(width() - m_tabs->x(), 400), m_pagesArea->height() + 2);
    m_pagesArea->show();
    m_popup->show();
}

bool TRibbonBar::isPagePoppedUp() const {
    return m_popup->isVisible();
}

void TRibbonBar::closePopup() {
    m_popup->hide();
}

bool TRibbonBar::eventFilter(QObject* watched, QEvent* event) {
    // The tab row's context menu offers only the minimising of the ribbon.
    if (watched == m_tabs && event->type() == QEvent::ContextMenu) {
        QMenu menu;
        // The action belongs to the bar, so it outlives this local menu.
        menu.addAction(m_minimizeAction);
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv::ui
