/*
 * Drives the measurement report window from construction to the moment a new or stored report can
 * be typed into or only looked at. The constructor lays out the pages and the header, while
 * InitiateDlg opens the tables, hooks the rules and the header to them once, and then chooses the
 * report type. A new report passes through InicializarNovoDocumento and a stored one through
 * LerDocumento; both open the grid and header with ModoEdicao before filling them, and EnableDoc
 * then sets the controls to the report's state. The two sides share all of this and differ by
 * their Lado constants, whose window key links registration with the Ensure functions.
 */
#include "budgets/windows/AutosMedicaoForm.h"

#include "budgets/BudgetsSql.h"
#include "budgets/engine/AutosMedicao.h"
#include "budgets/engine/RegrasMedicao.h"
#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace autos_medicao_int {

// Columns are read-only unless the caller says otherwise, so a figure opens to typing by an
// explicit false. Captions and bands go through UTF-8 because they carry accents; field names are
// plain ASCII.
kv::ui::TGridViewColumn Coluna(const char* campo, const char* titulo, const char* banda, bool soLeitura = true,
                               int largura = 80) {
    kv::ui::TGridViewColumn c;
    c.field = QString::fromLatin1(campo);
    c.caption = QString::fromUtf8(titulo);
    c.band = QString::fromUtf8(banda);
    c.readOnly = soLeitura;
    c.width = largura;
    return c;
}

// The lines of a report, in bands: the budget line, what was left before it, what it
// measures, what is left after it.
kv::ui::TGridView VistaLinhasMedicao() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("Linha");
    const char* const id = "IDENTIFICAÇÃO";
    v.add(Coluna("Capitulo", "Capítulo", id, true, 70));
    v.add(Coluna("Codigo", "Código", id, true, 80));
    v.add(Coluna("Descricao", "Descrição", id, true, 260));
    // The cell itself is read-only: its text is changed through the button, which LigarCabecalho
    // routes to EditarObservacao.
    auto obs = Coluna("Obs", "Observação", id, true, 80);
    obs.buttons = QStringList{QStringLiteral("…")};
    v.add(obs);
    const char* const orc = "VALORES DO ORÇAMENTO";
    v.add(Coluna("Qtd_Total", "Qtd.", orc, false));
    auto un = Coluna("Unidade", "Unidade", orc, false, 60);
    un.lookup = QString::fromLatin1(kListaUnidadesLinhas);
    v.add(un);
    v.add(Coluna("Preco", "Preço Un.", orc, false));
    // The two base-currency style columns, this one and Total_Base, are part of the view but start
    // hidden.
    auto precoBase = Coluna("Preco_Base", "Preço Base", orc);
    precoBase.visible = false;
    v.add(precoBase);
    v.add(Coluna("Total", "Total", orc));
    auto valor = Coluna("Total_Base", "Valor", orc);
    valor.visible = false;
    v.add(valor);
    // A null prefix marks the measured band, the only one of the five open to typing. Its place in
    // the array is its place in the grid, between what was left before and what is left after.
    const std::pair<const char*, const char*> bandas[] = {{"SALDO ANTERIOR", "SALDO_ANT"},
                                                          {"ACUMULADO ANTERIOR", "ACUM_ANT"},
                                                          {"QUANTIDADES MEDIDAS", nullptr},
                                                          {"SALDO POSTERIOR", "SALDO_DEP"},
                                                          {"ACUMULADO POSTERIOR", "ACUM_DEP"}};
    for (const auto& [banda, prefixo] : bandas) {
        if (!prefixo) {
            v.add(Coluna("Medicao_Qtd", "Qtd.", banda, false));
            v.add(Coluna("Medicao_Valor", "Valor", banda, false));
            v.add(Coluna("Medicao_Percent", "%", banda, false, 60));
            continue;
        }
        // The prefix gives the three field names, so SALDO_ANT becomes SALDO_ANT_QTD,
        // SALDO_ANT_VALOR and SALDO_ANT_PERCENT. They are kept in named byte arrays so that the
        // pointers handed to Coluna stay valid during the calls, and Coluna copies them into
        // strings.
        const QByteArray p(prefixo);
        const QByteArray q = p + "_QTD", val = p + "_VALOR", pc = p + "_PERCENT";
        v.add(Coluna(q.constData(), "Qtd.", banda));
        v.add(Coluna(val.constData(), "Valor", banda));
        v.add(Coluna(pc.constData(), "%", banda, true, 60));
    }
    const char* const div = "DIVERSOS";
    v.add(Coluna("Linha", "Linha", div, true, 50));
    auto tem = Coluna("Tem_Linhas", "Tem Linhas", div);
    tem.visible = false;
    v.add(tem);
    return v;
}

} // namespace autos_medicao_int

