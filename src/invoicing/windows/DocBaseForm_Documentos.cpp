// The editor base: opening a document (by key, bar code, search) and moving through a series.
#include "invoicing/windows/DocBaseForm.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/Reports.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/engine/DocEditors.h"
#include "core/shell/engine/TiposDocumento.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/DocBase.h"
#include "invoicing/windows/EditQtdsForm.h"
#include "invoicing/windows/GrelhasEditForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "invoicing/windows/SearchCodigosForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QWidgetAction>
#include <stdexcept>

namespace {

// The four moves Navegar can make. Each one picks a different number query on the document, and
// the opening that follows is the same for all.
enum class Passo { Primeiro, Ultimo, Proximo, Anterior };

} // namespace

// ---------------------------------------------------------------- opening documents

qint64 TDocBaseForm::NumDocExists(int NDoc, int ADoc, const QString& TDoc, const QString& SDoc) {
    // The leading :: calls the free function of the same name, not this method again. Before
    // InitiateDlg has provided tables, the kind comes from TipoDocumento instead, so
    // MostrarDocumento can check a key first. Callers read a negative result as "no such
    // document".
    return ::NumDocExists(DataModule(), Tabelas ? Tabelas->Kind : *TDocKind::Of(TipoDocumento), NDoc, ADoc,
                          TDoc, SDoc);
}

// Reports the refusal itself, so a caller only has to stop when it gets false.
bool TDocBaseForm::VerificarSerie(const QString& serie) {
    if (PodeConsultarSerie(DataModule(), serie)) return true;
    kv::ReportWarning(QString::fromUtf8(kSerieNaoPermitida));
    return false;
}

// The version has to be set before the other overload runs, because that one reopens the query
// with the parameters it finds.
void TDocBaseForm::AbrirMaster(int numero, int ano, const QString& versao) {
    if (!versao.isEmpty() && Tabelas->Kind.TemVersao())
        Tabelas->Master->setParam(QStringLiteral("VERSAO"), versao);
    AbrirMaster(numero, ano);
}

// Expects the editor to be on the right type and series already: only number and year are set
// here. The pending edit is cancelled first, and the close and open make the query run again with
// the new values.
void TDocBaseForm::AbrirMaster(int numero, int ano) {
    kv::FibDataSet* m = Tabelas->Master;
    m->cancel();
    m->setParam(QStringLiteral("NUMERO"), numero);
    m->setParam(QStringLiteral("ANO"), ano);
    m->close();
    m->open();
    CarregarFolhaCalculo();
    // While this is set, Navegar refuses to start, so events raised during the load cannot move to
    // another document halfway. The destructor clears it even when SkipDoc throws.
    _SkipDocActive = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{_SkipDocActive};
    SkipDoc();
}

// ---------------------------------------------------------------- the document shown

