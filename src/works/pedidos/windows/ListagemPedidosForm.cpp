/*
 * Describes the list of requests for the shared analysis window and adds to that window a grid of
 * attachments and two commands. Opening the data or scrolling the list leads to seguirPedido,
 * which points m_ficheiros at the focused key. The commands run the modal window given by
 * PedidosForm() and then read the list again, in full or for one row. RegisterListagemPedidos
 * hands the description and a function that makes the window to the analysis registry.
 */
#include "works/pedidos/windows/ListagemPedidosForm.h"

#include "core/forms/windows/GridViewRepository.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"
#include "works/WorksSql.h"
#include "works/pedidos/engine/FicheirosPedido.h"
#include "works/pedidos/windows/PedidosForm.h"

#include <QAction>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace kv;

namespace listagem_pedidos_int {

// Captions and bands are decoded as UTF-8 because they hold accented letters such as those of
// "REFERÊNCIA"; read as Latin-1 they would show as broken characters. Field names are plain ASCII.
TAnaliseColuna ColPedido(const char* campo, const char* legenda, const char* banda, bool visivel = true) {
    TAnaliseColuna c;
    c.campo = QString::fromLatin1(campo);
    c.legenda = QString::fromUtf8(legenda);
    c.banda = QString::fromUtf8(banda);
    c.visivel = visivel;
    return c;
}

} // namespace listagem_pedidos_int

using namespace listagem_pedidos_int;

TAnaliseMembro MembroListagemPedidos() {
    TAnaliseMembro m;
    m.chave = QStringLiteral("TListagemPedidosForm");
    m.categoria = TListagemPedidosForm::kMenu;
    m.titulo = QStringLiteral("LISTAGEM DE PEDIDOS/SUPORTE");
    m.query = QStringLiteral("LISTAGEM_PEDIDOS");
    m.queryLinha = QStringLiteral("LISTAGEM_PEDIDOS_R");
    m.dadosRelatorio = QStringLiteral("DBListPedidos");
    m.sql = &WorksStatements();
    // Private requests show to their creator: CRIADO_POR holds the user's name.
    m.parametros = [](TMyDM& dm, FibDataSet& lista) {
        // The parameter is set only where the list's statement has it.
        if (lista.hasParam(QStringLiteral("U"))) lista.setParam(QStringLiteral("U"), dm.UserName);
    };
    m.colunaChave = QStringLiteral("PK");
    m.preview = QStringLiteral("MENSAGEM");
    m.outrasOcultas = true;
    // The bands and columns of the list, in order.
    const char* const ide = "IDENTIFICAÇÃO";
    const char* const cla = "CLASSIFICAÇÃO";
    const char* const ent = "ENTIDADE";
    const char* const atr = "ATRIBUIÇÃO";
    const char* const reg = "REGISTO";
    const char* const usr = "CAMPOS DE UTILIZADOR";
    const char* const obr = "OBRA";
    const char* const sis = "SISTEMA";
    // Each campo must match a column name of the list's query. PK, MENSAGEM, PRIVADO and CONCLUIDO
    // are also referred to by name elsewhere in this function, so a renamed column has to be
    // changed there too.
    m.colunas = {ColPedido("PK", "ID do PEDIDO", ide),
                 ColPedido("DATA", "DATA", ide),
                 ColPedido("HORA", "HORA", ide),
                 ColPedido("FORMA_ID", "FORMA", ide),
                 ColPedido("NOME_FORMA", "NOME da FORMA", ide),
                 ColPedido("REFERENCIA", "REFERÊNCIA", ide),
                 ColPedido("ASSUNTO", "ASSUNTO", ide),
                 ColPedido("MENSAGEM", "MENSAGEM", ide),
                 ColPedido("PRIVADO", "PRIVADO?", ide),
                 ColPedido("DEPARTAMENTO_ID", "DEPARTAMENTO", cla),
                 ColPedido("NOME_DEPARTAMENTO", "NOME do DEPARTAMENTO", cla),
                 ColPedido("TIPO_ID", "TIPO", cla),
                 ColPedido("NOME_TIPO", "NOME do TIPO", cla),
                 ColPedido("PRIORIDADE_ID", "PRIORIDADE", cla),
                 ColPedido("NOME_PRIORIDADE", "NOME da PRIORIDADE", cla),
                 ColPedido("ESTADO_ID", "ESTADO", cla),
                 ColPedido("NOME_ESTADO", "NOME do ESTADO", cla),
                 ColPedido("CONCLUIDO", "CONCLUIDO?", cla),
                 ColPedido("CLIENTE_PK", "CLIENTE", ent),
                 ColPedido("NOME_CLIENTE", "NOME do CLIENTE", ent),
                 ColPedido("FORNECEDOR_PK", "FORNECEDOR", ent),
                 ColPedido("NOME_FORNECEDOR", "NOME do FORNECEDOR", ent),
                 ColPedido("CONTACTO_PK", "CONTACTO", ent),
                 ColPedido("NOME_CONTACTO", "NOME do CONTACTO", ent),
                 ColPedido("TECNICO_PK", "TÉCNICO", atr),
                 ColPedido("NOME_TECNICO", "NOME do TÉCNICO", atr),
                 ColPedido("CRIADO_POR", "CRIADO POR", reg),
                 ColPedido("CRIADO_EM", "CRIADO EM", reg),
                 ColPedido("ALTERADO_POR", "ALTERADO POR", reg),
                 ColPedido("ALTERADO_EM", "ALTERADO EM", reg)};
    // The twelve user fields: six texts, three dates, three numbers.
    for (const char* f : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D",
                          "USER3D", "USER1N", "USER2N", "USER3N"})
        m.colunas << ColPedido(f, f, usr);
    m.colunas << ColPedido("OBRA_ID", "OBRA", obr) << ColPedido("NOME_OBRA", "NOME da OBRA", obr)
              << ColPedido("NUM_OBRA", "NUM. OBRA", obr) << ColPedido("ID", "ID", sis)
              << ColPedido("FILIAL", "FILIAL", sis) << ColPedido("LASTCHANGE", "LASTCHANGE", sis);
    // Both columns hold 0 or 1, so they are shown as check boxes. The loop runs after the last
    // column is added, as it looks them up by name in the finished list.
    for (TAnaliseColuna& c : m.colunas)
        if (c.campo == QLatin1String("PRIVADO") || c.campo == QLatin1String("CONCLUIDO"))
            c.lookup = QStringLiteral("EditRepository_CheckBoxItem");
    return m;
}

