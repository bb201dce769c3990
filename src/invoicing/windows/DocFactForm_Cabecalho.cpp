// The invoicing editor's header: the pages around the lines (the header's tabs, the
// spreadsheet, notes and attachments), and what a change of entity, works, currency,
// payment condition, discounts, carriage or warehouse brings with it.
#include "invoicing/windows/DocFactForm.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CabecalhoDoc.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/windows/DocEntidadeForm.h"
#include "invoicing/windows/InputQueryForm.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using kv::camposlinha::Txt;

namespace {

// Name under which the currency list is published in the lookup registry. The combo box is created
// with this name before the list exists; LigarCabecalho fills it once the tables are open, and the
// "#" button publishes it anew.
const char* const kListaMoedas = "DOCFACT_MOEDAS";

// A page of the header with its editors in pairs.
QWidget* Pagina(QTabWidget* tabs, const QString& titulo) {
    // The page is created without a parent because addTab hands it to the tab widget, which then
    // owns and deletes it.
    auto* w = new QWidget;
    tabs->addTab(w, titulo);
    return w;
}

// Describes the tax grid; columns appear in the order of the calls to col. Fields not named here
// stay hidden, so a new field of MemIvas needs its own line to be seen. The changes made through
// columns.last() apply to the column just added and must follow it directly: moved one line down,
// the sum meant for "Valor" would land on "Incluido".
kv::ui::TGridView VistaIvas() {
    kv::ui::TGridView v;
    v.others = kv::ui::TGridView::Others::Hidden;
    auto col = [&](const char* f, const char* c, int w) {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        x.readOnly = true;
        v.add(x);
    };
    col("ID", "IVA", 40);
    col("Designacao", "Designação", 140);
    col("Taxa", "Taxa", 60);
    col("Incidencia", "Incidência", 90);
    col("Valor", "Valor", 90);
    v.columns.last().summary = kv::ui::GridSummary::Sum;
    col("Incluido", "Incluído", 60);
    v.columns.last().checkBox = true;
    return v;
}

// Describes the payments grid, again with unnamed fields hidden and all columns read only. It is a
// function and not a stored object because the view is assigned twice: while the payments are
// still closed, and again after they are opened.
kv::ui::TGridView VistaPagamentos() {
    kv::ui::TGridView v;
    v.others = kv::ui::TGridView::Others::Hidden;
    auto col = [&](const char* f, const char* c, int w) {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        x.readOnly = true;
        v.add(x);
    };
    col("CAIXA_PK", "CAIXA", 80);
    col("CAIXA_SESSAO", "SESSÃO", 70);
    col("FORMA_PAG_ID", "PAGAMENTO", 80);
    col("FORMA_PAG_NOME", "DESIGNAÇÃO", 140);
    col("VALOR", "TOTAL", 90);
    col("TERMINAL", "TERMINAL", 120);
    return v;
}

} // namespace

// ---------------------------------------------------------------- building

