/*
 * Builds the window that edits six texts on top of the general text editor: one rich-text control
 * per tab, with Editor pointing to the current one. Tab index, position in Editores and position
 * in the list of texts are the same number, and loading, saving and page changes rest on that.
 * Execute loads the texts, then shows the window; SaveDocument turns the controls into RTF and
 * hands them over in a single call. The tab bar paints itself from a colour kept with each tab.
 */
#include "output/texteditor/windows/CabecalhosRodapesTextForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/session/engine/MainModule.h"
#include "output/texteditor/engine/CabecalhosRodapes.h"
#include "platform/data/Messages.h"
#include "platform/report/RichText.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTextDocument>
#include <QVBoxLayout>
#include <exception>

namespace {

struct Pagina {
    const char* nome;
    const char* caption;
    QColor cor;
};

// Row order must follow TCabecalhosRodapes::Colunas, since texts are matched to tabs by index
// alone. The two tabs of a pair share a colour.
const Pagina kPaginas[] = {
    {"tsHeader1", "Cabeçalho 1", QColor(193, 208, 165)}, {"tsFooter1", "Rodapé 1", QColor(193, 208, 165)},
    {"tsHeader2", "Cabeçalho 2", QColor(255, 239, 192)}, {"tsFooter2", "Rodapé 2", QColor(255, 239, 192)},
    {"tsHeader3", "Cabeçalho 3", QColor(213, 206, 219)}, {"tsFooter3", "Rodapé 3", QColor(213, 206, 219)}};

} // namespace

// ---------------------------------------------------------------- tabs

TColouredTabBar::TColouredTabBar(QWidget* parent) : QTabBar(parent) {
    setExpanding(false);
    setDrawBase(true);
    setUsesScrollButtons(true);
}

void TColouredTabBar::setTabColour(int index, const QColor& colour) {
    setTabData(index, colour);
    update();
}

// A tab without a stored colour gives an invalid QColor, which paintEvent replaces with the
// palette's button colour.
QColor TColouredTabBar::tabColour(int index) const {
    return tabData(index).value<QColor>();
}

QFont TColouredTabBar::captionFont(int index) const {
    QFont f = font();
    f.setBold(index == currentIndex());
    return f;
}

// Height is fixed at 22 and width is at least 110: a hint of 90 becomes 110, one of 140 stays.
QSize TColouredTabBar::tabSizeHint(int index) const {
    const QSize s = QTabBar::tabSizeHint(index);
    return {std::max(110, s.width()), 22};
}

void TColouredTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        // Unselected tabs start 2 pixels lower, so the selected one stands taller; the pixel taken
        // off each side leaves a gap between neighbours.
        const QRect r = tabRect(i).adjusted(1, i == currentIndex() ? 0 : 2, -1, 0);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        const QColor c = tabColour(i).isValid() ? tabColour(i) : palette().button().color();
        g.setColorAt(0, c.lighter(115));
        g.setColorAt(1, c);
        p.fillRect(r, g);
        p.setPen(palette().mid().color());
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().windowText().color());
        p.setFont(captionFont(i));
        p.drawText(r, Qt::AlignCenter, tabText(i));
    }
}

// ---------------------------------------------------------------- window

TCabecalhosRodapesTextForm::TCabecalhosRodapesTextForm(TMyDM& dm, QWidget* parent)
    : TTextEditorForm(dm, parent) {
    setObjectName(QStringLiteral("CabecalhosRodapesTextForm"));
    HelpContext = kMenuId;
    // Six controls in place of the one the editor made.
    TRichEdit* unico = Editor;
    EditorFrame()->removeWidget(unico);
    pcEditores = new TColouredTabBar;
    pcEditores->setObjectName(QStringLiteral("pcEditores"));
    EditorFrame()->addWidget(pcEditores);
    EditorFrame()->setContentsMargins(2, 3, 2, 0);
    for (const Pagina& pg : kPaginas) {
        auto* e = new TRichEdit;
        e->setObjectName(QStringLiteral("Editor") + QString::number(children().size()));
        e->setFrameShape(QFrame::NoFrame);
        e->hide();
        EditorFrame()->addWidget(e, 1);
        WireEditor(e);
        Editores << e;
        const int i = pcEditores->addTab(QString::fromUtf8(pg.caption));
        pcEditores->setTabColour(i, pg.cor);
        pcEditores->setTabToolTip(i, QString::fromUtf8(pg.caption));
    }
    Editores.first()->setObjectName(QStringLiteral("Editores"));
    // Editor must point to one of the new controls before the old one is deleted below, or it
    // would be left dangling.
    SetCurrentEditor(Editores.first());
    Editores.first()->show();
    delete unico;
    pcEditores->setCurrentIndex(0);
    // Connected last, so that the currentChanged signal from adding the first tab does not run
    // pageChanged during the build.
    connect(pcEditores, &QTabBar::currentChanged, this, &TCabecalhosRodapesTextForm::pageChanged);
    SetDocumentFileName(QString());
    setWindowTitle(QStringLiteral("Personalizar Cabeçalhos e Rodapés"));
}

