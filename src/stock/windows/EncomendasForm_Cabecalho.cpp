// The order editor's header page: the sub-pages bound to the order's master, the
// statistics the database keeps, the user fields' captions of the company settings.
#include "stock/windows/EncomendasForm.h"

#include "core/forms/windows/TreePopupField.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"

#include <QComboBox>
#include <QGroupBox>
#include <QToolButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The page is created without a parent; addTab appends it and the tab widget owns it from then on,
// so callers only fill it and never delete it. The order of the calls is the order of the tabs.
QWidget* PaginaEncomenda(QTabWidget* tabs, const QString& titulo) {
    auto* w = new QWidget;
    tabs->addTab(w, titulo);
    return w;
}

// Describes the VAT table's columns without touching any data; LigarCabecalho joins it to MemIvas.
// A field that is not listed here falls under Others::Hidden, so a new one needs its own col call
// to be seen.
kv::ui::TGridView VistaIvasEncomenda() {
    kv::ui::TGridView v;
    v.others = kv::ui::TGridView::Others::Hidden;
    // Field names are plain ASCII, while captions carry accents and must be decoded as UTF-8; read
    // as Latin-1, "Incidência" would come out garbled.
    auto col = [&](const char* f, const char* c, int w) {
        kv::ui::TGridViewColumn x;
        x.field = QString::fromLatin1(f);
        x.caption = QString::fromUtf8(c);
        x.width = w;
        x.readOnly = true;
        v.add(x);
    };
    col("ID", "IVA", 40);
    col("Incidencia", "Incidência", 90);
    col("Valor", "Valor", 90);
    col("Incluido", "Incluído", 60);
    // Acts on the column added last, so it has to follow the "Incluido" call directly; a col call
    // placed between them would get the check box instead.
    v.columns.last().checkBox = true;
    col("Taxa", "Taxa", 60);
    col("Designacao", "Designação", 140);
    return v;
}

// The state of the order's satisfaction as the database keeps it (SITUACAO).
QString TextoSituacaoEncomenda(const QVariant& situacao) {
    // Tested before the switch because a null converts to 0, which would show "Nada satisfeito"
    // for an order that has no state at all.
    if (situacao.isNull()) return {};
    switch (situacao.toInt()) {
    case 0:
        return QStringLiteral("Nada satisfeito");
    case 1:
        return QStringLiteral("Parcialmente satisfeito");
    case 2:
        return QStringLiteral("Totalmente satisfeito");
    // A number outside 0 to 2, such as 3, gives an empty text and not a wrong state.
    default:
        return {};
    }
}

} // namespace

