#include "stock/windows/EncomendasForm.h"

#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocSemTipos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/WaitCursor.h"
#include "stock/StockSql.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/ValidarEncomenda.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// What is satisfied and pending of each line: shown for a closed or voided order.
const char* const kColunasControlo[] = {"Qtd_Satisfeita", "Per_Satisfeita", "Qtd_Pendente", "Per_Pendente"};
// The values of the band "FINANCEIRO" besides cost and profit, which the base rules.
const char* const kColunasFinanceiro[] = {"VDesco", "VDescoFinal", "VIncidencia", "VIva"};

// The lines of an order in six bands: the commercial ones without lots, serial numbers
// and user fields, the delivery date first, with the band "CONTROLO" after the values.
kv::ui::TGridView VistaLinhasEncomenda() {
    kv::ui::TGridView v = VistaLinhasComerciais();
    for (int i = v.columns.size() - 1; i >= 0; --i) {
        const kv::ui::TGridViewColumn& c = v.columns[i];
        if (c.band == QLatin1String("UTILIZADOR") ||
            QStringList{"LOTE", "Tem_Lotes", "Tem_Series"}.contains(c.field, Qt::CaseInsensitive))
            v.columns.removeAt(i);
    }
    for (int i = 0; i < v.columns.size(); ++i)
        if (v.columns[i].field == QLatin1String("DataEntrega")) {
            kv::ui::TGridViewColumn entrega = v.columns.takeAt(i);
            entrega.caption = QStringLiteral("Data de Entrega");
            v.columns.insert(0, entrega);
            break;
        }
    // The discounts and the base of each line show from the start; only the VAT value waits
    // to be asked for.
    for (const char* f : {"VDesco", "VDescoFinal", "VIncidencia"})
        if (kv::ui::TGridViewColumn* c = v.column(QString::fromLatin1(f))) c->visible = true;
    // "*" beside the rate: the line's exemption reason.
    if (kv::ui::TGridViewColumn* iva = v.column(QStringLiteral("Iva"))) {
        iva->buttons = QStringList{QStringLiteral("*")};
        iva->buttonsEditable = true;
    }
    // What the line is made of and its stock, among the miscellany.
    for (const auto& [campo, titulo] : {std::pair{"Tem_Linhas", "Tem Linhas?"}, std::pair{"QtdStk", "Stock"},
                                        std::pair{"MovStk", "Movimenta Stock?"}}) {
        kv::ui::TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(titulo);
        c.width = 80;
        c.band = QStringLiteral("DIVERSOS");
        c.visible = false;
        c.readOnly = true;
        c.checkBox = c.field != QLatin1String("QtdStk");
        int depois = -1;
        for (int i = 0; i < v.columns.size(); ++i)
            if (v.columns[i].band == QLatin1String("DIVERSOS")) depois = i;
        v.columns.insert(depois + 1, c);
    }
    int depois = -1;
    for (int i = 0; i < v.columns.size(); ++i)
        if (v.columns[i].band == QLatin1String("VALORES")) depois = i;
    const std::pair<const char*, const char*> controlo[] = {{"Qtd_Satisfeita", "Qtd. Satisfeita"},
                                                            {"Per_Satisfeita", "% Satisfeita"},
                                                            {"Qtd_Pendente", "Qtd. Pendente"},
                                                            {"Per_Pendente", "% Pendente"}};
    for (const auto& [campo, titulo] : controlo) {
        kv::ui::TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(titulo);
        c.width = 90;
        c.band = QStringLiteral("CONTROLO");
        c.readOnly = true;
        v.columns.insert(++depois, c);
    }
    return v;
}

} // namespace

