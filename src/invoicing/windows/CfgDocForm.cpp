/*
 * Edits the configuration of document types, one record at a time, over tabs of bound controls
 * plus grids for numbering series, authorised users and all types. The constructor builds the
 * pages and enters the controls that must be switched in m_editores and m_legendas by field name.
 * Field changes and data set events then run AplicarCategoria, AplicarStocks and
 * AplicarNumeradores, which ask kv::TCfgDoc what the current category and stock movement allow and
 * enable or lock the controls to match. Lists of forms, printers and users are published in the
 * LookupRegistry, where the controls find them by name.
 */
#include "invoicing/windows/CfgDocForm.h"

#include "core/common/engine/Reports.h"
#include "platform/ui/LookupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/CfgDoc.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Captions with accents are UTF-8 in the source and must be decoded as such; QLatin1String is kept
// for plain ASCII names.
QString U(const char* s) {
    return QString::fromUtf8(s);
}

// Registry names of the lists this form fills itself. The controls are given the name alone, so a
// list can be replaced later: forms by AplicarCategoria, POS forms and printers by SetupView,
// users by OpenData.
const char* const kListaFormularios = "CFGDOC_FORMULARIOS";
const char* const kListaFormulariosPOS = "CFGDOC_FORMULARIOS_POS";
const char* const kListaImpressoras = "CFGDOC_IMPRESSORAS";
const char* const kListaUtilizadores = "CFGDOC_UTILIZADORES";

} // namespace

TCfgDocForm::TCfgDocForm(TMyDM& dm, QWidget* parent)
    : TContentBaseForm(dm, parent), m_dados(new kv::TCfgDoc(dm, this)) {
    setObjectName(QStringLiteral("TCfgDocForm"));
    setWindowTitle(U("Configuração de Documentos"));
    HelpContext = kv::TCfgDoc::kMenu;
    fPrimaryKeyField = QStringLiteral("CODIGO");
    // Attached before the binder is taken and the pages are built, since every page binds its
    // controls to this record.
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    QLineEdit* codigo = id.text(QStringLiteral("CODIGO"), U("Código"), true);
    codigo->setObjectName(QStringLiteral("teCODIGO"));
    codigo->setMaximumWidth(90);
    // Entered by field name so that AplicarCategoria can find it and make it read-only outside an
    // insert.
    m_editores.insert(QStringLiteral("CODIGO"), codigo);
    id.text(QStringLiteral("DESIGNACAO"), U("Designação"), true)
        ->setObjectName(QStringLiteral("teDESIGNACAO"));
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"));
    id.finish();
    raiz->addWidget(topo);

    pcTipo = new QTabWidget;
    pcTipo->setObjectName(QStringLiteral("pcTipo"));
    raiz->addWidget(pcTipo, 1);
    // Adds the tab and returns its empty widget for a build method to fill. The order of the calls
    // below is the order of the tabs.
    auto pagina = [this](const char* nome, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(nome));
        pcTipo->addTab(w, U(caption));
        return w;
    };
    buildGeral(pagina("tsGeral", "Geral"));
    buildDiversos(pagina("tsDiversos", "Diversos"));
    buildImpressao(pagina("tsImpressao", "Impressão"));
    buildPOS(pagina("tsPOS", "FrontOffice POS"));
    {
        QWidget* obs = pagina("tsObservacoes", "Observações");
        auto* l = new QVBoxLayout(obs);
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("meOBS"));
        b.bind(memo, QStringLiteral("OBS"));
        l->addWidget(memo);
    }
    buildNumeradores(pagina("tsNumeradores", "Numeradores"));
    buildUtilizadores(pagina("tsUtilizadores", "Utilizadores Autorizados"));

    using C = kv::ui::TGridViewColumn;
    // Each column with a lookup shows the text of the named list in place of the stored code, so
    // those lists must be registered under the same names.
    TodosGrid = AddListPage(
        QStringLiteral("Todos"), QStringLiteral("Todos os Documentos"),
        {.columns = {
             C{.field = "TIPO_DOC",
               .caption = QStringLiteral("CLASSE"),
               .lookup = QStringLiteral("CFGDOC_CATEGORIAS"),
               .width = 230},
             C{.field = "CODIGO", .caption = U("Código"), .width = 80},
             C{.field = "DESIGNACAO", .caption = U("Designação"), .width = 300},
             C{.field = "DESTINO",
               .caption = QStringLiteral("Destino"),
               .lookup = QLatin1String(kDestinosDocumento),
               .width = 110},
             C{.field = "INACTIVO", .caption = QStringLiteral("Inactivo?"), .width = 80, .checkBox = true}}});
    // Typing a name finds the type in the column shown.
    TodosGrid->setIncSearch(true);
    // Read again each time it is shown: types change on the first page.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        kv::FibDataSet& todos = m_dados->Todos();
        if (pcMain->currentWidget() != TodosGrid->parentWidget() || !todos.active()) return;
        try {
            todos.close();
            todos.open();
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    });

    // Types are few and listed on their own page: no search boxes.
    edtPesquisaCodigo->hide();
    edtPesquisaID->hide();
    barPesquisa->hide();
    mnuContexto->setEnabled(false);

    // Reacts while the user is still editing, before anything is posted. A new TIPO_DOC redoes the
    // stock controls too, as AplicarCategoria calls AplicarStocks; a new TIPO_STK needs just the
    // latter.
    ibtPrincipal->onFieldChange.add([this](kv::Field& f) {
        const QString n = f.name().toUpper();
        if (n == QLatin1String("TIPO_DOC")) AplicarCategoria();
        if (n == QLatin1String("TIPO_STK")) AplicarStocks();
        if (n == QLatin1String("DOC_SERIES") || n == QLatin1String("INACTIVO") ||
            n == QLatin1String("NUMERADOR_MANUAL"))
            AplicarNumeradores();
    });
    // Editing, inserting, posting and cancelling count as well as opening and scrolling, because
    // what can be typed depends on the state: CODIGO is writable during an insert and read-only
    // again after the post.
    for (kv::DataSet::Handler* h :
         {&ibtPrincipal->afterOpen, &ibtPrincipal->afterScroll, &ibtPrincipal->afterPost,
          &ibtPrincipal->afterCancel, &ibtPrincipal->afterEdit, &ibtPrincipal->afterInsert})
        h->add([this](kv::DataSet& ds) {
            // While controls are disabled the cursor may be passing over many records, and
            // rebuilding the lists for each would be wasted work.
            if (ds.controlsDisabled()) return;
            AplicarCategoria();
            AplicarNumeradores();
        });
    resize(1000, 700);
}

