/*
 * Runs the shared invoicing editor through opening, showing, saving, printing and posting a
 * document; six small subclasses differ only in the Familia record they pass to the common
 * constructor. The widgets are built in the constructor, and InitiateDlg binds them once the
 * tables are open. Tabelas holds the data sets and Documento the engine working on them, so a save
 * first brings everything typed into those data sets, then checks it, then gives up the lock and
 * writes. What a closing save or later posting achieved stays in m_lancamentos. The Ensure
 * functions find each window by the same key that RegisterDocFact registers it under.
 */
#include "invoicing/windows/DocFactForm.h"

#include "documents/engine/ReabrirDocs.h"

#include "core/common/engine/MasterDetail.h"
#include "platform/ui/LookupField.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "documents/engine/ReabrirDocs.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/DireitosDoc.h"
#include "invoicing/engine/RegrasLinhas.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/NumericEditForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The report kind of the commercial documents.
constexpr int kTipoRelatorioDocumentos = 11;

} // namespace

// Copies the family into the base's fields before any page is built, because CriarCabecalho reads
// ModoClientes to decide which fields and tabs a customer's document gets. Nothing here touches a
// table: data is bound later, in InitiateDlg. m_familia is a copy whose text pointers refer to
// string literals, so it does not depend on the caller's record staying alive.
TDocFactForm::TDocFactForm(TMyDM& dm, QWidget* parent, const Familia& familia)
    : TDocBaseForm(dm, parent), m_familia(familia) {
    ModoClientes = familia.clientes;
    HelpContext = familia.acesso;
    FormTitle = QString::fromUtf8(familia.titulo);
    FicheiroGrelha = QString::fromLatin1(familia.ficheiroGrelha);
    TipoDocumento = familia.categoria;
    NovoMantemObra = true;
    setWindowTitle(FormTitle);
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    // No bank posting from this editor.
    btnSaveToBancos->setVisible(false);
    btnSaveToBancos->setEnabled(false);
    ImportLinhasExcelButton = new QAction(QStringLiteral("Importar Linhas de Excel"), this);
    connect(ImportLinhasExcelButton, &QAction::triggered, this, [this] { btnImportLinhasExcelClick(); });
    AccoesMenu->insertAction(btnUpdateToSync, ImportLinhasExcelButton);
    // "Ligação a outros Documentos": each button links its category.
    LigarDocMenu = new QMenu(QString::fromUtf8("Ligação a outros Documentos"), this);
    LigarDocMenu->setObjectName(QStringLiteral("LigarDocMenu"));
    // Builds one menu entry per category. The category is captured by value, since the parameter
    // is gone by the time the action fires; capturing it by reference would leave the handler
    // reading a dead variable. The same category is kept as a number in the "tag" property.
    const auto ligar = [this](const QString& texto, TTipoDocumento categoria) {
        auto* a = new QAction(texto, this);
        a->setProperty("tag", int(categoria));
        connect(a, &QAction::triggered, this, [this, categoria] { ImportEncomendasBtnClick(categoria); });
        LigarDocMenu->addAction(a);
        return a;
    };
    LigarEncomendasBtn = ligar(QStringLiteral("Ligar a Encomendas"), tdEncomendas);
    LigarFacturacaoBtn = ligar(QString::fromUtf8("Ligar a Facturação"), tdVendasCompras);
    LigarOrcamentosBtn = ligar(QString::fromUtf8("Ligar a Orçamentos"), tdOrcamentos);
    LigarGuiasBtn = ligar(QStringLiteral("Ligar a Guias de Remessa"), tdGuiasRemessa);
    LigarDiversosBtn = ligar(QStringLiteral("Ligar a Documentos Diversos"), tdDiversos);
    LigarAutosBtn = ligar(QString::fromUtf8("Ligar a Autos de Medição"), tdMedicoes);
    LigarDocMenu->setIcon(kv::ui::ImageList::glyphIcon(
        QString::fromUtf8("⇄"), kv::ui::ImageList::colourFor(QStringLiteral("Ligar")), 32));
    // insertMenu places the submenu before ImportLinhasButton, just as the Excel action was placed
    // before btnUpdateToSync, so the position in AccoesMenu depends on those base actions already
    // being in it.
    AccoesMenu->insertMenu(ImportLinhasButton, LigarDocMenu);
    TOpcoesLinhas opcoes;
    opcoes.precosArtigo = opcoes.numSeries = true;
    // The lines come before the header here, and the date handler is connected last.
    // CriarCabecalho passes tsLinhas to LigarPaginasDocumento, and ActualizarCamposUtilizador
    // later needs LinhasGridView as well.
    CriarLinhas(opcoes);
    CriarMargem();
    CriarCabecalho();
    PaginaLinhas = tsLinhas;
    // After the data binder wrote the new date into the master.
    connect(deData, &QDateEdit::dateChanged, this, [this] { DataAlterada(); });
}

