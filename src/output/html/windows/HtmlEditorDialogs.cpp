/*
 * Builds the HTML editor's dialogs for source, HTML code, comment, table and page properties,
 * together with the code field, the syntax colouring and the colour button they use. The dialogs
 * do not touch the document: the caller fills one, runs it and takes the values only when it was
 * accepted. The source dialog does this round in its Execute; the table dialog takes its values
 * through SetProps and gives them back through Props. Controls keep their contents after closing,
 * so a dialog used again shows the last values until it is filled anew.
 */
#include "output/html/windows/HtmlEditorDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kCodeFilter = QStringLiteral("Ficheiros HTML (*.htm *.html)");

// The print dialog writes the user's choices into `printer`, which is then used for printing, so
// both must be the same object. Cancelling prints nothing.
void printText(QWidget* parent, QPlainTextEdit* code) {
    QPrinter printer;
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted) code->print(&printer);
}
} // namespace

// ---------------------------------------------------------------- code editor

THtmlHighlighter::THtmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

// Qt calls this once for each line that needs colouring. The three passes run in a fixed order
// because a later setFormat overwrites an earlier one: quoted values win over tags, and comments
// win over both, so markup inside a comment stays grey. In `<a href="x">` the `<a` and the `>`
// turn blue, `"x"` turns red and `href=` keeps the normal colour.
void THtmlHighlighter::highlightBlock(const QString& text) {
    QTextCharFormat tag, value, comment;
    tag.setForeground(QColor(0, 0, 160));
    value.setForeground(QColor(160, 0, 0));
    comment.setForeground(QColor(192, 192, 192));
    comment.setFontItalic(true);
    // Static, so the patterns are compiled once and not for each line. The first alternative takes
    // `<` or `</` with the name, the second the closing `>` or `/>`. A comment's `<!--` does not
    // match because a letter must follow the bracket.
    static const QRegularExpression tags(QStringLiteral("</?[A-Za-z][^>\\s]*|/?>"));
    // Looks for quotes alone and knows nothing of tags, so a quoted word in running text is
    // coloured too. A value that runs over a line end is not matched, as each call sees a single
    // line.
    static const QRegularExpression values(QStringLiteral("\"[^\"]*\"|'[^']*'"));
    for (auto it = tags.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), tag);
    }
    for (auto it = values.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), value);
    }
    // Comments may span lines: state 1 is "inside a comment".
    qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf(QLatin1String("<!--"));
    // Handles several comments on one line. In `a <!-- b --> c <!-- d` the first starts at 2 and
    // its end mark is at 9, giving a length of 9 + 3 - 2 = 10; the search goes on at 12 and finds
    // the second at 15, which stays open.
    while (start >= 0) {
        const qsizetype end = text.indexOf(QLatin1String("-->"), start);
        const qsizetype length = end < 0 ? text.size() - start : end + 3 - start;
        setFormat(static_cast<int>(start), static_cast<int>(length), comment);
        // No end mark on this line: the rest is coloured and the state passes the open comment on
        // to the next line. An empty line inside a comment also comes through here, with length 0,
        // and so keeps the comment open.
        if (end < 0) {
            setCurrentBlockState(1);
            return;
        }
        start = text.indexOf(QLatin1String("<!--"), start + length);
    }
    // Must be written even when nothing was found. A line keeps its old state between calls, so
    // without this the lines after a comment that has just been closed or deleted would stay grey.
    setCurrentBlockState(0);
}

THtmlCodeEdit::THtmlCodeEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f(QStringLiteral("Monospace"));
    // When no font called "Monospace" is installed, the hint makes Qt look for a typewriter-like
    // one, so columns still line up.
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
    // Has to follow setFont, because the width is measured in the current font: with spaces 8
    // pixels wide a tab stop is 32 pixels.
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    // No pointer is kept: the highlighter becomes a child of the document, works through its
    // signals and is deleted with it.
    new THtmlHighlighter(document());
}

// ---------------------------------------------------------------- source

