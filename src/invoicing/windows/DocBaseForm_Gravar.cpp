// The editor base's save and closing for the editors whose closing posts through the
// document kit (stock documents, inventories, productions): the lines made ready, the
// checks shown together, the confirmation of a new document, the store with its
// postings, what follows it, "Lançar em Stocks" and what the window's closing leaves.
#include "invoicing/windows/DocBaseForm.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

#include <QGuiApplication>

bool TDocBaseForm::AcertarLinhasAntesDeGravar(bool ACompleto) {
    kv::FibDataSet* m = Tabelas->Master;
    MasterBinder->flush();
    LinhasGridView->commitEditor();
    kv::MemTable* l = Tabelas->MemLinhas;
    return DataModule().Guard([&] {
        if (l->isEditing() && l->modified()) l->post();
        if (m->isEditing()) Documento->CalcularDocLinhas(ACompleto);
    });
}

bool TDocBaseForm::SemIrregularidades(const QStringList& AFalhas, bool ARodape) {
    if (AFalhas.isEmpty()) return true;
    kv::ValidationBox(QString::fromUtf8(kIrregularidadesTitulo), AFalhas, QString::fromUtf8(kIrregularidadesInstrucao),
                      ARodape ? QString::fromUtf8(kIrregularidadesRodape) : QString());
    return false;
}

bool TDocBaseForm::ConfirmarNovoDocumento() {
    if (Tabelas->Master->state() != kv::DataSetState::Insert) return true;
    kv::DataSet* cfg = Tabelas->CfgGeral;
    return !(cfg && cfg->active() && cfg->value(QStringLiteral("DOC_CONFIRMA")).toBool()) ||
           EnsureDocConfirmForm()->Execute(Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString());
}

bool TDocBaseForm::GravarComLancamentos(bool AFechar, TResultadoLancamentos& ALancamentos,
                                        const std::function<void()>& AAntesDeFechar) {
    kv::FibDataSet* m = Tabelas->Master;
    _SaveDocActive = true;
    kv::ControlsDisabled linhasParadas(*Tabelas->MemLinhas), cabecalhoParado(*m);
    LinhasGridView->setUpdatesEnabled(false);
    struct Fim {
        TDocBaseForm* f;
        ~Fim() {
            f->_SaveDocActive = false;
            f->LinhasGridView->setUpdatesEnabled(true);
        }
    } fim{this};
    // The delivery address typed in the entity's box goes with the header.
    if (meMoradaEntrega && m->findField(QStringLiteral("MORADA_ENTREGA")))
        m->setValue(QStringLiteral("MORADA_ENTREGA"), meMoradaEntrega->toPlainText());
    // The save writes in a unit of its own: this editor's lock gives way to it.
    Desbloquear();
    ALancamentos = {};
    bool gravado = false;
    GravarFolhaCalculo();
    if (AFechar) {
        if (AAntesDeFechar) AAntesDeFechar();
        // The postings run in units of their own after the closing; one that failed was
        // shown by the engine and "Lançar em Stocks" completes it.
        ALancamentos = TDocPostings(*Documento, DataModule()).Fechar(_Doc_ROS, true, true);
        gravado = ALancamentos.Gravado;
    } else {
        gravado = Documento->SaveDocumento(false, false, _Doc_ROS, true);
    }
    if (gravado) {
        Documento->SetIsModified(false);
        if (!m->isEmpty() && Documento->IsDocAberto() && !m->isEditing() && !Bloquear()) m_emUso = true;
        return true;
    }
    // An open document is edited again; a new one keeps what was typed (the engine put it back).
    if (m->state() != kv::DataSetState::Insert && !m->isEmpty() && Documento->IsDocAberto()) {
        if (Bloquear()) {
            if (!m->isEditing()) m->edit();
        } else {
            m_emUso = true;
        }
        EnableDoc(0);
    }
    ActualizarCabecalho();
    return false;
}

void TDocBaseForm::InicializarNovoDocumento(bool ALimparLinhas) {
    if (!Documento) return;
    Desbloquear();
    m_emUso = false;
    try {
        kv::FibDataSet* m = Tabelas->Master;
        // The header and the lines are shown once, on the new document.
        kv::ControlsDisabled cabecalhoParado(*m), linhasParadas(*Tabelas->MemLinhas);
        if (m->isEditing()) m->cancel();
        AplicarPermissoes();
        AntesDoNovoDocumento();
        const QVariant obra = Documento->Obra();
        if (!Documento->NovoDocumento(ALimparLinhas)) {
            kv::ReportError(QStringLiteral("Ocorreu um erro ao inicializar um novo documento."));
        } else {
            if (NovoMantemObra) {
                Documento->SetEntidade(QVariant());
                Documento->SetObra(obra);
                m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
                m->setValue(QStringLiteral("OBRA_ID"), obra);
            }
            PrepararNovoDocumento();
            EnableDoc(-1);
            Documento->SetIsModified(false);
        }
    } catch (const std::exception&) {
        // A new document that could not be prepared fully is still typed into.
    }
    MostrarNovoDocumento();
    ActualizarCabecalho();
}

void TDocBaseForm::NovoDocumento() {
    if (_SaveDocActive || !Documento) return;
    const QString serie = DataModule().Serie();
    if (Tabelas->TiposDoc->value(QStringLiteral("DOC_SERIES")).toBool() && Documento->Serie() != serie) {
        Documento->SetSerie(serie);
        Documento->FilterDocMaster();
    }
    InicializarNovoDocumento(true);
}

void TDocBaseForm::LancarStocksDoFechado(TResultadoLancamentos& ALancamentos) {
    if (!Documento || !Tabelas || Tabelas->Master->isEditing() || Tabelas->Master->isEmpty()) return;
    const int estado = Tabelas->Master->value(QStringLiteral("ESTADO")).toInt();
    if (estado != 1 && estado != 2) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ALancamentos = TDocPostings(*Documento, DataModule()).LancarStocks();
    QGuiApplication::restoreOverrideCursor();
    ActualizarCabecalho();
}

void TDocBaseForm::GuardarDocumento() {
    if (_SaveDocActive || !PodeGravar()) return;
    if (Gravar(false)) DoAfterSave(false);
}

void TDocBaseForm::FecharDocumento() {
    if (_SaveDocActive || !PodeGravar()) return;
    if (Gravar(true)) DoAfterSave(true);
}

void TDocBaseForm::FecharJanela() {
    if (!_SaveDocActive) close();
}

void TDocBaseForm::JanelaFechada() {
    Desbloquear();
    m_emUso = false;
    GuardarDefinicoes(_LastUser);
    m_definicoesEscritas = true;
    if (Documento) Documento->SetTipoDoc(QString());
}
