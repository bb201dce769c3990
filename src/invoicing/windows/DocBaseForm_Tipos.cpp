// The editor base: the types the user may issue, switching type and series, what follows
// a save and the date's year.
#include "invoicing/windows/DocBaseForm.h"

#include "documents/engine/DocKind.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/TiposDocumento.h"
#include "invoicing/engine/DocBase.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>

// ---------------------------------------------------------------- type list and key query

void TDocBaseForm::SetupDocSQL() {
    TMyDM& dm = DataModule();
    _TabTipoDocSQL = CondicaoTiposEmissao(dm.UserID, DestinoDosTipos(), int(TipoDocumento));
    _TblDocWhereSQL = CondicaoTiposEmissao(dm.UserID, -1, int(TipoDocumento));
    if (!Tabelas) return;
    // The editor offers only what the user may issue; the kit's list is the category's.
    kv::FibDataSet* t = Tabelas->TiposDoc;
    const bool aberto = t->active();
    if (aberto) t->close();
    t->setCondition(QStringLiteral("Emissao"), _TabTipoDocSQL.sql, true, _TabTipoDocSQL.params);
    t->applyConditions();
    if (aberto) t->open();
    // The master's select is the kit's key query: one row, the document of its key.
    if (Tabelas->Master->active()) Tabelas->Master->close();
}

void TDocBaseForm::SetupNavigationDefs() {
    // The four moves are bound once; the master's key query is the kit's.
    if (!NavegacaoBar || PrimeiroLargeButton->property("bound").toBool()) return;
    for (QAction* a : {PrimeiroLargeButton, AnteriorLargeButton, ProximoLargeButton, UltimoLargeButton}) {
        NavegacaoBar->addLargeButton(a);
        a->setEnabled(true);
        a->setProperty("bound", true);
    }
}

// ---------------------------------------------------------------- type and series

void TDocBaseForm::SetTipoDoc(const QString& ATipoDoc, const QString& ASerie) {
    if (_SetTipoDocActive) return;
    _SetTipoDocActive = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{_SetTipoDocActive};
    if (!Documento || !FilesOpened) return;
    if (ATipoDoc == Documento->TipoDoc() && ASerie == Documento->Serie()) return;
    kv::FibDataSet* t = Tabelas->TiposDoc;
    if (!t->active()) return;
    t->close();
    t->open();
    QString tipo = ATipoDoc;
    if (t->value(QStringLiteral("CODIGO")).toString().trimmed() != tipo &&
        !t->locate(QStringLiteral("CODIGO"), tipo)) {
        if (!Documento->TipoDoc().isEmpty() || t->isEmpty()) return;
        tipo = t->value(QStringLiteral("CODIGO")).toString().trimmed();
    }
    Documento->SetTipoDoc(tipo);
    preencherTipos();
    const bool escrevia = Tabelas->Master->isEditing();
    Documento->SetSerie(t->value(QStringLiteral("DOC_SERIES")).toBool() ? ASerie : QStringLiteral("-"));
    Documento->FilterDocMaster();
    InicializarNovoDocumento(!escrevia);
    const QList<QPair<QAction*, QString>> formularios{{Form1Button, QStringLiteral("1")},
                                                      {Form2Button, QStringLiteral("2")},
                                                      {Form3Button, QStringLiteral("3")}};
    for (const auto& [a, n] : formularios) {
        const QString relatorio = t->value(QStringLiteral("FORMULARIO") + n).toString().trimmed();
        a->setText(QString::fromUtf8("Formulário %1: ").arg(n) + relatorio);
        a->setEnabled(!relatorio.isEmpty());
    }
    GarantirPrimeiraLinha();
    ActualizarCabecalho();
}

// ---------------------------------------------------------------- after a save, dates

void TDocBaseForm::DoAfterSave(bool AFechar) {
    kv::FibDataSet* m = Tabelas->Master;
    if (!AFechar) {
        // Saved only: held here, it stays open for editing; taken meanwhile by another
        // session, it is shown as it stands.
        if (m_emUso) {
            EnableDoc(m->value(QStringLiteral("ESTADO")).toInt());
        } else {
            m->edit();
            EnableDoc(0);
        }
        ActualizarCabecalho();
        return;
    }
    if (!m->isEditing() && !m->isEmpty() && Documento->IsDocFechado() &&
        !Tabelas->TiposDoc->value(QStringLiteral("DOC_FNA")).toBool()) {
        InicializarNovoDocumento(true);
        return;
    }
    // The closed document read-only, or one the save left open (a certified one whose
    // predecessors are still open) to go on with.
    if (!m->isEditing() && !m->isEmpty() && Documento->IsDocAberto() && !m_emUso) m->edit();
    if (!m->isEmpty()) DepoisDeFechar();
    EnableDoc(m->isEmpty() ? -1 : m->value(QStringLiteral("ESTADO")).toInt());
    ActualizarCabecalho();
}

bool TDocBaseForm::ValidateDate(const QDateTime& ADate, QString& AErrorText) {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    const bool emEdicao = m && m->state() == kv::DataSetState::Edit;
    return ValidarAnoDocumento(emEdicao, emEdicao ? m->value(QStringLiteral("ANO")).toInt() : 0, ADate,
                               AErrorText);
}

bool TDocBaseForm::EmInsercao() const {
    return Tabelas && Tabelas->Master->state() == kv::DataSetState::Insert;
}

bool TDocBaseForm::EmEdicao() const {
    return Tabelas && Tabelas->Master->state() == kv::DataSetState::Edit;
}

bool TDocBaseForm::TemLinhasPorGravar() const {
    return EmInsercao() && Tabelas->MemLinhas->active() && Tabelas->MemLinhas->recordCount() > 0;
}

void TDocBaseForm::CalcularDocumento(bool ACompleto) {
    if (Documento) Documento->CalcularDocLinhas(ACompleto);
    ActualizarTotais();
}
