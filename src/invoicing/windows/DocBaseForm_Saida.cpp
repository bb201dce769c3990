// The editor base's print-outs: print, PDF, e-mail and preview of the document shown,
// one way for every family; the family saves (GravarParaSaida) and says what follows
// the paper (DepoisDeImprimir).
#include "invoicing/windows/DocBaseForm.h"

#include "core/reports/engine/DocPrintService.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/EmailComposer.h"
#include "documents/engine/DocKind.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include "platform/ui/RibbonBar.h"

#include <QMenu>
#include <QToolButton>

#include <stdexcept>

int TDocBaseForm::TipoRelatorioSaida() const {
    return Tabelas ? Tabelas->Kind.TipoRelatorio : TDocKind::TipoRelatorioDaCategoria(int(TipoDocumento));
}

// Reads the master's current row through Tabelas without a null check, so callers test Tabelas
// first, as PrepararSaida and VisualizarRelatorio do. Versao stays empty unless the kind has
// versions.
TDocKey TDocBaseForm::ChaveDocumento() const {
    kv::FibDataSet* m = Tabelas->Master;
    TDocKey k{m->value(QStringLiteral("TIPO_DOC")).toString(),
              m->value(QStringLiteral("SERIE")).toString(),
              m->value(QStringLiteral("NUMERO")).toInt(),
              m->value(QStringLiteral("ANO")).toInt(),
              {}};
    if (Tabelas->Kind.TemVersao()) k.Versao = m->value(QStringLiteral("VERSAO")).toString();
    return k;
}

// Default for a family that has not overridden it. PrepararSaida calls it when the master is being
// edited, passing first whether to close the document and second AProcessar; false from an
// override stops the output.
bool TDocBaseForm::GravarParaSaida(bool, bool) {
    throw std::logic_error("document editor without GravarParaSaida");
}

// Common gate of print, PDF and e-mail. True means the master holds a document that may go out. If
// AGravouAgora is then set, the caller still owes DoAfterSave(AFechouAgora); on false nothing is
// owed, because a save made here has already been followed up.
bool TDocBaseForm::PrepararSaida(bool AProcessar, bool& AGravouAgora, bool& AFechouAgora) {
    AGravouAgora = AFechouAgora = false;
    if (!Documento || !Tabelas) return false;
    kv::FibDataSet* m = Tabelas->Master;
    // A certified document goes out only with its issuer named (a closing checks it too).
    if (!m->isEmpty() && !Documento->CheckEmissorCertificado()) return false;
    // True when the document may go out still open: the type says so and the document is not
    // certified. With PRINT_NAO_FECHA set, an uncertified document is saved with
    // GravarParaSaida(false, ...) and passes the test below while open; a certified one is saved
    // with true and is held back if still open.
    const bool aberto = Tabelas->TiposDoc->value(QStringLiteral("PRINT_NAO_FECHA")).toBool() &&
                        !Documento->IsDocCertificado();
    if (m->isEditing()) {
        // The flags are set only after a successful save. AFechouAgora records that closing was
        // asked for, not the state the document ended in.
        if (!GravarParaSaida(!aberto, AProcessar)) return false;
        AGravouAgora = true;
        AFechouAgora = !aberto;
    }
    // Also applies when nothing was being edited: an open document merely on show is held back
    // here without a message, unless its type may go out open.
    if (m->isEmpty() || (Documento->IsDocAberto() && !aberto)) {
        // Stored open after all (a certified one whose predecessors are open): not given out.
        if (AGravouAgora) DoAfterSave(AFechouAgora);
        return false;
    }
    return true;
}

// Saves with AProcessar false, since DepoisDeImprimir does that work once the paper is out. True
// means the print call was made; PrintDoc's own outcome is not looked at.
bool TDocBaseForm::ImprimirComRelatorio(const QString& AReportName, int ACopias) {
    if (_SaveDocActive) return false;
    bool gravou = false, fechou = false;
    if (!PrepararSaida(false, gravou, fechou)) return false;
    // Must come before DoAfterSave, which may start a new document in the editor after a close;
    // the key would then no longer be that of the document saved.
    DocPrintService::PrintDoc(ChaveDocumento(), AReportName, ACopias, TipoRelatorioSaida(), false);
    // Printing a document that was already stored skips this block, so a second copy neither
    // repeats DepoisDeImprimir nor resets the editor.
    if (gravou) {
        // The postings follow the paper.
        if (fechou) DepoisDeImprimir();
        DoAfterSave(fechou);
    }
    return true;
}

