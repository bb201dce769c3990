/*
 * Builds the window around the units grid, hands its data rules to TGestaoFraccoes and its
 * works-wide lists to TFraccoesObra. The constructor lays out grids, columns and handlers while no
 * works data is open; InitQuery then opens the data, binds the grids to it and fills the overdue
 * list. After that the works box drives the flow: a change of works reopens the units, and LerObra
 * rereads the lists, colours and charts that depend on them. Closing runs through CloseDataSets,
 * from InitQuery before a reopening and from the destructor.
 */
#include "works/fraccoes/windows/GestaoFraccoesForm.h"

#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/DbError.h"
#include "platform/ui/CategoryChart.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "works/common/windows/ObraKeyBox.h"
#include "works/fraccoes/engine/Fraccoes.h"
#include "works/fraccoes/engine/FraccoesObra.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"

#include <QApplication>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace kv;

namespace gestao_fraccoes_int {

// Field names go in as Latin-1 because they are plain ASCII identifiers, while captions and bands
// go in as UTF-8 because they carry accents. The defaults describe the common column: no footer,
// typed by the user and visible.
TAnaliseColuna Col(const char* campo, const char* legenda, const char* banda, TRodape rodape = TRodape::Nenhum,
                   bool soLeitura = false, bool visivel = true) {
    TAnaliseColuna c;
    c.campo = QString::fromLatin1(campo);
    c.legenda = QString::fromUtf8(legenda);
    c.banda = QString::fromUtf8(banda);
    c.rodape = rodape;
    c.soLeitura = soLeitura;
    c.visivel = visivel;
    return c;
}

} // namespace gestao_fraccoes_int

using namespace gestao_fraccoes_int;

