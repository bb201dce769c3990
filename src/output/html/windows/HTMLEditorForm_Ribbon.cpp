// The HTML editor's commands and where they sit on its ribbon and status bar.
#include "output/html/windows/HTMLEditorForm.h"

#include "platform/ui/ColorGallery.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>

// Creates the editor's actions and then places them in the ribbon, its menus and a status bar.
// Each action is a child of the window and runs a small lambda when triggered; buildRibbon hands
// the same action pointers to buttons and menus, so buildCommands has to run first. The dependence
// also runs the other way: the font size and colour actions read FontSize and the colour
// controllers, which buildRibbon creates, so they may be triggered only once both methods are
// done. Character commands build a format holding just what they change and pass it to
// setCharFormat.
void THTMLEditorForm::buildCommands() {
    // The slot is a generic parameter because some lambdas take the new check state and others
    // take nothing; Qt's connect drops the bool of triggered for the latter. An empty glyph leaves
    // the action without an icon, and then `colour` has no effect.
    const auto make = [this](const QString& text, const QString& glyph, const QColor& colour, auto slot,
                             bool checkable = false) {
        auto* a = new QAction(text, this);
        if (!glyph.isEmpty()) a->setIcon(kv::ui::ImageList::glyphIcon(glyph, colour));
        a->setCheckable(checkable);
        // The ampersand marks the keyboard mnemonic and would show literally in a tooltip, so
        // "Co&lar" gives "Colar". The copy is needed because remove() changes the string in place
        // and `text` is const.
        a->setToolTip(QString(text).remove(QLatin1Char('&')));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const QColor file(70, 110, 170), edit(90, 130, 90), font(120, 90, 150), para(160, 110, 60);
    actNovo = make(QStringLiteral("&Novo"), QStringLiteral("N"), file, [this] { NewDocument(); });
    actAbrir = make(QStringLiteral("&Abrir"), QStringLiteral("A"), file, [this] { OpenDocument(); });
    // With FSaveToField set, saving runs even for an unchanged document. Otherwise an unchanged
    // document is not written again.
    actGuardar = make(QStringLiteral("&Guardar"), QStringLiteral("G"), file, [this] {
        if (FSaveToField || IsModified()) SaveDocument();
    });
    actGuardarComo = make(QStringLiteral("Guardar &Como"), QString(), file, [this] {
        // Clearing the name makes SaveDocument start as for a document that has no file yet. When
        // it returns false the old name is put back, so a later plain save still goes to the
        // earlier file.
        const QString kept = m_fileName;
        m_fileName.clear();
        if (!SaveDocument()) m_fileName = kept;
    });
    actImprimir = make(QStringLiteral("&Imprimir"), QStringLiteral("P"), file, [this] { print(false); });
    actPrevisao = make(QStringLiteral("Pré-visualizar"), QString(), file, [this] { print(true); });
    actConfigurar = make(QStringLiteral("Configurar Impressão"), QString(), file, [this] { pageSetup(); });
    actColar = make(QStringLiteral("Co&lar"), QStringLiteral("▤"), edit, [this] { Editor->paste(); });
    actCortar = make(QStringLiteral("Cor&tar"), QStringLiteral("✂"), edit, [this] { Editor->cut(); });
    actCopiar = make(QStringLiteral("&Copiar"), QStringLiteral("⧉"), edit, [this] { Editor->copy(); });
    actSelTudo = make(QStringLiteral("Seleccionar Tudo"), QString(), edit, [this] { Editor->selectAll(); });
    actLimpar = make(QStringLiteral("Limpar"), QStringLiteral("∅"), edit, [this] { ClearDocument(); });
    actDesfazer = make(QStringLiteral("Desfazer"), QStringLiteral("↶"), edit, [this] { Editor->undo(); });
    actRefazer = make(QStringLiteral("&Refazer"), QStringLiteral("↷"), edit, [this] { Editor->redo(); });
    // The position in this list is the number given to SetTextSize, so the order carries meaning:
    // "Médio" is 2. The texts hold accents in UTF-8, which is why they are decoded with fromUtf8.
    const char* sizes[] = {"Muito pequeno", "Menor", "Médio", "Maior", "Muito grande"};
    // A QActionGroup is exclusive by default: checking one size releases the one checked before.
    auto* sizeGroup = new QActionGroup(this);
    for (int i = 0; i < 5; ++i) {
        actTamanho[i] = make(QString::fromUtf8(sizes[i]), QString(), edit, [this, i] { SetTextSize(i); }, true);
        sizeGroup->addAction(actTamanho[i]);
    }
    // Matches m_textSize, which starts at 2. setChecked emits toggled but not triggered, so
    // SetTextSize does not run here.
    actTamanho[2]->setChecked(true);
    actCodigoFonte = make(QStringLiteral("Ver Código Fonte"), QStringLiteral("<>"), edit, [this] { ViewSource(); });
    // For a checkable action triggered carries the state after the click, so `on` can go to the
    // editor as it is.
    actMostrarMoldura = make(
        QStringLiteral("Mostrar Moldura"), QString(), edit, [this](bool on) { Editor->SetShowFrames(on); },
        true);
    actMostrarMoldura->setObjectName(QStringLiteral("actMostrarMoldura"));
    // textCursor() returns a copy, but the copy works on the same document, so inserting through
    // it changes the text without a setTextCursor call.
    actLinha = make(QStringLiteral("Inserir Linha Horizontal"), QStringLiteral("—"), edit,
                    [this] { Editor->textCursor().insertHtml(QStringLiteral("<hr />")); });
    actHiperligacao =
        make(QStringLiteral("Inserir Hiperligação"), QStringLiteral("@"), edit, [this] { insertHyperlink(); });
    actImagem = make(QStringLiteral("Inserir Imagem"), QStringLiteral("▣"), edit, [this] { insertPictureCommand(); });
    actCodigoHtml = make(QStringLiteral("Inserir Código HTML"), QString(), edit, [this] { htmlDialog(); });
    actComentario = make(QStringLiteral("Inserir Comentário"), QString(), edit, [this] { commentDialog(); });
    // Each pair is the caption shown to the user and the kind handed to InsertControl. The
    // captions may be translated or reworded; the second strings are keys and must stay as
    // InsertControl expects them.
    const char* controls[][2] = {{"Caixa de Texto", "TextBox"},         {"Àrea de Texto", "TextArea"},
                                 {"Caixa de Verificação", "CheckBox"},  {"Botão de Opção", "RadioButton"},
                                 {"Lista de Verificação", "DropdownBox"}, {"Lista", "ListBox"},
                                 {"Botão", "Button"}};
    // The bound has to agree with the rows above and with the size of actControlo; a new control
    // means changing all three.
    for (int i = 0; i < 7; ++i) {
        // Turned into a QString and captured by value, because the lambda outlives this loop pass.
        const QString kind = QLatin1String(controls[i][1]);
        actControlo[i] = make(QString::fromUtf8(controls[i][0]), QString(), edit, [this, kind] { InsertControl(kind); });
    }
    actInserirTabela = make(QStringLiteral("Inserir &Tabela"), QStringLiteral("⊞"), edit, [this] { tableDialog(false); });
    // Wraps a table operation so that it runs only when the caret is in a table; outside one just
    // the refresh happens. The cell is looked up before the operation, so its row and column
    // describe the grid as it was. `t` must not be used after run(): Qt deletes the whole table
    // when its last row or column is removed.
    const auto onTable = [this](auto run) {
        return [this, run] {
            if (QTextTable* t = CurrentTable()) run(t, t->cellAt(Editor->textCursor()));
            Refresh();
        };
    };
    // insertRows puts the new row before the given index, so the + 1 places it below the caret's
    // row. In a table of 3 rows with the caret in row 2, the index is 3 and the row is appended at
    // the end.
    actInserirLinha = make(QStringLiteral("Inserir &Linha"), QString(), edit,
                           onTable([](QTextTable* t, QTextTableCell c) { t->insertRows(c.row() + 1, 1); }));
    // Goes in to the right of the caret's column. The cell command further down passes column()
    // without the + 1, so its column appears on the left.
    actInserirColuna = make(QStringLiteral("Inserir Colu&na"), QString(), edit,
                            onTable([](QTextTable* t, QTextTableCell c) { t->insertColumns(c.column() + 1, 1); }));
    // Qt's tables keep their grid: a cell goes in as a column beside the caret's.
    actInserirCelulas = make(QStringLiteral("Inserir Cél&ula(s)"), QString(), edit,
                             onTable([](QTextTable* t, QTextTableCell c) { t->insertColumns(c.column(), 1); }));
    actEliminarLinha = make(QStringLiteral("Eliminar Lin&ha"), QString(), edit,
                            onTable([](QTextTable* t, QTextTableCell c) { t->removeRows(c.row(), 1); }));
    actEliminarColuna = make(QStringLiteral("Eliminar C&oluna"), QString(), edit,
                             onTable([](QTextTable* t, QTextTableCell c) { t->removeColumns(c.column(), 1); }));
    // Removes the caret's whole column, as the column command does, since a single cell cannot be
    // taken out of Qt's grid.
    actEliminarCelulas = make(QStringLiteral("Eliminar Célul&a(s)"), QString(), edit,
                              onTable([](QTextTable* t, QTextTableCell c) { t->removeColumns(c.column(), 1); }));
    // Merging needs the selected cells and not just the caret's, so the cursor itself is passed
    // and onTable is not used. Qt does nothing when the cursor holds no selection of cells.
    actUnirCelulas = make(QStringLiteral("Uni&r células"), QString(), edit, [this] {
        if (QTextTable* t = CurrentTable()) t->mergeCells(Editor->textCursor());
    });
    // Qt can split only a cell that spans several rows or columns. The 1, 1 is the span left to
    // the cell: one merged over 2 rows and 3 columns shrinks to a single place and the other five
    // become cells again. An ordinary cell stays as it is.
    actDividirCelula = make(QStringLiteral("&Dividir célula"), QString(), edit,
                            onTable([](QTextTable* t, QTextTableCell c) { t->splitCell(c.row(), c.column(), 1, 1); }));
    actPropTabela = make(QStringLiteral("Propriedades da Tabela"), QString(), edit, [this] { tableDialog(true); });
    // ChooseOpenFile, when set, takes the place of the system's file dialog. An empty result means
    // cancelled in both cases and leaves the background alone.
    actEscolherImagem = make(QStringLiteral("Escolher Imagem"), QString(), edit, [this] {
        const QString filter = QStringLiteral("Imagens (*.jpg *.png *.gif)");
        if (const QString f = ChooseOpenFile ? ChooseOpenFile(filter)
                                             : QFileDialog::getOpenFileName(this, QStringLiteral("Imagem"), {}, filter);
            !f.isEmpty())
            SetBackgroundImage(f);
    });
    actLimparImagem = make(QStringLiteral("Limpar Imagem"), QString(), edit, [this] { ClearBackgroundImage(); });
    actCorPagina = make(QStringLiteral("Cor"), QString(), edit, [this] {
        const QColor c = QColorDialog::getColor(QColor(m_page.bgcolor), this);
        // A cancelled colour dialog returns an invalid colour; without this test cancelling would
        // pass that on as the new background.
        if (c.isValid()) SetBackgroundColor(c);
    });
    actConfigurarPagina = make(QStringLiteral("Configurar Página"), QString(), edit, [this] { pageDialog(); });

    // Builds the slot of an on/off character command. The format starts empty and `set` writes a
    // single property, so it says nothing about the other attributes of the text. `on` is the
    // button's state after the click.
    const auto toggle = [this](auto set) {
        return [this, set](bool on) {
            QTextCharFormat f;
            set(f, on);
            setCharFormat(f);
            Refresh();
        };
    };
    // Switching off writes Normal explicitly. Leaving the weight out would only mean "no statement
    // about the weight" and could not take bold away.
    actNegrito = make(QStringLiteral("Negrito"), QStringLiteral("B"), font,
                      toggle([](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); }), true);
    actItalico = make(QStringLiteral("Itálico"), QStringLiteral("I"), font,
                      toggle([](QTextCharFormat& f, bool on) { f.setFontItalic(on); }), true);
    actSublinhado = make(QStringLiteral("Sublinhado"), QStringLiteral("U"), font,
                         toggle([](QTextCharFormat& f, bool on) { f.setFontUnderline(on); }), true);
    actRasurado = make(QStringLiteral("Rasurado"), QStringLiteral("S"), font,
                       toggle([](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); }), true);
    // Superscript and subscript are values of one property, so switching one on overwrites the
    // other. The two buttons are not grouped; the Refresh in `toggle` has to bring their pressed
    // states back in line.
    actSuperior = make(QStringLiteral("Superior à Linha"), QStringLiteral("x²"), font,
                       toggle([](QTextCharFormat& f, bool on) {
                           f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
                       }),
                       true);
    actInferior = make(QStringLiteral("Inferior à Linha"), QStringLiteral("x₂"), font,
                       toggle([](QTextCharFormat& f, bool on) {
                           f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
                       }),
                       true);
    // Reads the colour from the gallery's controller at the moment of the trigger. The gallery
    // triggers this same action when its colour changes, so text is coloured through one path.
    actCorLetra = make(QStringLiteral("Cor da Letra"), QString(), font, [this] {
        QTextCharFormat f;
        f.setForeground(FFontColorPickerController->Color());
        setCharFormat(f);
    });
    actCorFundo = make(QStringLiteral("Cor do Fundo"), QString(), font, [this] {
        QTextCharFormat f;
        f.setBackground(FBackColorPickerController->Color());
        setCharFormat(f);
    });
    // Steps through the entries of FontSize and not through point sizes: from "12 pt", index 2, it
    // asks for index 3, "14 pt". The ends are not checked here, so setHtmlFontSize can receive 9
    // after "72 pt" and, from the next command, -1 before "8 pt".
    actAumentar = make(QStringLiteral("Aumentar o tamanho da letra"), QStringLiteral("A+"), font,
                       [this] { setHtmlFontSize(FontSize->currentIndex() + 1); });
    actDiminuir = make(QStringLiteral("Diminuir o tamanho da letra"), QStringLiteral("A-"), font,
                       [this] { setHtmlFontSize(FontSize->currentIndex() - 1); });
    actTipoLetra = make(QStringLiteral("Formatar Tipo de Letra"), QString(), font, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Editor->currentFont(), this);
        if (!ok) return;
        QTextCharFormat cf;
        // setFont writes every property of the font, so unlike the toggles this also sets family,
        // size, weight and the rest to what the dialog returned.
        cf.setFont(f);
        setCharFormat(cf);
    });
    // Both list commands ignore the check state and leave it to toggleList to decide between
    // making and removing a list.
    actMarcas = make(QStringLiteral("&Marcas"), QStringLiteral("•"), para,
                     [this] { toggleList(QTextListFormat::ListDisc); }, true);
    actNumeracao = make(QStringLiteral("&Numeração"), QStringLiteral("1."), para,
                        [this] { toggleList(QTextListFormat::ListDecimal); }, true);
    actAumentarAvanco = make(QStringLiteral("Aumentar Avanço"), QStringLiteral("→"), para, [this] { indent(1); });
    actDiminuirAvanco = make(QStringLiteral("Diminuir Avanço"), QStringLiteral("←"), para, [this] { indent(-1); });
    // AlignAbsolute keeps left and right literal. Without it Qt takes AlignLeft as the leading
    // edge, which is the right side in right-to-left text. The four alignment actions share no
    // exclusive group, so clicking one does not release the others by itself.
    actEsquerda = make(QStringLiteral("Alinhar à Esquerda"), QStringLiteral("≡"), para,
                       [this] { setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); }, true);
    actCentro = make(QStringLiteral("Alinhar ao Centro"), QStringLiteral("≡"), para,
                     [this] { setAlignment(Qt::AlignHCenter); }, true);
    actDireita = make(QStringLiteral("Alinhar à Direita"), QStringLiteral("≡"), para,
                      [this] { setAlignment(Qt::AlignRight | Qt::AlignAbsolute); }, true);
    actJustificar = make(QStringLiteral("Justificar"), QStringLiteral("≡"), para,
                         [this] { setAlignment(Qt::AlignJustify); }, true);
    actNovo->setShortcut(QKeySequence::New);
    actAbrir->setShortcut(QKeySequence::Open);
    actGuardar->setShortcut(QKeySequence::Save);
    // A shortcut works only while its action belongs to a widget. Adding the three to the window
    // keeps the keys working wherever the ribbon shows the buttons.
    addActions({actNovo, actAbrir, actGuardar});
}