namespace ami = autos_medicao_int;

// The side is kept by value in m_lado. Its text pointers are not copied, which holds because both
// sides defined below point to string literals.
TAutosMedicaoForm::TAutosMedicaoForm(TMyDM& dm, QWidget* parent, const Lado& lado)
    : TDocBaseForm(dm, parent), m_lado(lado) {
    ModoClientes = lado.clientes;
    HelpContext = lado.acesso;
    FormTitle = QString::fromUtf8(lado.titulo);
    FicheiroGrelha = QString::fromLatin1(lado.ficheiroGrelha);
    TipoDocumento = tdMedicoes;
    AvisarDireitosNotas = true;
    setWindowTitle(FormTitle);
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    _SaveDocActive = _SetTipoDocActive = _SkipDocActive = false;
    // A report posts into no account or bank; the base's stock posting is the budget's here.
    for (QAction* a : {btnSaveToCC, btnSaveToBancos, ImportLinhasButton}) {
        // Disabled as well as hidden, so a shortcut cannot trigger them either.
        a->setVisible(false);
        a->setEnabled(false);
    }
    btnSaveToStocks->setText(QString::fromUtf8("Lançar no Orçamento"));
    btnSaveToStocks->setToolTip(QString::fromUtf8("Aplica o auto fechado ao controlo do seu orçamento"));
    SaveButton->setToolTip(QString::fromUtf8("Guarda o auto sem fechar (não lança no orçamento nem em obras)"));
    CloseButton->setToolTip(QString::fromUtf8("Guarda e fecha o auto (lança no orçamento e em obras)"));
    EscolherOrcamentoAdjudicado = [this](bool fornecedores, TDocItem& escolhido) {
        return EscolherNaLista(fornecedores, escolhido);
    };
    // CriarCabecalho puts a layout on tsCabecalho and looks widgets up by name, so whatever it
    // uses has to exist by then.
    CriarPaginas();
    CriarCabecalho();
    // After the data binder wrote the new date into the master.
    connect(deData, &QDateEdit::dateChanged, this, [this] {
        // While either flag is up the date moves as part of the form's own work, and must not be
        // taken for a date the user typed.
        if (!_SkipDocActive && !_SaveDocActive) DataAlterada();
    });
}

TAutosMedicaoForm::~TAutosMedicaoForm() {
    // Each entry removes a master handler that captures this window. Left hooked, a dataset event
    // during the base's destruction would call into an object already partly gone.
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
    // The rules unhook from the document's lines before the base lets the document go.
    Regras.reset();
}

// Medicao is the typed pointer to the same object the base holds as Documento. The base lets it
// go, so nothing here deletes it.
TDocumento* TAutosMedicaoForm::CriarDocumento() {
    Medicao = new TAutosMedicao(DataModule());
    return Medicao;
}

QString TAutosMedicaoForm::SqlBloqueio() const {
    return BudgetsSql("AutosMedicao.Bloquear");
}

void TAutosMedicaoForm::CriarPaginas() {
    // A report has no VAT or discounts: its total is in the header.
    CriarPaginasDocumento(TTotaisLinhas::Escondidos);
    tsConteudo = tsLinhas;
    // "Série: " and the state, over the pages.
    auto* painel = new QHBoxLayout;
    painel->addStretch(1);
    lblSeriePainel = new QLabel;
    lblSeriePainel->setObjectName(QStringLiteral("lblSeriePainel"));
    lblSeriePainel->setFrameShape(QFrame::StyledPanel);
    lblSeriePainel->setMinimumWidth(90);
    painel->addWidget(lblSeriePainel);
    // Inserting at the index of pcMain puts the strip right above the pages: with pcMain at 2, the
    // strip takes 2 and the pages move to 3. If pcMain were not in the layout the index would be
    // -1 and the strip would go to the end.
    BodyLayout()->insertLayout(BodyLayout()->indexOf(pcMain), painel);
    LigarPaginasDocumento(tsConteudo);
}

