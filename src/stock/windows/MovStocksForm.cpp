/*
 * Runs the editor of stock documents, with one class serving works movements and, through a
 * subclass and another Variante row, warehouse transfers. The constructor only builds controls;
 * InitiateDlg opens the tables, binds the controls to them and chooses the first type. A new
 * document then goes through PrepararNovoDocumento and a stored one through LerDocumento, while
 * EnableDoc sets the controls to the document's state. Saving passes through SaveDoc, and both it
 * and the later stock posting leave their outcome in m_lancamentos. The header and line controls
 * follow ModoArmazem, fixed at construction.
 */
#include "stock/windows/MovStocksForm.h"

#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/DocSemTipos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "stock/StockSql.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "stock/engine/ValidarMovimentoStock.h"
#include "stock/windows/DocStocksEstadosForm.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

// ---------------------------------------------------------------- set-up

namespace movstocks_int {
// The access key given here becomes HelpContext, which InitiateDlg compares with 30560 to word its
// message, so the two numbers must change together.
const TMovStocksObrasForm::Variante kObras{tdStocksObra, 30560, "DOCUMENTOS DE MOVIMENTOS DE STOCKS (OBRAS)",
                                           "_MSOLinhasGrid.ini"};
} // namespace movstocks_int

// Only the works editor comes through here; the transfers call the protected constructor with
// their own row, so each class sets its own object name afterwards.
TMovStocksObrasForm::TMovStocksObrasForm(TMyDM& dm, QWidget* parent)
    : TMovStocksObrasForm(dm, parent, movstocks_int::kObras) {
    setObjectName(QStringLiteral("TMovStocksObrasForm"));
}

TMovStocksObrasForm::TMovStocksObrasForm(TMyDM& dm, QWidget* parent, const Variante& v)
    : TDocBaseForm(dm, parent) {
    TipoDocumento = v.categoria;
    // Set before any document exists, because CriarDocumento passes it to the engine and
    // PrepararNovoDocumento reads it to decide which warehouse controls are open.
    ModoArmazem = v.categoria == tdStocksArmz;
    HelpContext = v.acesso;
    FormTitle = QString::fromUtf8(v.titulo);
    FicheiroGrelha = QString::fromLatin1(v.ficheiroGrelha);
    // Notes and attachments answer to this editor's own access key and say a refusal.
    AvisarDireitosNotas = true;
    setWindowTitle(FormTitle);
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    // A stock document posts nothing to accounts or banks; its works posting is the closing's.
    SoLancamentoEmStocks(QStringLiteral("o documento"));

    btnEditarEstados = new QAction(QStringLiteral("Editar Estados"), this);
    btnEditarEstados->setObjectName(QStringLiteral("btnEditarEstados"));
    // Stays off until EnableDoc finds a closed document and a configuration that allows the edit.
    btnEditarEstados->setEnabled(false);
    connect(btnEditarEstados, &QAction::triggered, this, [this] {
        // A click that arrives while a save is running is dropped.
        if (!_SaveDocActive) EditarEstados();
    });
    // Must come before the insertions below, which put btnLigarDocs into the menu.
    CriarLigacoes();
    ImportLinhasExcelButton = new QAction(QStringLiteral("Importar Linhas de Excel"), this);
    connect(ImportLinhasExcelButton, &QAction::triggered, this, [this] { ImportarLinhasDeExcel(); });
    // Each action goes in just before ImportLinhasButton, so the states come first, then the link
    // to other documents, then the import.
    AccoesMenu->insertAction(ImportLinhasButton, btnEditarEstados);
    AccoesMenu->insertAction(ImportLinhasButton, btnLigarDocs);
    AccoesMenu->insertAction(btnUpdateToSync, ImportLinhasExcelButton);

    CriarLinhasStock();
    CriarEscolhaArmazem();
    CriarPaginas();
    // After the data binder wrote the new date into the master.
    connect(deData, &QDateEdit::dateChanged, this, [this] { DataAlterada(); });
}

