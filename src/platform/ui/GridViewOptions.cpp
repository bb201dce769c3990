/*
 * Builds the ribbon controls that show and change how a grid looks, and keeps them in step with
 * it. A change in a control goes straight into the grid through its setters, and
 * ActualizarOpcoesVista carries the grid's state back into the controls. Both classes raise an
 * m_updating flag while they load controls, so that the signals this causes are not taken for user
 * changes. TViewCommonGroups knows no grid and only emits signals, which TGridViewOptions applies
 * or passes on. The grid may be null, and then the grid handlers do nothing.
 */
#include "platform/ui/GridViewOptions.h"

#include "platform/data/FilterCriteria.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>

namespace kv::ui {

namespace {

// The action belongs to `parent` and is deleted with it. Its badge colour is derived from the
// object name, so renaming an action may recolour it, while a new caption does not.
QAction* Accao(QObject* parent, const QString& name, const QString& text, const QString& glyph,
               bool checkable = false) {
    auto* a = new QAction(text, parent);
    a->setObjectName(name);
    a->setCheckable(checkable);
    a->setIcon(ImageList::glyphIcon(glyph, ImageList::colourFor(name), 32));
    return a;
}

// Point sizes, each stored in the combo as text and as item data; showFont looks a size up by the
// data.
const int kTamanhos[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

} // namespace

// Lays the rows out on two columns, caption in column 0 and control in column 1. A row with an
// empty caption gets no label, and its control spans both columns: in the font group `fonte` fills
// the width while `tamanho` stands beside its label. The controls become children of the returned
// widget, which itself has no parent yet.
QWidget* RibbonColumn(const QList<QPair<QString, QWidget*>>& linhas) {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    g->setContentsMargins(2, 2, 2, 2);
    g->setVerticalSpacing(2);
    for (int i = 0; i < linhas.size(); ++i) {
        if (!linhas[i].first.isEmpty()) g->addWidget(new QLabel(linhas[i].first), i, 0);
        g->addWidget(linhas[i].second, i, linhas[i].first.isEmpty() ? 0 : 1, 1,
                     linhas[i].first.isEmpty() ? 2 : 1);
    }
    return w;
}

// A child of the page, so it and its actions are deleted with the page. `cor` stays null when
// withColour is false, which is why the button loop and the connection below test it.
TViewCommonGroups::TViewCommonGroups(TRibbonPage* page, TRibbonBar* ribbon, bool withColour)
    : QObject(page), m_ribbon(ribbon) {
    gerirVistas = Accao(this, QStringLiteral("GerirVistas"), QStringLiteral("Gerir Vistas Guardadas"),
                        QStringLiteral("V"));
    gerirFiltros = Accao(this, QStringLiteral("GerirFiltros"), QStringLiteral("Gerir Filtros Guardados"),
                         QStringLiteral("F"));
    negrito = Accao(this, QStringLiteral("Negrito"), QStringLiteral("Negrito"), QStringLiteral("N"), true);
    italico = Accao(this, QStringLiteral("Italico"), QString::fromUtf8("Itálico"), QStringLiteral("I"), true);
    sublinhado =
        Accao(this, QStringLiteral("Sublinhado"), QStringLiteral("Sublinhado"), QStringLiteral("S"), true);
    if (withColour) cor = Accao(this, QStringLiteral("Cor"), QStringLiteral("Cor"), QStringLiteral("A"));
    azul = Accao(this, QStringLiteral("Azul"), QStringLiteral("Azul"), QStringLiteral("■"), true);
    preto = Accao(this, QStringLiteral("Preto"), QStringLiteral("Preto"), QStringLiteral("■"), true);
    prateado = Accao(this, QStringLiteral("Prateado"), QStringLiteral("Prateado"), QStringLiteral("■"), true);
    // Replaces the badges drawn by Accao with plain swatches: with an empty glyph only the
    // coloured square is left.
    azul->setIcon(ImageList::glyphIcon(QString(), QColor(0x2f, 0x5e, 0x9e), 16));
    preto->setIcon(ImageList::glyphIcon(QString(), QColor(0x26, 0x26, 0x26), 16));
    prateado->setIcon(ImageList::glyphIcon(QString(), QColor(0xb4, 0xb9, 0xc0), 16));
    // The scheme travels in the action's data: showFont compares it with the ribbon's, and the
    // click handler passes it on.
    azul->setData(TRibbonBar::SchemeBlue);
    preto->setData(TRibbonBar::SchemeBlack);
    prateado->setData(TRibbonBar::SchemeSilver);
    fonte = new QFontComboBox;
    fonte->setObjectName(QStringLiteral("Fonte"));
    fonte->setMaximumWidth(150);
    tamanho = new QComboBox;
    tamanho->setObjectName(QStringLiteral("Tamanho"));
    for (int t : kTamanhos) tamanho->addItem(QString::number(t), t);

    TRibbonGroup* g = page->addGroup(QString::fromUtf8("Operações"));
    g->addSmallButton(gerirVistas);
    g->addSmallButton(gerirFiltros);
    g = page->addGroup(QStringLiteral("Tipo de Letra"));
    auto* estilos = new QWidget;
    auto* linha = new QHBoxLayout(estilos);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(1);
    for (QAction* a : {negrito, italico, sublinhado, cor}) {
        if (!a) continue;
        auto* b = new QToolButton;
        b->setObjectName(a->objectName() + QStringLiteral("Btn"));
        b->setDefaultAction(a);
        // Pictures only, the captions in their tips: the group stays narrow.
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        linha->addWidget(b);
    }
    linha->addStretch(1);
    g->addWidget(
        RibbonColumn({{QString(), fonte}, {QStringLiteral("Tamanho"), tamanho}, {QString(), estilos}}));
    g = page->addGroup(QStringLiteral("Cores da Barra"));
    for (QAction* a : {azul, preto, prateado}) g->addSmallButton(a);

    // Sends one complete font, read back from the controls together. showFont can alter five
    // controls in a row, and without the flag each of them would send out a half-updated font.
    const auto escolhida = [this] {
        if (!m_updating) emit fontChosen(chosenFont());
    };
    // Connected after the size list is filled, since adding the first item already changes the
    // combo's current index.
    connect(fonte, &QFontComboBox::currentFontChanged, this, escolhida);
    connect(tamanho, &QComboBox::currentIndexChanged, this, escolhida);
    for (QAction* a : {negrito, italico, sublinhado}) connect(a, &QAction::toggled, this, escolhida);
    if (cor) connect(cor, &QAction::triggered, this, &TViewCommonGroups::colourAsked);
    // `triggered` does not come from setChecked, so the ticks set here and in showFont cannot
    // start this handler again.
    for (QAction* a : {azul, preto, prateado})
        connect(a, &QAction::triggered, this, [this, a] {
            const int esquema = a->data().toInt();
            if (m_ribbon) m_ribbon->setColorScheme(esquema);
            // Keeps the three actions exclusive. A click on the scheme already in use unticks its
            // action, and this pass ticks it again.
            for (QAction* x : {azul, preto, prateado}) x->setChecked(x == a);
            emit colorSchemeChosen(esquema);
        });
}

void TViewCommonGroups::showFont(const QFont& f) {
    const QScopedValueRollback<bool> busy(m_updating, true);
    // Without a ribbon, scheme 0 counts as the current one.
    const int esquema = m_ribbon ? m_ribbon->colorScheme() : 0;
    for (QAction* a : {azul, preto, prateado}) a->setChecked(a->data().toInt() == esquema);
    fonte->setCurrentFont(f);
    const int i = tamanho->findData(f.pointSize());
    if (i >= 0)
        tamanho->setCurrentIndex(i);
    else
        tamanho->setCurrentText(QString::number(f.pointSize()));
    negrito->setChecked(f.bold());
    italico->setChecked(f.italic());
    sublinhado->setChecked(f.underline());
}

// Takes the font of the family combo and lays size and style from the other controls over it. A
// size that is not positive is left out, because Qt refuses such point sizes.
QFont TViewCommonGroups::chosenFont() const {
    QFont f = fonte->currentFont();
    const int t =
        tamanho->currentData().isValid() ? tamanho->currentData().toInt() : tamanho->currentText().toInt();
    if (t > 0) f.setPointSize(t);
    f.setBold(negrito->isChecked());
    f.setItalic(italico->isChecked());
    f.setUnderline(sublinhado->isChecked());
    return f;
}

// The quotes in the last format keep 'de' as plain text; unquoted, its d would be read as the day
// number.
const QStringList& TGridViewOptions::DateFormats() {
    static const QStringList f{QString(),
                               QStringLiteral("dd-MM-yyyy"),
                               QStringLiteral("dd/MM/yyyy"),
                               QStringLiteral("yyyy-MM-dd"),
                               QStringLiteral("dd.MM.yyyy"),
                               QStringLiteral("d MMM yyyy"),
                               QStringLiteral("dddd, d 'de' MMMM 'de' yyyy")};
    return f;
}

// Position carries meaning: the constructor gives caption i the flag 1 << i, so "Relativo a
// Semanas" at position 2 gets 4. Reordering the captions changes which filter each one switches.
const QStringList& TGridViewOptions::DateFilterCaptions() {
    static const QStringList c{QStringLiteral("Relativo a Dias"),
                               QStringLiteral("Relativo a Periodos de Dias"),
                               QStringLiteral("Relativo a Semanas"),
                               QStringLiteral("Relativo a Meses"),
                               QStringLiteral("Relativo a Anos"),
                               QStringLiteral("Passado e Futuro"),
                               QStringLiteral("Meses"),
                               QStringLiteral("Anos")};
    return c;
}

// The page's own groups are added before the common ones, then the signals are connected, and
// setGrid comes last to load the controls. Until then m_grid is null, so a handler that fires
// during construction changes nothing.
TGridViewOptions::TGridViewOptions(TRibbonPage* page, TRibbonBar* ribbon, TDBGrid* grid) : QObject(page) {
    larguraAutomatica = Accao(this, QStringLiteral("LarguraAutomatica"),
                              QString::fromUtf8("Largura automática de colunas"), QStringLiteral("↔"), true);
    // The caption ends in a blank, as the program has always shown it.
    alturaAutomatica = Accao(this, QStringLiteral("AlturaAutomatica"),
                             QString::fromUtf8("Altura automática de colunas "), QStringLiteral("↕"), true);
    modoAvancado = Accao(this, QStringLiteral("ModoAvancado"), QString::fromUtf8("Modo Avançado"),
                         QStringLiteral("▤"), true);
    activarAgrupamento = Accao(this, QStringLiteral("ActivarAgrupamento"),
                               QStringLiteral("Activar agrupamento"), QStringLiteral("⊞"));
    expandirGrupos =
        Accao(this, QStringLiteral("ExpandirGrupos"), QStringLiteral("Expandir grupos"), QStringLiteral("+"));
    encolherGrupos =
        Accao(this, QStringLiteral("EncolherGrupos"), QStringLiteral("Encolher grupos"), QStringLiteral("−"));
    mostrarRodape = new QCheckBox(QString::fromUtf8("Mostrar Rodapé"));
    mostrarRodape->setObjectName(QStringLiteral("MostrarRodape"));
    // Row and mode differ: row 0 carries 2, row 1 carries 0 and row 2 carries 1. The handler
    // therefore reads the item's data and the refresh uses findData, not the row number.
    rodapeGrupos = new QComboBox;
    rodapeGrupos->setObjectName(QStringLiteral("RodapeGrupos"));
    // Listed as the program always has; the data is the grid's mode.
    rodapeGrupos->addItem(QString::fromUtf8("Sempre visíveis"), 2);
    rodapeGrupos->addItem(QString::fromUtf8("Invisíveis"), 0);
    rodapeGrupos->addItem(QString::fromUtf8("Visíveis se expandidos"), 1);

    formatoData = new QComboBox;
    formatoData->setObjectName(QStringLiteral("FormatoData"));
    // Editable, so that a format outside the offered list can be typed or shown.
    formatoData->setEditable(true);
    for (const QString& f : DateFormats()) formatoData->addItem(f);
    formatoData->lineEdit()->setPlaceholderText(QString::fromUtf8("(pré-definido)"));
    formatoData->setMaximumWidth(150);
    filtros = new QToolButton;
    filtros->setObjectName(QStringLiteral("Filtros"));
    filtros->setText(QStringLiteral("(todos)"));
    filtros->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the menu is made a child of the button.
    filtrosMenu = new QMenu(filtros);
    for (int i = 0; i < DateFilterCaptions().size(); ++i) {
        QAction* a = filtrosMenu->addAction(DateFilterCaptions()[i]);
        a->setCheckable(true);
        a->setData(1 << i);
        connect(a, &QAction::toggled, this, &TGridViewOptions::aplicarFiltros);
    }
    filtros->setMenu(filtrosMenu);
    agrupamento = new QComboBox;
    agrupamento->setObjectName(QStringLiteral("Agrupamento"));
    // The row number is cast directly to DateGrouping, so "Hora" in row 3 means DateGrouping(3).
    // The captions must stay in the order of that enum.
    for (const char* t : {"Pré-definido", "Data/Hora", "Relativo a Hoje", "Hora", "Data", "Mês", "Ano"})
        agrupamento->addItem(QString::fromUtf8(t));
    agrupamento->setMaximumWidth(150);

    TRibbonGroup* g = page->addGroup(QString::fromUtf8("Personalização de Vistas"));
    g->addSmallButton(larguraAutomatica);
    g->addSmallButton(alturaAutomatica);
    g->addSmallButton(modoAvancado);
    g->addWidget(
        RibbonColumn({{QString(), mostrarRodape}, {QString::fromUtf8("Rodapé de Grupos:"), rodapeGrupos}}));
    g = page->addGroup(QStringLiteral("Agrupamento"));
    g->addLargeButton(activarAgrupamento);
    g->addWidget(RibbonColumn({{QStringLiteral("Formato da Data:"), formatoData},
                               {QStringLiteral("Filtros:"), filtros},
                               {QStringLiteral("Agrupamento:"), agrupamento}}));
    comuns = new TViewCommonGroups(page, ribbon, true);
    // These members are aliases of the controls `comuns` has built, so they can be copied only
    // after it exists.
    gerirVistas = comuns->gerirVistas;
    gerirFiltros = comuns->gerirFiltros;
    negrito = comuns->negrito;
    italico = comuns->italico;
    sublinhado = comuns->sublinhado;
    cor = comuns->cor;
    azul = comuns->azul;
    preto = comuns->preto;
    prateado = comuns->prateado;
    fonte = comuns->fonte;
    tamanho = comuns->tamanho;

    // Handlers of controls that hold a state test m_updating; otherwise loading a value from the
    // grid would write it straight back.
    connect(larguraAutomatica, &QAction::toggled, this, [this](bool on) {
        if (!m_updating && m_grid) m_grid->setColumnAutoWidth(on);
    });
    connect(alturaAutomatica, &QAction::toggled, this, [this](bool on) {
        if (!m_updating && m_grid) m_grid->setCellAutoHeight(on);
    });
    connect(modoAvancado, &QAction::toggled, this, [this](bool on) {
        if (!m_updating && m_grid) m_grid->setAdvancedMode(on);
    });
    // No m_updating test is needed: these two actions hold no state that a refresh could change.
    connect(expandirGrupos, &QAction::triggered, this, [this] {
        if (m_grid) m_grid->setAllGroupsExpanded(true);
    });
    connect(encolherGrupos, &QAction::triggered, this, [this] {
        if (m_grid) m_grid->setAllGroupsExpanded(false);
    });
    connect(mostrarRodape, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating && m_grid) m_grid->setFooterVisible(on);
    });
    // An index of -1 means that no row is selected, so there is no mode to pass on.
    connect(rodapeGrupos, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_updating && m_grid && i >= 0)
            m_grid->setGroupFooters(GroupFooters(rodapeGrupos->itemData(i).toInt()));
    });
    // An editable combo sends this for each keystroke, so partly typed formats reach the grid too.
    connect(formatoData, &QComboBox::currentTextChanged, this, [this](const QString& f) {
        if (!m_updating && m_grid) m_grid->setDateFormat(f.trimmed());
    });
    connect(agrupamento, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_updating && m_grid && i >= 0) m_grid->setDateGrouping(DateGrouping(i));
    });
    connect(comuns, &TViewCommonGroups::fontChosen, this, [this](const QFont& f) {
        if (!m_updating && m_grid) m_grid->setGridFont(f);
    });
    connect(comuns, &TViewCommonGroups::colourAsked, this, &TGridViewOptions::escolherCor);
    connect(comuns, &TViewCommonGroups::colorSchemeChosen, this, &TGridViewOptions::colorSchemeChosen);
    setGrid(grid);
}