void THTMLEditorForm::buildRibbon() {
    kv::ui::TRibbonBar* ribbon = Ribbon();
    // The ribbon may already have a page with this caption; it is then reused, so the groups below
    // join it and no second page of the same name appears.
    kv::ui::TRibbonPage* inicio = ribbon->page(QStringLiteral("Início"));
    if (!inicio) inicio = ribbon->addPage(QStringLiteral("Início"));

    kv::ui::TRibbonGroup* ficheiro = inicio->addGroup(QStringLiteral("Ficheiro"));
    // Menus passed along with an action hang on that action's button: saving under another name
    // sits behind the save button, preview and print setup behind the print button.
    auto* saveMenu = new QMenu(this);
    saveMenu->addAction(actGuardarComo);
    auto* printMenu = new QMenu(this);
    printMenu->addAction(actPrevisao);
    printMenu->addAction(actConfigurar);
    ficheiro->addSmallButton(actNovo);
    ficheiro->addSmallButton(actAbrir);
    ficheiro->addSmallButton(actGuardar, saveMenu);
    ficheiro->addSmallButton(actImprimir, printMenu);

    kv::ui::TRibbonGroup* transf = inicio->addGroup(QStringLiteral("Área de Transferência"));
    transf->addLargeButton(actColar);
    transf->addSmallButton(actCortar);
    transf->addSmallButton(actCopiar);
    transf->addSmallButton(actSelTudo);

    kv::ui::TRibbonGroup* edicao = inicio->addGroup(QStringLiteral("Edição"));
    edicao->addSmallButton(actLimpar);
    edicao->addSmallButton(actDesfazer);
    edicao->addSmallButton(actRefazer);
    auto* ver = new QMenu(this);
    QMenu* tamanho = ver->addMenu(QStringLiteral("Tamanho do Texto"));
    // Runs backwards so that the menu lists the largest size first; the index still means the same
    // size as in SetTextSize.
    for (int i = 4; i >= 0; --i) tamanho->addAction(actTamanho[i]);
    ver->addAction(actCodigoFonte);
    ver->addAction(actMostrarMoldura);
    edicao->addMenuButton(QStringLiteral("Ver"), {}, ver, false);
    auto* inserir = new QMenu(this);
    inserir->addActions({actLinha, actHiperligacao, actImagem, actCodigoHtml, actComentario});
    ControlosMenu = inserir->addMenu(QStringLiteral("Controlos"));
    for (QAction* a : actControlo) ControlosMenu->addAction(a);
    edicao->addMenuButton(QStringLiteral("Inserir"), {}, inserir, false);
    auto* tabela = new QMenu(this);
    tabela->addActions({actInserirTabela, actInserirLinha, actInserirColuna, actInserirCelulas, actEliminarLinha,
                        actEliminarColuna, actEliminarCelulas, actUnirCelulas, actDividirCelula});
    tabela->addSeparator();
    tabela->addAction(actPropTabela);
    edicao->addMenuButton(QStringLiteral("Tabela"), {}, tabela, false);
    auto* formatar = new QMenu(this);
    QMenu* fundo = formatar->addMenu(QStringLiteral("Fundo da Página"));
    QMenu* imagem = fundo->addMenu(QStringLiteral("Imagem"));
    imagem->addActions({actEscolherImagem, actLimparImagem});
    fundo->addAction(actCorPagina);
    formatar->addAction(actConfigurarPagina);
    formatar->addAction(actTipoLetra);
    edicao->addMenuButton(QStringLiteral("Formatar"), {}, formatar, false);

    kv::ui::TRibbonGroup* letra = inicio->addGroup(QStringLiteral("Tipo de Letra"));
    FontName = new QFontComboBox;
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setMaximumWidth(170);
    FontSize = new QComboBox;
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // The position of an entry, 0 to 8, is what setHtmlFontSize receives, so adding or moving one
    // changes the meaning of the indexes. The texts are only labels here.
    for (const char* s : {"8 pt", "10 pt", "12 pt", "14 pt", "18 pt", "24 pt", "36 pt", "48 pt", "72 pt"})
        FontSize->addItem(QLatin1String(s));
    letra->addWidget(FontName);
    letra->addWidget(FontSize);
    // currentFontChanged fires for changes made by code as well as by the user, so code that shows
    // the caret's font in this box has to block its signals or it would reformat the text.
    // Connecting after construction keeps the box's initial font from being applied.
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        QTextCharFormat cf;
        cf.setFontFamilies({f.family()});
        setCharFormat(cf);
        // Gives the keyboard back to the text, so typing goes on in the new font and not in the
        // box.
        Editor->setFocus();
    });
    // activated fires only on a choice by the user, also when the same entry is chosen again, so
    // setting the index from code changes no text.
    connect(FontSize, &QComboBox::activated, this, [this](int index) {
        setHtmlFontSize(index);
        Editor->setFocus();
    });
    for (QAction* a : {actNegrito, actItalico, actSublinhado, actRasurado, actSuperior, actInferior, actAumentar,
                       actDiminuir})
        letra->addSmallButton(a);
    // The two colour galleries share one gallery of colour maps.
    ColorTheme = new kv::ui::TColorMapItem(kv::ui::TColorCaptions::Ingles);
    ColorTheme->setObjectName(QStringLiteral("rgiColorTheme"));
    ColorTheme->setToolTip(QStringLiteral("Temas de Cor"));
    ColorTheme->setAutoRaise(true);
    // Makes one colour button and its controller. ColorTheme must exist by now, as it is handed to
    // both controllers. The two buttons have the same caption, "Cor", and are told apart by the
    // tooltip taken from their action. The controller belongs to the window, the button to the
    // ribbon group it is added to.
    const auto gallery = [this, letra](const char* name, QAction* action) {
        auto* item = new QToolButton;
        item->setObjectName(QLatin1String(name));
        item->setText(QStringLiteral("Cor"));
        item->setToolTip(action->text());
        item->setAutoRaise(true);
        letra->addWidget(item);
        return new kv::ui::TColorPickerController(kv::ui::TColorCaptions::Ingles, item, ColorTheme, this);
    };
    FFontColorPickerController = gallery("rgiFontColor", actCorLetra);
    FBackColorPickerController = gallery("rgiBackColor", actCorFundo);
    // Created before the galleries because they need it, but added after them so that it stands
    // behind both buttons.
    letra->addWidget(ColorTheme);
    // A new colour triggers the action, whose slot reads Color() back from the controller; the
    // signal itself needs to carry nothing to the action.
    connect(FFontColorPickerController, &kv::ui::TColorPickerController::ColorChanged, actCorLetra, &QAction::trigger);
    connect(FBackColorPickerController, &kv::ui::TColorPickerController::ColorChanged, actCorFundo, &QAction::trigger);

    kv::ui::TRibbonGroup* paragrafo = inicio->addGroup(QStringLiteral("Parágrafo"));
    for (QAction* a : {actMarcas, actNumeracao, actAumentarAvanco, actDiminuirAvanco, actEsquerda, actCentro,
                       actDireita, actJustificar})
        paragrafo->addSmallButton(a);

    // The bar is an ordinary widget in the body layout and not at the window's own edge, so it
    // goes without a size grip.
    auto* status = new QStatusBar;
    status->setSizeGripEnabled(false);
    PosPanel = new QLabel;
    PosPanel->setObjectName(QStringLiteral("PosPanel"));
    StylePanel = new QLabel;
    ModifiedPanel = new QLabel;
    ModifiedPanel->setObjectName(QStringLiteral("ModifiedPanel"));
    // Keeps room for the panel while its text is empty, up to 90 pixels.
    ModifiedPanel->setMinimumWidth(90);
    status->addWidget(PosPanel);
    status->addWidget(StylePanel);
    status->addWidget(ModifiedPanel);
    // addWidget appends, so whatever is already in the body layout stays above the bar. Widgets
    // added later without an index would end up below it.
    BodyLayout()->addWidget(status);
}
