/*
 * Builds a tabbed dialog that edits a cell style and reports only the differences. The constructor
 * creates the pages, loads the controls from the style passed in, and only then connects the
 * signals, so that loading marks nothing as changed. From there a user action raises the flag of
 * its property, and Change() copies a flagged control's value into the answer. The line choices
 * need no flag, because their first entry already means that nothing changes. The number controls
 * feed code(), which serves both the live sample and the answer.
 */
#include "platform/ui/CellFormatDialog.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::ui {

namespace {

// The position in this list is the number of the category: the constructor casts a NumberCategory
// to an index and code() casts the index back. Reordering the texts without the enum would give
// the cells another format than the one picked.
const QStringList& Categorias() {
    static const QStringList c = {QStringLiteral("Geral"), QStringLiteral("Número"),
                                  QStringLiteral("Moeda"), QStringLiteral("Percentagem"),
                                  QStringLiteral("Data"),  QStringLiteral("Data e Hora")};
    return c;
}

// fromRgba keeps the alpha byte, which the plain QColor(QRgb) constructor would ignore.
QColor ColorOf(quint32 argb) {
    return QColor::fromRgba(argb);
}

// An invalid colour becomes 0, whose zero alpha byte the constructor reads as no fill. A valid one
// is forced opaque, so pure red gives 0xFFFF0000, and black gives 0xFF000000, which stays distinct
// from 0.
quint32 ArgbOf(const QColor& c) {
    return c.isValid() ? (c.rgba() | 0xFF000000u) : 0u;
}

void Swatch(QPushButton* b, const QColor& c) {
    QPixmap p(16, 16);
    p.fill(c.isValid() ? c : QColor(Qt::transparent));
    b->setIcon(QIcon(p));
}

} // namespace