// Describes the window to the analysis base as plain data: key, category, columns, lookups and
// buttons. Nothing here touches the database, so it can run at registration, before a window
// exists.
TAnaliseMembro MembroGestaoFraccoes() {
    TAnaliseMembro m;
    m.chave = QStringLiteral("TGestaoFraccoesForm");
    m.categoria = TGestaoFraccoes::kMenu;
    m.titulo = QString::fromUtf8("GESTÃO DE FRACÇÕES");
    m.colunaChave = QStringLiteral("ID");
    // The remarks are a column of their own, edited through its button.
    m.accoes = AccaoEntidade;
    // The same field name is passed by AbrirFichaEntidade below; the two have to change together.
    m.colunaEntidade = QStringLiteral("CLIENTE_ID");
    m.outrasOcultas = true;
    m.editavel = true;
    const char* const id = "IDENTIFICAÇÃO";
    const char* const div = "INFORMAÇÃO DIVERSA";
    const char* const fin = "INFORMAÇÃO FINANCEIRA";
    const char* const com = "INFORMAÇÃO COMERCIAL";
    const char* const pro = "INFORMAÇÃO PROCESSUAL";
    using enum TRodape;
    // The identifiers, the amount received and the balance are read-only here, so they are not
    // typed in this grid. OBRA_ID is carried but not visible. Amounts ask for a footer sum, except
    // VALOR_SALDO and IMI, which have none.
    m.colunas = {Col("ID", "ID", "SISTEMA", Nenhum, true),
                 Col("OBRA_ID", "Obra (ID)", "SISTEMA", Nenhum, true, false),
                 Col("BLOCO", "BLOCO", id),
                 Col("FRACCAO", "FRACÇÃO", id),
                 Col("ANDAR", "ANDAR", id),
                 Col("DESIGNACAO", "DESIGNAÇÃO", id),
                 Col("TIPOLOGIA_ID", "TIPOLOGIA", id),
                 Col("ESTADO_ID", "ESTADO", id),
                 Col("OBS", "OBSERVAÇÃO", id),
                 Col("AREA", "ÁREA", div),
                 Col("GARAGEM", "GARAGEM", div),
                 Col("ESTACIONAMENTO", "ESTACIONAMENTO", div),
                 Col("ARRECADACAO", "ARRECADAÇÃO", div),
                 Col("PERMILAGEM", "PERMILAGEM", div),
                 Col("ARTIGO_PREDIAL", "ARTIGO PREDIAL", div),
                 Col("DISTRATE", "DISTRATE", div),
                 Col("VALOR_DISTRATE", "VALOR DISTRATE", div, Soma),
                 Col("FTH", "F.T.H.", div),
                 Col("VALOR_PATRIMONIAL", "VALOR PATRIMONIAL", fin, Soma),
                 Col("IMI", "IMI", fin),
                 Col("VALOR_VENDA_INICIAL", "VALOR VENDA INICIAL", fin, Soma),
                 Col("VALOR_VENDA_PROMOCIONAL", "VALOR VENDA PROMOCIONAL", fin, Soma),
                 Col("VALOR_VENDA_FINAL", "VALOR VENDA FINAL", fin, Soma),
                 Col("VALOR_RECEBIDO", "TOTAL RECEBIDO", fin, Soma, true),
                 Col("VALOR_SALDO", "SALDO A RECEBER", fin, Nenhum, true),
                 Col("CLIENTE_ID", "CLIENTE (ID)", com),
                 Col("VENDEDOR_ID", "VENDEDOR", com),
                 Col("MUTUO", "MÚTUO", pro),
                 Col("ESCRITURA", "ESCRITURA", pro),
                 Col("RECEPCAO_PROVISORIA", "RECEPÇÃO PROVISÓRIA", pro)};
    // Typology, state and seller by name; the flags as check boxes.
    for (TAnaliseColuna& c : m.colunas) {
        // These fields stay ordinary columns in the list above and become check boxes through the
        // named lookup. A new flag needs its name here as well as its column.
        for (const char* f : {"DISTRATE", "FTH", "MUTUO", "ESCRITURA", "RECEPCAO_PROVISORIA"})
            if (c.campo == QLatin1String(f)) c.lookup = QStringLiteral("EditRepository_CheckBoxItem");
        // The list names come from TFraccoesObra, so the state list is the same one the requests
        // grid uses for its own ESTADO_ID.
        if (c.campo == QLatin1String("TIPOLOGIA_ID")) c.lookup = QString::fromLatin1(TFraccoesObra::kListaTipologias);
        if (c.campo == QLatin1String("ESTADO_ID")) c.lookup = QString::fromLatin1(TFraccoesObra::kListaEstados);
        if (c.campo == QLatin1String("VENDEDOR_ID")) c.lookup = QString::fromLatin1(TFraccoesObra::kListaVendedores);
        // "X" empties them; the buyer is picked or his record opened too.
        if (c.campo == QLatin1String("ESTADO_ID") || c.campo == QLatin1String("VENDEDOR_ID"))
            c.botoes = {QStringLiteral("X")};
        // The click is answered in MontarSeparadoresObra, which opens the memo editor on this
        // field.
        if (c.campo == QLatin1String("OBS")) c.botoes = {QStringLiteral("...")};
        // Mortgage, deed and reception: their flag, and "..." drops their details down.
        for (const char* f : {"MUTUO", "ESCRITURA", "RECEPCAO_PROVISORIA"})
            if (c.campo == QLatin1String(f)) c.botoes = {QStringLiteral("...")};
        // The order is part of the contract: the click handler gets the button's position, and
        // treats 0 as the picker, 1 as opening the record and what remains, here 2, as emptying
        // the field. Inserting or reordering a button here shifts those numbers.
        if (c.campo == QLatin1String("CLIENTE_ID"))
            c.botoes = {QStringLiteral("..."), QStringLiteral("Ver"), QStringLiteral("X")};
    }
    return m;
}

