#include "masterdata/articles/windows/FichaNumSeriesForm.h"

#include "masterdata/MasterdataSql.h"

#include "core/forms/windows/EnsureForm.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/articles/engine/NumSeries.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

using kv::ui::TDataSetActions;
using kv::ui::TRecordLayout;

namespace {

const QString kCodigoSearch = QStringLiteral("Pesquisar por Número de Série:");

// Quantity columns of the stock rows, summed in the footer.
constexpr const char* kStockQtds[] = {"STOCK",        "QTD_RESERVADA", "QTD_DISPONIVEL",
                                      "QTD_PREVISTA", "QTD_ENC_CLI",   "QTD_ENC_FOR",
                                      "QTD_ENC_OBRA", "TE_QTD",        "TS_QTD"};

kv::FibDataSet* detalhe(TMyDM& dm, QObject* owner, const QString& sql) {
    auto* ds = new kv::FibDataSet(dm.WorkDatabase(), owner);
    ds->setSelectSql(sql);
    ds->setReadOnly(true);
    return ds;
}

} // namespace

TFichaNumSeriesForm::TFichaNumSeriesForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setWindowTitle(QStringLiteral("Ficha de Números de Série"));
    setObjectName(QStringLiteral("TFichaNumSeriesForm"));
    HelpContext = kMenuFichaNumSeries;
    fPrimaryKeyField = QStringLiteral("NUMSERIE");

    ibtPrincipal->setSelectSql(NumSeriesSql::Registo());
    ibtPrincipal->setKeyFields(QStringLiteral("CODIGO;NUMSERIE"));
    // Only what the card edits is written: the stock summary belongs to the stock posting.
    ibtPrincipal->setUpdateSql(MasterdataSql("FichaNumSeriesForm.UpdateArtigosNumseries"));
    ibtPrincipal->beforeInsert.add([](kv::DataSet&) { throw kv::Abort(); });
    ibtPrincipal->afterOpen.add([this](kv::DataSet&) { abrirDetalhes(); });
    ibtPrincipal->afterScroll.add([this](kv::DataSet&) { abrirDetalhes(); });
    ibtPrincipal->afterClose.add([this](kv::DataSet&) { fecharDetalhes(); });

    m_stocks = detalhe(dm, this, NumSeriesSql::Stocks());
    m_movimentos = detalhe(dm, this, NumSeriesSql::Movimentos());

    // Changes only.
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Delete})
        alPrincipal->action(k)->setVisible(false);
    actDuplicar->setVisible(false);
    HideContextAndFolderButtons(*this);
    edtPesquisaID->hide();
    for (QLabel* l : barPesquisa->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Pesquisar por Código:")) l->setText(kCodigoSearch);
    edtPesquisaCodigo->setPlaceholderText(QStringLiteral("Número de Série"));
    actPesquisar = new QAction(QStringLiteral("Pesquisar"), this);
    barPesquisa->addSmallButton(actPesquisar);
    connect(actPesquisar, &QAction::triggered, this, [this] {
        try {
            SearchCodeText(edtPesquisaCodigo->text());
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    });

    auto* page = new QVBoxLayout(tsIdentificacao);
    auto* fields = new QWidget;
    TRecordLayout layout(fields, *Binder(), 2);
    layout.text(QStringLiteral("CODIGO"), QStringLiteral("Código"))->setReadOnly(true);
    layout.text(QStringLiteral("NOME"), QStringLiteral("Nome"))->setReadOnly(true);
    layout.text(QStringLiteral("NUMSERIE"), QStringLiteral("Nº de Série"))->setReadOnly(true);
    layout.text(QStringLiteral("NUMSERIE_ORIGEM"), QStringLiteral("Nº de Série de Origem"))
        ->setReadOnly(true);
    layout.check(QStringLiteral("NUMSERIE_INACTIVO"), QStringLiteral("Nº de Série Inactivo"))
        ->setEnabled(false);
    layout.check(QStringLiteral("ARTIGO_INACTIVO"), QStringLiteral("Artigo Inactivo"))->setEnabled(false);
    layout.finish();
    page->addWidget(fields);
    auto* garantia = new QGroupBox(QStringLiteral(" Garantia "));
    TRecordLayout g(garantia, *Binder(), 2);
    g.date(QStringLiteral("GARANTIA_FOR"), QStringLiteral("No Fornecedor"));
    g.date(QStringLiteral("GARANTIA_CLI"), QStringLiteral("No Cliente"));
    g.finish();
    page->addWidget(garantia);
    auto* obs = new QWidget;
    TRecordLayout o(obs, *Binder(), 1);
    o.memo(QStringLiteral("OBS"), QStringLiteral("Observações"));
    page->addWidget(obs, 1);

    m_stocksGrid = new kv::ui::TDBGrid;
    m_stocksGrid->setObjectName(QStringLiteral("cxGridStocks"));
    m_stocksGrid->setReadOnly(true);
    m_stocksGrid->setDataSet(m_stocks);
    pcMain->addTab(m_stocksGrid, QStringLiteral("Stocks"));
    m_movimentosGrid = new kv::ui::TDBGrid;
    m_movimentosGrid->setObjectName(QStringLiteral("cxGridMovimentos"));
    m_movimentosGrid->setReadOnly(true);
    m_movimentosGrid->setDataSet(m_movimentos);
    pcMain->addTab(m_movimentosGrid, QStringLiteral("Movimentos de Stock"));
    // The double-clicked row is the current one, focused or not.
    connect(m_movimentosGrid->view(), &QTableView::doubleClicked, this, [this] {
        try {
            OpenDocumentFromRow(FocusedRowValues(m_movimentosGrid->view()));
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    });
    resize(820, 560);
}

TFichaNumSeriesForm::~TFichaNumSeriesForm() {
    try {
        fecharDetalhes();
    } catch (const std::exception&) {
    }
}

bool TFichaNumSeriesForm::Execute(const QVariant& ANumSerie, const QString& /*AArtigo*/) {
    m_numSerie = ANumSerie.isNull() ? QString() : ANumSerie.toString();
    edtPesquisaCodigo->clear();
    edtPesquisaCodigo->setFocus();
    return ExecuteModal(m_numSerie.isEmpty() ? QVariant() : QVariant(m_numSerie));
}

bool TFichaNumSeriesForm::Execute() {
    return Execute(QVariant(), QString());
}

void TFichaNumSeriesForm::BeforeOpenData() {
    ibtPrincipal->setParam(QStringLiteral("NUMSERIE"), m_numSerie);
}

void TFichaNumSeriesForm::CloseData() {
    fecharDetalhes();
    TContentBaseForm::CloseData();
}

void TFichaNumSeriesForm::SearchByCode(const QString& text) {
    if (text.isEmpty()) return;
    ibtPrincipal->close();
    m_numSerie = text;
    ibtPrincipal->setParam(QStringLiteral("NUMSERIE"), m_numSerie);
    ibtPrincipal->open();
    if (ibtPrincipal->isEmpty()) kv::WarningBox(QStringLiteral("Registo não encontrado!"));
}

void TFichaNumSeriesForm::fecharDetalhes() {
    m_stocks->close();
    m_movimentos->close();
}

void TFichaNumSeriesForm::abrirDetalhes() {
    fecharDetalhes();
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    const QVariant artigo = ibtPrincipal->value(QStringLiteral("CODIGO"));
    const QVariant numero = ibtPrincipal->value(QStringLiteral("NUMSERIE"));
    for (kv::FibDataSet* ds : {m_stocks, m_movimentos}) {
        ds->setParam(QStringLiteral("NUMSERIE"), numero);
        ds->setParam(QStringLiteral("ARTIGO"), artigo);
        ds->open();
    }
    formatarGrelhas();
}

void TFichaNumSeriesForm::formatarGrelhas() {
    if (m_grelhasFormatadas) return;
    m_grelhasFormatadas = true;
    using kv::ui::TGridView;
    using kv::ui::TGridViewColumn;
    // Stocks: the banded view of the number's rows per warehouse.
    TGridView stocks{.others = TGridView::Others::ShownInPlace};
    const auto add = [](TGridView& view, const QString& band,
                        std::initializer_list<std::pair<const char*, const char*>> list) {
        for (const auto& [field, caption] : list)
            view.add({.field = QLatin1String(field), .caption = QString::fromUtf8(caption), .band = band});
    };
    add(stocks, QStringLiteral("IDENTIFICAÇÃO"), {{"ARMAZEM_ID", "Armazém"}, {"LOCALIZACAO", "Localização"}});
    add(stocks, QStringLiteral("MOVIMENTO"),
        {{"STOCK", "Stock"},
         {"PRECO_CUSTO", "Preço de Custo"},
         {"QTD_RESERVADA", "Reservado"},
         {"QTD_DISPONIVEL", "Disponível"},
         {"QTD_PREVISTA", "Previsto"}});
    add(stocks, QStringLiteral("ENCOMENDAS"),
        {{"QTD_ENC_CLI", "Enc. Clientes"},
         {"QTD_ENC_FOR", "Enc. Fornecedores"},
         {"QTD_ENC_OBRA", "Enc. Obras"}});
    for (const auto& [prefix, band] :
         {std::pair{"PE_", "PRIMEIRA ENTRADA"}, std::pair{"PS_", "PRIMEIRA SAÍDA"},
          std::pair{"UE_", "ÚLTIMA ENTRADA"}, std::pair{"US_", "ÚLTIMA SAÍDA"}})
        for (const auto& [field, caption] :
             {std::pair{"DATA", "Data"}, std::pair{"TIPO", "Tipo"}, std::pair{"SERIE", "Série"},
              std::pair{"NUMERO", "Número"}, std::pair{"QTD", "Qtd."}, std::pair{"VALOR", "Valor"}})
            stocks.add({.field = QLatin1String(prefix) + QLatin1String(field),
                        .caption = QString::fromUtf8(caption),
                        .band = QString::fromUtf8(band)});
    add(stocks, QStringLiteral("DIVERSOS"),
        {{"TE_QTD", "Total Entradas"},
         {"TE_VALOR", "Valor Entradas"},
         {"TS_QTD", "Total Saídas"},
         {"TS_VALOR", "Valor Saídas"},
         {"ESTADO_ID", "Estado"},
         {"OPERADOR", "Operador"}});
    stocks.add({.field = "ID", .visible = false});
    stocks.add({.field = "LASTCHANGE", .visible = false});
    for (const char* q : kStockQtds) stocks.column(QLatin1String(q))->summary = kv::ui::GridSummary::Sum;
    kv::ui::AssignView(*m_stocksGrid, stocks);

    TGridView movimentos{.others = TGridView::Others::ShownInPlace};
    add(movimentos, {},
        {{"DATA", "Data"},
         {"TIPO_DOC", "Tipo"},
         {"SERIE", "Série"},
         {"ANO", "Ano"},
         {"NUMERO", "Número"},
         {"LINHA", "Linha"},
         {"ARMAZEM_ID", "Armazém"},
         {"NOME", "Entidade"},
         {"QTD", "Qtd."},
         {"QTD_TOTAL", "Qtd. Total"},
         {"PRECO", "Preço"},
         {"PRECO_LIQUIDO", "Preço Líquido"},
         {"OPERADOR", "Operador"}});
    for (const char* hidden : {"ID", "DESTINO", "ENTIDADE_ID", "STK_DELTA"})
        movimentos.add({.field = QLatin1String(hidden), .visible = false});
    for (const char* q : {"QTD", "QTD_TOTAL"})
        movimentos.column(QLatin1String(q))->summary = kv::ui::GridSummary::Sum;
    kv::ui::AssignView(*m_movimentosGrid, movimentos);
}

TFichaNumSeriesForm* EnsureFichaNumSeriesForm() {
    return EnsureCompanyForm<TFichaNumSeriesForm>();
}

void RegisterFichaNumSeries() {
    kv::CommandRegistry::instance().registerOpener(QStringLiteral("EnsureFichaNumSeriesForm"),
                                                   kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
                                                       if (TFichaNumSeriesForm* ficha =
                                                               EnsureFichaNumSeriesForm())
                                                           ficha->Execute();
                                                   }));
}