TCellFormatDialog::TCellFormatDialog(const CellStyle& current, const SheetCell& sample, Options options,
                                     QWidget* parent)
    : QDialog(parent), m_start(current), m_sample(sample) {
    setObjectName(QStringLiteral("CellFormatDialog"));
    setWindowTitle(QStringLiteral("Formatar Células"));
    auto* layout = new QVBoxLayout(this);
    Paginas = new QTabWidget;
    Paginas->setObjectName(QStringLiteral("Paginas"));
    layout->addWidget(Paginas, 1);

    // ---- Número
    auto* numero = new QWidget;
    auto* fn = new QFormLayout(numero);
    cbCategoria = new QComboBox;
    cbCategoria->setObjectName(QStringLiteral("cbCategoria"));
    cbCategoria->addItems(Categorias());
    fn->addRow(QStringLiteral("Categoria:"), cbCategoria);
    edCasas = new QSpinBox;
    edCasas->setObjectName(QStringLiteral("edCasas"));
    // setValue keeps to this range, so a loaded format with more decimals shows the maximum.
    edCasas->setRange(0, kMaxFormatDecimals);
    fn->addRow(QStringLiteral("Casas decimais:"), edCasas);
    cbMilhares = new QCheckBox(QStringLiteral("Usar separador de milhares (.)"));
    cbMilhares->setObjectName(QStringLiteral("cbMilhares"));
    fn->addRow(QString(), cbMilhares);
    auto* exemplo = new QGroupBox(QStringLiteral(" Exemplo "));
    auto* fe = new QVBoxLayout(exemplo);
    lblExemplo = new QLabel;
    lblExemplo->setObjectName(QStringLiteral("lblExemplo"));
    fe->addWidget(lblExemplo);
    fn->addRow(exemplo);
    Paginas->addTab(numero, QStringLiteral("Número"));

    // ---- Alinhamento
    auto* alinhamento = new QWidget;
    auto* fa = new QFormLayout(alinhamento);
    cbHorizontal = new QComboBox;
    cbHorizontal->setObjectName(QStringLiteral("cbHorizontal"));
    // In the order of HAlign.
    cbHorizontal->addItems({QStringLiteral("Geral"), QStringLiteral("Esquerda"), QStringLiteral("Centro"),
                            QStringLiteral("Direita"), QStringLiteral("Preencher"),
                            QStringLiteral("Justificado")});
    fa->addRow(QStringLiteral("Horizontal:"), cbHorizontal);
    Paginas->addTab(alinhamento, QStringLiteral("Alinhamento"));

    // ---- Tipo de Letra
    auto* letra = new QWidget;
    auto* fl = new QFormLayout(letra);
    cbFonte = new QFontComboBox;
    cbFonte->setObjectName(QStringLiteral("cbFonte"));
    fl->addRow(QStringLiteral("Tipo de letra:"), cbFonte);
    cbTamanho = new QComboBox;
    cbTamanho->setObjectName(QStringLiteral("cbTamanho"));
    // Sizes outside the list can be typed, so Change() has to parse and check the text.
    cbTamanho->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbTamanho->addItem(QString::number(s));
    fl->addRow(QStringLiteral("Tamanho:"), cbTamanho);
    auto* estilos = new QHBoxLayout;
    cbNegrito = new QCheckBox(QStringLiteral("Negrito"));
    cbItalico = new QCheckBox(QStringLiteral("Itálico"));
    cbSublinhado = new QCheckBox(QStringLiteral("Sublinhado"));
    cbRasurado = new QCheckBox(QStringLiteral("Rasurado"));
    for (QCheckBox* c : {cbNegrito, cbItalico, cbSublinhado, cbRasurado}) estilos->addWidget(c);
    estilos->addStretch();
    fl->addRow(QStringLiteral("Estilo:"), estilos);
    btnCor = new QPushButton(QStringLiteral("Cor..."));
    btnCor->setObjectName(QStringLiteral("btnCor"));
    auto* cor = new QHBoxLayout;
    cor->addWidget(btnCor);
    cor->addStretch();
    fl->addRow(QStringLiteral("Cor:"), cor);
    Paginas->addTab(letra, QStringLiteral("Tipo de Letra"));

    // ---- Limites
    auto* limites = new QWidget;
    auto* vl = new QVBoxLayout(limites);
    auto* predefinidos = new QHBoxLayout;
    btnSemLimites = new QPushButton(QStringLiteral("Nenhum"));
    btnContorno = new QPushButton(QStringLiteral("Contorno"));
    btnInterior = new QPushButton(QStringLiteral("Interior"));
    for (QPushButton* b : {btnSemLimites, btnContorno, btnInterior}) predefinidos->addWidget(b);
    predefinidos->addStretch();
    vl->addLayout(predefinidos);
    auto* fli = new QFormLayout;
    const QStringList linhas = {QStringLiteral("Esquerdo:"), QStringLiteral("Superior:"),
                                QStringLiteral("Direito:"), QStringLiteral("Inferior:"),
                                QStringLiteral("Entre as células:")};
    // Indexes 0 to 3 are the outer sides and 4 the inner lines; the preset buttons and the pointer
    // table in Change() count on this order.
    for (int i = 0; i < 5; ++i) {
        cbLinhas[i] = new QComboBox;
        cbLinhas[i]->setObjectName(QStringLiteral("cbLinhas%1").arg(i));
        cbLinhas[i]->addItems({QStringLiteral("(manter)"), QStringLiteral("Nenhum"), QStringLiteral("Fino"),
                               QStringLiteral("Espesso"), QStringLiteral("Duplo")});
        fli->addRow(linhas[i], cbLinhas[i]);
    }
    // A disabled box is passed over by the preset buttons and read as "(manter)" in Change().
    cbLinhas[4]->setEnabled(options.manyCells);
    vl->addLayout(fli);
    vl->addStretch();
    // Without the tab the page has no owner, so the dialog becomes its parent and deletes it. The
    // boxes must exist all the same, since Change() reads them; they start at index 0 and so add
    // nothing.
    if (options.lines) {
        Paginas->addTab(limites, QStringLiteral("Limites"));
    } else {
        // Kept out of sight: every line stays as it is.
        limites->setParent(this);
        limites->hide();
    }

    // ---- Preenchimento
    auto* preenchimento = new QWidget;
    auto* fp = new QFormLayout(preenchimento);
    btnFundo = new QPushButton(QStringLiteral("Cor de fundo..."));
    btnFundo->setObjectName(QStringLiteral("btnFundo"));
    btnSemFundo = new QPushButton(QStringLiteral("Sem Cor"));
    btnSemFundo->setObjectName(QStringLiteral("btnSemFundo"));
    auto* fundo = new QHBoxLayout;
    fundo->addWidget(btnFundo);
    fundo->addWidget(btnSemFundo);
    fundo->addStretch();
    fp->addRow(QStringLiteral("Fundo:"), fundo);
    Paginas->addTab(preenchimento, QStringLiteral("Preenchimento"));

    layout->addWidget(kv::OkCancelButtons(this));

    // The first cell's style, before the controls tell what the user changes.
    int casas = 2;
    bool milhares = false;
    const NumberCategory categoria = NumberFormatCategory(current.numberFormat, &casas, &milhares);
    cbCategoria->setCurrentIndex(int(categoria));
    // General shows 2 whatever was parsed, so a switch to Number starts from two decimals.
    edCasas->setValue(categoria == NumberCategory::General ? 2 : casas);
    // Currency ticks the box although showSample() disables it there; the tick stays if the user
    // then moves to Number.
    cbMilhares->setChecked(milhares || categoria == NumberCategory::Currency);
    cbHorizontal->setCurrentIndex(int(current.align));
    cbFonte->setCurrentFont(QFont(current.fontName));
    // In an editable box this sets the text itself, so a size missing from the list, such as 13,
    // still shows.
    cbTamanho->setCurrentText(QString::number(current.fontSize));
    cbNegrito->setChecked(current.bold);
    cbItalico->setChecked(current.italic);
    cbSublinhado->setChecked(current.underline);
    cbRasurado->setChecked(current.strikeOut);
    // The mask makes the colour opaque, so a stored 0 shows as black and not as an empty swatch.
    m_color = ColorOf(current.color | 0xFF000000u);
    // The top byte decides whether there is a fill: 0x00FFFFFF gives an invalid colour, meaning
    // none, while 0xFFFFFF00 gives yellow.
    m_fill = (current.fill >> 24) ? ColorOf(current.fill) : QColor();
    showColors();
    showSample();

    // Category, decimals and thousands share one flag because together they form a single format
    // code. Changing one of them replaces the whole code in the answer.
    const auto numero_ = [this] {
        m_number = true;
        showSample();
    };
    // activated comes only from the user's choice, even when the same entry is picked again.
    // valueChanged, toggled and the font and size signals also fire when code sets a new value,
    // which is why they are connected after the loading above.
    connect(cbCategoria, &QComboBox::activated, this, numero_);
    connect(edCasas, &QSpinBox::valueChanged, this, numero_);
    connect(cbMilhares, &QCheckBox::toggled, this, numero_);
    connect(cbHorizontal, &QComboBox::activated, this, [this] { m_align = true; });
    connect(cbFonte, &QFontComboBox::currentFontChanged, this, [this] { m_font = true; });
    connect(cbTamanho, &QComboBox::currentTextChanged, this, [this] { m_size = true; });
    connect(cbNegrito, &QCheckBox::toggled, this, [this] { m_bold = true; });
    connect(cbItalico, &QCheckBox::toggled, this, [this] { m_italic = true; });
    connect(cbSublinhado, &QCheckBox::toggled, this, [this] { m_underline = true; });
    connect(cbRasurado, &QCheckBox::toggled, this, [this] { m_strike = true; });
    connect(btnCor, &QPushButton::clicked, this, [this] {
        // getColor returns an invalid colour when cancelled; then neither the colour nor its flag
        // moves.
        const QColor c = QColorDialog::getColor(m_color, this);
        if (c.isValid()) SetFontColor(c);
    });
    connect(btnFundo, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_fill.isValid() ? m_fill : QColor(Qt::white), this);
        if (c.isValid()) SetFillColor(c);
    });
    // Here the invalid colour is a real choice: the flag goes up and Change() answers a fill of 0.
    connect(btnSemFundo, &QPushButton::clicked, this, [this] { SetFillColor(QColor()); });
    // Both arguments are positions in the line boxes, where 1 is "Nenhum" and 2 is "Fino".
    const auto linhasTodas = [this](int outline, int inner) {
        for (int i = 0; i < 4; ++i) cbLinhas[i]->setCurrentIndex(outline);
        if (cbLinhas[4]->isEnabled()) cbLinhas[4]->setCurrentIndex(inner);
    };
    connect(btnSemLimites, &QPushButton::clicked, this, [linhasTodas] { linhasTodas(1, 1); });
    // The inner choice is left as it stands, so this preset followed by "Interior" gives a full
    // thin grid.
    connect(btnContorno, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < 4; ++i) cbLinhas[i]->setCurrentIndex(2);
    });
    connect(btnInterior, &QPushButton::clicked, this, [this] {
        if (cbLinhas[4]->isEnabled()) cbLinhas[4]->setCurrentIndex(2);
    });
    resize(520, 380);
}

