// The settlement editor: print, PDF, e-mail and preview.
#include "invoicing/windows/LiquidacoesForm.h"
#include "invoicing/windows/LiquidacoesForm_Int.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/Numbers.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/reports/engine/DocPrintService.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/EmailComposer.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CalculoLiquidacao.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/DocSemTipos.h"
#include "invoicing/windows/Liquidacoes2CCForm.h"
#include "invoicing/windows/NumericEditForm.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/data/SelectSql.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <cmath>

using kv::FibDataSet;
using kv::MemTable;

// ---------------------------------------------------------------- output

TDocKey TLiquidacoesForm::chave() const {
    // Builds the key from the master's current record. Output methods call it after
    // guardarAntesDeImprimir, so a document saved a moment ago is found by the values it has after
    // the save.
    FibDataSet* m = Tabelas->Master;
    return {m->value(QStringLiteral("TIPO_DOC")).toString(),
            m->value(QStringLiteral("SERIE")).toString(),
            m->value(QStringLiteral("NUMERO")).toInt(),
            m->value(QStringLiteral("ANO")).toInt(),
            {}};
}

bool TLiquidacoesForm::guardarAntesDeImprimir(bool& AGuardou, bool& AFechou) {
    // Makes sure there is a stored document to output, saving pending edits if needed. AGuardou
    // tells the caller that a save took place and that it owes a DoAfterSave call; AFechou matters
    // only in that case.
    AGuardou = AFechou = false;
    if (_SaveDocActive || !Tabelas) return false;
    // Takes the focus from the field being typed in before the master's state is read and saved.
    pcMain->setFocus();
    FibDataSet* m = Tabelas->Master;
    // With no edit in progress nothing is saved, and the answer depends only on there being a
    // record.
    if (!m->isEditing()) return !m->isEmpty();
    // The type's option is negative: with PRINT_NAO_FECHA off the document is closed by the save,
    // with it on it stays open.
    AFechou = !Tabelas->TiposDoc->value(QStringLiteral("PRINT_NAO_FECHA")).toBool();
    if (!InternalSaveDocumento(AFechou)) return false;
    AGuardou = true;
    return true;
}

// Saves if needed, prints, then finishes the save. The result is that of the printing; a failed
// print does not undo the save.
bool TLiquidacoesForm::ImprimirRelatorio(const QString& AReport, int ACopias) {
    bool guardou = false, fechou = false;
    if (!guardarAntesDeImprimir(guardou, fechou)) return false;
    const bool ok = DocPrintService::PrintDoc(chave(), AReport, ACopias,
                                              liquidacoes_int::kTipoRelatorioLiquidacoes, false);
    // DoAfterSave waits until the output is done, because the key is read from the master record
    // and the follow-up may change what that holds. m_imprimindo is up only during this call, to
    // mark a save made for output.
    if (guardou) {
        m_imprimindo = true;
        DoAfterSave(fechou);
        m_imprimindo = false;
    }
    return ok;
}

bool TLiquidacoesForm::PDFRelatorio(const QString& AReport, int ACopias) {
    bool guardou = false, fechou = false;
    if (!guardarAntesDeImprimir(guardou, fechou)) return false;
    const QString pdf = DocPrintService::PrintDocToPDF(chave(), AReport, ACopias,
                                                       liquidacoes_int::kTipoRelatorioLiquidacoes, false);
    // Called with an empty path too, when no PDF was produced; the same emptiness decides the
    // return value.
    AvisoDoPdf(pdf);
    if (guardou) {
        m_imprimindo = true;
        DoAfterSave(fechou);
        m_imprimindo = false;
    }
    return !pdf.isEmpty();
}

// Builds the PDF, then opens a message with it attached. True means ComposeEmail reported success,
// not merely that the file exists.
bool TLiquidacoesForm::EmailRelatorio(const QString& AReport, int ACopias) {
    bool guardou = false, fechou = false;
    if (!guardarAntesDeImprimir(guardou, fechou)) return false;
    const QString pdf = DocPrintService::PrintDocToPDF(chave(), AReport, ACopias,
                                                       liquidacoes_int::kTipoRelatorioLiquidacoes, true);
    bool enviado = false;
    // A missing PDF gives a warning but no early return, since a document saved above still needs
    // its DoAfterSave.
    if (pdf.isEmpty()) {
        kv::ReportWarning(
            QString::fromUtf8("O ficheiro PDF não foi gerado. Verifique as configurações do documento."));
    } else {
        kv::DataSet* e = Tabelas->Entidades;
        const QVariant id = Tabelas->Master->value(QStringLiteral("ENTIDADE_ID"));
        TEmailRequest pedido;
        // The address is filled in only if the entity is found in the open list; otherwise the
        // message is composed with no recipient.
        if (!id.isNull() && e->active() && e->locate(QStringLiteral("ID"), id))
            pedido.to = e->value(QStringLiteral("EMAIL")).toString().trimmed();
        pedido.subject = QStringLiteral("Envio de documento ") +
                         Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString().trimmed();
        pedido.files = pdf;
        enviado = ComposeEmail(pedido);
    }
    if (guardou) {
        m_imprimindo = true;
        DoAfterSave(fechou);
        m_imprimindo = false;
    }
    return enviado;
}

