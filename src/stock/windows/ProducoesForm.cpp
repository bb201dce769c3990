/*
 * Edits production orders: a product to make, its component lines, the labour rows and the serial
 * numbers, under one header that also keeps the costs. The constructor only builds widgets; the
 * first InitiateDlg opens the tables, binds the TProducao document to them and then connects
 * grids, lists and listeners, in that order. From there a header change goes through CampoAlterado
 * or ArtigoProduzirChanged to m_edicao, and the screen is redrawn from the master. m_reagindo
 * keeps the writes of such a reaction from starting another. Saving corrects and checks the lines
 * and the labour before anything is written.
 */
#include "stock/windows/ProducoesForm.h"

#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/engine/CopiarDocumento.h"
#include "invoicing/windows/DocSemTipos.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/GridViewLayout.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "stock/StockSql.h"
#include "stock/engine/EdicaoProducao.h"
#include "stock/engine/Producao.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "stock/engine/ValidarProducao.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

namespace producoes_int {

// The key the window is registered under; GetProducoesForm must ask for the very same one.
const char* const kChave = "CreateProducoesForm";

// The component lines: article, warehouse, quantities and costs; nothing of sale
// prices, discounts, VAT, delivery or profit.
kv::ui::TGridView VistaComponentes() {
    // Starts from the commercial view and changes it in place, so columns not named here keep
    // their commercial settings.
    kv::ui::TGridView v = VistaLinhasComerciais();
    for (kv::ui::TGridViewColumn& c : v.columns) {
        for (const char* fora : {"Preco", "Desconto_1", "Desconto_2", "Desconto_3", "Iva", "DataEntrega", "Total",
                                 "Lucro_Valor", "Lucro_Per", "PrecoLiquido"})
            if (c.field == QLatin1String(fora)) {
                c.visible = false;
                // Hiding alone would let the user bring the column back; this also keeps it out of
                // the columns that can be customised.
                c.customizable = false;
            }
        for (const char* dentro : {"Custo_Un", "Custo_Total", "Tem_Grelhas", "Tem_Series"})
            if (c.field == QLatin1String(dentro)) c.visible = true;
        // The total is a result of the line's other values, so it can be seen but not typed.
        if (c.field == QLatin1String("Custo_Total")) c.readOnly = true;
    }
    return v;
}

// The labour rows: who, which task, when, and what it cost.
kv::ui::TGridView VistaTempos() {
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("LINHA");
    v.others = kv::ui::TGridView::Others::Hidden;
    // A column can be written unless `leitura` is true, and becomes a lookup only when a list is
    // named.
    auto col = [&](const char* campo, const char* titulo, int largura, bool leitura = false,
                   const char* lista = nullptr) {
        kv::ui::TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(titulo);
        c.width = largura;
        c.readOnly = leitura;
        if (lista) c.lookup = QString::fromLatin1(lista);
        v.add(c);
    };
    col("TECNICO_PK", "Funcionário", 180, false, kListaTecnicosProducao);
    col("TAREFA_PK", "Tarefa", 180, false, kListaTarefasProducao);
    col("DATA_TAREFA", "Data", 90);
    col("INICIO", "Hora Início", 80);
    col("FIM", "Hora Fim", 80);
    // The span as hours past a whole day too ("24:00:00"); it follows the times.
    col("DURACAO_HORAS", "Duração", 80, true);
    col("VALOR_HORA", "Valor Hora", 90);
    col("VALOR_TOTAL", "Valor Total", 90, true);
    // Applies to the column added last, VALOR_TOTAL; a column put in between would take the sum in
    // its place.
    v.columns.last().summary = kv::ui::GridSummary::Sum;
    return v;
}

// One view for both serial-number grids, the components' and the product's. Everything in it is
// read-only.
kv::ui::TGridView VistaNumSeries() {
    kv::ui::TGridView v;
    v.others = kv::ui::TGridView::Others::Hidden;
    for (auto [campo, titulo, largura] : {std::tuple{"CODIGO", "Artigo", 120}, {"NUMSERIE", "Nº de Série", 180},
                                          {"VALOR", "Valor", 80}, {"LINHA", "Linha", 60},
                                          {"ARMAZEM_ID", "Armazém", 80}}) {
        kv::ui::TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(titulo);
        c.width = largura;
        c.readOnly = true;
        v.add(c);
    }
    return v;
}

// Returns the framed group for the caller's layout, and in `conteudo` the inner widget to fill.
// CriarCabecalho uses one variable for all its groups, so each must be filled before the next is
// made.
QWidget* Grupo(const QString& titulo, QWidget*& conteudo) {
    auto* g = new QGroupBox(titulo);
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(4, 2, 4, 2);
    conteudo = new QWidget;
    l->addWidget(conteudo);
    return g;
}

// Gives an empty text for a missing or closed dataset and for a field it does not have, so callers
// need no tests of their own. Other values come back without outer spaces.
QString Texto(kv::DataSet* ds, const char* campo) {
    return ds && ds->active() && ds->findField(QString::fromLatin1(campo))
               ? ds->value(QString::fromLatin1(campo)).toString().trimmed()
               : QString();
}

} // namespace producoes_int

