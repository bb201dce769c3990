/*
 * Drives the editor of one budget version, for customers and for suppliers, with a Lado record
 * telling the two apart. InitiateDlg opens the tables once, wires the controls and picks a
 * starting type; ShowDoc goes through it to reach a stored version, after checking that the key
 * exists. Reading a version is split into steps: silence the grids, load the memory tables, decide
 * whether it may be locked, show it. EnableDoc turns the state into what may be edited, and
 * ModoEdicao applies that to grids, memory tables and header fields.
 */
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/BudgetsSql.h"
#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/DireitosDoc.h"
#include "invoicing/windows/DocSemTipos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/LookupField.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The report kind of budgets' print-outs (the kind's).
constexpr int kTipoRelatorioOrcamentos = 13;

// Matched by position with the grelhas arrays of GuardarDefinicoes and CarregarDefinicoes: L is
// LinhasGridView, CL CustosLinhasGrid, CD CustosDocGrid. The parts end up in file names, so
// changing one leaves the layouts already stored unread.
const char* const kPartesGrelhas[] = {"L", "CL", "CD"};

} // namespace

TOrcamentosForm::TOrcamentosForm(TMyDM& dm, QWidget* parent, const Lado& lado)
    : TDocBaseForm(dm, parent), m_lado(lado) {
    ModoClientes = lado.clientes;
    HelpContext = lado.acesso;
    FormTitle = QString::fromUtf8(lado.titulo);
    TipoDocumento = tdOrcamentos;
    setWindowTitle(FormTitle);
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    _SaveDocActive = _SetTipoDocActive = _SkipDocActive = false;
    // Budgets post nothing to stock, current accounts or banks.
    for (QAction* a : {btnSaveToBancos, btnSaveToStocks, btnSaveToCC}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    AdjudicarButton = new QAction(QStringLiteral("&Adjudicar"), this);
    AdjudicarButton->setObjectName(QStringLiteral("AdjudicarButton"));
    AdjudicarButton->setEnabled(false);
    connect(AdjudicarButton, &QAction::triggered, this, [this] { AdjudicarOrcamento(); });
    AccoesMenu->insertAction(btnSaveToObras, AdjudicarButton);
    btnSaveToObras->setEnabled(false);
    // The header strip in the budget's words.
    const std::pair<const char*, const char*> legendas[] = {{"lblTituloTipo", "Tipo de Documento"},
                                                            {"lblTituloNumero", "Nº do Documento"},
                                                            {"lblTituloData", "Data de Emissão"},
                                                            {"lblTituloEstado", "Estado"},
                                                            {"lblTituloSerie", "Série"},
                                                            {"lblTituloTotal", "Total na Moeda"}};
    for (const auto& [nome, texto] : legendas)
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->setText(QString::fromUtf8(texto));
    lblTituloTotal = findChild<QLabel*>(QStringLiteral("lblTituloTotal"));
    CriarPaginas();
    CriarCabecalho();
    CriarGrelhas();
    CriarBarraLinhas();
    CriarPaginaVersoes();
    connect(deData, &QDateEdit::dateChanged, this, [this] { DataAlterada(); });
}

TOrcamentosForm::~TOrcamentosForm() {
    // The grids go with the children: the focus they leave is not followed any more.
    disconnect(qApp, nullptr, this, nullptr);
    // Done here because this class's members are still alive in its own destructor; when the
    // base's runs they are gone.
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
    Desbloquear();
}

TDocumento* TOrcamentosForm::CriarDocumento() {
    Orcamento = new TOrcamento(DataModule());
    return Orcamento;
}

// One layout file per user, grid and side, the last digit being the side: 0 for customers, 1 for
// suppliers. Part CL of the customers' editor gives a name ending in _ORCLinhasGridCL0.ini.
QString TOrcamentosForm::GetGridIniFile(int userId, const QString& parte) const {
    return DataModule().GetUserDefsPath(userId) + QStringLiteral("_ORCLinhasGrid") + parte +
           (ModoClientes ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral(".ini");
}

// ---------------------------------------------------------------- the user's settings

void TOrcamentosForm::GuardarDefinicoes(int userId) {
    // A negative id, such as the one _LastUser starts with, has no settings to store.
    if (userId < 0) return;
    kv::ui::TDBGrid* grelhas[] = {LinhasGridView, CustosLinhasGrid, CustosDocGrid};
    for (int i = 0; i < 3; ++i)
        kv::ui::SaveBandedViewToIni(grelhas[i],
                                    GetGridIniFile(userId, QString::fromLatin1(kPartesGrelhas[i])));
    const QString ficheiro = DataModule().GetUserIniFile(userId);
    const QString seccao = QString::number(HelpContext);
    {
        // The ini object is written out and destroyed within this block, before SaveFontToIni
        // works on the same file.
        kv::TMyIniFile ini(ficheiro);
        if (Documento) ini.WriteString(seccao, QStringLiteral("TipoDoc"), Documento->TipoDoc());
        ini.UpdateFile();
    }
    kv::SaveFontToIni(ficheiro, seccao, LinhasGridView->font());
}

void TOrcamentosForm::CarregarDefinicoes(int userId) {
    kv::ui::TDBGrid* grelhas[] = {LinhasGridView, CustosLinhasGrid, CustosDocGrid};
    for (int i = 0; i < 3; ++i)
        kv::ui::LoadBandedViewFromIni(grelhas[i],
                                      GetGridIniFile(userId, QString::fromLatin1(kPartesGrelhas[i])));
    // GuardarDefinicoes stores the font of the lines grid alone, and here it goes to all three
    // grids. f starts from the window's font, so there is one to apply in any case.
    QFont f = font();
    kv::LoadFontFromIni(DataModule().GetUserIniFile(userId), QString::number(HelpContext), f);
    LinhasGridView->setFont(f);
    CustosLinhasGrid->setFont(f);
    CustosDocGrid->setFont(f);
    // The supplier's budget never shows the cost bands, whatever a layout says.
    if (!ModoClientes) EsconderBandasDeCusto();
}

// ---------------------------------------------------------------- opening

bool TOrcamentosForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    if (!FilesOpened) {
        if (!OpenFiles()) {
            close();
            return false;
        }
        // The list of disconnecting closures doubles as the mark that the wiring was done; wiring
        // twice would handle each change twice.
        if (m_desligar.isEmpty()) {
            LigarCabecalho();
            LigarGrelhas();
            LigarEntradaLinhas();
            LigarEvolucao();
        }
        LegendasCamposUtilizador();
    }
    // The user's types of the side, as they are now: none, nothing to issue here.
    if (!isVisible() && !DataModule().Guard([this] {
            // Closing and reopening fetches the types afresh, but only while the window is hidden:
            // a visible one keeps the types it has open.
            Tabelas->TiposDoc->close();
            Tabelas->TiposDoc->open();
        }))
        return false;
    if (Tabelas->TiposDoc->isEmpty()) {
        AvisarSemTiposDoc(ModoClientes ? QString::fromUtf8("orçamentos a clientes")
                                       : QString::fromUtf8("orçamentos de fornecedores"),
                          QString::fromUtf8("orçamentos"));
        close();
        return false;
    }
    if (TrocarUtilizador()) {
        PreencherFormularios(kTipoRelatorioOrcamentos);
    }
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

void TOrcamentosForm::SetupNavigationDefs() {
    // The base binds the four moves; the master is the kit's key query with the version.
    TDocBaseForm::SetupNavigationDefs();
}

void TOrcamentosForm::InicializarNovoDocumento(bool ALimparLinhas) {
    if (!Documento || !Tabelas) return;
    // The lock on the version shown so far is released first, as the window is about to leave it.
    Desbloquear();
    m_emUso = m_soConsulta = false;
    kv::FibDataSet* m = Tabelas->Master;
    {
        // Header and lines controls stay still until this block ends, so the reset shows as one
        // change; the steps after the block run with them awake.
        kv::ControlsDisabled cabecalhoParado(*m), linhasParadas(*Tabelas->MemLinhas);
        try {
            if (m->isEditing()) m->cancel();
        } catch (const std::exception&) {
        }
        kv::DataSet* t = Tabelas->TiposDoc;
        kv::DataSet* u = Tabelas->Users;
        const auto user = [&](const char* c) {
            return u && u->active() && u->value(QString::fromLatin1(c)).toBool();
        };
        const TDireitosDoc direitos = DireitosDoc(t, u);
        _Doc_ROS = t->value(QStringLiteral("DOC_ROS")).toBool();
        _User_PAI = direitos.Iva;
        _User_VAC = user("DOC_VAC") || t->value(QStringLiteral("IGNORA_CHECK_PRECO_VENDA")).toBool();
        _User_PAP = direitos.Precos;
        _Doc_PFD = direitos.Descontos;
        // A new budget keeps the works of the one shown before and has no entity.
        const QVariant obra = Documento->Obra();
        if (!Documento->NovoDocumento(ALimparLinhas))
            kv::ReportError(QStringLiteral("Ocorreu um erro ao inicializar um novo documento."));
        try {
            // The works' own customer does not follow here: a new budget has no entity.
            const bool reagia = m_reagindo;
            // Raised so that setting the works does not bring in their customer. Fim puts back the
            // value found, not plain false, also on an exception, so a call made with the flag
            // already up leaves it up.
            m_reagindo = true;
            struct Fim {
                bool& r;
                bool antes;
                ~Fim() { r = antes; }
            } fim{m_reagindo, reagia};
            Documento->SetEntidade(QVariant());
            Documento->SetObra(obra);
            // The header row holds the entity and the works as well as the engine, so it is
            // written too when it is in edit.
            if (m->isEditing()) {
                m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
                m->setValue(QStringLiteral("OBRA_ID"), obra);
            }
        } catch (const std::exception&) {
        }
        // The rights gathered above become column locks: with _Doc_PFD false, for example, all
        // three discount columns are read-only.
        LinhasGridView->setColumnReadOnly(QStringLiteral("Iva"), !_User_PAI);
        LinhasGridView->setColumnReadOnly(QStringLiteral("Preco"), !_User_PAP);
        for (const char* d : {"Desconto_1", "Desconto_2", "Desconto_3"})
            LinhasGridView->setColumnReadOnly(QString::fromLatin1(d), !_Doc_PFD);
    }
    LimparTextos();
    // A new budget starts on an empty sheet.
    CarregarFolhaCalculo();
    FormatosDosTotais();
    // -1 is the state of a budget not yet stored: editable, but with no preview and no auxiliary
    // tables.
    EnableDoc(-1);
    // Cleared after the defaults are in, so that filling the new sheet does not count as the
    // user's change.
    Documento->SetIsModified(false);
    MostrarCabecalho();
}

// A key without a version opens version A.
bool TOrcamentosForm::ShowDoc(const TDocKey& AChave) {
    return ShowDoc(AChave.TipoDoc, AChave.Serie,
                   AChave.Versao.isEmpty() ? QStringLiteral("A") : AChave.Versao, AChave.Numero, AChave.Ano);
}

// Opens a stored version after a chain of checks, each failure answering false: the access right,
// the series, the existence of the key. They come before the edit in progress is cancelled, so a
// mistyped key does not cost the user that edit.
bool TOrcamentosForm::ShowDoc(const QString& TDoc, const QString& SDoc, const QString& VDoc, int NDoc,
                              int ADoc) {
    if (!UserAcessos().Acede(HelpContext)) return false;
    SaveAno = 0;
    _SaveDocActive = _SkipDocActive = _SearchProdutosActive = _ProdutoChangedActive = false;
    if (!VerificarSerie(SDoc)) return false;
    const TDocKind* kind = TDocKind::Of(tdOrcamentos, ModoClientes ? teCliente : teFornecedor);
    bool existe = false;
    if (!DataModule().Guard([&] {
            kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
            kv::db::StoredProc sp(tr, kind->ProcLocalizar);
            sp.setParam(QStringLiteral("TIPO"), TDoc);
            sp.setParam(QStringLiteral("ANO"), ADoc);
            sp.setParam(QStringLiteral("SERIE"), SDoc);
            sp.setParam(QStringLiteral("NUMERO"), NDoc);
            sp.setParam(QStringLiteral("VERSAO"), VDoc);
            sp.execute();
            // The procedure may give no row or a row whose ID is null; both mean that the key does
            // not exist.
            existe = sp.hasRow() && !sp.output(QStringLiteral("ID")).isNull();
        }))
        return false;
    if (!existe) {
        kv::ReportWarning(QString::fromUtf8("O documento que indicou não existe!"));
        return false;
    }
    if (Tabelas) Tabelas->Master->cancel();
    if (!InitiateDlg(TDoc, SDoc)) return false;
    // InitiateDlg answers only that the window is ready. The type and series it ended on are
    // compared with those asked for, or the number could be looked up in another series.
    if (Documento->TipoDoc() != TDoc || Documento->Serie() != SDoc) return false;
    AbrirMaster(NDoc, ADoc, VDoc);
    DoAfterSkipDoc();
    ActualizarCabecalho();
    show();
    raise();
    activateWindow();
    return true;
}

// ---------------------------------------------------------------- the version shown

QString TOrcamentosForm::SqlBloqueio() const {
    // Only this version's row: another version of the budget stays free for others.
    return BudgetsSql("OrcEditor.Bloquear");
}

void TOrcamentosForm::LimparEstadoDeLeitura() {
    m_soConsulta = false;
}

// Returns a guard for the caller to hold during the reading. shared_ptr<void> hides the type but
// still runs ~Silencio when the last copy goes, on an exception too. Until then the four grids do
// not repaint and the controls of the four memory tables stay still.
std::shared_ptr<void> TOrcamentosForm::SilenciarLeitura() {
    // The grids follow once, when the version is in memory: nothing runs per row.
    struct Silencio {
        QList<kv::ui::TDBGrid*> grelhas;
        kv::ControlsDisabled linhas, custos, indirectos, ivas;
        Silencio(const QList<kv::ui::TDBGrid*>& g, TDocTables& t)
            : grelhas(g), linhas(*t.MemLinhas), custos(*t.MemCustosLinhas), indirectos(*t.MemCustosDoc),
              ivas(*t.MemIvas) {
            for (kv::ui::TDBGrid* w : grelhas) w->setUpdatesEnabled(false);
        }
        // The body runs before the members are destroyed, so the grids take updates again first
        // and the tables release their controls after, when the refresh can be painted.
        ~Silencio() {
            for (kv::ui::TDBGrid* w : grelhas) w->setUpdatesEnabled(true);
        }
    };
    return std::make_shared<Silencio>(
        QList<kv::ui::TDBGrid*>{LinhasGridView, CustosLinhasGrid, CustosDocGrid, IvasGrid}, *Tabelas);
}

void TOrcamentosForm::LerDocumento() {
    kv::FibDataSet* m = Tabelas->Master;
    CarregarTextos();
    // The version is read into the memory tables first (writable for the load,
    // whatever the mode shown before), then held and put in edit when it is open.
    for (kv::MemTable* t : {Tabelas->MemLinhas, Tabelas->MemCustosLinhas, Tabelas->MemCustosDoc})
        if (t) t->setReadOnly(false);
    // Master must already stand on the version's row, since entity and works are taken from it.
    // Both are set before taxes, lines and costs are loaded.
    Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    Documento->LoadIvas();
    Documento->LoadLinhas();
    Documento->LoadCustos();
}

bool TOrcamentosForm::PodeSerBloqueado() {
    // A version not read whole is only to be looked at: saving it would lose what was
    // not read.
    if (!Documento->IsLoadIncompleto()) return true;
    // Refusing the lock is not enough: the mark also keeps EnableDoc from making the version
    // editable.
    m_soConsulta = true;
    return false;
}

void TOrcamentosForm::LeituraFalhou(int AEstado) {
    m_soConsulta = true;
    LargarDocumentoMalLido(AEstado);
}

void TOrcamentosForm::MostrarDocumentoLido() {
    MostrarCabecalho();
}

// Maps the state to what the window allows. -1 (not stored) and 0 are editable unless the window
// is consult-only, and 1 and 2 are shown locked. Any number outside -1 to 2 only switches editing
// off and refreshes the header, leaving the commands as they were.
void TOrcamentosForm::EnableDoc(int AEstado) {
    if (AEstado < -1 || AEstado > 2) {
        // Blocked: the controls stay as they are; nothing typed into it is kept.
        DefinirEditavel(false);
        ActualizarCabecalho();
        return;
    }
    const bool editavel = (AEstado == -1 || AEstado == 0) && !SoConsulta();
    DefinirEditavel(editavel);
    ModoEdicao(editavel);
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    ActualizarComandosLinhas();
    PreviewButton->setEnabled(AEstado != -1);
    kv::FibDataSet* m = Tabelas->Master;
    const bool guardado = m->active() && !m->isEmpty() && AEstado != -1;
    // A closed version offers one of two commands. With ESTADO 1, not in use and ADJUDICADO false,
    // "Adjudicar" is on and the works command off; once ADJUDICADO is true they swap. While the
    // version is editable or in use both are off.
    const bool fechado = !editavel && guardado && m->value(QStringLiteral("ESTADO")).toInt() == 1 && !m_emUso;
    const bool adjudicado = guardado && m->value(QStringLiteral("ADJUDICADO")).toBool();
    AdjudicarButton->setEnabled(fechado && !adjudicado);
    btnSaveToObras->setEnabled(fechado && adjudicado);
    const bool generico =
        editavel && ModoClientes && Tabelas->TiposDoc->value(QStringLiteral("DOC_ACG")).toBool();
    btnClienteGenerico->setVisible(generico);
    btnClienteGenerico->setEnabled(generico);
    // A budget never stored has no notes, attachments or follow-up yet.
    SetAuxTablesActive(AEstado != -1);
    AbrirVersoes();
    ActualizarCabecalho();
}

// Lines and costs are locked twice, on the grids and on the memory tables beneath, so writes that
// do not come from typing are held too. That is why LerDocumento lifts the tables' lock before
// loading.
void TOrcamentosForm::ModoEdicao(bool editavel) {
    for (kv::ui::TDBGrid* g : {LinhasGridView, CustosLinhasGrid, CustosDocGrid}) g->setReadOnly(!editavel);
    for (kv::MemTable* t : {Tabelas->MemLinhas, Tabelas->MemCustosLinhas, Tabelas->MemCustosDoc})
        if (t) t->setReadOnly(!editavel);
    Texto1->setReadOnly(!editavel);
    Texto2->setReadOnly(!editavel);
    ActualizarBarraTextos();
    // The works of a stored version may be changed in every version at once.
    const bool obraForaDeEdicao = !SoConsulta() && Tabelas->Master->active() && !Tabelas->Master->isEmpty();
    ObraEdit->setEnabled(editavel || obraForaDeEdicao);
    // Editors are switched one by one: in Qt a disabled parent disables its children, and ObraEdit
    // may have to stay usable while the rest of the page is locked.
    QList<QWidget*> editores = tsCabecalho->findChildren<QWidget*>();
    editores << deData << EntidadeField->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(editores)) {
        if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w) &&
            !qobject_cast<QComboBox*>(w) && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QPlainTextEdit*>(w))
            continue;
        // The totals are shown, never typed into; "Cliente Genérico" follows the type.
        if (w == btnClienteGenerico || w->property("soLeitura").toBool()) continue;
        // The follow-up is the budget's, written whatever the version's state.
        if (tsEvolucao->isAncestorOf(w)) continue;
        // In a closed version that is stored and not consult-only, editavel is false but
        // obraForaDeEdicao true, so the works field and its inner widgets stay on while the other
        // editors go off.
        const bool ligado = editavel || ((ObraEdit->isAncestorOf(w) || w == ObraEdit) && obraForaDeEdicao);
        // A bound editor is kept disabled by its binder, which would enable it again.
        MasterBinder->setLocked(w, !ligado);
        w->setEnabled(ligado);
    }
}

