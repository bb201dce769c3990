// The measurement report editor's saves and postings: "&Guardar" keeps the report open
// here, "&Fechar" closes it (applying it to its budget's control in the same unit of
// work, then posting it into its works) and leaves it on screen with the type's DOC_FNA,
// else starts a new one. "Seleccionar Orçamento" chooses the budget the report measures.
#include "budgets/windows/AutosMedicaoForm.h"
#include "budgets/windows/ListasOrcamentos.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/MedicoesMovs.h"
#include "budgets/engine/RegrasMedicao.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QGuiApplication>

// ---------------------------------------------------------------- saving

bool TAutosMedicaoForm::GravarDocumento(bool AFechar) {
    if (!Documento || !Tabelas || _SaveDocActive) return false;
    kv::FibDataSet* m = Tabelas->Master;
    kv::MemTable* l = Tabelas->MemLinhas;
    if (!m->active() || !m->isEditing() || m_emUso) {
        kv::ReportWarning(QString::fromUtf8("Não pode gravar um documento que não está em modo de edição!"));
        return false;
    }
    // Pending edits of the header and of the line being typed; the total as the save
    // will make it.
    MasterBinder->flush();
    LinhasGridView->commitEditor();
    if (!DataModule().Guard([&] {
            // A row opened and left untouched is no line.
            if (l->active() && l->isEditing()) {
                if (l->modified())
                    l->post();
                else
                    l->cancel();
            }
            Documento->CalcularDocLinhas(_Doc_ROS);
        }))
        return false;
    if (AFechar && m->value(QStringLiteral("TOTAL")).toDouble() == 0 &&
        !Tabelas->TiposDoc->value(QStringLiteral("DOC_ATZ")).toBool()) {
        kv::ReportWarning(QString::fromUtf8("Não pode fazer este documento com valor igual a zero!"));
        return false;
    }
    const bool novo = m->state() == kv::DataSetState::Insert;
    kv::DataSet* cfg = Tabelas->CfgGeral;
    if (novo && cfg && cfg->active() && cfg->value(QStringLiteral("DOC_CONFIRMA")).toBool() &&
        !EnsureDocConfirmForm()->Execute(Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString()))
        return false;

    _SaveDocActive = true;
    kv::ControlsDisabled linhasParadas(*l);
    LinhasGridView->setUpdatesEnabled(false);
    struct Fim {
        TAutosMedicaoForm* f;
        ~Fim() {
            f->_SaveDocActive = false;
            f->LinhasGridView->setUpdatesEnabled(true);
        }
    } fim{this};
    TipoDocComboBox->setFocus();
    // The save writes in a unit of its own: this editor's lock gives way to it.
    Desbloquear();
    m_lancamentos = {};
    bool gravado = false;
    GravarFolhaCalculo();
    if (AFechar) {
        // The closing applies the report to its budget in its own unit of work (refused
        // whole when it no longer fits); the works posting follows in a unit of its own,
        // and a failure there is said by the engine and left for "Lançar em Obras".
        m_lancamentos = TDocPostings(*Documento, DataModule()).Fechar(_Doc_ROS, false, true);
        gravado = m_lancamentos.Gravado;
    } else {
        DataModule().Guard([&] { gravado = Documento->SaveDocumento(false, true, _Doc_ROS, false); });
    }
    if (gravado) {
        Documento->SetIsModified(false);
        if (!m->isEmpty() && Documento->IsDocAberto() && !m->isEditing() && !Bloquear()) m_emUso = true;
        return true;
    }
    // Refused: an open report is edited here again, a new one keeps what was typed.
    if (m->state() != kv::DataSetState::Insert && m->active() && !m->isEmpty() && Documento->IsDocAberto()) {
        if (Bloquear()) {
            if (!m->isEditing()) m->edit();
        } else {
            m_emUso = true;
        }
        EnableDoc(0);
    }
    MostrarCabecalho();
    return false;
}