// Fills the first tab in three blocks: category and accounts, options, stocks. Controls made
// through the local helpers are entered in the maps for activar; those made directly on a layout
// stay outside that switching.
void TCfgDocForm::buildGeral(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* v = new QVBoxLayout(page);
    auto* cima = new QWidget;
    kv::ui::TRecordLayout g(cima, b, 2);
    // Records the combo and its caption under the field name, so activar can grey the two
    // together. A field whose availability depends on the category has to be created through this
    // helper.
    auto lookup = [&](const char* field, const char* caption, const char* lista) {
        kv::ui::TLookupComboBox* c = g.lookup(QLatin1String(field), U(caption), QLatin1String(lista));
        m_editores.insert(QLatin1String(field), c);
        m_legendas.insert(QLatin1String(field), g.captionOf(c));
        return c;
    };
    lookup("TIPO_DOC", "Categoria do Documento:", "CFGDOC_CATEGORIAS");
    g.check(QStringLiteral("DOC_EMISSAO"), U("Utilizar na emissão de documentos."));
    lookup("TIPOVALOR", "Tipo de Documento em Obra:", "CFGDOC_TIPOVALOR");
    g.check(QStringLiteral("DOC_LANCA_OBRAS"), U("Lançar em movimentos de obras."));
    lookup("DESTINO", "Destino:", kDestinosDocumento);
    g.newRow();
    lookup("TIPO_CC", "Contas Correntes:", "CFGDOC_TIPO_CC");
    g.check(QStringLiteral("AUTO_CC"), U("Lançar automaticamente."));
    lookup("CLASSE_SAFT", "Classe SAF-T:", kClassesSaftDocumento);
    {
        // The sign with "*": given to the documents already made.
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        // Bound by hand, not through the layout's own lookup, because the combo shares its cell
        // with the button.
        auto* sinal = new kv::ui::TLookupComboBox(QStringLiteral("CFGDOC_SINAL"));
        sinal->setObjectName(QStringLiteral("lcbSINAL"));
        b.bind(sinal, QStringLiteral("SINAL"));
        h->addWidget(sinal, 1);
        btnSinal = new QToolButton;
        btnSinal->setObjectName(QStringLiteral("btnSinal"));
        btnSinal->setText(QStringLiteral("*"));
        btnSinal->setToolTip(U("Aplicar o sinal a todos os documentos já criados"));
        // Keeps the button out of the tab order and leaves the focus where it was when the button
        // is clicked.
        btnSinal->setFocusPolicy(Qt::NoFocus);
        h->addWidget(btnSinal);
        connect(btnSinal, &QToolButton::clicked, this, [this] { AplicarSinal(); });
        g.add(w, QStringLiteral("Sinal:"));
    }
    g.finish();
    v->addWidget(cima);

    auto* opcoes = new QGroupBox(U(" Opções "));
    kv::ui::TRecordLayout o(opcoes, b, 2);
    // Field and caption pairs for plain check boxes, laid out two to a row in this order. They are
    // not entered in m_editores, so no category disables them; one that should be belongs with the
    // helpers instead.
    const std::pair<const char*, const char*> checks[] = {
        {"DOC_NPAP", "Não permite alterar preços"},
        {"DOC_NPFD", "Não permite fazer descontos"},
        {"DOC_ATZ", "Aceita Total = 0 (Zero)"},
        {"DOC_ADV", "Data de Vencimento"},
        {"DOC_ROS", "Calcular só ao guardar"},
        {"DOC_SERIES", "Usa SERIES de documentos"},
        {"PRINT_NAO_FECHA", "Não Fechar o documento ao imprimir"},
        {"DOC_AGR", "Aceita facturação de documentos"},
        {"DOC_AA", "Aceita facturação de avenças"},
        {"DOC_ACG", "Aceita cliente genérico"},
        {"DOC_FNA", "Ao fechar não avançar para novo documento"},
        {"OBRIGA_ENTIDADE", "Obriga indicar Entidade antes de preencher linhas"},
        {"OBRIGA_GUIA_REMESSA", "Obriga a ligação do documento a uma Guia de Remessa"},
        {"OBRIGA_ENCOMENDA", "Obriga a ligação do documento a uma Encomenda"},
        {"IGNORA_DESCONTOS_FINAIS", "Ignora descontos finais da Ficha da Entidade"},
        {"IGNORA_DESCONTOS_ARTIGOS", "Ignora descontos de artigos da Ficha da Entidade"},
        {"IGNORA_BLOQUEIO_CC", "Ignora verificação de bloqueio de Conta Corrente"},
        {"IGNORA_CHECK_PRECO_VENDA", "Ignora verificação de Preço de Venda abaixo do Preço de Custo"},
    };
    for (const auto& [field, caption] : checks) o.check(QLatin1String(field), U(caption));
    o.finish();
    v->addWidget(opcoes);

    auto* stocks = new QGroupBox(QStringLiteral(" Stocks "));
    kv::ui::TRecordLayout s(stocks, b, 2);
    // Same as the lookup helper above, but placing the control in the stocks layout. The captions
    // must come from the layout that made them, hence the second copy.
    auto lookupStocks = [&](const char* field, const char* caption, const char* lista) {
        kv::ui::TLookupComboBox* c = s.lookup(QLatin1String(field), U(caption), QLatin1String(lista));
        m_editores.insert(QLatin1String(field), c);
        m_legendas.insert(QLatin1String(field), s.captionOf(c));
    };
    // A check box carries its own text, so nothing goes into m_legendas; activar copes with a
    // field that has no caption there.
    auto checkStocks = [&](const char* field, const char* caption) {
        QCheckBox* c = s.check(QLatin1String(field), U(caption));
        m_editores.insert(QLatin1String(field), c);
    };
    lookupStocks("TIPO_STK", "Movimento de Stocks:", "CFGDOC_TIPO_STK");
    lookupStocks("STK_ACT_PCUSTO", "Actualização do P. de Custo:", "CFGDOC_ACT_PCUSTO");
    lookupStocks("STK_ACT_PVENDA", "Recálculo de P. de Venda:", "CFGDOC_ACT_PVENDA");
    checkStocks("STK_ACT_PCOMPRA", "Actualiza também o Preço de Compra");
    checkStocks("STK_MOV_NEG", "Movimenta com Stock Negativo");
    {
        // This control takes the binder itself, and activar recognises its type and enables it
        // directly instead of locking it through the binder.
        TLookupField::Options op;
        op.listName = QStringLiteral("CFGDOC_ARMAZENS");
        auto* f = new TLookupField(b, QStringLiteral("ARMAZEM_ID"), op);
        s.add(f, U("Armazém Pré-definido:"));
        m_editores.insert(QStringLiteral("ARMAZEM_ID"), f);
        m_legendas.insert(QStringLiteral("ARMAZEM_ID"), s.captionOf(f));
    }
    checkStocks("DOC_PSA", "Permite Seleccionar Armazém");
    checkStocks("DOC_PSMA", "Permite Multiplos Armazéns");
    // Left out of m_editores, so the price to use can be chosen even when the stock controls
    // around it are locked.
    s.lookup(QStringLiteral("DOC_PRECO"), U("Preço a Usar:"), QStringLiteral("CFGDOC_PRECO"));
    s.finish();
    v->addWidget(stocks);
    v->addStretch(1);
}

