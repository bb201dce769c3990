// Filling the document on screen from stored ones: "&Copiar", the links of "Ligação a
// outros Documentos", the line imports and "Pesquisar Documentos".
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "invoicing/windows/DocFactForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDate>
#include <QGuiApplication>
#include <QScopedValueRollback>

namespace {

// The line grid paints once, when the fill is over.
struct SemPintura {
    // The destructor sets updates to true whatever they were before, so two of these must not be
    // nested on the same widget: the inner one would switch painting on too early. The widget must
    // be non-null and outlive the guard.
    QWidget* w;
    explicit SemPintura(QWidget* widget) : w(widget) { w->setUpdatesEnabled(false); }
    ~SemPintura() { w->setUpdatesEnabled(true); }
};

} // namespace

// Works only on a record already in edit. The open document's number, series and type, with the
// current year, are the dialog's starting values; a blank SERIE falls back to the one Documento
// gives.
void TDocFactForm::CopiarDocumento() {
    if (_SaveDocActive || !Documento || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing()) return;
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString tipo = TipoDocComboBox->currentData().toString();
    if (!LoadDocForm->ExecCopy(numero, ano, serie, tipo, {tdVendasCompras, tdDiversos, tdGuiasRemessa}) ||
        numero <= 0)
        return;
    // The dialog ran after the first edit check, so the state is tested again and a new document
    // is started if the record is no longer in edit.
    if (!m->isEditing()) InicializarNovoDocumento(true);
    // Only a negative result ends the copy here; zero counts as found.
    if (NumDocExists(numero, ano, tipo, serie) < 0) return;
    kv::ui::WaitCursor ampulheta;
    QVariant entidade;
    try {
        kv::ControlsDisabled semControlos(*m);
        // The copied header columns start none of the editor's reactions (the source's
        // warehouse would move the copied lines again).
        const QScopedValueRollback<bool> semReaccoes(m_reagindo, true);
        // A null warehouse in the session is handed on as 0.
        const QVariant armazem = DataModule().Armazem;
        ::CopiarDocumento(DataModule(), *Documento, *Tabelas, {tipo, serie, numero, ano},
                          armazem.isNull() ? 0 : armazem.toInt(), &entidade);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // entidade is filled through the pointer and written only now, after the try block has
    // released semControlos and restored m_reagindo, so EntidadeChanged does not run under the
    // copy's own block. It stays null when the copy supplies no entity, and the one on screen is
    // then kept.
    if (!entidade.isNull()) {
        m->setValue(QStringLiteral("ENTIDADE_ID"), entidade);
        EntidadeChanged();
    }
    // Reached after a reported error too, so the header and totals follow whatever the copy had
    // already written.
    MostrarCabecalho();
    RecalcularLinhas(true);
}

// Needs an entity on the document first, because the picker lists documents for that entity and
// the current OBRA_ID.
void TDocFactForm::ImportEncomendasBtnClick(TTipoDocumento categoria) {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    if (!m || !m->isEditing() || Documento->IsWorking()) return;
    const QVariant entidade = m->value(QStringLiteral("ENTIDADE_ID"));
    if (entidade.isNull() || entidade.toString().trimmed().isEmpty()) return;
    // The second argument is true when DESTINO is 1 or the editor is not in ModoClientes: with
    // ModoClientes on, DESTINO 0 gives false and 1 gives true.
    TFastListDocsBaseForm* picker =
        GetSelectDocsForm(int(categoria), m->value(QStringLiteral("DESTINO")).toInt() == 1 || !ModoClientes);
    if (!picker) return;
    if (!picker->SelectDocs(entidade, m->value(QStringLiteral("OBRA_ID")), QString(), true, true)) return;
    const QList<TDocItem> docs = picker->fSelectedDocs;
    kv::ui::WaitCursor ampulheta;
    // Declared outside the try block, so painting comes back only after RecalcularLinhas at the
    // end, also when linking throws.
    SemPintura semPintura(LinhasGridView);
    try {
        // Asked only if there are lines; answering no keeps them and the linking goes on.
        if (TemLinhas(*Documento) && kv::AskConfirm(QStringLiteral("Quer limpar as linhas existentes?")))
            Documento->LimparTblMemDocLinhas();
        // Other categories import without a question. For tdEncomendas a no still links the
        // documents, with importar false.
        const bool importar =
            categoria != tdEncomendas ||
            kv::AskConfirm(QString::fromUtf8("Quer importar as linhas do(s) documento(s) seleccionado(s)?"));
        LigarDocumentos(*Documento, categoria, docs, importar,
                        Tabelas->CfgGeral->value(QStringLiteral("LIGA_DOC_NOME")).toBool());
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    RecalcularLinhas(true);
}

// Each check can stop the import before the base method, which does the work, is reached.
void TDocFactForm::ImportLinhasButtonClick() {
    if (!Documento || !Tabelas->Master->isEditing()) return;
    if (Regras && Regras->RecusaManual(true)) return;
    if (!CheckEntidadeIndicada(true)) return;
    TDocBaseForm::ImportLinhasButtonClick();
}

void TDocFactForm::btnImportLinhasExcelClick() {
    if (!Documento || !Tabelas->Master->isEditing()) return;
    // A type bound to delivery notes or orders takes no lines from a file either.
    if (Regras && Regras->RecusaManual(true)) return;
    ImportarLinhasExcel();
}