TDocFactForm::~TDocFactForm() = default;

// ---------------------------------------------------------------- opening

bool TDocFactForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    // Prepares the window for use and may be called again on a window already open. The binding
    // steps run only while FilesOpened is false, because LigarCabecalho adds a field-change
    // handler to the master and a second pass would make each change react twice. The steps after
    // that run on each call, as the user or the company's settings may differ. When the files
    // cannot be opened the window closes and the caller gets false.
    setWindowTitle(FormTitle);
    if (!FilesOpened) {
        if (!OpenFiles()) {
            close();
            return false;
        }
        // Aggregates typed in a line bring their components; the lines follow the rules.
        Entrada->CompostosExpandidos = TipoCompostoBit(tcAgregado);
        LigarLinhas();
        LigarCoresLinhas();
        LigarCabecalho();
    }
    if (TrocarUtilizador()) PreencherFormularios(kTipoRelatorioDocumentos);
    ActualizarVisibilidadeLucro();
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    // The company's names of the user fields as they are now, over what a stored layout kept.
    ActualizarCamposUtilizador();
    return true;
}

void TDocFactForm::AntesDoNovoDocumento() {
    // The line rules hold their own copies of these two user settings, so they are renewed before
    // each new document; otherwise the rules would go on with the values of an earlier user.
    // Regras may still be null, and then there is nothing to renew.
    if (Regras) {
        Regras->User_MSN = _User_MSN;
        Regras->User_VAC = _User_VAC;
    }
}

void TDocFactForm::MostrarNovoDocumento() {
    MostrarCabecalho();
    ActualizarCabecalho();
    // Nothing of the document shown before: its margin and its last line's stock.
    ActualizarMargemPercent();
    UpdateStocksCaption();
}

// ---------------------------------------------------------------- a stored document

void TDocFactForm::LerDocumento() {
    // The entity and the works are given to the engine before any detail is loaded. The loads run
    // in sequence inside one try: if LoadGrelhas throws, the taxes and lines already read stay,
    // while serial numbers and lots are not read. The error is reported and the method returns
    // normally, so a caller cannot tell from it that the document is incomplete.
    kv::FibDataSet* m = Tabelas->Master;
    Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    try {
        Documento->LoadIvas();
        Documento->LoadLinhas();
        Documento->LoadGrelhas();
        Documento->LoadNumSeries();
        Documento->LoadLotes();
    } catch (const std::exception&) {
        kv::ReportError(QStringLiteral("Ocorreu um erro ao carregar detalhes do documento!"));
    }
}

void TDocFactForm::MostrarDocumentoLido() {
    MostrarCabecalho();
    ActualizarCabecalho();
}

