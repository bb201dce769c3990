/*
 * Builds and drives the record window of a construction work: the constructor lays out nested
 * tabs, and most of them are filled from data sets of the record object m_dados. Pages added
 * through the lazy helper, and the chart, read their data when first shown. Two things follow the
 * data by event: the customer's name beside its number, and the read-only summary boxes, which are
 * kept in m_caixas under the field name that fills them. The build functions must therefore run
 * before any data is opened, because the display functions look up boxes, labels and grids by
 * pointer or name without creating them.
 */
#include "masterdata/entities/windows/FichaObrasForm.h"

#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/PictureField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/entities/engine/FichaObras.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The source literals are UTF-8, so captions with accents go through here; plain field names use
// QLatin1String instead, which would garble a caption such as "FRACÇÃO".
QString O(const char* s) {
    return QString::fromUtf8(s);
}

using C = kv::ui::TGridViewColumn;

// The columns of both budget lists.
kv::ui::TGridView VistaOrcamentos() {
    // A new view is built at each call, so the customer and supplier budget pages each start from
    // their own copy and a change to one layout doesn't reach the other.
    kv::ui::TGridView v;
    for (auto [f, c] : {std::pair{"ID", "ID"},
                        std::pair{"FRACCAO_ID", "FRACÇÃO"},
                        std::pair{"DATA", "DATA"},
                        std::pair{"SERIE", "SERIE"},
                        std::pair{"TIPO_DOC", "TIPO_DOC"},
                        std::pair{"DOCUMENTO", "DOCUMENTO"},
                        std::pair{"DESCRICAO", "DESCRIÇÃO"},
                        std::pair{"ENTIDADE_ID", "ENTIDADE"},
                        std::pair{"NOME", "NOME DA ENTIDADE"},
                        std::pair{"RUBRICA_ID", "RÚBRICA"},
                        std::pair{"TEXTO_COMPLETO", "NOME DA RÚBRICA"},
                        std::pair{"VALOR_BASE", "VALOR €"},
                        std::pair{"DESCONTO_BASE", "DESCONTO €"},
                        std::pair{"IMPOSTO_VALOR_BASE", "IMPOSTO €"},
                        std::pair{"IMPOSTO_TAXA", "IMPOSTO %"},
                        std::pair{"TOTAL_BASE", "TOTAL €"},
                        std::pair{"MOEDA_ID", "MOEDA"},
                        std::pair{"CAMBIO", "CAMBIO"},
                        std::pair{"TIPOVALOR", "TIPOVALOR"},
                        std::pair{"TIPOMOV", "TIPOMOV"},
                        std::pair{"ANO", "ANO"},
                        std::pair{"MES", "MES"},
                        std::pair{"SEMANA", "SEMANA"},
                        std::pair{"OBS", "OBS"}})
        v.add({.field = QLatin1String(f), .caption = O(c), .width = 110});
    // Totals go on the four amounts in base currency. IMPOSTO_TAXA is a rate and CAMBIO an
    // exchange rate, so adding them up would mean nothing, and they stay without a summary.
    for (const char* s : {"VALOR_BASE", "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE"})
        v.column(QLatin1String(s))->summary = kv::ui::GridSummary::Sum;
    return v;
}

// Builds a flat view from field and caption pairs. The names in somas must also appear in colunas,
// because the column found by name is used without a check. The same holds for TIPOVALOR whenever
// tipoValor is given: it names the registered list that turns the stored code into text.
kv::ui::TGridView Vista(std::initializer_list<std::pair<const char*, const char*>> colunas,
                        std::initializer_list<const char*> somas = {}, const char* tipoValor = nullptr) {
    kv::ui::TGridView v;
    for (auto [f, c] : colunas) v.add({.field = QLatin1String(f), .caption = O(c), .width = 110});
    for (const char* s : somas) v.column(QLatin1String(s))->summary = kv::ui::GridSummary::Sum;
    if (tipoValor) v.column(QStringLiteral("TIPOVALOR"))->lookup = QLatin1String(tipoValor);
    return v;
}

} // namespace

