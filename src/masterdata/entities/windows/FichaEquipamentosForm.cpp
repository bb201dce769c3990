/*
 * Builds and runs the equipment record window. The constructor binds a kv::TFichaEquipamentos
 * record to the base form, lays out the edit fields through record layouts that share one binder,
 * and adds the profitability, notes, attachments, maintenance, usage and list pages. Two lists tie
 * construction to later work: m_campos lets Campo() find a look-up field by column, and m_valores
 * pairs each profitability label with the column that MostrarRentabilidade() writes into it.
 * OpenData() defines the look-up lists before the base form opens the record, then fills the
 * classification tree. The remaining methods answer the buttons beside single fields, and
 * RegisterFichaEquipamentos() makes the window known to the registry.
 */
#include "masterdata/entities/windows/FichaEquipamentosForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/FichaEquipamentos.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Opener = void (*)(kv::DataSet*);

// Decodes a literal as UTF-8, which the accented captions need; the helpers below also pass column
// and list names through it.
QString E(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// The steps depend on each other: the record is created and handed to UseRecord first, then the
// binder is fetched, and every layout and bound control below uses that binder. The pages come
// after pcID, since they are added to it.
TFichaEquipamentosForm::TFichaEquipamentosForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaEquipamentosForm"));
    setWindowTitle(QStringLiteral("Equipamentos (Ficha de Equipamentos)"));
    setToolTip(QStringLiteral("Ficha de Equipamentos"));
    HelpContext = kv::TFichaEquipamentos::kMenu;
    m_dados = new kv::TFichaEquipamentos(dm, this);
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    // Adds one look-up field to the given layout and records it in m_campos, without which Campo()
    // would not find it. The lambda captures by reference and is meant for use inside the
    // constructor only; the opener is moved into the field's options because it is called later.
    auto campo = [&](kv::ui::TRecordLayout& l, const char* field, const char* caption, const char* lista,
                     bool limpar, std::function<void()> abrir) {
        TLookupField::Options o;
        o.listName = E(lista);
        o.clear = limpar;
        o.openTable = std::move(abrir);
        auto* f = l.lookupField(E(field), E(caption), o);
        m_campos << f;
        return f;
    };
    // Adapts a table-opening function, which expects a dataset, to the argument-free callback of
    // the options by passing nullptr. The function pointer is captured by value, so the callback
    // stays valid after the constructor returns.
    auto tabela = [](Opener abrir) { return [abrir] { abrir(nullptr); }; };

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    // The code is shown but cannot be typed over here.
    id.text(QStringLiteral("ID"), E("Código"))->setReadOnly(true);
    id.text(QStringLiteral("NOME"), QStringLiteral("Nome"));
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"));
    id.finish();
    raiz->addWidget(topo);
    pcID = new QTabWidget;
    pcID->setObjectName(QStringLiteral("pcID"));
    raiz->addWidget(pcID, 1);

    // ---- "Geral"
    auto* geral = new QWidget;
    pcID->addTab(geral, QStringLiteral("Geral"));
    auto* gl = new QVBoxLayout(geral);
    auto* cima = new QHBoxLayout;
    gl->addLayout(cima);
    auto* identificacao = new QGroupBox(E(" Identificação "));
    kv::ui::TRecordLayout i(identificacao, b, 1);
    i.text(QStringLiteral("IDENTIFICACAO"), E("Identificação:"));
    {
        // The edit and its button share one container widget, so the layout treats them as a
        // single field under one caption. The zero margins keep the edit in line with its
        // neighbours.
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* serie = new QLineEdit;
        serie->setObjectName(QStringLiteral("edNUMERO_SERIE"));
        b.bind(serie, QStringLiteral("NUMERO_SERIE"));
        auto* botao = new QToolButton;
        botao->setText(QStringLiteral("#"));
        botao->setToolTip(E("Gerar um número de série"));
        botao->setObjectName(QStringLiteral("btnNumeroSerie"));
        // Passing this as the context object makes Qt drop the connection when the form is
        // destroyed.
        connect(botao, &QToolButton::clicked, this, [this] { NumeroSerie(); });
        h->addWidget(serie, 1);
        h->addWidget(botao);
        i.add(w, E("Número de Série:"));
    }
    i.text(QStringLiteral("MODELO"), QStringLiteral("Modelo:"));
    campo(i, "MARCA", "Marca:", "ENT_EQ_MARCAS", true, tabela(&AbrirTabelaMarcas));
    i.text(QStringLiteral("LOCALIZACAO"), E("Localização Habitual:"));
    i.finish();
    cima->addWidget(identificacao, 1);

    auto* diversos = new QGroupBox(QStringLiteral(" Diversos "));
    kv::ui::TRecordLayout d(diversos, b, 1);
    campo(d, "ACTIVIDADE_ID", "Tipo de Actividade:", "ENT_EQ_ACTIVIDADES", true,
          tabela(&AbrirTabelaActividadesEquipamentos));
    campo(d, "TIPO_ID", "Tipo de Equipamento:", "ENT_EQ_TIPOS", true, tabela(&AbrirTabelaTiposEquipamentos));
    // Insurance policies have a record window instead of a simple table window, so this field
    // opens through AbrirSeguro(), which also passes on the chosen policy.
    campo(d, "SEGURO_ID", "Seguro:", "ENT_EQ_SEGUROS", true, [this] { AbrirSeguro(); });
    d.date(QStringLiteral("DATA_AQUISICAO"), E("Data de Aquisição:"));
    // The end date goes into m_campos as well, so Campo("DATA_CESSACAO") returns it although it is
    // a date and not a list.
    m_campos << d.dateWithClear(QStringLiteral("DATA_CESSACAO"), E("Data de Cessação:"));
    d.finish();
    cima->addWidget(diversos, 1);

    auto* custos = new QGroupBox(QStringLiteral(" Controlo de Custos "));
    kv::ui::TRecordLayout c(custos, b, 2);
    // Each pass adds a unit and its price. For n = 2 the columns are UNIDADE2_ID and PRECO_UN2 and
    // the caption is "Unidade de Trabalho 2:". The byte arrays are named locals because campo()
    // takes raw pointers, which must stay valid until the call has copied them.
    for (int n = 1; n <= 3; ++n) {
        const QByteArray unidade = "UNIDADE" + QByteArray::number(n) + "_ID";
        const QByteArray caption = "Unidade de Trabalho " + QByteArray::number(n) + ":";
        // The false leaves out the clear option that the other look-up fields here have.
        campo(c, unidade.constData(), caption.constData(), "ENT_UNIDADES", false,
              tabela(&AbrirTabelaUnidades));
        c.number(QStringLiteral("PRECO_UN%1").arg(n), E("Preço Unitário:"));
    }
    c.finish();
    gl->addWidget(custos);

    auto* outros = new QWidget;
    kv::ui::TRecordLayout o(outros, b, 1);
    // The tree field takes the dataset and column directly instead of going through the binder.
    // Its nodes are loaded later, in OpenData().
    Classificacao = new TTreePopupField(*ibtPrincipal, QStringLiteral("RUBRICA_ID"));
    Classificacao->setObjectName(QStringLiteral("tpRUBRICA_ID"));
    o.add(Classificacao, E("Classificação:"));
    {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* artigo = new QLineEdit;
        // The article cannot be typed; it is set through PesquisarArtigo(), which writes the
        // column on the dataset, and the binding shows the result.
        artigo->setReadOnly(true);
        artigo->setObjectName(QStringLiteral("edARTIGO_ID"));
        b.bind(artigo, QStringLiteral("ARTIGO_ID"));
        auto* botao = new QToolButton;
        botao->setText(E("…"));
        botao->setObjectName(QStringLiteral("btnArtigo"));
        connect(botao, &QToolButton::clicked, this, [this] { PesquisarArtigo(); });
        h->addWidget(artigo, 1);
        h->addWidget(botao);
        o.add(w, QStringLiteral("Artigo Associado:"));
    }
    o.finish();
    gl->addWidget(outros);

    auto* notas = new QTabWidget;
    gl->addWidget(notas, 1);
    // Each memo is named after its column, so OBS1 gives the object name "meOBS1".
    for (auto [campoMemo, pagina] : {std::pair{"OBS1", "Observação 1"}, std::pair{"OBS2", "Observação 2"}}) {
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("me") + E(campoMemo));
        b.bind(memo, E(campoMemo));
        notas->addTab(memo, E(pagina));
    }
    // Collects twelve user columns: USER1C to USER6C, USER1N to USER3N and USER1D to USER3D. The
    // digit comes before the letter, and the list keeps this order.
    QStringList campos;
    for (int n = 1; n <= 6; ++n) campos << QStringLiteral("USER%1C").arg(n);
    for (int n = 1; n <= 3; ++n) campos << QStringLiteral("USER%1N").arg(n);
    for (int n = 1; n <= 3; ++n) campos << QStringLiteral("USER%1D").arg(n);
    AddUserFieldsPage(notas, campos);
    auto* foto = new TPictureField(*ibtPrincipal, QStringLiteral("FOTO"), {});
    foto->setObjectName(QStringLiteral("FotoField"));
    notas->addTab(foto, QStringLiteral("Fotografia"));
    // The callback is asked for the current picture field and answers null unless the photograph
    // tab is the one selected in the notes tabs. It captures the two pointers by value because it
    // outlives this constructor.
    UsePictures([notas, foto] { return notas->currentWidget() == foto ? foto : nullptr; });

    // ---- the other record pages
    using C = kv::ui::TGridViewColumn;
    auto* financeiro = new QTabWidget;
    pcID->addTab(financeiro, QStringLiteral("Financeiro"));
    Rentabilidade = new QWidget;
    Rentabilidade->setObjectName(QStringLiteral("tsRentabilidade"));
    financeiro->addTab(Rentabilidade, QStringLiteral("Análise de Rentabilidade"));
    auto* rl = new QGridLayout(Rentabilidade);
    int linha = 0;
    // Adds one row of the profitability page: caption, value and, when a percentage column is
    // given, a second label beside it. Each label is stored in m_valores with its column. The
    // third call, for example, fills row 2 with lblSALDO and lblSALDO_P, while the calls with
    // nullptr leave the third cell empty. Because linha is captured by reference, the order of the
    // calls is the order on screen.
    auto valor = [&](const char* caption, const char* campoValor, const char* campoPercentagem) {
        rl->addWidget(new QLabel(E(caption)), linha, 0);
        auto* v = new QLabel;
        v->setObjectName(QStringLiteral("lbl") + E(campoValor));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rl->addWidget(v, linha, 1);
        m_valores.append({v, E(campoValor)});
        if (campoPercentagem) {
            auto* p = new QLabel;
            p->setObjectName(QStringLiteral("lbl") + E(campoPercentagem));
            p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            rl->addWidget(p, linha, 2);
            m_valores.append({p, E(campoPercentagem)});
        }
        ++linha;
    };
    valor("Total de Custos", "CUSTOS", nullptr);
    valor("Total Receitas", "RECEITAS", nullptr);
    valor("Saldo $ / Saldo %", "SALDO", "SALDO_P");
    valor("Consumos", "CONSUMOS", "CONSUMOS_P");
    valor("Manutenções", "MANUTENCOES", "MANUTENCOES_P");
    valor("Seguros", "SEGUROS", "SEGUROS_P");
    valor("Aquisição", "AQUISICAO", "AQUISICAO_P");
    valor("Outros", "OUTROS", "OUTROS_P");
    valor("Contador de Consumos", "CONTADOR", nullptr);
    valor("Valor/100", "CONSUMO_MEDIO", nullptr);
    rl->setColumnStretch(3, 1);
    // After the ten calls linha is 10, one past the last row used, so this empty row takes the
    // spare height and the values stay together at the top. The empty column 3 does the same for
    // the width.
    rl->setRowStretch(linha, 1);
    ActivateWhenShown(Rentabilidade, QStringLiteral("Info"));
    // The labels are filled from the dataset's afterOpen hook, so they are rewritten each time
    // Info opens and need no call from elsewhere.
    m_dados->Info().afterOpen.add([this](kv::DataSet&) { MostrarRentabilidade(); });
    NotasGrid = AddSatellitePage(QStringLiteral("Notas"), E("Anotações"), GridViewRepositoryNotasBTV(), pcID);
    AddFolhaCalculoPage(pcID);
    AnexosGrid = AddSatellitePage(QStringLiteral("Anexos"), QStringLiteral("Anexos"),
                                  GridViewRepositoryAnexosBTV(), pcID);
    kv::ui::TGridView vManutencoes;
    vManutencoes.keyField = QStringLiteral("ID");
    vManutencoes.filterRow = true;
    // Only field names are given for the maintenance columns: no captions, widths or sums. Their
    // order in this list is the order in which they are added.
    for (const char* f :
         {"ID", "DATA", "HORA", "DESCRICAO", "FORNECEDOR_ID", "DATA_DOCUMENTO", "DOCUMENTO", "VALOR",
          "VALOR_IMPOSTO", "RUBRICA_ID", "CONTADOR", "ANO", "MES", "SEMANA", "OBS"})
        vManutencoes.add(C{.field = E(f)});
    ManutencoesGrid = AddAnalysisPage(QStringLiteral("Manutencoes"), E("Manutenções"), vManutencoes, pcID);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.filterRow = true;
    // The band text groups neighbouring columns under DATA, VALORES, DIVERSOS and SISTEMA. A new
    // column belongs beside the others of its band. Only QTD and VALOR_TOTAL are summed; the unit
    // value is not, as adding prices per unit gives no useful figure.
    v.columns = {
        C{.field = E("DATA"), .caption = E("DATA"), .band = E("DATA")},
        C{.field = E("ANO"), .caption = E("ANO"), .band = E("DATA")},
        C{.field = E("MES"), .caption = E("MÊS"), .band = E("DATA")},
        C{.field = E("SEMANA"), .caption = E("SEMANA"), .band = E("DATA")},
        C{.field = E("QTD"),
          .caption = E("QTD."),
          .band = E("VALORES"),
          .summary = kv::ui::GridSummary::Sum},
        C{.field = E("UNIDADE_ID"), .caption = E("UNIDADE"), .band = E("VALORES")},
        C{.field = E("VALOR_UN"), .caption = E("VALOR UN."), .band = E("VALORES")},
        C{.field = E("VALOR_TOTAL"),
          .caption = E("TOTAL"),
          .band = E("VALORES"),
          .summary = kv::ui::GridSummary::Sum},
        C{.field = E("OBRA_MOV_OK"), .caption = E("LANÇADO?"), .band = E("VALORES"), .checkBox = true},
        C{.field = E("OBRA_ID"), .caption = E("OBRA"), .band = E("DIVERSOS")},
        C{.field = E("NOME_OBRA"), .caption = E("NOME da OBRA"), .band = E("DIVERSOS"), .width = 170},
        C{.field = E("ID"), .caption = E("ID"), .band = E("SISTEMA")},
        C{.field = E("OBS"), .caption = E("OBS"), .band = E("SISTEMA"), .width = 150},
        C{.field = E("OPERADOR"), .caption = E("OPERADOR"), .band = E("SISTEMA")},
        C{.field = E("LASTCHANGE"), .caption = E("LASTCHANGE"), .band = E("SISTEMA")},
    };
    HorasGrid = AddAnalysisPage(QStringLiteral("Horas"), E("Análise de Utilização"), v, pcID);
    TodosGrid =
        AddListPage(QStringLiteral("Todos"), QStringLiteral("Todos os Equipamentos"),
                    {.columns = {{.field = QStringLiteral("ID"), .caption = E("Código"), .width = 70},
                                 {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome")}}});

    // ---- bars
    edtPesquisaCodigo->hide();
    // The search returns the chosen ID, or an invalid QVariant when the picker is cancelled or no
    // row was chosen. linha starts at -1 so that an accepted dialog without a row still counts as
    // no choice.
    AddSearchCommand(QStringLiteral("EQUIPAMENTOS"), QStringLiteral("ID"), [this] {
        QVariant id;
        qint64 linha = -1;
        return EnsureEquipamentosSearchForm(DataModule()).Execute(id, linha, true) && linha >= 0 ? id
                                                                                                 : QVariant();
    });
    AddImportarDadosExternos();
    mnuContexto->addMenu(mnuPastaExterna);
    resize(1060, 700);
}

// Searches the registered look-up fields in order, ignoring case, and returns null when no field
// edits that column, so callers must test the result. Plain edits such as NOME are not registered
// and are not found.
TLookupField* TFichaEquipamentosForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

bool TFichaEquipamentosForm::OpenData() {
    // The lists must be defined before the base form opens the record, as the look-up fields refer
    // to them by name, such as ENT_EQ_MARCAS.
    kv::DefinirListasEntidades(DataModule());
    if (!TContentBaseForm::OpenData()) return false;
    // The cost tree of the classification.
    try {
        // The dataset lives only for this block and is freed on leaving it, also when an exception
        // is thrown. Load() therefore has to take what it needs before returning.
        std::unique_ptr<kv::FibDataSet> rubricas(kv::NewFIBDataSet(nullptr, DataModule().WorkDatabase()));
        rubricas->setReadOnly(true);
        rubricas->setSelectSql(MasterdataSql("FichaEquipamentos.Rubricas"));
        Classificacao->Load(*rubricas);
    } catch (const std::exception& e) {
        // A failure to load the tree is reported but does not stop the window: the method still
        // returns true and the record can be used. Only a failure of the base OpenData() gives
        // false.
        kv::ReportError(kv::ui::ErrorText(e));
    }
    return true;
}

// Writes every label in m_valores from the current Info row, with two decimals. A closed or empty
// dataset shows 0.00 in each, so figures of a previous record do not linger.
void TFichaEquipamentosForm::MostrarRentabilidade() {
    kv::FibDataSet& info = m_dados->Info();
    // A QLocale made without arguments is the application's default locale, so the decimal and
    // group separators follow that setting.
    const QLocale pt;
    for (const auto& [rotulo, campoValor] : std::as_const(m_valores)) {
        // The column name decides the format: with a decimal comma, 12.5 in SALDO_P becomes "12,50
        // %", while 12.5 in SALDO becomes "12,50". A new percentage column must end in _P to get
        // the sign.
        const bool percentagem = campoValor.endsWith(QLatin1String("_P"));
        const double v = info.active() && !info.isEmpty() ? info.value(campoValor).toDouble() : 0.0;
        rotulo->setText(pt.toString(v, 'f', 2) + (percentagem ? QStringLiteral(" %") : QString()));
    }
}

// Runs from a button click, so errors are caught and reported here; Qt does not support exceptions
// passing through its event handling.
void TFichaEquipamentosForm::NumeroSerie() {
    try {
        m_dados->GerarNumeroSerie();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

void TFichaEquipamentosForm::PesquisarArtigo() {
    // The picker opens only while the row is being edited, since the result is written straight
    // into the dataset.
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
    QVariant id;
    qint64 linha = -1;
    // What is stored in ARTIGO_ID is the picker's SelectedCodigo, not the id that Execute() hands
    // back; id is there only because the call requires it. Cancelling, or accepting without a row,
    // leaves the field as it was.
    if (picker.Execute(QString(), id, linha, false, QVariant()) && linha >= 0)
        ibtPrincipal->setValue(QStringLiteral("ARTIGO_ID"), picker.SelectedCodigo);
}

void TFichaEquipamentosForm::AbrirSeguro() {
    // With no open record the policy is an invalid QVariant, and the insurance window is still
    // called, only without a given policy.
    const QVariant seguro = ibtPrincipal->active() && !ibtPrincipal->isEmpty()
                                ? ibtPrincipal->value(QStringLiteral("SEGURO_ID"))
                                : QVariant();
    // Already open: brought forward on that policy.
    if (QWidget* aberta = RegisteredWindow(QStringLiteral("CreateFichaSegurosForm"));
        aberta && aberta->isVisible()) {
        // The registry returns a plain QWidget, so the cast checks that the window is a record
        // form before asking it to move to the policy.
        if (auto* janela = qobject_cast<TContentBaseForm*>(aberta)) janela->Execute(seguro);
        return;
    }
    // Reached when the insurance window is not registered as open, or exists but is hidden.
    OpenRecord(QStringLiteral("SEGUROS"), seguro, true);
    // What was made or changed there shows in the list.
    kv::TTableLookups::Of(DataModule()).Reload(QStringLiteral("ENT_EQ_SEGUROS"));
}

// Registers the form twice: under a window name, kept per company, and as the record window for
// EQUIPAMENTOS. The second key lets other code open a piece of equipment without knowing this
// class, in the way AbrirSeguro() opens SEGUROS.
void RegisterFichaEquipamentos() {
    RegisterWindow<TFichaEquipamentosForm>(QStringLiteral("CreateFichaEquipamentosForm"),
                                           TWindowLifetime::PerCompany, true);
    RegisterRecordWindow<TFichaEquipamentosForm>(QStringLiteral("EQUIPAMENTOS"));
}