QString TOrcamentosForm::TextoDoEstado() const {
    return m_emUso ? QStringLiteral("!!EM USO!!") : TDocBaseForm::TextoDoEstado();
}

QString TOrcamentosForm::TextoDoNumero() const {
    // Number and version are joined by a dot: NUMERO 125 with VERSAO B gives 125.B.
    kv::FibDataSet* m = Tabelas->Master;
    return m->value(QStringLiteral("NUMERO")).toString() + QLatin1Char('.') +
           m->value(QStringLiteral("VERSAO")).toString();
}

bool TOrcamentosForm::Editavel() const {
    // The order matters: Tabelas is tested before Master is reached, and Documento before its
    // state is asked.
    return Tabelas && Tabelas->Master->active() && Tabelas->Master->isEditing() && !SoConsulta() &&
           Documento && !Documento->IsDocEstadoLocked();
}

// ---------------------------------------------------------------- closing

void TOrcamentosForm::FecharJanela() {
    // A close asked for while a save is running is ignored.
    if (_SaveDocActive) return;
    if (HasUnsavedChanges()) {
        // A no leaves the window open with the changes; after a yes they are dropped first, and
        // then the window closes.
        if (!kv::AskConfirm(QString::fromUtf8("Quer Cancelar e perder as alterações?"))) return;
        DiscardChanges();
    }
    close();
}

