/*
 * Builds the editor's three dialogs in code and turns their controls into values and back. The
 * paragraph dialog is used as a pair, Load before it is shown and Apply after it is accepted, and
 * converts between the document's pixels and the points on screen. The options dialog does the
 * whole round trip in one call that runs it modally. The find dialog only holds the search input
 * and emits signals; its owner connects them, reads the public controls and does the searching.
 */
#include "core/richtext/windows/TextEditorDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Text formats hold lengths in pixels, here 96 to the inch, and a point is 1/72 inch, so 36 points
// are 48 pixels.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

QSpinBox* pointsBox(int min) {
    auto* b = new QSpinBox;
    b->setRange(min, 1584); // 22 inches
    return b;
}

// Rounds to a whole point, as the spin boxes hold integers: 48 pixels give 36, and 11 pixels
// (8.25) give 8.
int points(double pixels) {
    return qRound(pixels / kPixelsPerPoint);
}

} // namespace

TParaFormatDlg::TParaFormatDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Paragrafo"));
    setObjectName(QStringLiteral("ParaFormatDlg"));
    // Indents may be negative: a first line below zero starts to the left of the paragraph's other
    // lines.
    LeftIndent = pointsBox(-1584);
    RightIndent = pointsBox(-1584);
    FirstIndent = pointsBox(-1584);
    auto* recuos = new QGroupBox(QStringLiteral(" Avanços "));
    auto* rl = new QFormLayout(recuos);
    rl->addRow(QStringLiteral("&Esquerda: "), LeftIndent);
    rl->addRow(QStringLiteral("&Direita: "), RightIndent);
    rl->addRow(QStringLiteral("1ª &Linha: "), FirstIndent);

    // Radio buttons with the same parent exclude each other, so this group box keeps at most one
    // alignment checked.
    auto* alinhamento = new QGroupBox(QStringLiteral(" Alinhamento "));
    auto* al = new QHBoxLayout(alinhamento);
    AlignLeft = new QRadioButton(QStringLiteral("Esquerda"));
    AlignRight = new QRadioButton(QStringLiteral("Direita"));
    AlignCenter = new QRadioButton(QStringLiteral("Centro"));
    al->addWidget(AlignLeft);
    al->addWidget(AlignRight);
    al->addWidget(AlignCenter);

    Spacing = new QGroupBox(QStringLiteral(" Espaçamento "));
    // Spacing can't go below 0, which for the line spacing also means single.
    SpaceBefore = pointsBox(0);
    SpaceAfter = pointsBox(0);
    LineSpacing = pointsBox(0);
    auto* sl = new QFormLayout(Spacing);
    sl->addRow(QStringLiteral("Espaço &antes: "), SpaceBefore);
    sl->addRow(QStringLiteral("Espaço de&pois: "), SpaceAfter);
    sl->addRow(QStringLiteral("Esp. entre li&nhas: "), LineSpacing);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(recuos);
    layout->addWidget(alinhamento);
    layout->addWidget(Spacing);
    layout->addWidget(buttons);
}

void TParaFormatDlg::Load(const QTextBlockFormat& f) {
    LeftIndent->setValue(points(f.leftMargin()));
    RightIndent->setValue(points(f.rightMargin()));
    FirstIndent->setValue(points(f.textIndent()));
    // The mask drops the vertical flags; what is neither right nor centred shows as left.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    (a & Qt::AlignRight ? AlignRight : a & Qt::AlignHCenter ? AlignCenter : AlignLeft)->setChecked(true);
    SpaceBefore->setValue(points(f.topMargin()));
    SpaceAfter->setValue(points(f.bottomMargin()));
    // The height is a length for these two kinds; a proportional one is a percentage, so it is
    // shown as 0 and not converted.
    const bool spaced = f.lineHeightType() == QTextBlockFormat::MinimumHeight ||
                        f.lineHeightType() == QTextBlockFormat::FixedHeight;
    LineSpacing->setValue(spaced ? points(f.lineHeight()) : 0);
}