// The order of the steps below is the order of the tabs, since each page is appended as it is
// built: Geral first, then the units, the calculation sheet, the progress log and the pages of
// buildListas. Moving a call moves its tab.
TFichaObrasForm::TFichaObrasForm(TMyDM& dm, QWidget* parent)
    : TContentBaseForm(dm, parent), m_dados(new kv::TFichaObras(dm, this)) {
    setObjectName(QStringLiteral("TFichaObrasForm"));
    setWindowTitle(QStringLiteral("Obras (Ficha de Obras)"));
    HelpContext = kMenu;
    // The record is handed to the base form ahead of the first binding; the layouts and memos
    // below all attach their fields through the same binder.
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();
    // Both listings have a TIPOVALOR column, but the codes differ, so each gets its own list: in
    // the costs 0 reads "Débito" and 1 "Crédito", in the receipts 2 reads "Facturado" and 3
    // "Recebido". The registry is shared by the whole program, so the keys carry a prefix, and
    // building the window again just sets the same entries.
    kv::LookupRegistry::instance().set(QStringLiteral("OBR_TIPO_CUSTO"),
                                       {{0, O("Débito")}, {1, O("Crédito")}});
    kv::LookupRegistry::instance().set(QStringLiteral("OBR_TIPO_RECEITA"),
                                       {{2, O("Facturado")}, {3, O("Recebido")}});

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    QLineEdit* codigo = id.text(QStringLiteral("ID"), O("Código"));
    // The code is shown but can't be typed over, as it identifies the record that the other pages
    // hang on.
    codigo->setReadOnly(true);
    codigo->setMaximumWidth(90);
    id.text(QStringLiteral("NOME"), QStringLiteral("Nome"))->setObjectName(QStringLiteral("teNOME"));
    id.text(QStringLiteral("NUM_OBRA"), O("Nº da Obra"))->setMaximumWidth(140);
    id.finish();
    raiz->addWidget(topo);

    pcID = new QTabWidget;
    pcID->setObjectName(QStringLiteral("pcID"));
    raiz->addWidget(pcID, 1);
    pcGeral = new QTabWidget;
    pcGeral->setObjectName(QStringLiteral("pcGeral"));
    pcID->addTab(pcGeral, QStringLiteral("Geral"));
    // Creates an empty named page and returns it for a build function to fill. The tab widget
    // becomes the owner of the page, so nothing has to delete it.
    auto pagina = [](QTabWidget* tabs, const char* nome, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(nome));
        tabs->addTab(w, O(caption));
        return w;
    };
    buildIdentificacao(pagina(pcGeral, "tsIdentificacaoObra", "Identificação"));
    buildResumo(pagina(pcGeral, "tsDiversos", "Diversos"));

    // This page is added without the lazy helper, so it isn't tied to ActivateWhenShown as the
    // notes, contacts and attachments below are. The button in the OBS column opens the long text
    // in an editor, because a grid cell is too narrow for it.
    ProcessosGrid = AddSatellitePage(
        QStringLiteral("Processos"), QStringLiteral("Processos"),
        {.columns = {C{.field = "DATA", .caption = QStringLiteral("Data"), .width = 100},
                     C{.field = "NUMERO", .caption = QStringLiteral("Numero"), .width = 110},
                     C{.field = "LICENCA", .caption = O("Licença"), .width = 140},
                     C{.field = "DATA_VALIDADE", .caption = QStringLiteral("Data Validade"), .width = 110},
                     C{.field = "DESCRICAO", .caption = O("Descrição"), .width = 240},
                     C{.field = "OBS",
                       .caption = O("Observação"),
                       .buttons = {O("…")},
                       .buttonsEditable = true,
                       .width = 260}}},
        pcGeral);
    ProcessosGrid->setAppendAllowed(true);
    connect(ProcessosGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& f, int) {
        // Field names are compared without regard to case, so the button still works if the grid
        // reports the name in another case. Other columns with buttons would need their own branch
        // here.
        if (f.compare(QLatin1String("OBS"), Qt::CaseInsensitive) == 0) ObservacaoProcesso();
    });
    {
        // Three separate memo fields of the work share one tab, each on a numbered page. The
        // object name is built from the field, for example meOBS2 for OBS2, and each memo is bound
        // to the main record, so it's saved with it and not as a satellite row.
        auto* obs = new QTabWidget;
        for (auto [campo, caption] :
             {std::pair{"OBS", "1"}, std::pair{"OBS2", "2"}, std::pair{"OBS3", "3"}}) {
            auto* memo = new QPlainTextEdit;
            memo->setObjectName(QStringLiteral("me") + QLatin1String(campo));
            b.bind(memo, QLatin1String(campo));
            obs->addTab(memo, QLatin1String(caption));
        }
        pcGeral->addTab(obs, O("Observações"));
    }
    // Adds a satellite page and ties the opening of its data set to the moment the page is shown.
    // The page is taken as the grid's parent widget, so the grid must sit directly on its page for
    // this to work. The satellite name is used twice and has to be the same, or the page would
    // wait for another data set.
    auto lazy = [this](const char* satelite, const char* caption, const kv::ui::TGridView& v,
                       QTabWidget* tabs) {
        kv::ui::TDBGrid* g = AddSatellitePage(QLatin1String(satelite), O(caption), v, tabs);
        ActivateWhenShown(g->parentWidget(), QLatin1String(satelite));
        return g;
    };
    NotasGrid = lazy("Notas", "Anotações", GridViewRepositoryNotasBTV(), pcGeral);
    ContactosGrid =
        lazy("Contactos", "Responsáveis",
             {.columns = {C{.field = "PROFISSAO_ID",
                            .caption = O("FUNÇÃO"),
                            .lookup = QStringLiteral("ENT_PROFISSOES"),
                            .width = 160},
                          C{.field = "NOME", .caption = QStringLiteral("NOME"), .width = 220},
                          C{.field = "EMAIL", .caption = QStringLiteral("EMAIL"), .width = 200},
                          C{.field = "TEL1TIPO",
                            .caption = QStringLiteral("Tipo Telefone 1"),
                            .lookup = QStringLiteral("ENT_TIPOS_TELEFONE"),
                            .width = 130},
                          C{.field = "TELEFONE1", .caption = QStringLiteral("Telefone 1"), .width = 120},
                          C{.field = "TEL2TIPO",
                            .caption = QStringLiteral("Tipo Telefone 2"),
                            .lookup = QStringLiteral("ENT_TIPOS_TELEFONE"),
                            .width = 130},
                          C{.field = "TELEFONE2", .caption = QStringLiteral("Telefone 2"), .width = 120}}},
             pcGeral);
    AnexosGrid = lazy("Anexos", "Anexos", GridViewRepositoryAnexosBTV(), pcGeral);

    buildFraccoes();
    AddFolhaCalculoPage(pcID);

    // The progress log with its picture beside it.
    {
        // The order of the two buttons in the IMAGEM column is a contract with ImagemEvolucao,
        // which receives the index: 0 is "…" and picks a file, 1 is "X" and clears the picture. A
        // button inserted before them would shift both meanings.
        EvolucaoGrid = AddSatellitePage(
            QStringLiteral("Evolucao"), O("Evolução"),
            {.columns = {C{.field = "DATA", .caption = QStringLiteral("Data"), .width = 100},
                         C{.field = "HORA", .caption = QStringLiteral("Hora"), .width = 80},
                         C{.field = "DESCRICAO", .caption = O("Descrição"), .width = 240},
                         C{.field = "NOTAS", .caption = QStringLiteral("Notas"), .width = 260},
                         C{.field = "ESTADO",
                           .caption = QStringLiteral("Estado"),
                           .lookup = QStringLiteral("ENT_ESTADOS_OBRA"),
                           .width = 140},
                         C{.field = "IMAGEM",
                           .caption = QStringLiteral("Imagem"),
                           .buttons = {O("…"), QStringLiteral("X")},
                           .width = 90}}},
            pcID);
        EvolucaoGrid->setAppendAllowed(true);
        auto* imagem = new TPictureField(m_dados->Evolucao(), QStringLiteral("IMAGEM"), QString());
        // ImagemEvolucao finds the picture field by this name and uses the result unchecked, so
        // the two strings must be changed together.
        imagem->setObjectName(QStringLiteral("imgEvolucao"));
        imagem->setMinimumSize(220, 180);
        // The cast is unchecked: it relies on the satellite page having a vertical box layout.
        // Adding the field to that layout also makes the page its parent, which settles who
        // deletes it.
        static_cast<QVBoxLayout*>(EvolucaoGrid->parentWidget()->layout())->addWidget(imagem);
        connect(EvolucaoGrid, &kv::ui::TDBGrid::columnButtonClicked, this,
                [this](const QString& f, int botao) {
                    if (f.compare(QLatin1String("IMAGEM"), Qt::CaseInsensitive) == 0) ImagemEvolucao(botao);
                });
    }
    buildListas();

    AddListPage(QStringLiteral("Todos"), QStringLiteral("Todos as Obras"),
                {.columns = {C{.field = "ID", .caption = QStringLiteral("ID"), .width = 80},
                             C{.field = "NOME", .caption = QStringLiteral("Nome"), .width = 400}}});

    edtPesquisaCodigo->hide();
    AddImportarDadosExternos();
    mnuContexto->addMenu(mnuPastaExterna);
    // The search returns the chosen code, or a null value when the picker was cancelled or left
    // without a row. The test of linha works because the && runs Execute first, which fills both
    // id and linha; the starting value -1 means no row.
    AddSearchCommand(QStringLiteral("OBRAS"), QStringLiteral("ID"), [this] {
        QVariant id;
        qint64 linha = -1;
        return EnsureObrasSearchForm(DataModule()).Execute(id, linha, false) && linha >= 0 ? id : QVariant();
    });

    // The summary follows the works; the customer's name its number.
    m_dados->Info().afterOpen.add([this](kv::DataSet&) { MostrarResumo(); });
    // Catches changes of the customer number while the record is being edited, before it is
    // posted. The handlers below cover the other ways in which the shown number can change, such
    // as moving to another work or cancelling an edit.
    ibtPrincipal->onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(QLatin1String("CLIENTE_ID"), Qt::CaseInsensitive) == 0) mostrarCliente();
    });
    // The same handler goes on four events, since each can leave another customer number in the
    // current row. It does nothing while the data set has its controls disabled, which spares a
    // name lookup for every row passed in a bulk walk; the caller of such a walk must see to the
    // label itself.
    for (kv::DataSet::Handler* h : {&ibtPrincipal->afterOpen, &ibtPrincipal->afterScroll,
                                    &ibtPrincipal->afterPost, &ibtPrincipal->afterCancel})
        h->add([this](kv::DataSet& ds) {
            if (!ds.controlsDisabled()) mostrarCliente();
        });
    // Only the page shown is read after a move.
    CloseHiddenPagesOnMove();
    resize(1100, 720);
}