THtmlEditorSourceForm::THtmlEditorSourceForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("THtmlEditorSourceForm"));
    setWindowTitle(QStringLiteral("HTML Source"));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Code = new THtmlCodeEdit;
    bar->addAction(QStringLiteral("Guardar como..."), this, [this] {
        const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar como"), {}, kCodeFilter);
        if (name.isEmpty()) return;
        // QSaveFile writes to a temporary file and puts it in place of the target only at
        // commit(), so an existing file stays whole when writing breaks off. The text goes out as
        // UTF-8.
        QSaveFile f(name);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(Code->toPlainText().toUtf8());
            f.commit();
        }
    });
    bar->addAction(QStringLiteral("Copiar Tudo"), this, [this] {
        // copy() takes just the selection, so everything is selected first; the user's own
        // selection is lost by this.
        Code->selectAll();
        Code->copy();
    });
    bar->addAction(QStringLiteral("Imprimir"), this, [this] { printText(this, Code); });
    v->addWidget(bar);
    v->addWidget(Code, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"));
    btnAceitar->setToolTip(QStringLiteral("Guarda as alterações no documento original e fecha o editor."));
    btnFechar = new QPushButton(QStringLiteral("Fechar"));
    buttons->addWidget(btnAceitar);
    buttons->addWidget(btnFechar);
    v->addLayout(buttons);
    connect(btnAceitar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    resize(800, 560);
}

// `sourceText` is both input and result, and is written only after "Aceitar". "Fechar", Escape and
// closing the window all count as rejected and leave it untouched. The field keeps text as lines,
// so "a\r\nb" comes back as "a\nb" even when nothing was edited: a difference in the string alone
// does not prove an edit.
bool THtmlEditorSourceForm::Execute(QString& sourceText) {
    Code->setPlainText(sourceText);
    if (exec() != QDialog::Accepted) return false;
    sourceText = Code->toPlainText();
    return true;
}

// ---------------------------------------------------------------- HTML code

THtmlEditorHTMLForm::THtmlEditorHTMLForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("THtmlEditorHTMLForm"));
    setWindowTitle(QStringLiteral("Inserir HTML"));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Created before the toolbar actions because several of them connect straight to this object's
    // slots; the pointer has to be valid at that moment.
    Code = new THtmlCodeEdit;
    bar->addAction(QStringLiteral("Novo"), Code, &QPlainTextEdit::clear);
    bar->addAction(QStringLiteral("Abrir"), this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), {}, kCodeFilter);
        if (name.isEmpty()) return;
        // The size is tested before opening, so a file above 8 * 1024 * 1024 = 8388608 bytes is
        // never read into memory. Such a file, or one that cannot be opened, leaves the current
        // code in place; otherwise the file's text replaces it and is read as UTF-8.
        QFile f(name);
        // The window's own bound refuses larger pieces anyway.
        if (f.size() <= 8 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
            Code->setPlainText(QString::fromUtf8(f.readAll()));
    });
    bar->addAction(QStringLiteral("Cut"), Code, &QPlainTextEdit::cut);
    bar->addAction(QStringLiteral("Copiar"), Code, &QPlainTextEdit::copy);
    bar->addAction(QStringLiteral("Paste"), Code, &QPlainTextEdit::paste);
    bar->addAction(QStringLiteral("Print"), this, [this] { printText(this, Code); });
    v->addWidget(bar);
    v->addWidget(Code, 1);
    // The captions are free text; the role decides which signal a button sends and where the
    // platform's style places it.
    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
    resize(640, 420);
}

// ---------------------------------------------------------------- comment

THtmlEditorCommentForm::THtmlEditorCommentForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("THtmlEditorCommentForm"));
    setWindowTitle(QStringLiteral("Inserir Comentário"));
    auto* v = new QVBoxLayout(this);
    Texto = new QPlainTextEdit;
    v->addWidget(Texto, 1);
    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
    resize(400, 220);
}

// Runs each time the dialog is shown. The text of the previous use is still in the field, so it is
// selected as a whole: typing replaces it, while it can also be kept and edited. The focus is set
// here because the button box would otherwise be a candidate for it.
void THtmlEditorCommentForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Texto->setFocus();
    Texto->selectAll();
}

// ---------------------------------------------------------------- colour button

THtmlColorButton::THtmlColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // Starts from the current colour, or from white when none is set. Cancelling returns an
    // invalid colour, which is ignored, so the button goes back to "no colour" only through
    // SetColor.
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_color.isValid() ? m_color : Qt::white, this);
        if (c.isValid()) SetColor(c);
    });
}

// An invalid colour is a legal value and means that none is chosen; its swatch is transparent. No
// signal is sent, so whoever needs the colour asks for it when the dialog closes.
void THtmlColorButton::SetColor(const QColor& c) {
    m_color = c;
    QPixmap pm(12, 12);
    pm.fill(c.isValid() ? c : QColor(Qt::transparent));
    setIcon(QIcon(pm));
}

