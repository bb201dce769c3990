// The budget editor's header: the pages around the lines, the commercial information,
// options, works, dates, totals and user fields, and what a change of entity, works,
// currency or date brings with it.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/BudgetsSql.h"
#include "budgets/engine/Orcamento.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/EmbeddedSheet.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/windows/DocEntidadeForm.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// CriarCabecalho gives its combo boxes these list names and LigarCabecalho fills the lists under
// the same names. Both must use the constants, or a box would look for a list that nobody defines.
const char* const kOrcListaMoedas = "ORC_MOEDAS";
const char* const kOrcListaPrecos = "ORC_PRECOS";
const QString kEntidadeEmFalta = QStringLiteral("ENTIDADE NÃO DEFINIDA OU NÃO ENCONTRADA!");
// These are columns of the master. The last letter decides the control CriarCabecalho makes (N
// number, D date, otherwise text), and the name with "O_" before it is the column of CfgGeral that
// may hold the company's caption.
const char* const kCamposUtilizador[] = {"USER1N", "USER2N", "USER3N", "USER1D", "USER2D", "USER3D",
                                         "USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C"};

// Gives an empty string for a null or closed dataset, for a null value and for blanks alike, so
// callers test one case only. A field of the value " EUR " comes back as "EUR".
QString Txt(kv::DataSet* ds, const char* campo) {
    return ds && ds->active() ? ds->value(QString::fromLatin1(campo)).toString().trimmed() : QString();
}

// The page is made without a parent and addTab gives it one, so the tab widget deletes it.
QWidget* Pagina(QTabWidget* tabs, const QString& titulo) {
    auto* w = new QWidget;
    tabs->addTab(w, titulo);
    return w;
}

// A reaction runs once: what it writes itself does not start others.
struct TReagindo {
    bool& b;
    // The earlier value is kept, not assumed false: when one guarded reaction runs inside another,
    // the inner guard must leave the flag up for the outer one.
    bool antes;
    explicit TReagindo(bool& flag) : b(flag), antes(flag) { b = true; }
    ~TReagindo() { b = antes; }
};

} // namespace

// ---------------------------------------------------------------- building

void TOrcamentosForm::CriarPaginas() {
    // The panel is looked up by object name and may not be found, so both of its uses below are
    // tested.
    auto* totais = findChild<QGroupBox*>(QStringLiteral("TotaisPanel"));
    // removeWidget only takes a widget out of the layout; it stays a child of its old parent until
    // it is given another. The body must be emptied of the grid and the totals because the tab
    // widget takes their place there.
    BodyLayout()->removeWidget(LinhasGridView);
    if (totais) BodyLayout()->removeWidget(totais);
    pcMain = new QTabWidget;
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The table holds the addresses of the page members, so one loop both creates each page and
    // stores it. Its order is the order of the tabs. The calls further down use these pages and
    // must stay after the loop.
    const std::pair<QWidget**, const char*> paginas[] = {
        {&tsCabecalho, "Cabeçalho"}, {&tsConteudo, "Conteúdo"}, {&tsCustosIndirectos, "Custos Indirectos"},
        {&tsTextos, "Textos"},       {&tsCalculos, "Cálculos"}, {&tsVersoes, "Versões"},
        {&tsAnotacoes, "Anotações"}, {&tsAnexos, "Anexos"},     {&tsAnalise, "Análise"}};
    for (const auto& [pagina, titulo] : paginas) {
        *pagina = new QWidget;
        pcMain->addTab(*pagina, QString::fromUtf8(titulo));
    }
    BodyLayout()->addWidget(pcMain, 1);
    auto* conteudo = new QVBoxLayout(tsConteudo);
    conteudo->setContentsMargins(0, 4, 0, 0);
    conteudo->setObjectName(QStringLiteral("ConteudoLayout"));
    if (totais) totais->setParent(tsConteudo);
    // The version's sheet: made when first shown, loaded with every version shown.
    UsarFolhaCalculo(pcMain, tsCalculos);
    CriarTextos();
    CriarPaginasNotasAnexos(tsAnotacoes, tsAnexos);
    // Connected last on purpose: QTabWidget also emits currentChanged when its first tab is added,
    // and AbrirPaginasAuxiliares would then run while the pages are still being made.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { AbrirPaginasAuxiliares(); });
}