void TAutosMedicaoForm::DepoisDeFechar() {
    // The control values of the closed document as the database made them.
    Documento->BeginWorking();
    Documento->LoadLinhas();
    Documento->EndWorking();
}

bool TAutosMedicaoForm::Gravar(bool AFechar) {
    return GravarDocumento(AFechar);
}

bool TAutosMedicaoForm::GravarParaSaida(bool AFechar, bool) {
    return GravarDocumento(AFechar);
}

// ---------------------------------------------------------------- postings of a closed report

void TAutosMedicaoForm::LancarDocumentoEmObras() {
    if (!Documento || !Tabelas || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->active() || m->isEmpty() || m->isEditing() || !Documento->IsDocFechado()) return;
    if (!UserAcessos().Altera(HelpContext)) return;
    kv::ui::WaitCursor a;
    // The works' rows of the report are replaced: pressed again, nothing doubles.
    m_lancamentos = TDocPostings(*Documento, DataModule()).LancarObras();
    MostrarCabecalho();
}

void TAutosMedicaoForm::LancarDocumentoEmStocks() {
    LancarMedicaoEmOrcamento();
}

void TAutosMedicaoForm::LancarMedicaoEmOrcamento() {
    if (!Documento || !Tabelas || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    // A void report was taken back out of its budget: only a closed one is applied.
    if (!m->active() || m->isEmpty() || m->isEditing() || m->value(QStringLiteral("ESTADO")).toInt() != 1) return;
    if (!UserAcessos().Altera(HelpContext)) return;
    const TDocItem k = Documento->ChaveDocMaster();
    bool aplicado = false;
    QString motivo;
    {
        kv::ui::WaitCursor a;
        TMedicoesMovs movs(DataModule().WorkDatabase());
        // An applied report is left as it is.
        aplicado = movs.Processar(k.Numero, k.Ano, k.Tipo, k.Serie, 1);
        motivo = movs.Motivo();
    }
    if (!aplicado) kv::ReportWarning(TMedicoesMovs::MensagemRecusa(motivo));
    DataModule().Guard([m] { m->refreshRecord(); });
    MostrarCabecalho();
}

// ---------------------------------------------------------------- the budget measured

bool TAutosMedicaoForm::EscolherNaLista(bool fornecedores, TDocItem& escolhido) {
    // The awarded-budget picker: closed, awarded versions of the side only.
    TFastListDocsBaseForm* picker = fornecedores ? GetSelectOrcs2ForForm() : GetSelectOrcs2CliForm();
    if (!picker || !picker->SelectDocs(QVariant(), QVariant(), QString(), false, true) ||
        picker->fSelectedDocs.isEmpty())
        return false;
    escolhido = picker->fSelectedDocs.first();
    return true;
}

void TAutosMedicaoForm::SeleccionarOrcamento() {
    // Only a report being typed; a closed one keeps its budget.
    if (!Editavel() || !Regras || Documento->IsWorking() || !EscolherOrcamentoAdjudicado) return;
    TDocItem escolhido;
    if (!EscolherOrcamentoAdjudicado(!ModoClientes, escolhido)) return;
    {
        kv::ui::WaitCursor a;
        LinhasGridView->setUpdatesEnabled(false);
        struct Fim {
            kv::ui::TDBGrid* g;
            ~Fim() { g->setUpdatesEnabled(true); }
        } fim{LinhasGridView};
        DataModule().Guard([&] { Regras->EscolherOrcamento(escolhido); });
    }
    LinhasGridView->focusField(QStringLiteral("Capitulo"));
    Documento->SetIsModified(true);
    MostrarCabecalho();
}

void TAutosMedicaoForm::RecalcularLinhas(bool ACompleto) {
    if (!Documento || !Tabelas || !Tabelas->MemLinhas->active() || Tabelas->MemLinhas->isEmpty()) return;
    TDocBaseForm::RecalcularLinhas(ACompleto);
    MostrarCabecalho();
}