using producoes_int::Texto;

// ---------------------------------------------------------------- set-up

TProducoesForm::TProducoesForm(TMyDM& dm, QWidget* parent) : TDocBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TProducoesForm"));
    TipoDocumento = tdProducoes;
    HelpContext = 30580;
    FormTitle = QString::fromUtf8("ORDEM DE PRODUÇÃO");
    FicheiroGrelha = QStringLiteral("_ProducaoLinhasGridA.ini");
    AvisarDireitosNotas = true;
    setWindowTitle(FormTitle);
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    // A production posts to stock alone: no account, bank or works.
    SoLancamentoEmStocks(QStringLiteral("a ordem"));
    // The header strip in this editor's words; no entity or works of the base's.
    for (auto [nome, titulo] : {std::pair{"lblTituloTipo", "Tipo de Documento:"},
                                {"lblTituloData", "Data de Emissão:"},
                                {"lblTituloTotal", "Custo Total:"}})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->setText(QString::fromUtf8(titulo));
    SemEntidadeNemObra();

    // "Armazém:": the warehouse the next component lines leave from.
    CriarEscolhaArmazemLinhas([this](const QVariant& v) { ArmazemLinhasEscolhido(v); });

    // The component grid's line commands, its article search and the serial numbers.
    TOpcoesLinhas opcoes;
    opcoes.numSeries = true;
    // The components follow the stock families' line rules (LigarEdicao), not the invoicing ones.
    opcoes.regrasProprias = true;
    CriarLinhas(opcoes);
    // The base's formula goes through the invoicing rules, which a production has not.
    connect(FormulaButton, &QAction::triggered, this, [this] {
        // The rules and the entry are tested at each click, since neither exists before the tables
        // are opened.
        if (!m_regrasStock || !Entrada || !LinhasEditaveis()) return;
        LinhasGridView->commitEditor();
        m_regrasStock->Formula(*Entrada);
    });
    // Has to follow CriarLinhas, because it moves the lines' grid from the body into a tab.
    CriarPaginas();
    connect(deData, &QDateEdit::dateChanged, this, [this] { DataAlterada(); });
}

TProducoesForm::~TProducoesForm() {
    // The listeners capture this form, so they are taken off their datasets before the form's own
    // members go.
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
}

TDocumento* TProducoesForm::CriarDocumento() {
    return new TProducao(DataModule());
}

// The cast is not checked at run time. It holds because CriarDocumento makes nothing but a
// TProducao.
TProducao* TProducoesForm::Producao() const {
    return static_cast<TProducao*>(Documento);
}

QString TProducoesForm::SqlBloqueio() const {
    return StockSql("Producoes.Bloquear");
}

// The labour grid has its own file in the user's folder, beside the "_ProducaoLinhasGridA.ini" of
// the components, so that saving one layout does not overwrite the other.
QString TProducoesForm::GetTemposGridIniFile(int AUserID) const {
    return DataModule().GetUserDefsPath(AUserID) + QStringLiteral("_ProducaoLinhasGridT.ini");
}