// Builds the widgets only and reads no table. MasterBinder must already exist, as the pages bind
// their fields to it. What needs Tabelas waits for LigarCabecalho, and what is not bound to a
// field is refreshed by MostrarCabecalhoEncomenda.
void TEncomendasForm::CriarCabecalho() {
    kv::ui::TDataBinder& b = *MasterBinder;
    using kv::ui::TRecordLayout;
    // Passing tsCabecalho installs the layout on it. A widget takes a single layout, so this
    // method is meant to run once per form.
    auto* cab = new QHBoxLayout(tsCabecalho);
    AcrescentarNavegacaoChaves();
    // " Entidade ": the billing address of the entity and the delivery address.
    QGroupBox* entidade = CriarQuadroEntidade(QStringLiteral(" Entidade "));
    cab->addWidget(entidade);

    pcMain_Header = new QTabWidget;
    pcMain_Header->setObjectName(QStringLiteral("pcMain_Header"));
    // The stretch of 1 gives the spare width to the tabs; the entity box, added with none, does
    // not compete for it.
    cab->addWidget(pcMain_Header, 1);
    // A lookup with the clear option set. The three place fields use it, all over the same list,
    // while the plain lookups of this page are made without that option.
    auto comX = [&](TRecordLayout& g, const char* campo, const QString& titulo, const char* lista) {
        TLookupField::Options o;
        o.listName = QString::fromLatin1(lista);
        o.clear = true;
        g.lookupField(QString::fromLatin1(campo), titulo, o);
    };
    {
        QWidget* p = PaginaEncomenda(pcMain_Header, QStringLiteral("Geral"));
        auto* v = new QVBoxLayout(p);
        // The fields get a widget of their own so that they and the statistics box can be stacked
        // in the page's vertical layout.
        auto* campos = new QWidget;
        TRecordLayout g(campos, b, 2);
        g.lookup(QStringLiteral("VENDEDOR_ID"), QStringLiteral("Vendedor:"), QString::fromLatin1(kListaVendedores));
        // The rubric's tree is filled when the tables are there (LigarCabecalho).
        m_rubricaHolder = new QWidget;
        m_rubricaHolder->setObjectName(QStringLiteral("RubricaHolder"));
        g.add(m_rubricaHolder, QString::fromUtf8("Rúbrica:"));
        comX(g, "LOCAL_DESCARGA", QStringLiteral("Local de Descarga:"), kListaLocais);
        comX(g, "LOCAL_CARGA", QStringLiteral("Local de Carga:"), kListaLocais);
        comX(g, "EXPEDICAO", QString::fromUtf8("Expedição:"), kListaLocais);
        g.date(QStringLiteral("DATA_ENTREGA"), QStringLiteral("Data de Entrega:"));
        v->addWidget(campos);
        // What the database counts of the order's lines: read-only.
        auto* estatisticas = new QGroupBox(QString::fromUtf8(" Estatísticas "));
        estatisticas->setObjectName(QStringLiteral("gbEstatisticas"));
        TRecordLayout e(estatisticas, b, 3);
        e.number(QStringLiteral("QTD_TOTAL"), QStringLiteral("Qtd. Total:"))->setReadOnly(true);
        e.newRow();
        e.number(QStringLiteral("QTD_SATISFEITA"), QStringLiteral("Qtd. Satisfeita:"))->setReadOnly(true);
        e.number(QStringLiteral("PER_SATISFEITA"), QStringLiteral("%"))->setReadOnly(true);
        e.newRow();
        e.number(QStringLiteral("QTD_PENDENTE"), QStringLiteral("Qtd. Pendente:"))->setReadOnly(true);
        e.number(QStringLiteral("PER_PENDENTE"), QStringLiteral("%"))->setReadOnly(true);
        e.newRow();
        // A plain label, not a bound field: SITUACAO is a number that must be turned into text
        // first. It changes only when MostrarCabecalhoEncomenda runs, so that has to be called
        // after the order is read again.
        lblSituacao = new QLabel;
        lblSituacao->setObjectName(QStringLiteral("lblSituacao"));
        e.add(lblSituacao, QStringLiteral("Estado da Encomenda:"), 2);
        e.finish();
        v->addWidget(estatisticas);
        // Takes the height left over, which keeps the fields and the statistics at the top of the
        // page.
        v->addStretch(1);
    }
    {
        TRecordLayout g(PaginaEncomenda(pcMain_Header, QString::fromUtf8(" Opções ")), b, 2);
        g.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        g.lookup(QStringLiteral("PRECO_VENDA"), QString::fromUtf8("Preço a Usar:"), QString::fromLatin1(kListaPrecos));
        g.lookup(QStringLiteral("COND_PAG_ID"), QStringLiteral("Cond. Pagamento:"), QString::fromLatin1(kListaCondPag));
        g.lookup(QStringLiteral("FORMA_PAG_ID"), QStringLiteral("Forma Pagamento:"),
                 QString::fromLatin1(kListaFormasPag));
        g.lookup(QStringLiteral("ARMAZEM_ID"), QString::fromUtf8("Armazém:"), QString::fromLatin1(kListaArmazensLinhas));
        g.newRow();
        // Enter in a discount recalculates every line completely, once the typed value is in.
        for (auto [campo, titulo] : {std::pair{"DESCONTO_FINAL", "Desconto Final:"},
                                     {"DESCONTO_FINANCEIRO", "Desconto Financeiro:"},
                                     {"DESCONTO_COMERCIAL", "Desconto Comercial:"}}) {
            QLineEdit* e = g.number(QString::fromLatin1(campo), QString::fromUtf8(titulo));
            connect(
                e, &QLineEdit::returnPressed, this,
                [this] {
                    // The call is queued, so the order may have changed state since Enter was
                    // pressed. The conditions are therefore tested here, when it runs, and
                    // Documento before it is used.
                    if (Documento && !Documento->IsWorking() && LinhasEditaveis()) RecalcularLinhas(true);
                },
                Qt::QueuedConnection);
        }
        g.finish();
    }
    {
        QWidget* p = PaginaEncomenda(pcMain_Header, QStringLiteral("Financeiro"));
        auto* h = new QHBoxLayout(p);
        auto* quadro = new QGroupBox(QStringLiteral(" Quadro do IVA "));
        auto* q = new QVBoxLayout(quadro);
        // The grid stays without data until LigarCabecalho assigns its view and MemIvas. Read-only
        // and without sorting, it shows the rows in the set's own order.
        IvasGrid = new kv::ui::TDBGrid;
        IvasGrid->setObjectName(QStringLiteral("IvasGrid"));
        IvasGrid->setReadOnly(true);
        IvasGrid->setSortingAllowed(false);
        q->addWidget(IvasGrid);
        h->addWidget(quadro, 1);
        auto* totais = new QGroupBox(QStringLiteral(" Totais do Documento "));
        totais->setObjectName(QStringLiteral("gbTotaisDocumento"));
        TRecordLayout t(totais, b, 2);
        // Each name yields two read-only fields, the amount and its "_BASE" companion: "T_IVA"
        // binds T_IVA and T_IVA_BASE, "TOTAL" binds TOTAL and TOTAL_BASE. A total added to this
        // list needs both fields in the master.
        for (auto [c, cap] : {std::pair{"T_ILIQUIDO", "TOTAL ILÍQUIDO:"},
                              {"T_DESCONTO", "DESCONTO:"},
                              {"T_DESCONTO_FINAL", "DESCONTO FINAL:"},
                              {"T_LIQUIDO", "TOTAL LÍQUIDO:"},
                              {"T_IVA", "TOTAL DE IVA:"},
                              {"TOTAL", "TOTAL:"}}) {
            t.number(QString::fromLatin1(c), QString::fromUtf8(cap))->setReadOnly(true);
            t.number(QString::fromLatin1(c) + QStringLiteral("_BASE"), QStringLiteral("Base:"))->setReadOnly(true);
        }
        // The profit's figures only for who may see them (their captions stay).
        for (auto [c, cap] : {std::pair{"T_CUSTO", "TOTAL DE CUSTOS:"}, {"T_LUCRO", "TOTAL DE MARGEM:"}}) {
            QLineEdit* valor = t.number(QString::fromLatin1(c), QString::fromUtf8(cap));
            valor->setReadOnly(true);
            // Gives the names "edT_CUSTO" and "edT_LUCRO", by which the two editors can be found
            // from outside.
            valor->setObjectName(QStringLiteral("ed") + QString::fromLatin1(c));
            // Kept so that MostrarCabecalhoEncomenda can show or hide the value alone; a profit
            // figure left out of this list would stay visible to every user.
            m_valoresLucro << valor;
            t.newRow();
        }
        t.finish();
        h->addWidget(totais, 1);
    }
    // These two receive the tab widget before "Diversos" is added, so the pages they append stand
    // between "Financeiro" and "Diversos".
    CriarCamposUtilizador(pcMain_Header, QStringLiteral("Campos do Utilizador"));
    CriarObservacoes(pcMain_Header);
    {
        TRecordLayout d(PaginaEncomenda(pcMain_Header, QStringLiteral("Diversos")), b, 2);
        d.text(QStringLiteral("MOEDA_ID"), QStringLiteral("Moeda:"));
        // The rate, the weight, the volume and the operator are shown but cannot be typed here; on
        // this page only the currency and the number of volumes are left open.
        d.number(QStringLiteral("CAMBIO"), QString::fromUtf8("Câmbio:"))->setReadOnly(true);
        d.number(QStringLiteral("NUMERO_VOLUMES"), QString::fromUtf8("Nº de Volumes:"));
        d.number(QStringLiteral("T_PESO"), QStringLiteral("Peso Total:"))->setReadOnly(true);
        d.number(QStringLiteral("T_VOLUME"), QStringLiteral("Volume Total:"))->setReadOnly(true);
        d.text(QStringLiteral("OPERADOR"), QStringLiteral("Operador:"))->setReadOnly(true);
        d.finish();
    }
}