void TDocFactForm::EnableDoc(int AEstado) {
    // Import and linking are switched off before the state is looked at, so a state outside -1 to
    // 2 leaves both disabled and the other controls as they were. Within the range, -1 means no
    // document to preview or annotate, and 1 is the closed state that opens the posting buttons.
    ImportLinhasButton->setEnabled(false);
    LigarDocMenu->setEnabled(false);
    ActualizarCabecalho();
    // Only a new or an open document held by this editor takes changes.
    const bool editavel = DocEditavel(AEstado);
    if (AEstado < -1 || AEstado > 2) return;
    ActualizarEdicaoLinhas();
    ImportLinhasButton->setEnabled(editavel);
    LigarDocMenu->setEnabled(editavel);
    deData->setEnabled(editavel);
    EntidadeField->setEnabled(editavel);
    ObraField->setEnabled(editavel);
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    EliminarTodasLinhasButton->setEnabled(editavel);
    PreviewButton->setEnabled(AEstado != -1);
    bsiPVPArtigo->setEnabled(editavel && _User_PAP);
    const bool fechado = AEstado == 1;
    btnSaveToStocks->setEnabled(fechado);
    btnSaveToObras->setEnabled(fechado);
    // Stocks and works depend on the closed state alone, but the current account also depends on
    // CC_OK in the master. For that reason the decision is left to ActualizarBotaoLancarCC, which
    // reads the stored record instead of AEstado.
    if (fechado)
        ActualizarBotaoLancarCC();
    else
        btnSaveToCC->setEnabled(false);
    // A generic customer needs three things together: a document that can be edited, the
    // customers' side, and a document type whose DOC_ACG is set. For any other document the button
    // is hidden as well as disabled.
    const bool generico =
        editavel && ModoClientes && Tabelas->TiposDoc->value(QStringLiteral("DOC_ACG")).toBool();
    btnClienteGenerico->setVisible(generico);
    btnClienteGenerico->setEnabled(generico);
    meMoradaEntrega->setReadOnly(!editavel);
    lcbMoradasEntrega->setEnabled(editavel);
    btnLimparMorada->setEnabled(editavel);
    ActivarAnexosNotas(AEstado != -1);
}

// ---------------------------------------------------------------- the date

bool TDocFactForm::ValidateDate(const QDateTime& ADate, QString& AErrorText) {
    // The base check runs first so that its text can be overwritten below. The limit is three days
    // ahead of this computer's date: today plus three passes, today plus four is refused. An
    // invalid date skips the limit and gets the base's answer.
    const bool mesmoAno = TDocBaseForm::ValidateDate(ADate, AErrorText);
    // A later date's message stands for both when both apply.
    if (ADate.isValid() && ADate.date() > QDate::currentDate().addDays(3)) {
        AErrorText =
            QStringLiteral("Não pode alterar a data do documento para uma data posterior à data do sistema!");
        return false;
    }
    return mesmoAno;
}

// ---------------------------------------------------------------- lines and stock

void TDocFactForm::keyPressEvent(QKeyEvent* e) {
    // Ctrl+F5 puts stock back through ReverterStock, except while a save is running. The key is
    // consumed in both cases and does not reach the base's handling.
    if (e->key() == Qt::Key_F5 && (e->modifiers() & Qt::ControlModifier)) {
        if (!_SaveDocActive) ReverterStock();
        return;
    }
    TDocBaseForm::keyPressEvent(e);
}

// ---------------------------------------------------------------- saving and what comes later

bool TDocFactForm::ValidarDocumento(bool AFechar, bool AMostrar) {
    QStringList falhas;
    try {
        // The leading :: is needed, because inside this class the plain name means this member,
        // which takes other arguments. The engine returns one text per irregularity, and an empty
        // list means the document may be saved. An exception counts as a failed check and is
        // reported even when AMostrar is false; AMostrar only governs the list of irregularities.
        falhas = ::ValidarDocumento(*Documento, {AFechar, ModoClientes, QDate::currentDate()});
    } catch (const std::exception& e) {
        kv::ReportError(
            QString::fromUtf8("Não foi possível validar o documento:\n%1").arg(kv::ui::ErrorText(e)));
        return false;
    }
    if (falhas.isEmpty()) return true;
    if (AMostrar)
        kv::ValidationBox(QString::fromUtf8(kIrregularidadesTitulo), falhas,
                          QString::fromUtf8(kIrregularidadesInstrucao),
                          QString::fromUtf8(kIrregularidadesRodape));
    return false;
}