// ---------------------------------------------------------------- opening

bool TAutosMedicaoForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    // The one-time part. A failure to open the tables closes the window and leaves the rules and
    // the header unhooked.
    if (!FilesOpened) {
        if (!OpenFiles()) {
            close();
            return false;
        }
        if (!Regras) {
            Regras = std::make_unique<TRegrasMedicao>(*Medicao);
            // Said once the cell is written and the grid has moved on.
            Regras->Informar = [this](const QString& texto) {
                // The text is captured by value because it is shown after the rule has returned.
                // With the window as context, a message still queued when the window is destroyed
                // is dropped.
                QMetaObject::invokeMethod(this, [texto] { kv::ReportInfo(texto); }, Qt::QueuedConnection);
            };
        }
        LinhasGridView->setRowEditing(true);
        LigarNotasAnexos();
        // An empty list means the header was not hooked yet. LigarCabecalho fills it, so its
        // handlers are not added twice.
        if (m_desligar.isEmpty()) LigarCabecalho();
        ActualizarCamposUtilizador();
        PreencherFormularios(TipoRelatorioSaida());
    }
    // The user's types of the side as they are now: with none, nothing opens and
    // nothing is said.
    if (!isVisible() && !DataModule().Guard([this] {
            // Closing and opening again fetches the types anew. This happens only while the window
            // is hidden, so a report in sight keeps its types table undisturbed.
            Tabelas->TiposDoc->close();
            Tabelas->TiposDoc->open();
        })) {
        close();
        return false;
    }
    if (Tabelas->TiposDoc->isEmpty()) {
        close();
        return false;
    }
    TrocarUtilizador();
    // The type is chosen last, when the list is known to hold at least one.
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

void TAutosMedicaoForm::InicializarNovoDocumento(bool ALimparLinhas) {
    if (!Documento || !Tabelas) return;
    // The report shown before is let go first, and the in-use mark cleared with it, or Editavel
    // would still refuse changes to the new one.
    Desbloquear();
    m_emUso = false;
    try {
        kv::FibDataSet* m = Tabelas->Master;
        // Both guards last until the end of the try block, so the views stay still while the
        // fields and lines are replaced, and are released on an exception too.
        kv::ControlsDisabled cabecalhoParado(*m), linhasParadas(*Tabelas->MemLinhas);
        if (m->isEditing()) m->cancel();
        // The lines of a closed report shown before take the new report's.
        ModoEdicao(true);
        _Doc_ROS = Tabelas->TiposDoc->value(QStringLiteral("DOC_ROS")).toBool();
        // A refusal is reported but does not stop the steps below, so the window still ends in the
        // state of a new report.
        if (!Documento->NovoDocumento(ALimparLinhas)) {
            kv::ReportError(QStringLiteral("Ocorreu um erro ao inicializar um novo documento."));
        }
        EnableDoc(-1);
        // Filling in the starting values is not a change by the user, so the mark is cleared after
        // it.
        Documento->SetIsModified(false);
    } catch (const std::exception&) {
        // A new report that could not be prepared fully is still typed into.
    }
    // Runs outside the block, once the controls are released, and also after a failure was
    // swallowed.
    MostrarCabecalho();
}

// ---------------------------------------------------------------- a stored report

std::shared_ptr<void> TAutosMedicaoForm::SilenciarLeitura() {
    struct Silencio {
        kv::ui::TDBGrid* g;
        ~Silencio() { g->setUpdatesEnabled(true); }
    };
    LinhasGridView->setUpdatesEnabled(false);
    return std::make_shared<Silencio>(Silencio{LinhasGridView});
}

void TAutosMedicaoForm::LerDocumento() {
    kv::FibDataSet* m = Tabelas->Master;
    // Read as stored (no line is recalculated), then held and edited when open.
    ModoEdicao(true);
    // Entity, works and currency are handed over from the master before LoadLinhas, so the
    // document already has them when the lines come in.
    Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    Documento->SetMoeda(m->value(QStringLiteral("MOEDA_ID")).toString());
    Documento->LoadLinhas();
    Tabelas->MemLinhas->first();
    LinhasGridView->focusField(QStringLiteral("Capitulo"));
    _Doc_ROS = Tabelas->TiposDoc->value(QStringLiteral("DOC_ROS")).toBool();
}