TEncomendasForm::TEncomendasForm(TMyDM& dm, QWidget* parent, const Lado& lado)
    : TDocBaseForm(dm, parent), m_lado(lado) {
    ModoClientes = lado.clientes;
    HelpContext = lado.acesso;
    FormTitle = QString::fromUtf8(lado.titulo);
    FicheiroGrelha = QString::fromLatin1(lado.ficheiroGrelha);
    TipoDocumento = tdEncomendas;
    AvisarDireitosNotas = true;
    NovoMantemObra = true;
    setWindowTitle(FormTitle);
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    // Orders post nothing to accounts, works or banks.
    SoLancamentoEmStocks(QStringLiteral("o documento"));

    // "&Acções": the links, the Excel import and the satisfied marking.
    LigarDocMenu = new QMenu(QString::fromUtf8("Ligação a outros Documentos"), this);
    LigarDocMenu->setObjectName(QStringLiteral("LigarDocMenu"));
    btnLigarOrcamentos = LigarDocMenu->addAction(QString::fromUtf8("Ligar a Orçamentos"));
    btnLigarDiversos = LigarDocMenu->addAction(QStringLiteral("Ligar a Documentos Diversos"));
    ImportLinhasExcelButton = new QAction(QStringLiteral("Importar Linhas de Excel"), this);
    btnMarcarEncSatisfeita = new QAction(QStringLiteral("Marcar Encomenda como Satisfeita"), this);
    btnMarcarEncSatisfeita->setToolTip(QStringLiteral("Marca a encomenda como totalmente satisfeita."));
    connect(btnMarcarEncSatisfeita, &QAction::triggered, this, [this] {
        if (!_SaveDocActive) MarcarEncomendaSatisfeita();
    });
    btnMarcarLinhaSatisfeita = new QAction(QStringLiteral("Marcar Linha como Satisfeita"), this);
    connect(btnMarcarLinhaSatisfeita, &QAction::triggered, this, [this] {
        if (!_SaveDocActive) MarcarLinhaSatisfeita();
    });
    AccoesMenu->insertMenu(ImportLinhasButton, LigarDocMenu);
    AccoesMenu->insertAction(btnUpdateToSync, ImportLinhasExcelButton);
    AccoesMenu->insertAction(btnUpdateToSync, btnMarcarEncSatisfeita);
    // The lines' pop-up menu of a closed or voided order.
    LinhasPopupMenu = new QMenu(this);
    LinhasPopupMenu->setObjectName(QStringLiteral("LinhasPopupMenu"));
    LinhasPopupMenu->addAction(btnMarcarLinhaSatisfeita);
    LinhasGridView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(LinhasGridView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        if (LinhasGridView->contextMenuPolicy() == Qt::CustomContextMenu && btnMarcarLinhaSatisfeita->isEnabled())
            LinhasPopupMenu->popup(LinhasGridView->mapToGlobal(p));
    });
    TOpcoesLinhas opcoes;
    opcoes.equivalenciasAmbos = true;
    opcoes.precosArtigo = true;
    CriarLinhas(opcoes);
    CriarCargas();
    CriarPaginas();
    // After the data binder wrote the new date into the master.
    connect(deData, &QDateEdit::dateChanged, this, [this] { DataAlterada(); });
}

TEncomendasForm::~TEncomendasForm() {
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

TDocumento* TEncomendasForm::CriarDocumento() {
    return new TEncomenda(DataModule());
}

QString TEncomendasForm::SqlBloqueio() const {
    return StockSql("Encomendas.Bloquear");
}

void TEncomendasForm::CriarPaginas() {
    CriarPaginasDocumento(TTotaisLinhas::Todos);
    CriarCabecalho();
    LigarPaginasDocumento(tsLinhas);
}

// ---------------------------------------------------------------- opening

bool TEncomendasForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    if (!FilesOpened) {
        if (!OpenFiles()) {
            close();
            return false;
        }
        Entrada->CompostosExpandidos = TipoCompostoBit(tcAgregado);
        Entrada->EntidadeNegativaRecusada = true;
        LigarLinhas();
        LigarNotasAnexos();
        LigarCabecalho();
    }
    // An editor with no type to offer is no editor: it says why and does not open.
    if (!Tabelas->TiposDoc->active() || Tabelas->TiposDoc->isEmpty()) {
        AvisarSemTiposDoc(ModoClientes ? QString::fromUtf8("encomendas de clientes")
                                       : QString::fromUtf8("encomendas a fornecedores"),
                          QStringLiteral("encomendas"));
        close();
        return false;
    }
    if (TrocarUtilizador()) {
        // "Formulários": the order templates this user may use.
        PreencherFormularios(TipoRelatorioSaida());
        // A suppliers' order has no profit of its own.
        if (!ModoClientes)
            for (const char* c : {"Custo_Un", "Custo_Total", "Lucro_Valor", "Lucro_Per"}) {
                LinhasGridView->setColumnVisible(QString::fromLatin1(c), false);
                LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), false);
            }
        ActualizarBandaControlo();
    }
    ActualizarVisibilidadeLucro();
    ActualizarBandaFinanceiro();
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

void TEncomendasForm::MostrarNovoDocumento() {
    MostrarMoradasDaEncomenda();
}

// ---------------------------------------------------------------- a stored order

void TEncomendasForm::LerDocumento() {
    kv::FibDataSet* m = Tabelas->Master;
    Documento->SetEntidade(m->value(QStringLiteral("ENTIDADE_ID")));
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    Documento->LoadIvas();
    Documento->LoadLinhas();
    Documento->LoadGrelhas();
}

void TEncomendasForm::MostrarDocumentoLido() {
    // The addresses' memo follows the order: the document is not modified by it.
    MostrarMoradasDaEncomenda();
    Documento->SetIsModified(false);
    ActualizarCabecalho();
}