// Builds the header's controls and ties them to the master's fields by name through MasterBinder.
// CriarPaginas must have run before, since tsCabecalho and pcMain are used here. Lists, the
// heading tree and the reactions to changes are added later by LigarCabecalho.
void TOrcamentosForm::CriarCabecalho() {
    kv::ui::TDataBinder& b = *MasterBinder;
    TMyDM& dm = DataModule();
    auto* cab = new QVBoxLayout(tsCabecalho);
    auto* topo = new QHBoxLayout;
    cab->addLayout(topo);
    using kv::ui::TRecordLayout;
    {
        auto* g = new QGroupBox(QString::fromUtf8("Informação Comercial"));
        g->setObjectName(QStringLiteral("gbInformacaoComercial"));
        TRecordLayout l(g, b, 1);
        auto* preco = l.lookup(QStringLiteral("PRECO_VENDA"), QString::fromUtf8("Preço a Usar:"),
                               QString::fromLatin1(kOrcListaPrecos));
        DisableMouseWheel(preco);
        l.check(QStringLiteral("FORCAR_PRECO"), QString::fromUtf8("Forçar este preço."));
        l.number(QStringLiteral("MARGEM_1"), QStringLiteral("Margem Base (%):"));
        l.number(QStringLiteral("MARGEM_2"), QStringLiteral("Margem Extra (%):"));
        l.lookup(QStringLiteral("COND_PAG_ID"), QStringLiteral("Cond. Pagamento:"),
                 QString::fromLatin1(kListaCondPag));
        l.lookup(QStringLiteral("FORMA_PAG_ID"), QStringLiteral("Forma Pagamento:"),
                 QString::fromLatin1(kListaFormasPag));
        l.number(QStringLiteral("DESCONTO_FINAL"), QStringLiteral("Desconto (%):"));
        l.date(QStringLiteral("DATA_VALIDADE"), QStringLiteral("Validade:"));
        l.finish();
        topo->addWidget(g, 1);
    }
    {
        auto* g = new QGroupBox(QString::fromUtf8("Opções"));
        g->setObjectName(QStringLiteral("gbOpcoes"));
        TRecordLayout l(g, b, 1);
        // The currency box shares its cell with the rate button, so the pair is put into a holder
        // and the box is bound by hand instead of through the record layout's lookup().
        auto* moeda = new QWidget;
        auto* mh = new QHBoxLayout(moeda);
        mh->setContentsMargins(0, 0, 0, 0);
        auto* lcbMoeda = new kv::ui::TLookupComboBox(QString::fromLatin1(kOrcListaMoedas));
        lcbMoeda->setObjectName(QStringLiteral("lcbMoeda"));
        // A turn of the wheel over a combo box can pick another entry. Here that would change the
        // budget's currency and, through MoedaChanged, its exchange rate.
        DisableMouseWheel(lcbMoeda);
        b.bind(lcbMoeda, QStringLiteral("MOEDA_ID"));
        mh->addWidget(lcbMoeda, 1);
        btnCambio = new QToolButton;
        btnCambio->setObjectName(QStringLiteral("btnCambio"));
        btnCambio->setText(QStringLiteral("$"));
        btnCambio->setToolTip(QStringLiteral("Cambio do Documento"));
        mh->addWidget(btnCambio);
        l.add(moeda, QStringLiteral("Moeda:"));
        l.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        l.text(QStringLiteral("TITULO"), QString::fromUtf8("Título:"));
        l.lookup(QStringLiteral("ESTADO_ID"), QStringLiteral("Estado:"),
                 QString::fromLatin1(kOrcListaEstados));
        l.lookup(QStringLiteral("VENDEDOR_ID"), QStringLiteral("Vendedor:"),
                 QString::fromLatin1(kListaVendedores));
        l.finish();
        topo->addWidget(g, 1);
    }
    {
        auto* g = new QGroupBox(QStringLiteral("Obra"));
        g->setObjectName(QStringLiteral("gbObra"));
        auto* l = new QVBoxLayout(g);
        btnClienteGenerico = new QPushButton(QString::fromUtf8("Cliente Genérico"));
        btnClienteGenerico->setObjectName(QStringLiteral("btnClienteGenerico"));
        // Starts hidden. ClienteGenerico tests the side, the document type and the editing state
        // again by itself, so showing the button does not by itself permit the change.
        btnClienteGenerico->hide();
        connect(btnClienteGenerico, &QPushButton::clicked, this, [this] { ClienteGenerico(); });
        auto* obraEdit = new QLineEdit;
        obraEdit->setObjectName(QStringLiteral("edObraOrcamento"));
        obraEdit->setMaximumWidth(90);
        b.bind(obraEdit, QStringLiteral("OBRA_ID"));
        TLookupField::Options oo;
        oo.editor = obraEdit;
        // The picked works goes through ObraEscolhida: outside editing, into every version.
        oo.pick = [this, &dm](const QVariant&) -> QVariant {
            QVariant id;
            qint64 row = -1;
            if (EnsureObrasSearchForm(dm).Execute(id, row, false) && id.isValid()) ObraEscolhida(id);
            // An empty value goes back even after a choice: ObraEscolhida has already written the
            // works, or declined to, and the field is left with nothing of its own to write.
            return QVariant();
        };
        oo.openRecord = [](const QVariant& key) { OpenRecord(QStringLiteral("OBRAS"), key); };
        ObraEdit = new TLookupField(b, QStringLiteral("OBRA_ID"), oo);
        ObraEdit->setObjectName(QStringLiteral("ObraEdit"));
        l->addWidget(ObraEdit);
        // The base's works name moves here; its own works field is the strip's, not used.
        lblObraNome->setParent(g);
        l->addWidget(lblObraNome);
        l->addStretch(1);
        l->addWidget(btnClienteGenerico, 0, Qt::AlignLeft);
        topo->addWidget(g, 1);
        ObraField->hide();
        if (auto* t = findChild<QLabel*>(QStringLiteral("lblTituloObra"))) t->hide();
    }

    pcCabecalho = new QTabWidget;
    pcCabecalho->setObjectName(QStringLiteral("pcCabecalho"));
    cab->addWidget(pcCabecalho, 1);
    tsDiversos = Pagina(pcCabecalho, QStringLiteral("Diversos"));
    {
        TRecordLayout d(tsDiversos, b, 2);
        d.date(QStringLiteral("DATA_INICIO"), QString::fromUtf8("Data de Início:"));
        d.date(QStringLiteral("DATA_FIM"), QString::fromUtf8("Data de Conclusão:"));
        d.date(QStringLiteral("DATA_APROVADO"), QString::fromUtf8("Data de Aprovação:"));
        d.text(QStringLiteral("PRAZO_ENTREGA"), QStringLiteral("Prazo para Entrega:"));
        d.date(QStringLiteral("DATA_ENTREGA"), QStringLiteral("Data de Entrega:"));
        auto* rubrica = new QWidget;
        // This cell stays empty for now. LigarCabecalho finds it by this object name and puts the
        // heading tree and its "X" button in it, because the tree field needs the master dataset
        // when it is made. Renaming it here alone would leave the tree without a place.
        rubrica->setObjectName(QStringLiteral("RubricaHolder"));
        auto* rl = new QHBoxLayout(rubrica);
        rl->setContentsMargins(0, 0, 0, 0);
        d.add(rubrica, QString::fromUtf8("Rúbrica:"));
        d.date(QStringLiteral("OBRA_DATA_INICIO"), QString::fromUtf8("Início da Obra:"));
        d.date(QStringLiteral("OBRA_DATA_FIM"), QStringLiteral("Fim da Obra:"));
        auto* responsavel = new QLineEdit;
        responsavel->setObjectName(QStringLiteral("edResponsavel"));
        responsavel->setMaximumWidth(90);
        b.bind(responsavel, QStringLiteral("RESPONSAVEL_ID"));
        TLookupField::Options ro;
        ro.editor = responsavel;
        ro.clear = false;
        ro.pick = [&dm](const QVariant&) -> QVariant {
            QVariant id;
            qint64 row = -1;
            // Unlike the works picker, this one hands the chosen id back to the field. When
            // RESPONSAVEL_ID then changes, CampoDoCabecalho brings the name label up to date.
            return EnsurePessoalSearchForm(dm).Execute(id, row, false) ? id : QVariant();
        };
        ro.openRecord = [](const QVariant& key) { OpenRecord(QStringLiteral("PESSOAL"), key); };
        auto* resp = new QWidget;
        auto* rh = new QHBoxLayout(resp);
        rh->setContentsMargins(0, 0, 0, 0);
        rh->addWidget(new TLookupField(b, QStringLiteral("RESPONSAVEL_ID"), ro));
        lblResponsavelNome = new QLabel;
        lblResponsavelNome->setObjectName(QStringLiteral("lblResponsavelNome"));
        rh->addWidget(lblResponsavelNome, 1);
        d.add(resp, QString::fromUtf8("Responsável:"), 3);
        d.finish();
    }
    tsFinanceiro = Pagina(pcCabecalho, QStringLiteral("Financeiro"));
    {
        auto* h = new QHBoxLayout(tsFinanceiro);
        auto* totaisDoc = new QGroupBox(QStringLiteral(" Totais do Documento "));
        totaisDoc->setObjectName(QStringLiteral("gbTotaisDocumento"));
        TRecordLayout t(totaisDoc, b, 2);
        // Each total is shown twice, in the budget's currency and in the base currency, and the
        // second field's name is derived from the first: T_IVA gives T_IVA_BASE. A total added to
        // this list therefore needs both fields in the master.
        for (auto [c, cap] : {std::pair{"T_ILIQUIDO", "TOTAL ILÍQUIDO:"},
                              {"T_DESCONTO", "DESCONTO:"},
                              {"T_DESCONTO_FINAL", "DESCONTO FINAL:"},
                              {"T_LIQUIDO", "TOTAL LÍQUIDO:"},
                              {"T_IVA", "TOTAL DE IVA:"},
                              {"TOTAL", "TOTAL:"},
                              {"T_CUSTO", "TOTAL DE CUSTOS:"},
                              {"T_LUCRO", "TOTAL DE MARGEM:"}}) {
            auto* e = t.number(QString::fromLatin1(c), QString::fromUtf8(cap));
            e->setReadOnly(true);
            e->setProperty("soLeitura", true);
            // FormatosDosTotais reads this property to find the field behind the editor and give
            // it the number format of TOTAL. An editor without it is passed over.
            e->setProperty("campo", QString::fromLatin1(c));
            auto* base =
                t.number(QString::fromLatin1(c) + QStringLiteral("_BASE"), QStringLiteral("MOEDA BASE"));
            base->setReadOnly(true);
            base->setProperty("soLeitura", true);
            base->setProperty("campo", QString::fromLatin1(c) + QStringLiteral("_BASE"));
        }
        t.finish();
        h->addWidget(totaisDoc, 1);
        auto* custos = new QGroupBox(QStringLiteral("CUSTOS POR TIPO"));
        custos->setObjectName(QStringLiteral("gbCustosPorTipo"));
        TRecordLayout c(custos, b, 1);
        for (auto [f, cap] : {std::pair{"T_CUSTO_DIRECTO", "CUSTO DIRECTO:"},
                              {"T_CUSTO_INDIRECTO", "CUSTO INDIRECTO:"},
                              {"CT_MATERIAIS", "MATERIAIS:"},
                              {"CT_MAO_OBRA", "MÃO DE OBRA:"},
                              {"CT_EQUIPAMENTOS", "EQUIPAMENTOS:"},
                              {"CT_SUB_EMPREITADAS", "SUB-EMPREITADAS:"},
                              {"CT_OUTROS", "OUTROS:"}}) {
            auto* e = c.number(QString::fromLatin1(f), QString::fromUtf8(cap));
            e->setReadOnly(true);
            e->setProperty("soLeitura", true);
            e->setProperty("campo", QString::fromLatin1(f));
        }
        // A plain label with no master field behind it, so refreshing the binder does not change
        // it; its text has to be set whenever the totals change.
        lblMargemPercent = new QLabel;
        lblMargemPercent->setObjectName(QStringLiteral("lblLUCRO_PERCENT1"));
        lblMargemPercent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.add(lblMargemPercent, QStringLiteral("MARGEM %:"));
        c.finish();
        h->addWidget(custos, 1);
        auto* quadro = new QGroupBox(QStringLiteral("Quadro de IVA"));
        auto* q = new QVBoxLayout(quadro);
        IvasGrid = new kv::ui::TDBGrid;
        IvasGrid->setObjectName(QStringLiteral("IvasGrid"));
        IvasGrid->setReadOnly(true);
        IvasGrid->setSortingAllowed(false);
        q->addWidget(IvasGrid);
        h->addWidget(quadro, 1);
    }
    tsCamposUtilizador = Pagina(pcCabecalho, QStringLiteral("Campos do Utilizador"));
    {
        TRecordLayout u(tsCamposUtilizador, b, 3);
        // The name gives both caption and control: for USER3D, mid(4) leaves "3D", the caption
        // becomes " User3D " and the final D makes a date editor.
        for (const char* campo : kCamposUtilizador) {
            const QString f = QString::fromLatin1(campo);
            // " User1N " and so on, until the company names the field.
            const QString caption = QStringLiteral(" User") + f.mid(4) + QLatin1Char(' ');
            // The casts give the branches of the conditional one common pointer type, whichever
            // kind of editor each call returns.
            QWidget* e = f.endsWith(QLatin1Char('D'))   ? static_cast<QWidget*>(u.date(f, caption))
                         : f.endsWith(QLatin1Char('N')) ? static_cast<QWidget*>(u.number(f, caption))
                                                        : static_cast<QWidget*>(u.text(f, caption));
            // The caption's label is kept under the field's name so that LegendasCamposUtilizador
            // can replace its text once the company's settings can be read.
            CamposUtilizador.insert(f, u.captionOf(e));
        }
        u.finish();
    }
    for (auto [campo, titulo] : {std::pair{"OBS1", "Observação 1"}, {"OBS2", "Observação 2"}}) {
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("me") + QString::fromLatin1(campo));
        b.bind(memo, QString::fromLatin1(campo));
        pcCabecalho->addTab(memo, QString::fromUtf8(titulo));
    }
    tsEvolucao = Pagina(pcCabecalho, QString::fromUtf8("Evolução"));
    CriarEvolucao();
    {
        // Tabs stand in the order they are added. This memo is made apart from the two
        // observations so that it comes after "Evolução".
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("meDESCRICAO"));
        b.bind(memo, QStringLiteral("DESCRICAO"));
        pcCabecalho->addTab(memo, QString::fromUtf8("Descrição"));
    }
    pcMain->setCurrentWidget(tsCabecalho);
}