// Moves the page to another grid, or to none. The old connections are cut first; otherwise a mode
// change in the former grid would still move these controls, and setting the same grid twice would
// connect it twice.
void TGridViewOptions::setGrid(TDBGrid* grid) {
    for (const auto& c : m_links) disconnect(c);
    m_links.clear();
    m_grid = grid;
    if (grid)
        m_links << connect(grid, &TDBGrid::advancedModeChanged, this, [this](bool on) {
            // Follows the grid's mode whichever caller changed it, and reads the footer state
            // again with it. The flag keeps both from being written back.
            const QScopedValueRollback<bool> busy(m_updating, true);
            modoAvancado->setChecked(on);
            mostrarRodape->setChecked(m_grid->footerVisible());
        });
    ActualizarOpcoesVista();
}

void TGridViewOptions::ActualizarOpcoesVista() {
    const QScopedValueRollback<bool> busy(m_updating, true);
    // Without a grid the font controls get their own font back, so only the scheme ticks are
    // refreshed.
    comuns->showFont(m_grid ? m_grid->font() : comuns->chosenFont());
    if (!m_grid) return;
    larguraAutomatica->setChecked(m_grid->columnAutoWidth());
    alturaAutomatica->setChecked(m_grid->cellAutoHeight());
    modoAvancado->setChecked(m_grid->advancedMode());
    mostrarRodape->setChecked(m_grid->footerVisible());
    rodapeGrupos->setCurrentIndex(rodapeGrupos->findData(int(m_grid->groupFooters())));
    formatoData->setCurrentText(m_grid->dateFormat());
    agrupamento->setCurrentIndex(int(m_grid->dateGrouping()));
    int todos = 0;
    for (QAction* a : filtrosMenu->actions()) {
        // Each action's data is one bit: a grid value of 5 ticks the first and third entries, and
        // the button reads "(2 de 8)". Without the flag, the first tick to change would send a
        // half-loaded mask to the grid in the middle of this loop.
        a->setChecked(m_grid->dateFilters() & a->data().toInt());
        if (a->isChecked()) ++todos;
    }
    filtros->setText(todos == filtrosMenu->actions().size()
                         ? QStringLiteral("(todos)")
                         : QStringLiteral("(%1 de %2)").arg(todos).arg(filtrosMenu->actions().size()));
}

void TGridViewOptions::escolherCor() {
    if (!m_grid) return;
    // Cancelling the dialog returns an invalid colour, and the grid then keeps the one it has.
    const QColor c =
        QColorDialog::getColor(m_grid->textColor().isValid() ? m_grid->textColor() : QColor(Qt::black),
                               m_grid, QStringLiteral("Cor"));
    if (c.isValid()) m_grid->setTextColor(c);
}

// Rebuilds the whole mask from the ticks instead of flipping one bit: the second and fourth
// entries give 2 | 8 = 10.
void TGridViewOptions::aplicarFiltros() {
    if (m_updating || !m_grid) return;
    int kinds = 0;
    for (QAction* a : filtrosMenu->actions())
        if (a->isChecked()) kinds |= a->data().toInt();
    m_grid->setDateFilters(kinds);
    // Brings the button's count up to date. The refresh raises m_updating, so ticks it changes
    // return at the top of this method.
    ActualizarOpcoesVista();
}

} // namespace kv::ui
