// The measurement report editor's "&Copiar": another report of this side copied into the
// one being typed, its lines with what they measured.
#include "budgets/windows/AutosMedicaoForm.h"

#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/OrcCopiar.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"

#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QScopedValueRollback>

void TAutosMedicaoForm::CopiarDocumento() {
    if (_SaveDocActive || !Medicao || !Tabelas || !Editavel() || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString tipo = TipoDocComboBox ? TipoDocComboBox->currentData().toString() : Documento->TipoDoc();
    if (tipo.isEmpty()) tipo = Documento->TipoDoc();
    // Only the types of this side: a report of the other side would bring its entity.
    if (!LoadDocForm->ExecCopy(numero, ano, serie, tipo, _TabTipoDocSQL) || numero <= 0) return;
    if (NumDocExists(numero, ano, tipo, serie) < 0) return;
    TCopiaOrcamento r;
    {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        struct Fim {
            ~Fim() { QGuiApplication::restoreOverrideCursor(); }
        } fim;
        kv::ControlsDisabled semControlos(*m);
        const QScopedValueRollback<bool> semReaccoes(m_reagindoCabecalho, true);
        r = CopiarMedicao(DataModule(), *Medicao, *Tabelas, {tipo, serie, numero, ano, QString()});
    }
    if (r.resultado == TCopiaOrcamento::Resultado::Falhou) kv::ReportError(r.erro);
    MostrarCabecalho();
    if (r.resultado != TCopiaOrcamento::Resultado::Copiado) return;
    RecalcularLinhas(true);
    Documento->SetIsModified(true);
}