void TAutosMedicaoForm::LeituraFalhou(int AEstado) {
    LargarDocumentoMalLido(AEstado);
}

void TAutosMedicaoForm::MostrarDocumentoLido() {
    MostrarCabecalho();
}

// The state routine: -1 new, 0 open, 1 closed, 2 void, 3 blocked.
void TAutosMedicaoForm::EnableDoc(int AEstado) {
    if (!Tabelas) return;
    ActualizarCabecalho();
    // A report held by another editor, or blocked, is only looked at: nothing typed
    // there could be saved.
    const bool editavel = DocEditavel(AEstado);
    // A state below -1 refreshes the header and leaves the mode and the buttons as they were.
    if (AEstado < -1) return;
    ModoEdicao(editavel);
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    // A new report (-1) has no stored record yet, so the preview here and the attachments and
    // notes below wait until it has one.
    PreviewButton->setEnabled(AEstado != -1);
    // The postings belong to a closed report (a void one was taken back).
    btnSaveToStocks->setEnabled(AEstado == 1);
    btnSaveToObras->setEnabled(AEstado == 1);
    ActivarAnexosNotas(AEstado != -1);
    MostrarCabecalho();
}

// Asks about this moment, not only the state: a report that is merely shown, with the master not
// in edit, answers false even when it is open.
bool TAutosMedicaoForm::Editavel() const {
    return Tabelas && Documento && Tabelas->Master->active() && Tabelas->Master->isEditing() && !m_emUso &&
           !Documento->IsDocEstadoLocked();
}

// ---------------------------------------------------------------- closing

// ---------------------------------------------------------------- the two sides

namespace autos_medicao_int {
// The values follow the order of the fields in Lado. Each side has its own grid file, so their
// column layouts are kept apart, and the last value is the key used both to register the window
// and to find it.
const TAutosMedicaoForm::Lado kClientes{true, kAcessoMedicoesCli, "EMISSÃO DE AUTOS DE MEDIÇÃO DE CLIENTES",
                                        "_AMLinhasGrid0.ini", "CreateAutosMedicaoCliForm"};
const TAutosMedicaoForm::Lado kFornecedores{false, kAcessoMedicoesFor,
                                            "REGISTO DE AUTOS DE MEDIÇÃO DE FORNECEDORES", "_AMLinhasGrid1.ini",
                                            "CreateAutosMedicaoForForm"};
} // namespace autos_medicao_int

TAutosMedicaoCliForm::TAutosMedicaoCliForm(TMyDM& dm, QWidget* parent)
    : TAutosMedicaoForm(dm, parent, ami::kClientes) {
    setObjectName(QStringLiteral("TAutosMedicaoCliForm"));
}

TAutosMedicaoForForm::TAutosMedicaoForForm(TMyDM& dm, QWidget* parent)
    : TAutosMedicaoForm(dm, parent, ami::kFornecedores) {
    setObjectName(QStringLiteral("TAutosMedicaoForForm"));
}

TAutosMedicaoCliForm* EnsureAutosMedicaoCliForm() {
    // The cast gives null when no window could be made and also when the key leads to a window of
    // another class, so callers must test the result.
    return qobject_cast<TAutosMedicaoCliForm*>(
        EnsureRegisteredWindow(QString::fromLatin1(ami::kClientes.chaveJanela)));
}

TAutosMedicaoForForm* EnsureAutosMedicaoForForm() {
    return qobject_cast<TAutosMedicaoForForm*>(
        EnsureRegisteredWindow(QString::fromLatin1(ami::kFornecedores.chaveJanela)));
}

// One lines' view serves both sides because it is registered by document type. This has to run
// before either Ensure function looks for its window.
void RegisterAutosMedicaoForms() {
    RegistarVistaLinhas(tdMedicoes, ami::VistaLinhasMedicao());
    RegisterDocEditorWindow<TAutosMedicaoCliForm>(QString::fromLatin1(ami::kClientes.chaveJanela), tdMedicoes,
                                                  TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TAutosMedicaoForForm>(QString::fromLatin1(ami::kFornecedores.chaveJanela),
                                                  tdMedicoes, TDocEditorRegistry::Suppliers);
}
