// The spreadsheet tool's commands, its ribbon and the sheet's pop-up menu.
#include "output/spreadsheet/windows/SpreadSheetMainForm.h"

#include "output/spreadsheet/windows/SheetGrid.h"
#include "output/spreadsheet/windows/SheetPrinter.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace sheet_ribbon_int {

// Makes an action's object name from its caption, taken by value because it is edited here.
// "Config&urar página..." loses the "&" and the dots, and its words, each with a capital first
// letter, follow "act": "actConfigurarPágina". Accents stay, so the result can differ from the
// member's name. Changing a caption changes the name by which the action can be found.
QString objectNameOf(QString caption) {
    caption.remove(QLatin1Char('&')).remove(QLatin1Char('.'));
    QString name = QStringLiteral("act");
    // Skipping empty parts keeps a double or trailing space from mattering.
    for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        name += word.left(1).toUpper() + word.mid(1);
    return name;
}

// A square of the colour, for the colour box.
QIcon swatch(quint32 rgb) {
    QPixmap pm(14, 14);
    pm.fill(QColor::fromRgb(rgb));
    QPainter p(&pm);
    p.setPen(Qt::gray);
    // The outline of a rectangle drawn with a one-pixel pen covers one pixel more than its width
    // and height, so 13 by 13 reaches the edge of the 14 by 14 square.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

} // namespace sheet_ribbon_int

using namespace sheet_ribbon_int;