// Replaces the captions of the user fields with the company's own, read from CfgGeral: the label
// of USER1N takes the text of O_USER1N. With the settings closed, nothing changes.
void TOrcamentosForm::LegendasCamposUtilizador() {
    kv::DataSet* cfg = Tabelas ? Tabelas->CfgGeral : nullptr;
    for (auto it = CamposUtilizador.begin(); it != CamposUtilizador.end(); ++it) {
        if (!it.value()) continue;
        // The column is looked for before it is read, so a settings table that lacks one of these
        // columns just leaves that caption alone.
        const QString propria = cfg && cfg->active() && cfg->findField(QStringLiteral("O_") + it.key())
                                    ? cfg->value(QStringLiteral("O_") + it.key()).toString().trimmed()
                                    : QString();
        // An empty company caption keeps the text the label has at that moment. It does not bring
        // back " User1N " if another caption was set earlier.
        if (!propria.isEmpty()) it.value()->setText(propria);
    }
}

// ---------------------------------------------------------------- binding

void TOrcamentosForm::LigarCabecalho() {
    // Runs after CriarCabecalho, whose labels and heading cell it uses, and once Tabelas exists.
    // It defines the look-up lists, fills the heading tree and then subscribes to the master's
    // events.
    TMyDM& dm = DataModule();
    kv::TTableLookups& listas = kv::TTableLookups::Of(dm);
    auto definir = [&](const char* lista, const char* tabela, const QString& sql, const char* chave,
                       const char* texto) {
        listas.Define(QString::fromLatin1(lista), QString::fromLatin1(tabela), sql,
                      QString::fromLatin1(chave), QString::fromLatin1(texto));
    };
    // The sellers, payment conditions and methods are the editor base's lists; the budget's
    // states, prices and currencies its own.
    DefinirListasCabecalho();
    definir(kOrcListaEstados, "TAB_ESTADOSORCAMENTOS", BudgetsSql("OrcEditor.ListaEstados"), "ID",
            "DESIGNACAO");
    // The price list is fixed and comes from no table: PRECO_VENDA stores 1, 2 or 3, and 2 is
    // shown as "Preço de Venda 2".
    kv::LookupList precos;
    for (int n = 1; n <= 3; ++n) precos.add(n, QString::fromUtf8("Preço de Venda %1").arg(n));
    kv::LookupRegistry::instance().set(QString::fromLatin1(kOrcListaPrecos), precos);
    // The currencies are read from their table, which is opened first if it is closed. A failure
    // is reported and the rest of the header is still bound, so the window can open without this
    // list being set.
    try {
        if (!Tabelas->Moedas->active()) Tabelas->Moedas->open();
        kv::LookupRegistry::instance().set(
            QString::fromLatin1(kOrcListaMoedas),
            kv::LookupListOf(*Tabelas->Moedas, QStringLiteral("MOEDA_ID"), QStringLiteral("DESIGNACAO")));
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // The heading tree, first levels in bold; "X" clears it while the master is edited.
    RubricaField = new TTreePopupField(*Tabelas->Master, QStringLiteral("RUBRICA_ID"));
    RubricaField->setObjectName(QStringLiteral("RubricaField"));
    if (auto* holder = findChild<QWidget*>(QStringLiteral("RubricaHolder"))) {
        holder->layout()->addWidget(RubricaField);
        auto* limpar = new QToolButton;
        limpar->setObjectName(QStringLiteral("btnLimparRubrica"));
        limpar->setText(QStringLiteral("X"));
        connect(limpar, &QToolButton::clicked, this, [this] {
            // The button is no bound control, so it makes its own test before writing to a master
            // that may not be taking changes.
            if (!Editavel()) return;
            Tabelas->Master->setValue(QStringLiteral("RUBRICA_ID"), QVariant());
            RubricaField->Show();
        });
        holder->layout()->addWidget(limpar);
    }
    try {
        // The dataset lives only until the end of this block. Load must have read everything into
        // the tree's items by the time it returns, and the loop below works on those items alone.
        std::unique_ptr<kv::FibDataSet> rubricas(kv::NewFIBDataSet(nullptr, dm.WorkDatabase()));
        rubricas->setReadOnly(true);
        rubricas->setSelectSql(BudgetsSql("OrcEditor.Rubricas"));
        RubricaField->Load(*rubricas);
        QTreeWidget* arvore = RubricaField->Tree();
        for (int i = 0; i < arvore->topLevelItemCount(); ++i) {
            QFont f = arvore->topLevelItem(i)->font(0);
            f.setBold(true);
            arvore->topLevelItem(i)->setFont(0, f);
        }
        arvore->expandAll();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }

    kv::FibDataSet* m = Tabelas->Master;
    // Fires for changes made by code as well as by the user; CampoDoCabecalho sorts them out. The
    // name is put in upper case because it is compared there with upper-case literals.
    const auto campo = m->onFieldChange.add([this](kv::Field& f) { CampoDoCabecalho(f.name().toUpper()); });
    // The handler captures this window, so it must be removed before the window is gone. Each
    // subscription leaves its removal in m_desligar, with the dataset and the handler's own token.
    m_desligar << [m, campo] { m->onFieldChange.remove(campo); };
    // A new master row is a fresh budget: no responsible, no texts.
    const auto novo = m->onNewRecord.add([this](kv::DataSet&) {
        // A save that failed puts the typed budget back as a new row: its texts stay.
        if (_SaveDocActive) return;
        lblResponsavelNome->clear();
        LimparTextos();
    });
    m_desligar << [m, novo] { m->onNewRecord.remove(novo); };
    // The year and date held when editing began: a date of another year goes back to it.
    const auto antes = m->beforeEdit.add([this](kv::DataSet& ds) {
        SaveAno = ds.value(QStringLiteral("ANO")).toInt();
        // Only the day is kept: a valid date with an empty QTime gives midnight. DataAlterada
        // reads this value back when it refuses a date.
        Documento->SetSavedDocData(QDateTime(ds.value(QStringLiteral("DATA")).toDate(), QTime()));
    });
    m_desligar << [m, antes] { m->beforeEdit.remove(antes); };
}

// ---------------------------------------------------------------- reactions

void TOrcamentosForm::CampoDoCabecalho(const QString& campo) {
    // Only changes made in an editable budget at rest may start a reaction. Values written while
    // the document is loading, calculating, saving or being skipped, or by another reaction, are
    // already consistent, and reacting to them would overwrite them or loop.
    if (m_reagindo || !Documento || Documento->IsWorking() || Documento->IsDocLoading() || _SkipDocActive ||
        _SaveDocActive || !Editavel())
        return;
    if (campo == QLatin1String("ENTIDADE_ID"))
        EntidadeChanged();
    else if (campo == QLatin1String("OBRA_ID"))
        ObraChanged();
    else if (campo == QLatin1String("MOEDA_ID"))
        MoedaChanged();
    else if (campo == QLatin1String("RESPONSAVEL_ID"))
        MostrarCabecalho();
    else if (campo == QLatin1String("DESCONTO_FINAL")) {
        // The other reactions raise the flag themselves, but the recalculation does not belong to
        // the header, so it is raised here. The totals it writes into the master would otherwise
        // come back to this method as new changes.
        const TReagindo r(m_reagindo);
        RecalcularDocumento(true);
    }
}

// Brings the budget in line with ENTIDADE_ID: the document gets the entity, the typed name and
// address are emptied, and the currency and its rate follow. An id that cannot be used is removed
// from the master and the header says so.
void TOrcamentosForm::EntidadeChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    QVariant id = m->value(QStringLiteral("ENTIDADE_ID"));
    // Starts true so that a null id counts as valid input meaning "no entity". Text such as "12A"
    // turns it false: the document then gets a null entity and the field is emptied below.
    bool numero = true;
    if (!id.isNull()) id.toString().trimmed().toLongLong(&numero);
    Documento->SetEntidade(numero ? id : QVariant());
    kv::DataSet* e = Tabelas->Entidades;
    // The number and null tests come first, so only a usable id is looked up. When it is found,
    // Entidades stands on that entity, and the currency and the inactive mark are read from that
    // row below.
    const bool existe = numero && !id.isNull() && Documento->LocateEntidade(id);
    if (!existe) {
        // An id that is no entity of this side is not kept.
        if (!id.isNull()) m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
        // The local id still holds what was typed although the field has been emptied. That tells
        // a refused id, which is reported as missing, from a field the user cleared, which is not.
        MostrarEntidade(!id.isNull());
        ActualizarTituloMoeda();
        MasterBinder->refresh();
        return;
    }
    // A registered entity replaces a generic one, so the details typed through ClienteGenerico
    // must not stay in the budget beside it.
    for (const char* c :
         {"ENTIDADE_NOME", "ENTIDADE_MORADA", "ENTIDADE_NIF", "ENTIDADE_CODPOSTAL", "ENTIDADE_LOCALIDADE"})
        m->setValue(QString::fromLatin1(c), QVariant());
    // The currency comes from the entity, else from the company's settings, else it is EUR. An
    // entity without one in a company set to USD gives USD.
    QString moeda = Txt(e, "MOEDA_ID");
    if (moeda.isEmpty()) moeda = Txt(Tabelas->CfgGeral, "MOEDA_ID");
    if (moeda.isEmpty()) moeda = QStringLiteral("EUR");
    m->setValue(QStringLiteral("MOEDA_ID"), moeda);
    {
        // The currency was written with the flag up, so CampoDoCabecalho ignored it and its
        // reaction is called directly. MoedaChanged puts back the value it found on entry, here
        // false, so the flag is raised again for the rest of this method.
        m_reagindo = false;
        MoedaChanged();
        m_reagindo = true;
    }
    // An inactive entity stays in the budget. The header and the caption show the warning in place
    // of its name, and nothing is refused here.
    if (e->value(QStringLiteral("INACTIVO")).toBool()) {
        lblEntidadeNome->setText(QStringLiteral("ENTIDADE INACTIVA!"));
        setWindowTitle(FormTitle + QStringLiteral(" - ") + lblEntidadeNome->text());
    } else {
        MostrarEntidade(false);
    }
    MasterBinder->refresh();
}