// Holds transport texts, serial number and measure options, decimals and settlement settings.
// Nothing here is entered in m_editores, so these controls do not follow the document category.
void TCfgDocForm::buildDiversos(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* v = new QVBoxLayout(page);
    auto* cima = new QWidget;
    kv::ui::TRecordLayout g(cima, b, 2);
    g.text(QStringLiteral("EXPEDICAO"), U("Expedição:"));
    g.text(QStringLiteral("LOCAL_CARGA"), QStringLiteral("Carga:"));
    g.text(QStringLiteral("LOCAL_DESCARGA"), QStringLiteral("Descarga:"));
    g.newRow();
    g.check(QStringLiteral("DOC_MENS"), U("Modifica Estado dos Nºs de Série?"));
    g.number(QStringLiteral("ESTADO_NUMSERIE"), U("Estado a atribuir:"))->setMaximumWidth(80);
    g.check(QStringLiteral("DOC_CRG"), U("Compilar Referências Individuais em Grelha?"));
    g.check(QStringLiteral("DOC_OMH"), U("Optimizar Medida Horizontal?"));
    g.check(QStringLiteral("DOC_OMV"), U("Optimizar Medida Vertical?"));
    g.newRow();
    // The button beside the number opens the customer picker through EscolherClienteGenerico,
    // which writes to the data set and not to this edit.
    QLineEdit* generico =
        g.textWithButton(QStringLiteral("CLIENTE_GENERICO_ID"), U("Cliente Genérico:"), U("…"),
                         QStringLiteral("btnCLIENTE_GENERICO_ID"), [this] { EscolherClienteGenerico(); });
    generico->setMaximumWidth(100);
    // Takes up the space left by the narrowed edit, so the button stays next to it. The unchecked
    // cast relies on textWithButton placing the edit in a widget with a QHBoxLayout.
    static_cast<QHBoxLayout*>(generico->parentWidget()->layout())->addStretch(1);
    g.number(QStringLiteral("DECIMAIS_PRECO"), U("Casas Decimais (Preços):"))->setMaximumWidth(80);
    g.number(QStringLiteral("DECIMAIS_QTD"), U("Casas Decimais (Quantidades):"))->setMaximumWidth(80);
    g.number(QStringLiteral("DECIMAIS_TOTAIS"), U("Casas Decimais (Totais):"))->setMaximumWidth(80);
    g.finish();
    v->addWidget(cima);

    auto* liq = new QGroupBox(U(" Liquidações "));
    kv::ui::TRecordLayout l(liq, b, 1);
    l.lookup(QStringLiteral("CONTA_BANCARIA_ID"), U("Conta Bancária:"), QStringLiteral("CFGDOC_CONTAS"));
    l.lookup(QStringLiteral("RECI_TIPO_DOC_DESCONTOS"),
             U("Documento a utilizar para lançar descontos em Conta Corrente:"),
             QStringLiteral("CFGDOC_TIPOS_DESCONTOS"));
    l.check(QStringLiteral("RECI_CC_METODOS"),
            U("Lançar as liquidações em Conta Corrente pelos métodos de pagamento?"));
    l.finish();
    v->addWidget(liq);
    v->addStretch(1);
}

