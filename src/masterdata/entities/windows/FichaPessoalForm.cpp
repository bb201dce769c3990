/*
 * Builds the employee window and keeps its parts in step with the current row. The constructor
 * lays out the pages, binds their inputs to the record through one shared binder and hooks
 * handlers to the main data set ibtPrincipal, so the employer's name and the pay-per-unit grid
 * follow its state. The monthly figures come from the Info data set, which feeds both a listing
 * and a chart; the chart is filled again each time that set opens. OpenData defines the lookup
 * lists before the base class opens the data. The registration at the end makes the window
 * reachable by name and as the record window of PESSOAL.
 */
#include "masterdata/entities/windows/FichaPessoalForm.h"

#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/entities/engine/FichaPessoal.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QDateEdit>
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

// Turns UTF-8 literals into QString. It serves the accented captions, and also the names that
// arrive as const char* from a table, a loop or a helper's parameter, where QStringLiteral can't
// be used because it takes only a literal.
QString P(const char* s) {
    return QString::fromUtf8(s);
}

// The series of the monthly records' chart: caption and column.
const std::pair<const char*, const char*> kSeriesInfo[] = {
    {"A RECEBER", "A_RECEBER"}, {"Nº de HORAS", "NUMERO_HORAS"}, {"PRÉMIOS", "PREMIOS"},
    {"DEDUÇÕES", "DEDUCOES"},   {"DESCONTOS", "DESCONTOS"},      {"TOTAL HORAS", "TOTAL_HORAS"},
    {"VALES", "VALES"},         {"VALOR HORA", "VALOR_HORA"}};

} // namespace