bool TDocFactForm::NumeracaoManual() const {
    // A certified document is numbered by its counter whatever the type says.
    return Tabelas->TiposDoc->value(QStringLiteral("NUMERADOR_MANUAL")).toBool() &&
           !Documento->IsDocCertificado();
}

bool TDocFactForm::PedirNumeroManual() {
    kv::FibDataSet* m = Tabelas->Master;
    for (;;) {
        // The dialog opens with the last number typed in this editor, starting at 0. That number
        // is remembered before the duplicate check, so after a refusal the user corrects it
        // instead of typing it again. Suppose 120 is typed and exists: the error shows, the dialog
        // returns with 120, and 121 is then written to NUMERO. Cancelling, or a failed lookup,
        // returns false and leaves NUMERO untouched. The lookup runs only for numbers above zero.
        int numero = m_ultimoNumeroManual;
        if (!EnsureNumericEditForm()->Execute(numero, QString::fromUtf8("Número do Documento"))) return false;
        m_ultimoNumeroManual = numero;
        bool existe = false;
        if (!DataModule().Guard([&] { existe = numero > 0 && Documento->CheckDocumentoExiste(numero); }))
            return false;
        if (existe) {
            kv::ReportError(
                QString::fromUtf8("Um documento com o mesmo número já existe! Indique outro número."));
            continue;
        }
        m->setValue(QStringLiteral("NUMERO"), numero);
        return true;
    }
}