void TCfgDocForm::buildImpressao(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* v = new QVBoxLayout(page);
    auto* w = new QWidget;
    kv::ui::TRecordLayout g(w, b, 3);
    // Field names are composed: n = 2 binds FORMULARIO2 and FORMULARIO2_COPIAS. The three choices
    // share one list, which AplicarCategoria refills for the category of the current type.
    for (int n = 1; n <= 3; ++n) {
        const QString f = QStringLiteral("FORMULARIO%1").arg(n);
        TLookupField::Options op;
        op.listName = QLatin1String(kListaFormularios);
        auto* campo = new TLookupField(b, f, op);
        campo->setMinimumWidth(260);
        g.add(campo, n == 3 ? U("Formulário 3 :") : QStringLiteral("Formulário %1:").arg(n));
        m_editores.insert(f, campo);
        g.number(f + QStringLiteral("_COPIAS"), U("Cópias"))->setMaximumWidth(80);
        g.newRow();
    }
    // A second pass over the same three forms for the PDF: n = 2 gives FORMULARIO2_PDF and
    // FORMULARIO2_PDF_COPIAS, so these copies are stored apart from the printed ones.
    for (int n = 1; n <= 3; ++n) {
        const QString f = QStringLiteral("FORMULARIO%1").arg(n);
        g.check(f + QStringLiteral("_PDF"), U("Incluir formulário %1?").arg(n))
            ->setToolTip(U("Incluir formulário %1 no PDF?").arg(n));
        g.number(f + QStringLiteral("_PDF_COPIAS"), U("Cópias"))->setMaximumWidth(80);
        g.newRow();
    }
    g.check(QStringLiteral("DOC_PRINT_PDF"), U("Criar arquivo PDF ao Imprimir."));
    g.check(QStringLiteral("DOC_PRINT_DLG"), U("Mostrar Definições de Impressão antes de imprimir."));
    g.newRow();
    TLookupField::Options op;
    op.listName = QLatin1String(kListaImpressoras);
    // Offers the printers known to the machine running the program, as SetupView lists them. The
    // stored value is the printer's name.
    g.add(new TLookupField(b, QStringLiteral("IMPRESSORA"), op), QStringLiteral("Impressora a usar:"));
    g.finish();
    v->addWidget(w);
    v->addStretch(1);
}