// Rearranges the body that the base laid out. The lines' grid and the totals panel are taken out,
// then the header goes in, and below it the tabs, with the grid on the "Artigos" page. Both the
// grid and the panel must already exist in the body.
void TProducoesForm::CriarPaginas() {
    auto* totais = findChild<QWidget*>(QStringLiteral("TotaisPanel"));
    BodyLayout()->removeWidget(LinhasGridView);
    if (totais) {
        BodyLayout()->removeWidget(totais);
        // The panel is only hidden, so the labels inside it remain for the code that writes to
        // them.
        totais->hide();
    }
    auto* cabecalho = new QWidget;
    cabecalho->setObjectName(QStringLiteral("pnCabecalhoProducao"));
    CriarCabecalho(cabecalho);
    BodyLayout()->addWidget(cabecalho);

    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsDefinicoes = new QWidget;
    tsArtigos = new QWidget;
    tsMaoObra = new QWidget;
    tsFolhaCalculo = new QWidget;
    tsNumSeries = new QWidget;
    tsAnotacoes = new QWidget;
    tsAnexos = new QWidget;
    pcMain->addTab(tsDefinicoes, QString::fromUtf8("Definições"));
    pcMain->addTab(tsArtigos, QStringLiteral("Artigos"));
    pcMain->addTab(tsMaoObra, QString::fromUtf8("Mão de Obra"));
    pcMain->addTab(tsFolhaCalculo, QString::fromUtf8("Folha de Cálculo"));
    pcMain->addTab(tsNumSeries, QString::fromUtf8("Nºs de Série"));
    pcMain->addTab(tsAnotacoes, QString::fromUtf8("Anotações"));
    pcMain->addTab(tsAnexos, QStringLiteral("Anexos"));
    auto* artigos = new QVBoxLayout(tsArtigos);
    artigos->setContentsMargins(0, 4, 0, 0);
    artigos->addWidget(LinhasGridView, 1);
    UsarFolhaCalculo(pcMain, tsFolhaCalculo);
    BodyLayout()->addWidget(pcMain, 1);
    PaginaLinhas = tsArtigos;
    CriarDefinicoes();
    CriarGrelhasAuxiliares();
    LigarPaginasDocumento(tsArtigos);
}

// Fills the header with three groups side by side, stretched 3, 4 and 3: of 1000 pixels to share,
// about 300, 400 and 300. Only the middle group goes through the record layout; the third is made
// of plain labels that ActualizarTotais writes.
void TProducoesForm::CriarCabecalho(QWidget* holder) {
    using kv::ui::TRecordLayout;
    kv::ui::TDataBinder& b = *MasterBinder;
    auto* linha = new QHBoxLayout(holder);
    linha->setContentsMargins(0, 0, 0, 0);
    auto* esquerda = new QVBoxLayout;
    linha->addLayout(esquerda, 3);

    QWidget* conteudo = nullptr;
    // " Artigo a Produzir ": the code box is the window's; the header takes what it names.
    esquerda->addWidget(producoes_int::Grupo(QStringLiteral(" Artigo a Produzir "), conteudo));
    CriarCaixaProduto(conteudo);
    // " Cliente ": by its text key, the name beside it.
    esquerda->addWidget(producoes_int::Grupo(QStringLiteral(" Cliente "), conteudo));
    CriarCaixaCliente(conteudo);
    esquerda->addStretch(1);

    linha->addWidget(producoes_int::Grupo(QString::fromUtf8(" Opções "), conteudo), 4);
    {
        TRecordLayout g(conteudo, b, 2);
        g.text(QStringLiteral("UNIDADE"), QStringLiteral("Un.:"), true);
        g.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        QtdCabecalho = g.number(QStringLiteral("QTD"), QStringLiteral("Quantidade:"));
        // Kept in a member because PrepararNovoDocumento has to unlock it for each new order.
        ArmazemCabecalho = g.lookup(QStringLiteral("ARMAZEM_ID"), QString::fromUtf8("Armazém:"),
                                    QString::fromLatin1(kListaArmazensLinhas));
        ArmazemCabecalho->setObjectName(QStringLiteral("cbArmazemCabecalho"));
        g.text(QStringLiteral("MOEDA_ID"), QStringLiteral("Moeda:"));
        TecnicoCabecalho = g.lookup(QStringLiteral("TECNICO_PK"), QString::fromUtf8("Funcionário:"),
                                    QString::fromLatin1(kListaTecnicosProducao));
        // The factor and the total quantity follow from the quantity and the unit, so they are
        // shown but not typed.
        g.number(QStringLiteral("QTD_FACTOR"), QStringLiteral("Factor Qtd.:"))->setReadOnly(true);
        g.number(QStringLiteral("QTD_TOTAL"), QStringLiteral("Qtd. Total:"))->setReadOnly(true);
        g.finish();
        // Otherwise turning the wheel over a combo would change the header's value by accident.
        for (QComboBox* c : conteudo->findChildren<QComboBox*>()) DisableMouseWheel(c);
    }
    linha->addWidget(producoes_int::Grupo(QString::fromUtf8(" Informação "), conteudo), 3);
    {
        // What the production shows of itself: when it opened and closed, and its costs.
        auto* g = new QGridLayout(conteudo);
        // `n` is the next free row of the grid. The three times take rows 0 to 2; at 3 the
        // "Valores" title takes that row and moves `n` to 4, so the two costs land on rows 4 and 5
        // and row 6 gets the stretch.
        int n = 0;
        for (auto [rotulo, titulo, nome] :
             {std::tuple{&lblAbertura, "Abertura:", "lblAbertura"}, {&lblFecho, "Fecho:", "lblFecho"},
              {&lblDuracao, "Duração:", "lblDuracao"}, {&lblCustoArtigos, "Artigos:", "lblCustoArtigos"},
              {&lblCustoMaoObra, "Mão de Obra:", "lblCustoMaoObra"}}) {
            if (n == 3) g->addWidget(new QLabel(QStringLiteral("Valores")), n++, 0, 1, 2);
            *rotulo = new QLabel;
            (*rotulo)->setObjectName(QString::fromLatin1(nome));
            (*rotulo)->setFrameShape(QFrame::StyledPanel);
            (*rotulo)->setMinimumWidth(110);
            // Above 3 come only the amounts, which are aligned right; the two dates and the
            // duration stay on the left.
            if (n > 3) (*rotulo)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(new QLabel(QString::fromUtf8(titulo)), n, 0, Qt::AlignRight);
            g->addWidget(*rotulo, n++, 1);
        }
        g->setRowStretch(n, 1);
    }
}

