// "Gestão de Fracções": the bar "Linhas" over the units and the drop-down panels of a
// unit's mortgage, deed and provisional reception.
#include "works/fraccoes/windows/GestaoFraccoesForm.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/RibbonBar.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"
#include "works/fraccoes/windows/PainelFraccao.h"

#include <QAbstractItemView>
#include <QAction>

using namespace kv;
using ui::TDataSetActions;

// Runs once, from the constructor, before the units are open. The actions are therefore tied to
// the dataset object and follow its state later.
void TGestaoFraccoesForm::MontarLinhas() {
    FibDataSet& u = m_dados->Unidades();
    AccoesLinhas = new TDataSetActions(this, TDataSetActions::Captions::Detail);
    AccoesLinhas->setObjectName(QStringLiteral("AccoesLinhas"));
    AccoesLinhas->setDataSet(&u);
    // What the grid's cell editor holds goes to the unit first.
    WireRecordActions(AccoesLinhas, nullptr);
    // Read after WireRecordActions, so a hook it has set is kept and called after the cell is
    // committed. Without the commit, Post could save the unit without the last cell typed.
    const auto antes = AccoesLinhas->beforeAction;
    AccoesLinhas->beforeAction = [this, antes] {
        MyGrid->commitEditor();
        if (antes) antes();
    };
    actRefreshLinhas = new QAction(QStringLiteral("&Refresh"), this);
    actRefreshLinhas->setObjectName(QStringLiteral("actRefreshLinhas"));
    connect(actRefreshLinhas, &QAction::triggered, this,
            [this] { DataModule().Guard([&] { m_dados->LerUnidades(); }); });
    // Read again only while no unit is being typed.
    const auto estadoRefresh = [this] {
        const FibDataSet& d = m_dados->Unidades();
        actRefreshLinhas->setEnabled(d.active() && !d.isEditing());
    };
    // Both signals are needed: one for entering or leaving edit, the other for rows being read
    // again. The direct call that follows sets the first state, as no signal has come yet.
    for (auto sinal : {&DataSet::stateChanged, &DataSet::dataSetReset}) connect(&u, sinal, this, estadoRefresh);
    estadoRefresh();

    ui::TRibbonGroup* bar = AddBar(QStringLiteral("Linhas"));
    for (auto k : {TDataSetActions::Insert, TDataSetActions::Post, TDataSetActions::Edit, TDataSetActions::Cancel,
                   TDataSetActions::Delete})
        bar->addLargeButton(AccoesLinhas->action(k));
    bar->addLargeButton(actRefreshLinhas);
    for (auto k : {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(AccoesLinhas->action(k));

    // A second handler on this signal, in MontarSeparadoresObra, takes state, seller, buyer and
    // remarks; this one takes the columns that have a panel.
    connect(MyGrid, &ui::TDBGrid::columnButtonClicked, this, [this](const QString& campo, int) {
        if (TPainelFraccao::TemPainel(campo)) AbrirPainel(campo);
    });
}

TPainelFraccao* TGestaoFraccoesForm::AbrirPainel(const QString& coluna) {
    if (!TPainelFraccao::TemPainel(coluna)) return nullptr;
    FibDataSet& u = m_dados->Unidades();
    // An empty list stops here unless its first unit is being typed: then isEmpty() may hold, but
    // isEditing() lets the panel open.
    if (!u.active() || (u.isEmpty() && !u.isEditing())) return nullptr;
    MyGrid->commitEditor();
    // One panel a column, made on first use.
    auto* painel = findChild<TPainelFraccao*>(QStringLiteral("Painel") + coluna.toUpper());
    // The search is by object name, "PainelMUTUO" for "mutuo", so the letter case of the column
    // does not matter. The window owns the panel.
    if (!painel) painel = new TPainelFraccao(coluna, u, this);
    QAbstractItemView* v = MyGrid->view();
    QRect celula = v->visualRect(v->currentIndex());
    // With no current cell the rectangle is invalid; a single pixel at the grid's top left keeps
    // the panel placed.
    if (!celula.isValid()) celula = QRect(v->viewport()->rect().topLeft(), QSize(1, 1));
    painel->Abrir(QRect(v->viewport()->mapToGlobal(celula.topLeft()), celula.size()));
    return painel;
}