// Chooses what stands for the entity in the label and the window's caption: the registered
// entity's name, else the generic name typed in the budget, else the "not found" message if
// emFalta is set, else nothing.
void TOrcamentosForm::MostrarEntidade(bool emFalta) {
    kv::FibDataSet* m = Tabelas->Master;
    const QVariant id = m->active() ? m->value(QStringLiteral("ENTIDADE_ID")) : QVariant();
    if (!id.isNull() && Documento->LocateEntidade(id)) {
        const QString nome = Txt(Tabelas->Entidades, "NOME");
        lblEntidadeNome->setText(QLatin1Char(' ') + nome);
        setWindowTitle(FormTitle + QStringLiteral(" - ") + nome);
        return;
    }
    const QString generico = m->active() ? Txt(m, "ENTIDADE_NOME") : QString();
    if (!generico.isEmpty()) {
        lblEntidadeNome->setText(generico);
    } else if (emFalta) {
        lblEntidadeNome->setText(kEntidadeEmFalta);
    } else {
        lblEntidadeNome->clear();
        setWindowTitle(FormTitle);
        return;
    }
    // Reached for the generic name and for the "not found" message alike, so the caption repeats
    // whichever of them the label has just been given.
    setWindowTitle(FormTitle + QStringLiteral(" - ") + lblEntidadeNome->text());
}