TMovStocksObrasForm::~TMovStocksObrasForm() {
    // The destructor's body runs before the members are destroyed, so these callbacks can still
    // use the form's own fields.
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

// Sets the mode before handing the document over, so the base form never holds one whose mode is
// still undecided. The transfers inherit this and differ only through ModoArmazem.
TDocumento* TMovStocksObrasForm::CriarDocumento() {
    auto* d = new TMovimentoStock(DataModule());
    d->SetModoArmazens(ModoArmazem);
    return d;
}

// The cast is unchecked and relies on CriarDocumento making a TMovimentoStock; an override that
// made another type would break every use of it. Without a document the result is null.
TMovimentoStock* TMovStocksObrasForm::Movimento() const {
    return static_cast<TMovimentoStock*>(Documento);
}

QString TMovStocksObrasForm::SqlBloqueio() const {
    return StockSql("MovStocks.Bloquear");
}

void TMovStocksObrasForm::CriarEscolhaArmazem() {
    // "Armazém:": the warehouse the next lines take.
    CriarEscolhaArmazemLinhas([this](const QVariant& v) { EscolherArmazemLinhas(v); });
}

void TMovStocksObrasForm::CriarPaginas() {
    CriarPaginasDocumento(TTotaisLinhas::SoTotal);
    CriarCabecalho();
    // Comes last, once the pages and the header exist.
    LigarPaginasDocumento(tsLinhas);
}

// ---------------------------------------------------------------- opening

void TMovStocksObrasForm::SetupDocSQL() {
    // The base goes first because the condition copied below, _TblDocWhereSQL, is taken as it
    // leaves it.
    TDocBaseForm::SetupDocSQL();
    // Before InitiateDlg has made the tables there is no list of types to restrict.
    if (!Tabelas) return;
    // Types of either side: the header's side only picks the entity's table.
    _TabTipoDocSQL = _TblDocWhereSQL;
    kv::FibDataSet* t = Tabelas->TiposDoc;
    const bool aberto = t->active();
    // The list is closed while its condition changes and reopened only if it was open, so a call
    // made before OpenFiles does not open it early.
    if (aberto) t->close();
    t->setCondition(QStringLiteral("Emissao"), _TabTipoDocSQL.sql, true, _TabTipoDocSQL.params);
    t->applyConditions();
    if (aberto) t->open();
}

bool TMovStocksObrasForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    TMyDM& dm = DataModule();
    // Tables and bindings are set up once; a later call skips to the check of types and the choice
    // of the first one. If an earlier attempt made Tabelas but could not open the files, the same
    // object is tried again.
    if (!FilesOpened) {
        if (!Tabelas) {
            try {
                Tabelas = MakeDocTables(dm, TipoDocumento, teCliente, this);
            } catch (const std::exception& e) {
                ReportActionError(e);
                close();
                return false;
            }
            // Replaced before OpenFiles, so the list of types already opens with this select.
            Tabelas->TiposDoc->setSelectSql(StockSql("MovStocks.TiposDoc"));
        }
        if (!OpenFiles()) {
            close();
            return false;
        }
        // The bindings need open tables, which is why they are made here and not in the
        // constructor.
        LigarLinhasStock();
        LigarNotasAnexos();
        LigarCabecalho();
        PreencherFormularios(TipoRelatorioSaida());
        // New lines start in the first warehouse until the user chooses another.
        kv::FibDataSet* a = Tabelas->Armazens;
        // Takes the first warehouse with a positive ID: from IDs 0, 3 and 5 it takes 3. If there
        // is none the value stays null, and the chooser starts empty.
        QVariant primeiro;
        if (a && a->active())
            for (a->first(); !a->eof() && primeiro.isNull(); a->next())
                if (a->value(QStringLiteral("ID")).toInt() > 0) primeiro = a->value(QStringLiteral("ID"));
        cbArmazemLinhas->setValue(primeiro);
    }
    // A user who may issue no type of the category gets no window.
    if (!Tabelas->TiposDoc->active() || Tabelas->TiposDoc->isEmpty()) {
        AvisarSemTiposDoc(HelpContext == 30560 ? QString::fromUtf8("entradas e saídas de obra")
                                               : QString::fromUtf8("entradas e saídas de armazém"),
                          QString::fromUtf8("movimentos de stock"));
        close();
        return false;
    }
    // Runs on every opening that gets this far, not just the first, since the window is kept
    // between uses.
    TrocarUtilizador();
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

// The transfers override this, because their header does name a warehouse, the one the goods leave
// from.
void TMovStocksObrasForm::NovoCabecalho() {
    // A works document has no header warehouse: its warehouses are the lines'.
    Tabelas->Master->setValue(QStringLiteral("ARMAZEM_ID"), QVariant());
}

void TMovStocksObrasForm::PrepararNovoDocumento() {
    // The header is written only while the master is in an editing state; the entity list and the
    // line controls are prepared in either case.
    if (Tabelas->Master->isEditing()) NovoCabecalho();
    AbrirEntidadesDoLado();
    // Works: the line's warehouse only for who may choose one per line; transfers:
    // every line names where it goes.
    LinhasGridView->setColumnReadOnly(QStringLiteral("Armazem"), !(ModoArmazem || _Doc_PSMA));
    // The chooser follows _Doc_PSA while the column follows _Doc_PSMA, so in a works document one
    // may be open and the other closed. In a transfer both are open whatever the two flags say.
    cbArmazemLinhas->setEnabled(ModoArmazem || _Doc_PSA);
    // Hands the engine the warehouse shown in the chooser, so the first new line agrees with what
    // the user sees.
    Movimento()->SetUltimoArmazem(cbArmazemLinhas->value());
}

void TMovStocksObrasForm::MostrarNovoDocumento() {
    MostrarEntidade();
}

// ---------------------------------------------------------------- a stored document

void TMovStocksObrasForm::LerDocumento() {
    kv::FibDataSet* m = Tabelas->Master;
    // The entity list is moved to the header's side before the entity is shown, because customers
    // and suppliers are in different tables.
    AbrirEntidadesDoLado();
    Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    MostrarEntidade();
    ObraChanged();
    // Loaded after the entity and works are set, and before the lines.
    Documento->LoadIvas();
    // Stops the grid from repainting for each line loaded. If LoadLinhas throws, the line that
    // turns it back on is not reached, and LeituraFalhou does it instead.
    LinhasGridView->setUpdatesEnabled(false);
    Documento->LoadLinhas();
    kv::MemTable* l = Tabelas->MemLinhas;
    // New lines go on in the warehouse of the line the cursor is on after loading. A document
    // without lines leaves the chooser and the engine as they were.
    if (l->active() && !l->isEmpty()) {
        Movimento()->SetUltimoArmazem(l->value(QStringLiteral("Armazem")));
        cbArmazemLinhas->setValue(l->value(QStringLiteral("Armazem")));
    }
    LinhasGridView->setUpdatesEnabled(true);
    // A failure in these details is reported but leaves the document open with its lines. The
    // steps stop at the first failure: if LoadNumSeries throws, LoadLotes is not run.
    try {
        Documento->LoadGrelhas();
        Documento->LoadNumSeries();
        Documento->LoadLotes();
    } catch (const std::exception&) {
        kv::ReportError(QStringLiteral("Ocorreu um erro ao carregar detalhes do documento!"));
    }
}

void TMovStocksObrasForm::LeituraFalhou(int AEstado) {
    // Done before the base handles the failure, so the grid can repaint whatever the base then
    // shows.
    LinhasGridView->setUpdatesEnabled(true);
    TDocBaseForm::LeituraFalhou(AEstado);
}

void TMovStocksObrasForm::EnableDoc(int AEstado) {
    // The line rules and the header are refreshed for any state, even one the range check below
    // turns away.
    ActualizarRegrasLinhas();
    ActualizarCabecalho();
    const bool editavel = DocEditavel(AEstado);
    // Only -1 to 2 are handled; with 3, for example, the buttons stay as they were.
    if (AEstado < -1 || AEstado > 2) return;
    // State -1 is a document not yet stored, so there is nothing to preview and nothing to attach
    // notes to.
    const bool guardado = AEstado != -1;
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    PreviewButton->setEnabled(guardado);
    for (QAction* a : {ImportLinhasButton, ImportLinhasExcelButton, btnLigarDocs}) a->setEnabled(editavel);
    deData->setEnabled(editavel);
    EntidadeField->setEnabled(editavel);
    ObraField->setEnabled(editavel);
    LinhasGridView->setReadOnly(!editavel);
    // Posting to stocks is offered only in state 1, closed.
    btnSaveToStocks->setEnabled(AEstado == 1);
    kv::DataSet* cfg = Tabelas ? Tabelas->CfgGeral : nullptr;
    // The configuration may be missing or not open, and its field is read only after both tests
    // pass.
    btnEditarEstados->setEnabled(AEstado == 1 && cfg && cfg->active() &&
                                 cfg->value(QStringLiteral("TA_EDITA_ESTADOS")).toBool());
    ActivarAnexosNotas(guardado);
}

void TMovStocksObrasForm::UpdateStocksCaption() {
    TDocBaseForm::UpdateStocksCaption();
}

// ---------------------------------------------------------------- saving

bool TMovStocksObrasForm::SaveDoc(bool Fechar) {
    // The steps run in order and each can stop the save: settle the lines, check, confirm, store.
    // Nothing is stored before the last one, so a false from an earlier step leaves the database
    // as it was.
    if (!AcertarLinhasAntesDeGravar(_Doc_ROS)) return false;
    QStringList falhas;
    // The checks gather their findings into one list. A false from Guard means the checks
    // themselves did not complete, which is different from their finding irregularities.
    if (!DataModule().Guard([&] { falhas = ValidarMovimentoStock(*Documento, Fechar); })) return false;
    // The confirmation is asked only when the list raised no objection, because the second test is
    // not reached otherwise.
    if (!SemIrregularidades(falhas, false) || !ConfirmarNovoDocumento()) return false;
    return GravarComLancamentos(Fechar, m_lancamentos);
}

bool TMovStocksObrasForm::Gravar(bool AFechar) {
    // SaveDoc is virtual, so a call from the base form also reaches the transfers' own version.
    return SaveDoc(AFechar);
}

// Taking the focus away first lets a field still being edited finish before the save reads it. The
// second flag has no name because it plays no part here.
bool TMovStocksObrasForm::GravarParaSaida(bool AFechar, bool) {
    // A document goes out as stored: closed and posted before the paper.
    pcMain->setFocus();
    return SaveDoc(AFechar);
}

// ---------------------------------------------------------------- postings of a closed document

void TMovStocksObrasForm::LancarDocumentoEmStocks() {
    // Writes to the same result as a closing save, so UltimosLancamentos tells of whichever ran
    // last.
    LancarStocksDoFechado(m_lancamentos);
}

void TMovStocksObrasForm::EditarEstados() {
    // The same demands as the button's, checked again because the method is public: a stored row,
    // not being edited, of a closed document.
    if (!Documento || !Tabelas || Tabelas->Master->isEditing() || Tabelas->Master->isEmpty() ||
        !Documento->IsDocFechado())
        return;
    TDocStocksEstadosForm* f = EnsureDocStocksEstadosForm();
    if (!f) return;
    // A transfer confirmed now gets its arrival in the dialog's own unit of work.
    f->Execute(Documento);
    // Refreshes the header after the dialog whatever its outcome, since the states may have
    // changed.
    ActualizarCabecalho();
}

// ---------------------------------------------------------------- closing

// ---------------------------------------------------------------- the transfers

namespace movstocks_int {
const TMovStocksObrasForm::Variante kArmazens{
    tdStocksArmz, 30550, "DOCUMENTOS DE MOVIMENTOS DE STOCKS (ARMAZÉNS)", "_MSALinhasGrid.ini"};
// These two keys are also the editor keys of the warehouse and works rows in ListasStock.cpp;
// change them in both places, or the lists will not find their editor.
const char* const kChaveObras = "CreateMovStocksObrasForm";
const char* const kChaveArmazens = "CreateMovStocksArmzForm";
} // namespace movstocks_int

using movstocks_int::kArmazens;
using movstocks_int::kChaveArmazens;
using movstocks_int::kChaveObras;

// The row's category, tdStocksArmz, makes the base constructor set ModoArmazem.
TMovStocksArmzForm::TMovStocksArmzForm(TMyDM& dm, QWidget* parent)
    : TMovStocksObrasForm(dm, parent, kArmazens) {
    setObjectName(QStringLiteral("TMovStocksArmzForm"));
}

TMovStocksObrasForm* GetMovStocksObrasForm() {
    // The cast gives null when no window came back or when it is of another class, so callers must
    // test the result.
    return qobject_cast<TMovStocksObrasForm*>(EnsureRegisteredWindow(QString::fromLatin1(kChaveObras)));
}

TMovStocksArmzForm* GetMovStocksArmzForm() {
    return qobject_cast<TMovStocksArmzForm*>(EnsureRegisteredWindow(QString::fromLatin1(kChaveArmazens)));
}

void RegisterMovStocksEditors() {
    // Both categories take their line columns from the same static view, so a change to
    // VistaLinhas reaches both.
    for (TTipoDocumento c : {tdStocksObra, tdStocksArmz})
        RegistarVistaLinhas(c, TMovStocksObrasForm::VistaLinhas());
    // One editor per category, whatever the type's side.
    RegisterDocEditorWindow<TMovStocksObrasForm>(QString::fromLatin1(kChaveObras), tdStocksObra,
                                                 TDocEditorRegistry::EitherSide);
    RegisterDocEditorWindow<TMovStocksArmzForm>(QString::fromLatin1(kChaveArmazens), tdStocksArmz,
                                                TDocEditorRegistry::EitherSide);
}