void TEncomendasForm::EnableDoc(int AEstado) {
    ActualizarCabecalho();
    const bool editavel = DocEditavel(AEstado);
    if (AEstado < -1 || AEstado > 2) return;
    const bool guardado = AEstado != -1;
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    PreviewButton->setEnabled(guardado);
    for (QAction* a : {ImportLinhasButton, ImportLinhasExcelButton, btnLigarOrcamentos, btnLigarDiversos})
        a->setEnabled(editavel);
    LigarDocMenu->setEnabled(editavel);
    deData->setEnabled(editavel);
    EntidadeField->setEnabled(editavel);
    ObraField->setEnabled(editavel);
    LinhasGridView->setReadOnly(!editavel);
    // The article's sale prices: for who may change prices, on an order being changed.
    bsiPVPArtigo->setEnabled(editavel && _User_PAP);
    if (!editavel) MostrarPrecosArtigo(QString());
    EliminarTodasLinhasButton->setEnabled(editavel);
    if (LinhasActions) LinhasActions->updateStates();
    meMoradaEntrega->setReadOnly(!editavel);
    lcbMoradasEntrega->setEnabled(editavel);
    btnLimparMorada->setEnabled(editavel);
    btnMarcarEncSatisfeita->setEnabled(AEstado == 1);
    btnSaveToStocks->setEnabled(AEstado == 1);
    // The lines' pop-up menu belongs to a closed or voided order.
    const bool menu = AEstado == 1 || AEstado == 2;
    btnMarcarLinhaSatisfeita->setEnabled(menu);
    LinhasGridView->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::NoContextMenu);
    ActivarAnexosNotas(guardado);
    ActualizarBandaControlo();
}

void TEncomendasForm::ActualizarBandaControlo() {
    if (!LinhasGridView || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    const int estado = m->active() && !m->isEmpty() && !EmInsercao() ? m->value(QStringLiteral("ESTADO")).toInt() : -1;
    const bool mostrar = estado == 1 || estado == 2;
    for (const char* c : kColunasControlo) {
        LinhasGridView->setColumnVisible(QString::fromLatin1(c), mostrar);
        LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), true);
    }
}

void TEncomendasForm::MostrarNomes() {
    // An order keeps the keys only: the works' name comes from its list, the entity's
    // display is the base's.
    kv::FibDataSet* m = Tabelas->Master;
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    auto nome = [&](kv::DataSet* lista, const char* campo) {
        const QVariant chave = linha ? m->value(QString::fromLatin1(campo)) : QVariant();
        return chave.isNull() || !lista || !lista->active()
                   ? QString()
                   : lista->lookup(QStringLiteral("ID"), chave, QStringLiteral("NOME")).toString();
    };
    lblObraNome->setText(nome(Tabelas->Obras, "OBRA_ID"));
    MostrarCabecalhoEncomenda();
}

// ---------------------------------------------------------------- saving

bool TEncomendasForm::GravarDocumento(bool AFechar) {
    if (!AcertarLinhasAntesDeGravar(_Doc_ROS)) return false;
    QStringList falhas;
    if (!DataModule().Guard([&] { falhas = ValidarEncomenda(*Documento, AFechar); })) return false;
    if (!SemIrregularidades(falhas, false) || !ConfirmarNovoDocumento()) return false;
    // The posting may wait for another user's lock on the stock rows.
    bool gravado = false;
    {
        kv::ui::WaitCursor espera;
        gravado = GravarComLancamentos(AFechar, m_lancamentos);
    }
    // A posting that failed was shown by the engine: the order is closed all the same, and
    // "Lançar em Stocks" completes it.
    if (gravado && m_lancamentos.Fechado && !m_lancamentos.EmFalta.isEmpty())
        kv::ReportWarning(m_lancamentos.TextoEmFalta() + QLatin1Char('\n') +
                          QString::fromUtf8("Use \"Lançar em Stocks\" para o completar."));
    return gravado;
}

void TEncomendasForm::DepoisDeFechar() {
    // The control values of the closed document as the database made them.
    Documento->BeginWorking();
    Documento->LoadLinhas();
    Documento->EndWorking();
}

bool TEncomendasForm::GravarParaSaida(bool AFechar, bool) {
    return GravarDocumento(AFechar);
}

bool TEncomendasForm::Gravar(bool AFechar) {
    return GravarDocumento(AFechar);
}

// ---------------------------------------------------------------- movements and satisfaction

