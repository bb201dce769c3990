/*
 * Shows currencies in an upper grid and the exchange rates of the focused one in a lower grid. The
 * constructor creates the table object, gives it to the base as the record and lays out both
 * grids. OpenData then lets the base open the data before it sets number formats and columns. The
 * upper grid follows the base's main dataset, while the lower grid and the rate buttons share the
 * dataset returned by Cambios.
 */
#include "masterdata/tables/windows/MoedasForm.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>

using kv::ui::TDataSetActions;

namespace {
// Six decimals are kept even when they are zeros: 1.5 shows as 1.500000, while thousands are
// grouped.
const QString kRate = QStringLiteral("#,##0.000000");
}

TMoedasForm::TMoedasForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setWindowTitle(QStringLiteral("Tabela de Moedas"));
    setObjectName(QStringLiteral("TMoedasForm"));
    // Its own menu id: the reference tables'.
    HelpContext = kMenuTabelas;
    // Created before anything else uses it: UseRecord, the detail actions and the lower grid all
    // refer to its datasets.
    m_moedas = new TTabelaMoedas(dm, this);
    fPrimaryKeyField = QStringLiteral("MOEDA_ID");
    UseRecord(*m_moedas);
    // The detail actions work on the rates, so the buttons added below insert, post, cancel and
    // delete a rate and not a currency.
    alDetalhe->setDataSet(&m_moedas->Cambios());
    barPesquisa->hide();
    HideContextAndFolderButtons(*this);
    actImprimir->setVisible(true);
    connect(actImprimir, &QAction::triggered, this, [this] { Imprimir(); });

    kv::ui::TRibbonGroup* cambios = AddBar(QStringLiteral("Câmbios"));
    for (auto k :
         {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Cancel, TDataSetActions::Delete})
        cambios->addSmallButton(alDetalhe->action(k));

    pcMain->setTabText(0, QStringLiteral("Listagem"));
    auto* page = new QVBoxLayout(tsIdentificacao);
    auto* splitter = new QSplitter(Qt::Vertical);
    m_moedasGrid = new kv::ui::TDBGrid;
    m_moedasGrid->setObjectName(QStringLiteral("cxGridMoedas"));
    m_moedasGrid->setDataSet(ibtPrincipal);
    m_cambiosGrid = new kv::ui::TDBGrid;
    m_cambiosGrid->setObjectName(QStringLiteral("cxGridCambios"));
    m_cambiosGrid->setDataSet(&m_moedas->Cambios());
    splitter->addWidget(m_moedasGrid);
    splitter->addWidget(m_cambiosGrid);
    // Extra height is shared about 3 to 2: of 100 more pixels, some 60 go to the currencies and 40
    // to the rates.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    page->addWidget(splitter);
    resize(640, 520);
}

TMoedasForm::~TMoedasForm() = default;

bool TMoedasForm::Execute() {
    return TContentBaseForm::Execute(QVariant());
}

// The base must succeed first, as the fields looked up here belong to the opened datasets. An
// exception while formats or columns are set is reported and turned into false, so the caller sees
// a failed opening.
bool TMoedasForm::OpenData() {
    if (!TContentBaseForm::OpenData()) return false;
    try {
        kv::DataSet& moedas = m_moedas->Dados();
        moedas.fieldByName(QStringLiteral("COTACAO")).setDisplayFormat(kRate);
        m_moedas->Cambios().fieldByName(QStringLiteral("CAMBIO")).setDisplayFormat(kRate);
        using kv::ui::TGridView;
        TGridView moedasView{.others = TGridView::Others::ShownInPlace, .autoWidth = true};
        moedasView.columns = {
            {.field = "DECIMAIS", .visible = false},
            {.field = "MOEDA_ID", .caption = "Moeda"},
            {.field = "DESIGNACAO", .caption = "Designação"},
            {.field = "COTACAO", .caption = "Cotação"},
            {.field = "DATA_COTACAO", .caption = "Data da Cotação"},
        };
        kv::ui::AssignView(*m_moedasGrid, moedasView);
        TGridView cambiosView{.others = TGridView::Others::ShownInPlace, .autoWidth = true};
        // The currency code is hidden here because it would repeat the focused currency on every
        // row.
        cambiosView.columns = {
            {.field = "ID", .visible = false},
            {.field = "MOEDA_ID", .visible = false},
            {.field = "DATA", .caption = "Data"},
            {.field = "CAMBIO", .caption = "Cotação"},
        };
        kv::ui::AssignView(*m_cambiosGrid, cambiosView);
        return true;
    } catch (const std::exception& e) {
        ReportActionError(e);
        return false;
    }
}

void TMoedasForm::Imprimir() {
    // The print right is asked for the reference tables' menu id, set in the constructor. Without
    // it the method ends before any preview is made.
    if (!TUserAcessos(DataModule()).Imprime(HelpContext)) return;
    kv::ui::PreviewGrid(*m_moedasGrid, QString(), QStringLiteral("TABELA DE MOEDAS"), QString(), this);
}