// The units engine is created in the initialiser list because the body already needs it, first for
// the works list given to the box. The works-wide engine comes later, in MontarSeparadoresObra.
TGestaoFraccoesForm::TGestaoFraccoesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent), m_dados(std::make_unique<TGestaoFraccoes>(dm)) {
    setObjectName(QStringLiteral("TGestaoFraccoesForm"));
    ObraBox = new TObraKeyBox(dm);
    // The box moves the engine's own works dataset instead of a copy, which is why SeguirObra
    // needs no id: it follows whatever row is now current.
    ObraBox->setLista(&m_dados->Obras());
    // The units have to follow first. LerObra asks the engine for the current works and counts the
    // rows of the units dataset for the charts, so running it earlier would show the previous
    // works.
    connect(ObraBox, &TObraKeyBox::obraMudou, this, [this] {
        DataModule().Guard([&] { m_dados->SeguirObra(); });
        ObraBox->Actualizar();
        LerObra();
    });
    // Changing works reopens the units and their lines, which would pull the row from under
    // someone typing it. The box asks this before it moves.
    ObraBox->podeMudar = [this] { return !m_dados->Unidades().isEditing() && !m_dados->Pagamentos().isEditing(); };

    // The overdue list lives in memory, is owned by the window and is opened at once, so its grid
    // can be bound here instead of waiting for InitQuery. OBRA_ID and FRACCAO_ID are kept in the
    // rows without a grid column.
    Pendentes = new MemTable(this);
    Pendentes->setObjectName(QStringLiteral("ibtPendentes"));
    Pendentes->addField(QStringLiteral("OBRA_ID"), FieldType::LargeInt);
    Pendentes->addField(QStringLiteral("NOME_OBRA"), FieldType::String, 100);
    Pendentes->addField(QStringLiteral("FRACCAO_ID"), FieldType::LargeInt);
    Pendentes->addField(QStringLiteral("DESIGNACAO"), FieldType::String, 100);
    Pendentes->addField(QStringLiteral("NOME_CLIENTE"), FieldType::String, 100);
    Pendentes->addField(QStringLiteral("NUMERO"), FieldType::Integer);
    Pendentes->addField(QStringLiteral("VALOR"), FieldType::Float).setDisplayFormat(QStringLiteral("#,##0.00"));
    Pendentes->open();
    GrelhaPendentes = new ui::TDBGrid;
    GrelhaPendentes->setObjectName(QStringLiteral("GrelhaPendentes"));
    GrelhaPendentes->setReadOnly(true);
    ui::TGridView vp;
    vp.add({.field = QStringLiteral("NOME_OBRA"), .caption = QStringLiteral("OBRA"), .width = 220});
    vp.add({.field = QStringLiteral("DESIGNACAO"), .caption = QString::fromUtf8("FRACÇÃO"), .width = 160});
    vp.add({.field = QStringLiteral("NOME_CLIENTE"), .caption = QStringLiteral("NOME DO CLIENTE"), .width = 220});
    // The footer counts lines while the value column adds up: two units with 3 and 1 overdue
    // instalments give 2 here, not 4.
    vp.add({.field = QStringLiteral("NUMERO"),
            .caption = QStringLiteral("NUMERO de ATRASADOS"),
            .width = 170,
            .summary = ui::GridSummary::Count});
    vp.add({.field = QStringLiteral("VALOR"), .caption = QStringLiteral("VALOR"), .summary = ui::GridSummary::Sum});
    ui::AssignView(*GrelhaPendentes, vp, Pendentes);

    // The columns are only described at this point and kept in m_vistaPagamentos. InitQuery binds
    // them once the dataset is open, and LigarVistasObra reuses them for the works-wide payments.
    GrelhaPagamentos = new ui::TDBGrid;
    GrelhaPagamentos->setObjectName(QStringLiteral("GrelhaPagamentos"));
    ui::TGridView pag;
    pag.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA")});
    pag.add({.field = QStringLiteral("DESIGNACAO"), .caption = QString::fromUtf8("DESIGNAÇÃO"), .width = 200});
    pag.add({.field = QStringLiteral("VALOR"), .caption = QStringLiteral("VALOR"), .summary = ui::GridSummary::Sum});
    pag.add({.field = QStringLiteral("RECEBIDO"), .caption = QStringLiteral("RECEBIDO"), .checkBox = true});
    pag.add({.field = QStringLiteral("DATA_RECEBIDO"), .caption = QString::fromUtf8("DATA RECEPÇÃO"), .width = 120});
    pag.add({.field = QStringLiteral("REALCADO"), .caption = QStringLiteral("REALCADO?"), .checkBox = true});
    pag.add({.field = QStringLiteral("OBS"), .caption = QString::fromUtf8("OBSERVAÇÕES")});
    m_vistaPagamentos = pag;
    // Overdue instalments in red; a highlighted line in the highlight whatever its dates.
    GrelhaPagamentos->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        // The grid asks for a style by row number, so the values are read from that row and not
        // from the dataset's current record. A row outside the displayed range gets no style,
        // which covers a repaint while the rows are changing.
        FibDataSet& p = m_dados->Pagamentos();
        if (row < 0 || row >= p.displayRowCount()) return {};
        const auto v = [&](const char* f) { return p.rowValue(row, p.fieldByName(QLatin1String(f)).index()); };
        // The engine's `hoje` is used instead of the system clock, so the colours and the overdue
        // list agree on the same day.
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
    // The clicked column is translated to a field name, so the test still holds when columns are
    // moved. AlternarRealce takes no row: it acts on the dataset's current line, the one the click
    // has selected.
    connect(GrelhaPagamentos->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (GrelhaPagamentos->styleModel()->fieldAt(i.column()) == QLatin1String("REALCADO"))
            DataModule().Guard([&] { m_dados->AlternarRealce(); });
    });
    // The unit's notes and attachments: the grids every record window shows.
    for (ui::TDBGrid** g : {&GrelhaNotas, &GrelhaAnexos}) {
        *g = new ui::TDBGrid;
        (*g)->setRowEditing(true);
        (*g)->setAppendAllowed(true);
    }
    // No columns are given here; they come from the shared notes and attachments views when
    // InitQuery binds the grids.
    GrelhaNotas->setObjectName(QStringLiteral("GrelhaNotas"));
    GrelhaAnexos->setObjectName(QStringLiteral("GrelhaAnexos"));
    auto* detalhe = new QTabWidget;
    detalhe->setObjectName(QStringLiteral("DetalheFraccao"));
    detalhe->addTab(GrelhaNotas, QString::fromUtf8("Anotações"));
    detalhe->addTab(GrelhaAnexos, QStringLiteral("Anexos"));
    GrelhaPedidos = new ui::TDBGrid;
    GrelhaPedidos->setObjectName(QStringLiteral("GrelhaPedidos"));
    GrelhaPedidos->setRowEditing(true);
    GrelhaPedidos->setAppendAllowed(true);
    ui::TGridView ped;
    ped.add({.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA")});
    ped.add({.field = QStringLiteral("DESIGNACAO"), .caption = QString::fromUtf8("DESIGNAÇÃO"), .width = 260});
    ped.add({.field = QStringLiteral("VALOR_CUSTO"),
             .caption = QStringLiteral("CUSTO"),
             .summary = ui::GridSummary::Sum});
    ped.add({.field = QStringLiteral("VALOR_VENDA"),
             .caption = QStringLiteral("VENDA"),
             .summary = ui::GridSummary::Sum});
    // The state is shown by name through the same list as the unit's state. The handler below
    // recognises the column alone and ignores the button number, which is enough while each column
    // has one button.
    ped.add({.field = QStringLiteral("ESTADO_ID"),
             .caption = QStringLiteral("ESTADO"),
             .lookup = QString::fromLatin1(TFraccoesObra::kListaEstados),
             .buttons = {QStringLiteral("X")},
             .buttonsEditable = true});
    for (const char* f : {"ACEITE", "EXECUTADO", "FACTURADO"})
        ped.add({.field = QLatin1String(f), .caption = QLatin1String(f), .checkBox = true});
    ped.add({.field = QStringLiteral("OBS"),
             .caption = QString::fromUtf8("OBSERVAÇÕES"),
             .buttons = {QStringLiteral("...")}});
    m_vistaPedidos = ped;
    // "X" clears the state of a request being typed; "…" edits its remarks.
    connect(GrelhaPedidos, &ui::TDBGrid::columnButtonClicked, this, [this](const QString& campo, int) {
        FibDataSet& p = m_dados->Pedidos();
        // A request must already be in edit for its buttons to work; this handler does not start
        // an edit, unlike the one on the units grid.
        if (!p.active() || !p.isEditing()) return;
        // The open cell is written to the row first, so a pending editor cannot put its old text
        // back over the value set below.
        GrelhaPedidos->commitEditor();
        if (campo == QLatin1String("ESTADO_ID"))
            p.setValue(campo, QVariant());
        else if (campo == QLatin1String("OBS"))
            if (TMemoEditForm* f = EnsureMemoEditForm())
                f->Execute(&p.fieldByName(campo), QString::fromUtf8("Observações"));
    });
    detalhe->addTab(GrelhaPedidos, QStringLiteral("Pedidos"));
    detalhe->addTab(GrelhaPagamentos, QStringLiteral("Pagamentos"));
    // The payment plan is the tab shown at first, although it was added last.
    detalhe->setCurrentWidget(GrelhaPagamentos);

    // The base's grid is the units tab, the unit's lines under it.
    BodyLayout()->removeWidget(MyGrid);
    auto* fraccoes = new QSplitter(Qt::Vertical);
    fraccoes->addWidget(MyGrid);
    fraccoes->addWidget(detalhe);
    // The weights give the units the larger part of spare height. QSplitter multiplies each by the
    // widget's initial size, so 3 and 2 are not an exact 60/40 split.
    fraccoes->setStretchFactor(0, 3);
    fraccoes->setStretchFactor(1, 2);
    Separadores = new QTabWidget;
    Separadores->setObjectName(QStringLiteral("Separadores"));
    Separadores->addTab(fraccoes, QString::fromUtf8("Fracções"));
    Separadores->addTab(GrelhaPendentes, QString::fromUtf8("Informação de Pendentes"));
    // This has to come after Separadores, GrelhaPendentes and GrelhaPedidos exist: it moves the
    // overdue tab to the end and sets the row colours of the requests grid. It also creates
    // m_obra, which LerObra and the colour functions use.
    MontarSeparadoresObra();
    MontarLinhas();
    BodyLayout()->addWidget(ObraBox);
    BodyLayout()->addWidget(Separadores, 1);
    // "&Refresh" reads the overdue list again as well.
    connect(Actualizar, &QAction::triggered, this, [this] {
        // The overdue list does not depend on the works shown, so LerObra does not cover it and
        // both calls are needed. A change of works, by contrast, calls LerObra alone.
        LerPendentes();
        LerObra();
    });
    resize(1200, 720);
}

// Inside a destructor the virtual call resolves to this class's version, which closes both engines
// while they still exist. Leaving it to the base destructor would be too late, as the members are
// gone by then.
TGestaoFraccoesForm::~TGestaoFraccoesForm() {
    CloseDataSets();
}

// Opens or reopens everything the window shows. The order matters: close, open the units, bind the
// grids, then read the overdue list and the works-wide data, which needs the current works.
void TGestaoFraccoesForm::InitQuery() {
    MyCategoria = Membro().categoria;
    MyPrintTitle = Membro().titulo;
    setWindowTitle(MyPrintTitle);
    // Makes the function repeatable: a second call starts from closed datasets instead of opening
    // over the first.
    CloseDataSets();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool aberto = m_dados->Abrir();
    // The cursor is restored before the result is looked at, so the early return below cannot
    // leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    // A failed opening leaves the base without a dataset and skips all binding and reading that
    // follows. The engine has already told the error, so nothing is shown here.
    MyDataSet = aberto ? &m_dados->Unidades() : nullptr;
    if (!aberto) return;
    ObraBox->Actualizar();
    // Formats and views are applied again on each successful opening, since the datasets were
    // closed just before.
    m_dados->Pagamentos().fieldByName(QStringLiteral("VALOR")).setDisplayFormat(QStringLiteral("#,##0.00"));
    ui::AssignView(*GrelhaPagamentos, m_vistaPagamentos, &m_dados->Pagamentos());
    ui::AssignView(*GrelhaNotas, GridViewRepositoryNotasBTV(), &m_dados->Notas());
    ui::AssignView(*GrelhaAnexos, GridViewRepositoryAnexosBTV(), &m_dados->Anexos());
    for (const char* f : {"VALOR_CUSTO", "VALOR_VENDA"})
        m_dados->Pedidos().fieldByName(QLatin1String(f)).setDisplayFormat(QStringLiteral("#,##0.00"));
    ui::AssignView(*GrelhaPedidos, m_vistaPedidos, &m_dados->Pedidos());
    // The buttons act on the unit's rows through their bindings: wired once.
    if (!m_vistasFicheiros) {
        // InitQuery can run more than once on the same grids and bindings. Without the flag a
        // second run would wire the buttons again, and one click could then act twice.
        ConnectViewButtons(*GrelhaNotas, m_dados->NotasFicheiros());
        ConnectViewButtons(*GrelhaAnexos, m_dados->AnexosFicheiros());
        m_vistasFicheiros = true;
    }
    // LerObra comes last because it reads the current works and the rows of the units, both
    // settled by the opening above.
    LerPendentes();
    LerObra();
}

// The base lets go first, then the works-wide lists and finally the units they are shown beside.
// The null tests matter because m_obra is created partway through the constructor.
void TGestaoFraccoesForm::CloseDataSets() {
    TAnaliseBaseForm::CloseDataSets();
    if (m_obra) DataModule().Guard([&] { m_obra->Fechar(); });
    if (m_dados) DataModule().Guard([&] { m_dados->Fechar(); });
}

// Serves the base's entity action and the "Ver" button of the buyer column, so both open the same
// record.
void TGestaoFraccoesForm::AbrirFichaEntidade() {
    AbrirFichaCliente(QStringLiteral("CLIENTE_ID"));
}

void TGestaoFraccoesForm::LerPendentes() {
    // The list is emptied before the reading, so a failed query leaves an empty list and not
    // yesterday's figures.
    Pendentes->emptyTable();
    DataModule().Guard([&] {
        // The `kv::` is needed: inside the class the bare name would find this method, which takes
        // no arguments. The database and the day are passed but no works, so the list spans them.
        for (const TPendente& p : kv::LerPendentes(DataModule().WorkDatabase(), m_dados->hoje)) {
            Pendentes->append();
            Pendentes->setValue(QStringLiteral("OBRA_ID"), p.obraId);
            Pendentes->setValue(QStringLiteral("NOME_OBRA"), p.nomeObra);
            Pendentes->setValue(QStringLiteral("FRACCAO_ID"), p.fraccaoId);
            Pendentes->setValue(QStringLiteral("DESIGNACAO"), p.fraccao);
            Pendentes->setValue(QStringLiteral("NOME_CLIENTE"), p.nomeCliente);
            Pendentes->setValue(QStringLiteral("NUMERO"), p.numero);
            Pendentes->setValue(QStringLiteral("VALOR"), p.valor);
            Pendentes->post();
        }
    });
    // Appending leaves the cursor on the last line; this puts the list back at its top.
    Pendentes->first();
}

// The description is built once at registration, and the window is built by the factory when asked
// for, with the description handed back to it.
void RegisterGestaoFraccoes() {
    RegisterAnalysisMember(MembroGestaoFraccoes(), [](TMyDM& dm, const TAnaliseMembro& m, QWidget* parent) {
        return new TGestaoFraccoesForm(dm, m, parent);
    });
}