// Creates the QActions and their menus, which buildRibbon and buildPopup then place. Most slots go
// through Change, so a refusal by the sheet is told to the user and the commands are refreshed
// after it. SpreadBook and SheetTabs are read when a command runs, not while it is being made.
void TSpreadSheetMainForm::buildCommands() {
    // One icon colour for each family of commands: file, editing, text, cells and options.
    const QColor file(70, 110, 170), edit(90, 130, 90), text(120, 90, 150), cells(160, 110, 60),
        options(90, 90, 90);
    // The factory for the commands that stand on their own: the form owns the action, and its name
    // and tooltip come from the caption. The slot hangs on triggered, which a click or shortcut
    // emits and setChecked does not, so RefreshFromSelection can set the check marks without
    // running commands.
    const auto make = [this](const QString& caption, const QString& glyph, const QColor& colour, auto slot,
                             bool checkable = false) {
        auto* a = new QAction(caption, this);
        a->setObjectName(objectNameOf(caption));
        // An empty glyph means a command without an icon.
        if (!glyph.isEmpty()) a->setIcon(kv::ui::ImageList::glyphIcon(glyph, colour));
        a->setCheckable(checkable);
        a->setToolTip(QString(caption).remove(QLatin1Char('&')));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    using FC = kv::FontChange;
    // Builds the slot of a checkable style button. It takes the address of the member and not its
    // value, because the slot is made as an argument of make, before the action exists and is
    // assigned. When it runs, the member is set, and the button's new state goes into the one
    // attribute that `set` fills in.
    const auto style = [this](auto set, QAction** action, const QString& description) {
        return [this, set, action, description] {
            FC change;
            set(change, (*action)->isChecked());
            format(change, description);
        };
    };

    // The call is virtual, so in a derived window the command runs that window's own version; the
    // same holds for opening and saving.
    actNovo = make(QStringLiteral("&Novo"), QStringLiteral("N"), file, [this] { NewSheet(QString()); });
    actAbrir = make(QStringLiteral("&Abrir"), QStringLiteral("A"), file, [this] { OpenSpreadSheet(); });
    actAbrir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actGuardar = make(QStringLiteral("&Guardar"), QStringLiteral("G"), file, [this] {
        // An unmodified workbook opens no save dialog.
        if (IsModified()) SaveSpreadSheetAs();
    });
    actGuardar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    actDefinirArea = make(QString::fromUtf8("Definir áre&a de impressão"), QString(), file,
                          [this] { DefinePrintArea(); });
    actLimparArea = make(QString::fromUtf8("&Limpar área de impressão"), QString(), file,
                         [this] { Change([&] { Editor().setPrintArea(ActiveSheet(), kv::CellRange()); }); });
    actConfigurarPagina = make(QString::fromUtf8("Config&urar página..."), QString(), file, [this] {
        // The dialog works on a copy. The sheet's own set-up changes through the editor, and only
        // after OK.
        kv::PageSetup page = Book().sheets[ActiveSheet()].page;
        if (TSheetPrinter::ConfigurePage(this, page)) Change([&] { Editor().setPageSetup(ActiveSheet(), page); });
    });
    actPreVisualizar = make(QString::fromUtf8("Pré-visuali&zar"), QStringLiteral("V"), file, [this] {
        // The preview is a replaceable function, and an empty one is passed over.
        if (ShowPreview) ShowPreview(Book(), ActiveSheet());
    });
    actImprimir = make(QStringLiteral("&Imprimir"), QStringLiteral("P"), file,
                       [this] { TSheetPrinter::PrintWithDialog(this, Book(), ActiveSheet()); });
    actFechar = make(QStringLiteral("&Fechar"), QStringLiteral("X"), file, [this] { close(); });

    actCortar = make(QStringLiteral("Cor&tar"), QStringLiteral("✂"), edit, [this] {
        SpreadBook->CutToClipboard();
        // The cell shown in the text box may be among those cut, so the box and the buttons are
        // read again; copying needs no such step.
        RefreshFromSelection();
    });
    actCopiar = make(QStringLiteral("&Copiar"), QStringLiteral("C"), edit, [this] { SpreadBook->CopyToClipboard(); });
    actColar = make(QStringLiteral("C&olar"), QStringLiteral("V"), edit, [this] {
        SpreadBook->PasteFromClipboard();
        RefreshFromSelection();
    });
    actDesfazer = make(QStringLiteral("Desfazer"), QStringLiteral("↶"), edit, [this] {
        // Undo and redo may alter the text, the style or the number of sheets, and
        // RefreshFromSelection covers all three, the tabs by their count.
        Editor().undo();
        RefreshFromSelection();
    });
    actRefazer = make(QStringLiteral("Refazer"), QStringLiteral("↷"), edit, [this] {
        Editor().redo();
        RefreshFromSelection();
    });
    mnuDesfazer = new QMenu(this);
    mnuRefazer = new QMenu(this);
    // The lists change with the work done, so the menus are filled when they are about to open and
    // not here.
    connect(mnuDesfazer, &QMenu::aboutToShow, this, [this] { fillUndoMenu(mnuDesfazer, true); });
    connect(mnuRefazer, &QMenu::aboutToShow, this, [this] { fillUndoMenu(mnuRefazer, false); });

    // Builds the slot of an alignment button, with the address of the member for the same reason
    // as in `style`. Clicking a button that is already down releases it, and the cells go back to
    // General, where the content decides the side.
    const auto align = [this](kv::HAlign a, QAction** action) {
        return [this, a, action] {
            FC change;
            change.align = (*action)->isChecked() ? a : kv::HAlign::General;
            format(change, QStringLiteral("Alinhamento"));
        };
    };
    actEsquerda = make(QString::fromUtf8("Esquerda"), QStringLiteral("⇤"), text,
                       align(kv::HAlign::Left, &actEsquerda), true);
    actCentro = make(QStringLiteral("Centrar"), QStringLiteral("↔"), text, align(kv::HAlign::Center, &actCentro),
                     true);
    actDireita = make(QStringLiteral("Direita"), QStringLiteral("⇥"), text,
                      align(kv::HAlign::Right, &actDireita), true);
    // Replaces the tooltip that make took from the caption; the object name keeps the short form,
    // "actEsquerda".
    actEsquerda->setToolTip(QString::fromUtf8("Alinhar à Esquerda"));
    actDireita->setToolTip(QString::fromUtf8("Alinhar à Direita"));
    // The check state is the one after the click, so a cell that is already bold loses it and the
    // others gain it.
    actNegrito = make(QStringLiteral("Negrito"), QStringLiteral("B"), text,
                      style([](FC& c, bool on) { c.bold = on; }, &actNegrito, QStringLiteral("Negrito")), true);
    actItalico = make(QString::fromUtf8("Itálico"), QStringLiteral("I"), text,
                      style([](FC& c, bool on) { c.italic = on; }, &actItalico, QString::fromUtf8("Itálico")),
                      true);
    actSublinhado =
        make(QStringLiteral("Sublinhado"), QStringLiteral("U"), text,
             style([](FC& c, bool on) { c.underline = on; }, &actSublinhado, QStringLiteral("Sublinhado")), true);
    actRasurado =
        make(QStringLiteral("Rasurado"), QStringLiteral("S"), text,
             style([](FC& c, bool on) { c.strikeOut = on; }, &actRasurado, QStringLiteral("Rasurado")), true);

    actUnir = make(QString::fromUtf8("Unir Células"), QStringLiteral("⊞"), cells,
                   [this] { Change([&] { Editor().merge(ActiveSheet(), SpreadBook->Selection()); }); });
    actSeparar = make(QString::fromUtf8("Separar Células"), QStringLiteral("⊟"), cells,
                      [this] { Change([&] { Editor().unmerge(ActiveSheet(), SpreadBook->Selection()); }); });
    actLimites = make(QStringLiteral("Limites"), QStringLiteral("▦"), cells, [this] { Borders(3); });
    mnuLimites = new QMenu(this);
    const auto& presets = kv::BorderPresets();
    // The tag is the preset's place in the list and is what setBorders receives, so the order of
    // BorderPresets matters here.
    for (int tag = 0; tag < int(presets.size()); ++tag) {
        QAction* a = mnuLimites->addAction(presets[size_t(tag)].caption);
        a->setData(tag);
        // The tag is captured by value, since the loop variable is gone by the time the entry is
        // clicked.
        connect(a, &QAction::triggered, this, [this, tag, a] {
            Borders(tag);
            actLimites->setText(a->text());
        });
    }
    // The button itself sums (tag 0); the menu below offers the other functions too.
    actSoma = make(QStringLiteral("Soma"), QStringLiteral("Σ"), cells, [this] { Summary(0); });
    mnuSoma = new QMenu(this);
    // The bound matches the range 0 to 4 that Summary clamps to, so a further function needs both
    // places changed.
    for (int tag = 0; tag < 5; ++tag) {
        QAction* a = mnuSoma->addAction(kv::SummaryCaption(static_cast<kv::SummaryFunction>(tag)));
        a->setData(tag);
        connect(a, &QAction::triggered, this, [this, tag] { Summary(tag); });
    }
    // The last argument gives the direction: true from A to Z, false from Z to A.
    actOrdenarAZ = make(QStringLiteral("Ordenar de A a Z"), QStringLiteral("↓"), cells,
                        [this] { Change([&] { Editor().sort(ActiveSheet(), SpreadBook->Selection(), true); }); });
    actOrdenarZA = make(QStringLiteral("Ordenar de Z a A"), QStringLiteral("↑"), cells,
                        [this] { Change([&] { Editor().sort(ActiveSheet(), SpreadBook->Selection(), false); }); });

    using MK = kv::ModifyKind;
    // These actions are made by the menu and not by make, so they have no icon. The "Células..."
    // entry passes no kind and so opens the dialog, while rows and columns pass theirs and act at
    // once.
    mnuInserir = new QMenu(QStringLiteral("Inserir"), this);
    actInserirCelulas = mnuInserir->addAction(QString::fromUtf8("&Células..."), this,
                                              [this] { insertOrDelete(true, std::nullopt); });
    actInserirLinhas = mnuInserir->addAction(QStringLiteral("&Linhas"), this, [this] { insertOrDelete(true, MK::AllRows); });
    actInserirColunas =
        mnuInserir->addAction(QStringLiteral("C&olunas"), this, [this] { insertOrDelete(true, MK::AllColumns); });
    actInserirFolha = mnuInserir->addAction(QStringLiteral("&Folha"), this, [this] {
        // The new sheet makes the number of sheets differ from that of the tabs, which AfterChange
        // notices and answers with a refill.
        Change([&] { Editor().addSheet(); });
    });
    mnuEliminar = new QMenu(QStringLiteral("Eliminar"), this);
    actEliminarCelulas = mnuEliminar->addAction(QString::fromUtf8("&Células..."), this,
                                                [this] { insertOrDelete(false, std::nullopt); });
    actEliminarLinhas =
        mnuEliminar->addAction(QStringLiteral("&Linha"), this, [this] { insertOrDelete(false, MK::AllRows); });
    actEliminarColunas =
        mnuEliminar->addAction(QStringLiteral("C&olunas"), this, [this] { insertOrDelete(false, MK::AllColumns); });
    actEliminarFolha = mnuEliminar->addAction(QStringLiteral("&Folha"), this, [this] { deleteSheet(); });
    // Actions added by a menu do not get the names make gives, so these are named by hand, without
    // accents.
    actInserirFolha->setObjectName(QStringLiteral("actInserirFolha"));
    actEliminarFolha->setObjectName(QStringLiteral("actEliminarFolha"));
    actInserirCelulas->setObjectName(QStringLiteral("actInserirCelulas"));
    actEliminarCelulas->setObjectName(QStringLiteral("actEliminarCelulas"));
    actInserirLinhas->setObjectName(QStringLiteral("actInserirLinhas"));

    mnuFormatar = new QMenu(QStringLiteral("Formatar"), this);
    actFormatarCelulas =
        mnuFormatar->addAction(QString::fromUtf8("Formatar Células..."), this, [this] { FormatarCelulas(); });
    // Builds one slot for a target and a direction, so that hiding and showing share the same
    // code. Both values are copied into the slot, which outlives this method.
    const auto hide = [this](kv::HideTarget target, bool hidden) {
        return [this, target, hidden] {
            Change([&] { Editor().setHidden(ActiveSheet(), SpreadBook->Selection(), target, hidden); });
        };
    };
    // The pairs are written out with std::pair so that the list has one element type, which the
    // loop needs.
    for (const auto& [caption, target] :
         {std::pair{QString::fromUtf8("Células"), kv::HideTarget::Cells},
          std::pair{QStringLiteral("Linhas"), kv::HideTarget::Rows},
          std::pair{QStringLiteral("Colunas"), kv::HideTarget::Columns}}) {
        QMenu* sub = mnuFormatar->addMenu(caption);
        sub->addAction(QStringLiteral("Ocultar"), this, hide(target, true));
        sub->addAction(QStringLiteral("Mostrar"), this, hide(target, false));
    }
    actConverter = mnuFormatar->addAction(QString::fromUtf8("Converter fórmulas em valores"), this, [this] {
        Change([&] { Editor().convertToValues(ActiveSheet(), SpreadBook->Selection()); });
    });

    // The check mark is read back from the workbook's autoRecalc at the next refresh, so this is a
    // setting of the workbook and not of the window.
    actRecalculoAutomatico = make(QString::fromUtf8("Recalculo &Automático"), QString(), options, [this] {
        Calc().setAutomatic(actRecalculoAutomatico->isChecked());
        SpreadBook->Refresh();
    }, true);
    // The tab bar belongs to the window: nothing is written to the workbook, and
    // RefreshFromSelection takes the mark from the bar itself.
    actBarraFolhas = make(QStringLiteral("Mostrar &barra de folhas"), QString(), options, [this] {
        SheetTabs->setVisible(actBarraFolhas->isChecked());
    }, true);
    // Grid lines, headings and formulas are options of the sheet's view, so the marks can change
    // when another sheet is selected.
    actGrelha = make(QStringLiteral("Mostrar &grelha"), QString(), options,
                     [this] { SpreadBook->SetShowGrid(actGrelha->isChecked()); }, true);
    actTitulos = make(QString::fromUtf8("Mostrar &títulos"), QString(), options,
                      [this] { SpreadBook->SetShowHeaders(actTitulos->isChecked()); }, true);
    actFormulas = make(QString::fromUtf8("Mostrar &fórmulas"), QString(), options,
                       [this] { SpreadBook->SetShowFormulas(actFormulas->isChecked()); }, true);
    actNumerosColunas = make(QString::fromUtf8("Mostrar números no título das colunas"), QString(), options, [this] {
        SpreadBook->SetR1C1(actNumerosColunas->isChecked());
        // The numbering also changes how the selection's name and the references in the cell's
        // formula are written, so the two boxes have to be filled again.
        RefreshFromSelection();
    }, true);
    actRecalcular = make(QStringLiteral("&Recalcular formulas"), QString(), options, [this] {
        // Recalculates on demand, whatever the automatic setting is; the grid is then refreshed to
        // show the results.
        Calc().recalculate();
        SpreadBook->Refresh();
    });
    actRecalcular->setShortcut(QKeySequence(Qt::Key_F9));
    // Qt fires a shortcut only for an action that belongs to a widget. With the actions on the
    // form itself, Ctrl+O, Ctrl+S and F9 do not depend on where the ribbon places their buttons.
    addActions({actAbrir, actGuardar, actRecalcular});
}

// Rebuilds the menu from the editor's undo or redo list each time it opens. An entry hands its
// place in the list to the editor, so the order shown must be the order of the list.
void TSpreadSheetMainForm::fillUndoMenu(QMenu* menu, bool undo) {
    // Clearing also deletes the entries of the last opening, which the menu owns, and their slots
    // with them.
    menu->clear();
    QStringList steps = undo ? Editor().undoList() : Editor().redoList();
    steps << QString();
    for (int i = 0; i < steps.size(); ++i)
        menu->addAction(steps[i], this, [this, i, undo] {
            if (undo)
                Editor().undoEntry(i);
            else
                Editor().redoEntry(i);
            // One refresh after the step brings the boxes, the check marks and the tabs up to
            // date.
            RefreshFromSelection();
        });
}

// Places the commands on two pages and makes the font, size and colour boxes. It runs after
// buildCommands, whose actions and menus it uses; the buttons show the state of those actions, so
// enabling or checking an action is enough to change its button.
void TSpreadSheetMainForm::buildRibbon() {
    kv::ui::TRibbonBar* ribbon = Ribbon();
    kv::ui::TRibbonPage* inicio = ribbon->page(QString::fromUtf8("Início"));
    // The page is reused if the ribbon has it already, so that there are not two with the same
    // name.
    if (!inicio) inicio = ribbon->addPage(QString::fromUtf8("Início"));

    kv::ui::TRibbonGroup* ficheiro = inicio->addGroup(QStringLiteral("Ficheiro"));
    ficheiro->addLargeButton(actNovo);
    ficheiro->addSmallButton(actAbrir);
    ficheiro->addSmallButton(actGuardar);
    // The three print-area commands share one button through this menu, which the form owns.
    auto* area = new QMenu(this);
    area->addActions({actDefinirArea, actLimparArea, actConfigurarPagina});
    ficheiro->addMenuButton(QString::fromUtf8("Áre&a de impressão"), QIcon(), area, false);
    ficheiro->addSmallButton(actPreVisualizar);
    ficheiro->addSmallButton(actImprimir);
    ficheiro->addSmallButton(actFechar);

    kv::ui::TRibbonGroup* editar = inicio->addGroup(QStringLiteral("Editar"));
    editar->addLargeButton(actColar);
    editar->addSmallButton(actCortar);
    editar->addSmallButton(actCopiar);
    // The button undoes the last step, and its menu offers the list of steps.
    editar->addSmallButton(actDesfazer, mnuDesfazer);
    editar->addSmallButton(actRefazer, mnuRefazer);

    kv::ui::TRibbonGroup* texto = inicio->addGroup(QString::fromUtf8("Formatação do Texto"));
    FontName = new QFontComboBox;
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setMaximumWidth(130);
    FontSize = new QComboBox;
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // Has to come before lineEdit() is used below, since a combo box that is not editable has
    // none.
    FontSize->setEditable(true);
    // A typed size is applied but not added to the list.
    FontSize->setInsertPolicy(QComboBox::NoInsert);
    // These are suggestions; applySize takes other whole sizes above zero as well.
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) FontSize->addItem(QString::number(s));
    FontSize->setMaximumWidth(60);
    // Sends the keys of the size box through eventFilter, where Enter applies the size.
    FontSize->lineEdit()->installEventFilter(this);
    FontColor = new QComboBox;
    FontColor->setObjectName(QStringLiteral("FontColor"));
    // The entries have an icon and no text; the colour itself is kept as the item's data, where
    // RefreshFromSelection looks for it and the colour command reads it. The palette is that of
    // the workbook at the time the ribbon is built.
    for (int i = 0; i < int(Book().palette.size()); ++i)
        FontColor->addItem(swatch(Book().palette[size_t(i)]), QString(), Book().palette[size_t(i)]);
    FontColor->setToolTip(QStringLiteral("Cor"));
    // Two rows in one widget, the font above and the size with the colour below, so that the group
    // takes them as a single item.
    auto* boxes = new QWidget;
    auto* bl = new QVBoxLayout(boxes);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(FontName);
    auto* row = new QHBoxLayout;
    row->addWidget(FontSize);
    row->addWidget(FontColor);
    bl->addLayout(row);
    texto->addWidget(boxes);
    for (QAction* a : {actNegrito, actItalico, actSublinhado, actRasurado, actEsquerda, actCentro, actDireita})
        texto->addSmallButton(a);
    // This signal also comes when RefreshFromSelection sets the box; format then returns because
    // FIsUpdate is up.
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        kv::FontChange change;
        change.name = f.family();
        format(change, QStringLiteral("Tipo de letra"));
    });
    // activated comes from a choice by the user and not from a value set in code, so a refresh
    // does not pull the focus to the grid.
    connect(FontName, qOverload<int>(&QComboBox::activated), this, [this] { SpreadBook->setFocus(); });
    connect(FontSize, qOverload<int>(&QComboBox::activated), this, [this] {
        applySize();
        SpreadBook->setFocus();
    });
    connect(FontColor, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        kv::FontChange change;
        // The top byte is set to make the colour opaque: 0x00FF0000 becomes 0xFFFF0000. The
        // refresh masks it off again to find the entry.
        change.color = 0xFF000000u | FontColor->itemData(i).toUInt();
        format(change, QStringLiteral("Cor"));
        SpreadBook->setFocus();
    });

    kv::ui::TRibbonGroup* celulas = inicio->addGroup(QString::fromUtf8("Formatação das Células"));
    celulas->addSmallButton(actUnir);
    celulas->addSmallButton(actSeparar);
    // The button is kept because RefreshCommands switches it off for a read-only workbook together
    // with the font boxes.
    btnLimites = celulas->addSmallButton(actLimites, mnuLimites);
    celulas->addSmallButton(actSoma, mnuSoma);
    celulas->addSmallButton(actOrdenarAZ);
    celulas->addSmallButton(actOrdenarZA);
    celulas->addMenuButton(QStringLiteral("Inserir"), kv::ui::ImageList::glyphIcon(QStringLiteral("+"), Qt::darkGreen),
                           mnuInserir, false);
    celulas->addMenuButton(QStringLiteral("Eliminar"), kv::ui::ImageList::glyphIcon(QStringLiteral("−"), Qt::darkRed),
                           mnuEliminar, false);
    celulas->addMenuButton(QStringLiteral("Formatar"), QIcon(), mnuFormatar, false);

    // The view and recalculation options get a page of their own, apart from the commands that
    // edit cells.
    kv::ui::TRibbonPage* opcoesPage = ribbon->addPage(QString::fromUtf8("Opções"));
    kv::ui::TRibbonGroup* opcoes = opcoesPage->addGroup(QString::fromUtf8("Opções"));
    for (QAction* a : {actRecalculoAutomatico, actRecalcular, actBarraFolhas, actGrelha, actTitulos, actFormulas,
                       actNumerosColunas})
        opcoes->addSmallButton(a);
}