TListagemPedidosForm::TListagemPedidosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    setObjectName(QStringLiteral("TListagemPedidosForm"));
    // The focused request's files, added, changed and removed here as in its window.
    m_ficheiros = std::make_unique<TFicheirosPedido>(dm);
    Ficheiros = &m_ficheiros->Ficheiros();
    // Made without a parent, the grid is taken over by the tab widget, that one by the splitter,
    // and the splitter by the window whose body layout it joins. None of them is deleted by hand.
    GrelhaFicheiros = new ui::TDBGrid;
    GrelhaFicheiros->setObjectName(QStringLiteral("GrelhaFicheiros"));
    GrelhaFicheiros->setRowEditing(true);
    GrelhaFicheiros->setAppendAllowed(true);
    auto* detalhe = new QTabWidget;
    detalhe->addTab(GrelhaFicheiros, QStringLiteral("Ficheiros"));
    // The main grid leaves the base form's layout before it enters the splitter, which then takes
    // its place in the body.
    BodyLayout()->removeWidget(MyGrid);
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(MyGrid);
    divisor->addWidget(detalhe);
    // Spare height is shared 3 to 1: of 800 pixels, about 600 go to the requests and 200 to the
    // files.
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 1);
    BodyLayout()->addWidget(divisor, 1);

    NovoPedidoAct = new QAction(QStringLiteral("Novo Pedido"), this);
    EditarPedidoAct = new QAction(QStringLiteral("Editar Pedido"), this);
    connect(NovoPedidoAct, &QAction::triggered, this, &TListagemPedidosForm::NovoPedido);
    connect(EditarPedidoAct, &QAction::triggered, this, &TListagemPedidosForm::EditarPedido);
    // The group goes on the ribbon's first page, so the base form must have made at least one page
    // by now.
    ui::TRibbonGroup* bar = Ribbon()->pages().front()->addGroup(QStringLiteral("Pedidos"));
    bar->addLargeButton(NovoPedidoAct);
    bar->addLargeButton(EditarPedidoAct);
    resize(1200, 720);
}