// Lets the user type the customer's details into the budget in place of a registered customer. It
// applies to the customers' side only, while the budget can be edited, and if its document type
// has DOC_ACG set.
void TOrcamentosForm::ClienteGenerico() {
    if (!ModoClientes || !Documento || Documento->IsWorking() || !Editavel() ||
        !Tabelas->TiposDoc->value(QStringLiteral("DOC_ACG")).toBool())
        return;
    kv::FibDataSet* m = Tabelas->Master;
    QString nome = Txt(m, "ENTIDADE_NOME"), morada = Txt(m, "ENTIDADE_MORADA"), nif = Txt(m, "ENTIDADE_NIF"),
            codPostal = Txt(m, "ENTIDADE_CODPOSTAL"), localidade = Txt(m, "ENTIDADE_LOCALIDADE");
    TDocEntidadeForm* f = EnsureDocEntidadeForm();
    // Until the dialog is accepted the values are only in local strings, so leaving it without
    // accepting changes nothing in the master.
    if (!f || !f->Execute(nome, morada, nif, codPostal, localidade)) return;
    {
        // With the flag up, emptying ENTIDADE_ID does not start EntidadeChanged. The one step
        // needed from it, telling the document that there is no entity, is done here.
        const TReagindo r(m_reagindo);
        m->setValue(QStringLiteral("ENTIDADE_NOME"), nome);
        m->setValue(QStringLiteral("ENTIDADE_MORADA"), morada);
        m->setValue(QStringLiteral("ENTIDADE_NIF"), nif);
        m->setValue(QStringLiteral("ENTIDADE_CODPOSTAL"), codPostal);
        m->setValue(QStringLiteral("ENTIDADE_LOCALIDADE"), localidade);
        m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
        Documento->SetEntidade(QVariant());
    }
    // ENTIDADE_ID is null by now, so this shows the name just typed.
    MostrarEntidade(false);
    MasterBinder->refresh();
}