void TLiquidacoesForm::VisualizarRelatorio(const QString& AReport) {
    // Unlike the other outputs, preview does not save first. A record still being inserted is
    // refused, as it has no stored document for the key to find.
    if (_SaveDocActive || !Tabelas) return;
    FibDataSet* m = Tabelas->Master;
    if (m->state() == kv::DataSetState::Insert || m->isEmpty()) return;
    DocPrintService::PreviewDoc(chave(), AReport, liquidacoes_int::kTipoRelatorioLiquidacoes,
                                ModoClientes ? 0 : 1, false);
}

// Reads the form name from the current document type: n = 2 reads FORMULARIO2. It is empty when
// none is set.
QString TLiquidacoesForm::formulario(int n) const {
    return Tabelas->TiposDoc->value(QStringLiteral("FORMULARIO%1").arg(n)).toString().trimmed();
}

// Printed and PDF copies are kept in separate fields: for n = 2 they are FORMULARIO2_COPIAS and
// FORMULARIO2_PDF_COPIAS. A null reads as 0.
int TLiquidacoesForm::copiasFormulario(int n, bool pdf) const {
    const QString c = pdf ? QStringLiteral("FORMULARIO%1_PDF_COPIAS") : QStringLiteral("FORMULARIO%1_COPIAS");
    return Tabelas->TiposDoc->value(c.arg(n)).toInt();
}

// One form entry serves four commands, and CallerBarItemTag, set before the call, tells which: 1
// prints, 2 previews, 3 makes a PDF, 4 sends e-mail. E-mail uses the PDF copies, preview uses
// neither count, and any other tag does nothing.
void TLiquidacoesForm::accaoDoFormulario(const QString& nome, int copias, int copiasPdf) {
    switch (CallerBarItemTag) {
    case 1:
        ImprimirRelatorio(nome, copias);
        break;
    case 2:
        VisualizarRelatorio(nome);
        break;
    case 3:
        PDFRelatorio(nome, copiasPdf);
        break;
    case 4:
        EmailRelatorio(nome, copiasPdf);
        break;
    default:
        break;
    }
}

// Passes no form name and -1 copies, leaving both to the print service, whereas the numbered forms
// below pass the document type's own values.
void TLiquidacoesForm::ImprimirDocumento() {
    if (!_SaveDocActive) ImprimirRelatorio(QString(), -1);
}
// Preview names the first form explicitly, where print, PDF and e-mail send an empty name.
void TLiquidacoesForm::VisualizarDocumento() {
    if (!_SaveDocActive) VisualizarRelatorio(formulario(1));
}
void TLiquidacoesForm::ImprimirPDFDocumento() {
    if (!_SaveDocActive) PDFRelatorio(QString(), -1);
}
void TLiquidacoesForm::EmailDocumento() {
    if (!_SaveDocActive) EmailRelatorio(QString(), -1);
}
// Runs the form picked from the list, if there is one. It has no copy fields on the document type,
// so both counts are -1.
void TLiquidacoesForm::ReportsListClickExecute() {
    if (!_SaveDocActive && !FormularioEscolhido.isEmpty()) accaoDoFormulario(FormularioEscolhido, -1, -1);
}
// The name and both counts are read at the click, so they follow the document type current at that
// moment. accaoDoFormulario then picks the count that suits the command.
void TLiquidacoesForm::Form1ClickExecute() {
    if (!_SaveDocActive)
        accaoDoFormulario(formulario(1), copiasFormulario(1, false), copiasFormulario(1, true));
}
void TLiquidacoesForm::Form2ClickExecute() {
    if (!_SaveDocActive)
        accaoDoFormulario(formulario(2), copiasFormulario(2, false), copiasFormulario(2, true));
}
void TLiquidacoesForm::Form3ClickExecute() {
    if (!_SaveDocActive)
        accaoDoFormulario(formulario(3), copiasFormulario(3, false), copiasFormulario(3, true));
}