void TEncomendasForm::LancarDocumentoEmStocks() {
    if (!Documento || !Tabelas || Tabelas->Master->isEditing() || Tabelas->Master->isEmpty()) return;
    const int estado = Tabelas->Master->value(QStringLiteral("ESTADO")).toInt();
    if (estado != 1 && estado != 2) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The engine says why nothing was done ("Este documento já está lançado em stocks!").
    const TResultadoLancamentos r = TDocPostings(*Documento, DataModule()).LancarStocks();
    QGuiApplication::restoreOverrideCursor();
    Q_UNUSED(r);
    ActualizarCabecalho();
}

void TEncomendasForm::MarcarEncomendaSatisfeita() {
    if (!Documento) return;
    auto* encomenda = static_cast<TEncomenda*>(Documento);
    bool ok = false;
    DataModule().Guard([&] { ok = encomenda->MarcarComoSatisfeita(); });
    if (!ok) {
        kv::ReportWarning(QString::fromUtf8("A Operação não foi bem sucedida!"));
        return;
    }
    LinhasGridView->setUpdatesEnabled(false);
    Documento->BeginWorking();
    Documento->LoadLinhas();
    Documento->EndWorking();
    LinhasGridView->setUpdatesEnabled(true);
    ActualizarCabecalho();
}

void TEncomendasForm::MarcarLinhaSatisfeita() {
    if (!Documento) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    if (!l->active() || l->isEmpty()) return;
    const int linha = l->value(QStringLiteral("Linha")).toInt();
    auto* encomenda = static_cast<TEncomenda*>(Documento);
    bool ok = false;
    DataModule().Guard([&] { ok = encomenda->MarcarLinhaComoSatisfeita(linha); });
    if (!ok) {
        kv::ReportWarning(QString::fromUtf8("A Operação não foi bem sucedida!"));
        return;
    }
    LinhasGridView->setUpdatesEnabled(false);
    Documento->BeginWorking();
    Documento->LoadLinhas();
    Documento->EndWorking();
    l->locate(QStringLiteral("Linha"), linha);
    LinhasGridView->setUpdatesEnabled(true);
    ActualizarCabecalho();
}

// ---------------------------------------------------------------- keys and closing

void TEncomendasForm::showEvent(QShowEvent* e) {
    TDocBaseForm::showEvent(e);
    // The layouts restored on showing never bring the profit back to who may not see it.
    ActualizarVisibilidadeLucro();
    ActualizarBandaFinanceiro();
    ActualizarBandaControlo();
}

void TEncomendasForm::ActualizarBandaFinanceiro() {
    // Only who may see the profit of a customers' order sees the band; a suppliers' order
    // never shows it.
    if (!LinhasGridView || _User_PVL) {
        if (LinhasGridView)
            for (const char* c : kColunasFinanceiro)
                LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), true);
        return;
    }
    for (const char* c : kColunasFinanceiro) {
        LinhasGridView->setColumnVisible(QString::fromLatin1(c), false);
        LinhasGridView->setColumnCustomizable(QString::fromLatin1(c), false);
    }
}

// ---------------------------------------------------------------- the two sides

namespace {
const TEncomendasForm::Lado kClientes{true, 30320, "EMISSÃO DE ENCOMENDAS DE CLIENTES", "_ENCLinhasGrid0.ini",
                                      "CreateEncomendasCliForm"};
const TEncomendasForm::Lado kFornecedores{false, 30330, "EMISSÃO DE ENCOMENDAS A FORNECEDORES",
                                          "_ENCLinhasGrid1.ini", "CreateEncomendasForForm"};
} // namespace

TEncomendasCliForm::TEncomendasCliForm(TMyDM& dm, QWidget* parent) : TEncomendasForm(dm, parent, kClientes) {
    setObjectName(QStringLiteral("TEncomendasCliForm"));
}
TEncomendasForForm::TEncomendasForForm(TMyDM& dm, QWidget* parent)
    : TEncomendasForm(dm, parent, kFornecedores) {
    setObjectName(QStringLiteral("TEncomendasForForm"));
}

TEncomendasCliForm* GetEncomendasCliForm() {
    return qobject_cast<TEncomendasCliForm*>(EnsureRegisteredWindow(QString::fromLatin1(kClientes.chaveJanela)));
}
TEncomendasForForm* GetEncomendasForForm() {
    return qobject_cast<TEncomendasForForm*>(
        EnsureRegisteredWindow(QString::fromLatin1(kFornecedores.chaveJanela)));
}

void RegisterEncomendasEditors() {
    RegistarVistaLinhas(tdEncomendas, VistaLinhasEncomenda());
    RegisterDocEditorWindow<TEncomendasCliForm>(QString::fromLatin1(kClientes.chaveJanela), tdEncomendas,
                                                TDocEditorRegistry::Customers);
    RegisterDocEditorWindow<TEncomendasForForm>(QString::fromLatin1(kFornecedores.chaveJanela), tdEncomendas,
                                                TDocEditorRegistry::Suppliers);
}