// Second step, after CriarCabecalho and once Tabelas is set: both IvasGrid and Tabelas->Master are
// used without a test. Each call subscribes one more handler to the master's field changes, so it
// belongs once to each set of tables.
void TEncomendasForm::LigarCabecalho() {
    DefinirListasCabecalho();
    PrepararMoradasEntidade();
    // Found by object name among the form's descendants; if the label is renamed the pointer is
    // simply null, with no error at build time.
    lblTituloTotal = findChild<QLabel*>(QStringLiteral("lblTituloTotal"));
    // Made once and then kept, so a later call does not put a second tree into the same holder.
    if (m_rubricaHolder && !m_rubrica) m_rubrica = CriarArvoreRubricas(m_rubricaHolder);
    // What the user changes in the header: the base's reactions.
    kv::FibDataSet* m = Tabelas->Master;
    // The name goes on in upper case, so that CampoDoCabecalho can compare it whatever the case
    // the field was declared in.
    const auto id = m->onFieldChange.add([this](kv::Field& f) { CampoDoCabecalho(f.name().toUpper()); });
    // The handler captures this form, so it must be taken off before the form goes while the data
    // set lives on. The remover holds the data set and the id by value and undoes exactly this
    // subscription, even if Tabelas later points elsewhere.
    m_desligar << [m, id] { m->onFieldChange.remove(id); };
    kv::ui::AssignView(*IvasGrid, VistaIvasEncomenda(), Tabelas->MemIvas);
    // The captions of the user fields the company named.
    TitulosCamposUtilizador(QStringLiteral("E_"), QString());
}