// Saves with AProcessar true and therefore never calls DepoisDeImprimir.
bool TDocBaseForm::ImprimirPDFComRelatorio(const QString& AReportName, int ACopias) {
    if (_SaveDocActive) return false;
    bool gravou = false, fechou = false;
    if (!PrepararSaida(true, gravou, fechou)) return false;
    const QString pdf =
        DocPrintService::PrintDocToPDF(ChaveDocumento(), AReportName, ACopias, TipoRelatorioSaida(), false);
    AvisoDoPdf(pdf);
    // Runs even when no PDF came out: the save stands, and the editor has to follow it.
    if (gravou) DoAfterSave(fechou);
    return !pdf.isEmpty();
}

bool TDocBaseForm::AvisoDoPdf(const QString& pdf) {
    if (pdf.isEmpty()) {
        kv::ReportWarning(
            QString::fromUtf8("O ficheiro PDF não foi gerado. Verifique as configurações do documento."));
        return false;
    }
    // The file may have gone to the archive folder without a dialog: say where.
    kv::ReportInfo(QString::fromUtf8("O ficheiro PDF foi gravado em:\n%1").arg(pdf));
    return true;
}

// The answer is that of ComposeEmail, and false when there was no PDF. A false does not undo the
// save, so the document may be closed by then.
bool TDocBaseForm::EnviarDocumentoEmail(const QString& AReportName, int ACopias) {
    if (_SaveDocActive) return false;
    bool gravou = false, fechou = false;
    if (!PrepararSaida(true, gravou, fechou)) return false;
    const QString pdf =
        DocPrintService::PrintDocToPDF(ChaveDocumento(), AReportName, ACopias, TipoRelatorioSaida(), true);
    bool enviado = false;
    if (pdf.isEmpty()) {
        kv::ReportWarning(
            QString::fromUtf8("O ficheiro PDF não foi gerado. Verifique as configurações do documento."));
    } else {
        TEmailRequest pedido;
        // Recipient and subject are read from the current rows, so the message is composed before
        // DoAfterSave can move the editor to another document.
        pedido.to = EmailDaEntidade();
        pedido.subject = QStringLiteral("Envio de documento ") +
                         Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString().trimmed();
        pedido.files = pdf;
        enviado = ComposeEmail(pedido);
    }
    if (gravou) DoAfterSave(fechou);
    return enviado;
}

// Empty when the kind has no ENTIDADE_ID, when it is null or when the query finds no row; the
// message is then composed without a recipient.
QString TDocBaseForm::EmailDaEntidade() {
    // The document's own entity, whatever row the entity list stands on; a kind without
    // one (an inventory) has no address to offer.
    if (!Tabelas->Master->findField(QStringLiteral("ENTIDADE_ID"))) return QString();
    const QVariant entidade = Tabelas->Master->value(QStringLiteral("ENTIDADE_ID"));
    if (entidade.isNull()) return QString();
    QString email;
    DataModule().Guard([&] {
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, InvoicingSql(Tabelas->Lado == teFornecedor ? "DocBaseForm.EmailFornecedor"
                                                                       : "DocBaseForm.EmailCliente"));
        q.setParam(QStringLiteral("ID"), entidade);
        q.execute();
        if (q.next()) email = q.value(0).toString().trimmed();
        tr.commit();
    });
    return email;
}