void TFichaObrasForm::buildIdentificacao(QWidget* page) {
    kv::ui::TDataBinder& b = *Binder();
    auto* h = new QHBoxLayout(page);
    auto* esquerda = new QWidget;
    kv::ui::TRecordLayout g(esquerda, b, 1);
    g.memo(QStringLiteral("LOCALIZACAO"), O("Localização:"))->setMaximumHeight(70);
    g.text(QStringLiteral("CONCELHO"), QStringLiteral("Concelho:"));
    g.text(QStringLiteral("FREGUESIA"), QStringLiteral("Freguesia:"));
    g.text(QStringLiteral("DISTRITO"), QStringLiteral("Distrito:"));
    g.text(QStringLiteral("PAIS"), O("País:"));
    g.lookup(QStringLiteral("ESTADO"), QStringLiteral("Estado da Obra:"), QStringLiteral("ENT_ESTADOS_OBRA"));
    g.lookup(QStringLiteral("TIPO_OBRA"), QStringLiteral("Tipo de Obra:"), QStringLiteral("ENT_TIPOS_OBRA"));
    g.text(QStringLiteral("PROPRIETARIO"), O("Proprietário"));
    // The picker button runs EscolherCliente, which checks the edit state itself, so the button
    // needs no enabling logic here.
    QLineEdit* cliente = g.textWithButton(QStringLiteral("CLIENTE_ID"), QStringLiteral("Cliente"), O("…"),
                                          QStringLiteral("btnCLIENTE_ID"), [this] { EscolherCliente(); });
    cliente->setMaximumWidth(90);
    lblCliente = new QLabel;
    lblCliente->setObjectName(QStringLiteral("lblCliente"));
    // The name is put in the same row as the number and its button, taking the free width. This
    // depends on textWithButton wrapping the edit in a widget with a horizontal layout, as the
    // cast isn't checked.
    static_cast<QHBoxLayout*>(cliente->parentWidget()->layout())->addWidget(lblCliente, 1);
    g.check(QStringLiteral("CONCLUIDA"), O("Concluída?"));
    g.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactiva?"));
    g.finish();
    h->addWidget(esquerda, 1);

    auto* direita = new QVBoxLayout;
    // Builds one titled group. The kind of editor comes from the field name: a name that starts
    // with DATA, PREVISAO or VALIDADE gets a date editor, the rest plain text. So NUM_ALVARA is
    // text while VALIDADE_ALVARA is a date. The datas argument only sets the layout to 2 or 1 and
    // has no say in the editor, which is why the group "ALVARÁ" passes false and still gets two
    // dates. A new date field with another prefix would come out as text.
    auto grupo = [&](const char* titulo, std::initializer_list<std::pair<const char*, const char*>> campos,
                     bool datas) {
        auto* box = new QGroupBox(O(titulo));
        kv::ui::TRecordLayout l(box, b, datas ? 2 : 1);
        for (auto [f, c] : campos) {
            const QString campo = QLatin1String(f);
            if (campo.startsWith(QLatin1String("DATA")) || campo.startsWith(QLatin1String("PREVISAO")) ||
                campo.startsWith(QLatin1String("VALIDADE")))
                l.date(campo, O(c));
            else
                l.text(campo, O(c));
        }
        l.finish();
        direita->addWidget(box);
    };
    grupo("OBRA", {{"NUM_OBRA", "Nº da Obra"}, {"NUM_PROCESSO", "Nº de Processo"}}, false);
    grupo("DIVERSOS",
          {{"ARTIGO_PREDIAL", "Artigo Predial"},
           {"REGISTO_PREDIAL", "Registo Predial"},
           {"LICENCA_HABITACAO", "Licença de Habitação"},
           {"CONSERVATORIA", "Conservatória"},
           {"FINANCAS", "Repartição de Finanças"}},
          false);
    grupo("ALVARÁ", {{"NUM_ALVARA", "Número"}, {"DATA_ALVARA", "Data"}, {"VALIDADE_ALVARA", "Validade"}},
          false);
    // With the layout at two, each real date is followed by the forecast that belongs to it, so
    // the order of the pairs matters: both forecasts have the same caption and are told apart by
    // their neighbour alone.
    grupo("DATAS",
          {{"DATA_INICIO", "Inicio Real"},
           {"PREVISAO_INICIO", "Previsto"},
           {"DATA_CONCLUSAO", "Conclusão Real"},
           {"PREVISAO_CONCLUSAO", "Previsto"}},
          true);
    direita->addStretch(1);
    h->addLayout(direita, 1);
}

