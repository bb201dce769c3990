// The text editor's ribbon, status bar and symbol gallery: the commands and where they sit.
#include "core/richtext/windows/TextEditorForm.h"

#include "core/richtext/windows/RichEdit.h"
#include "platform/ui/ColorGallery.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Removes every ampersand, so a menu caption such as "Cor&tar" becomes "Cortar" for a tooltip. The
// argument is taken by value, so the caller's string keeps its mnemonic.
QString stripAmpersand(QString s) {
    return s.remove(QLatin1Char('&'));
}

// One captioned section of the symbol menu. The caption is UTF-8 text and must be read with
// fromUtf8, because some captions carry accents.
struct SymbolGroup {
    const char* caption;
    std::vector<char32_t> codes;
};

// Builds the table that fillSymbols turns into menu entries; the order here is the order on
// screen. A new symbol needs only its code added to a group.
std::vector<SymbolGroup> symbolGroups() {
    std::vector<char32_t> greek;
    // Both ends are included, so this adds ten consecutive codes, 945 to 954.
    for (char32_t c = 945; c <= 954; ++c) greek.push_back(c);
    return {{"Matemáticos", {177, 8800, 8804, 8805, 247, 215, 8734, 8721}},
            {"Alfabeto Grego", greek},
            {"Simbolos", {169, 174, 8482}},
            {"Monetários", {8364, 36, 163, 165, 8355}}};
}

// The character centred in Times New Roman 16 on a light square, scaled to the screen.
QIcon symbolGlyph(char32_t code, double scale) {
    // At scale 1.0 the square is 32 pixels wide, at 1.5 it is 48.
    const int side = qRound(32 * scale);
    QPixmap pm(side, side);
    pm.fill(QColor(250, 250, 250));
    QPainter p(&pm);
    QFont f(QStringLiteral("Times New Roman"));
    // Points become pixels at 96 per 72, then follow the scale: 16 points give 21 pixels at 1.0
    // and 32 at 1.5. Setting a pixel size keeps the character in proportion to the square whatever
    // resolution the pixmap reports.
    f.setPixelSize(qRound(16 * 96.0 / 72.0 * scale));
    p.setFont(f);
    p.setPen(QColor(76, 83, 92));
    p.drawText(pm.rect(), Qt::AlignCenter, QString::fromUcs4(&code, 1));
    return QIcon(pm);
}
} // namespace

// ---------------------------------------------------------------- building

