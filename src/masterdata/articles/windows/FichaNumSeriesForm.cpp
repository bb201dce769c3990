/*
 * Shows one serial number with its article, warranties and notes, and two read-only lists with its
 * stock and its movements. The main dataset is opened with the number as a parameter, and its
 * events drive the two detail datasets: opening or moving reloads them, closing closes them. A
 * search therefore only has to reopen the main dataset for the whole card to follow. The number is
 * kept in a member, which BeforeOpenData passes on when the base form opens the data. Rows cannot
 * be added, and the details must be closed before the form goes away.
 */
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/StockGridViews.h"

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

// Makes a read-only dataset on the work database, owned by the given object, which deletes it. It
// is returned closed, because its parameters are known only once a serial number is loaded.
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
    // The number alone does not identify a row: the key joins it to the article's code.
    ibtPrincipal->setKeyFields(QStringLiteral("CODIGO;NUMSERIE"));
    // Only what the card edits is written: the stock summary belongs to the stock posting.
    ibtPrincipal->setUpdateSql(MasterdataSql("FichaNumSeriesForm.UpdateArtigosNumseries"));
    // Aborting here refuses a new row whichever way it is asked for; hiding the Insert button
    // further down covers just that button.
    ibtPrincipal->beforeInsert.add([](kv::DataSet&) { throw kv::Abort(); });
    // These handlers use the two detail datasets created right after them, so the main dataset
    // must not be opened or closed before the constructor has made them.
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
    // Among the labels of the search bar, the one with the base form's caption is picked by its
    // exact text.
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
    // A check box cannot be made read-only, so it is disabled to show its state without letting it
    // change.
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
    // The grid is tied to its dataset while that is still closed; its columns are laid out by
    // formatarGrelhas after the first load.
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
            // The double click passes no row on, so the values are read from the view's current
            // row. They tell OpenDocumentFromRow which document to open.
            OpenDocumentFromRow(FocusedRowValues(m_movimentosGrid->view()));
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
    });
    resize(820, 560);
}

TFichaNumSeriesForm::~TFichaNumSeriesForm() {
    // An exception leaving a destructor would end the program, so a failure while closing is
    // swallowed. The details are closed here, while the members are still alive.
    try {
        fecharDetalhes();
    } catch (const std::exception&) {
    }
}

bool TFichaNumSeriesForm::Execute(const QVariant& ANumSerie, const QString& /*AArtigo*/) {
    // A null number becomes an empty text. The article argument takes no part in the search, which
    // goes by the number alone.
    m_numSerie = ANumSerie.isNull() ? QString() : ANumSerie.toString();
    edtPesquisaCodigo->clear();
    edtPesquisaCodigo->setFocus();
    // Without a number, a null value is handed to the base form instead of an empty text, so that
    // it can tell there is nothing to look for.
    return ExecuteModal(m_numSerie.isEmpty() ? QVariant() : QVariant(m_numSerie));
}

bool TFichaNumSeriesForm::Execute() {
    return Execute(QVariant(), QString());
}

void TFichaNumSeriesForm::BeforeOpenData() {
    // Runs before the base form opens the data, so m_numSerie must already hold the number, as
    // Execute sees to.
    ibtPrincipal->setParam(QStringLiteral("NUMSERIE"), m_numSerie);
}

void TFichaNumSeriesForm::CloseData() {
    // The details go first, while the main record they depend on is still open. Closing that
    // record then calls fecharDetalhes again through afterClose, so it must cope with datasets
    // already closed.
    fecharDetalhes();
    TContentBaseForm::CloseData();
}

void TFichaNumSeriesForm::SearchByCode(const QString& text) {
    // An empty search is ignored and the record on screen stays.
    if (text.isEmpty()) return;
    // The dataset is closed, given the new number and opened again, because a parameter takes
    // effect when the query runs. The close clears both lists and the open reloads them through
    // the dataset's events.
    ibtPrincipal->close();
    m_numSerie = text;
    ibtPrincipal->setParam(QStringLiteral("NUMSERIE"), m_numSerie);
    ibtPrincipal->open();
    // When nothing is found, the card and both lists are already empty by the time the warning
    // appears, and the number searched for stays in m_numSerie.
    if (ibtPrincipal->isEmpty()) kv::WarningBox(QStringLiteral("Registo não encontrado!"));
}

void TFichaNumSeriesForm::fecharDetalhes() {
    m_stocks->close();
    m_movimentos->close();
}

void TFichaNumSeriesForm::abrirDetalhes() {
    // Closed first so that the new parameters apply when the datasets reopen, and so that an early
    // return below leaves no rows of the previous number on screen.
    fecharDetalhes();
    // With no main record there is no key to load by, so both lists stay closed.
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    const QVariant artigo = ibtPrincipal->value(QStringLiteral("CODIGO"));
    const QVariant numero = ibtPrincipal->value(QStringLiteral("NUMSERIE"));
    // Both queries take the same two parameters. The article is needed with the number, since the
    // pair is the record's key.
    for (kv::FibDataSet* ds : {m_stocks, m_movimentos}) {
        ds->setParam(QStringLiteral("NUMSERIE"), numero);
        ds->setParam(QStringLiteral("ARTIGO"), artigo);
        ds->open();
    }
    // Called after both datasets are open, so that the columns are assigned to grids with data.
    formatarGrelhas();
}

void TFichaNumSeriesForm::formatarGrelhas() {
    // Details reload on each move, but the views are assigned the first time only, so the grids'
    // layout is not reset whenever another record is shown.
    if (m_grelhasFormatadas) return;
    m_grelhasFormatadas = true;
    kv::ui::AssignView(*m_stocksGrid, VistaStocksArmazens());
    kv::ui::AssignView(*m_movimentosGrid, VistaMovimentosStock());
}

TFichaNumSeriesForm* EnsureFichaNumSeriesForm() {
    return EnsureCompanyForm<TFichaNumSeriesForm>();
}

void RegisterFichaNumSeries() {
    kv::CommandRegistry::instance().registerOpener(QStringLiteral("EnsureFichaNumSeriesForm"),
                                                   kv::CommandRegistry::SimpleOpener([](const kv::TCommand&) {
                                                       // No form may be available, so the result is tested
                                                       // and the command then does nothing. The form is
                                                       // obtained through EnsureFichaNumSeriesForm and not
                                                       // created on the stack as the lot card is.
                                                       if (TFichaNumSeriesForm* ficha =
                                                               EnsureFichaNumSeriesForm())
                                                           ficha->Execute();
                                                   }));
}