// Passes the works to the document and shows its name. For customers' budgets it also makes the
// works' customer the budget's, which can in turn change the currency and the rate through
// EntidadeChanged.
void TOrcamentosForm::ObraChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    QVariant obra = m->value(QStringLiteral("OBRA_ID"));
    bool numero = true;
    if (!obra.isNull()) obra.toString().trimmed().toLongLong(&numero);
    kv::FibDataSet* o = Tabelas->Obras;
    const bool existe = !obra.isNull() && numero && o->active() && o->locate(QStringLiteral("ID"), obra);
    // Text that is no number and an id that is not in Obras end the same way: the field is emptied
    // and the document is told that there is no works.
    if (!obra.isNull() && !existe) {
        m->setValue(QStringLiteral("OBRA_ID"), QVariant());
        obra = QVariant();
    }
    Documento->SetObra(obra);
    lblObraNome->setText(existe ? QLatin1Char(' ') + Txt(o, "NOME") : QString());
    // A supplier's budget stops here, because the works' customer is not its entity.
    if (!ModoClientes || !existe) return;
    // The works' customer is the budget's.
    const QVariant cliente = o->value(QStringLiteral("CLIENTE_ID"));
    // A budget without an entity compares as 0, so with customer 15 on the works it takes 15. When
    // both already match, the method ends and the entity's currency is not applied over one chosen
    // by hand.
    if (cliente.isNull() || cliente.toLongLong() == m->value(QStringLiteral("ENTIDADE_ID")).toLongLong())
        return;
    m->setValue(QStringLiteral("ENTIDADE_ID"), cliente);
    // The write above was ignored because the flag was up, so the entity's reaction is called
    // directly. It leaves the flag as it found it, lowered, and the flag is raised again until
    // this method's guard ends.
    m_reagindo = false;
    EntidadeChanged();
    m_reagindo = true;
}

