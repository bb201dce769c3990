// The budget editor's "Textos": two rich texts of the version, their bar and the
// advanced editor. What each command may do in the budget's state is OrcTextos'.
#include "budgets/engine/OrcTextos.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/OrcDialogos.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/richtext/windows/TextFormat.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/report/RichText.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace orc_textos_int {

// A square of the colour for the button's icon. An invalid colour is painted black, the same
// fallback ActualizarBarraTextos uses for the colour it remembers.
QIcon IconeDaCor(const QColor& cor) {
    QPixmap p(16, 16);
    p.fill(cor.isValid() ? cor : QColor(Qt::black));
    return QIcon(p);
}

// In step with the editores arrays of CarregarTextos and GuardarTextos: index 0 is Texto1 and
// index 1 is Texto2. Changing the order in one place would swap the texts of budgets already
// saved.
const char* const kCampos[] = {"TEXTO1", "TEXTO2"};

} // namespace orc_textos_int

// Builds the page in dependency order: the two editors, then the commands that act on whichever is
// in front, and the first refresh of the bar at the end. Commands that change the text go through
// AplicarFormato, or ask TextoActua first when they open a window.
void TOrcamentosForm::CriarTextos() {
    auto* l = new QVBoxLayout(tsTextos);
    l->setContentsMargins(0, 4, 0, 0);
    BarraTextos = new QToolBar;
    BarraTextos->setObjectName(QStringLiteral("BarraTextos"));
    BarraTextos->setToolButtonStyle(Qt::ToolButtonTextOnly);
    l->addWidget(BarraTextos);
    pcEditorTexto = new QTabWidget;
    pcEditorTexto->setObjectName(QStringLiteral("pcEditorTexto"));
    l->addWidget(pcEditorTexto, 1);
    for (auto [editor, nome, titulo] :
         {std::tuple{&Texto1, "EditorTexto1", "Texto 1"}, {&Texto2, "EditorTexto2", "Texto 2"}}) {
        auto* e = new TRichEdit;
        e->setObjectName(QString::fromLatin1(nome));
        *editor = e;
        pcEditorTexto->addTab(e, QString::fromUtf8(titulo));
        // Formatting raises this signal as typing does, and so does loading a text. The tests keep
        // a text that is put in place by the program, while the engine works or the header is not
        // in edit, from marking the budget as modified.
        connect(e, &QTextEdit::textChanged, this, [this, e] {
            if (Documento && !e->isReadOnly() && !Documento->IsWorking() && Tabelas &&
                Tabelas->Master->isEditing())
                Documento->SetIsModified(true);
        });
        for (auto sinal : {&QTextEdit::cursorPositionChanged, &QTextEdit::selectionChanged})
            connect(e, sinal, this, [this, e] {
                // The bar describes the editor in front, so a cursor moved in the other one is
                // ignored.
                if (e == EditorTextoActual()) ActualizarBarraTextos();
            });
        connect(e, &QTextEdit::currentCharFormatChanged, this, [this, e] {
            if (e == EditorTextoActual()) ActualizarBarraTextos();
        });
        connect(e, &QTextEdit::copyAvailable, this, [this] { ActualizarBarraTextos(); });
    }
    connect(pcEditorTexto, &QTabWidget::currentChanged, this, [this] { ActualizarBarraTextos(); });

    using C = TOrcComandoTexto;
    const auto accao = [this](const char* nome, const char* texto, bool marcavel) {
        auto* a = BarraTextos->addAction(QString::fromUtf8(texto));
        a->setObjectName(QString::fromLatin1(nome));
        a->setCheckable(marcavel);
        return a;
    };
    actCortar = accao("actCortar", "Cortar", false);
    actCopiar = accao("actCopiar", "Copiar", false);
    actColar = accao("actColar", "Colar", false);
    actLimparTudo = accao("actLimparTudo", "Limpar Tudo", false);
    connect(actCortar, &QAction::triggered, this, [this] { AplicarFormato(C::Cortar, &QTextEdit::cut); });
    // Copying leaves the text as it is, so it asks for permission but skips AplicarFormato and its
    // refresh of the bar.
    connect(actCopiar, &QAction::triggered, this, [this] {
        if (QTextEdit* e = EditorTextoActual(); e && TextoActua(C::Copiar)) e->copy();
    });
    connect(actColar, &QAction::triggered, this, [this] { AplicarFormato(C::Colar, &QTextEdit::paste); });
    connect(actLimparTudo, &QAction::triggered, this,
            [this] { AplicarFormato(C::LimparTudo, &QTextEdit::clear); });
    BarraTextos->addSeparator();
    actNegrito = accao("actNegrito", "Negrito", true);
    actItalico = accao("actItalico", "Itálico", true);
    actSublinhado = accao("actSublinhado", "Sublinhado", true);
    // The connection is to triggered, which comes from the user, and not to toggled:
    // ActualizarBarraTextos calls setChecked whenever the cursor moves, and with toggled that
    // would write the format back into the text.
    for (auto [a, comando] :
         {std::pair{actNegrito, C::Negrito}, {actItalico, C::Italico}, {actSublinhado, C::Sublinhado}})
        connect(a, &QAction::triggered, this, [this, a, comando](bool marcado) {
            AplicarFormato(comando, [a, marcado, this](QTextEdit* e) {
                // The format holds just the property of the button pressed. Merged into the
                // selection, it leaves the font, size and colour of mixed text alone; with no
                // selection it applies to what is typed next.
                QTextCharFormat f;
                if (a == actNegrito) f.setFontWeight(marcado ? QFont::Bold : QFont::Normal);
                if (a == actItalico) f.setFontItalic(marcado);
                if (a == actSublinhado) f.setFontUnderline(marcado);
                e->mergeCurrentCharFormat(f);
            });
        });
    BarraTextos->addSeparator();
    // One group: a button let up goes back to the left.
    auto* alinhamentos = new QActionGroup(this);
    alinhamentos->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    actEsquerda = accao("actEsquerda", "Alinha à Esquerda", true);
    actCentro = accao("actCentro", "Alinha ao Centro", true);
    actDireita = accao("actDireita", "Alinha à Direita", true);
    // Pressing Centro a second time arrives here with marcado false, which aligns the paragraph
    // left; the refresh that follows then lights actEsquerda.
    for (auto [a, alinhamento] : {std::pair{actEsquerda, Qt::AlignLeft},
                                  {actCentro, Qt::AlignHCenter},
                                  {actDireita, Qt::AlignRight}}) {
        alinhamentos->addAction(a);
        connect(a, &QAction::triggered, this, [this, alinhamento](bool marcado) {
            AplicarFormato(C::Alinhamento,
                           [&](QTextEdit* e) { e->setAlignment(marcado ? alinhamento : Qt::AlignLeft); });
        });
    }
    BarraTextos->addSeparator();
    actMarcas = accao("actMarcas", "Marcas", true);
    connect(actMarcas, &QAction::triggered, this, [this](bool marcado) {
        AplicarFormato(C::Marcas, [marcado](QTextEdit* e) { SetParagraphBullets(e, marcado); });
    });
    BarraTextos->addSeparator();
    BarraTextos->addWidget(new QLabel(QStringLiteral("Letra:")));
    cbLetra = new QFontComboBox;
    cbLetra->setObjectName(QStringLiteral("cbLetra"));
    cbLetra->setMaximumWidth(140);
    BarraTextos->addWidget(cbLetra);
    connect(cbLetra, &QFontComboBox::currentFontChanged, this, [this](const QFont& letra) {
        if (FTextUpdating) return;
        AplicarFormato(C::Letra, [&](QTextEdit* e) {
            QTextCharFormat f;
            f.setFontFamilies({letra.family()});
            e->mergeCurrentCharFormat(f);
        });
    });
    cbTamanhoLetra = new QComboBox;
    cbTamanhoLetra->setObjectName(QStringLiteral("cbTamanhoLetra"));
    cbTamanhoLetra->setToolTip(QStringLiteral("Tamanho da Letra"));
    cbTamanhoLetra->setEditable(true);
    // The sizes go in before the signal below is connected, because the first item added becomes
    // the current one and would be taken as a choice of size 8.
    for (int t : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbTamanhoLetra->addItem(QString::number(t));
    BarraTextos->addWidget(cbTamanhoLetra);
    connect(cbTamanhoLetra, &QComboBox::currentTextChanged, this, [this](const QString& texto) {
        if (FTextUpdating) return;
        bool ok = false;
        const int tamanho = texto.trimmed().toInt(&ok);
        // The box is editable and signals at each keystroke, so half-typed text comes through
        // here: typing 14 applies 1 and then 14. Empty text, letters and numbers outside 1 to 1638
        // are ignored and leave the text as it was.
        if (!ok || tamanho < 1 || tamanho > 1638) return;
        AplicarFormato(C::TamanhoLetra, [tamanho](QTextEdit* e) {
            QTextCharFormat f;
            f.setFontPointSize(tamanho);
            e->mergeCurrentCharFormat(f);
        });
    });
    btnCorLetra = new QToolButton;
    btnCorLetra->setObjectName(QStringLiteral("btnCorLetra"));
    btnCorLetra->setText(QStringLiteral("Cor da Letra"));
    btnCorLetra->setToolTip(QStringLiteral("Cor da Letra"));
    btnCorLetra->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_corLetra = QColor(Qt::black);
    btnCorLetra->setIcon(orc_textos_int::IconeDaCor(m_corLetra));
    BarraTextos->addWidget(btnCorLetra);
    connect(btnCorLetra, &QToolButton::clicked, this, [this] {
        // Asked before the dialog opens, so that no colour is chosen in vain. CorDaLetra asks
        // again through AplicarFormato. A cancelled dialog returns an invalid colour, and nothing
        // changes.
        if (!TextoActua(C::CorLetra)) return;
        const QColor cor = QColorDialog::getColor(m_corLetra, this, QStringLiteral("Cor da Letra"));
        if (cor.isValid()) CorDaLetra(cor);
    });
    BarraTextos->addSeparator();
    actEditorAvancado = accao("actEditorAvancado", "Editor de Texto Avançado", false);
    connect(actEditorAvancado, &QAction::triggered, this, [this] { EditorTextoAvancado(); });
    // Has to be last: the refresh touches the buttons and boxes made above.
    ActualizarBarraTextos();
}

// Texto1 is the answer whenever the second tab is not in front, including before the tabs exist.
// It may then be null, which is why callers test the result.
QTextEdit* TOrcamentosForm::EditorTextoActual() const {
    if (!pcEditorTexto) return Texto1;
    return pcEditorTexto->currentWidget() == Texto2 ? Texto2 : Texto1;
}

// Gathers the state and leaves the decision on each command to OrcComandoTextoActua. Editing takes
// a header in edit, a form not opened for consultation and a writable editor; having no Documento
// counts as a locked budget, so doubt falls on the side of refusing.
bool TOrcamentosForm::TextoActua(TOrcComandoTexto comando) const {
    TOrcEstadoTextos estado;
    estado.mestreEmEdicao = Tabelas && Tabelas->Master->active() && Tabelas->Master->isEditing() &&
                            !SoConsulta() && EditorTextoActual() && !EditorTextoActual()->isReadOnly();
    estado.estadoBloqueado = !Documento || Documento->IsDocEstadoLocked() || SoConsulta();
    return OrcComandoTextoActua(comando, estado);
}

// The single gate for changes of format: aplicar runs on the editor in front, and only if the
// command is allowed now.
void TOrcamentosForm::AplicarFormato(TOrcComandoTexto comando,
                                     const std::function<void(QTextEdit*)>& aplicar) {
    QTextEdit* e = EditorTextoActual();
    if (e && TextoActua(comando)) aplicar(e);
    // A refused toggle shows the text's format again.
    ActualizarBarraTextos();
}

void TOrcamentosForm::CorDaLetra(const QColor& cor) {
    AplicarFormato(TOrcComandoTexto::CorLetra, [&](QTextEdit* e) {
        QTextCharFormat f;
        f.setForeground(cor);
        e->mergeCurrentCharFormat(f);
    });
}

void TOrcamentosForm::ActualizarBarraTextos() {
    QTextEdit* e = EditorTextoActual();
    if (!BarraTextos || !e) return;
    // What the boxes are given here is shown, never applied.
    FTextUpdating = true;
    // The boxes are blocked from signalling while they are filled, and FTextUpdating makes their
    // handlers return at once. Without this, moving the cursor into text of another font or size
    // would apply that format as if the user had picked it. Fim clears the flag on leaving.
    const QSignalBlocker letra(cbLetra), tamanho(cbTamanhoLetra);
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FTextUpdating};
    // Enabling follows the selection and the clipboard alone. Whether the budget's state allows
    // the command is settled when it is used, by TextoActua.
    const bool seleccao = e->textCursor().hasSelection();
    actCopiar->setEnabled(seleccao);
    actCortar->setEnabled(seleccao);
    actLimparTudo->setEnabled(seleccao);
    actColar->setEnabled(e->canPaste());
    const TTextFormatAtCaret f = TextFormatAtCaret(e);
    cbLetra->setCurrentFont(f.font);
    // Written as edit text, so a size missing from the list, such as 13, is shown as well.
    cbTamanhoLetra->setEditText(QString::number(f.pointSize));
    m_corLetra = f.color.isValid() ? f.color : QColor(Qt::black);
    btnCorLetra->setIcon(orc_textos_int::IconeDaCor(m_corLetra));
    actNegrito->setChecked(f.bold);
    actItalico->setChecked(f.italic);
    actSublinhado->setChecked(f.underline);
    actMarcas->setChecked(f.bullets);
    // The three are compared for equality, so an alignment matching none of them leaves the three
    // buttons up.
    actEsquerda->setChecked(f.alignment == Qt::AlignLeft);
    actCentro->setChecked(f.alignment == Qt::AlignHCenter);
    actDireita->setChecked(f.alignment == Qt::AlignRight);
}