// Settings for sales at the POS. Its forms have their own fields and their own list, so changing
// the document category does not alter what is offered here.
void TCfgDocForm::buildPOS(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* v = new QVBoxLayout(page);
    auto* w = new QWidget;
    kv::ui::TRecordLayout g(w, b, 2);
    g.check(QStringLiteral("DOC_EMISSAO_POS"), QStringLiteral("Utilizar no FrontOffice POS"));
    g.check(QStringLiteral("POS_NRMP"), U("Não requer a indicação de meio de pagamento"));
    g.lookup(QStringLiteral("POS_CAIXA_DELTA"), QStringLiteral("Movimento de Caixa:"),
             QStringLiteral("CFGDOC_CAIXA"));
    g.check(QStringLiteral("POS_MOVIMENTA_PONTOS"), U("Movimenta pontos no cartão cliente?"));
    g.lookup(QStringLiteral("POS_PONTOS_DELTA"), QStringLiteral("Tipo de Movimento:"),
             QStringLiteral("CFGDOC_PONTOS"));
    {
        TLookupField::Options op;
        op.listName = QStringLiteral("CFGDOC_TIPOS_VALES");
        g.add(new TLookupField(b, QStringLiteral("POS_GERA_VALE_TIPO_DOC"), op),
              U("Emissão automática de vale do seguinte tipo:"));
    }
    g.check(QStringLiteral("POS_DEDUZ_PONTOS_VALE"), U("Deduz pontos se abater Vale?"));
    g.lookup(QStringLiteral("POS_LOTES_TIPO_MOV"), U("Tipo de Selecção:"), QStringLiteral("CFGDOC_LOTES"));
    g.newRow();
    const char* legendas[] = {"1º:", "2º:", "3º - Talão de Oferta:"};
    // The caption array counts from 0 and the fields from 1, hence n - 1. The copies suffix
    // follows _POS: n = 3 binds FORMULARIO3_POS and FORMULARIO3_POS_COPIAS.
    for (int n = 1; n <= 3; ++n) {
        const QString f = QStringLiteral("FORMULARIO%1_POS").arg(n);
        TLookupField::Options op;
        op.listName = QLatin1String(kListaFormulariosPOS);
        g.add(new TLookupField(b, f, op), U(legendas[n - 1]));
        g.number(QStringLiteral("FORMULARIO%1_POS_COPIAS").arg(n), U("Cópias:"))->setMaximumWidth(80);
    }
    g.check(QStringLiteral("POS_PRINT_DLG"), U("Mostrar Definições de Impressão antes de imprimir."));
    g.finish();
    v->addWidget(w);
    v->addStretch(1);
}