void TOrcamentosForm::ObraEscolhida(const QVariant& obra) {
    if (!Documento || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (m->isEditing()) {
        // While editing, this write is enough: the change event leads through CampoDoCabecalho to
        // ObraChanged, which checks the works and brings in its customer.
        if (Editavel()) m->setValue(QStringLiteral("OBRA_ID"), obra);
        return;
    }
    if (_SaveDocActive || SoConsulta() || !m->active() || m->isEmpty()) return;
    // Outside editing the works is the budget's, in every version that is not void.
    if (!UserAcessos().Altera(HelpContext)) return;
    if (!kv::AskConfirm(QString::fromUtf8("Quer alterar a obra em todas as versões deste orçamento?")))
        return;
    TMyDM& dm = DataModule();
    // The update runs in a transaction of its own and is committed before the row is read again.
    // If anything in it fails, the header keeps showing the old works and nothing more is done.
    const bool feito = dm.Guard([&] {
        kv::db::Transaction tr(dm.WorkDatabase());
        kv::db::Query q(tr, BudgetsSql("OrcEditor.ObraEmTodasAsVersoes"));
        q.setParam(QStringLiteral("OBRA_ID"), obra);
        // The version letter is left out of the key on purpose: type, series, year and number
        // together name the budget in all its versions.
        for (const char* c : {"TIPO_DOC", "SERIE", "ANO", "NUMERO"})
            q.setParam(QString::fromLatin1(c), m->value(QString::fromLatin1(c)));
        q.execute();
        tr.commit();
    });
    if (!feito) return;
    dm.Guard([&] { m->refreshRecord(); });
    // The works is taken from the row just read again and not from the argument, since a void
    // version is left out of the update and keeps its old one. ObraChanged does not run on this
    // path, so its comparison of customers is not made.
    Documento->SetObra(m->value(QStringLiteral("OBRA_ID")));
    MostrarCabecalho();
}

// Hands the currency to the document and then looks for its rate on the budget's date. MOEDA_ID is
// read again for that, as it may just have been replaced. When no rate is found, the document's
// present rate stays.
void TOrcamentosForm::MoedaChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    const QString moeda = Txt(m, "MOEDA_ID");
    Documento->SetMoeda(moeda);
    // If the document does not report the code after being given it, the code was not accepted,
    // and the company's currency is written in its place.
    if (Documento->Moeda() != moeda && Editavel())
        m->setValue(QStringLiteral("MOEDA_ID"), Txt(Tabelas->CfgGeral, "MOEDA_ID"));
    // The rate of the budget's date.
    if (const auto cambio =
            DataModule().GetCambio(Txt(m, "MOEDA_ID"), m->value(QStringLiteral("DATA")).toDate()))
        Documento->SetCambio(*cambio);
    ActualizarTituloMoeda();
    MasterBinder->refresh();
}

