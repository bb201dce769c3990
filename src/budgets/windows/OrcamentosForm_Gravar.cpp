// The budget editor's saves: "&Guardar" keeps the version open here, "&Fechar" closes it
// (read-only with the type's DOC_FNA, else a new budget); the print-outs save first.
// Closing a budget posts nothing: the award launches it into its works.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/engine/OrcValidar.h"
#include "budgets/engine/Orcamento.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

#include <QTabWidget>
#include <QTextEdit>

bool TOrcamentosForm::ValidarDocumento(bool AFechar) {
    const QStringList falhas = ValidarOrcamento(*Tabelas->Master, Tabelas->TiposDoc, AFechar);
    if (falhas.isEmpty()) return true;
    kv::ValidationBox(QString::fromUtf8(kIrregularidadesTitulo), falhas,
                      QString::fromUtf8(kIrregularidadesInstrucao),
                      QString::fromUtf8(kIrregularidadesRodape));
    return false;
}

bool TOrcamentosForm::GravarDocumento(bool AFechar) {
    if (!Documento || !Tabelas || _SaveDocActive) return false;
    kv::FibDataSet* m = Tabelas->Master;
    // Pending edits of the header and of the rows being typed.
    MasterBinder->flush();
    for (kv::ui::TDBGrid* g : {LinhasGridView, CustosLinhasGrid, CustosDocGrid}) g->commitEditor();
    if (!DataModule().Guard([&] {
            for (kv::MemTable* t : {Tabelas->MemLinhas, Tabelas->MemCustosLinhas, Tabelas->MemCustosDoc})
                if (t && t->active() && t->isEditing() && t->modified()) t->post();
        }))
        return false;
    if (!ValidarDocumento(AFechar)) return false;
    const bool novo = m->state() == kv::DataSetState::Insert;
    kv::DataSet* cfg = Tabelas->CfgGeral;
    if (novo && cfg && cfg->active() && cfg->value(QStringLiteral("DOC_CONFIRMA")).toBool() &&
        !EnsureDocConfirmForm()->Execute(Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString()))
        return false;

    _SaveDocActive = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{_SaveDocActive};
    pcMain->setFocus();
    GuardarTextos();
    GravarFolhaCalculo();
    // The save writes in a unit of work of its own: this editor's lock gives way to it.
    Desbloquear();
    bool gravado = false;
    DataModule().Guard([&] { gravado = Documento->SaveDocumento(AFechar, true, false, _Doc_ROS); });
    if (gravado) {
        Documento->SetIsModified(false);
        return true;
    }
    // A new budget stays as typed (header, texts, lines) to be saved again; an open one
    // is edited again.
    if (m->state() != kv::DataSetState::Insert && m->active() && !m->isEmpty() && Documento->IsDocAberto()) {
        if (Bloquear()) {
            if (!m->isEditing()) m->edit();
            EnableDoc(0);
        } else {
            m_emUso = true;
            EnableDoc(m->value(QStringLiteral("ESTADO")).toInt());
        }
    }
    ActualizarCabecalho();
    return false;
}

void TOrcamentosForm::DoAfterSave(bool AFechar) {
    kv::FibDataSet* m = Tabelas->Master;
    if (!AFechar) {
        // Still open: held here again, in edit.
        if (!m->isEmpty() && Bloquear()) {
            if (!m->isEditing()) m->edit();
            EnableDoc(0);
        } else if (!m->isEmpty()) {
            m_emUso = true;
            EnableDoc(m->value(QStringLiteral("ESTADO")).toInt());
        }
        ActualizarCabecalho();
        return;
    }
    if (Tabelas->TiposDoc->value(QStringLiteral("DOC_FNA")).toBool())
        EnableDoc(m->isEmpty() ? -1 : m->value(QStringLiteral("ESTADO")).toInt());
    else
        InicializarNovoDocumento(true);
    ActualizarCabecalho();
}

bool TOrcamentosForm::Gravar(bool AFechar) {
    return GravarDocumento(AFechar);
}

bool TOrcamentosForm::GravarParaSaida(bool AFechar, bool) {
    return GravarDocumento(AFechar);
}