// The flag goes up even if the colour equals the present one, so it will be part of the answer.
void TCellFormatDialog::SetFontColor(const QColor& color) {
    m_color = color;
    m_colorSet = true;
    showColors();
}

void TCellFormatDialog::SetFillColor(const QColor& color) {
    m_fill = color;
    m_fillSet = true;
    showColors();
}

void TCellFormatDialog::showColors() {
    Swatch(btnCor, m_color);
    Swatch(btnFundo, m_fill);
}

// Decimals and thousands are passed on even while their controls are disabled.
QString TCellFormatDialog::code() const {
    const auto categoria = NumberCategory(cbCategoria->currentIndex());
    return NumberFormatCode(categoria, edCasas->value(), cbMilhares->isChecked());
}

// Also decides which number controls can be used, so it must run once after loading and again
// after a category change.
void TCellFormatDialog::showSample() {
    const auto categoria = NumberCategory(cbCategoria->currentIndex());
    const bool casas = categoria == NumberCategory::Number || categoria == NumberCategory::Currency ||
                       categoria == NumberCategory::Percent;
    edCasas->setEnabled(casas);
    cbMilhares->setEnabled(categoria == NumberCategory::Number);
    SheetCell exemplo = m_sample;
    // An empty first cell would leave nothing to look at, so a number with thousands and four
    // decimals takes its place. Only the local copy changes, not m_sample.
    if (!exemplo.isValid() || exemplo.isNull() ||
        (exemplo.typeId() == QMetaType::QString && exemplo.toString().isEmpty()))
        exemplo = 1234.5678;
    lblExemplo->setText(FormatCellValue(exemplo, code()));
}

