// The counting side of the inventory editor: the line bar and commands of the base, the
// count's line rules (warehouse, batches, stock where it is counted) and the scan field
// "Código do Artigo:" under the lines.
#include "stock/windows/DocInventariosForm.h"

#include "documents/engine/DocKind.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "stock/engine/EntradaRapidaInventario.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/LinhasInventario.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

void TDocInventariosForm::CriarLinhasInventario() {
    TOpcoesLinhas opcoes;
    opcoes.numSeries = true;
    // A count's lines follow the stock family's rules, not the invoicing ones (no VAT
    // reason, no origin document, no line alerts).
    opcoes.regrasProprias = true;
    CriarLinhas(opcoes);
    // The base's formula goes through the invoicing rules.
    connect(FormulaButton, &QAction::triggered, this, [this] {
        if (!m_linhasInv || !Entrada || !LinhasEditaveis()) return;
        LinhasGridView->commitEditor();
        m_linhasInv->Regras().Formula(*Entrada);
    });
    // A count has no equivalents or last movements of an entity to show.
    for (QAction* a : {btnVerEquivalencias}) a->setVisible(false);
    if (bsiUltimosMovimentos) bsiUltimosMovimentos->hide();

    auto* barra = new QWidget;
    barra->setObjectName(QStringLiteral("Insercao"));
    auto* l = new QHBoxLayout(barra);
    l->setContentsMargins(4, 2, 4, 2);
    l->addWidget(new QLabel(QString::fromUtf8("Código do Artigo:")));
    edCodigoArtigo = new QLineEdit;
    edCodigoArtigo->setObjectName(QStringLiteral("edCodigoArtigo"));
    edCodigoArtigo->setMinimumWidth(220);
    // A scanner types the code; the field keeps it in capitals as it comes.
    connect(edCodigoArtigo, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = edCodigoArtigo->cursorPosition();
            edCodigoArtigo->setText(t.toUpper());
            edCodigoArtigo->setCursorPosition(pos);
        }
    });
    connect(edCodigoArtigo, &QLineEdit::returnPressed, this, [this] {
        if (EntradaRapida(edCodigoArtigo->text())) edCodigoArtigo->clear();
    });
    l->addWidget(edCodigoArtigo);
    auto* limpar = new QToolButton;
    limpar->setObjectName(QStringLiteral("btnLimparCodigoArtigo"));
    limpar->setText(QStringLiteral("X"));
    connect(limpar, &QToolButton::clicked, edCodigoArtigo, &QLineEdit::clear);
    l->addWidget(limpar);
    l->addStretch(1);
    if (auto* v = qobject_cast<QVBoxLayout*>(tsLinhas->layout())) v->insertWidget(1, barra);
}

void TDocInventariosForm::LigarLinhasInventario() {
    LigarLinhas();
    // A count picks the serial numbers in stock where the line counts, and counts in any
    // other it finds.
    Entrada->SeriesContadas = true;
    Entrada->NumerosSerie = [this](bool, bool mostrar, double& custo) {
        TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm();
        if (!f || !f->ExecuteContagem(Tabelas->MemLinhas, Documento->TblMemDocNumSeries(), mostrar))
            return false;
        custo = f->CustoMedio();
        return true;
    };
    m_linhasInv = std::make_unique<TLinhasInventario>(*Inventario(), Guardas);
    m_linhasInv->LoteEntrada = Entrada->LoteEntrada;
    m_linhasInv->LoteSaida = Entrada->LoteSaida;
    TRegrasLinhasStock& r = m_linhasInv->Regras();
    r.VerificarNumSeries = [this](bool mostrar) { CheckForNumSeries(mostrar); };
    r.VerificarGrelhas = [this] { CheckForGrelhas(); };
    auto vista = [this](bool inicio) {
        if (LinhasGridView) LinhasGridView->setUpdatesEnabled(!inicio);
    };
    r.ActualizacaoVista = vista;
    m_entradaRapida = std::make_unique<TEntradaRapidaInventario>(*Documento, *Entrada);
    m_entradaRapida->ActualizacaoVista = vista;
    // "Qtd. Apurada" follows the count as it is typed: after each key in the count or the
    // price, what the cell holds goes into the line (the line's own reaction does the rest).
    auto anterior = LinhasGridView->editKeyDown;
    LinhasGridView->editKeyDown = [this, anterior](const QString& campo, QKeyEvent* e) {
        if (anterior && anterior(campo, e)) return true;
        if (campo.compare(QLatin1String("Qtd"), Qt::CaseInsensitive) == 0 ||
            campo.compare(QLatin1String("Preco"), Qt::CaseInsensitive) == 0)
            QMetaObject::invokeMethod(
                this, [this, campo] { ValorEmEdicao(campo); }, Qt::QueuedConnection);
        return false;
    };
    kv::MemTable* l = Tabelas->MemLinhas;
    // The totals follow a posted line (unless the type leaves them to the save).
    const auto id = l->afterPost.add([this](kv::DataSet&) {
        if (!Documento->IsWorking() && !Tabelas->MemLinhas->controlsDisabled()) ActualizarTotais();
    });
    m_desligar << [l, id] { l->afterPost.remove(id); };
}

void TDocInventariosForm::ValorEmEdicao(const QString& ACampo) {
    kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
    if (!l || !LinhasEditaveis() || l->controlsDisabled() || l->readOnly() || _SearchProdutosActive ||
        Documento->IsWorking() || !LinhasGridView->currentEditor() ||
        LinhasGridView->focusedField().compare(ACampo, Qt::CaseInsensitive) != 0)
        return;
    const QString texto = LinhasGridView->editingText().trimmed();
    bool ok = false;
    double valor = QLocale().toDouble(texto, &ok);
    if (!ok) valor = QLocale::c().toDouble(texto, &ok);
    if (!ok && !texto.isEmpty()) return;
    if (l->isEditing() && l->value(ACampo).toDouble() == valor) return;
    try {
        if (!l->isEditing()) l->edit();
        l->setValue(ACampo, valor);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}

void TDocInventariosForm::CheckForLotes(bool AShowDlg) {
    if (m_linhasInv) m_linhasInv->CheckForLotes(AShowDlg);
}

bool TDocInventariosForm::EntradaRapida(const QString& ATexto) {
    if (!m_entradaRapida || _SaveDocActive || !LinhasEditaveis() || Documento->IsWorking() ||
        !pcMain->isEnabled())
        return false;
    LinhasGridView->commitEditor();
    const bool contado = m_entradaRapida->Entrar(ATexto);
    ActualizarTotais();
    return contado;
}

void TDocInventariosForm::EscolherArmazemLinhas(const QVariant& AArmazem) {
    if (!Documento || !m_linhasInv || !LinhasEditaveis() || Documento->IsWorking()) return;
    LinhasGridView->commitEditor();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool mudou = m_linhasInv->Regras().MudarArmazem(AArmazem);
    QGuiApplication::restoreOverrideCursor();
    // Refused (the header's own): the chooser shows again where new lines go.
    if (!mudou) cbArmazemLinhas->setValue(Inventario()->UltimoArmazem);
    UpdateStocksCaption();
}

void TDocInventariosForm::EsquecerEntradaRapida() {
    if (m_entradaRapida) m_entradaRapida->Esquecer();
}