void TDocFactForm::CriarCabecalho() {
    // Builds all header pages once, from the constructor, while no table is open yet. Controls are
    // tied to master fields by name through the binder and lookups to lists by name, so both fill
    // later without the controls being rebuilt. CriarPaginasDocumento has to run first, as it sets
    // up the pages that the layouts below are placed on.
    kv::ui::TDataBinder& b = *MasterBinder;
    CriarPaginasDocumento(TTotaisLinhas::Todos);

    // ---- "Cabeçalho do Documento": the entity's addresses, then the header's tabs.
    auto* cab = new QHBoxLayout(tsCabecalho);
    QGroupBox* entidade = CriarQuadroEntidade(QStringLiteral("Entidade"));
    btnClienteGenerico = new QPushButton(QString::fromUtf8("Cliente Genérico"));
    btnClienteGenerico->setObjectName(QStringLiteral("btnClienteGenerico"));
    connect(btnClienteGenerico, &QPushButton::clicked, this, [this] { ClienteGenerico(); });
    // The button goes to position 0, above the entity's own fields. This relies on the base having
    // laid out the box with a QVBoxLayout; with any other layout the cast would give null.
    qobject_cast<QVBoxLayout*>(entidade->layout())->insertWidget(0, btnClienteGenerico, 0, Qt::AlignLeft);
    cab->addWidget(entidade);

    pcMain_Header = new QTabWidget;
    pcMain_Header->setObjectName(QStringLiteral("pcMain_Header"));
    cab->addWidget(pcMain_Header, 1);
    using kv::ui::TRecordLayout;
    const QString armazens = QString::fromLatin1(kListaArmazensLinhas);
    {
        // Each page has its own block, so its layout helper lives only as long as the page is
        // being built. finish() closes the layout and has to come after the last field.
        TRecordLayout g(Pagina(pcMain_Header, QStringLiteral("Geral")), b, 2);
        g.lookup(QStringLiteral("VENDEDOR_ID"), QStringLiteral("Vendedor:"),
                 QString::fromLatin1(kListaVendedores));
        // The heading tree, filled once the tables are open.
        RubricaHolder = new QWidget;
        RubricaHolder->setObjectName(QStringLiteral("RubricaHolder"));
        g.add(RubricaHolder, QString::fromUtf8("Rúbrica:"));
        g.lookup(QStringLiteral("LOCAL_CARGA"), QStringLiteral("Local de Carga:"),
                 QString::fromLatin1(kListaLocais));
        g.lookup(QStringLiteral("LOCAL_DESCARGA"), QStringLiteral("Local de Descarga:"),
                 QString::fromLatin1(kListaLocais));
        g.lookup(QStringLiteral("EXPEDICAO"), QString::fromUtf8("Expedição:"),
                 QString::fromLatin1(kListaLocais));
        g.text(QStringLiteral("VIATURA_EXPEDICAO"), QStringLiteral("Viatura:"), true);
        auto* expedicao = new QWidget;
        auto* ex = new QHBoxLayout(expedicao);
        ex->setContentsMargins(0, 0, 0, 0);
        auto* dataHora = new QDateEdit;
        dataHora->setObjectName(QStringLiteral("deDataHoraExpedicao"));
        // Only the date is displayed, although the field also holds a time: the "+1" button stores
        // 08:00, which this box does not show.
        dataHora->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
        dataHora->setCalendarPopup(true);
        b.bind(dataHora, QStringLiteral("DATA_HORA_EXPEDICAO"));
        ex->addWidget(dataHora, 1);
        // One handler serves both buttons and the number tells them apart: 1 is "+1", 2 is "X". It
        // is captured by value because the loop variable changes, and it also ends the object
        // name, as in btnDataExpedicao1.
        for (int botao : {1, 2}) {
            auto* t = new QToolButton;
            t->setText(botao == 1 ? QStringLiteral("+1") : QStringLiteral("X"));
            t->setObjectName(QStringLiteral("btnDataExpedicao%1").arg(botao));
            connect(t, &QToolButton::clicked, this, [this, botao] { DataExpedicaoButtonClick(botao); });
            ex->addWidget(t);
        }
        g.add(expedicao, QStringLiteral("Data/Hora:"));
        // Shown but disabled, like the two check boxes further down: these fields report on the
        // document and are not typed here. CC_OK is also what ActualizarBotaoLancarCC reads to
        // decide whether the account button is still offered.
        g.date(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("Data de Vencimento:"))->setEnabled(false);
        g.number(QStringLiteral("PORTES"), QStringLiteral("Portes:"));
        g.lookup(QStringLiteral("IVA_PORTES_ID"), QStringLiteral("Iva dos Portes:"),
                 QString::fromLatin1(kListaIvasLinhas));
        g.check(QStringLiteral("CC_OK"), QStringLiteral("Lançado em Contas Correntes?"))->setEnabled(false);
        g.check(QStringLiteral("FACTURADO"), QStringLiteral("Convertido noutro documento?"))
            ->setEnabled(false);
        // The supplier's own number and date of its document.
        g.text(QStringLiteral("NUMERO_ORIGEM"), QString::fromUtf8("Nº do Documento:"))
            ->setEnabled(!ModoClientes);
        g.date(QStringLiteral("DATA_ORIGEM"), QStringLiteral("Data do Documento:"))
            ->setEnabled(!ModoClientes);
        g.newRow();
        g.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        g.lookup(QStringLiteral("PRECO_VENDA"), QString::fromUtf8("Preço a Usar:"),
                 QString::fromLatin1(kListaPrecos));
        g.number(QStringLiteral("DESCONTO_FINAL"), QStringLiteral("Desconto Final:"));
        g.number(QStringLiteral("DESCONTO_FINANCEIRO"), QStringLiteral("Desconto Financeiro:"));
        g.number(QStringLiteral("DESCONTO_COMERCIAL"), QStringLiteral("Desconto Comercial:"));
        g.lookup(QStringLiteral("COND_PAG_ID"), QStringLiteral("Cond. Pagamento:"),
                 QString::fromLatin1(kListaCondPag));
        g.lookup(QStringLiteral("FORMA_PAG_ID"), QStringLiteral("Forma Pagamento:"),
                 QString::fromLatin1(kListaFormasPag));
        g.lookup(QStringLiteral("ARMAZEM_ID"), QString::fromUtf8("Armazém:"), armazens);
        g.finish();
    }
    {
        QWidget* p = Pagina(pcMain_Header, QStringLiteral("Financeiro"));
        auto* h = new QHBoxLayout(p);
        auto* totaisDoc = new QGroupBox(QStringLiteral(" Totais do Documento "));
        totaisDoc->setObjectName(QStringLiteral("gbTotaisDocumento"));
        TRecordLayout t(totaisDoc, b, 2);
        // Spelling out std::pair in the first entry fixes the element type, which lets the others
        // be bare braces. Each entry makes two read-only boxes, the second on the same field name
        // with _BASE added: "T_IVA" also gives "T_IVA_BASE". A total added here therefore needs
        // both fields in the master.
        for (auto [c, cap] : {std::pair{"T_ILIQUIDO", "TOTAL ILÍQUIDO:"},
                              {"T_DESCONTO", "DESCONTO:"},
                              {"T_DESCONTO_FINAL", "DESCONTO FINAL:"},
                              {"T_LIQUIDO", "TOTAL LÍQUIDO:"},
                              {"T_IVA", "TOTAL DE IVA:"},
                              {"TOTAL", "TOTAL:"},
                              {"T_CUSTO", "TOTAL DE CUSTOS:"},
                              {"T_LUCRO", "TOTAL DE MARGEM:"}}) {
            t.number(QString::fromLatin1(c), QString::fromUtf8(cap))->setReadOnly(true);
            t.number(QString::fromLatin1(c) + QStringLiteral("_BASE"), QStringLiteral("Base:"))
                ->setReadOnly(true);
        }
        t.finish();
        h->addWidget(totaisDoc, 1);
        auto* direita = new QVBoxLayout;
        auto* irs = new QGroupBox(QStringLiteral(" IRS (Retenção na fonte) "));
        TRecordLayout r(irs, b, 2);
        // The user chooses whether to withhold and at what rate; both amounts are read only. The
        // guarantee retention below follows the same split but has no check box, only its rate.
        r.check(QStringLiteral("IRS_DEDUZIR"), QString::fromUtf8("Fazer retenção."));
        r.number(QStringLiteral("IRS_TAXA"), QStringLiteral("Taxa %:"));
        r.number(QStringLiteral("T_IRS"), QStringLiteral("Valor na Moeda:"))->setReadOnly(true);
        r.number(QStringLiteral("T_IRS_BASE"), QStringLiteral("Valor base:"))->setReadOnly(true);
        r.finish();
        direita->addWidget(irs);
        auto* garantia = new QGroupBox(QString::fromUtf8("Retenção de Garantia"));
        TRecordLayout rg(garantia, b, 2);
        rg.number(QStringLiteral("P_RETENCAO"), QStringLiteral("Taxa %:"));
        rg.newRow();
        rg.number(QStringLiteral("T_RETENCAO"), QStringLiteral("Valor na Moeda:"))->setReadOnly(true);
        rg.number(QStringLiteral("T_RETENCAO_BASE"), QStringLiteral("Valor base:"))->setReadOnly(true);
        rg.finish();
        direita->addWidget(garantia);
        auto* quadro = new QGroupBox(QStringLiteral("Quadro de IVA"));
        auto* q = new QVBoxLayout(quadro);
        // The grid is created without data. LigarCabecalho gives it its view and ties it to
        // MemIvas once the tables exist, and sorting is switched off so the rows stay in the order
        // of that table.
        IvasGrid = new kv::ui::TDBGrid;
        IvasGrid->setObjectName(QStringLiteral("IvasGrid"));
        IvasGrid->setReadOnly(true);
        IvasGrid->setSortingAllowed(false);
        IvasGrid->setColumnAutoWidth(true);
        q->addWidget(IvasGrid);
        direita->addWidget(quadro, 1);
        h->addLayout(direita, 1);
    }
    {
        TRecordLayout u(Pagina(pcMain_Header, QStringLiteral("Campos do Utilizador")), b, 3);
        // Remembers the caption label of each user field under its field name, so
        // ActualizarCamposUtilizador can put the company's own name on it later. Until then the
        // caption is the bare field name, such as "USER1C:". A control without a caption is left
        // out of the map.
        const auto legenda = [&](const char* c, QWidget* w) {
            if (QLabel* l = u.captionOf(w)) CamposUtilizador.insert(QString::fromLatin1(c), l);
        };
        // Six text, three number and three date fields. The names double as keys of
        // CamposUtilizador, so a field left out of these loops can be neither edited nor renamed
        // in the header.
        for (const char* c : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C"})
            legenda(c, u.text(QString::fromLatin1(c), QString::fromLatin1(c) + QLatin1Char(':')));
        for (const char* c : {"USER1N", "USER2N", "USER3N"})
            legenda(c, u.number(QString::fromLatin1(c), QString::fromLatin1(c) + QLatin1Char(':')));
        for (const char* c : {"USER1D", "USER2D", "USER3D"})
            legenda(c, u.date(QString::fromLatin1(c), QString::fromLatin1(c) + QLatin1Char(':')));
        u.finish();
    }
    // The memo itself is the tab page, with no layout around it. Its object name is "me" followed
    // by the field, for example meOBS1.
    for (auto [campo, titulo] : {std::pair{"OBS1", "Observação 1"}, {"OBS2", "Observação 2"}}) {
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("me") + QString::fromLatin1(campo));
        b.bind(memo, QString::fromLatin1(campo));
        pcMain_Header->addTab(memo, QString::fromUtf8(titulo));
    }
    {
        TRecordLayout d(Pagina(pcMain_Header, QStringLiteral("Diversos")), b, 2);
        d.text(QStringLiteral("CARTAO_CLIENTE"), QString::fromUtf8("Cartão Cliente:"));
        d.number(QStringLiteral("NUMERO_VOLUMES"), QString::fromUtf8("Nº de Volumes:"));
        d.number(QStringLiteral("T_PESO"), QStringLiteral("Peso Total:"))->setReadOnly(true);
        d.number(QStringLiteral("T_VOLUME"), QStringLiteral("Volume Total:"))->setReadOnly(true);
        auto* moeda = new QWidget;
        auto* mh = new QHBoxLayout(moeda);
        mh->setContentsMargins(0, 0, 0, 0);
        auto* lcbMoeda = new kv::ui::TLookupComboBox(QString::fromLatin1(kListaMoedas));
        lcbMoeda->setObjectName(QStringLiteral("lcbMoeda"));
        b.bind(lcbMoeda, QStringLiteral("MOEDA_ID"));
        mh->addWidget(lcbMoeda, 1);
        auto* tabela = new QToolButton;
        tabela->setText(QStringLiteral("#"));
        tabela->setToolTip(QStringLiteral("Tabela de Moedas"));
        // After the currency table has been opened from here, the list is published again so that
        // currencies added or renamed there reach the combo box. Before the tables exist a null is
        // passed on and nothing is published.
        connect(tabela, &QToolButton::clicked, this, [this] {
            AbrirTabelaMoedas(Tabelas ? Tabelas->Moedas : nullptr);
            if (Tabelas && Tabelas->Moedas->active())
                kv::LookupRegistry::instance().set(QString::fromLatin1(kListaMoedas),
                                                   kv::LookupListOf(*Tabelas->Moedas,
                                                                    QStringLiteral("MOEDA_ID"),
                                                                    QStringLiteral("DESIGNACAO")));
        });
        mh->addWidget(tabela);
        MoedaDBLkCambioBtn = new QToolButton;
        MoedaDBLkCambioBtn->setObjectName(QStringLiteral("MoedaDBLkCambioBtn"));
        MoedaDBLkCambioBtn->setText(QStringLiteral("$"));
        MoedaDBLkCambioBtn->setToolTip(QStringLiteral("Cambio do Documento"));
        connect(MoedaDBLkCambioBtn, &QToolButton::clicked, this, [this] { AlterarCambio(); });
        mh->addWidget(MoedaDBLkCambioBtn);
        d.add(moeda, QStringLiteral("Moeda:"));
        d.text(QStringLiteral("OPERADOR"), QStringLiteral("Operador:"))->setReadOnly(true);
        d.finish();
    }
    tsPagamentos = new QWidget;
    {
        auto* l = new QVBoxLayout(tsPagamentos);
        PagamentosGrid = new kv::ui::TDBGrid;
        PagamentosGrid->setObjectName(QStringLiteral("PagamentosGrid"));
        PagamentosGrid->setReadOnly(true);
        l->addWidget(PagamentosGrid);
        pcMain_Header->addTab(tsPagamentos, QStringLiteral("POS Pagamentos"));
        // A supplier's document has no point-of-sale payments.
        pcMain_Header->setTabVisible(pcMain_Header->indexOf(tsPagamentos), ModoClientes);
    }
    // Connected after all tabs have been added, so adding them does not set off the handler. The
    // outer page control needs the same connection further down, because the payments are on view
    // only when both the header page and this tab are in front.
    connect(pcMain_Header, &QTabWidget::currentChanged, this, [this] { ActualizarPagamentosPOS(); });

    // ---- notes and attachments: their grids and the line actions of each.
    LigarPaginasDocumento(tsLinhas);
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { ActualizarPagamentosPOS(); });

    // Found by name among the controls already built, so it has to come after the pages; the
    // pointer is null if no label carries that name.
    lblTituloTotal = findChild<QLabel*>(QStringLiteral("lblTituloTotal"));

    // The four moves beside the entity's and the works' keys.
    AcrescentarNavegacaoChaves();
}