// Names the currency in the title of the total: EUR gives "Total em EUR". With the master closed
// or no currency set, the title is the general "Total na Moeda".
void TOrcamentosForm::ActualizarTituloMoeda() {
    if (!lblTituloTotal) return;
    const QString moeda = Tabelas && Tabelas->Master->active() ? Txt(Tabelas->Master, "MOEDA_ID") : QString();
    lblTituloTotal->setText(moeda.isEmpty() ? QStringLiteral("Total na Moeda")
                                            : QStringLiteral("Total em ") + moeda);
}

// Checks a changed date, puts the former one back if it is refused, and otherwise renews what
// depends on it: the year and number of a new budget, and the exchange rate.
void TOrcamentosForm::DataAlterada() {
    if (m_revertendoData || !Tabelas || !Documento || _SkipDocActive || _SaveDocActive) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (!m->isEditing() || SoConsulta()) return;
    const QDate data = m->value(QStringLiteral("DATA")).toDate();
    QString erro;
    if (!ValidateDate(QDateTime(data, QTime()), erro)) {
        kv::ReportWarning(erro);
        // Raised before the old date is written, because that write and the refresh can bring
        // control back into this method, which would then check the date again.
        m_revertendoData = true;
        QDate antes = Documento->SavedDocData().date();
        // Without a saved date to return to, today is used, so the field is never set to an
        // invalid date here.
        if (!antes.isValid()) antes = QDate::currentDate();
        m->setValue(QStringLiteral("DATA"), antes);
        MasterBinder->refresh();
        m_revertendoData = false;
        return;
    }
    // Only a budget not yet stored changes year and number with its date; a stored one keeps both.
    if (m->state() == kv::DataSetState::Insert) {
        // The number follows the counter of the budget's year.
        const QDate origem = m->value(QStringLiteral("DATA_ORIGEM")).toDate();
        // A valid DATA_ORIGEM decides the year. With an original date of 20-11-2023 and a budget
        // date of 5-1-2024, the year stays 2023 and no new number is fetched if ANO already says
        // so.
        const int ano = origem.isValid() ? origem.year() : data.year();
        if (m->value(QStringLiteral("ANO")).toInt() != ano) {
            // The order matters: the year is written first, the type's series are then opened
            // again, and only after that is the number taken. Taking it earlier would use the
            // counter of the former year.
            m->setValue(QStringLiteral("ANO"), ano);
            Documento->OpenTipoDoc_Series();
            Documento->SetNumerador();
        }
    }
    if (const auto cambio = DataModule().GetCambio(Txt(m, "MOEDA_ID"), data)) {
        // Setting the rate may write to the master, and the guard keeps those writes from starting
        // the header's reactions.
        const TReagindo r(m_reagindo);
        Documento->SetCambio(*cambio);
    }
    ActualizarCabecalho();
}

// ---------------------------------------------------------------- what the header shows

void TOrcamentosForm::MostrarNomes() {
    if (!Tabelas || !Documento) return;
    MostrarEntidade(false);
    kv::FibDataSet* m = Tabelas->Master;
    // A new row still being typed may not count as a record yet, so a master in editing is
    // accepted even when it is empty. In other cases without a row, the works and responsible
    // labels are cleared.
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    const QVariant obra = linha ? m->value(QStringLiteral("OBRA_ID")) : QVariant();
    lblObraNome->setText(
        obra.isNull() || !Tabelas->Obras->active()
            ? QString()
            : QLatin1Char(' ') +
                  Tabelas->Obras->lookup(QStringLiteral("ID"), obra, QStringLiteral("NOME")).toString());
    const QVariant resp = linha ? m->value(QStringLiteral("RESPONSAVEL_ID")) : QVariant();
    lblResponsavelNome->setText(
        resp.isNull() || !Tabelas->Pessoal->active()
            ? QString()
            : QLatin1Char(' ') +
                  Tabelas->Pessoal->lookup(QStringLiteral("ID"), resp, QStringLiteral("NOME")).toString());
    // CampoDoCabecalho has no reaction for RUBRICA_ID, so the tree field is brought up to date
    // here together with the names.
    if (RubricaField) RubricaField->Show();
}

void TOrcamentosForm::FormatosDosTotais() {
    kv::FibDataSet* m = Tabelas ? Tabelas->Master : nullptr;
    kv::Field* total = m ? m->findField(QStringLiteral("TOTAL")) : nullptr;
    // Without the master or its TOTAL field there is no format to copy.
    if (!total) return;
    // The budget's own totals are shown as its total is.
    for (QWidget* w : tsFinanceiro->findChildren<QLineEdit*>()) {
        for (const QString& campo : {w->property("campo").toString()}) {
            kv::Field* f = campo.isEmpty() ? nullptr : m->findField(campo);
            // A field that already has a format keeps it, so calling this again changes nothing
            // that was set before.
            if (f && f->displayFormat().isEmpty()) f->setDisplayFormat(total->displayFormat());
        }
    }
}

// Used where no other reaction refreshes the labels: after a change of RESPONSAVEL_ID, and after
// ObraEscolhida has written the works into the versions.
void TOrcamentosForm::MostrarCabecalho() {
    ActualizarTituloMoeda();
    ActualizarCabecalho();
}