CellFormatChange TCellFormatDialog::Change() const {
    CellFormatChange c;
    if (m_number) c.numberFormat = code();
    if (m_align) c.align = HAlign(cbHorizontal->currentIndex());
    if (m_font) c.fontName = cbFonte->currentFont().family();
    bool ok = false;
    const double size = cbTamanho->currentText().trimmed().replace(u',', u'.').toDouble(&ok);
    // A size that does not parse or lies outside 1 to 409 is left out of the answer without a
    // message; the other changes still go through.
    if (m_size && ok && size >= 1 && size <= 409) c.fontSize = size;
    if (m_colorSet) c.color = ArgbOf(m_color);
    if (m_fillSet) c.fill = ArgbOf(m_fill);
    if (m_bold) c.bold = cbNegrito->isChecked();
    if (m_italic) c.italic = cbItalico->isChecked();
    if (m_underline) c.underline = cbSublinhado->isChecked();
    if (m_strike) c.strikeOut = cbRasurado->isChecked();
    std::optional<LineStyle>* linhas[5] = {&c.left, &c.top, &c.right, &c.bottom, &c.inner};
    for (int i = 0; i < 5; ++i) {
        const int escolha = cbLinhas[i]->isEnabled() ? cbLinhas[i]->currentIndex() : 0;
        // The positions shift down by one because "(manter)" has no LineStyle: "Nenhum" at 1
        // becomes value 0, which is set and not absent, and "Duplo" at 4 becomes 3.
        if (escolha > 0) *linhas[i] = LineStyle(escolha - 1);
    }
    return c;
}

} // namespace kv::ui