bool TDocFactForm::GravarDocumento(bool AFechar, bool AProcessar) {
    kv::FibDataSet* m = Tabelas->Master;
    // Pending edits of the header and of the line being typed.
    MasterBinder->flush();
    // Typed text travels from the cell editor to the line record, then through post into
    // MemLinhas, and only then into the calculation. Each step feeds the next: without the commit
    // or the post, the check and the save would work on the line as it was before the last edit. A
    // line in edit with nothing changed is not posted.
    LinhasGridView->commitEditor();
    kv::MemTable* l = Tabelas->MemLinhas;
    if (!DataModule().Guard([&] {
            if (l->isEditing() && l->modified()) l->post();
            Documento->CalcularDocLinhas(_Doc_ROS);
        }))
        return false;
    if (!ValidarDocumento(AFechar, true)) return false;
    // The issuer's check concerns closing only, so a document kept open is saved without it. It
    // comes before the dialogs, so the user is not asked for a confirmation or a number for a
    // document that cannot be closed.
    if (AFechar && !Documento->CheckEmissorCertificado()) return false;
    // Both answers are taken now, while the master is still in Insert. They cannot be worked out
    // after the save, which may have moved the master out of that state.
    const bool novo = m->state() == kv::DataSetState::Insert;
    const bool manual = novo && NumeracaoManual();
    if (novo) {
        // Confirmation is asked only for new documents and only when DOC_CONFIRMA is set; a
        // configuration that is absent or not open counts as not set. Declining it, or cancelling
        // the number dialog, leaves before the lock is given up and before anything is written.
        kv::DataSet* cfg = Tabelas->CfgGeral;
        if (cfg && cfg->active() && cfg->value(QStringLiteral("DOC_CONFIRMA")).toBool() &&
            !EnsureDocConfirmForm()->Execute(
                Tabelas->TiposDoc->value(QStringLiteral("DESIGNACAO")).toString()))
            return false;
        if (manual && !PedirNumeroManual()) return false;
    }

    // From here on, leaving by any path must clear this flag, which also keeps Ctrl+F5 from
    // reverting stock in the middle of a save.
    _SaveDocActive = true;
    // The header and the line view follow once, when the save is over.
    kv::ControlsDisabled linhasParadas(*l), cabecalhoParado(*m);
    LinhasGridView->setUpdatesEnabled(false);
    // Undoes the flag and the frozen grid when the method ends, by return or by exception. It is
    // declared after the two ControlsDisabled objects and is therefore destroyed before them, so
    // the grid accepts updates again by the time the data sets resume notifying their controls.
    struct Fim {
        TDocFactForm* f;
        ~Fim() {
            f->_SaveDocActive = false;
            f->LinhasGridView->setUpdatesEnabled(true);
        }
    } fim{this};
    // The field is looked up first because the master may not carry it. The number is stored in
    // capitals, so "ft 12/a" becomes "FT 12/A".
    if (m->findField(QStringLiteral("NUMERO_ORIGEM")))
        m->setValue(QStringLiteral("NUMERO_ORIGEM"),
                    m->value(QStringLiteral("NUMERO_ORIGEM")).toString().toUpper());
    m->setValue(QStringLiteral("MORADA_ENTREGA"), meMoradaEntrega->toPlainText());
    // The save writes in a unit of its own: this editor's lock gives way to it.
    Desbloquear();
    bool gravado = false;
    GravarFolhaCalculo();
    // Saves, and repeats only for a manual number that turned out to be taken. The conditions are
    // tested from left to right, so the number dialog opens only when the save failed, numbering
    // is manual, the engine flagged NumeroEmUso and the master is still in Insert. Any other
    // failure leaves at once, and cancelling the dialog ends the loop with gravado false.
    for (;;) {
        if (AFechar) {
            // Only a closing save replaces m_lancamentos; a save that keeps the document open
            // leaves the earlier result in place. With AProcessar off the postings are left for
            // ProcessaDocumento, which is the path printing takes.
            m_lancamentos = TDocPostings(*Documento, DataModule()).Fechar(_Doc_ROS, true, AProcessar);
            gravado = m_lancamentos.Gravado;
        } else {
            gravado = Documento->SaveDocumento(false, false, _Doc_ROS, true);
        }
        // A typed number taken by another user since it was checked: the engine said so;
        // another number is asked for.
        if (gravado || !manual || !Documento->NumeroEmUso || m->state() != kv::DataSetState::Insert ||
            !PedirNumeroManual())
            break;
    }
    if (gravado) {
        // The lock given up before the save is taken again if the document stays open and is not
        // in edit. Should another user have taken it in between, m_emUso records that, yet the
        // result is still true because the document was stored.
        Documento->SetIsModified(false);
        if (!Tabelas->Master->isEmpty() && Documento->IsDocAberto() && !m->isEditing() && !Bloquear())
            m_emUso = true;
        return true;
    }
    // The engine put back what was typed into a new document; an open one is edited again.
    if (m->state() != kv::DataSetState::Insert && !m->isEmpty() && Documento->IsDocAberto()) {
        if (Bloquear()) {
            if (!m->isEditing()) m->edit();
            EnableDoc(0);
        } else {
            m_emUso = true;
            EnableDoc(0);
        }
    }
    ActualizarCabecalho();
    return false;
}

bool TDocFactForm::ProcessaDocumento() {
    // The result is kept before the buttons are refreshed, and true means that Completo found no
    // posting left out. Callers wanting the detail read UltimosLancamentos.
    m_lancamentos = TDocPostings(*Documento, DataModule()).Processar();
    ActualizarBotaoLancarCC();
    ActualizarCabecalho();
    return m_lancamentos.Completo();
}

bool TDocFactForm::Gravar(bool AFechar) {
    // AFechar is passed twice on purpose: an ordinary closing save posts straight away, while a
    // plain save neither closes nor posts. Splitting the two is left to GravarParaSaida.
    return GravarDocumento(AFechar, AFechar);
}

void TDocFactForm::ActualizarBotaoLancarCC() {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // No tables, a closed master or an empty one all give -1. The range test below then fails
    // first, and its short circuit keeps a null m from being used. States 1 to 3 qualify, which is
    // wider than the single closed state EnableDoc tests.
    const int estado = m && m->active() && !m->isEmpty() ? m->value(QStringLiteral("ESTADO")).toInt() : -1;
    btnSaveToCC->setEnabled(estado >= 1 && estado <= 3 && !m->isEditing() &&
                            !m->value(QStringLiteral("CC_OK")).toBool());
}

// ---------------------------------------------------------------- output