void TTextEditorForm::buildCommands() {
    // Creates one command owned by the window, which is also how SetScreenTips finds it later. The
    // slot hangs on triggered, which fires on a user's click or shortcut but not on setChecked, so
    // code can update the check marks without running the commands. An empty glyph leaves the
    // action without an icon.
    const auto make = [this](const QString& text, const QString& glyph, const QColor& colour, auto slot,
                             bool checkable = false) {
        auto* a = new QAction(text, this);
        if (!glyph.isEmpty()) a->setIcon(kv::ui::ImageList::glyphIcon(glyph, colour));
        a->setCheckable(checkable);
        a->setToolTip(stripAmpersand(text));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    const QColor file(70, 110, 170), edit(90, 130, 90), font(120, 90, 150), para(160, 110, 60);
    // The slots capture the window and look up its members when they run. Editor is therefore
    // whichever control is current at that moment, and the virtual document operations reach the
    // overrides of derived editors.
    actNovo = make(QStringLiteral("&Novo"), QStringLiteral("N"), file, [this] { novo(); });
    actAbrir = make(QStringLiteral("&Abrir"), QStringLiteral("A"), file, [this] { OpenDocument(QString()); });
    actGuardar =
        make(QStringLiteral("&Guardar"), QStringLiteral("G"), file, [this] { SaveDocument(false, false); });
    // The two "save as" commands differ only in the second flag: false keeps rich text, true
    // writes plain text.
    actGuardarRtf = make(QStringLiteral("Formato &RichText"), QStringLiteral("R"), file,
                         [this] { SaveDocument(true, false); });
    actGuardarTexto =
        make(QStringLiteral("&Texto"), QStringLiteral("T"), file, [this] { SaveDocument(true, true); });
    actImprimir = make(QStringLiteral("&Imprimir"), QStringLiteral("P"), file, [this] { print(); });
    actSair = make(QStringLiteral("Sai&r"), QStringLiteral("X"), file, [this] { reject(); });
    actDesfazer = make(QStringLiteral("&Desfazer"), QStringLiteral("↶"), edit, [this] { Editor->undo(); });
    // Cutting is refused as a whole when the selection touches protected text. The check is made
    // for a deletion, unlike the one for pasting below, which uses the default kind of edit.
    actCortar = make(QStringLiteral("Cor&tar"), QStringLiteral("✂"), edit, [this] {
        if (!Editor->TouchesProtected(Editor->textCursor(), TRichEdit::Edit::Delete)) Editor->cut();
    });
    actCopiar = make(QStringLiteral("&Copiar"), QStringLiteral("C"), edit, [this] { Editor->copy(); });
    actColar = make(QStringLiteral("Co&lar"), QStringLiteral("V"), edit, [this] {
        if (!Editor->TouchesProtected(Editor->textCursor())) Editor->paste();
    });
    actLimpar = make(QStringLiteral("&Limpar"), QStringLiteral("⌫"), edit, [this] {
        // Removing text through a cursor changes the document directly and does not pass the
        // widget's read-only check, so that state is tested here. Without a selection nothing is
        // removed.
        QTextCursor c = Editor->textCursor();
        if (!Editor->isReadOnly() && !Editor->TouchesProtected(c, TRichEdit::Edit::Delete))
            c.removeSelectedText();
    });
    actSelTudo =
        make(QStringLiteral("Seleccion&ar Tudo"), QStringLiteral("*"), edit, [this] { Editor->selectAll(); });
    actLocalizar = make(QStringLiteral("Localizar"), QStringLiteral("?"), edit, [this] { openFind(false); });
    actSubstituir =
        make(QStringLiteral("&Substituir"), QStringLiteral("↔"), edit, [this] { openFind(true); });
    actTipoLetra = make(QStringLiteral("Tipo de Letra"), QStringLiteral("F"), font, [this] { chooseFont(); });
    actParagrafo = make(QStringLiteral("Parágrafo"), QStringLiteral("¶"), para, [this] { EditParagraph(); });
    actNegrito = make(
        QStringLiteral("Negrito"), QStringLiteral("B"), font,
        [this](bool on) {
            // The format starts empty and receives a single property, so setCharFormat is told
            // about the weight and nothing else. Italic, underline and strike-out below work the
            // same way.
            QTextCharFormat f;
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
            setCharFormat(f);
        },
        true);
    actItalico = make(
        QStringLiteral("Italico"), QStringLiteral("I"), font,
        [this](bool on) {
            QTextCharFormat f;
            f.setFontItalic(on);
            setCharFormat(f);
        },
        true);
    actSublinhado = make(
        QStringLiteral("Sublinhado"), QStringLiteral("U"), font,
        [this](bool on) {
            QTextCharFormat f;
            f.setFontUnderline(on);
            setCharFormat(f);
        },
        true);
    actRasurado = make(
        QStringLiteral("Rasurado"), QStringLiteral("S"), font,
        [this](bool on) {
            QTextCharFormat f;
            f.setFontStrikeOut(on);
            setCharFormat(f);
        },
        true);
    // Changes the letter size by delta points, starting from the size at the cursor, so a
    // selection of mixed sizes is handed one new size. A format without an explicit size reports
    // 0, and the document's default font then supplies the start.
    const auto grow = [this](int delta) {
        const double size = Editor->textCursor().charFormat().fontPointSize();
        QTextCharFormat f;
        // The result stays within 1 and 1638 points: 12 grows to 13, while 1 shrunk by one would
        // be 0 and stays 1.
        f.setFontPointSize(std::clamp(
            (size > 0 ? size : Editor->document()->defaultFont().pointSizeF()) + delta, 1.0, 1638.0));
        setCharFormat(f);
    };
    // grow is captured by copy because the local lambda is gone by the time the command runs.
    actAumentar =
        make(QStringLiteral("Aumentar Tamanho da Letra"), QStringLiteral("A+"), font, [grow] { grow(1); });
    actDiminuir =
        make(QStringLiteral("Diminuir Tamanho da Letra"), QStringLiteral("A-"), font, [grow] { grow(-1); });
    actSuperior = make(
        QStringLiteral("Superior à Linha"), QStringLiteral("x²"), font,
        [this](bool on) {
            // Superscript and subscript exclude each other. The other button is released before
            // setVertical runs, since that call receives no argument saying which one was clicked.
            // Releasing it does not fire its own slot, and clicking the active button leaves both
            // off.
            if (on) actInferior->setChecked(false);
            setVertical();
        },
        true);
    actInferior = make(
        QStringLiteral("Inferior à Linha"), QStringLiteral("x₂"), font,
        [this](bool on) {
            if (on) actSuperior->setChecked(false);
            setVertical();
        },
        true);
    actMarcas = make(
        QStringLiteral("&Marcas"), QStringLiteral("•"), para, [this] { toggleBullets(); }, true);
    // Each alignment command passes itself to setAlignment, which is how that method learns which
    // of the three was clicked.
    actEsquerda = make(
        QStringLiteral("Alinhar à &Esquerda"), QStringLiteral("≡"), para,
        [this] { setAlignment(actEsquerda); }, true);
    actCentro = make(
        QStringLiteral("Alinhar ao Centr&o"), QStringLiteral("≡"), para, [this] { setAlignment(actCentro); },
        true);
    actDireita = make(
        QStringLiteral("Alinhar à &Direita"), QStringLiteral("≡"), para, [this] { setAlignment(actDireita); },
        true);
    actProtegido = make(
        QStringLiteral("Protegido"), QStringLiteral("P"), edit, [this] { toggleProtected(); }, true);
    // The colour is read from the gallery at the time of the click. ColorPicker is created in
    // buildRibbon, so this command can't run before that.
    actCorLetra =
        make(QStringLiteral("Cor da Letra"), QString(), font, [this] { pickColor(ColorPicker->Color()); });
    actInserirImagem =
        make(QStringLiteral("Inserir Imagem"), QStringLiteral("▣"), edit, [this] { insertPictureCommand(); });
    actOptions = make(QStringLiteral("Opt&ions"), QString(), file, [this] { showOptions(); });
    actAzul = make(
        QStringLiteral("&Azul"), QString(), para, [this] { SetColorScheme(QStringLiteral("Blue")); }, true);
    actPreto = make(
        QStringLiteral("&Preto"), QString(), para, [this] { SetColorScheme(QStringLiteral("Black")); }, true);
    actCinza = make(
        QStringLiteral("&Cinza"), QString(), para, [this] { SetColorScheme(QStringLiteral("Silver")); },
        true);
    // This switch only enables or disables the command for the application button; it does not
    // change whether the button itself is showing.
    actRibbonForm = make(
        QStringLiteral("Ribbon &Form"), QString(), para, [this](bool on) { actAppButton->setEnabled(on); },
        true);
    actAppButton = make(
        QStringLiteral("&Application Button"), QString(), para,
        [this](bool on) { Ribbon()->applicationButton()->setVisible(on); }, true);
    actQatVisivel = make(
        QStringLiteral("&Visível"), QString(), para, [this] { placeQuickAccess(); }, true);
    actQatAcima = make(
        QStringLiteral("Acima da Ribbon"), QString(), para,
        [this] {
            // Above and below are kept opposite: clicking the unchecked one moves the mark, and
            // clicking the checked one hands the mark to the other. Exactly one stays set,
            // provided they start out opposite, and placeQuickAccess runs once the pair is
            // settled.
            actQatAbaixo->setChecked(!actQatAcima->isChecked());
            placeQuickAccess();
        },
        true);
    actQatAbaixo = make(
        QStringLiteral("Abaixo da Ribbon"), QString(), para,
        [this] {
            actQatAcima->setChecked(!actQatAbaixo->isChecked());
            placeQuickAccess();
        },
        true);
    // Initial marks. They don't trigger the slots, which matters because the quick access bar that
    // placeQuickAccess works on is not built yet. Marking only actQatAcima gives the above/below
    // pair its opposite start.
    actRibbonForm->setChecked(true);
    actQatAcima->setChecked(true);
    actNovo->setShortcut(QKeySequence::New);
    actAbrir->setShortcut(QKeySequence::Open);
    actGuardar->setShortcut(QKeySequence::Save);
    actLocalizar->setShortcut(QKeySequence::Find);
    actSubstituir->setShortcut(QKeySequence::Replace);
    // Adding the actions to the window itself keeps their shortcuts working when the ribbon page
    // or menu that shows them is not visible.
    addActions({actNovo, actAbrir, actGuardar, actLocalizar, actSubstituir});
}

// Places the commands, so buildCommands must have run first. It also creates the controls that
// other methods use: the font boxes, the colour gallery, the quick access bar, and the recent and
// symbol menus.
void TTextEditorForm::buildRibbon() {
    kv::ui::TRibbonBar* ribbon = Ribbon();
    auto* appMenu = new QMenu(this);
    appMenu->addAction(actNovo);
    appMenu->addAction(actAbrir);
    appMenu->addAction(actGuardar);
    QMenu* saveAs = appMenu->addMenu(QStringLiteral("Guardar &Como"));
    saveAs->addAction(actGuardarRtf);
    saveAs->addAction(actGuardarTexto);
    appMenu->addAction(actImprimir);
    // The recent menu and the "save as" menu are each built once here and reused as drop-downs of
    // the small buttons below, so both places show the same entries.
    RecentMenu = appMenu->addMenu(QStringLiteral("Documentos Recentes"));
    appMenu->addSeparator();
    appMenu->addAction(actOptions);
    appMenu->addAction(actSair);
    ribbon->setApplicationMenu(QStringLiteral("Ficheiro"), appMenu);
    // Hidden at the start, in step with actAppButton, which begins unchecked.
    ribbon->applicationButton()->setVisible(false);

    // The ribbon may already have this page; it is then extended instead of added a second time.
    kv::ui::TRibbonPage* inicio = ribbon->page(QStringLiteral("Início"));
    if (!inicio) inicio = ribbon->addPage(QStringLiteral("Início"));
    kv::ui::TRibbonGroup* ficheiro = inicio->addGroup(QStringLiteral("Ficheiro"));
    ficheiro->addSmallButton(actNovo);
    ficheiro->addSmallButton(actAbrir, RecentMenu);
    ficheiro->addSmallButton(actGuardar, saveAs);
    ficheiro->addSmallButton(actImprimir);
    ficheiro->addSmallButton(actSair);

    kv::ui::TRibbonGroup* transf = inicio->addGroup(QStringLiteral("Área de Transferência"));
    transf->addLargeButton(actColar);
    transf->addSmallButton(actCortar);
    transf->addSmallButton(actCopiar);
    transf->addSmallButton(actLimpar);

    kv::ui::TRibbonGroup* letra = inicio->addGroup(QStringLiteral("Tipo de Letra"));
    FontName = new QFontComboBox;
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setMaximumWidth(150);
    FontSize = new QComboBox;
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // Sizes outside the list can be typed. The NoInsert policy below keeps typed values from being
    // added to the list.
    FontSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FontSize->addItem(QString::number(s));
    FontSize->setMaximumWidth(60);
    FontSize->setInsertPolicy(QComboBox::NoInsert);
    auto* boxes = new QWidget;
    auto* bl = new QVBoxLayout(boxes);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(FontName);
    row->addWidget(FontSize);
    bl->addLayout(row);
    auto* styles = new QHBoxLayout;
    styles->setSpacing(1);
    for (QAction* a : {actNegrito, actItalico, actSublinhado, actRasurado, actSuperior, actInferior,
                       actAumentar, actDiminuir, actProtegido}) {
        // The default action shares its icon, tooltip, enabled state and check mark with the
        // button, so a change to the action shows here without further wiring.
        auto* b = new QToolButton;
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        styles->addWidget(b);
    }
    // "Cor da Letra" applies the gallery's colour; the gallery (its arrow) chooses it.
    m_colorButton = new QToolButton;
    m_colorButton->setDefaultAction(actCorLetra);
    m_colorButton->setAutoRaise(true);
    styles->addWidget(m_colorButton);
    auto* galeria = new QToolButton;
    galeria->setObjectName(QStringLiteral("rgiFontColor"));
    galeria->setToolTip(QStringLiteral("Cor da Letra"));
    galeria->setAutoRaise(true);
    galeria->setPopupMode(QToolButton::InstantPopup);
    styles->addWidget(galeria);
    ColorTheme = new kv::ui::TColorMapItem(kv::ui::TColorCaptions::Portugues);
    ColorTheme->setObjectName(QStringLiteral("rgiColorTheme"));
    ColorTheme->setToolTip(QStringLiteral("Tema de Cores"));
    ColorTheme->setAutoRaise(true);
    styles->addWidget(ColorTheme);
    // The controller is given both buttons, so it comes after them.
    ColorPicker =
        new kv::ui::TColorPickerController(kv::ui::TColorCaptions::Portugues, galeria, ColorTheme, this);
    // actCorLetra was made without a glyph and borrows the gallery button's icon, here and after
    // each colour change. Choosing a colour also applies it at once through pickColor.
    actCorLetra->setIcon(galeria->icon());
    connect(ColorPicker, &kv::ui::TColorPickerController::ColorChanged, this,
            [this, galeria](const QColor& c) {
                actCorLetra->setIcon(galeria->icon());
                pickColor(c);
            });
    styles->addStretch();
    bl->addLayout(styles);
    letra->addWidget(boxes);
    letra->setCaptionButton(actTipoLetra);
    // currentFontChanged also fires when code changes the font box, whereas textActivated below
    // fires only when the user picks or confirms a size. Code that merely shows the current font
    // in FontName therefore still reaches setSelectionFont.
    connect(FontName, &QFontComboBox::currentFontChanged, this, [this] { setSelectionFont(); });
    connect(FontSize, &QComboBox::textActivated, this, [this](const QString& t) { setSelectionSize(t); });

    kv::ui::TRibbonGroup* paragrafo = inicio->addGroup(QStringLiteral("Parágrafo"));
    paragrafo->addSmallButton(actMarcas);
    paragrafo->addSmallButton(actEsquerda);
    paragrafo->addSmallButton(actCentro);
    paragrafo->addSmallButton(actDireita);
    paragrafo->setCaptionButton(actParagrafo);

    kv::ui::TRibbonGroup* edicao = inicio->addGroup(QStringLiteral("Edição"));
    edicao->addSmallButton(actDesfazer);
    edicao->addSmallButton(actLocalizar);
    edicao->addSmallButton(actSubstituir);
    edicao->addSmallButton(actSelTudo);

    kv::ui::TRibbonGroup* inserir = inicio->addGroup(QStringLiteral("Inserir"));
    inserir->addSmallButton(actInserirImagem);
    // Left empty here; fillSymbols adds the entries and so has to run after this method.
    SymbolMenu = new QMenu(this);
    inserir->addMenuButton(QStringLiteral("Simbolos"),
                           kv::ui::ImageList::glyphIcon(QStringLiteral("Ω"), QColor(120, 90, 150)),
                           SymbolMenu, false);

    kv::ui::TRibbonPage* aspecto = ribbon->addPage(QStringLiteral("Aspecto"));
    kv::ui::TRibbonGroup* esquemas = aspecto->addGroup(QStringLiteral("Esquema de Cores"));
    esquemas->addSmallButton(actAzul);
    esquemas->addSmallButton(actPreto);
    esquemas->addSmallButton(actCinza);
    kv::ui::TRibbonGroup* janela = aspecto->addGroup(QStringLiteral("Ribbon"));
    janela->addSmallButton(actRibbonForm);
    janela->addSmallButton(actAppButton);
    kv::ui::TRibbonGroup* qat = aspecto->addGroup(QStringLiteral("Barra de Acesso Rápido"));
    qat->addSmallButton(actQatVisivel);
    qat->addSmallButton(actQatAcima);
    qat->addSmallButton(actQatAbaixo);
    aspecto->addGroup(QStringLiteral("Opções"))->addLargeButton(actOptions);
    m_quickAccess = new QToolBar;
    m_quickAccess->setObjectName(QStringLiteral("QuickAccess"));
    m_quickAccess->setIconSize(QSize(16, 16));
    m_quickAccess->addActions({actNovo, actAbrir, actGuardar});
    // Starts hidden to match actQatVisivel, which is unchecked. placeQuickAccess follows only now
    // because the bar has to exist.
    m_quickAccess->hide();
    placeQuickAccess();
    // The marks follow the scheme the ribbon already has. With a scheme other than these three,
    // none is marked.
    actAzul->setChecked(ribbon->colorScheme() == kv::ui::TRibbonBar::SchemeBlue);
    actPreto->setChecked(ribbon->colorScheme() == kv::ui::TRibbonBar::SchemeBlack);
    actCinza->setChecked(ribbon->colorScheme() == kv::ui::TRibbonBar::SchemeSilver);
    fillRecentMenu();
    // Comes last so that it reaches the tool buttons created above at any depth below the window.
    // Buttons created later get no event filter from this pass.
    for (QToolButton* b : findChildren<QToolButton*>()) b->installEventFilter(this);
}

// Builds the bar with the line, column and modified panels on the left and the lock button on the
// right. The panels are created without text and are filled elsewhere.
void TTextEditorForm::buildStatusBar() {
    m_status = new QStatusBar;
    m_status->setSizeGripEnabled(false);
    LinePanel = new QLabel;
    ColumnPanel = new QLabel;
    ModifiedPanel = new QLabel;
    ModifiedPanel->setObjectName(QStringLiteral("ModifiedPanel"));
    ModifiedPanel->setMinimumWidth(90);
    Bloqueado = new QToolButton;
    Bloqueado->setObjectName(QStringLiteral("Bloqueado"));
    Bloqueado->setText(QStringLiteral("   Bloqueado   "));
    Bloqueado->setCheckable(true);
    Bloqueado->setAutoRaise(true);
    // toggled follows every change of the button's state, whether it comes from a click or from
    // code.
    connect(Bloqueado, &QToolButton::toggled, this, &TTextEditorForm::toggleLocked);
    m_status->addWidget(LinePanel);
    m_status->addWidget(ColumnPanel);
    m_status->addWidget(ModifiedPanel);
    // A permanent widget stays visible while the bar shows a temporary message such as a status
    // tip; the panels added with addWidget may be covered by it.
    m_status->addPermanentWidget(Bloqueado);
    // The button starts unchecked and so emits nothing, which is why the unlocked state is applied
    // by a direct call.
    toggleLocked(false);
}

// Fills SymbolMenu with one section per group and one action per character. The icons are drawn
// once, for the window's horizontal resolution at this moment: 144 dots per inch gives a scale of
// 1.5.
void TTextEditorForm::fillSymbols() {
    const double scale = logicalDpiX() / 96.0;
    for (const SymbolGroup& g : symbolGroups()) {
        SymbolMenu->addSection(QString::fromUtf8(g.caption));
        for (char32_t code : g.codes) {
            QAction* a = SymbolMenu->addAction(symbolGlyph(code, scale),
                                               QStringLiteral("Times New Roman #") + QString::number(code));
            a->setStatusTip(QStringLiteral("Times New Roman"));
            // Stored as a plain unsigned number, so it can be read back from the action with
            // toUint().
            a->setData(uint(code));
            // The code is captured by value because the loop variable changes with each entry.
            connect(a, &QAction::triggered, this, [this, code] { InsertSymbol(code); });
        }
    }
}

// Stores the options and rebuilds the tooltip of every action below the window, menu entries
// included, replacing tips set before. With descriptions on, the status tip becomes a second line:
// symbol 177 shows "Times New Roman #177" above "Times New Roman". An action without a status tip
// shows only its caption. Actions created later are not touched until the next call.
void TTextEditorForm::SetScreenTips(const TScreenTipOptions& tips) {
    m_tips = tips;
    for (QAction* a : findChildren<QAction*>()) {
        QString tip = stripAmpersand(a->text());
        if (m_tips.ShowDescripitons && !a->statusTip().isEmpty()) tip += QLatin1Char('\n') + a->statusTip();
        a->setToolTip(tip);
    }
}