void TProducoesForm::CriarDefinicoes() {
    auto* l = new QVBoxLayout(tsDefinicoes);
    auto* paginas = new QTabWidget;
    paginas->setObjectName(QStringLiteral("pcDefinicoes"));
    l->addWidget(paginas);
    CriarCamposUtilizador(paginas, QStringLiteral("Campos do Utilizador"));
    CriarObservacoes(paginas);
}

// Makes the labour and serial-number grids without any data. Their memory tables are there only
// after the document is bound, so LigarGrelhasAuxiliares gives them their views later.
void TProducoesForm::CriarGrelhasAuxiliares() {
    auto* l = new QVBoxLayout(tsMaoObra);
    l->setContentsMargins(0, 4, 0, 0);
    CriarBarraTempos(tsMaoObra);
    TemposGrid = new kv::ui::TDBGrid;
    TemposGrid->setObjectName(QStringLiteral("TemposGridDBTV1"));
    // The labour rows stay in the table's order; a click on a title does not rearrange them.
    TemposGrid->setSortingAllowed(false);
    l->addWidget(TemposGrid, 1);

    auto* s = new QHBoxLayout(tsNumSeries);
    for (auto [grelha, titulo, nome] :
         {std::tuple{&NumSeriesLinhasGrid, "Nºs de Série dos Componentes", "NumSeriesLinhasGrid"},
          {&NumSeriesProdutoGrid, "Nºs de Série do Documento", "NumSeriesProdutoGrid"}}) {
        auto* g = new QGroupBox(QString::fromUtf8(titulo));
        auto* gl = new QVBoxLayout(g);
        *grelha = new kv::ui::TDBGrid;
        (*grelha)->setObjectName(QString::fromLatin1(nome));
        (*grelha)->setReadOnly(true);
        gl->addWidget(*grelha);
        s->addWidget(g, 1);
    }
}

// Gives each auxiliary grid its view and its table, once in the life of the window. It must run
// after Producao()->Bind, since the tables come from there.
void TProducoesForm::LigarGrelhasAuxiliares() {
    if (m_auxiliaresLigadas) return;
    m_auxiliaresLigadas = true;
    kv::ui::AssignView(*TemposGrid, producoes_int::VistaTempos(), Producao()->TblMemDocTempos());
    // Labour is typed straight into the grid: rows can be edited and new ones appended, unlike in
    // the two serial-number grids.
    TemposGrid->setRowEditing(true);
    TemposGrid->setAppendAllowed(true);
    // The document may have no table for serial numbers; the grid then stays without a view.
    if (Producao()->TblMemDocNumSeries())
        kv::ui::AssignView(*NumSeriesProdutoGrid, producoes_int::VistaNumSeries(), Producao()->TblMemDocNumSeries());
    if (Producao()->TblMemLinhasNumSeries())
        kv::ui::AssignView(*NumSeriesLinhasGrid, producoes_int::VistaNumSeries(),
                           Producao()->TblMemLinhasNumSeries());
}