bool TDocFactForm::GravarParaSaida(bool AFechar, bool AProcessar) {
    // Taking the focus to the page control makes the field being typed in lose it, so editors that
    // finish their input on leaving have done so before GravarDocumento flushes the binder.
    pcMain->setFocus();
    return GravarDocumento(AFechar, AProcessar);
}

void TDocFactForm::DepoisDeImprimir() {
    // The document is already on paper here, so the postings held back by GravarParaSaida with
    // AProcessar off are made now. The answer is not passed on; m_lancamentos keeps it.
    ProcessaDocumento();
}

// ---------------------------------------------------------------- postings of a closed document

void TDocFactForm::LancarDocumentoEmObras() {
    // The engine says why nothing was posted (a type that does not post to works).
    if (!Documento) return;
    TDocPostings(*Documento, DataModule()).LancarObras();
}
void TDocFactForm::LancarDocumentoEmStocks() {
    // Stock is posted only from a stored record in a locked state. During an edit the master may
    // differ from what the database holds, so the call does nothing.
    if (!Documento || Tabelas->Master->isEditing() || !Documento->IsDocEstadoLocked()) return;
    // The engine says why nothing was done ("… já está lançado em stocks!").
    TDocPostings(*Documento, DataModule()).LancarStocks();
    ActualizarCabecalho();
}
void TDocFactForm::LancarDocumentoEmContaCorrente() {
    if (!Documento) return;
    TDocPostings(*Documento, DataModule()).LancarContaCorrente();
    // Reads CC_OK again, so the button goes off once the document is marked as posted to the
    // account.
    ActualizarBotaoLancarCC();
}

// ---------------------------------------------------------------- closing

void TDocFactForm::showEvent(QShowEvent* e) {
    TDocBaseForm::showEvent(e);
    // The layouts restored on showing never bring the profit back to who may not see it.
    ActualizarVisibilidadeLucro();
}

// ---------------------------------------------------------------- the six editors

namespace {
// The values follow the order of Familia's fields. The layout file and the window key are both
// plain text, so swapping them would still compile: the grid would then save under the wrong name
// and the window would not be found. Customers and suppliers share a category but have separate
// layout files, which keeps their column settings apart.
const TDocFactForm::Familia kFactCli{true,
                                     30410,
                                     "EMISSÃO DE DOCUMENTOS A CLIENTES",
                                     tdVendasCompras,
                                     "_DOC_VendasLinhasGrid0.ini",
                                     "CreateDocumentosCliForm"};
const TDocFactForm::Familia kFactFor{false,
                                     30420,
                                     "REGISTO DE DOCUMENTOS DE FORNECEDORES",
                                     tdVendasCompras,
                                     "_DOC_ComprasLinhasGrid1.ini",
                                     "CreateDocumentosForForm"};
const TDocFactForm::Familia kGuiasCli{true,
                                      30451,
                                      "EMISSÃO DE GUIAS A CLIENTES",
                                      tdGuiasRemessa,
                                      "_DOC_GuiasLinhasGrid0.ini",
                                      "CreateDocGuiasCliForm"};
const TDocFactForm::Familia kGuiasFor{false,
                                      30452,
                                      "REGISTO DE GUIAS DE FORNECEDORES",
                                      tdGuiasRemessa,
                                      "_DOC_GuiasLinhasGrid1.ini",
                                      "CreateDocGuiasForForm"};
const TDocFactForm::Familia kOutrosCli{true,
                                       30461,
                                       "EMISSÃO DE OUTROS DOCUMENTOS A CLIENTES",
                                       tdDiversos,
                                       "_DOC_OutrosLinhasGrid0.ini",
                                       "CreateDocOutrosCliForm"};
const TDocFactForm::Familia kOutrosFor{false,
                                       30462,
                                       "REGISTO DE OUTROS DOCUMENTOS DE FORNECEDORES",
                                       tdDiversos,
                                       "_DOC_OutrosLinhasGrid1.ini",
                                       "CreateDocOutrosForForm"};

template <class Form> Form* Garantir(const TDocFactForm::Familia& f) {
    // The cast gives null when there is no window under the key or when it is of another class, so
    // callers must be ready for null. It relies on each subclass having its own Q_OBJECT; without
    // that, sibling editors could not be told apart.
    return qobject_cast<Form*>(EnsureRegisteredWindow(QString::fromLatin1(f.chaveJanela)));
}
} // namespace