// Runs in a fixed order: the record is created and handed to UseRecord first, then the binder is
// taken, and the layouts below bind to it. The data set handlers are added last, when the label
// and the grid they touch already exist.
TFichaPessoalForm::TFichaPessoalForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TFichaPessoalForm"));
    setWindowTitle(QStringLiteral("Pessoal (Ficha de Pessoal)"));
    setToolTip(QStringLiteral("Ficha de Pessoal"));
    // The same number is passed to the print right check in PreVisualizarInfo, so changing it here
    // also changes which right governs the preview.
    HelpContext = kv::TFichaPessoal::kMenu;
    m_dados = new kv::TFichaPessoal(dm, this);
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    // Adds a lookup field to the given layout and remembers it in m_campos, the list Campo()
    // searches. Fields added with the layout's own lookup(), such as SEXO_ID and BK_BANCO_ID, are
    // not remembered, so Campo() returns nullptr for them. The lambda captures by reference and
    // must not outlive the constructor.
    auto campo = [&](kv::ui::TRecordLayout& l, const char* field, const char* caption, const char* lista,
                     bool limpar) {
        TLookupField::Options o;
        o.listName = P(lista);
        o.clear = limpar;
        auto* f = l.lookupField(P(field), P(caption), o);
        m_campos << f;
        return f;
    };

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    // The number is shown but can't be typed over here.
    id.text(QStringLiteral("ID"), P("Código"))->setReadOnly(true);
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
    auto* endereco = new QGroupBox(P(" Endereço "));
    kv::ui::TRecordLayout e(endereco, b, 2);
    e.memo(QStringLiteral("MORADA"), QStringLiteral("Morada:"))->setMaximumHeight(54);
    e.text(QStringLiteral("CODPOSTAL"), P("Código Postal:"));
    e.text(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade:"));
    e.text(QStringLiteral("DISTRITO"), QStringLiteral("Distrito:"));
    e.text(QStringLiteral("PAIS"), P("País:"), true);
    e.text(QStringLiteral("EMAIL"), QStringLiteral("E-Mail:"));
    e.text(QStringLiteral("TELEFONE1"), QStringLiteral("Telefone 1:"));
    e.text(QStringLiteral("TELEFONE2"), QStringLiteral("Telefone 2:"));
    e.finish();
    cima->addWidget(endereco, 3);

    auto* identificacao = new QTabWidget;
    auto* ident = new QWidget;
    identificacao->addTab(ident, P("Identificação"));
    kv::ui::TRecordLayout i(ident, b, 1);
    campo(i, "NACIONALIDADE_ID", "Nacionalidade:", "ENT_NACIONALIDADES", false);
    i.text(QStringLiteral("ID_CONTABILIDADE"), P("Nº na Contabilidade:"));
    i.text(QStringLiteral("NSS"), P("Nº de Segurança Social:"));
    i.text(QStringLiteral("NIF"), P("Nº de Contribuinte:"));
    i.text(QStringLiteral("BI"), P("Nº de Identidade (BI):"));
    {
        // "Entidade Patronal": the employer supplier's number, "…", "X" and its name.
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        auto* numero = new QLineEdit;
        // Read-only, so within this window the employer changes only through the two buttons
        // beside it, and both check that the row is being edited.
        numero->setReadOnly(true);
        numero->setMaximumWidth(80);
        numero->setObjectName(QStringLiteral("edPATRONO_ID"));
        b.bind(numero, QStringLiteral("PATRONO_ID"));
        auto* procurar = new QToolButton;
        procurar->setText(P("…"));
        procurar->setObjectName(QStringLiteral("btnPatrono"));
        connect(procurar, &QToolButton::clicked, this, [this] { PesquisarPatrono(); });
        auto* x = new QToolButton;
        x->setText(QStringLiteral("X"));
        x->setObjectName(QStringLiteral("btnLimparPatrono"));
        connect(x, &QToolButton::clicked, this, [this] { LimparPatrono(); });
        // Not bound to a column: the row holds only the supplier's number, and MostrarPatrono
        // looks up the name and writes it here.
        lblPatrono = new QLabel;
        lblPatrono->setObjectName(QStringLiteral("lblPatrono"));
        h->addWidget(numero);
        h->addWidget(procurar);
        h->addWidget(x);
        h->addWidget(lblPatrono, 1);
        i.add(w, QStringLiteral("Entidade Patronal:"));
    }
    i.finish();
    auto* foto = new TPictureField(*ibtPrincipal, QStringLiteral("FOTO"), {});
    foto->setObjectName(QStringLiteral("FotoField"));
    identificacao->addTab(foto, QStringLiteral("Fotografia"));
    // The function is asked for the picture field at the moment it is needed, and answers with it
    // only while the photograph tab is in front; on the other tab it gives nullptr. Both pointers
    // are captured by value because they are locals of the constructor.
    UsePictures([identificacao, foto] { return identificacao->currentWidget() == foto ? foto : nullptr; });
    cima->addWidget(identificacao, 2);

    auto* baixo = new QTabWidget;
    baixo->setObjectName(QStringLiteral("pcDados"));
    gl->addWidget(baixo, 1);
    auto* dados = new QWidget;
    baixo->addTab(dados, QStringLiteral("Dados"));
    kv::ui::TRecordLayout d(dados, b, 2);
    campo(d, "CATEGORIA_ID", "Categoria:", "ENT_CATEGORIAS_PESSOAS", false);
    campo(d, "QUALIFICACAO_ID", "Nível de Qualificação:", "ENT_QUALIFICACOES", false);
    campo(d, "HABILITACOES_ID", "Habilitações Literárias:", "ENT_HABILITACOES", false);
    campo(d, "ESTADO_CIVIL_ID", "Estado Civil:", "ENT_ESTADO_CIVIL", false);
    d.lookup(QStringLiteral("SEXO_ID"), QStringLiteral("Sexo:"), QStringLiteral("EditRepository_Sexo"));
    // Passes true for the clear option, unlike the other lookups made by campo, so a reason for
    // leaving can be taken back. The leaving date below gets a clear button for the same purpose.
    campo(d, "MOTIVO_CESSACAO_ID", "Motivo de Cessação:", "ENT_MOTIVOS_CESSACAO", true);
    // Appended by hand because it isn't made through campo; this lets Campo("DATA_CESSACAO") find
    // it as well.
    m_campos << d.dateWithClear(QStringLiteral("DATA_CESSACAO"), P("Data de Cessação:"));
    campo(d, "TIPO_CONTRATO_ID", "Tipo de Contrato:", "ENT_TIPOS_CONTRATO", false);
    d.date(QStringLiteral("DATA_ADMISSAO"), P("Data de Admissão:"));
    campo(d, "PROFISSAO_ID", "Profissão:", "ENT_PROFISSOES", false);
    campo(d, "DEPARTAMENTO_ID", "Departamento:", "ENT_DEPARTAMENTOS", false);
    d.finish();

    auto* vencimento = new QWidget;
    vencimento->setObjectName(QStringLiteral("tsVencimento"));
    baixo->addTab(vencimento, QStringLiteral("Vencimento"));
    auto* vl = new QVBoxLayout(vencimento);
    auto* vTopo = new QWidget;
    kv::ui::TRecordLayout v(vTopo, b, 2);
    campo(v, "TIPO_SALARIO", "Tipo de Salário:", "ENT_UNIDADES_TRABALHO", false);
    v.number(QStringLiteral("SALARIO"), P("Salário:"));
    v.finish();
    vl->addWidget(vTopo);
    auto* unidadesTitulo = new QLabel(QStringLiteral("Unidades de Trabalho"));
    vl->addWidget(unidadesTitulo);
    using C = kv::ui::TGridViewColumn;
    kv::ui::TGridView vUnidades;
    vUnidades.keyField = QStringLiteral("ID");
    vUnidades.columns = {
        C{.field = P("UN_ID"), .caption = P("UNIDADE"), .lookup = P("ENT_UNIDADES_TRABALHO"), .width = 200},
        C{.field = P("VALOR"), .caption = P("VALOR"), .width = 120}};
    // The pointer is kept because the data set handlers at the end of the constructor switch this
    // grid off while the employee row is being edited.
    UnidadesGrid =
        AddSatelliteGrid(QStringLiteral("Unidades"), QStringLiteral("Unidades de Trabalho"), vUnidades, vl);

    auto* obs = new QPlainTextEdit;
    obs->setObjectName(QStringLiteral("meOBS"));
    // Bound directly to the binder, since this memo is the whole tab and needs no layout or
    // caption.
    b.bind(obs, QStringLiteral("OBS"));
    baixo->addTab(obs, P("Observações"));
    auto* banco = new QWidget;
    baixo->addTab(banco, P("Informação Bancária"));
    kv::ui::TRecordLayout bk(banco, b, 2);
    bk.lookup(QStringLiteral("BK_BANCO_ID"), QStringLiteral("Banco:"), QStringLiteral("ENT_BANCOS"));
    bk.text(QStringLiteral("BK_BALCAO"), P("Balcão:"));
    bk.text(QStringLiteral("BK_CONTA"), P("Nº de Conta"));
    bk.text(QStringLiteral("BK_NIB"), QStringLiteral("NIB:"));
    bk.text(QStringLiteral("BK_IBAN"), QStringLiteral("IBAN:"));
    bk.text(QStringLiteral("BK_CONTACTO"), QStringLiteral("Gestor de Conta:"));
    bk.text(QStringLiteral("BK_TELEFONE"), P("Nº de Telefone:"));
    bk.memo(QStringLiteral("BK_DIVERSOS"), QStringLiteral("Diversos:"));
    bk.finish();

    // ---- the other record pages
    NotasGrid = AddSatellitePage(QStringLiteral("Notas"), P("Anotações"), GridViewRepositoryNotasBTV(), pcID);
    AddFolhaCalculoPage(pcID);
    AnexosGrid = AddSatellitePage(QStringLiteral("Anexos"), QStringLiteral("Anexos"),
                                  GridViewRepositoryAnexosBTV(), pcID);

    pcInfo = new QTabWidget;
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    pcInfo->setTabPosition(QTabWidget::South);
    pcID->addTab(pcInfo, P("Informação Financeira"));
    kv::ui::TGridView vInfo;
    vInfo.keyField = QStringLiteral("MES");
    vInfo.filterRow = true;
    vInfo.columns = {
        C{.field = P("ANO"), .caption = P("ANO")},
        C{.field = P("MES"), .caption = P("MÊS")},
        C{.field = P("SALARIO"), .caption = P("SALÁRIO")},
        C{.field = P("UNIDADE_ID"), .caption = P("UNIDADE ID")},
        C{.field = P("NOME_UNIDADE_TRABALHO"), .caption = P("NOME UNIDADE TRABALHO"), .width = 170},
        C{.field = P("FACTOR_QTD"), .caption = P("FACTOR QTD.")},
        C{.field = P("FACTOR_VALOR"), .caption = P("FACTOR VALOR")},
        C{.field = P("VALOR_HORA"), .caption = P("VALOR HORA")},
        C{.field = P("VALES"), .caption = P("VALES")},
        C{.field = P("PREMIOS"), .caption = P("PRÉMIOS")},
        C{.field = P("DESCONTOS"), .caption = P("DESCONTOS")},
        C{.field = P("DEDUCOES"), .caption = P("DEDUÇÕES")},
        C{.field = P("NUMERO_HORAS"), .caption = P("HORAS")},
        C{.field = P("TOTAL_HORAS"), .caption = P("TOTAL HORAS")},
        C{.field = P("OBS"), .caption = P("OBS"), .width = 150},
        C{.field = P("A_RECEBER"), .caption = P("A RECEBER")},
        C{.field = P("FECHADO"), .caption = P("FECHADO"), .checkBox = true},
    };
    InfoGrid = AddAnalysisPage(QStringLiteral("Info"), QStringLiteral("Listagem"), vInfo, pcInfo);
    InfoGrafico = new kv::ui::TBarChart(QString());
    InfoGrafico->setObjectName(QStringLiteral("InfoGrafico"));
    pcInfo->addTab(InfoGrafico, P("Gráfico"));
    // Tied to the same "Info" name as the listing, so the chart can be the first of the two pages
    // shown and still have its data opened.
    ActivateWhenShown(InfoGrafico, QStringLiteral("Info"));
    // The chart is not bound to the data set; it holds copies of the values. Filling it after each
    // opening keeps it from showing the months of an earlier one.
    m_dados->Info().afterOpen.add([this](kv::DataSet&) { MostrarGrafico(); });
    // Its bar: the preview and the columns or series shown.
    kv::ui::TRibbonGroup* bar = AddBar(P("Informação Financeira"));
    auto* pre = new QAction(P("Pré-visualizar"), this);
    pre->setObjectName(QStringLiteral("actPreVisualizar"));
    connect(pre, &QAction::triggered, this, [this] { PreVisualizarInfo(); });
    bar->addSmallButton(pre);
    mnuPersonalizar = new QMenu(QStringLiteral("Personalizar Vista"), this);
    auto* personalizar = new QAction(QStringLiteral("Personalizar Vista"), this);
    personalizar->setMenu(mnuPersonalizar);
    bar->addSmallButton(personalizar);
    // The entries are made anew each time the menu is about to show, because they depend on which
    // of the two pages is in front and on what is visible at that moment.
    connect(mnuPersonalizar, &QMenu::aboutToShow, this, [this] { PreencherPersonalizar(); });
    ShowBarWithPage(bar, pcInfo);
    kv::ui::TGridView vHoras;
    vHoras.keyField = QStringLiteral("ID");
    vHoras.filterRow = true;
    vHoras.columns = {
        C{.field = P("ID"), .caption = P("ID"), .width = 60},
        C{.field = P("OBRA_ID"), .caption = P("OBRA")},
        C{.field = P("NOME_OBRA"), .caption = P("NOME DA OBRA"), .width = 170},
        C{.field = P("DATA"), .caption = P("DATA")},
        C{.field = P("ANO"), .caption = P("ANO")},
        C{.field = P("MES"), .caption = P("MÊS")},
        C{.field = P("DIA"), .caption = P("DIA")},
        C{.field = P("UNIDADES"), .caption = P("UNIDADES")},
        C{.field = P("UNIDADE_ID"), .caption = P("UNIDADE ID")},
        C{.field = P("NOME_UNIDADE_TRABALHO"), .caption = P("NOME UNIDADE TRABALHO"), .width = 170},
        C{.field = P("FACTOR_QTD"), .caption = P("FACTOR QTD.")},
        C{.field = P("FACTOR_VALOR"), .caption = P("FACTOR VALOR")},
        C{.field = P("HORAS"), .caption = P("HORAS"), .summary = kv::ui::GridSummary::Sum},
        C{.field = P("OBRA_MOV_OK"), .caption = P("LANÇADO?"), .checkBox = true},
        C{.field = P("OBS"), .caption = P("OBS"), .width = 150},
        C{.field = P("PATRONO_ID"), .caption = P("ENTIDADE PATRONAL")},
        C{.field = P("NOME_ENTIDADE_PATRONAL"), .caption = P("NOME ENTIDADE"), .width = 170},
    };
    // Of the columns in this view only HORAS carries a total, the sum of the hours.
    HorasGrid = AddAnalysisPage(QStringLiteral("Horas"), P("Análise de Horas"), vHoras, pcID);
    TodosGrid =
        AddListPage(QStringLiteral("Todos"), QStringLiteral("Todo o Pessoal"),
                    {.columns = {{.field = QStringLiteral("ID"), .caption = P("Código"), .width = 70},
                                 {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome")}}});

    // ---- bars
    edtPesquisaCodigo->hide();
    AddSearchCommand(QStringLiteral("PESSOAL"), QStringLiteral("ID"), [this] {
        QVariant id;
        qint64 linha = -1;
        // Execute fills id and linha before linha is tested, since && evaluates from left to
        // right, and the whole test decides the ?:. A search that is cancelled or ends without a
        // row (linha still -1) gives an invalid QVariant instead of a number.
        return EnsurePessoalSearchForm(DataModule()).Execute(id, linha, true) && linha >= 0 ? id : QVariant();
    });
    AddImportarDadosExternos();
    mnuContexto->addMenu(mnuPastaExterna);

    // The employer's name follows the row; the pay per unit waits while the employee is
    // being changed.
    for (kv::DataSet::Handler* h :
         {&ibtPrincipal->afterScroll, &ibtPrincipal->afterOpen, &ibtPrincipal->afterPost,
          &ibtPrincipal->afterCancel, &ibtPrincipal->afterEdit, &ibtPrincipal->afterInsert})
        h->add([this](kv::DataSet& ds) {
            // Runs on all six events, so moving, opening, posting, cancelling, editing and
            // inserting each refresh the name. A cancel, for example, brings back the old
            // PATRONO_ID, and the label must go back with it.
            MostrarPatrono();
            // Starting an edit or an insert leaves the set editing and disables the grid; once a
            // post or cancel has ended that, the same line enables it again.
            UnidadesGrid->setEnabled(!ds.isEditing());
        });
    resize(1060, 680);
}

// Finds a remembered field by its column name, ignoring case, so "categoria_id" finds
// CATEGORIA_ID. The result is nullptr when nothing matches, and callers must check for it.
TLookupField* TFichaPessoalForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

bool TFichaPessoalForm::OpenData() {
    // Must come before the base class opens the data, so that the ENT_ lists named by the lookup
    // fields are defined by the time rows are shown.
    kv::DefinirListasEntidades(DataModule());
    return TContentBaseForm::OpenData();
}

// Starts from an empty name and writes the label in every case, so the employer of the previous
// row can't remain on screen. The name stays empty when the set is closed, when it has no row, or
// when the lookup throws.
void TFichaPessoalForm::MostrarPatrono() {
    QString nome;
    // active() is tested first, so a closed set is not asked further. isEditing() lets a row being
    // inserted into an otherwise empty set count as a row.
    if (ibtPrincipal->active() && (!ibtPrincipal->isEmpty() || ibtPrincipal->isEditing())) {
        try {
            nome = m_dados->NomeFornecedor(ibtPrincipal->value(QStringLiteral("PATRONO_ID")));
        } catch (const std::exception&) {
            // The label says what it can.
        }
    }
    lblPatrono->setText(nome);
}

void TFichaPessoalForm::PesquisarPatrono() {
    // Outside an edit the button does nothing; the supplier picker isn't even opened.
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    QVariant id;
    qint64 linha = -1;
    // Leaves PATRONO_ID untouched unless the picker was accepted and also reports a row; linha
    // starts at -1 to mean none.
    if (!EnsureForSearchForm(DataModule()).Execute(id, linha, true) || linha < 0) return;
    ibtPrincipal->setValue(QStringLiteral("PATRONO_ID"), id);
    // Called by hand because setting a field is not among the events hooked in the constructor;
    // without it the label would keep the former name until the next one.
    MostrarPatrono();
}

void TFichaPessoalForm::LimparPatrono() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    // An invalid QVariant empties the column, which is different from storing 0 as a supplier's
    // number.
    ibtPrincipal->setValue(QStringLiteral("PATRONO_ID"), QVariant());
    MostrarPatrono();
}

// Rebuilds the whole chart from the rows of Info: one label per row and one value per row in each
// series. Three monthly rows give three labels and eight series of three values. With no rows, the
// chart receives the eight captions without values, which replaces whatever it showed before.
void TFichaPessoalForm::MostrarGrafico() {
    kv::FibDataSet& info = m_dados->Info();
    // The loop below goes by recordCount() and reads rows by position, so all rows are fetched
    // first; otherwise the chart could stop at those fetched so far.
    info.fetchAll();
    QStringList meses;
    QVector<kv::ui::TBarChart::Serie> series;
    // The series are created in the order of kSeriesInfo, and the inner loop relies on this: index
    // s picks both the series and its column.
    for (const auto& [caption, campo] : kSeriesInfo) series.append({P(caption), {}});
    const int ano = info.fieldIndex(QStringLiteral("ANO"));
    const int mes = info.fieldIndex(QStringLiteral("MES"));
    for (int r = 0; r < info.recordCount(); ++r) {
        meses << kv::AnoMes(info.rowValue(r, ano).toInt(), info.rowValue(r, mes).toInt());
        for (int s = 0; s < series.size(); ++s)
            series[s].valores << info.rowValue(r, info.fieldIndex(P(kSeriesInfo[s].second))).toDouble();
    }
    InfoGrafico->setSeries(meses, series);
}

// Fills the menu with one checkable entry per series or per column, ticked when that item is
// visible. Clearing first removes the entries of the previous showing, which may belong to the
// other page.
void TFichaPessoalForm::PreencherPersonalizar() {
    mnuPersonalizar->clear();
    // The series while the chart shows, else the list's columns.
    if (pcInfo->currentWidget() == InfoGrafico) {
        for (const QString& nome : InfoGrafico->seriesNames()) {
            QAction* a = mnuPersonalizar->addAction(nome);
            a->setCheckable(true);
            // The tick is set before toggled is connected, so filling the menu doesn't itself call
            // setSeriesVisible. The column entries below follow the same order.
            a->setChecked(InfoGrafico->isSeriesVisible(nome));
            connect(a, &QAction::toggled, this,
                    [this, nome](bool on) { InfoGrafico->setSeriesVisible(nome, on); });
        }
        // Without this return the listing's columns would be added below the series.
        return;
    }
    // Repeats the columns of the listing's view in the same order. A column added to that view
    // must be added here too, or it can't be shown or hidden from the menu.
    for (const char* campo : {"ANO", "MES", "SALARIO", "UNIDADE_ID", "NOME_UNIDADE_TRABALHO", "FACTOR_QTD",
                              "FACTOR_VALOR", "VALOR_HORA", "VALES", "PREMIOS", "DESCONTOS", "DEDUCOES",
                              "NUMERO_HORAS", "TOTAL_HORAS", "OBS", "A_RECEBER", "FECHADO"}) {
        // The handler below captures this QString by value, since it runs long after the loop has
        // ended.
        const QString f = P(campo);
        // The caption is taken from the grid, so the entry reads as the column heading does:
        // NUMERO_HORAS appears as "HORAS".
        QAction* a = mnuPersonalizar->addAction(InfoGrid->columnCaption(f));
        a->setCheckable(true);
        a->setChecked(InfoGrid->isColumnVisible(f));
        connect(a, &QAction::toggled, this, [this, f](bool on) { InfoGrid->setColumnVisible(f, on); });
    }
}

// Does nothing without the print right for this window's menu number. It previews the listing even
// when the chart page is in front, as it doesn't look at the current page.
void TFichaPessoalForm::PreVisualizarInfo() {
    if (!InfoGrid || !UserAcessos().Imprime(HelpContext)) return;
    // The title joins the fixed prefix with NOME from the current employee row, so the preview
    // tells whose months it lists.
    kv::ui::PreviewGrid(*InfoGrid,
                        QStringLiteral("PESSOAL: ") + ibtPrincipal->value(QStringLiteral("NOME")).toString(),
                        QString(), {}, this);
}

// Must run before anything asks for the window by either name.
void RegisterFichaPessoal() {
    RegisterWindow<TFichaPessoalForm>(QStringLiteral("CreateFichaPessoalForm"), TWindowLifetime::PerCompany,
                                      true);
    // PESSOAL is also the name given to the search command in the constructor; the two should be
    // kept the same.
    RegisterRecordWindow<TFichaPessoalForm>(QStringLiteral("PESSOAL"));
}