// Second half of the header's setup, called once by InitiateDlg after the files are open. It
// supplies the lists, views and handlers that CriarCabecalho could not set without data.
void TDocFactForm::LigarCabecalho() {
    DefinirListasCabecalho();
    // Currencies live in the general database.
    try {
        // A failure here costs only the currency list. The error is shown and the remaining steps
        // still run, so the document can be opened with the currency box left without choices.
        if (!Tabelas->Moedas->active()) Tabelas->Moedas->open();
        kv::LookupRegistry::instance().set(
            QString::fromLatin1(kListaMoedas),
            kv::LookupListOf(*Tabelas->Moedas, QStringLiteral("MOEDA_ID"), QStringLiteral("DESIGNACAO")));
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }

    PrepararMoradasEntidade();
    // The tree is created inside the holder placed by CriarCabecalho, and the second test prevents
    // another one from being put into the same holder.
    if (RubricaHolder && !RubricaField) RubricaField = CriarArvoreRubricas(RubricaHolder);

    // The SQL of the payments is set here but not run; ActualizarPagamentosPOS opens the data set
    // when its tab is shown. Changing the text while it is open would not alter what the grid
    // already has.
    kv::ui::AssignView(*IvasGrid, VistaIvas(), Tabelas->MemIvas);
    // The payments with what the document and the tables say of them.
    Tabelas->Pagamentos->setSelectSql(InvoicingSql("DocFact.PagamentosPOS"));
    kv::ui::AssignView(*PagamentosGrid, VistaPagamentos(), Tabelas->Pagamentos);
    // With the lock given up around a note's own write (the base's).
    LigarNotasAnexos();

    // What the user changes in the header.
    kv::FibDataSet* m = Tabelas->Master;
    // Field names are passed in capitals so that CampoDoCabecalho can compare them in one
    // spelling. The handler's id is kept with a function that removes it, queued in
    // m_desligarLinhas beside the others: a handler left behind would go on calling this form
    // after its work had ended.
    const auto id = m->onFieldChange.add([this](kv::Field& f) { CampoDoCabecalho(f.name().toUpper()); });
    m_desligarLinhas << [m, id] { m->onFieldChange.remove(id); };
}