// Each subclass adds only its family and an object name. The distinct class is what lets Garantir
// and the registration below tell the six windows apart.
TDocFactCliForm::TDocFactCliForm(TMyDM& dm, QWidget* parent) : TDocFactForm(dm, parent, kFactCli) {
    setObjectName(QStringLiteral("TDocFactCliForm"));
}
TDocFactForForm::TDocFactForForm(TMyDM& dm, QWidget* parent) : TDocFactForm(dm, parent, kFactFor) {
    setObjectName(QStringLiteral("TDocFactForForm"));
}
TDocGuiasCliForm::TDocGuiasCliForm(TMyDM& dm, QWidget* parent) : TDocFactForm(dm, parent, kGuiasCli) {
    setObjectName(QStringLiteral("TDocGuiasCliForm"));
}
TDocGuiasForForm::TDocGuiasForForm(TMyDM& dm, QWidget* parent) : TDocFactForm(dm, parent, kGuiasFor) {
    setObjectName(QStringLiteral("TDocGuiasForForm"));
}
TDocOutrosCliForm::TDocOutrosCliForm(TMyDM& dm, QWidget* parent) : TDocFactForm(dm, parent, kOutrosCli) {
    setObjectName(QStringLiteral("TDocOutrosCliForm"));
}
TDocOutrosForForm::TDocOutrosForForm(TMyDM& dm, QWidget* parent) : TDocFactForm(dm, parent, kOutrosFor) {
    setObjectName(QStringLiteral("TDocOutrosForForm"));
}

TDocFactCliForm* EnsureDocFactCliForm() {
    return Garantir<TDocFactCliForm>(kFactCli);
}
TDocFactForForm* EnsureDocFactForForm() {
    return Garantir<TDocFactForForm>(kFactFor);
}
TDocGuiasCliForm* EnsureDocGuiasCliForm() {
    return Garantir<TDocGuiasCliForm>(kGuiasCli);
}
TDocGuiasForForm* EnsureDocGuiasForForm() {
    return Garantir<TDocGuiasForForm>(kGuiasFor);
}
TDocOutrosCliForm* EnsureDocOutrosCliForm() {
    return Garantir<TDocOutrosCliForm>(kOutrosCli);
}
TDocOutrosForForm* EnsureDocOutrosForForm() {
    return Garantir<TDocOutrosForForm>(kOutrosFor);
}

void RegisterDocFact() {
    // The key comes from the family record, but category and side are written out again and have
    // to agree with it: kFactCli is the customers' side of tdVendasCompras. A mismatch would
    // compile and have the registry offer an editor for documents of another kind. Registration
    // has to come before an Ensure function asks for the window.
    RegisterDocEditorWindow<TDocFactCliForm>(QString::fromLatin1(kFactCli.chaveJanela), tdVendasCompras,
                                             TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TDocFactForForm>(QString::fromLatin1(kFactFor.chaveJanela), tdVendasCompras,
                                             TDocEditorRegistry::Suppliers);
    RegisterDocEditorWindow<TDocGuiasCliForm>(QString::fromLatin1(kGuiasCli.chaveJanela), tdGuiasRemessa,
                                              TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TDocGuiasForForm>(QString::fromLatin1(kGuiasFor.chaveJanela), tdGuiasRemessa,
                                              TDocEditorRegistry::Suppliers);
    RegisterDocEditorWindow<TDocOutrosCliForm>(QString::fromLatin1(kOutrosCli.chaveJanela), tdDiversos,
                                               TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TDocOutrosForForm>(QString::fromLatin1(kOutrosFor.chaveJanela), tdDiversos,
                                               TDocEditorRegistry::Suppliers);
}