void TOrcamentosForm::showEvent(QShowEvent* e) {
    TDocBaseForm::showEvent(e);
    // Hidden again at each showing, after the base's own work, in case the bands came back since
    // the constructor.
    if (!ModoClientes) EsconderBandasDeCusto();
}

// ---------------------------------------------------------------- the two editors

namespace {
// In the order of Lado: customers or not, access number, title, window key. Registration and
// getter both take the key from here, so the two cannot drift apart.
const TOrcamentosForm::Lado kCli{true, kAcessoOrcamentosCli, "EMISSÃO DE ORÇAMENTOS A CLIENTES",
                                 "CreateOrcamentosCliForm"};
const TOrcamentosForm::Lado kFor{false, kAcessoOrcamentosFor, "REGISTO DE ORÇAMENTOS DE FORNECEDORES",
                                 "CreateOrcamentosForForm"};
} // namespace

TOrcamentosCliForm::TOrcamentosCliForm(TMyDM& dm, QWidget* parent) : TOrcamentosForm(dm, parent, kCli) {
    setObjectName(QStringLiteral("TOrcamentosCliForm"));
}

// Built as the full editor and then cut down. The cost controls go on existing, hidden and
// disabled, because shared code still uses them, as ModoEdicao does with the cost grids.
TOrcamentosForForm::TOrcamentosForForm(TMyDM& dm, QWidget* parent) : TOrcamentosForm(dm, parent, kFor) {
    setObjectName(QStringLiteral("TOrcamentosForForm"));
    // A supplier's budget is what the supplier asks: no cost breakdown of ours.
    pcMain->setTabVisible(pcMain->indexOf(tsCustosIndirectos), false);
    tsCustosIndirectos->setEnabled(false);
    pcMain->setTabVisible(pcMain->indexOf(tsAnalise), false);
    tsAnalise->setEnabled(false);
    pcMain->setTabVisible(pcMain->indexOf(tsTextos), false);
    tsTextos->setEnabled(false);
    CustosLinhasGrid->hide();
    CustosLinhasGrid->setEnabled(false);
    // The grid may sit in a panel of its own or directly in the splitter. The splitter is never
    // hidden here, since everything else in it would go too.
    if (QWidget* painel = CustosLinhasGrid->parentWidget(); painel && painel != CustosSplitter)
        painel->hide();
    btnCambio->hide();
    // Without the menu the button acts on a plain click, and both texts name the one recalculation
    // left.
    btnRecalcular->setMenu(nullptr);
    btnRecalcular->setPopupMode(QToolButton::DelayedPopup);
    RecalcularSemCIButton->setText(QStringLiteral("Recalcular documento"));
    btnRecalcular->setText(QStringLiteral("Recalcular documento"));
    EsconderBandasDeCusto();
}

TOrcamentosCliForm* GetOrcamentosCliForm() {
    return qobject_cast<TOrcamentosCliForm*>(EnsureRegisteredWindow(QString::fromLatin1(kCli.chaveJanela)));
}

TOrcamentosForForm* GetOrcamentosForForm() {
    return qobject_cast<TOrcamentosForForm*>(EnsureRegisteredWindow(QString::fromLatin1(kFor.chaveJanela)));
}

// Has to run before the two getters are of use, since they look the windows up by the keys
// registered here.
void RegisterOrcamentosForms() {
    RegisterDocEditorWindow<TOrcamentosCliForm>(QString::fromLatin1(kCli.chaveJanela), tdOrcamentos,
                                                TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TOrcamentosForForm>(QString::fromLatin1(kFor.chaveJanela), tdOrcamentos,
                                                TDocEditorRegistry::Suppliers);
}