// Reads two sets of names from the configuration: prefix "D_" for the header's boxes and "A_" for
// the line columns. A name with no matching label or column is passed over. Labels get a colon and
// column captions do not, so a company name "Zona" shows as "Zona:" in the header and "Zona" over
// a column.
void TDocFactForm::ActualizarCamposUtilizador() {
    if (!Tabelas) return;
    const QHash<QString, QString> cabecalho = NomesCamposUtilizador(Tabelas->CfgGeral, QStringLiteral("D_"));
    for (auto it = cabecalho.cbegin(); it != cabecalho.cend(); ++it)
        if (QLabel* l = CamposUtilizador.value(it.key())) l->setText(it.value() + QLatin1Char(':'));
    const QHash<QString, QString> linhas = NomesCamposUtilizador(Tabelas->CfgGeral, QStringLiteral("A_"));
    for (auto it = linhas.cbegin(); it != linhas.cend(); ++it)
        if (LinhasGridView->columnOf(it.key()) >= 0) LinhasGridView->setColumnCaption(it.key(), it.value());
}

// ---------------------------------------------------------------- reactions

void TDocFactForm::ClienteGenerico() {
    // All conditions are tested again on the click, because MostrarCabecalho enables the button
    // from the side and the type alone, without asking whether the document can be edited at that
    // moment.
    if (!ModoClientes || !Documento || Documento->IsWorking() || Documento->IsDocEstadoLocked() ||
        !LinhasEditaveis() || !Tabelas->TiposDoc->value(QStringLiteral("DOC_ACG")).toBool())
        return;
    kv::FibDataSet* m = Tabelas->Master;
    // The dialog works on local copies that start with the present values. Cancelling therefore
    // leaves the master untouched, and there is nothing to undo.
    QString nome = Txt(m, "ENTIDADE_NOME"), morada = Txt(m, "ENTIDADE_MORADA"), nif = Txt(m, "ENTIDADE_NIF"),
            codPostal = Txt(m, "ENTIDADE_CODPOSTAL"), localidade = Txt(m, "ENTIDADE_LOCALIDADE");
    TDocEntidadeForm* f = EnsureDocEntidadeForm();
    if (!f || !f->Execute(nome, morada, nif, codPostal, localidade)) return;
    {
        // Writing these fields sets off the master's field-change handler, so m_reagindo marks the
        // changes as the form's own for the length of this block. The block closes before the
        // display is refreshed.
        const TReagindo r(m_reagindo);
        // Both keys are emptied while name, address and tax number are kept as text in the
        // document, which is what makes the customer a one-off. The engine is told as well, so
        // that it does not go on with the entity chosen before.
        m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
        m->setValue(QStringLiteral("ENTIDADE_PK"), QVariant());
        m->setValue(QStringLiteral("ENTIDADE_NOME"), nome);
        m->setValue(QStringLiteral("ENTIDADE_MORADA"), morada);
        m->setValue(QStringLiteral("ENTIDADE_NIF"), nif);
        m->setValue(QStringLiteral("ENTIDADE_CODPOSTAL"), codPostal);
        m->setValue(QStringLiteral("ENTIDADE_LOCALIDADE"), localidade);
        Documento->SetEntidade(QVariant());
    }
    MostrarEntidade();
    MasterBinder->refresh();
}

