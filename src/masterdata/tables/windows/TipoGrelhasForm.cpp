/*
 * Shows one grid type with its measures on the first page and the list of grid types on another.
 * The constructor creates the record, hands it to the base as the main one and points the detail
 * actions and the measures grid at its Medidas data set. OpenData lets the base open the data and
 * then lays out the columns of both grids.
 */
#include "masterdata/tables/windows/TipoGrelhasForm.h"

#include "masterdata/tables/engine/TabelasEspeciaisDados.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>

using kv::ui::TDataSetActions;
using kv::ui::TRecordLayout;

TTipoGrelhasForm::TTipoGrelhasForm(TMyDM& dm, QWidget* parent) : TContentBaseForm(dm, parent) {
    setWindowTitle(QStringLiteral("Tipos de Grelhas (Cores e Tamanhos)"));
    setObjectName(QStringLiteral("TTipoGrelhasForm"));
    HelpContext = kMenuTipoGrelhas;
    m_grelhas = new TTabelaTipoGrelhas(dm, this);
    fPrimaryKeyField = QStringLiteral("CODIGO");
    UseRecord(*m_grelhas);
    // Medidas belongs to the record, so the record has to exist before the detail actions and the
    // grid are tied to it.
    alDetalhe->setDataSet(&m_grelhas->Medidas());
    actDuplicar->setVisible(false);
    barPesquisa->hide();
    HideContextAndFolderButtons(*this);

    kv::ui::TRibbonGroup* medidas = AddBar(QStringLiteral("Medidas"));
    // These buttons come from alDetalhe, so they insert, post, cancel and delete measures, not the
    // grid type itself.
    for (auto k :
         {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Cancel, TDataSetActions::Delete})
        medidas->addSmallButton(alDetalhe->action(k));

    auto* page = new QVBoxLayout(tsIdentificacao);
    auto* fields = new QWidget;
    TRecordLayout layout(fields, *Binder(), 3);
    layout.text(QStringLiteral("CODIGO"), QStringLiteral("Código"), true);
    layout.text(QStringLiteral("DESIGNACAO"), QStringLiteral("Descrição"));
    layout.text(QStringLiteral("PREFIXO"), QStringLiteral("Prefixo"), true);
    page->addWidget(fields);
    auto* sub = new QTabWidget;
    m_medidasGrid = new kv::ui::TDBGrid;
    m_medidasGrid->setObjectName(QStringLiteral("cxGridMedidas"));
    m_medidasGrid->setDataSet(&m_grelhas->Medidas());
    sub->addTab(m_medidasGrid, QStringLiteral("Medidas Registadas"));
    page->addWidget(sub, 1);

    m_todasGrid = new kv::ui::TDBGrid;
    m_todasGrid->setObjectName(QStringLiteral("cxGridGrelhas"));
    m_todasGrid->setReadOnly(true);
    m_todasGrid->setDataSet(ibtPrincipal);
    pcMain->addTab(m_todasGrid, QStringLiteral("Todas as Grelhas"));
    // The list shows ibtPrincipal itself, so no row is looked up here; the double click just
    // brings the first page forward.
    connect(m_todasGrid->view(), &QTableView::doubleClicked, this, [this] { pcMain->setCurrentIndex(0); });
    resize(600, 460);
}

TTipoGrelhasForm::~TTipoGrelhasForm() = default;

bool TTipoGrelhasForm::Execute() {
    return TContentBaseForm::Execute(QVariant());
}

// A failure in the base ends here with false. An exception while the views are assigned is
// reported and also gives false, so the caller has one result to test.
bool TTipoGrelhasForm::OpenData() {
    if (!TContentBaseForm::OpenData()) return false;
    try {
        using kv::ui::TGridView;
        // Fields not listed are shown too, which is why ID, NUM_MEDIDAS and LASTCHANGE are listed
        // just to be hidden.
        TGridView todas{.others = TGridView::Others::ShownInPlace};
        todas.columns = {
            {.field = "CODIGO", .caption = "Código"},   {.field = "DESIGNACAO", .caption = "Descrição"},
            {.field = "PREFIXO", .caption = "Prefixo"}, {.field = "ID", .visible = false},
            {.field = "NUM_MEDIDAS", .visible = false}, {.field = "LASTCHANGE", .visible = false},
        };
        kv::ui::AssignView(*m_todasGrid, todas);
        TGridView medidas;
        medidas.columns = {
            {.field = "ORDEM", .caption = "Nº ORDEM"},
            {.field = "MEDIDA"},
            {.field = "DESIGNACAO", .caption = "DESIGNAÇÃO"},
        };
        kv::ui::AssignView(*m_medidasGrid, medidas);
        return true;
    } catch (const std::exception& e) {
        ReportActionError(e);
        return false;
    }
}