// Defines the lists and starts listening to the header. The header's combos and the labour columns
// already name the two production lists; what those names stand for is defined only here.
void TProducoesForm::LigarCabecalho() {
    DefinirListasCabecalho();
    kv::TTableLookups& listas = kv::TTableLookups::Of(DataModule());
    listas.Define(QString::fromLatin1(kListaTecnicosProducao), QStringLiteral("PESSOAL"),
                  StockSql("Producoes.Tecnicos"), QStringLiteral("PK"), QStringLiteral("NOME"));
    listas.Define(QString::fromLatin1(kListaTarefasProducao), QStringLiteral("TAB_TAREFAS_PRODUCAO"),
                  StockSql("Producoes.Tarefas"), QStringLiteral("PK"), QStringLiteral("DESIGNACAO"));
    kv::FibDataSet* m = Tabelas->Master;
    const auto id = m->onFieldChange.add([this](kv::Field& f) { CampoAlterado(f.name().toUpper()); });
    // Run by the destructor, so that the master no longer calls a form that is being destroyed.
    m_desligar << [m, id] { m->onFieldChange.remove(id); };
    // The captions the company gave to the user fields of the header (D_) and lines (A_).
    TitulosCamposUtilizador(QStringLiteral("D_"), QStringLiteral("A_"));
}

void TProducoesForm::CampoAlterado(const QString& campo) {
    // Only the user's changes count. Values that arrive while a document is loaded, worked on or
    // saved, or that a reaction writes itself, are let through without further work.
    if (!Documento || Documento->IsWorking() || Documento->IsDocLoading() || _SkipDocActive || _SaveDocActive ||
        m_reagindo || !LinhasEditaveis())
        return;
    if (campo == QLatin1String("QTD") || campo == QLatin1String("UNIDADE")) {
        // Every component follows the quantity to make; a unit changes the factor only.
        TReagindo r(m_reagindo);
        DataModule().Guard([&] {
            if (campo == QLatin1String("QTD"))
                m_edicao->QuantidadeAlterada();
            else
                m_edicao->UnidadeAlterada();
        });
        // The edition changed the master behind the fields on screen, so they are read again
        // before the totals.
        MasterBinder->refresh();
        ActualizarTotais();
        return;
    }
    // The customer affects only its name and the window's title, never the costs.
    if (campo == QLatin1String("CLIENTE_PK")) {
        MostrarNomes();
        return;
    }
    CampoDoCabecalho(campo);
}

// Takes the code typed or picked for the product and lets m_edicao apply it to the header. It does
// nothing when the header is not in edition or the edition is not set up yet.
void TProducoesForm::ArtigoProduzirChanged(const QString& ACodigo) {
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing() || !m_edicao) return;
    // Should the choice write the quantity or the unit, CampoAlterado must not react as if the
    // user had typed them.
    TReagindo r(m_reagindo);
    TProdutoEscolhido escolhido;
    // On an error the screen is left as it was; the redraw below is only for a choice that went
    // through.
    if (!DataModule().Guard([&] { escolhido = m_edicao->ArtigoProduzirChanged(ACodigo.trimmed()); })) return;
    // The product did not change, so nothing needs redrawing.
    if (escolhido.tipo == TProdutoEscolhido::Tipo::Inalterado) return;
    MasterBinder->refresh();
    MostrarProduto();
    ActualizarTotais();
}

// Shows the product's code and name from the header. Without tables or without a row both boxes
// are emptied, so it can be called at any time.
void TProducoesForm::MostrarProduto() {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    const bool linha = m && m->active() && (!m->isEmpty() || m->isEditing());
    beCodigoArtigo->setText(linha ? Texto(m, "CODIGO") : QString());
    QString nome;
    if (linha && m_edicao) DataModule().Guard([&] { nome = m_edicao->NomeDoProduto(); });
    lblNomeArtigo->setText(nome);
    AjustarQuantidade();
}

// The customer's name and the window's title come from one call, which gets FormTitle as the base
// of the title. If that call fails, both keep what they showed.
void TProducoesForm::MostrarNomes() {
    ActualizarTituloMoeda();
    if (!m_edicao) return;
    TClienteMostrado c;
    if (!DataModule().Guard([&] { c = m_edicao->MostrarCliente(FormTitle); })) return;
    lblNomeCliente->setText(c.nome);
    setWindowTitle(c.titulo);
}

// ---------------------------------------------------------------- opening