// Makes a read-only box and files it in m_caixas under its name, which MostrarResumo later uses as
// a field name. Names must be unique: a second box with the same name would replace the first in
// the map, and the first would stay on screen without being filled. The box has no parent yet; the
// caller has to put it in a layout.
QLineEdit* TFichaObrasForm::caixa(const QString& name) {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setObjectName(QStringLiteral("ce") + name);
    m_caixas.insert(name, e);
    return e;
}

void TFichaObrasForm::buildResumo(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    auto* grelha = new QGridLayout;
    struct Caixa {
        const char* nome;
        const char* caption;
        const char* dica;
    };
    // Each entry pairs the key of a box with its caption and an optional hint. The position in the
    // table is the position on screen, so columns line up by topic, with costs in the first row,
    // sales in the second and receipts and results in the third.
    const Caixa linhas[3][6] = {
        {{"SALDO", "Total de Custos", nullptr},
         {"TORCAMENTOS_FOR", "Custo Orçamentado", nullptr},
         {"DESVIO_CUSTO", "Desvio de Custo", nullptr},
         {"TMEDICOES_FOR", "Medições Fornecedores", nullptr},
         {"SALDO_MEDIDO_FOR", "Saldo Medições For.", nullptr},
         {"AREA", "Área Total", nullptr}},
        {{"TFACTURADO", "Total Facturado", nullptr},
         {"TORCAMENTOS_CLI", "Venda Orçamentada", nullptr},
         {"DESVIO_VENDA", "Desvio de Venda", nullptr},
         {"TMEDICOES_CLI", "Medições Clientes", nullptr},
         {"SALDO_MEDIDO_CLI", "Saldo Medições Cli.", nullptr},
         {"CUSTO_M2", "Custo por M2", nullptr}},
        {{"TRECEBIDO", "Total Recebido $", nullptr},
         {"RESULTADO_P", "Resultado %", "Saldo Facturado/Lucro da Obra em Percentagem"},
         {"SALDO_FACTURADO", "Resultado $", "(Total Facturado - Saldo) = Lucro da Obra"},
         {"RECEBIDO_P", "Total Recebido %", "Percentagem do Total Recebido em relação ao Total Facturado"},
         {"SALDO_RECEBIDO", "Saldo A Receber $", "(Total Facturado - Total Recebido) = Valor por Receber"},
         {"SALDO_RECEBER_P", "Saldo A Receber %", "Saldo Recebido em Percentagem"}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c) {
            const Caixa& x = linhas[r][c];
            QLineEdit* e = caixa(QLatin1String(x.nome));
            auto* legenda = new QLabel(O(x.caption));
            legenda->setAlignment(Qt::AlignHCenter);
            if (x.dica) {
                e->setToolTip(O(x.dica));
                legenda->setToolTip(O(x.dica));
            }
            // Each table row takes two grid rows, the box above and its caption below.
            // DESVIO_VENDA, at r = 1 and c = 2, gets its box in grid row 2 and its caption in grid
            // row 3, both in column 2.
            grelha->addWidget(e, r * 2, c);
            grelha->addWidget(legenda, r * 2 + 1, c);
        }
    v->addLayout(grelha);
    auto* grupos = new QHBoxLayout;
    // The two cost groups have the same six rows and differ in the prefix of their keys. MATERIAIS
    // gives C_MATERIAIS in the first group and OC_MATERIAIS in the second, and dif names the
    // closing row, whose values are worked out and not read from a field of a category.
    for (auto [titulo, prefixo, dif] : {std::tuple{" Custos Registados ", "C_", "DIF_CUSTOS"},
                                        std::tuple{" Custos Orçamentados", "OC_", "DIF_ORCADO"}}) {
        auto* box = new QGroupBox(O(titulo));
        auto* gl = new QGridLayout(box);
        int linha = 0;
        for (auto [cat, caption] :
             {std::pair{"MATERIAIS", "Materiais"}, std::pair{"MAO_OBRA", "Mão de Obra"},
              std::pair{"EQUIPAMENTOS", "Equipamentos"}, std::pair{"SUB_EMPREITADAS", "Sub-Empreitadas"},
              std::pair{"OUTROS", "Outros"}, std::pair{"", "Diferencial"}}) {
            // A row with a category joins prefix and category, and the last row uses dif as it
            // stands. The second box adds _P to the same base, so C_OUTROS is the amount and
            // C_OUTROS_P its percentage; MostrarResumo picks the number format by that ending.
            const QString base = *cat ? QLatin1String(prefixo) + QLatin1String(cat) : QLatin1String(dif);
            gl->addWidget(new QLabel(O(caption)), linha, 0);
            gl->addWidget(caixa(base), linha, 1);
            gl->addWidget(caixa(base + QStringLiteral("_P")), linha, 2);
            ++linha;
        }
        grupos->addWidget(box);
    }
    v->addLayout(grupos);
    v->addStretch(1);
}

void TFichaObrasForm::buildFraccoes() {
    // The units are kept by the building units window: shown here, never changed.
    kv::ui::TGridView v;
    // Adds a run of columns under one heading. The headings carry meaning here, because captions
    // repeat: "DATA" stands both under "ESCRITURA" and under "RECEPÇÃO PROVISÓRIA", and without
    // the band the two couldn't be told apart.
    const auto banda = [&v](const char* nome, std::initializer_list<std::pair<const char*, const char*>> colunas) {
        for (const auto& [campo, titulo] : colunas)
            v.add({.field = QLatin1String(campo), .caption = O(titulo), .band = O(nome), .width = 100});
    };
    banda("IDENTIFICAÇÃO", {{"BLOCO", "BLOCO"},
                            {"FRACCAO", "FRACÇÃO"},
                            {"ANDAR", "ANDAR"},
                            {"DESIGNACAO", "DESIGNAÇÃO"},
                            {"NOME_TIPOLOGIA", "TIPOLOGIA"},
                            {"NOME_ESTADO", "ESTADO"}});
    banda("INFORMAÇÃO DIVERSA", {{"AREA", "ÁREA"},
                                 {"PERMILAGEM", "PERMILAGEM"},
                                 {"GARAGEM", "GARAGEM"},
                                 {"ARRECADACAO", "ARRECADAÇÃO"},
                                 {"ESTACIONAMENTO", "ESTACIONAMENTO"},
                                 {"ARTIGO_PREDIAL", "ARTIGO PREDIAL"},
                                 {"DISTRATE", "DISTRATE"},
                                 {"VALOR_DISTRATE", "VALOR DISTRATE"},
                                 {"FTH", "FTH"}});
    banda("INFORMAÇÃO FINANCEIRA", {{"VALOR_PATRIMONIAL", "VALOR PATRIMONIAL"},
                                    {"IMI", "IMI"},
                                    {"VALOR_VENDA_INICIAL", "VALOR VENDA INICIAL"},
                                    {"VALOR_VENDA_FINAL", "VALOR VENDA FINAL"},
                                    {"VALOR_RECEBIDO", "VALOR RECEBIDO"},
                                    {"VALOR_SALDO", "VALOR A RECEBER"}});
    banda("INFORMAÇÃO COMERCIAL", {{"COMISSAO_VALOR", "VALOR COMISSÃO"},
                                   {"COMISSAO", "COMISSÃO"},
                                   {"VENDEDOR_ID", "VENDEDOR"},
                                   {"CLIENTE_ID", "CLIENTE"}});
    banda("MÚTUO", {{"MUTUO", "MÚTUO"},
                    {"MUTUO_BANCO_ID", "BANCO"},
                    {"MUTUO_BANCO_BALCAO", "BANCO BALCÃO"},
                    {"MUTUO_BANCO_CONTACTO", "BANCO CONTACTO"},
                    {"MUTUO_BANCO_TEL1", "BANCO TELEFONE 1"},
                    {"MUTUO_BANCO_TEL2", "BANCO TELEFONE 2"},
                    {"MUTUO_BANCO_OBS", "BANCO OBSERVAÇÕES"}});
    banda("ESCRITURA", {{"ESCRITURA", "ESCRITURA"},
                        {"ESCRITURA_DATA", "DATA"},
                        {"ESCRITURA_HORA", "HORA"},
                        {"ESCRITURA_LOCAL", "LOCAL"},
                        {"ESCRITURA_VALOR", "VALOR"},
                        {"ESCRITURA_OBS", "OBSERVAÇÃO"}});
    banda("RECEPÇÃO PROVISÓRIA", {{"RECEPCAO_PROVISORIA", "RECEPÇÃO PROVISÓRIA"},
                                  {"RECEPCAO_PROVISORIA_DATA", "DATA"},
                                  {"RECEPCAO_PROVISORIA_HORA", "HORA"},
                                  {"RECEPCAO_PROVISORIA_OBS", "OBSERVAÇÃO"}});
    banda("SISTEMA", {{"LASTCHANGE", "LASTCHANGE"}, {"ID", "ID"}});
    // These three fields are yes or no flags and are drawn as check boxes. They have to be looked
    // up after the bands are added, since column() finds a column by its field name.
    for (const char* f : {"MUTUO", "ESCRITURA", "RECEPCAO_PROVISORIA"}) v.column(QLatin1String(f))->checkBox = true;
    // The totals cover sale values, money received and the balance. Other amounts, such as the
    // deed value or the commission, are shown per unit without a total.
    for (const char* f : {"VALOR_VENDA_INICIAL", "VALOR_VENDA_FINAL", "VALOR_RECEBIDO", "VALOR_SALDO"})
        v.column(QLatin1String(f))->summary = kv::ui::GridSummary::Sum;
    FraccoesGrid = AddAnalysisPage(QStringLiteral("Fraccoes"), O("Fracções"), v, pcID);
}

void TFichaObrasForm::buildListas() {
    // "Recursos": the staff and equipment hours come with their own tables.
    pcRecursos = new QTabWidget;
    pcRecursos->setObjectName(QStringLiteral("pcRecursos"));
    pcID->addTab(pcRecursos, QStringLiteral("Recursos"));
    {
        kv::ui::TGridView v;
        v.add({.field = QStringLiteral("ANO"), .caption = QStringLiteral("ANO"), .width = 60});
        v.add({.field = QStringLiteral("MES"),
               .caption = O("MÊS"),
               .lookup = QStringLiteral("EditRepository_Meses"),
               .width = 100});
        v.add({.field = QStringLiteral("PESSOAL_ID"), .caption = QStringLiteral("ID"), .width = 70});
        v.add({.field = QStringLiteral("NOME"), .caption = QStringLiteral("NOME"), .width = 260});
        v.add({.field = QStringLiteral("HORAS"),
               .caption = QStringLiteral("HORAS"),
               .width = 100,
               .summary = kv::ui::GridSummary::Sum});
        v.add({.field = QStringLiteral("VALOR_HORAS"),
               .caption = QStringLiteral("VALOR"),
               .width = 110,
               .summary = kv::ui::GridSummary::Sum});
        // The staff page must be added before the view is altered, because the same v is then
        // turned into the equipment view. With the order reversed, both pages would look for
        // EQUIPAMENTO_ID.
        PessoalGrid = AddAnalysisPage(QStringLiteral("Pessoal"), QStringLiteral("Pessoal"), v, pcRecursos);
        // The equipment's usage: its quantity (hours, days, …) and value in the same shape.
        v.column(QStringLiteral("PESSOAL_ID"))->field = QStringLiteral("EQUIPAMENTO_ID");
        // Only the caption changes: the equipment data set also delivers its quantity in a field
        // named HORAS, so the column keeps that field and its total. From here on the first column
        // must be looked up as EQUIPAMENTO_ID, no longer as PESSOAL_ID.
        v.column(QStringLiteral("HORAS"))->caption = QStringLiteral("QTD.");
        EquipamentosGrid =
            AddAnalysisPage(QStringLiteral("Equipamentos"), QStringLiteral("Equipamentos"), v, pcRecursos);
    }
    {
        kv::ui::TGridView v;
        auto banda = [&v](const char* nome,
                          std::initializer_list<std::pair<const char*, const char*>> colunas) {
            for (auto [f, c] : colunas)
                v.add({.field = QLatin1String(f), .caption = O(c), .band = O(nome), .width = 110});
        };
        banda("IDENTIFICAÇÃO", {{"ARTIGO_ID", "CÓDIGO"}, {"NOME", "NOME"}});
        banda("MOVIMENTO", {{"QTD_MOVIMENTADA", "QTD."}, {"VALOR_MOVIMENTADO", "VALOR"}});
        banda("ORÇAMENTOS A CLIENTES", {{"QTD_ORCAMENTO_CLI", "QTD."},
                                        {"QTD_DESVIO_CLI", "DESVIO QTD."},
                                        {"VALOR_ORCAMENTO_CLI", "VALOR"},
                                        {"VALOR_DESVIO_CLI", "DESVIO VALOR"}});
        banda("ORÇAMENTOS DE FORNECEDORES", {{"QTD_ORCAMENTO_FOR", "QUANTIDADE"},
                                             {"QTD_DESVIO_FOR", "DESVIO QTD."},
                                             {"VALOR_ORCAMENTO_FOR", "VALOR"},
                                             {"VALOR_DESVIO_FOR", "DESVIO VALOR"}});
        // The band helper gives each column the width 110, so the article name is widened
        // afterwards.
        v.column(QStringLiteral("NOME"))->width = 220;
        // All ten quantity and value columns get a total; the two identification columns don't. A
        // column added to a movement or budget band needs its name here as well to be totalled.
        for (const char* s : {"QTD_MOVIMENTADA", "VALOR_MOVIMENTADO", "QTD_ORCAMENTO_CLI", "QTD_DESVIO_CLI",
                              "VALOR_ORCAMENTO_CLI", "VALOR_DESVIO_CLI", "QTD_ORCAMENTO_FOR",
                              "QTD_DESVIO_FOR", "VALOR_ORCAMENTO_FOR", "VALOR_DESVIO_FOR"})
            v.column(QLatin1String(s))->summary = kv::ui::GridSummary::Sum;
        ControloGrid = AddAnalysisPage(QStringLiteral("Controlo"), QStringLiteral("Artigos"), v, pcRecursos);
    }
    kv::ui::TRibbonGroup* recursos = AddBar(QStringLiteral("Recursos"));
    actPreVisualizar = new QAction(QStringLiteral("Pré-visualizar"), this);
    actPreVisualizar->setObjectName(QStringLiteral("actPreVisualizar"));
    connect(actPreVisualizar, &QAction::triggered, this, [this] { PreVisualizarRecursos(); });
    recursos->addLargeButton(actPreVisualizar);
    // The ribbon group is tied to the outer Recursos page, so it stays the same while the user
    // switches among the staff, equipment and article pages inside it.
    ShowBarWithPage(recursos, pcRecursos);

    pcOrcamentos = new QTabWidget;
    pcOrcamentos->setObjectName(QStringLiteral("pcOrcamentos"));
    pcID->addTab(pcOrcamentos, O("Orçamentos"));
    AddAnalysisPage(QStringLiteral("OrcamentosCli"), O("Orçamentos a Clientes"), VistaOrcamentos(),
                    pcOrcamentos);
    AddAnalysisPage(QStringLiteral("OrcamentosFor"), O("Orçamentos de Fornecedores"), VistaOrcamentos(),
                    pcOrcamentos);

    pcListagens = new QTabWidget;
    pcListagens->setObjectName(QStringLiteral("pcListagens"));
    pcID->addTab(pcListagens, QStringLiteral("Listagens"));
    AddAnalysisPage(QStringLiteral("Custos"), QStringLiteral("Listagem de Custos"),
                    Vista({{"ID", "ID"},
                           {"DATA", "Data"},
                           {"TIPO_DOC", "Tipo Doc."},
                           {"SERIE", "Série"},
                           {"DOCUMENTO", "Documento"},
                           {"DESCRICAO", "Descrição"},
                           {"ENTIDADE_ID", "Entidade"},
                           {"NOME", "Nome da Entidade"},
                           {"RUBRICA_ID", "Rúbrica"},
                           {"TEXTO_COMPLETO", "Rúbrica (Nome)"},
                           {"VALOR_BASE", "Valor"},
                           {"DESCONTO_BASE", "Desconto"},
                           {"TOTAL_BASE", "Total"},
                           {"TIPOVALOR", "Tipo Valor"},
                           {"OBS", "Observação"},
                           {"ANO", "Ano"},
                           {"MES", "Mês"},
                           {"SEMANA", "Semana"}},
                          {"VALOR_BASE", "DESCONTO_BASE", "TOTAL_BASE"}, "OBR_TIPO_CUSTO"),
                    pcListagens);
    // Only VALOR is totalled; the value per square metre and the share of the total are ratios. No
    // list name is passed, as this view has no TIPOVALOR column and the lookup step would fail on
    // it.
    RubricasGrid = AddAnalysisPage(QStringLiteral("CustosPorRubrica"), O("Listagem de Custos por Rúbrica"),
                                   Vista({{"RUBRICA_ID", "Rúbrica"},
                                          {"TEXTO_COMPLETO", "Designação"},
                                          {"VALOR", "Valor"},
                                          {"VALORM2", "Valor M2"},
                                          {"PERTOTAL", "% do Total"}},
                                         {"VALOR"}),
                                   pcListagens);
    // Unlike the costs, the receipts show and total the tax, and their TIPOVALOR codes are read
    // through OBR_TIPO_RECEITA.
    AddAnalysisPage(QStringLiteral("Receitas"), QStringLiteral("Listagem de Receitas"),
                    Vista({{"ID", "ID"},
                           {"DATA", "Data"},
                           {"TIPO_DOC", "Tipo Doc."},
                           {"SERIE", "Série"},
                           {"DOCUMENTO", "Documento"},
                           {"DESCRICAO", "Descrição"},
                           {"ENTIDADE_ID", "Entidade"},
                           {"RUBRICA_ID", "Rúbrica"},
                           {"TEXTO_COMPLETO", "Rúbrica (Nome)"},
                           {"VALOR_BASE", "Valor"},
                           {"DESCONTO_BASE", "Desconto"},
                           {"IMPOSTO_VALOR_BASE", "Imposto"},
                           {"TOTAL_BASE", "Total"},
                           {"TIPOVALOR", "Tipo Valor"},
                           {"ANO", "Ano"},
                           {"MES", "Mês"},
                           {"SEMANA", "Semana"},
                           {"OBS", "Observação"}},
                          {"VALOR_BASE", "DESCONTO_BASE", "IMPOSTO_VALOR_BASE", "TOTAL_BASE"},
                          "OBR_TIPO_RECEITA"),
                    pcListagens);

    // "Gráficos": the costs per rubric, read when shown.
    Grafico = new kv::ui::TBarChart(O("Gráfico de Custos por Rúbrica"));
    Grafico->setObjectName(QStringLiteral("Grafico"));
    pcID->addTab(Grafico, O("Gráficos"));
    // The chart has no data set of its own: it waits on the same CustosPorRubrica that feeds the
    // listing by rubric, so both show the same figures.
    ActivateWhenShown(Grafico, QStringLiteral("CustosPorRubrica"));
    // Drawing hangs on the opening of the data set and not on the page being shown. The chart is
    // therefore redrawn on each reopening, including one started by the listing page.
    m_dados->CustosPorRubrica().afterOpen.add([this](kv::DataSet&) { MostrarGrafico(); });
    kv::ui::TRibbonGroup* graficos = AddBar(O("Gráficos"));
    actImprimirGrafico = new QAction(O("Imprimir Gráfico"), this);
    actImprimirGrafico->setObjectName(QStringLiteral("actImprimirGrafico"));
    connect(actImprimirGrafico, &QAction::triggered, this, [this] { ImprimirGrafico(); });
    graficos->addLargeButton(actImprimirGrafico);
    ShowBarWithPage(graficos, Grafico);
}

// --- data ------------------------------------------------------------------------------------

bool TFichaObrasForm::OpenData() {
    // The lookup lists of the entities are defined before the base form opens the record, so that
    // fields such as the work's state have their texts when they are first shown. If the opening
    // fails, the label and the summary are left untouched.
    kv::DefinirListasEntidades(DataModule());
    if (!TContentBaseForm::OpenData()) return false;
    mostrarCliente();
    MostrarResumo();
    return true;
}

// A code that doesn't exist is replaced by a null value, so the base form opens as if no work had
// been asked for instead of looking for a missing one. ExecuteModal applies the same rule.
bool TFichaObrasForm::Execute(const QVariant& id) {
    return TContentBaseForm::Execute(m_dados->Existe(id) ? id : QVariant());
}

bool TFichaObrasForm::ExecuteModal(const QVariant& id) {
    return TContentBaseForm::ExecuteModal(m_dados->Existe(id) ? id : QVariant());
}

void TFichaObrasForm::mostrarCliente() {
    // An empty data set normally has no customer to show, but while the first work is being
    // inserted it can be empty and still hold a value in the edit buffer. That is why isEditing is
    // accepted beside isEmpty.
    const QVariant id = ibtPrincipal->active() && (!ibtPrincipal->isEmpty() || ibtPrincipal->isEditing())
                            ? ibtPrincipal->value(QStringLiteral("CLIENTE_ID"))
                            : QVariant();
    if (kv::isNullValue(id)) {
        lblCliente->clear();
        return;
    }
    QString nome;
    try {
        // The lookup may throw, and this runs from data set events, where an error would disturb a
        // simple move between works. The name then stays empty and the label shows "Não
        // encontrado!", the same text as for a number without a customer. A work with no number at
        // all gets a blank label instead.
        nome = m_dados->NomeCliente(id);
    } catch (const std::exception&) {
        // The label says what it can.
    }
    lblCliente->setText(nome.isEmpty() ? O("Não encontrado!") : nome);
}

// Works in two passes. The first fills each box from the field of the same name in the summary
// row; the second writes the figures worked out by kv::TFichaObras::Resumo and sets the colours.
// The second must come last, because the first clears each box that has no field and would wipe
// the derived values.
void TFichaObrasForm::MostrarResumo() {
    kv::FibDataSet& info = m_dados->Info();
    const bool temLinha = info.active() && !info.isEmpty();
    for (auto it = m_caixas.cbegin(); it != m_caixas.cend(); ++it) {
        // Without an open data set and a row, f is null for each box and all are cleared, so no
        // figures of the previous work remain. A null value in an existing field converts to 0 and
        // is shown as a zero.
        const kv::Field* f = temLinha ? info.findField(it.key()) : nullptr;
        if (!f) {
            it.value()->clear();
            continue;
        }
        const double v = f->value().toDouble();
        // The ending decides the format: C_MATERIAIS_P goes through Percentagem, while C_MATERIAIS
        // gets thousands separators and two decimals.
        it.value()->setText(it.key().endsWith(QLatin1String("_P"))
                                ? kv::TFichaObras::Percentagem(v)
                                : kv::formatWithMask(v, QStringLiteral("#,##0.00")));
    }
    const kv::TFichaObras::TResumo r = kv::TFichaObras::Resumo(info);
    // Black is set as firmly as red, because the boxes are reused from one work to the next and a
    // red from the last one would otherwise stay.
    auto pinta = [](QLineEdit* e, bool vermelho) {
        QPalette p = e->palette();
        p.setColor(QPalette::Text, vermelho ? Qt::red : Qt::black);
        e->setPalette(p);
    };
    // The box is fetched without a check, so each name passed here must have been created in
    // buildResumo; renaming a box there means renaming it here.
    auto escreve = [this, pinta](const char* nome, double v, bool percentagem, bool vermelho) {
        QLineEdit* e = m_caixas.value(QLatin1String(nome));
        e->setText(percentagem ? kv::TFichaObras::Percentagem(v)
                               : kv::formatWithMask(v, QStringLiteral("#,##0.00")));
        pinta(e, vermelho);
    };
    escreve("RESULTADO_P", r.resultadoP, true, false);
    escreve("RECEBIDO_P", r.recebidoP, true, false);
    escreve("SALDO_RECEBER_P", r.saldoReceberP, true, false);
    // Both differences turn red below zero, each judged on its own value: -0.01 is red, 0 and
    // above are black. The three percentages before them are always black, and for the two
    // deviations at the end only the colour is set, as the first pass already wrote their text.
    escreve("DIF_CUSTOS", r.diferencialCustos, false, r.diferencialCustos < 0);
    escreve("DIF_CUSTOS_P", r.diferencialCustosP, true, r.diferencialCustosP < 0);
    escreve("DIF_ORCADO", r.diferencialOrcado, false, r.diferencialOrcado < 0);
    escreve("DIF_ORCADO_P", r.diferencialOrcadoP, true, r.diferencialOrcadoP < 0);
    pinta(m_caixas.value(QStringLiteral("DESVIO_CUSTO")), r.desvioCustoVermelho);
    pinta(m_caixas.value(QStringLiteral("DESVIO_VENDA")), r.desvioVendaVermelho);
}

void TFichaObrasForm::MostrarGrafico() {
    kv::FibDataSet& ds = m_dados->CustosPorRubrica();
    QStringList rubricas;
    QVector<kv::ui::TBarChart::Serie> series{{QStringLiteral("Total da Rúbrica"), {}},
                                             {QStringLiteral("Valor do M2"), {}},
                                             {QStringLiteral("% do Total"), {}}};
    // The rubrics by name.
    QVector<std::tuple<QString, double, double, double>> linhas;
    // Rows are read by index into a local list, so they can be sorted without changing the order
    // in the data set that the listing also uses. With the data set closed the list stays empty,
    // and the chart is set to empty series instead of keeping old bars.
    if (ds.active())
        for (int r = 0; r < ds.recordCount(); ++r)
            linhas.append({ds.rowValue(r, ds.fieldIndex(QStringLiteral("TEXTO_COMPLETO"))).toString(),
                           ds.rowValue(r, ds.fieldIndex(QStringLiteral("VALOR"))).toDouble(),
                           ds.rowValue(r, ds.fieldIndex(QStringLiteral("VALORM2"))).toDouble(),
                           ds.rowValue(r, ds.fieldIndex(QStringLiteral("PERTOTAL"))).toDouble()});
    // Sorting whole tuples keeps each name with its three figures. The comparison is by character
    // code, not by language rules, so "Zinco" comes before "Água".
    std::sort(linhas.begin(), linhas.end(),
              [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    // The names and the three series run in parallel, and the position ties them together. From
    // (Tintas, 200, 4, 20) and (Areia, 800, 16, 80), sorted, come the names Areia, Tintas and the
    // series 800, 200, then 16, 4, then 80, 20. Each pass must append to all four lists.
    for (const auto& [nome, valor, m2, pct] : linhas) {
        rubricas << nome;
        series[0].valores << valor;
        series[1].valores << m2;
        series[2].valores << pct;
    }
    Grafico->setSeries(rubricas, series);
}

// --- commands --------------------------------------------------------------------------------

void TFichaObrasForm::EscolherCliente() {
    // The customer can be replaced only while the work is being edited or inserted. A cancelled
    // picker, or one closed without a row, leaves the field as it was.
    if (!ibtPrincipal->isEditing()) return;
    QVariant id;
    qint64 linha = -1;
    if (!EnsureCliSearchForm(DataModule()).Execute(id, linha, true) || linha < 0) return;
    ibtPrincipal->setValue(QStringLiteral("CLIENTE_ID"), id);
    // The number was set from code and not typed, so the bound edits are refreshed before the name
    // beside it is looked up again.
    Binder()->refresh();
    mostrarCliente();
}

void TFichaObrasForm::PreVisualizarRecursos() {
    // The print right is asked for under the same kMenu that serves as the window's help context.
    // Without it the command ends before a preview is built.
    if (!UserAcessos().Imprime(kMenu)) return;
    // The article grid is the one printed, under the name of the work. Until it has a data set
    // there is nothing to preview.
    if (!ControloGrid->dataSet()) return;
    kv::ui::PreviewGrid(*ControloGrid, ibtPrincipal->value(QStringLiteral("NOME")).toString(), QString(),
                        DataModule().NomeEmpresa, this);
}

void TFichaObrasForm::ImprimirGrafico() {
    // A chart of the works' costs is printed with the same right as its other listings.
    if (!UserAcessos().Imprime(kMenu)) return;
    kv::ui::PreviewChart(*Grafico,
                         QStringLiteral("OBRA: ") + ibtPrincipal->value(QStringLiteral("NOME")).toString(),
                         O("Gráfico de Custos por Rúbrica"), DataModule().NomeEmpresa, this);
}

void TFichaObrasForm::ImagemEvolucao(int botao) {
    // A work still being inserted isn't in the database yet, so its progress rows take no picture
    // until it has been posted.
    if (ibtPrincipal->state() == kv::DataSetState::Insert) return;
    kv::FibDataSet& e = m_dados->Evolucao();
    // An empty log is refused unless a row is being edited, which lets a picture be set on the
    // first entry while it is still being typed.
    if (!e.active() || (e.isEmpty() && !e.isEditing())) return;
    auto* imagem = findChild<TPictureField*>(QStringLiteral("imgEvolucao"));
    try {
        if (botao == 0) {
            const QString ficheiro = ChoosePictureFile(this, false);
            // An empty file name means that the choice was cancelled, and the current picture is
            // kept; removing it takes the other button.
            if (!ficheiro.isEmpty()) imagem->Load(ficheiro);
        } else if (botao == 1) {
            imagem->Clear();
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& ex) {
        ReportActionError(ex);
    }
}

void TFichaObrasForm::ObservacaoProcesso() {
    kv::FibDataSet& p = m_dados->Processos();
    // The same guard as for the picture: a row must exist or be in the making, since the editor
    // works directly on the OBS field of the current process.
    if (!p.active() || (p.isEmpty() && !p.isEditing())) return;
    TMemoEditForm editor(DataModule(), this);
    try {
        editor.Execute(p.findField(QStringLiteral("OBS")), O("Observação"));
    } catch (const kv::Abort&) {
    } catch (const std::exception& ex) {
        ReportActionError(ex);
    }
}

void RegisterFichaObras() {
    // The two registrations serve different callers: the first opens the window by its opener
    // name, the second lets code that knows just the record kind "OBRAS" reach the same form.
    RegisterWindow<TFichaObrasForm>(QStringLiteral("CreateFichaObrasForm"), TWindowLifetime::PerCompany,
                                    true);
    RegisterRecordWindow<TFichaObrasForm>(QStringLiteral("OBRAS"));
}