// Builds the grid's right-button menu. Cut, copy, paste, merge, separate, format and convert are
// the same QAction objects as in the ribbon, so RefreshCommands governs them in both places; the
// other entries are made here and belong to this menu.
void TSpreadSheetMainForm::buildPopup() {
    mnuPopup = new QMenu(this);
    mnuPopup->addActions({actCortar, actCopiar, actColar});
    mnuPopup->addSeparator();
    mnuPopup->addActions({actUnir, actSeparar});
    // Passing no kind brings up the dialog, as with the "Células..." entries of the ribbon.
    mnuPopup->addAction(QStringLiteral("Eliminar..."), this, [this] { insertOrDelete(false, std::nullopt); });
    mnuPopup->addAction(QStringLiteral("Inserir..."), this, [this] { insertOrDelete(true, std::nullopt); });
    // The same kind of slot builder as in buildCommands, where it is local to that method.
    const auto hide = [this](kv::HideTarget target, bool hidden) {
        return [this, target, hidden] {
            Change([&] { Editor().setHidden(ActiveSheet(), SpreadBook->Selection(), target, hidden); });
        };
    };
    // At the top level the two entries act on cells; the submenus below do the same for whole
    // columns and rows.
    mnuPopup->addAction(QStringLiteral("Mostrar"), this, hide(kv::HideTarget::Cells, false));
    mnuPopup->addAction(QStringLiteral("Ocultar"), this, hide(kv::HideTarget::Cells, true));
    QMenu* colunas = mnuPopup->addMenu(QStringLiteral("Colunas"));
    colunas->addAction(QStringLiteral("Ocultar"), this, hide(kv::HideTarget::Columns, true));
    colunas->addAction(QStringLiteral("Mostrar"), this, hide(kv::HideTarget::Columns, false));
    QMenu* linhas = mnuPopup->addMenu(QStringLiteral("Linhas"));
    linhas->addAction(QStringLiteral("Ocultar"), this, hide(kv::HideTarget::Rows, true));
    linhas->addAction(QStringLiteral("Mostrar"), this, hide(kv::HideTarget::Rows, false));
    mnuPopup->addSeparator();
    mnuPopup->addActions({actFormatarCelulas, actConverter});
    // With this policy the grid emits customContextMenuRequested instead of handling the request
    // itself; without it the connection below would stay silent.
    SpreadBook->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling widget the position is given in the viewport's coordinates, so the viewport
    // does the mapping; mapping by the grid could shift the menu by its frame or headings. popup
    // returns at once and does not wait for a choice.
    connect(SpreadBook, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuPopup->popup(SpreadBook->viewport()->mapToGlobal(at)); });
}