bool TProducoesForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    TMyDM& dm = DataModule();
    // Done once for the window; later openings go straight to the document types.
    if (!FilesOpened) {
        // The tables may remain from an earlier opening that stopped in OpenFiles; they are then
        // used again, not made twice.
        if (!Tabelas) {
            try {
                Tabelas = MakeDocTables(dm, TipoDocumento, teCliente, this);
            } catch (const std::exception& e) {
                ReportActionError(e);
                close();
                return false;
            }
        }
        if (!OpenFiles()) {
            close();
            return false;
        }
        // The labour rows and the components' serial numbers are the production's own.
        Producao()->Bind(*Tabelas);
        // The edition is set up before LigarCabecalho adds the field listener, because
        // CampoAlterado uses m_edicao without testing it.
        LigarEdicao();
        LigarNotasAnexos();
        LigarCabecalho();
        LigarGrelhasAuxiliares();
        PreencherFormularios(TipoRelatorioSaida());
        // New components leave the first warehouse until the user chooses another.
        kv::FibDataSet* a = Tabelas->Armazens;
        // Holds the first warehouse with an id above zero: with ids 0, 2 and 5 the loop passes
        // over 0 and stops with 2. With no such row it stays null and the chooser is left empty.
        QVariant primeiro;
        if (a && a->active())
            for (a->first(); !a->eof() && primeiro.isNull(); a->next())
                if (a->value(QStringLiteral("ID")).toInt() > 0) primeiro = a->value(QStringLiteral("ID"));
        cbArmazemLinhas->setValue(primeiro);
    }
    // A user who may issue no production type gets no window.
    if (!Tabelas->TiposDoc->active() || Tabelas->TiposDoc->isEmpty()) {
        AvisarSemTiposDoc(QString::fromUtf8("ordens de produção"), QString::fromUtf8("produção"));
        close();
        return false;
    }
    TrocarUtilizador();
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

// The base saves its own settings and this adds the labour grid's layout. A negative id means no
// user, so there is no folder to write to.
void TProducoesForm::GuardarDefinicoes(int userId) {
    TDocBaseForm::GuardarDefinicoes(userId);
    if (userId < 0 || !TemposGrid) return;
    kv::ui::SaveTableViewToIni(TemposGrid, GetTemposGridIniFile(userId));
}

void TProducoesForm::CarregarDefinicoes(int userId) {
    // The base goes first: the font copied to the labour grid below is the one the components'
    // grid has after loading.
    TDocBaseForm::CarregarDefinicoes(userId);
    if (!TemposGrid) return;
    kv::ui::LoadTableViewFromIni(TemposGrid, GetTemposGridIniFile(userId));
    // The labour grid writes as the components' does.
    TemposGrid->setFont(LinhasGridView->font());
}

// Completes a new order after the base's part: no warehouse for the product, no labour rows from
// the document before, and the warehouse for new components taken from the chooser.
void TProducoesForm::PrepararNovoDocumento() {
    // The product's warehouse is always the user's choice, whatever the type names.
    kv::FibDataSet* m = Tabelas->Master;
    if (m->isEditing()) m->setValue(QStringLiteral("ARMAZEM_ID"), QVariant());
    // Unlocked for every new order, since an earlier document may have left the field locked.
    MasterBinder->setLocked(ArmazemCabecalho, false);
    Producao()->LimparTblMemDocTempos();
    // The document is given the chooser's present value, so the user's choice carries over from
    // one order to the next.
    Producao()->UltimoArmazem = cbArmazemLinhas->value();
}

void TProducoesForm::MostrarNovoDocumento() {
    MasterBinder->refresh();
    MostrarProduto();
    MostrarNomes();
}

// Reads everything that hangs from a header already loaded. The currency is given to the document
// before the VAT, the lines and the labour are read. An error in that part leaves the method with
// the grid's painting off, and LeituraFalhou turns it on again.
void TProducoesForm::LerDocumento() {
    Documento->SetMoeda(Tabelas->Master->value(QStringLiteral("MOEDA_ID")).toString());
    LinhasGridView->setUpdatesEnabled(false);
    Documento->LoadIvas();
    Documento->LoadLinhas();
    Producao()->LoadTempos();
    LinhasGridView->setUpdatesEnabled(true);
    // Grids and serial numbers are details: if they fail, the error is reported and the document
    // stays open with its lines.
    try {
        Documento->LoadGrelhas();
        Documento->LoadNumSeries();
    } catch (const std::exception&) {
        kv::ReportError(QStringLiteral("Ocorreu um erro ao carregar detalhes do documento!"));
    }
}

void TProducoesForm::LeituraFalhou(int AEstado) {
    // LerDocumento may have stopped between switching the painting off and on, so it is switched
    // on here in any case.
    LinhasGridView->setUpdatesEnabled(true);
    TDocBaseForm::LeituraFalhou(AEstado);
}

void TProducoesForm::MostrarDocumentoLido() {
    MostrarProduto();
    MostrarNomes();
    ActualizarCabecalho();
}

