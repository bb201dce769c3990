// "Gestão de Fracções": the works-wide tabs (every unit's notes, attachments, requests
// and payments), "Gráfico Geral" and the unit states' colours on the rows.

#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/tables/engine/StoredColors.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Lookups.h"
#include "works/fraccoes/engine/Fraccoes.h"
#include "works/fraccoes/engine/FraccoesObra.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"
#include "works/fraccoes/windows/GestaoFraccoesForm.h"

#include <QHBoxLayout>
#include <QTabWidget>

using namespace kv;

namespace gestao_fraccoes_obra_int {

// A null colour becomes an invalid QColor, which stands for no colour at all. A stored 0 is not
// null and is converted like other values.
QColor Cor(const QVariant& guardada) {
    if (guardada.isNull() || !guardada.isValid()) return {};
    const TStoredRgb rgb = StoredColorRgb(guardada.toInt());
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The unit's designation first, then the view as the record windows show it, without
// its buttons: these lists are read-only.
ui::TGridView ComFraccao(const ui::TGridView& base) {
    ui::TGridView v;
    v.add({.field = QStringLiteral("NOME_FRACCAO"), .caption = QString::fromUtf8("FRACÇÃO"), .width = 140});
    for (ui::TGridViewColumn c : base.columns) {
        // The loop variable is a copy, so dropping the buttons here leaves the shared view with
        // its own.
        c.buttons.clear();
        v.add(c);
    }
    return v;
}

// The grid is made without a parent; adding it to the tabs gives it one, and with it an owner.
ui::TDBGrid* Grelha(const char* nome) {
    auto* g = new ui::TDBGrid;
    g->setObjectName(QLatin1String(nome));
    g->setReadOnly(true);
    return g;
}

// Returns one entry per displayed row, keeping repeats and nulls, because the caller counts them:
// states 1, 1 and 2 give three entries. A closed dataset gives an empty list, so the charts can be
// asked for before the units are open.
QVector<QVariant> Valores(FibDataSet& ds, const char* campo) {
    QVector<QVariant> out;
    if (!ds.active()) return out;
    const int f = ds.fieldByName(QLatin1String(campo)).index();
    for (int r = 0; r < ds.displayRowCount(); ++r) out.append(ds.rowValue(r, f));
    return out;
}

// Names, values and colours are matched by position, so all three grow together in the same loop.
// A category without a colour still adds an invalid one; skipping it would shift the colours after
// it.
void MostrarCategorias(ui::TCategoryChart& g, const QVector<kv::TCategoriaGrafico>& cats) {
    QStringList nomes;
    ui::TCategoryChart::Serie serie{.nome = QString::fromUtf8("Fracções"), .valores = {}};
    QVector<QColor> cores;
    for (const kv::TCategoriaGrafico& c : cats) {
        nomes << c.texto;
        serie.valores << c.unidades;
        cores << Cor(c.cor);
    }
    g.setData(nomes, {serie});
    g.setCategoryColors(cores);
}

} // namespace gestao_fraccoes_obra_int

using namespace gestao_fraccoes_obra_int;

void TGestaoFraccoesForm::MontarSeparadoresObra() {
    // Created before the handlers below are connected, as they reach the works-wide lists and the
    // state styles through it.
    m_obra = std::make_unique<TFraccoesObra>(DataModule());
    GrelhaObraNotas = Grelha("GrelhaObraNotas");
    GrelhaObraAnexos = Grelha("GrelhaObraAnexos");
    GrelhaObraPedidos = Grelha("GrelhaObraPedidos");
    GrelhaObraPagamentos = Grelha("GrelhaObraPagamentos");
    // "Informação de Pendentes" stays the last tab.
    Separadores->removeTab(Separadores->indexOf(GrelhaPendentes));
    Separadores->addTab(GrelhaObraNotas, QString::fromUtf8("Anotações"));
    Separadores->addTab(GrelhaObraAnexos, QStringLiteral("Anexos"));
    Separadores->addTab(GrelhaObraPedidos, QStringLiteral("Pedidos"));
    Separadores->addTab(GrelhaObraPagamentos, QStringLiteral("Pagamentos"));

    auto* grafico = new QWidget;
    grafico->setObjectName(QStringLiteral("GraficoGeral"));
    auto* lg = new QHBoxLayout(grafico);
    GraficoEstados = new ui::TCategoryChart;
    GraficoEstados->setObjectName(QStringLiteral("GraficoEstados"));
    GraficoTipologias = new ui::TCategoryChart;
    GraficoTipologias->setObjectName(QStringLiteral("GraficoTipologias"));
    for (ui::TCategoryChart* g : {GraficoEstados, GraficoTipologias}) {
        g->setKind(ui::TCategoryChart::Circular);
        g->setValueLabels(true);
        g->setLegendPosition(4);
        lg->addWidget(g);
    }
    GraficoEstados->setTitle(QString::fromUtf8("Fracções por Estado"));
    GraficoTipologias->setTitle(QString::fromUtf8("Fracções por Tipologia"));
    Separadores->addTab(grafico, QString::fromUtf8("Gráfico Geral"));
    Separadores->addTab(GrelhaPendentes, QString::fromUtf8("Informação de Pendentes"));

    // Payments: overdue in red, highlighted ones apart, as under the unit; a double click
    // on "REALCADO?" switches it (under the right to change) and the unit's lines follow.
    GrelhaObraPagamentos->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        // The works-wide list can be closed while the grid is still painted, hence the test for an
        // active dataset before the row is checked.
        FibDataSet& p = m_obra->Pagamentos();
        if (!p.active() || row < 0 || row >= p.displayRowCount()) return {};
        const auto v = [&](const char* f) { return p.rowValue(row, p.fieldByName(QLatin1String(f)).index()); };
        switch (EstiloPagamento(v("DATA"), v("RECEBIDO"), v("REALCADO"), m_dados->hoje)) {
        case TEstiloPagamento::Realcado:
            return QStringLiteral("cxStyleRealce");
        case TEstiloPagamento::Atrasado:
            return QStringLiteral("cxStyleVermelho");
        case TEstiloPagamento::Normal:
            break;
        }
        return {};
    };
    connect(GrelhaObraPagamentos->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (GrelhaObraPagamentos->styleModel()->fieldAt(i.column()) != QLatin1String("REALCADO")) return;
        // Stays false when the switch is refused or fails, so the unit's lines are read again only
        // after a real change. They are a separate dataset and would otherwise keep showing the
        // old highlight.
        bool mudou = false;
        DataModule().Guard([&] { mudou = m_obra->AlternarRealce(); });
        if (mudou) DataModule().Guard([&] { m_dados->LerLinhasDaUnidade(); });
    });

    // A unit's row and a request in their state's colours.
    MyGrid->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        // The state is taken from the row being painted, so a state just changed in the dataset
        // shows its new colour without another query.
        FibDataSet& u = m_dados->Unidades();
        if (!u.active() || row < 0 || row >= u.displayRowCount()) return {};
        return m_obra->EstiloEstado(u.rowValue(row, u.fieldByName(QStringLiteral("ESTADO_ID")).index()));
    };
    for (ui::TDBGrid* g : {GrelhaPedidos, GrelhaObraPedidos}) {
        // Both grids share this function; each keeps its own `g`, and the dataset is chosen at
        // painting time: the unit's requests or those of the works.
        g->styleModel()->cellStyle = [this, g](int row, const QString&) -> QString {
            FibDataSet& p = g == GrelhaPedidos ? m_dados->Pedidos() : m_obra->Pedidos();
            if (!p.active() || row < 0 || row >= p.displayRowCount()) return {};
            return m_obra->EstiloEstado(p.rowValue(row, p.fieldByName(QStringLiteral("ESTADO_ID")).index()));
        };
    }
    // "X" empties a unit's state, seller or buyer; the buyer is also picked ("...") and his
    // record opened ("Ver"); "..." edits the remarks. A change puts the unit in edit, under
    // the right to change.
    connect(MyGrid, &ui::TDBGrid::columnButtonClicked, this, [this](const QString& campo, int botao) {
        const bool cliente = campo == QLatin1String("CLIENTE_ID");
        const bool obs = campo == QLatin1String("OBS");
        // Other columns with a button, such as the mortgage, are left to the handler in
        // MontarLinhas.
        if (!cliente && !obs && campo != QLatin1String("ESTADO_ID") && campo != QLatin1String("VENDEDOR_ID"))
            return;
        FibDataSet& u = m_dados->Unidades();
        // With no units there is nothing to change, but a first unit still being typed counts as
        // one.
        if (!u.active() || (u.isEmpty() && !u.isEditing())) return;
        // Done before any change, so the text in an open cell cannot be written later over the
        // picked or emptied value.
        MyGrid->commitEditor();
        if (obs) {
            // The long text in the memo editor; the unit stays in edit to be saved.
            DataModule().Guard([&] {
                // edit() can be refused by the rights, which raise Abort after telling the user.
                // Catching it here ends the click quietly and skips the editor.
                try {
                    if (!u.isEditing()) u.edit();
                    if (TMemoEditForm* f = EnsureMemoEditForm())
                        f->Execute(&u.fieldByName(campo), QString::fromUtf8("Observação"));
                } catch (const Abort&) {
                }
            });
            return;
        }
        // The positions follow the button list in MembroGestaoFraccoes. Opening the record returns
        // before edit() is reached, so looking at a buyer does not put the unit in edit.
        if (cliente && botao == 1) {
            AbrirFichaEntidade();
            return;
        }
        // Left null for "X", which is how emptying works: the same setValue below then writes
        // null. Only the buyer's picker fills it.
        QVariant valor;
        if (cliente && botao == 0) {
            qint64 linha = -1;
            // A cancelled search, or one that ends without a row, leaves before the unit is put in
            // edit, so the current buyer stays as it was.
            if (!EnsureCliSearchForm(DataModule()).Execute(valor, linha, true) || linha < 0) return;
        }
        DataModule().Guard([&] {
            try {
                // A unit already being typed keeps its edit, and its other changes with it. The
                // new value is not posted here; saving remains the user's step.
                if (!u.isEditing()) u.edit();
                u.setValue(campo, valor);
            } catch (const Abort&) {
                // Refused by the rights, which said so.
            }
        });
    });
    connect(Separadores, &QTabWidget::currentChanged, this, [this](int) {
        // The charts' parent is the "Gráfico Geral" page, which the layout gave them. Counting
        // again on arrival picks up units changed since LerObra last ran.
        if (Separadores->currentWidget() == GraficoEstados->parentWidget()) LerGrafico();
    });
}