// Closed here, while m_ficheiros still exists. A call from the base destructor would no longer
// reach this class's CloseDataSets.
TListagemPedidosForm::~TListagemPedidosForm() {
    CloseDataSets();
}

void TListagemPedidosForm::InitQuery() {
    TAnaliseBaseForm::InitQuery();
    // InitQuery can run again on the same dataset, and the mark kept on the dataset stops a second
    // handler from being added, which would reopen the files twice for each scroll. A new dataset
    // carries no mark and gets its own handler.
    if (MyDataSet && !MyDataSet->property("kv_pedidos_ligado").toBool()) {
        MyDataSet->setProperty("kv_pedidos_ligado", true);
        MyDataSet->afterScroll.add([this](DataSet&) { seguirPedido(); });
    }
}

void TListagemPedidosForm::CloseDataSets() {
    TAnaliseBaseForm::CloseDataSets();
    if (m_ficheiros) DataModule().Guard([&] { m_ficheiros->Fechar(); });
}

// Follows the row focused after the opening, without waiting for the user to scroll.
void TListagemPedidosForm::AposAbrirDados() {
    seguirPedido();
}

void TListagemPedidosForm::seguirPedido() {
    DataModule().Guard([&] {
        // With no list or no row, a null key is followed. The files grid then belongs to no
        // request, and the insert check in TFicheirosPedido refuses new files.
        const bool linha = MyDataSet && MyDataSet->active() && !MyDataSet->isEmpty();
        m_ficheiros->Seguir(linha ? MyDataSet->value(QStringLiteral("PK")) : QVariant());
        // True only the first time, after Seguir has opened the dataset. Later calls find the grid
        // already on it, so the buttons are not connected again at each scroll.
        if (GrelhaFicheiros->dataSet() != Ficheiros) {
            ui::AssignView(*GrelhaFicheiros, GridViewRepositoryAnexosBTV(), Ficheiros);
            ConnectViewButtons(*GrelhaFicheiros, m_ficheiros->Binding());
        }
    });
}

void TListagemPedidosForm::NovoPedido() {
    // The right to create is tested before the window is made, so a refused user sees no window.
    TUserAcessos acessos(DataModule());
    if (!acessos.Cria(kMenu) || !CreatePedidosForm(DataModule())) return;
    // The result is not looked at: the list is read again after a cancelled request as well as
    // after a saved one.
    DataModule().Guard([&] { PedidosForm()->ExecuteNew(); });
    // Read again in full: the new request's place follows the list's order.
    if (MyDataSet) {
        DataModule().Guard([&] {
            MyDataSet->close();
            MyDataSet->open();
            MyDataSet->last();
        });
    }
}

void TListagemPedidosForm::EditarPedido() {
    TUserAcessos acessos(DataModule());
    // Access alone opens the window. The right to change is tested by the record's own beforeEdit,
    // so a user with access only can still look at the request.
    if (!acessos.Acede(kMenu)) return;
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->isEmpty()) return;
    // Copied out of the list before anything else runs, because it is needed again to find the row
    // after the list has been closed and reopened.
    const QString pk = MyDataSet->value(QStringLiteral("PK")).toString();
    if (pk.isEmpty() || !CreatePedidosForm(DataModule())) return;
    // Errors are shown, not swallowed.
    DataModule().Guard([&] { PedidosForm()->ExecuteEdit(pk); });
    DataModule().Guard([&] {
        // The edited row alone is read again; without a refresh text, the whole list.
        if (!MyDataSet->refreshSql().trimmed().isEmpty() && MyDataSet->locate(QStringLiteral("PK"), pk)) {
            // Acts on the current row, which is why the condition above first locates the edited
            // request.
            MyDataSet->refreshRecord();
        } else {
            MyDataSet->close();
            MyDataSet->open();
            MyDataSet->locate(QStringLiteral("PK"), pk);
        }
    });
    // Reading one row again need not cause a scroll, and files may have been added or removed in
    // the window, so the files grid is brought up to date by hand.
    seguirPedido();
}

void RegisterListagemPedidos() {
    // Registering builds only the description; the window is made when this function is called,
    // under the parent it is given.
    RegisterAnalysisMember(MembroListagemPedidos(), [](TMyDM& dm, const TAnaliseMembro& m, QWidget* parent) {
        return new TListagemPedidosForm(dm, m, parent);
    });
}