// Sets the controls for a document state from -1 to 2, where -1 is an order not saved yet. For -1
// the preview, notes and attachments are off; for 1 they are on, and so is posting to stock.
// Whether anything can be typed comes from DocEditavel, not from the number here.
void TProducoesForm::EnableDoc(int AEstado) {
    ActualizarCabecalho();
    const bool editavel = DocEditavel(AEstado);
    // For a state outside the range only the header is refreshed; the controls keep what they had.
    if (AEstado < -1 || AEstado > 2) return;
    const bool guardado = AEstado != -1;
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    PreviewButton->setEnabled(guardado);
    ImportLinhasButton->setEnabled(editavel);
    deData->setEnabled(editavel);
    LinhasGridView->setReadOnly(!editavel);
    TemposGrid->setReadOnly(!editavel);
    beCodigoArtigo->setReadOnly(!editavel);
    edCliente->setReadOnly(!editavel);
    btnSaveToStocks->setEnabled(AEstado == 1);
    cbArmazemLinhas->setEnabled(editavel);
    ActivarAnexosNotas(guardado);
}

// Shows costs, dates and duration as the header holds them and adds up nothing itself. Whoever
// changes lines or labour must have brought the header up to date before calling it.
void TProducoesForm::ActualizarTotais() {
    if (!Documento) return;
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    // The production keeps its costs on the header.
    const bool linha = m && m->active() && (!m->isEmpty() || m->isEditing());
    // Amounts are written the Portuguese way whatever the machine's settings: 12.5 shows as
    // "12,50".
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    const auto valor = [&](const char* campo) {
        return pt.toString(linha ? m->value(QString::fromLatin1(campo)).toDouble() : 0.0, 'f', 2);
    };
    lblTotalDoc->setText(valor("TOTAL"));
    lblTotal->setText(valor("TOTAL"));
    lblCustoArtigos->setText(valor("CUSTO_ARTIGOS"));
    lblCustoMaoObra->setText(valor("CUSTO_MAO_OBRA"));
    const auto quando = [&](const char* campo) {
        const QDateTime d = linha ? m->value(QString::fromLatin1(campo)).toDateTime() : QDateTime();
        // A null date gives a blank label, as with the closing of an order that is still open.
        return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy HH:mm")) : QString();
    };
    lblAbertura->setText(quando("DATA_ABERTURA"));
    lblFecho->setText(quando("DATA_FECHO"));
    const double duracao = linha ? m->value(QStringLiteral("DURACAO")).toDouble() : 0;
    // A null duration is shown blank, while a real zero appears as "0,00".
    lblDuracao->setText(linha && !m->value(QStringLiteral("DURACAO")).isNull() ? pt.toString(duracao, 'f', 2)
                                                                                : QString());
}

// ---------------------------------------------------------------- saving

bool TProducoesForm::SaveDoc(bool Fechar) {
    // Every step from here can stop the saving by returning false, and the writing is the very
    // last one, so a refusal leaves the database as it was.
    if (!AcertarLinhasAntesDeGravar(_Doc_ROS)) return false;
    // The labour total too: a type that recalculates only when saving left it behind.
    if (!DataModule().Guard([this] { Producao()->CalcularDocTempos(false); })) return false;
    QStringList falhas;
    // The checks also get the text in the code box, which may differ from the code already on the
    // header, and whether the order is to be closed.
    if (!DataModule().Guard([&] { falhas = ValidarProducao(*Producao(), Fechar, beCodigoArtigo->text()); }))
        return false;
    // The confirmation is asked only when the irregularities did not stop the saving.
    if (!SemIrregularidades(falhas, false) || !ConfirmarNovoDocumento()) return false;
    // A closing posts to stock only: the type's "Lançar em Obras" means nothing here (the
    // production answers its works posting with nothing written).
    return GravarComLancamentos(Fechar, m_lancamentos);
}

void TProducoesForm::DoAfterSave(bool AFechar) {
    TDocBaseForm::DoAfterSave(AFechar);
    MostrarProduto();
}

bool TProducoesForm::Gravar(bool AFechar) {
    return SaveDoc(AFechar);
}

bool TProducoesForm::GravarParaSaida(bool AFechar, bool) {
    // Moving the focus to the tabs makes the field being typed in finish, so its value is part of
    // what is saved.
    pcMain->setFocus();
    return SaveDoc(AFechar);
}

void TProducoesForm::LancarDocumentoEmStocks() {
    LancarStocksDoFechado(m_lancamentos);
}