// Whether this grid can be used, and whether its SERIE column can be typed in, is decided later by
// AplicarNumeradores and not here.
void TCfgDocForm::buildNumeradores(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    using C = kv::ui::TGridViewColumn;
    SeriesGrid = AddSatelliteGrid(
        QStringLiteral("Series"), QStringLiteral("Numeradores"),
        {.columns = {C{.field = "SERIE",
                       .caption = U("SÉRIE"),
                       .lookup = QStringLiteral("CFGDOC_SERIES"),
                       .width = 220},
                     C{.field = "ANO", .caption = QStringLiteral("ANO"), .width = 80},
                     C{.field = "NUMERADOR", .caption = QStringLiteral("NUMERADOR"), .width = 110}}},
        v);
    SeriesGrid->setObjectName(QStringLiteral("SeriesGrid"));
    // The name must be the one given to AddSatelliteGrid above, as it ties the tab to that grid's
    // data.
    ActivateWhenShown(page, QStringLiteral("Series"));
    auto* manual =
        new QCheckBox(U("Este documento aceita a numeração manualmente por indicação do utilizador."));
    manual->setObjectName(QStringLiteral("ckbNUMERADOR_MANUAL"));
    // Ticking it changes NUMERADOR_MANUAL, and through onFieldChange AplicarNumeradores decides
    // again whether the series grid is enabled.
    Binder()->bind(manual, QStringLiteral("NUMERADOR_MANUAL"));
    v->addWidget(manual);
}

void TCfgDocForm::buildUtilizadores(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    using C = kv::ui::TGridViewColumn;
    // USER_ID is shown through the list of users that OpenData publishes before the data is
    // opened.
    UtilizadoresGrid =
        AddSatelliteGrid(QStringLiteral("Utilizadores"), QStringLiteral("Utilizadores Autorizados"),
                         {.columns = {C{.field = "USER_ID",
                                        .caption = QStringLiteral("UTILIZADOR"),
                                        .lookup = QLatin1String(kListaUtilizadores),
                                        .width = 300}}},
                         v);
    UtilizadoresGrid->setObjectName(QStringLiteral("UtilizadoresGrid"));
    ActivateWhenShown(page, QStringLiteral("Utilizadores"));
    auto* aviso =
        new QLabel(U("A não indicação de utilizadores autorizados, é considerada como dando permissão a "
                     "todos."));
    aviso->setWordWrap(true);
    v->addWidget(aviso);
}