// State 3 is registered as "EstadoFraccao3", with its background and text colours. The rows refer
// to styles by name, so the naming here and in EstiloEstado must agree.
void TGestaoFraccoesForm::RegistarEstilosEstados() {
    for (const TEstadoFraccao& e : m_obra->Estados())
        GridStyles::instance().set(QStringLiteral("EstadoFraccao%1").arg(e.id),
                                   {Cor(e.corFundo), Cor(e.corTexto), false, false});
}

// Called by LerObra after each reading, so formats and views are applied to the lists as just
// opened. The lists mix units, which is why each view starts with the unit's designation.
void TGestaoFraccoesForm::LigarVistasObra() {
    ui::AssignView(*GrelhaObraNotas, ComFraccao(GridViewRepositoryNotasBTV()), &m_obra->Notas());
    ui::AssignView(*GrelhaObraAnexos, ComFraccao(GridViewRepositoryAnexosBTV()), &m_obra->Anexos());
    ui::TGridView ped;
    ped.add({.field = QStringLiteral("NOME_FRACCAO"), .caption = QString::fromUtf8("FRACÇÃO"), .width = 140});
    ped.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA")});
    ped.add({.field = QStringLiteral("DESIGNACAO"), .caption = QString::fromUtf8("DESIGNAÇÃO"), .width = 260});
    ped.add({.field = QStringLiteral("VALOR_CUSTO"), .caption = QStringLiteral("CUSTO"), .summary = ui::GridSummary::Sum});
    ped.add({.field = QStringLiteral("VALOR_VENDA"), .caption = QStringLiteral("VENDA"), .summary = ui::GridSummary::Sum});
    // The state comes as text from the query, so no lookup is needed in this read-only list,
    // unlike the unit's own requests.
    ped.add({.field = QStringLiteral("NOME_ESTADO"), .caption = QStringLiteral("ESTADO"), .width = 140});
    for (const char* f : {"ACEITE", "EXECUTADO", "FACTURADO"})
        ped.add({.field = QLatin1String(f), .caption = QLatin1String(f), .checkBox = true});
    ped.add({.field = QStringLiteral("OBS"), .caption = QString::fromUtf8("OBSERVAÇÕES")});
    for (const char* f : {"VALOR_CUSTO", "VALOR_VENDA"})
        m_obra->Pedidos().fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("#,##0.00"));
    ui::AssignView(*GrelhaObraPedidos, ped, &m_obra->Pedidos());
    ui::TGridView pag;
    pag.add({.field = QStringLiteral("NOME_FRACCAO"), .caption = QString::fromUtf8("FRACÇÃO"), .width = 140});
    // Copied from the view under the unit, so a column added there appears here too, after the
    // unit's name.
    for (ui::TGridViewColumn c : m_vistaPagamentos.columns) pag.add(c);
    m_obra->Pagamentos().fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("#,##0.00"));
    ui::AssignView(*GrelhaObraPagamentos, pag, &m_obra->Pagamentos());
}

// The order is fixed by what each step uses: the reading brings the states, the styles are made
// from them, the views show the lists, and the charts need states and typologies. It does nothing
// before MontarSeparadoresObra has created the engine.
void TGestaoFraccoesForm::LerObra() {
    if (!m_obra) return;
    DataModule().Guard([&] { m_obra->Ler(m_dados->ObraId()); });
    RegistarEstilosEstados();
    LigarVistasObra();
    LerGrafico();
    // The units grid is not bound again here, so it has to be told to repaint or its rows would
    // keep the colours of the previous styles.
    MyGrid->view()->viewport()->update();
}

// Counts the rows of the units dataset as displayed instead of querying again, so the charts match
// the grid. The state and typology lists come from the last reading by LerObra.
void TGestaoFraccoesForm::LerGrafico() {
    FibDataSet& u = m_dados->Unidades();
    gestao_fraccoes_obra_int::MostrarCategorias(*GraficoEstados, CategoriasPorEstado(Valores(u, "ESTADO_ID"), m_obra->Estados()));
    gestao_fraccoes_obra_int::MostrarCategorias(*GraficoTipologias, CategoriasPorTipologia(Valores(u, "TIPOLOGIA_ID"), m_obra->Tipologias()));
}