// Looks up the customer's address by the header's CLIENTE_PK. No customer, no row found or a
// failed query all give an empty text.
QString TProducoesForm::EmailDaEntidade() {
    const QString pk = Tabelas ? Texto(Tabelas->Master, "CLIENTE_PK") : QString();
    if (pk.isEmpty()) return QString();
    QString email;
    DataModule().Guard([&] {
        // A short transaction opened for reading only, separate from the editing of the order.
        kv::db::Transaction tr(DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, StockSql("Producoes.EmailCliente"));
        q.setParam(QStringLiteral("PK"), pk);
        q.execute();
        if (q.next()) email = q.value(0).toString().trimmed();
        tr.commit();
    });
    return email;
}

// ---------------------------------------------------------------- copy

void TProducoesForm::CopiarDocumento() {
    // Copies another order into this one: the key is asked for and tested, the copy runs with the
    // controls and the reactions off, and then the costs, the names and the totals are worked out
    // again. A save in progress, or a header that is not in edition, stops it before the dialog.
    if (_SaveDocActive || !Documento || !EnsureLoadDocForm()) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing()) return;
    int numero = m->value(QStringLiteral("NUMERO")).toInt();
    int ano = QDate::currentDate().year();
    QString serie = m->value(QStringLiteral("SERIE")).toString();
    if (serie.isEmpty()) serie = Documento->Serie();
    QString tipo = Documento->TipoDoc();
    // Only the production types this user may issue.
    if (!LoadDocForm->ExecCopy(numero, ano, serie, tipo, _TabTipoDocSQL) || numero <= 0) return;
    // The dialog may have left the header out of edition; the copy needs one to write to, so a new
    // document is started.
    if (!m->isEditing()) InicializarNovoDocumento(true);
    // A key that names no document ends the copy here, before the cursor changes or anything is
    // written.
    if (NumDocExists(numero, ano, tipo, serie) < 0) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Inside the try, so that an exception enables the controls and the reactions again before
        // the error is shown.
        kv::ControlsDisabled semControlos(*m);
        const QScopedValueRollback<bool> semReaccoes(m_reagindo, true);
        TOpcoesCopia copia;
        // The copy is this production: its key, date, state and type stay, and so do the
        // period of its date and its own opening and closing.
        copia.naoCopiadas = {QStringLiteral("ID"),       QStringLiteral("NUMERO"),        QStringLiteral("DATA"),
                             QStringLiteral("SERIE"),    QStringLiteral("ESTADO"),        QStringLiteral("TIPO_DOC"),
                             QStringLiteral("TIPO_STK"), QStringLiteral("ANO"),           QStringLiteral("MES"),
                             QStringLiteral("SEMANA"),   QStringLiteral("DATA_ABERTURA"), QStringLiteral("DATA_FECHO"),
                             QStringLiteral("DURACAO"),  QStringLiteral("HORA"),          QStringLiteral("OPERADOR"),
                             QStringLiteral("DATA_REGISTO"), QStringLiteral("BARCODE"),   QStringLiteral("LASTCHANGE")};
        // The labour rows belong to the production alone, so the shared copy gets this function to
        // load them from the source document.
        copia.detalhes = [this](const TOrigemCopia& o) { Producao()->LoadTemposFrom(o.numero, o.tipo, o.ano, o.serie); };
        ::CopiarDocumento(DataModule(), *Documento, *Tabelas, {tipo, serie, numero, ano, {}}, copia, nullptr);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // Reached after an error as well, since the handler above does not leave the method; each
    // override needs its own restore.
    QGuiApplication::restoreOverrideCursor();
    // The header's labour cost is worked out from the copied rows. The components follow, and only
    // then are the totals shown.
    DataModule().Guard([this] { Producao()->CalcularDocTempos(true); });
    RecalcularLinhas(true);
    Documento->SetIsModified(true);
    MasterBinder->refresh();
    MostrarProduto();
    MostrarNomes();
    ActualizarTotais();
}

// ---------------------------------------------------------------- closing

TProducoesForm* GetProducoesForm() {
    // Gives the registered window, made if needed; the result is null when what is registered
    // under the key is not a production form.
    return qobject_cast<TProducoesForm*>(EnsureRegisteredWindow(QString::fromLatin1(producoes_int::kChave)));
}

// Must run before GetProducoesForm can find the window. It registers the component view and the
// editor under tdProducoes, the same type the constructor sets; the editor serves the customers'
// and the suppliers' side alike.
void RegisterProducoesEditor() {
    RegistarVistaLinhas(tdProducoes, producoes_int::VistaComponentes());
    RegisterDocEditorWindow<TProducoesForm>(QString::fromLatin1(producoes_int::kChave), tdProducoes,
                                            TDocEditorRegistry::EitherSide);
}