// Goes round PrepararSaida, so nothing is saved or closed and the issuer is not checked; that is
// why it tests Documento and Tabelas itself.
void TDocBaseForm::VisualizarRelatorio(const QString& AReportName) {
    if (_SaveDocActive || !Documento || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    // A document still being inserted has no stored row to show; one in Edit state passes.
    if (m->state() == kv::DataSetState::Insert || m->isEmpty()) return;
    // What is stored, also while it is being changed; an open document only to look at.
    DocPrintService::PreviewDoc(ChaveDocumento(), AReportName, TipoRelatorioSaida(), 0,
                                Documento->IsDocAberto());
}

QString TDocBaseForm::Formulario(int n) const {
    return Tabelas ? Tabelas->TiposDoc->value(QStringLiteral("FORMULARIO%1").arg(n)).toString().trimmed()
                   : QString();
}

// The form number and pdf choose the column: 2 with pdf true reads FORMULARIO2_PDF_COPIAS, with
// false FORMULARIO2_COPIAS. Without tables the answer is 0.
int TDocBaseForm::CopiasFormulario(int n, bool pdf) const {
    const QString coluna =
        pdf ? QStringLiteral("FORMULARIO%1_PDF_COPIAS") : QStringLiteral("FORMULARIO%1_COPIAS");
    return Tabelas ? Tabelas->TiposDoc->value(coluna.arg(n)).toInt() : 0;
}

void TDocBaseForm::LigarMenusDeSaida() {
    // Each output button drops its own copy of the forms menu, so the form chosen knows the
    // button it answers: the arrow of a split button never shows the button itself pressed.
    connect(VerPopupMenu, &QMenu::aboutToShow, this, [this] { CallerBarItemTag = 0; });
    for (QToolButton* b : FinalizacaoBar->buttons()) {
        const int tag = b->property("tag").toInt();
        // A button that already has its own copy no longer holds VerPopupMenu and is passed over.
        if (tag == 0 || b->menu() != VerPopupMenu) continue;
        auto* menu = new QMenu(this);
        menu->setObjectName(VerPopupMenu->objectName() + QString::number(tag));
        // The copies share the same QAction objects: a text or enabled state changed on one shows
        // in every menu, but an action added to VerPopupMenu later does not appear in them.
        menu->addActions(VerPopupMenu->actions());
        b->setMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, tag] { CallerBarItemTag = tag; });
    }
}

// The tag set by the opened menu picks the output: 1 print, 2 preview, 3 PDF, 4 e-mail, and any
// other value does nothing. Only print uses copias; PDF and e-mail use copiasPdf.
void TDocBaseForm::AccaoDoFormulario(const QString& nome, int copias, int copiasPdf) {
    switch (CallerBarItemTag) {
    case 1:
        ImprimirComRelatorio(nome, copias);
        break;
    case 2:
        VisualizarRelatorio(nome);
        break;
    case 3:
        ImprimirPDFComRelatorio(nome, copiasPdf);
        break;
    case 4:
        EnviarDocumentoEmail(nome, copiasPdf);
        break;
    default:
        break;
    }
}

// The empty name and -1 go on to DocPrintService as they are; only the preview names form 1
// itself.
void TDocBaseForm::ImprimirDocumento() {
    ImprimirComRelatorio(QString(), -1);
}
void TDocBaseForm::VisualizarDocumento() {
    VisualizarRelatorio(Formulario(1));
}
void TDocBaseForm::ImprimirPDFDocumento() {
    ImprimirPDFComRelatorio(QString(), -1);
}
void TDocBaseForm::EmailDocumento() {
    EnviarDocumentoEmail(QString(), -1);
}
void TDocBaseForm::ReportsListClickExecute() {
    if (_SaveDocActive || FormularioEscolhido.isEmpty()) return;
    AccaoDoFormulario(FormularioEscolhido, -1, -1);
}
// Both copy counts are read because only AccaoDoFormulario knows which output was asked for.
void TDocBaseForm::Form1ClickExecute() {
    if (!_SaveDocActive)
        AccaoDoFormulario(Formulario(1), CopiasFormulario(1, false), CopiasFormulario(1, true));
}
void TDocBaseForm::Form2ClickExecute() {
    if (!_SaveDocActive)
        AccaoDoFormulario(Formulario(2), CopiasFormulario(2, false), CopiasFormulario(2, true));
}
void TDocBaseForm::Form3ClickExecute() {
    if (!_SaveDocActive)
        AccaoDoFormulario(Formulario(3), CopiasFormulario(3, false), CopiasFormulario(3, true));
}