// --- data ------------------------------------------------------------------------------------

void TCfgDocForm::SetupView() {
    // Printer names serve as both key and text. They are read at this point and not again on
    // scrolling, so a printer installed later is not listed until the next call.
    kv::LookupList impressoras;
    for (const QString& p : QPrinterInfo::availablePrinterNames()) impressoras.add(p, p);
    kv::LookupRegistry::instance().set(QLatin1String(kListaImpressoras), impressoras);
    // The POS forms use a fixed report type, unlike the main ones, whose type follows the
    // category. Names already held by the record are added if the data is open by now.
    lerFormularios(QLatin1String(kListaFormulariosPOS), 19,
                   {QStringLiteral("FORMULARIO1_POS"), QStringLiteral("FORMULARIO2_POS"),
                    QStringLiteral("FORMULARIO3_POS")});
}

bool TCfgDocForm::OpenData() {
    // Published before the base opens the data, so the users grid finds the names when its rows
    // arrive. Reading them at each opening picks up changes in the users.
    kv::LookupRegistry::instance().set(QLatin1String(kListaUtilizadores),
                                       kv::UtilizadoresComGrupo(DataModule()));
    if (!TContentBaseForm::OpenData()) return false;
    // Run once more after a successful opening, so the controls match the first record even if the
    // events came while controls were disabled.
    AplicarCategoria();
    AplicarNumeradores();
    return true;
}

// Replaces the named list with the reports of that type plus the forms the current record names in
// campos. With reports A and B and a record naming B and C, the result is A, B, C. A tipo of zero
// or less publishes an empty list, which clears what the previous category offered.
void TCfgDocForm::lerFormularios(const QString& lista, int tipo, const QStringList& campos) {
    QStringList ficheiros;
    if (tipo > 0) LoadReportList(ficheiros, tipo);
    // A form a type already names stays shown, registered or not (a category without
    // forms shows none).
    if (tipo > 0 && ibtPrincipal->active() && !ibtPrincipal->isEmpty())
        for (const QString& c : campos) {
            const QString f = ibtPrincipal->value(c).toString();
            if (!f.isEmpty() && !ficheiros.contains(f)) ficheiros << f;
        }
    kv::LookupList l;
    for (const QString& f : std::as_const(ficheiros)) l.add(f, f);
    kv::LookupRegistry::instance().set(lista, l);
}

// Enables or disables one field's editor and caption. A field not entered in m_editores is passed
// over without a message, so a misspelt name shows up as a control that does not react.
void TCfgDocForm::activar(const QString& field, bool enabled) {
    QWidget* w = m_editores.value(field);
    if (!w) return;
    // A TLookupField is switched directly; the other editors go through the binder, whose flag has
    // the opposite sense: enabled false means locked true.
    if (qobject_cast<TLookupField*>(w))
        w->setEnabled(enabled);
    else
        Binder()->setLocked(w, !enabled);
    if (QLabel* l = m_legendas.value(field)) l->setEnabled(enabled);
}

void TCfgDocForm::AplicarCategoria() {
    // A first type being inserted into an empty table also counts, thanks to isEditing. Without
    // that its category would be read as null and the controls would not follow what is typed.
    const bool temTipo = ibtPrincipal->active() && (!ibtPrincipal->isEmpty() || ibtPrincipal->isEditing());
    const QVariant categoria = temTipo ? ibtPrincipal->value(QStringLiteral("TIPO_DOC")) : QVariant();
    lerFormularios(
        QLatin1String(kListaFormularios), kv::TCfgDoc::TipoRelatorio(categoria),
        {QStringLiteral("FORMULARIO1"), QStringLiteral("FORMULARIO2"), QStringLiteral("FORMULARIO3")});
    // Just classeSaft is taken from this answer, so the stock movement is passed as null.
    // AplicarStocks asks again with the real TIPO_STK for the remaining controls.
    activar(QStringLiteral("CLASSE_SAFT"), kv::TCfgDoc::Controlos(categoria, {}).classeSaft);
    AplicarStocks();
    // The code is given once, when the type is made.
    if (auto* codigo = qobject_cast<QLineEdit*>(m_editores.value(QStringLiteral("CODIGO"))))
        codigo->setReadOnly(ibtPrincipal->state() != kv::DataSetState::Insert);
}