// ---------------------------------------------------------------- table

namespace {
// Accepts up to five digits, so typed values run from 0 to 99999 and fit an int, with no sign or
// decimals. Zero digits are allowed because the user must be able to empty the field. The
// validator guards typing only: a text set from code is not checked by it. The box has no parent
// until a layout takes it.
QLineEdit* numberBox() {
    auto* e = new QLineEdit;
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), e));
    e->setMaximumWidth(70);
    return e;
}
int numberOf(const QLineEdit* e) {
    return e->text().toInt(); // empty or invalid: 0
}
// The index of an item is what goes into and comes out of THtmlTableProps, so the order of the
// list is part of the data: with "default", "left", "right", "center" a value of 2 means right.
// New items belong at the end unless the users of the numbers change too.
QComboBox* choices(std::initializer_list<const char*> items) {
    auto* c = new QComboBox;
    for (const char* i : items) c->addItem(QLatin1String(i));
    return c;
}
} // namespace

THtmlEditorTableForm::THtmlEditorTableForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("THtmlEditorTableForm"));
    setWindowTitle(QStringLiteral("Propriedades da Tabela"));
    auto* v = new QVBoxLayout(this);

    auto* tabela = new QGroupBox(QStringLiteral(" Tabela "));
    auto* g = new QGridLayout(tabela);
    edLinhas = numberBox();
    edColunas = numberBox();
    edTitulo = new QLineEdit;
    edLargura = numberBox();
    cbPercent = new QCheckBox(QStringLiteral("%"));
    edSpacing = numberBox();
    edPadding = numberBox();
    cbAlinhamento = choices({"default", "left", "right", "center"});
    g->addWidget(new QLabel(QStringLiteral("Linhas:")), 0, 0);
    g->addWidget(edLinhas, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Colunas:")), 0, 2);
    g->addWidget(edColunas, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Título:")), 1, 0);
    g->addWidget(edTitulo, 1, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Largura:")), 2, 0);
    g->addWidget(edLargura, 2, 1);
    g->addWidget(cbPercent, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Cell spacing:")), 3, 0);
    g->addWidget(edSpacing, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Cell padding:")), 3, 2);
    g->addWidget(edPadding, 3, 3);
    g->addWidget(new QLabel(QStringLiteral(" Alinhamento ")), 4, 0);
    g->addWidget(cbAlinhamento, 4, 1, 1, 2);
    v->addWidget(tabela);

    auto* linha = new QHBoxLayout;
    auto* limite = new QGroupBox(QStringLiteral(" Limite "));
    auto* lf = new QHBoxLayout(limite);
    edEspessura = numberBox();
    btnCorLimite = new THtmlColorButton(QStringLiteral("Cor..."));
    lf->addWidget(new QLabel(QStringLiteral("Espessura:")));
    lf->addWidget(edEspessura);
    lf->addWidget(btnCorLimite);
    auto* fundo = new QGroupBox(QStringLiteral(" Fundo "));
    auto* ff = new QHBoxLayout(fundo);
    // Takes references to the pointers because it assigns the dialog's own members. It makes the
    // path field and its "..." button for the table and again for the cell; placing them and
    // connecting the clicks is left to the code below.
    const auto imagem = [](QLineEdit*& edit, QPushButton*& button, const char* name) {
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(140);
        button = new QPushButton(QStringLiteral("..."));
        button->setMaximumWidth(30);
    };
    imagem(edImagem, btnImagem, "edImagem");
    btnCorFundo = new THtmlColorButton(QStringLiteral("Color..."));
    ff->addWidget(new QLabel(QStringLiteral("Imagem:")));
    ff->addWidget(edImagem, 1);
    ff->addWidget(btnImagem);
    ff->addWidget(btnCorFundo);
    linha->addWidget(limite);
    linha->addWidget(fundo);
    v->addLayout(linha);

    auto* celula = new QGroupBox(QStringLiteral(" Atributos da Célula "));
    // Kept as a member because its enabled state is more than looks: SetProps sets it and Props
    // reports it as hasCell.
    CellGroup = celula;
    auto* c = new QGridLayout(celula);
    edCelLargura = numberBox();
    cbCelPercentL = new QCheckBox(QStringLiteral("%"));
    edCelAltura = numberBox();
    cbCelPercentA = new QCheckBox(QStringLiteral("%"));
    cbCelAlinhamento = choices({"default", "left", "right", "center"});
    cbCelVertical = choices({"default", "top", "middle", "bottom", "baseline"});
    cbNoWrap = new QCheckBox(QStringLiteral("No Wrap"));
    btnCorCelula = new THtmlColorButton(QStringLiteral("BG Color..."));
    btnCorLimiteCelula = new THtmlColorButton(QStringLiteral("Border Color..."));
    imagem(edCelImagem, btnCelImagem, "edCelImagem");
    c->addWidget(new QLabel(QStringLiteral("Largura:")), 0, 0);
    c->addWidget(edCelLargura, 0, 1);
    c->addWidget(cbCelPercentL, 0, 2);
    c->addWidget(new QLabel(QStringLiteral("Altura:")), 0, 3);
    c->addWidget(edCelAltura, 0, 4);
    c->addWidget(cbCelPercentA, 0, 5);
    c->addWidget(new QLabel(QStringLiteral(" Alinhamento ")), 1, 0);
    c->addWidget(cbCelAlinhamento, 1, 1, 1, 2);
    c->addWidget(new QLabel(QStringLiteral(" Alinhamento Vertical ")), 1, 3);
    c->addWidget(cbCelVertical, 1, 4, 1, 2);
    c->addWidget(cbNoWrap, 2, 0, 1, 2);
    // Sits inside the cell group, so Qt disables it along with that group and it needs no
    // switching of its own.
    auto* efeitos = new QGroupBox(QStringLiteral(" Efeitos "));
    EffectsGroup = efeitos;
    auto* e = new QGridLayout(efeitos);
    e->addWidget(new QLabel(QStringLiteral("Imagem de Fundo:")), 0, 0);
    e->addWidget(edCelImagem, 0, 1, 1, 2);
    e->addWidget(btnCelImagem, 0, 3);
    e->addWidget(btnCorLimiteCelula, 1, 1);
    e->addWidget(btnCorCelula, 1, 2, 1, 2);
    c->addWidget(efeitos, 3, 0, 1, 6);
    v->addWidget(celula);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Created without captions; SetProps writes them, as they depend on whether a table is being
    // inserted or changed.
    btnOk = new QPushButton;
    btnCancelar = new QPushButton;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancelar);
    v->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnImagem, &QPushButton::clicked, this, [this] { chooseImage(edImagem); });
    connect(btnCelImagem, &QPushButton::clicked, this, [this] { chooseImage(edCelImagem); });
    ImageFolder = QCoreApplication::applicationDirPath();
    // Must stay last, since SetProps writes to nearly every control made above. It leaves a new
    // dialog in insert mode with the default values.
    SetProps(THtmlTableProps{}, false);
}

// Serves both image fields; `into` says which one gets the path. ChooseImage, when set, replaces
// the file dialog and is given the starting folder.
void THtmlEditorTableForm::chooseImage(QLineEdit* into) {
    const QString filter = QStringLiteral("Imagens (*.jpg *.png *.gif)");
    const QString chosen =
        ChooseImage ? ChooseImage(ImageFolder)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Imagem"), ImageFolder, filter);
    // Cancelling keeps the field's path and the folder as they were.
    if (chosen.isEmpty()) return;
    into->setText(chosen);
    // The folder is shared by both fields: after choosing /a/b/p.png for the table, the cell's
    // chooser opens in /a/b.
    ImageFolder = QFileInfo(chosen).absolutePath();
}

// Overwrites all the fields, so nothing of an earlier use remains. `modify` does not alter the
// values; it chooses the button captions and has a say in whether the cell group can be used.
void THtmlEditorTableForm::SetProps(const THtmlTableProps& p, bool modify) {
    edLinhas->setText(QString::number(p.rows));
    edColunas->setText(QString::number(p.columns));
    edTitulo->setText(p.caption);
    edLargura->setText(QString::number(p.width));
    cbPercent->setChecked(p.widthPercent);
    edSpacing->setText(QString::number(p.spacing));
    edPadding->setText(QString::number(p.padding));
    // The alignments are list positions and should be 0 to 3 here. Qt clears the selection for an
    // index outside the list, and Props would then return -1.
    cbAlinhamento->setCurrentIndex(p.align);
    edEspessura->setText(QString::number(p.border));
    btnCorLimite->SetColor(p.borderColor);
    btnCorFundo->SetColor(p.background);
    edImagem->setText(p.backgroundImage);
    // A cell size of 0 is shown as an empty field, and Props reads an empty field as 0 again, so
    // the value survives the round trip. The table's own width is written as "0" instead.
    edCelLargura->setText(p.cellWidth ? QString::number(p.cellWidth) : QString());
    cbCelPercentL->setChecked(p.cellWidthPercent);
    edCelAltura->setText(p.cellHeight ? QString::number(p.cellHeight) : QString());
    cbCelPercentA->setChecked(p.cellHeightPercent);
    cbCelAlinhamento->setCurrentIndex(p.cellAlign);
    cbCelVertical->setCurrentIndex(p.cellVAlign);
    cbNoWrap->setChecked(p.noWrap);
    btnCorCelula->SetColor(p.cellBackground);
    btnCorLimiteCelula->SetColor(p.cellBorderColor);
    edCelImagem->setText(p.cellBackgroundImage);
    // When inserting, the cell attributes can be edited whatever hasCell says. When modifying they
    // can be edited only if there is a cell: modify with hasCell false is the one case that greys
    // the group.
    CellGroup->setEnabled(!modify || p.hasCell);
    btnOk->setText(modify ? QStringLiteral("Modify") : QStringLiteral("Inserir Tabela"));
    btnCancelar->setText(modify ? QStringLiteral("Close") : QStringLiteral("Cancelar"));
}

// The reverse of SetProps. It reads the controls as they stand, without looking at how the dialog
// was closed, so the caller has to test that first. Empty number fields give 0.
THtmlTableProps THtmlEditorTableForm::Props() const {
    THtmlTableProps p;
    p.rows = numberOf(edLinhas);
    p.columns = numberOf(edColunas);
    p.caption = edTitulo->text();
    p.width = numberOf(edLargura);
    p.widthPercent = cbPercent->isChecked();
    p.spacing = numberOf(edSpacing);
    p.padding = numberOf(edPadding);
    p.align = cbAlinhamento->currentIndex();
    p.border = numberOf(edEspessura);
    p.borderColor = btnCorLimite->Color();
    p.background = btnCorFundo->Color();
    // Spaces around a path are dropped, so a field holding only spaces counts as no image. The
    // caption, by contrast, is returned exactly as typed.
    p.backgroundImage = edImagem->text().trimmed();
    // Taken from the group's state, so after SetProps in insert mode this is true even if the
    // properties passed in had it false. The cell values below are filled in either case; this
    // flag tells whether the user could edit them.
    p.hasCell = CellGroup->isEnabled();
    p.cellWidth = numberOf(edCelLargura);
    p.cellWidthPercent = cbCelPercentL->isChecked();
    p.cellHeight = numberOf(edCelAltura);
    p.cellHeightPercent = cbCelPercentA->isChecked();
    p.cellAlign = cbCelAlinhamento->currentIndex();
    p.cellVAlign = cbCelVertical->currentIndex();
    p.noWrap = cbNoWrap->isChecked();
    p.cellBackground = btnCorCelula->Color();
    p.cellBorderColor = btnCorLimiteCelula->Color();
    p.cellBackgroundImage = edCelImagem->text().trimmed();
    return p;
}

// ---------------------------------------------------------------- page

THtmlEditorPagePropertiesForm::THtmlEditorPagePropertiesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("THtmlEditorPagePropertiesForm"));
    setWindowTitle(QStringLiteral("Propriedades da Página"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    edTitulo = new QLineEdit;
    f->addRow(QStringLiteral("Título"), edTitulo);
    v->addLayout(f);
    // Offers the text and the three link colours. The page's background colour is not among them;
    // it has its own command on the ribbon.
    auto* cores = new QGroupBox(QStringLiteral(" Cores "));
    auto* g = new QGridLayout(cores);
    // The buttons open their colour dialogs and keep the chosen colours themselves, so the form
    // connects nothing for them.
    btnTexto = new THtmlColorButton(QStringLiteral("Texto"));
    btnLigacoes = new THtmlColorButton(QStringLiteral("Hiperligações"));
    btnVisitadas = new THtmlColorButton(QStringLiteral("Hiperligações Visitadas"));
    btnActivas = new THtmlColorButton(QStringLiteral("Hiperligações Activos"));
    g->addWidget(btnTexto, 0, 0);
    g->addWidget(btnLigacoes, 0, 1);
    g->addWidget(btnVisitadas, 1, 0);
    g->addWidget(btnActivas, 1, 1);
    v->addWidget(cores);
    auto* box = new QDialogButtonBox;
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Closing changes only the dialog's result. After a cancel the title and colours picked so far
    // are still in the controls, so they must be set again before the form is next shown.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
}