// Refreshes what does not follow the master by itself. It may be called early: without tables it
// does nothing, and the tree and the label are tested as well.
void TEncomendasForm::MostrarCabecalhoEncomenda() {
    if (!Tabelas) return;
    MostrarEntidade();
    ActualizarTituloMoeda();
    if (m_rubrica) m_rubrica->Show();
    kv::FibDataSet* m = Tabelas->Master;
    // There is a record to read when the set is open and either has rows or is being edited. An
    // open but empty set in browse gives false, and SITUACAO is not read.
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    // An order still being inserted shows no state, even if SITUACAO already holds a value such as
    // 0.
    if (lblSituacao)
        lblSituacao->setText(linha && !EmInsercao() ? TextoSituacaoEncomenda(m->value(QStringLiteral("SITUACAO")))
                                                    : QString());
    // Set again at each refresh, so the fields follow the current value of _User_PVL. as_const
    // keeps the loop from detaching the shared list.
    for (QLineEdit* v : std::as_const(m_valoresLucro)) v->setVisible(_User_PVL);
}

// The key comes from the current row of Entidades, not from the order, so that set must already
// stand on the order's entity. Without a document, an entity or an open set a null key is passed.
// Tabelas must exist.
void TEncomendasForm::MostrarMoradasDaEncomenda() {
    kv::DataSet* e = Tabelas->Entidades;
    AbrirMoradasEntidade(Documento && !Documento->Entidade().isNull() && e->active() ? e->value(QStringLiteral("PK"))
                                                                                     : QVariant());
    MostrarMoradaEntrega();
}

// True means there is nothing to object to, which includes the cases that cannot be decided: no
// tables, no document, no customer, or a customer not found.
bool TEncomendasForm::CheckCCBloqueada(bool AShowMsg) {
    // An order of a customer whose account is blocked is only warned of: the save's own
    // check is the engine's.
    if (!ModoClientes || !Tabelas || !Documento) return true;
    const QVariant id = Tabelas->Master->value(QStringLiteral("ENTIDADE_ID"));
    // A null or negative id, such as -1, names no customer to look up; 0 still goes on to the
    // lookup.
    if (id.isNull() || id.toLongLong() < 0) return true;
    kv::DataSet* e = Tabelas->Entidades;
    // The order matters: LocateEntidade has to find the customer before CC_BLOQUEADA is read from
    // the current row. A null flag converts to false and counts as not blocked.
    if (!e || !e->active() || !Documento->LocateEntidade(id) || !e->value(QStringLiteral("CC_BLOQUEADA")).toBool())
        return true;
    // The parameter decides only whether the user is told; a blocked account returns false either
    // way.
    if (AShowMsg)
        kv::ValidationBox(QString::fromUtf8("Informação"),
                          {QString::fromUtf8("- O cliente indicado tem a conta corrente bloqueada!")},
                          QString::fromUtf8("Atenção às seguintes situações:"));
    return false;
}