void TCabecalhosRodapesTextForm::pageChanged(int index) {
    if (index < 0 || index >= Editores.size()) return;
    Editor->hide();
    SetCurrentEditor(Editores[index]);
    // While the window is hidden the control stays hidden too; Execute sets the visibility of all
    // six before showing.
    if (isVisible()) Editor->show();
    pcEditores->update();
}

void TCabecalhosRodapesTextForm::SetDocumentFileName(const QString&) {
    // The texts live in the database: no file, no name.
    TTextEditorForm::SetDocumentFileName(QString());
    setWindowTitle(QStringLiteral("Personalizar Cabeçalhos e Rodapés"));
}

bool TCabecalhosRodapesTextForm::SaveDocument(bool, bool) {
    QList<QByteArray> textos;
    // Changed or not, every control is written out, since Gravar throws unless it gets exactly six
    // texts.
    for (TRichEdit* e : Editores) {
        e->SetPlainText(false);
        textos << kv::report::WriteRtf(*e->document());
    }
    try {
        kv::TCabecalhosRodapes::Gravar(DataModule(), textos);
    } catch (const std::exception& e) {
        // Nothing was written: the texts and their marks stay for another try.
        kv::ReportError(QStringLiteral("Os cabeçalhos e rodapés não foram guardados:\n%1")
                            .arg(QString::fromUtf8(e.what())));
        return false;
    }
    // Marks are cleared only after the write succeeded, so a failed save still counts as unsaved
    // in HasUnsavedChanges.
    for (TRichEdit* e : Editores) e->document()->setModified(false);
    RefreshModified();
    return true;
}

int TCabecalhosRodapesTextForm::AskSaveChanges() {
    return kv::AskConfirmCancel(QStringLiteral("Quer guardar as alterações que fez?"));
}

bool TCabecalhosRodapesTextForm::HasUnsavedChanges() {
    for (TRichEdit* e : Editores)
        if (e->document()->isModified()) return true;
    return false;
}

bool TCabecalhosRodapesTextForm::LoadTexts() {
    QList<QVariant> valores;
    try {
        valores = kv::TCabecalhosRodapes::Ler(DataModule());
    } catch (const std::exception& e) {
        kv::ReportError(QStringLiteral("Os cabeçalhos e rodapés não puderam ser lidos:\n%1")
                            .arg(QString::fromUtf8(e.what())));
        return false;
    }
    for (int i = 0; i < Editores.size(); ++i) {
        TRichEdit* e = Editores[i];
        e->clear();
        e->SetPlainText(false);
        // Past the end of the list value(i) gives an invalid QVariant, which, like a null column,
        // ends up as empty bytes and an empty control.
        const QVariant v = valores.value(i);
        const QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        if (!bytes.isEmpty()) {
            const kv::report::RtfStatus st = kv::report::ReadRichOrPlainText(bytes, *e->document());
            if (!st.ok) kv::ReportError(pcEditores->tabText(i) + QStringLiteral(": ") + st.message());
        }
        // Filling the document can mark it as modified; the reset keeps freshly loaded texts from
        // counting as changes.
        e->document()->setModified(false);
    }
    pcEditores->setCurrentIndex(0);
    // setCurrentIndex emits nothing when tab 0 is already current, so the switch is called
    // directly as well.
    pageChanged(0);
    return true;
}

bool TCabecalhosRodapesTextForm::Execute() {
    if (!LoadTexts()) return false;
    for (TRichEdit* e : Editores) e->setVisible(e == Editor);
    // Never hosted: sized to the main window and modal.
    return ShowModal() == QDialog::Accepted;
}

void RegisterCabecalhosRodapes() {
    RegisterWindowOpener(
        QStringLiteral("CreateCabecalhosRodapesTextForm"), QStringLiteral("TCabecalhosRodapesTextForm"),
        TWindowLifetime::PerRun, false,
        [](TMyDM& dm, QWidget* parent) -> QWidget* { return new TCabecalhosRodapesTextForm(dm, parent); },
        [](QWidget* w) { static_cast<TCabecalhosRodapesTextForm*>(w)->Execute(); });
}