void TDocBaseForm::SkipDoc() {
    // During a save the row must stay as it is, so nothing is unlocked or read again.
    if (!Documento || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    // The lock still held belongs to the document being left. It goes before the new row is looked
    // at, and m_emUso starts clean for it.
    Desbloquear();
    m_emUso = false;
    LimparEstadoDeLeitura();
    Documento->BeginWorking();
    // Pairs EndWorking with BeginWorking on every way out, including the early return for an empty
    // table.
    struct Fim {
        TDocumento* d;
        ~Fim() { d->EndWorking(); }
    } fim{Documento};
    // Open and held here: in edit; open and held by another session: shown as it stands.
    const auto bloquear = [this, m](int estado) {
        // The lock is tried only for state 0. With state 0 and the row held elsewhere, Bloquear
        // gives false, m_emUso becomes true and EnableDoc(0) runs without m->edit(). With state 2,
        // no lock is tried and m_emUso stays false. RetomarBloqueio later relies on m_emUso to
        // leave such a document alone.
        if (estado == 0 && Bloquear()) {
            m->edit();
            EnableDoc(0);
        } else {
            m_emUso = estado == 0;
            EnableDoc(estado);
        }
    };
    {
        // Held to the end of this block, so it is released before SetIsModified and
        // MostrarDocumentoLido run below.
        const std::shared_ptr<void> quieto = SilenciarLeitura();
        // Stays at -1 if the failure comes before ESTADO is read, which tells LeituraFalhou that
        // the state is unknown.
        int estado = -1;
        try {
            Documento->InitTotaisDoc();
            if (m->isEmpty()) {
                // With no row there is nothing to lock or read, and the steps after the block are
                // skipped too.
                EnableDoc(-1);
                return;
            }
            estado = m->value(QStringLiteral("ESTADO")).toInt();
            // Two orders are possible. Reading first lets PodeSerBloqueado decide on a loaded
            // document whether to try the lock at all; otherwise the lock is tried first, and the
            // reading is done with its outcome known.
            if (LerAntesDeBloquear()) {
                LerDocumento();
                if (PodeSerBloqueado())
                    bloquear(estado);
                else
                    EnableDoc(estado);
            } else {
                bloquear(estado);
                LerDocumento();
            }
        } catch (const std::exception&) {
            kv::ReportError(QStringLiteral("Ocorreu um erro ao mover de registo!"));
            LeituraFalhou(estado);
        }
    }
    // Loading fills fields much as typing does, so the modified mark is cleared last. Otherwise
    // PesquisarDocumento could ask about losing changes nobody made.
    Documento->SetIsModified(false);
    MostrarDocumentoLido();
}

// Leaves a document whose reading failed out of edit and without its lock. An error while
// cancelling is swallowed so that the unlocking still happens.
void TDocBaseForm::LargarDocumentoMalLido(int AEstado) {
    kv::FibDataSet* m = Tabelas->Master;
    try {
        if (m->isEditing()) m->cancel();
    } catch (const std::exception&) {
    }
    Desbloquear();
    // An unknown state is shown as 1: -1 becomes 1, while 0 or 2 is passed on unchanged.
    EnableDoc(AEstado < 0 ? 1 : AEstado);
}

bool TDocBaseForm::MostrarDocumento(const QString& TipoDoc, const QString& SerieDoc, int NumeroDoc,
                                    int AnoDoc) {
    SaveAno = 0;
    // A flag left set would block the opening: SkipDoc, for one, returns at once while
    // _SaveDocActive is true.
    _SaveDocActive = _SkipDocActive = _SearchProdutosActive = _ProdutoChangedActive = false;
    if (!VerificarSerie(SerieDoc)) return false;
    if (NumDocExists(NumeroDoc, AnoDoc, TipoDoc, SerieDoc) < 0) {
        kv::ReportWarning(QString::fromUtf8(kDocumentoNaoExiste));
        return false;
    }
    // Tabelas can still be null on the first opening, before InitiateDlg. The series and the key
    // were checked above, so a refusal there leaves the current edit untouched.
    if (Tabelas) Tabelas->Master->cancel();
    if (!InitiateDlg(TipoDoc, SerieDoc)) return false;
    // Number and year alone do not identify a document. If the editor ended on another type or
    // series, opening number 12 would show a different document 12, so it stops here.
    if (Documento->TipoDoc() != TipoDoc || Documento->Serie() != SerieDoc) return false;
    AbrirMaster(NumeroDoc, AnoDoc);
    DoAfterSkipDoc();
    ActualizarCabecalho();
    show();
    raise();
    activateWindow();
    return true;
}

// The dialog starts from the current document's key and writes the chosen one back into the same
// variables. The edit in progress is cancelled only once the new key has passed the series and
// existence checks.
void TDocBaseForm::ConsultarDocumento() {
    if (_SaveDocActive || !FilesOpened || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    // A new row being typed into an empty table counts as a row as well, hence the second test.
    // Without any row the dialog starts at number 0 and the current year.
    const bool temLinha = !m->isEmpty() || m->isEditing();
    int numero = temLinha ? m->value(QStringLiteral("NUMERO")).toInt() : 0;
    int ano = temLinha ? m->value(QStringLiteral("ANO")).toInt() : QDate::currentDate().year();
    QString serie = Documento->Serie();
    QString tipo = Documento->TipoDoc();
    if (!LoadDocForm->ExecLoad(numero, ano, serie, tipo, _TabTipoDocSQL) || numero <= 0) return;
    if (!VerificarSerie(serie)) return;
    if (NumDocExists(numero, ano, tipo, serie) < 0) {
        kv::ReportWarning(QString::fromUtf8(kDocumentoNaoExiste));
        return;
    }
    m->cancel();
    if (tipo != Documento->TipoDoc() || serie != Documento->Serie()) SetTipoDoc(tipo, serie);
    // The switch of type may not have taken effect, so the key is opened only if the editor now
    // matches it.
    if (Documento->TipoDoc() == tipo && Documento->Serie() == serie) AbrirMaster(numero, ano);
    ActualizarCabecalho();
}

void TDocBaseForm::ConsultarCodigoBarras(const QString& ACodigoBarras) {
    if (_SaveDocActive || !FilesOpened) return;
    kv::FibDataSet* m = Tabelas->Master;
    // Noted before the cancel below ends the editing, because the end of the method still needs to
    // know.
    const bool escrevia = m->isEditing();
    bool aberto = false;
    try {
        int numero = 0, ano = 0;
        QString tipo, serie, filial;
        if (Documento->CheckBarCodeExiste(ACodigoBarras, numero, ano, tipo, serie, filial)) {
            if (escrevia) m->cancel();
            if (tipo != Documento->TipoDoc() || serie != Documento->Serie()) SetTipoDoc(tipo, serie);
            if (Documento->TipoDoc() == tipo && Documento->Serie() == serie) {
                AbrirMaster(numero, ano);
                aberto = true;
            }
        }
    } catch (const std::exception&) {
        // A failure during the search or the opening is treated like an unknown code and gets the
        // same warning.
        aberto = false;
    }
    if (!aberto) {
        kv::ReportWarning(QString::fromUtf8(kCodigoBarrasNaoExiste));
        if (escrevia) InicializarNovoDocumento(false);
    }
    ActualizarCabecalho();
}

// Asks about unsaved changes before showing the picker, but cancels the edit only after a document
// has been chosen and its type accepted. Closing the picker therefore leaves the edit as it was.
void TDocBaseForm::PesquisarDocumento() {
    if (!Documento || Documento->IsWorking() || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (m->isEditing() && Documento->IsModified() &&
        !kv::AskConfirm(QString::fromUtf8("Quer Cancelar e perder as alterações?")))
        return;
    TFastListDocsBaseForm* picker = GetSelectDocsForm(int(TipoDocumento), !ModoClientes);
    if (!picker) return;
    if (!picker->SelectDocs(QVariant(), QVariant(), m->value(QStringLiteral("SERIE")).toString(), false,
                            false) ||
        picker->fSelectedDocs.isEmpty())
        return;
    // Only the first document of the selection is used.
    const TDocItem d = picker->fSelectedDocs.first();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on the early returns below as well.
    struct Fim {
        ~Fim() { QGuiApplication::restoreOverrideCursor(); }
    } fim;
    // Only a type this editor offers the user: its list is the user's types of the
    // category and side.
    if (d.Tipo != Documento->TipoDoc() &&
        Tabelas->TiposDoc->lookup(QStringLiteral("CODIGO"), d.Tipo, QStringLiteral("CODIGO")).isNull()) {
        kv::ReportWarning(QString::fromUtf8("Não tem permissões para aceder a este Tipo de Documento!"));
        return;
    }
    m->cancel();
    if (d.Tipo != Documento->TipoDoc() || d.Serie != Documento->Serie()) SetTipoDoc(d.Tipo, d.Serie);
    if (Documento->TipoDoc() != d.Tipo || Documento->Serie() != d.Serie) return;
    AbrirMaster(d.Numero, d.Ano);
    ActualizarCabecalho();
}

// The opening for calling code: it shows no message of its own, does not raise the window, and
// reports the outcome only through its result.
bool TDocBaseForm::LoadDocumento(const QString& TipoDoc, const QString& SerieDoc, int NumeroDoc, int AnoDoc,
                                 bool ACheckLinhasFields) {
    if (_SaveDocActive || !FilesOpened) return false;
    if (NumDocExists(NumeroDoc, AnoDoc, TipoDoc, SerieDoc) < 0) return false;
    Tabelas->Master->cancel();
    if (TipoDoc != Documento->TipoDoc() || SerieDoc != Documento->Serie()) SetTipoDoc(TipoDoc, SerieDoc);
    if (Documento->TipoDoc() != TipoDoc || Documento->Serie() != SerieDoc) return false;
    // The field check applies to this load alone. The guard turns it off again even if the opening
    // throws, so later openings are not affected.
    struct Fim {
        TDocumento* d;
        ~Fim() { d->SetLoadLinhasCheckFields(false); }
    } fim{Documento};
    Documento->SetLoadLinhasCheckFields(ACheckLinhasFields);
    AbrirMaster(NumeroDoc, AnoDoc);
    // The row may have gone between the existence check and the opening, so success is judged by
    // what was actually loaded.
    return !Tabelas->Master->isEmpty();
}

bool TDocBaseForm::ShowDoc(const QString& TipoDoc, const QString& SerieDoc, int NumeroDoc, int AnoDoc) {
    if (!UserAcessos().Acede(HelpContext)) return false;
    return MostrarDocumento(TipoDoc, SerieDoc, NumeroDoc, AnoDoc);
}

bool TDocBaseForm::ShowDoc(const TDocKey& AChave) {
    return ShowDoc(AChave.TipoDoc, AChave.Serie, AChave.Numero, AChave.Ano);
}

// Opens the editor on a type with the session's series, without asking for a particular document.
bool TDocBaseForm::Execute(const QString& ATipoDoc) {
    if (!UserAcessos().Acede(HelpContext)) return false;
    SaveAno = 0;
    _SaveDocActive = _SkipDocActive = _SearchProdutosActive = _ProdutoChangedActive = false;
    if (!InitiateDlg(ATipoDoc, DataModule().Serie())) return false;
    show();
    raise();
    activateWindow();
    return true;
}

// ---------------------------------------------------------------- navigation

namespace {

// Finds the target first, asks about unsaved work second, and only then touches the table, so a
// refusal leaves everything in place.
void Navegar(TDocBaseForm& f, Passo passo) {
    if (f._SkipDocActive || f._SaveDocActive || !f.FilesOpened) return;
    TDocumento& d = *f.Documento;
    kv::FibDataSet* m = f.Tabelas->Master;
    // Filled in by the number queries together with the number they return.
    int ano = -1;
    int numero = 0;
    switch (passo) {
    case Passo::Primeiro:
        numero = d.GetFirstDocNumber(ano);
        break;
    case Passo::Ultimo:
        numero = d.GetLastDocNumber(ano);
        break;
    case Passo::Proximo:
        numero = d.GetNextDocNumber(ano, QVariant());
        break;
    case Passo::Anterior:
        // A new document has no stored place to step back from, so "previous" means the last
        // stored one. With 57 as the last number, going back from an unsaved document opens 57.
        // This must be decided before the cancel ends the insert state.
        numero = m->state() == kv::DataSetState::Insert ? d.GetLastDocNumber(ano)
                                                        : d.GetPrevDocNumber(ano, QVariant());
        break;
    }
    // What was typed and not saved is not dropped without asking.
    if (!f.PodeLargarDocumento()) return;
    m->setParam(QStringLiteral("NUMERO"), numero);
    m->setParam(QStringLiteral("ANO"), ano);
    m->cancel();
    f._SkipDocActive = true;
    struct Fim {
        bool& g;
        ~Fim() { g = false; }
    } fim{f._SkipDocActive};
    // Zero means no document was found in that direction. The table is then not reopened, and
    // SkipDoc reads again whatever row it still holds.
    if (numero != 0) {
        m->close();
        m->open();
    }
    f.SkipDoc();
    // Cleared by hand so that DoAfterSkipDoc runs with navigation allowed again; the guard covers
    // the case where SkipDoc throws.
    f._SkipDocActive = false;
    f.DoAfterSkipDoc();
}

} // namespace

// The header is refreshed even when Navegar refuses to move, here and in the three methods below.
void TDocBaseForm::IrParaPrimeiroDocumento() {
    Navegar(*this, Passo::Primeiro);
    ActualizarCabecalho();
}
void TDocBaseForm::IrParaUltimoDocumento() {
    Navegar(*this, Passo::Ultimo);
    ActualizarCabecalho();
}
void TDocBaseForm::IrParaProximoDocumento() {
    Navegar(*this, Passo::Proximo);
    ActualizarCabecalho();
}
void TDocBaseForm::IrParaAnteriorDocumento() {
    Navegar(*this, Passo::Anterior);
    ActualizarCabecalho();
}