void TOrcamentosForm::EditorTextoAvancado() {
    QTextEdit* e = EditorTextoActual();
    if (!e || !TextoActua(TOrcComandoTexto::EditorAvancado)) return;
    // The editor itself is handed over and no dataset goes with it. The bar is refreshed
    // afterwards, since the text under the cursor may have another format by then.
    if (TDBTextForm* f = EnsureDBTextForm()) f->Execute(nullptr, e);
    ActualizarBarraTextos();
}

// ---------------------------------------------------------------- stored texts

void TOrcamentosForm::LimparTextos() {
    for (QTextEdit* e : {Texto1, Texto2}) {
        e->clear();
        // Clearing counts as a change to the document, so its flag is reset afterwards. This is
        // the flag of the text document, apart from the budget's own SetIsModified.
        e->document()->setModified(false);
    }
}

void TOrcamentosForm::CarregarTextos() {
    kv::FibDataSet* m = Tabelas->Master;
    QTextEdit* editores[] = {Texto1, Texto2};
    for (int i = 0; i < 2; ++i) {
        QTextEdit* e = editores[i];
        // Emptied before anything is read, so a budget without this text does not keep showing the
        // one before it. With no current row v is null, its bytes are empty and the editor stays
        // blank.
        e->clear();
        const QString campo = QString::fromLatin1(orc_textos_int::kCampos[i]);
        const QVariant v = m->active() && !m->isEmpty() ? m->value(campo) : QVariant();
        // Stored as RTF; a text kept before that is plain.
        const QByteArray bytes =
            v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        if (!bytes.isEmpty()) {
            const kv::report::RtfStatus st = kv::report::ReadRichOrPlainText(bytes, *e->document());
            // A text that cannot be read is reported and the loop goes on, so the other one is
            // still loaded.
            if (!st.ok) kv::ReportError(st.message());
        }
        e->document()->setModified(false);
    }
    ActualizarBarraTextos();
}

// Writes both texts into the current header row, which must be in edit or insert. GravarDocumento
// calls this before SaveDocumento, so that they go out with the same save.
void TOrcamentosForm::GuardarTextos() {
    kv::FibDataSet* m = Tabelas->Master;
    QTextEdit* editores[] = {Texto1, Texto2};
    for (int i = 0; i < 2; ++i) {
        const QTextDocument& d = *editores[i]->document();
        // RTF is 7-bit text: the text column takes it whatever the connection's character set.
        m->setValue(QString::fromLatin1(orc_textos_int::kCampos[i]),
                    d.isEmpty() ? QVariant() : QVariant(QString::fromLatin1(kv::report::WriteRtf(d))));
    }
}