// Works on its own copy of the format, so properties the dialog doesn't show pass through
// unchanged.
QTextBlockFormat TParaFormatDlg::Apply(QTextBlockFormat f) const {
    f.setLeftMargin(LeftIndent->value() * kPixelsPerPoint);
    f.setRightMargin(RightIndent->value() * kPixelsPerPoint);
    f.setTextIndent(FirstIndent->value() * kPixelsPerPoint);
    f.setAlignment(AlignRight->isChecked()    ? Qt::AlignRight
                   : AlignCenter->isChecked() ? Qt::AlignHCenter
                                              : Qt::AlignLeft);
    f.setTopMargin(SpaceBefore->value() * kPixelsPerPoint);
    f.setBottomMargin(SpaceAfter->value() * kPixelsPerPoint);
    // 18 points become a minimum of 24 pixels, and a line with taller text still grows beyond it.
    if (LineSpacing->value() > 0)
        f.setLineHeight(LineSpacing->value() * kPixelsPerPoint, QTextBlockFormat::MinimumHeight);
    else
        f.setLineHeight(100, QTextBlockFormat::SingleHeight);
    return f;
}

// ---------------------------------------------------------------- options

TEditorTextoOptionsForm::TEditorTextoOptionsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Options"));
    setObjectName(QStringLiteral("EditorTextoOptionsForm"));
    ColorScheme = new QComboBox;
    // The caption is what the user reads; the item data is the scheme name that GetOptions
    // searches for and hands back.
    ColorScheme->addItem(QStringLiteral("Azul"), QStringLiteral("Blue"));
    ColorScheme->addItem(QStringLiteral("Preto"), QStringLiteral("Black"));
    ColorScheme->addItem(QStringLiteral("Cinza"), QStringLiteral("Silver"));
    ScreenTips = new QComboBox;
    ScreenTips->addItems({QStringLiteral("Show feature descriptions in ScreenTips"),
                          QStringLiteral("Don't show feature descriptions in ScreenTips"),
                          QStringLiteral("Don't show ScreenTips")});
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Esquema de cores:"), ColorScheme);
    form->addRow(QStringLiteral("ScreenTips:"), ScreenTips);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool TEditorTextoOptionsForm::GetOptions(QString& colorSchemeName, TScreenTipOptions& options) {
    // An unknown name gives -1 and falls back to the first entry, Blue.
    const int scheme = ColorScheme->findData(colorSchemeName);
    ColorScheme->setCurrentIndex(scheme < 0 ? 0 : scheme);
    // The list order matters here and below: 0 is tips with descriptions, 1 tips without them, 2
    // no tips.
    ScreenTips->setCurrentIndex(!options.ShowScreenTips ? 2 : options.ShowDescripitons ? 0 : 1);
    // Leaving before the assignments keeps both arguments as they came in when the dialog is
    // cancelled.
    if (exec() != QDialog::Accepted) return false;
    colorSchemeName = ColorScheme->currentData().toString();
    options.ShowScreenTips = ScreenTips->currentIndex() != 2;
    options.ShowDescripitons = ScreenTips->currentIndex() == 0;
    return true;
}

// ---------------------------------------------------------------- find and replace

TFindReplaceDlg::TFindReplaceDlg(bool replace, QWidget* parent) : QDialog(parent), m_replace(replace) {
    setWindowTitle(replace ? QStringLiteral("Substituir") : QStringLiteral("Localizar"));
    setObjectName(replace ? QStringLiteral("ReplaceDialog") : QStringLiteral("FindDialog"));
    // The user can go on working in the editor while the dialog is open.
    setModal(false);
    FindText = new QLineEdit;
    ReplaceText = new QLineEdit;
    MatchCase = new QCheckBox(QStringLiteral("Maiúsculas/minúsculas"));
    WholeWord = new QCheckBox(QStringLiteral("Só palavras inteiras"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Localizar:"), FindText);
    if (replace)
        form->addRow(QStringLiteral("Substituir por:"), ReplaceText);
    else
        ReplaceText->hide();
    form->addRow(WholeWord);
    form->addRow(MatchCase);
    auto* buttons = new QVBoxLayout;
    auto* seguinte = new QPushButton(QStringLiteral("Localizar Seguinte"));
    seguinte->setDefault(true);
    // The click is passed on as the dialog's own signal, so the dialog needs no access to the
    // editor.
    connect(seguinte, &QPushButton::clicked, this, &TFindReplaceDlg::findNext);
    buttons->addWidget(seguinte);
    if (replace) {
        auto* um = new QPushButton(QStringLiteral("Substituir"));
        auto* todos = new QPushButton(QStringLiteral("Substituir Tudo"));
        connect(um, &QPushButton::clicked, this, &TFindReplaceDlg::replaceOne);
        connect(todos, &QPushButton::clicked, this, &TFindReplaceDlg::replaceAll);
        buttons->addWidget(um);
        buttons->addWidget(todos);
    }
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"));
    // Rejecting only hides the dialog, so the search text and options are still there the next
    // time it is shown.
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancelar);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
}