// Separate from AplicarCategoria so that a change of stock movement does not read the form lists
// again. The rules are in TCfgDoc::Controlos; this method carries its flags to the fields, and a
// new flag needs a line here and an entry in m_editores.
void TCfgDocForm::AplicarStocks() {
    const bool temTipo = ibtPrincipal->active() && (!ibtPrincipal->isEmpty() || ibtPrincipal->isEditing());
    const kv::TCfgDoc::TControlos c =
        kv::TCfgDoc::Controlos(temTipo ? ibtPrincipal->value(QStringLiteral("TIPO_DOC")) : QVariant(),
                               temTipo ? ibtPrincipal->value(QStringLiteral("TIPO_STK")) : QVariant());
    activar(QStringLiteral("TIPO_STK"), c.tipoStk);
    activar(QStringLiteral("STK_ACT_PCUSTO"), c.actPCusto);
    activar(QStringLiteral("STK_ACT_PVENDA"), c.actPVenda);
    activar(QStringLiteral("STK_ACT_PCOMPRA"), c.actPCompra);
    activar(QStringLiteral("STK_MOV_NEG"), c.movNeg);
    activar(QStringLiteral("ARMAZEM_ID"), c.armazem);
    activar(QStringLiteral("DOC_PSA"), c.psa);
    activar(QStringLiteral("DOC_PSMA"), c.psma);
}

// Two levels of restriction: the record decides whether the grid is enabled at all, and DOC_SERIES
// whether its series column accepts typing. A null DOC_SERIES converts to 0 and leaves SERIE
// read-only, while the other columns are not touched here.
void TCfgDocForm::AplicarNumeradores() {
    const bool editaveis = m_dados->NumeradoresEditaveis();
    SeriesGrid->setEnabled(editaveis);
    const bool series = ibtPrincipal->active() && !ibtPrincipal->isEmpty() &&
                        ibtPrincipal->value(QStringLiteral("DOC_SERIES")).toInt() == 1;
    SeriesGrid->setColumnReadOnly(QStringLiteral("SERIE"), !series);
}

// Changes documents that already exist, so it asks for the right to alter and for a confirmation
// before the engine is called.
void TCfgDocForm::AplicarSinal() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    if (!UserAcessos().Altera(HelpContext)) return;
    if (!kv::ConfirmBox(QStringLiteral("Quer mesmo aplicar o sinal a todos os documentos já criados?")))
        return;
    // A negative result gets no success message. Zero or more is a count of documents changed: 1
    // takes the singular text, while 0 or 5 fill the %1 of the plural one.
    const int n = m_dados->AplicarSinal();
    if (n >= 0)
        kv::InfoBox(
            n == 1 ? U("SINAL aplicado a todos os documentos já emitidos (1 documento alterado).")
                   : U("SINAL aplicado a todos os documentos já emitidos (%1 documentos alterados).").arg(n));
}

void TCfgDocForm::EscolherClienteGenerico() {
    // The value goes straight into the data set, which must already be in edit or insert; outside
    // those states the button does nothing.
    if (!ibtPrincipal->isEditing()) return;
    QVariant id;
    qint64 linha = -1;
    if (!EnsureCliSearchForm(DataModule()).Execute(id, linha, true) || linha < 0) return;
    ibtPrincipal->setValue(QStringLiteral("CLIENTE_GENERICO_ID"), id);
    // The bound edit did not make this change itself, so the binder is asked to show the new
    // number.
    Binder()->refresh();
}

void RegisterCfgDoc() {
    RegisterWindow<TCfgDocForm>(QStringLiteral("EnsureCfgDocForm"), TWindowLifetime::PerCompany, false);
}