// Opens or closes the payments according to what is on view, and is called for each change of page
// and each document shown. If the tab stays in front and the data set is already open, nothing
// happens and the rows are not read again. After an error the data set is closed, so the next
// change of page tries once more.
void TDocFactForm::ActualizarPagamentosPOS() {
    if (!Tabelas) return;
    kv::FibDataSet* p = Tabelas->Pagamentos;
    const bool mostrar =
        pcMain->currentWidget() == tsCabecalho && pcMain_Header->currentWidget() == tsPagamentos;
    try {
        if (mostrar && !p->active()) {
            p->open();
            // Its columns in the view's order, now that the data set has them all.
            kv::ui::AssignView(*PagamentosGrid, VistaPagamentos(), p);
        } else if (!mostrar && p->active())
            p->close();
    } catch (const std::exception& e) {
        p->close();
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

// Button 1 counts from the date already stored, or from today when there is none, and always sets
// the time to 08:00. A stored Tuesday 16:30 becomes Wednesday 08:00, and a second click gives
// Thursday 08:00. Button 2 empties the field. Nothing changes on a document whose lines cannot be
// edited.
void TDocFactForm::DataExpedicaoButtonClick(int botao) {
    if (!LinhasEditaveis()) return;
    kv::FibDataSet* m = Tabelas->Master;
    if (botao == 1) {
        QDate dia = m->value(QStringLiteral("DATA_HORA_EXPEDICAO")).toDate();
        if (!dia.isValid()) dia = QDate::currentDate();
        m->setValue(QStringLiteral("DATA_HORA_EXPEDICAO"), QDateTime(dia.addDays(1), QTime(8, 0)));
    } else if (botao == 2) {
        m->setValue(QStringLiteral("DATA_HORA_EXPEDICAO"), QVariant());
    }
    // The values were written straight to the master, so the bound date box is refreshed to show
    // them.
    MasterBinder->refresh();
}

// Brings the unbound parts of the header into line with the current document: names, address list,
// titles, rights and heading. MostrarNomes comes first, as the PK read below comes from the row
// Entidades stands on. Without an entity, or with that table closed, a null key is passed for the
// addresses.
void TDocFactForm::MostrarCabecalho() {
    if (!Tabelas || !Documento) return;
    MostrarNomes();
    kv::DataSet* e = Tabelas->Entidades;
    AbrirMoradasEntidade(!Documento->Entidade().isNull() && e->active() ? e->value(QStringLiteral("PK"))
                                                                        : QVariant());
    MostrarMoradaEntrega();
    ActualizarTituloMoeda();
    TMyDM& dm = DataModule();
    // The right to change the exchange rate is read from the user's record each time, so it
    // follows a change of user without the window being rebuilt.
    MoedaDBLkCambioBtn->setVisible(dm.GetUserField(dm.UserID, QStringLiteral("DOC_ALTERA_CAMBIO")).toBool());
    btnClienteGenerico->setEnabled(ModoClientes &&
                                   Tabelas->TiposDoc->value(QStringLiteral("DOC_ACG")).toBool());
    ActualizarPagamentosPOS();
    if (RubricaField) RubricaField->Show();
}

void TDocFactForm::ActualizarTotais() {
    TDocBaseForm::ActualizarTotais();
    // The base updates the totals, and this refresh carries them to the bound boxes of the
    // "Financeiro" page. The binder is tested for null in case totals are requested before it
    // exists.
    if (MasterBinder) MasterBinder->refresh();
}

void TDocFactForm::MostrarNomes() {
    MostrarEntidade();
    kv::FibDataSet* m = Tabelas->Master;
    kv::FibDataSet* o = Tabelas->Obras;
    // A new document may have no stored row yet and so count as empty, which is why being in edit
    // is accepted as well. Without that second test the works would show no name until the first
    // save.
    const QVariant obra =
        m->active() && (!m->isEmpty() || m->isEditing()) ? m->value(QStringLiteral("OBRA_ID")) : QVariant();
    // locate moves the Obras table to the document's works, and only a successful move lets NOME
    // be read. Works named "Ponte" give " Ponte"; no works, a closed table or an unknown ID give a
    // single space, so the name of the previous document does not remain.
    lblObraNome->setText(!obra.isNull() && o->active() && o->locate(QStringLiteral("ID"), obra)
                             ? QLatin1Char(' ') + Txt(o, "NOME")
                             : QStringLiteral(" "));
}
