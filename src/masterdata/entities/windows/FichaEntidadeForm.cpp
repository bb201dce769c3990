/*
 * Builds the record window that customers and suppliers share; m_cliente, taken from the record's
 * profile, picks the captions, fields and pages for each kind. The constructor binds the controls
 * to the record's data sets and hangs handlers on the main one, which keep the linked entity's
 * name, the credit-block days and the ageing table in step with the current row. OpenData
 * registers the look-up lists before the base class opens the data, and SetupView applies rights
 * and user captions. Buttons and menu commands run the methods at the end: pickers, the VAT check,
 * and vCard and Excel transfer.
 */
#include "masterdata/entities/windows/FichaEntidadeForm.h"

#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/OpenUrl.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/AnaliseEntidade.h"
#include "masterdata/entities/engine/FichaEntidade.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "masterdata/entities/engine/Vies.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "masterdata/trees/windows/RubricasSearchForm.h"
#include "masterdata/vcard/engine/EntidadeVCard.h"
#include "masterdata/vcard/windows/VCardDlg.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/BarChart.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Opener = void (*)(kv::DataSet*);

// The currencies live in the general database.
// The currencies, filled by LerListaMoedas.
const char* const kListaMoedasEntidade = "ENT_MOEDAS";

// Turns the C literals used for field names, list names and captions into QString, reading them as
// UTF-8.
QString L(const char* s) {
    return QString::fromUtf8(s);
}

// The gate that the pickers pass before writing to a field. The test for an open data set comes
// first, so isEditing() is not asked of a closed one.
bool Editando(const kv::DataSet& ds) {
    return ds.active() && ds.isEditing();
}

// A card of a person: the name in bold, the profession and the telephones under it.
class TCartaoPessoaDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Room for four text lines and 12 pixels: with a font height of 15 this is 4 * 15 + 12 = 72.
    // The three lines painted end 2 + 4 + 3 * 15 = 51 pixels down, and the rest is margin. The
    // fixed width keeps the cards in even columns; longer texts are cut with an ellipsis.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {220, option.fontMetrics.height() * 4 + 12};
    }
    // Takes the values from the data set behind the model, by row number, and not from the model's
    // roles. It therefore paints nothing for another kind of model or for a closed data set.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = qobject_cast<const kv::DataSetModel*>(index.model());
        const kv::DataSet* ds = model ? model->dataSet() : nullptr;
        if (!ds || !ds->active()) return;
        auto valor = [&](const char* campo) {
            // A field that the data set does not have gives an empty text, so the card is still
            // drawn.
            const int f = ds->fieldIndex(QLatin1String(campo));
            return f < 0 ? QString() : ds->displayValue(index.row(), f).toString();
        };
        // The view uses one painter for its items, so the pen, brush and font changed here are put
        // back by restore() at the end.
        p->save();
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        p->setPen(option.palette.color(QPalette::Mid));
        p->setBrush(option.state & QStyle::State_Selected ? option.palette.highlight()
                                                          : option.palette.base());
        p->drawRoundedRect(r, 4, 4);
        p->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        QFont negrito = option.font;
        negrito.setBold(true);
        const int h = option.fontMetrics.height();
        QRect linha = r.adjusted(6, 4, -6, 0);
        linha.setHeight(h);
        p->setFont(negrito);
        p->drawText(linha, Qt::AlignLeft | Qt::AlignVCenter,
                    option.fontMetrics.elidedText(valor("NOME"), Qt::ElideRight, linha.width()));
        p->setFont(option.font);
        // The second line is the profession, the third the telephones. The filter keeps a
        // telephone with at least one sign that is not a blank: "123" and "456" give "123 / 456",
        // while "123" and an empty one give "123" without a stray slash.
        for (const QString& texto :
             {valor("NOME_PROFISSAO"), (QStringList{valor("TELEFONE1"), valor("TELEFONE2")}
                                            .filter(QRegularExpression(QStringLiteral("\\S")))
                                            .join(QStringLiteral(" / ")))}) {
            // The line moves down before each text, whether or not the text is empty, so the
            // telephones keep their place on cards without a profession.
            linha.translate(0, h);
            p->drawText(linha, Qt::AlignLeft | Qt::AlignVCenter,
                        option.fontMetrics.elidedText(texto, Qt::ElideRight, linha.width()));
        }
        p->restore();
    }
};

} // namespace

// The profile's cartoes flag decides between customer and supplier. m_cliente is set once here and
// then steers the layout below as well as the pickers and captions used later.
TFichaEntidadeForm::TFichaEntidadeForm(TMyDM& dm, kv::TFichaEntidade* dados, QWidget* parent)
    : TContentBaseForm(dm, parent), m_dados(dados), m_cliente(dados->Perfil().cartoes) {
    // The derived class creates the record before this window exists, so it cannot give it a
    // parent. From here on the window owns the record and deletes it with itself.
    m_dados->setParent(this);
    setWindowTitle(m_cliente ? QStringLiteral("Clientes (Ficha de Clientes)")
                             : QStringLiteral("Fornecedores (Ficha de Fornecedores)"));
    setToolTip(m_cliente ? QStringLiteral("Ficha de Clientes") : QStringLiteral("Ficha de Fornecedores"));
    // The profile's menu number is also the key under which ImportarExcel asks for the create
    // right, so the rights follow the kind of entity.
    HelpContext = m_dados->Perfil().menu;
    UseRecord(*m_dados);
    kv::ui::TDataBinder& b = *Binder();

    auto* raiz = new QVBoxLayout(tsIdentificacao);
    auto* topo = new QWidget;
    kv::ui::TRecordLayout id(topo, b, 3);
    id.text(QStringLiteral("ID"), QString::fromUtf8("Código"))->setReadOnly(true);
    id.text(QStringLiteral("NOME"), QStringLiteral("Nome"));
    id.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo?"));
    id.finish();
    raiz->addWidget(topo);
    pcID = new QTabWidget;
    pcID->setObjectName(QStringLiteral("pcID"));
    raiz->addWidget(pcID, 1);

    // A look-up with its buttons: "X" (clear) unless only "#", "#" opens the table.
    auto campo = [&](kv::ui::TRecordLayout& l, const char* field, const QString& caption, const char* lista,
                     Opener abrir, bool limpar) {
        TLookupField::Options o;
        o.listName = L(lista);
        o.clear = limpar;
        // The opener is copied into the lambda because the button is pressed long after the
        // constructor's locals are gone. It is called without a data set.
        if (abrir) o.openTable = [abrir] { abrir(nullptr); };
        auto* f = l.lookupField(L(field), caption, o);
        // Campo() searches this list, so a look-up made without campo must be added to it
        // separately to be found.
        m_campos << f;
        return f;
    };
    // A text box with a button at its right end.
    auto comBotao = [&](kv::ui::TRecordLayout& l, const char* field, const QString& caption,
                        const QString& text, const QString& name,
                        auto run) { return l.textWithButton(L(field), caption, text, name, run); };

    // ---- "Geral": the address, the commercial block, and the sub-pages
    auto* geral = new QWidget;
    pcID->addTab(geral, QStringLiteral("Geral"));
    auto* gl = new QVBoxLayout(geral);
    auto* cimaW = new QWidget;
    auto* cima = new QHBoxLayout(cimaW);
    cima->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(cimaW);

    auto* endereco = new QGroupBox(QString::fromUtf8(" Endereço "));
    kv::ui::TRecordLayout e(endereco, b, 2);
    e.memo(QStringLiteral("MORADA"), QStringLiteral("Morada:"))->setMaximumHeight(54);
    e.text(QStringLiteral("CODPOSTAL"), QString::fromUtf8("Código Postal:"));
    e.text(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade:"));
    e.text(QStringLiteral("DISTRITO"), QStringLiteral("Distrito:"));
    // The country passes false and so has no "X"; the same holds for payment conditions, payment
    // form and currency further down.
    campo(e, "PAIS", QString::fromUtf8("País:"), "ENT_PAISES", &AbrirTabelaPaises, false);
    // The box is kept because EnviarEmail reads the text from it, as AbrirWeb does from edWeb.
    // Both therefore work on what is typed at that moment, even before it is posted.
    edEmail = comBotao(e, "EMAIL", QStringLiteral("E-Mail:"), QStringLiteral("@"), QStringLiteral("btnEmail"),
                       [this] { EnviarEmail(); });
    edWeb = comBotao(e, "WEB", QStringLiteral("Web:"), QStringLiteral("www"), QStringLiteral("btnWeb"),
                     [this] { AbrirWeb(); });
    e.finish();
    cima->addWidget(endereco, 3);

    auto* bloco = new QTabWidget;
    bloco->setObjectName(QStringLiteral("pcComercial"));
    auto* comercial = new QWidget;
    bloco->addTab(comercial, QStringLiteral("Comercial"));
    kv::ui::TRecordLayout c(comercial, b, 1);
    // The call gives back the text box, not its button, so the tooltip is set by finding the
    // button among the parent's children by name. The name appears twice and must be the same in
    // both places, or findChild returns null.
    comBotao(c, "NIF", QStringLiteral("Contribuinte:"), QStringLiteral("!"), QStringLiteral("btnValidarNIF"),
             [this] { ValidarNIF(); })
        ->parentWidget()
        ->findChild<QToolButton*>(QStringLiteral("btnValidarNIF"))
        ->setToolTip(m_cliente ? QStringLiteral("Validar NIF.") : QStringLiteral("Validar NIF"));
    if (m_cliente)
        c.lookup(QStringLiteral("PRECO_VENDA"), QString::fromUtf8("Preço de Venda:"),
                 QStringLiteral("EditRepository_Precos"));
    campo(c, "COND_PAG_ID", QString::fromUtf8("Condições de Pagamento:"), "ENT_COND_PAG",
          &AbrirTabelaCondicoesPagamento, false);
    campo(c, "FORMA_PAG_ID", QStringLiteral("Forma de Pagamento:"), "ENT_FORMAS_PAG",
          &AbrirTabelaFormasPagamento, false);
    campo(c, "MOEDA_ID", QString::fromUtf8("Moeda para Facturação:"), kListaMoedasEntidade,
          &AbrirTabelaMoedas, false);
    campo(c, "REGIAO_ID", QString::fromUtf8("Região:"), "ENT_REGIOES", &AbrirTabelaRegioes, true);
    c.number(QStringLiteral("DESCONTO"), QStringLiteral("Desconto Habitual:"));
    c.number(QStringLiteral("RETENCAO"),
             m_cliente ? QString::fromUtf8("Retenção na Fonte:") : QString::fromUtf8("Retenção:"));
    if (!m_cliente)
        c.text(QStringLiteral("NUM_CLIENTE"), QString::fromUtf8("Nº de Cliente:"))
            ->setToolTip(QString::fromUtf8("Nº de Cliente neste Fornecedor"));
    c.finish();
    auto* contactos = new QWidget;
    bloco->addTab(contactos, QStringLiteral("Contactos"));
    kv::ui::TRecordLayout t(contactos, b, 1);
    t.text(QStringLiteral("CONTACTO"), QStringLiteral("Contacto:"), false);
    for (int i = 1; i <= 5; ++i) {
        // The number, and its type beside it.
        auto* linha = new QWidget;
        auto* lh = new QHBoxLayout(linha);
        lh->setContentsMargins(0, 0, 0, 0);
        auto* numero = new QLineEdit;
        numero->setObjectName(QStringLiteral("edTELEFONE%1").arg(i));
        b.bind(numero, QStringLiteral("TELEFONE%1").arg(i));
        lh->addWidget(numero, 3);
        // The field name is put together from the row number: i = 2 gives "TELEFONE2_TIPO". The
        // byte array lives through the whole turn of the loop, so the pointers taken from it below
        // stay valid.
        const QByteArray tipo = QByteArray("TELEFONE") + QByteArray::number(i) + "_TIPO";
        TLookupField::Options o;
        o.listName = QStringLiteral("ENT_TIPOS_TELEFONE");
        o.clear = false;
        o.openTable = [] { AbrirTabelaTiposTelefones(nullptr); };
        // Made directly and not through campo, because the number and its type share one row. The
        // list m_campos has to be filled by hand here, so that Campo("TELEFONE2_TIPO") finds the
        // box.
        auto* f = new TLookupField(b, L(tipo.constData()), o);
        f->setObjectName(QStringLiteral("lf") + L(tipo.constData()));
        m_campos << f;
        lh->addWidget(f, 2);
        t.add(linha, QStringLiteral("Telefone %1:").arg(i));
    }
    t.finish();
    cima->addWidget(bloco, 2);

    pcGeral = new QTabWidget;
    pcGeral->setObjectName(QStringLiteral("pcGeral"));
    gl->addWidget(pcGeral, 1);

    auto* diversos = new QWidget;
    pcGeral->addTab(diversos, QStringLiteral("Diversos"));
    auto* dl = new QHBoxLayout(diversos);
    auto* divEsq = new QWidget;
    kv::ui::TRecordLayout d(divEsq, b, 2);
    // The same field can mean different things for the two kinds. For a customer ACTIVIDADE_ID is
    // a category from ENT_ACTIVIDADES, and the CAE code has a field of its own, CAE_ID. Code that
    // reads ACTIVIDADE_ID must know which kind of entity it has.
    if (m_cliente) {
        campo(d, "TIPO", QStringLiteral("Tipo de Cliente:"), "ENT_TIPOS_ENTIDADE", &AbrirTabelaTiposEntidades,
              true);
        campo(d, "IDIOMA_ID", QStringLiteral("Idioma:"), "ENT_IDIOMAS", &AbrirTabelaIdiomas, true);
        campo(d, "EXPEDICAO_ID", QString::fromUtf8("Expedição:"), "ENT_LOCAIS", &AbrirTabelaLocais, true);
        campo(d, "VENDEDOR_ID", QStringLiteral("Vendedor:"), "ENT_VENDEDORES", &AbrirTabelaVendedores, true);
        campo(d, "CAE_ID", QStringLiteral("CAE:"), "ENT_CAE", &AbrirTabelaCAE, true);
        campo(d, "ACTIVIDADE_ID", QStringLiteral("Categoria:"), "ENT_ACTIVIDADES",
              &AbrirTabelaActividadesEntidades, true);
        campo(d, "PROFISSAO_ID", QString::fromUtf8("Profissão:"), "ENT_PROFISSOES", &AbrirTabelaProfissoes,
              true);
        campo(d, "FONTE_ID", QStringLiteral("Origem do Cliente:"), "ENT_FONTES", &AbrirTabelaCrmFontes, true);
        campo(d, "CAMPANHA_ID", QStringLiteral("Campanha:"), "ENT_CAMPANHAS", &AbrirTabelaCrmCampanhas, true);
    } else {
        // A supplier's activity is its CAE code.
        campo(d, "ACTIVIDADE_ID", QStringLiteral("CAE:"), "ENT_CAE", &AbrirTabelaCAE, true);
        campo(d, "TIPO", QStringLiteral("Tipo:"), "ENT_TIPOS_ENTIDADE", &AbrirTabelaTiposEntidades, true);
        campo(d, "EXPEDICAO_ID", QString::fromUtf8("Expedição:"), "ENT_LOCAIS", &AbrirTabelaLocais, true);
        campo(d, "IDIOMA_ID", QStringLiteral("Idioma:"), "ENT_IDIOMAS", &AbrirTabelaIdiomas, true);
    }
    {
        // "Ligado a:": the other entity's number, its name beside it. A supplier's number
        // may be typed; the name follows it.
        auto* ligado = new QWidget;
        auto* ll = new QHBoxLayout(ligado);
        ll->setContentsMargins(0, 0, 0, 0);
        auto* numero = new QLineEdit;
        numero->setObjectName(QStringLiteral("edLIGADOA_ID"));
        // A customer's link is set through the picker and not typed, which is why it needs the "X"
        // button to be removed.
        numero->setReadOnly(m_cliente);
        numero->setMaximumWidth(90);
        b.bind(numero, QStringLiteral("LIGADOA_ID"));
        TLookupField::Options o;
        // Hands over the number box made above as the editor, so its name, width and read-only
        // state are the ones set here.
        o.editor = numero;
        o.clear = false;
        auto* f = new TLookupField(b, QStringLiteral("LIGADOA_ID"), o);
        f->setObjectName(QStringLiteral("lfLIGADOA_ID"));
        auto* procurar = new QToolButton;
        procurar->setText(QString::fromUtf8("…"));
        procurar->setObjectName(QStringLiteral("btnLigadoAProcurar"));
        connect(procurar, &QToolButton::clicked, this, [this] { PesquisarLigadoA(); });
        auto* limpar = new QToolButton;
        limpar->setText(QStringLiteral("X"));
        limpar->setObjectName(QStringLiteral("btnLigadoALimpar"));
        connect(limpar, &QToolButton::clicked, this, [this] { LimparLigadoA(); });
        // The label is not bound to a field: ShowLigadoA writes the name into it whenever the
        // number or the current row changes.
        lblLigadoA = new QLabel;
        lblLigadoA->setObjectName(QStringLiteral("lblLigadoA"));
        ll->addWidget(f);
        ll->addWidget(procurar);
        ll->addWidget(limpar);
        // Comes after addWidget, when the button already has a parent. Showing a widget without a
        // parent would open it as a window of its own. A supplier does not need the button, since
        // the number can be deleted in the box.
        limpar->setVisible(m_cliente);
        ll->addWidget(lblLigadoA, 1);
        d.add(ligado, m_cliente ? QStringLiteral("Ligado a:") : QStringLiteral("Ligado ao Fornecedor"), 2);
        // This box is kept in its own member and not in m_campos, so Campo("LIGADOA_ID") returns
        // null.
        m_ligadoA = f;
    }
    d.finish();
    dl->addWidget(divEsq, 3);
    auto* divDir = new QVBoxLayout;
    if (m_cliente) {
        auto* bi = new QGroupBox(QStringLiteral(" Bilhete de Identidade "));
        kv::ui::TRecordLayout bil(bi, b, 1);
        bil.text(QStringLiteral("BI"), QString::fromUtf8("Número:"));
        bil.date(QStringLiteral("BI_DATA"), QString::fromUtf8("Data de Emissão:"));
        bil.text(QStringLiteral("BI_ARQUIVO"), QStringLiteral("Arquivo:"));
        bil.finish();
        divDir->addWidget(bi);
    }
    auto* isencoes = new QGroupBox(QString::fromUtf8(" Isenções "));
    kv::ui::TRecordLayout is(isencoes, b, 1);
    is.check(QStringLiteral("ISENTO_IVA"), QStringLiteral("Isento de Iva."));
    is.check(QStringLiteral("ISENTO_TAXAS"), QStringLiteral("Isento de Taxas."));
    is.finish();
    divDir->addWidget(isencoes);
    if (m_cliente) {
        auto* aniv = new QWidget;
        kv::ui::TRecordLayout an(aniv, b, 1);
        an.date(QStringLiteral("ANIVERSARIO"), QStringLiteral("Data de Aniversário:"));
        an.finish();
        divDir->addWidget(aniv);
    }
    divDir->addStretch(1);
    dl->addLayout(divDir, 2);

    auto* cc = new QWidget;
    pcGeral->addTab(cc, QStringLiteral("Conta Corrente"));
    auto* ccl = new QHBoxLayout(cc);
    auto* contas = new QGroupBox(QStringLiteral(" Contas Correntes "));
    kv::ui::TRecordLayout ct(contas, b, 1);
    ct.number(QStringLiteral("CC_PLAFOND"), QStringLiteral("Limite de Crédito:"));
    if (m_cliente) {
        // The three credit-block controls are made for customers alone. OpenData, SetupView and
        // ActualizarDias test their pointers before using them. The kind and the days are made
        // together, so a test of edDiasBloqueio also covers icbTipoBloqueio.
        icbTipoBloqueio =
            ct.lookup(QStringLiteral("CC_TIPO_BLOQUEIO"), QString::fromUtf8("Bloqueio de Crédito:"),
                      QStringLiteral("EditRepository_CCTipoBloqueio"));
        icbTipoBloqueio->setObjectName(QStringLiteral("icbCC_TIPO_BLOQUEIO"));
        edDiasBloqueio = ct.number(QStringLiteral("CC_BLOQUEIO_DIAS"), QString::fromUtf8("Nº de Dias:"));
        edDiasBloqueio->setObjectName(QStringLiteral("edCC_BLOQUEIO_DIAS"));
        cbBloqueada = ct.check(QStringLiteral("CC_BLOQUEADA"), QStringLiteral("FACTURAÇÃO BLOQUEADA!!!"));
        cbBloqueada->setObjectName(QStringLiteral("cbCC_BLOQUEADA"));
    }
    ct.finish();
    auto* ccv = new QVBoxLayout;
    ccv->addWidget(contas);
    ccv->addStretch(1);
    ccl->addLayout(ccv);
    // "RESUMO FINANCEIRO": what falls due and what is overdue, by band of days.
    auto* resumo = new QVBoxLayout;
    auto* titulo = new QLabel(QStringLiteral("RESUMO FINANCEIRO"));
    titulo->setAlignment(Qt::AlignCenter);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    resumo->addWidget(titulo);
    auto* dias = new QLabel(QStringLiteral("DIAS"));
    dias->setAlignment(Qt::AlignCenter);
    resumo->addWidget(dias);
    // One column for each band of days and a last one, at index kBandas, for the total.
    // MostrarResumo writes to these fixed positions: row 0 what falls due, row 1 what is overdue,
    // row 2 the sum.
    tblResumo = new QTableWidget(3, kv::TResumoFinanceiro::kBandas + 1);
    tblResumo->setObjectName(QStringLiteral("tblResumo"));
    // BandasResumoFinanceiro() has to give one label for each band; with fewer, "TOTAL" would
    // stand over the wrong column.
    tblResumo->setHorizontalHeaderLabels(kv::BandasResumoFinanceiro() + QStringList{QStringLiteral("TOTAL")});
    tblResumo->setVerticalHeaderLabels(
        {QStringLiteral("A VENCER"), QStringLiteral("VENCIDOS"), QStringLiteral("TOTAL")});
    tblResumo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblResumo->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tblResumo->setMinimumWidth(620);
    tblResumo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tblResumo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Just high enough for the header, three rows and the frame above and below: a header of 24,
    // rows of 30 and a frame of 1 give 24 + 90 + 2 = 116. As the scroll bars are switched off, a
    // fourth row would be cut off unless the 3 changes too.
    tblResumo->setMaximumHeight(tblResumo->horizontalHeader()->sizeHint().height() +
                                3 * tblResumo->verticalHeader()->defaultSectionSize() +
                                2 * tblResumo->frameWidth());
    resumo->addWidget(tblResumo);
    resumo->addStretch(1);
    ccl->addLayout(resumo, 1);
    // Fills the cells with the figures of a fresh TResumoFinanceiro. The page is stored in
    // m_paginaResumo further down, and until then MostrarResumo does not ask the record for
    // figures.
    MostrarResumo();
    // The days box locks or unlocks as soon as another kind of block is chosen, without waiting
    // for the row to be posted.
    if (icbTipoBloqueio)
        connect(icbTipoBloqueio, &QComboBox::currentIndexChanged, this, [this] { ActualizarDias(); });

    auto* banco = new QWidget;
    pcGeral->addTab(banco, QString::fromUtf8("Informação Bancária"));
    kv::ui::TRecordLayout bk(banco, b, 2);
    bk.lookup(QStringLiteral("BK_BANCO_ID"), QStringLiteral("Banco:"), QStringLiteral("ENT_BANCOS"));
    bk.text(QStringLiteral("BK_BALCAO"), QString::fromUtf8("Balcão:"));
    bk.text(QStringLiteral("BK_CONTA"), QString::fromUtf8("Nº de Conta"));
    bk.text(QStringLiteral("BK_NIB"), QStringLiteral("NIB:"));
    bk.text(QStringLiteral("BK_IBAN"), QStringLiteral("IBAN:"));
    bk.text(QStringLiteral("BK_CONTACTO"), QStringLiteral("Gestor de Conta:"));
    bk.text(QStringLiteral("BK_TELEFONE"), QString::fromUtf8("Nº de Telefone:"));
    bk.memo(QStringLiteral("BK_DIVERSOS"), QStringLiteral("Diversos:"));
    bk.finish();
    // Suppliers get two more memo pages. The object name comes from the field: ALVARA_OBS gives
    // "meALVARA_OBS" on the page "Alvará".
    if (!m_cliente)
        for (auto [campoMemo, pagina] :
             {std::pair{"ALVARA_OBS", "Alvará"}, std::pair{"SEGURO_OBS", "Seguro"}}) {
            auto* memo = new QPlainTextEdit;
            memo->setObjectName(QStringLiteral("me") + L(campoMemo));
            b.bind(memo, L(campoMemo));
            pcGeral->addTab(memo, QString::fromUtf8(pagina));
        }

    using C = kv::ui::TGridViewColumn;
    kv::ui::TGridView vContactos;
    vContactos.keyField = QStringLiteral("ID");
    // OBS is read-only in its cell because its text is changed in the memo window behind the "…"
    // button. The telephone types are named TEL1TIPO to TEL4TIPO here, unlike TELEFONE1_TIPO and
    // its fellows in the entity itself.
    vContactos.columns = {
        C{.field = L("DEPARTAMENTO_ID"),
          .caption = m_cliente ? L("Departamento") : L("DEPARTAMENTO"),
          .lookup = L("ENT_DEPARTAMENTOS")},
        C{.field = L("NOME"), .caption = L("Nome"), .width = 160},
        C{.field = L("EMAIL"), .caption = L("Email"), .width = 150},
        C{.field = L("TEL1TIPO"), .caption = L("Tipo Telefone 1"), .lookup = L("ENT_TIPOS_TELEFONE")},
        C{.field = L("TELEFONE1"), .caption = L("Telefone 1")},
        C{.field = L("TEL2TIPO"), .caption = L("Tipo Telefone 2"), .lookup = L("ENT_TIPOS_TELEFONE")},
        C{.field = L("TELEFONE2"), .caption = L("Telefone 2")},
        C{.field = L("BI"), .caption = QString::fromUtf8("BI Número")},
        C{.field = L("BI_DATA"), .caption = L("BI Data")},
        C{.field = L("BI_ARQUIVO"), .caption = L("BI Arquivo")},
        C{.field = L("NIF"), .caption = L("NIF")},
        C{.field = L("MORADA"), .caption = L("Morada"), .width = 160},
        C{.field = L("OBS"),
          .caption = m_cliente ? QString::fromUtf8("Observação") : QString::fromUtf8("OBSERVAÇÕES"),
          .readOnly = true,
          .buttons = {QString::fromUtf8("…")}},
        C{.field = L("TEL3TIPO"), .caption = L("Tipo Telefone 3"), .lookup = L("ENT_TIPOS_TELEFONE")},
        C{.field = L("TELEFONE3"), .caption = L("Telefone 3")},
        C{.field = L("TEL4TIPO"), .caption = L("Tipo Telefone 4"), .lookup = L("ENT_TIPOS_TELEFONE")},
        C{.field = L("TELEFONE4"), .caption = L("Telefone 4")},
    };
    ContactosGrid =
        AddSatellitePage(QStringLiteral("Contactos"), QStringLiteral("Contactos"), vContactos, pcGeral);
    // The signal tells which column's button was pressed, so the handler has to compare the field
    // name. A button added to another column does nothing until it gets its own branch here.
    connect(ContactosGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
        if (field.compare(QLatin1String("OBS"), Qt::CaseInsensitive) == 0) ObservacaoContacto();
    });

    kv::ui::TGridView vMoradas;
    vMoradas.keyField = QStringLiteral("ID");
    vMoradas.columns = {
        C{.field = L("DESIGNACAO"), .caption = QString::fromUtf8("DESIGNAÇÃO"), .width = 160},
        C{.field = L("MORADA"), .caption = L("MORADA"), .width = 220},
        C{.field = L("CODPOSTAL"), .caption = QString::fromUtf8("CÓDIGO POSTAL")},
        C{.field = L("LOCALIDADE"), .caption = L("LOCALIDADE")},
        C{.field = L("DISTRITO"), .caption = L("DISTRITO")},
        C{.field = L("PAIS"),
          .caption = QString::fromUtf8("PAÍS"),
          .lookup = L("ENT_PAISES"),
          .buttons = {L("#")}},
    };
    MoradasGrid =
        AddSatellitePage(QStringLiteral("Moradas"), QStringLiteral("Moradas Adicionais"), vMoradas, pcGeral);
    // Opens the table of countries without a data set, so the handler itself writes nothing into
    // the address row.
    connect(MoradasGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [](const QString& field, int) {
        if (field.compare(QLatin1String("PAIS"), Qt::CaseInsensitive) == 0) AbrirTabelaPaises(nullptr);
    });

    auto* obs = new QPlainTextEdit;
    obs->setObjectName(QStringLiteral("meOBS"));
    b.bind(obs, QStringLiteral("OBS"));
    pcGeral->addTab(obs, QString::fromUtf8("Observações"));

    // The names passed here must match those that ShowUserFieldCaptions puts together, or a box
    // would be left without the caption set for it.
    AddUserFieldsPage(pcGeral,
                      {L("USER1N"), L("USER2N"), L("USER3N"), L("USER1D"), L("USER2D"), L("USER3D"),
                       L("USER1C"), L("USER2C"), L("USER3C"), L("USER4C"), L("USER5C"), L("USER6C")},
                      6);

    if (m_cliente) {
        // "Cartão Cliente": the cards, and under the current one the names printed on it.
        auto* cartoes = new QWidget;
        cartoes->setObjectName(QStringLiteral("tsCartoes"));
        auto* cl = new QVBoxLayout(cartoes);
        pcGeral->addTab(cartoes, QString::fromUtf8("Cartão Cliente"));
        kv::ui::TGridView vCartoes;
        vCartoes.keyField = QStringLiteral("ID");
        // The card number can be typed or made by the "#" button: buttonsEditable keeps the cell
        // open beside its button. Of the points columns, PONTOS_INICIAIS alone takes input; the
        // deducted, registered and available points are read-only.
        vCartoes.columns = {
            C{.field = L("NUMERO_CARTAO"),
              .caption = QString::fromUtf8("NUMERO DO CARTÃO"),
              .buttons = {L("#")},
              .buttonsEditable = true,
              .width = 150},
            C{.field = L("PROVISORIO"), .caption = QString::fromUtf8("PROVISÓRIO?"), .checkBox = true},
            C{.field = L("DATA_REGISTO"), .caption = L("DATA REGISTO"), .readOnly = true, .width = 140},
            C{.field = L("DATA_VALIDADE"), .caption = L("DATA VALIDADE")},
            C{.field = L("SEM_VALIDADE"), .caption = L("SEM VALIDADE?"), .checkBox = true},
            C{.field = L("PONTOS_INICIAIS"), .caption = L("PONTOS INICIAIS"), .width = 130},
            C{.field = L("PONTOS_DEDUZIDOS"),
              .caption = L("PONTOS DEDUZIDOS"),
              .readOnly = true,
              .width = 150},
            C{.field = L("PONTOS_REGISTADOS"),
              .caption = L("PONTOS REGISTADOS"),
              .readOnly = true,
              .width = 150},
            C{.field = L("PONTOS_DISPONIVEIS"),
              .caption = L("PONTOS ACTUAIS"),
              .readOnly = true,
              .width = 150},
            C{.field = L("INACTIVO"), .caption = L("INACTIVO?"), .checkBox = true},
            C{.field = L("OBS"), .caption = L("OBS"), .width = 160},
        };
        // Both grids are put into the layout cl in the order in which they are made, which places
        // the names below the cards.
        CartoesGrid =
            AddSatelliteGrid(QStringLiteral("Cartoes"), QString::fromUtf8("Cartão Cliente"), vCartoes, cl);
        connect(CartoesGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
            if (field.compare(QLatin1String("NUMERO_CARTAO"), Qt::CaseInsensitive) == 0) NumeroCartao();
        });
        kv::ui::TGridView vNomes;
        vNomes.keyField = QStringLiteral("ID");
        vNomes.columns = {
            C{.field = L("NOME_CARTAO"), .caption = QString::fromUtf8("NOME NO CARTAO"), .width = 300}};
        NomesGrid = AddSatelliteGrid(QStringLiteral("CartoesNomes"), QString::fromUtf8("Nomes no Cartão"),
                                     vNomes, cl);
        // Limits the height of the names, so that the spare room of the page goes to the cards
        // above.
        NomesGrid->setMaximumHeight(140);
    }

    kv::ui::TGridView vDescontos;
    vDescontos.keyField = QStringLiteral("ID");
    // Both families and the article are read-only cells, filled by the pickers behind their "…"
    // buttons. The brand is chosen from its list, and the three discounts are typed.
    vDescontos.columns = {
        C{.field = L("FAMILIA_ID"),
          .caption = QString::fromUtf8("1ª FAMÍLIA"),
          .readOnly = true,
          .buttons = {QString::fromUtf8("…")},
          .width = 120},
        C{.field = L("SUB_FAMILIA_ID"),
          .caption = QString::fromUtf8("2ª FAMÍLIA"),
          .readOnly = true,
          .buttons = {QString::fromUtf8("…")},
          .width = 120},
        C{.field = L("MARCA_PK"), .caption = L("MARCA"), .lookup = L("ENT_MARCAS"), .width = 140},
        C{.field = L("ARTIGO_ID"),
          .caption = L("ARTIGO"),
          .readOnly = true,
          .buttons = {QString::fromUtf8("…")},
          .width = 140},
        C{.field = L("DESCONTO_1"), .caption = L("DESCONTO 1 (%)"), .width = 120},
        C{.field = L("DESCONTO_2"), .caption = L("DESCONTO 2 (%)"), .width = 120},
        C{.field = L("DESCONTO_3"), .caption = L("DESCONTO 3 ($)"), .width = 120},
    };
    DescontosGrid =
        AddSatellitePage(QStringLiteral("Descontos"), QStringLiteral("Descontos"), vDescontos, pcGeral);
    // The number passed to DescontoFamilia selects the kind of search and also the field to fill:
    // 3 goes with FAMILIA_ID and 4 with SUB_FAMILIA_ID. The two must stay paired here and in that
    // method.
    connect(DescontosGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
        if (field.compare(QLatin1String("ARTIGO_ID"), Qt::CaseInsensitive) == 0)
            DescontoArtigo();
        else if (field.compare(QLatin1String("FAMILIA_ID"), Qt::CaseInsensitive) == 0)
            DescontoFamilia(3);
        else if (field.compare(QLatin1String("SUB_FAMILIA_ID"), Qt::CaseInsensitive) == 0)
            DescontoFamilia(4);
    });

    // ---- the record's other pages
    NotasGrid = AddSatellitePage(QStringLiteral("Notas"), QString::fromUtf8("Anotações"),
                                 GridViewRepositoryNotasBTV(), pcID);
    AddFolhaCalculoPage(pcID);
    AnexosGrid = AddSatellitePage(QStringLiteral("Anexos"), QStringLiteral("Anexos"),
                                  GridViewRepositoryAnexosBTV(), pcID);
    using G = kv::ui::GridSummary;
    if (!m_cliente) {
        // "Pessoal": the staff the supplier employs, as a list and as cards; read only.
        auto* pessoal = new QTabWidget;
        pessoal->setObjectName(QStringLiteral("pcPessoal"));
        pessoal->setTabPosition(QTabWidget::South);
        pcID->addTab(pessoal, QStringLiteral("Pessoal"));
        kv::ui::TGridView vPessoal;
        vPessoal.keyField = QStringLiteral("ID");
        vPessoal.filterRow = true;
        vPessoal.columns = {
            C{.field = L("ID"), .caption = QString::fromUtf8("Código"), .width = 60},
            C{.field = L("NOME"), .caption = L("Nome"), .width = 200},
            C{.field = L("NOME_PROFISSAO"), .caption = QString::fromUtf8("Profissão"), .width = 140},
            C{.field = L("TELEFONE1"), .caption = L("Telefone 1")},
            C{.field = L("TELEFONE2"), .caption = L("Telefone 2")},
            C{.field = L("NIF"), .caption = L("Contribuinte")},
            C{.field = L("NSS"), .caption = L("Segurança Social")},
            C{.field = L("BI"), .caption = L("BI")},
            C{.field = L("VALOR_HORA"), .caption = L("Valor Hora")},
            C{.field = L("LOCALIDADE"), .caption = L("Localidade"), .width = 120},
            C{.field = L("INACTIVO"), .caption = L("Inactivo?"), .checkBox = true},
        };
        PessoalGrid = AddAnalysisPage(QStringLiteral("Pessoal"), QStringLiteral("Lista"), vPessoal, pessoal);
        PessoalCartoes = new QListView;
        PessoalCartoes->setObjectName(QStringLiteral("PessoalCartoes"));
        // The cards look at the same data set as the list, through a model of their own, so the
        // staff needs no second data set. The model and the delegate are children of the view and
        // are deleted with it.
        PessoalCartoes->setModel(new kv::DataSetModel(&m_dados->Pessoal(), PessoalCartoes));
        PessoalCartoes->setItemDelegate(new TCartaoPessoaDelegate(PessoalCartoes));
        PessoalCartoes->setViewMode(QListView::IconMode);
        PessoalCartoes->setFlow(QListView::LeftToRight);
        PessoalCartoes->setWrapping(true);
        PessoalCartoes->setResizeMode(QListView::Adjust);
        // Static keeps the user from dragging cards about; together with Adjust above, the cards
        // are laid out again when the window changes size.
        PessoalCartoes->setMovement(QListView::Static);
        PessoalCartoes->setSpacing(4);
        PessoalCartoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
        pessoal->addTab(PessoalCartoes, QString::fromUtf8("Cartões"));
        // Ties the card page to the "Pessoal" data, so that the staff is read even when the cards
        // are looked at before the list.
        ActivateWhenShown(PessoalCartoes, QStringLiteral("Pessoal"));
    }
    AddPaginaOrcamentos();
    kv::ui::TGridView vReceitas;
    vReceitas.keyField = QStringLiteral("ID");
    vReceitas.filterRow = true;
    vReceitas.columns = {
        C{.field = L("DATA"), .caption = L("Data")},
        C{.field = L("OBRA_ID"), .caption = L("Obra"), .width = 60},
        C{.field = L("NOME_OBRA"), .caption = L("Nome da Obra"), .width = 180},
        C{.field = L("TIPOMOV"),
          .caption = L("Movimento"),
          .lookup = L("EditRepository_TipoMov"),
          .width = 170},
        C{.field = L("TIPO_DOC"), .caption = L("Tipo")},
        C{.field = L("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = L("DOCUMENTO"), .caption = L("Documento")},
        C{.field = L("DESCRICAO"), .caption = QString::fromUtf8("Descrição"), .width = 180},
        C{.field = L("NOME_RUBRICA"), .caption = L("Rubrica"), .width = 150},
        C{.field = L("VALOR"), .caption = L("Valor"), .summary = G::Sum},
        C{.field = L("DESCONTO"), .caption = L("Desconto"), .summary = G::Sum},
        C{.field = L("IMPOSTO_VALOR"), .caption = L("Imposto"), .summary = G::Sum},
        C{.field = L("TOTAL"), .caption = L("Total"), .summary = G::Sum},
        C{.field = L("MOEDA_ID"), .caption = L("Moeda")},
    };
    // The page's key is "Receitas" for both kinds of entity, although its caption speaks of
    // movements of works.
    ReceitasGrid =
        AddAnalysisPage(QStringLiteral("Receitas"), QStringLiteral("Movimentos de Obras"), vReceitas, pcID);
    kv::ui::TGridView vCC;
    // The rows of this grid are identified by GUID, unlike those of the grids around it, which use
    // ID.
    vCC.keyField = QStringLiteral("GUID");
    vCC.filterRow = true;
    vCC.columns = {
        C{.field = L("DATA"), .caption = L("Data")},
        C{.field = L("NOME_DO_DOCUMENTO"), .caption = L("Documento"), .width = 160},
        C{.field = L("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = L("DOCUMENTO"), .caption = QString::fromUtf8("Número")},
        C{.field = L("DATA_VENCIMENTO"), .caption = L("Vencimento")},
        C{.field = L("DESIGNACAO"), .caption = QString::fromUtf8("Designação"), .width = 180},
        C{.field = L("DEBITO"), .caption = QString::fromUtf8("Débito"), .summary = G::Sum},
        C{.field = L("CREDITO"), .caption = QString::fromUtf8("Crédito"), .summary = G::Sum},
        C{.field = L("TOTAL_LIQUIDADO"), .caption = L("Liquidado"), .summary = G::Sum},
        C{.field = L("SALDO"), .caption = L("Saldo"), .summary = G::Sum},
        C{.field = L("SALDADO"), .caption = L("Saldado?"), .checkBox = true},
        C{.field = L("ATRASO"), .caption = L("Atraso")},
        C{.field = L("NOME_OBRA"), .caption = L("Obra"), .width = 150},
        C{.field = L("REFERENCIA"), .caption = QString::fromUtf8("Referência")},
    };
    ContaCorrenteGrid =
        AddAnalysisPage(QStringLiteral("ContaCorrente"), QStringLiteral("Contas Correntes"), vCC, pcID);

    // Enters the captions alone: "Vendas por Documento" for a customer, "Compras por Documento"
    // for a supplier. The page keys and the data sets keep the name Vendas in both cases.
    const QString operacoes = m_cliente ? QStringLiteral("Vendas") : QStringLiteral("Compras");
    // "Facturação": by document and by article, each as a list and as a chart; only the
    // level shown is read.
    pcFacturacao = new QTabWidget;
    pcFacturacao->setObjectName(QStringLiteral("pcFacturacao"));
    pcFacturacao->setTabPosition(QTabWidget::South);
    pcID->addTab(pcFacturacao, QString::fromUtf8("Facturação"));
    kv::ui::TGridView vDoc;
    vDoc.keyField = QStringLiteral("ID");
    vDoc.filterRow = true;
    vDoc.columns = {
        C{.field = L("DATA"), .caption = L("Data")},
        C{.field = L("NOME_DO_DOCUMENTO"), .caption = L("Documento"), .width = 160},
        C{.field = L("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = L("NUMERO"), .caption = QString::fromUtf8("Número")},
        C{.field = L("NUMERO_ORIGEM"), .caption = QString::fromUtf8("Nº Origem")},
        C{.field = L("NOME_OBRA"), .caption = L("Obra"), .width = 150},
        C{.field = L("NOME_ARMAZEM"), .caption = QString::fromUtf8("Armazém")},
        C{.field = L("NOME_COND_PAG"), .caption = L("Cond. Pagamento"), .width = 130},
        C{.field = L("T_ILIQUIDO"), .caption = QString::fromUtf8("Ilíquido"), .summary = G::Sum},
        C{.field = L("T_DESCONTO"), .caption = L("Descontos"), .summary = G::Sum},
        C{.field = L("T_IVA"), .caption = L("IVA"), .summary = G::Sum},
        C{.field = L("TOTAL"), .caption = L("Total"), .summary = G::Sum},
    };
    VendasDocGrid = AddAnalysisPage(QStringLiteral("VendasDocumento"),
                                    QStringLiteral("%1 por Documento").arg(operacoes), vDoc, pcFacturacao);
    kv::ui::TGridView vStk;
    vStk.keyField = QStringLiteral("ID");
    vStk.filterRow = true;
    vStk.columns = {
        C{.field = L("DATA"), .caption = L("Data")},
        C{.field = L("NOME_DO_DOCUMENTO"), .caption = L("Documento"), .width = 150},
        C{.field = L("SERIE"), .caption = QString::fromUtf8("Série")},
        C{.field = L("NUMERO"), .caption = QString::fromUtf8("Número")},
        C{.field = L("CODIGO"), .caption = QString::fromUtf8("Artigo"), .width = 110},
        C{.field = L("DESCRICAO"), .caption = QString::fromUtf8("Descrição"), .width = 200},
        C{.field = L("QTD"), .caption = L("Quantidade"), .summary = G::Sum},
        C{.field = L("UNIDADE"), .caption = L("Un.")},
        C{.field = L("PRECO"), .caption = QString::fromUtf8("Preço")},
        C{.field = L("DESCONTO_1"), .caption = L("Desc. 1")},
        C{.field = L("TOTAL"), .caption = L("Total"), .summary = G::Sum},
        C{.field = L("NOME_FAMILIA"), .caption = QString::fromUtf8("Família"), .width = 150},
        C{.field = L("NOME_ARMAZEM"), .caption = QString::fromUtf8("Armazém")},
    };
    VendasArtigoGrid = AddAnalysisPage(QStringLiteral("VendasArtigo"),
                                       QStringLiteral("%1 por Artigo").arg(operacoes), vStk, pcFacturacao);
    GraficoDocumentos = new kv::ui::TBarChart(QString::fromUtf8("%1 por mês").arg(operacoes));
    GraficoDocumentos->setObjectName(QStringLiteral("GraficoDocumentos"));
    pcFacturacao->addTab(GraficoDocumentos, QString::fromUtf8("Gráfico de %1 por Documento").arg(operacoes));
    // The chart has no data set of its own. Showing its page activates VendasDocumento, and the
    // afterOpen handler below passes the values on to the chart.
    ActivateWhenShown(GraficoDocumentos, QStringLiteral("VendasDocumento"));
    GraficoArtigos = new kv::ui::TBarChart(QStringLiteral("%1 por artigo").arg(operacoes));
    GraficoArtigos->setObjectName(QStringLiteral("GraficoArtigos"));
    pcFacturacao->addTab(GraficoArtigos, QString::fromUtf8("Gráfico de %1 por Artigo").arg(operacoes));
    ActivateWhenShown(GraficoArtigos, QStringLiteral("VendasArtigo"));
    // Runs at each opening of the data set, so the chart is built from the same rows as the list
    // beside it.
    m_dados->VendasDocumento().afterOpen.add([this](kv::DataSet& ds) {
        GraficoDocumentos->setValues(kv::SomaPorMes(ds, QStringLiteral("DATA"), QStringLiteral("TOTAL")));
    });
    // The article chart adds up TOTAL by article code and takes its labels from DESCRICAO,
    // following each opening of the article list.
    m_dados->VendasArtigo().afterOpen.add([this](kv::DataSet& ds) {
        GraficoArtigos->setValues(kv::SomaPorChave(ds, QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"),
                                                   QStringLiteral("TOTAL"), 10));
    });
    // The ageing table is read when its page shows, and at each move while it does.
    m_paginaResumo = cc;
    // m_paginaResumo has to be set before this can run, since MostrarResumo checks that page to
    // decide whether to read the figures.
    WhenPageShown(cc, [this] { MostrarResumo(); });
    AddPaginaEncomendas();

    TodosGrid = AddListPage(
        QStringLiteral("Todos"),
        m_cliente ? QStringLiteral("Todos os Clientes") : QStringLiteral("Todos os Fornecedores"),
        {.columns = {{.field = QStringLiteral("ID"), .caption = QString::fromUtf8("Código"), .width = 70},
                     {.field = QStringLiteral("NOME"), .caption = QStringLiteral("Nome")}}});

    // ---- bars: "Pesquisar", the external folder
    edtPesquisaCodigo->hide();
    // The profile names the table to search, and the lambda gives an ID to match the field named
    // here. A picker left without a choice gives an invalid QVariant.
    AddSearchCommand(m_dados->Perfil().tabela, QStringLiteral("ID"), [this] {
        QVariant id;
        // The supplier's picker offers the record window, the customer's does not.
        return EscolherEntidade(id, !m_cliente) ? id : QVariant();
    });
    QAction* vcard = mnuContexto->addAction(QStringLiteral("Importar de Ficheiro vCard"));
    vcard->setObjectName(QStringLiteral("actImportarVCard"));
    connect(vcard, &QAction::triggered, this, [this] {
        const QString file = kv::OpenVCardFileDlg(this);
        if (!file.isEmpty()) ImportarVCard(file);
    });
    QAction* guardar = mnuContexto->addAction(QStringLiteral("Exportar para Ficheiro vCard"));
    guardar->setObjectName(QStringLiteral("actExportarVCard"));
    connect(guardar, &QAction::triggered, this, [this] {
        const QString file = kv::SaveVCardFileDlg(this);
        if (!file.isEmpty()) ExportarVCard(file);
    });
    mnuContexto->addSeparator();
    AddImportarDadosExternos();
    QAction* excel = mnuContexto->addAction(QStringLiteral("Importar de ficheiro Excel"));
    excel->setObjectName(QStringLiteral("actImportarExcel"));
    connect(excel, &QAction::triggered, this, [this] { ImportarExcel(); });
    mnuContexto->addSeparator();
    mnuContexto->addMenu(mnuPastaExterna);

    // The linked entity's name follows its number, typed or chosen.
    ibtPrincipal->onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(QLatin1String("LIGADOA_ID"), Qt::CaseInsensitive) == 0) ShowLigadoA();
    });
    // Moving to another entity: the linked one's name and the days box follow.
    ibtPrincipal->afterScroll.add([this](kv::DataSet& ds) {
        // With the controls disabled the display does not follow, which saves reading a name and
        // the figures for rows that are merely passed over.
        if (ds.controlsDisabled()) return;
        ShowLigadoA();
        ActualizarDias();
        MostrarResumo();
    });
    // These events can change the row shown without a scroll. A cancel, for instance, brings back
    // the former LIGADOA_ID and kind of block, so the label, the days box and the table are worked
    // out again.
    for (kv::DataSet::Handler* h :
         {&ibtPrincipal->afterOpen, &ibtPrincipal->afterCancel, &ibtPrincipal->afterPost})
        h->add([this](kv::DataSet&) {
            ShowLigadoA();
            ActualizarDias();
            MostrarResumo();
        });
    resize(1060, 680);
}

// Ignores case and looks at the boxes made by campo and at the telephone types. A field with a
// plain box, such as NOME, gives null, so callers must test the result.
TLookupField* TFichaEntidadeForm::Campo(const QString& field) const {
    for (TLookupField* f : m_campos)
        if (f->Field().compare(field, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

QGroupBox* TFichaEntidadeForm::GrupoUtilizador(const QString& field) const {
    return UserFieldBox(field);
}

// Registers the lists and the currencies first, so that the look-ups have their texts when the
// base class opens the record. If the base class answers false, the work ends there. A supplier
// has no days box and is finished before the query.
bool TFichaEntidadeForm::OpenData() {
    TMyDM& dm = DataModule();
    kv::DefinirListasEntidades(dm);
    kv::LerListaMoedas(dm);
    if (!TContentBaseForm::OpenData()) return false;
    if (!edDiasBloqueio) return true;
    // "Nº de Dias:" offers the days of the payment conditions; any other may be typed.
    QStringList dias;
    try {
        // The suggestions are read in a reading transaction of their own. If that fails the error
        // is reported and the method still returns true: the window works without them, as the
        // days can be typed.
        kv::db::Transaction tr(dm.WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, MasterdataSql("FichaEntidade.ListaDiasCondicoes"));
        q.execute();
        while (q.next()) dias << q.value(0).toString();
        tr.commit();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // The window may be opened more than once, so the completer of the previous opening goes
    // first. On the first opening there is none, and deleting a null pointer does nothing.
    delete edDiasBloqueio->completer();
    auto* completer = new QCompleter(dias, edDiasBloqueio);
    // The popup shows the whole list whatever is typed: with 30 and 60 in it, typing "3" still
    // offers both.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    edDiasBloqueio->setCompleter(completer);
    return true;
}

// Prepares what depends on the user and the company and not on the layout. The rights are read
// first, because the next line asks PodeBloquear() for its answer.
void TFichaEntidadeForm::SetupView() {
    m_dados->LerDireitos();
    // Without that right the blocked mark of a customer stays visible but cannot be changed.
    if (cbBloqueada) Binder()->setLocked(cbBloqueada, !m_dados->PodeBloquear());
    ShowUserFieldCaptions();
    ShowLigadoA();
    ActualizarDias();
}

// Puts the field names together from number and letter: i = 2 with "D" gives USER2D. The first
// loops make six names, the last one six more, which are the twelve given to AddUserFieldsPage.
void TFichaEntidadeForm::ShowUserFieldCaptions() {
    for (const char* n : {"N", "D"})
        for (int i = 1; i <= 3; ++i) mostrarCampoUtilizador(QStringLiteral("USER%1%2").arg(i).arg(L(n)));
    for (int i = 1; i <= 6; ++i) mostrarCampoUtilizador(QStringLiteral("USER%1C").arg(i));
}

// The captions are kept apart for each kind of entity: for USER1N a customer reads the general
// field C_USER1N and a supplier F_USER1N.
void TFichaEntidadeForm::mostrarCampoUtilizador(const QString& field) {
    SetUserFieldCaption(
        field, DataModule()
                   .GetTabGeralField((m_cliente ? QStringLiteral("C_") : QStringLiteral("F_")) + field)
                   .toString());
}

// Translates the text key into the number that Execute expects. If that throws, the error is
// reported and Execute runs with an empty id.
bool TFichaEntidadeForm::ExecutePK(const QString& pk) {
    QVariant id;
    try {
        id = m_dados->IdDoPK(pk);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    return Execute(id);
}

// The days can be changed from kind 2 upwards; 0 and 1 lock the box. With no kind chosen, an empty
// value becomes 0 through toInt() and locks it too.
void TFichaEntidadeForm::ActualizarDias() {
    if (edDiasBloqueio) Binder()->setLocked(edDiasBloqueio, icbTipoBloqueio->value().toInt() < 2);
}

// Empties the label before anything else, so that neither a missing row nor a failed read can
// leave the name of the previous entity standing.
void TFichaEntidadeForm::ShowLigadoA() {
    lblLigadoA->clear();
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    try {
        lblLigadoA->setText(m_dados->NomeDe(ibtPrincipal->value(QStringLiteral("LIGADOA_ID"))));
    } catch (const std::exception&) {
        // The label stays empty.
    }
}

// Asks the picker of the window's own kind, so customers are linked to customers and suppliers to
// suppliers. The id may be used only when the answer is true: linha starts at -1, and a picker
// that sets no row counts as no choice.
bool TFichaEntidadeForm::EscolherEntidade(QVariant& id, bool comFicha) {
    qint64 linha = -1;
    const bool escolhido = m_cliente ? EnsureCliSearchForm(DataModule()).Execute(id, linha, comFicha)
                                     : EnsureForSearchForm(DataModule()).Execute(id, linha, comFicha);
    return escolhido && linha >= 0;
}

void TFichaEntidadeForm::PesquisarLigadoA() {
    if (!Editando(*ibtPrincipal)) return;
    QVariant id;
    // The record window is offered here for both kinds, whereas the search command offers it for
    // suppliers alone.
    if (!EscolherEntidade(id, true)) return;
    ibtPrincipal->setValue(QStringLiteral("LIGADOA_ID"), id);
    ShowLigadoA();
}

void TFichaEntidadeForm::LimparLigadoA() {
    if (!Editando(*ibtPrincipal)) return;
    // A null number, not 0, means that there is no linked entity.
    ibtPrincipal->setValue(QStringLiteral("LIGADOA_ID"), QVariant());
    lblLigadoA->clear();
}

// Customers keep the search of the base class. For a supplier the row is located directly, so that
// a failure can be told in words of its own.
void TFichaEntidadeForm::SearchByID(const QVariant& id) {
    if (m_cliente) {
        TContentBaseForm::SearchByID(id);
        return;
    }
    if (!LocateRecord(QStringLiteral("ID"), id)) kv::WarningBox(QStringLiteral("Fornecedor não encontrado!"));
}

void TFichaEntidadeForm::EnviarEmail() {
    const QString email = edEmail->text().trimmed();
    // The address is the path of a mailto URL, never part of a command.
    QUrl url;
    // The scheme and the path are set apart and QUrl joins them with the needed escaping: "a@b"
    // becomes "mailto:a@b".
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(email);
    // An empty address is passed on as a null value, so that OpenURL does not receive a bare
    // "mailto:".
    OpenURL(email.isEmpty() ? QVariant() : QVariant(url.toString()),
            QString::fromUtf8("Não foi possível chamar o programa de correio!"));
}

void TFichaEntidadeForm::AbrirWeb() {
    OpenURL(edWeb->text().trimmed());
}

void TFichaEntidadeForm::DescontoArtigo() {
    kv::FibDataSet& d = m_dados->Descontos();
    if (!Editando(d)) return;
    TArtigosSearchForm& picker = EnsureArtigosSearchForm(DataModule());
    QVariant id;
    qint64 linha = -1;
    // The discount stores the article's code, from SelectedCodigo, and not the id that the picker
    // also returns. Without a chosen row the field keeps its value.
    if (picker.Execute(QString(), id, linha, true, QVariant()) && linha >= 0)
        d.setValue(QStringLiteral("ARTIGO_ID"), picker.SelectedCodigo);
}

// Serves both family columns: tipo 3 writes FAMILIA_ID, and 4, the other value passed, writes
// SUB_FAMILIA_ID. An empty code means that nothing was chosen and changes nothing.
void TFichaEntidadeForm::DescontoFamilia(int tipo) {
    kv::FibDataSet& d = m_dados->Descontos();
    if (!Editando(d)) return;
    TRubricasSearchForm picker(DataModule(), this);
    const QString codigo = picker.Execute(tipo);
    if (!codigo.isEmpty())
        d.setValue(tipo == 3 ? QStringLiteral("FAMILIA_ID") : QStringLiteral("SUB_FAMILIA_ID"), codigo);
}

// The number is made by the record, not here; whatever GerarNumeroCartao throws reaches the user
// as a message.
void TFichaEntidadeForm::NumeroCartao() {
    try {
        m_dados->GerarNumeroCartao();
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

void TFichaEntidadeForm::ObservacaoContacto() {
    kv::FibDataSet& c = m_dados->Contactos();
    if (!c.active() || c.isEmpty()) return;
    // An Abort ends the work silently. Other exceptions are reported.
    try {
        // Unlike the pickers, this puts the row into edit by itself: the cell is read-only, so the
        // user could not start the edit by typing in it.
        if (!c.isEditing()) c.edit();
        // The memo window gets the field itself and not a copy of its text. If the window cannot
        // be had, the pointer is null and nothing opens.
        if (TMemoEditForm* memo = EnsureMemoEditForm())
            memo->Execute(&c.fieldByName(QStringLiteral("OBS")),
                          m_cliente ? QString::fromUtf8("Observações") : QString::fromUtf8("Observação"));
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

// Starts from fresh figures and asks the record only while the ageing page is shown, so moving
// between entities on other pages costs no reading. If the reading throws, the fresh figures are
// shown and not those of the previous entity.
void TFichaEntidadeForm::MostrarResumo() {
    kv::TResumoFinanceiro r;
    if (m_paginaResumo && IsPageShown(m_paginaResumo)) {
        try {
            r = m_dados->ResumoFinanceiro();
        } catch (const std::exception& e) {
            kv::ReportError(kv::ui::ErrorText(e));
        }
    }
    // A QLocale made without arguments is the program's default locale, so the separators follow
    // that and not a fixed language: 1234.5 appears as "1.234,50" or "1,234.50".
    const QLocale pt;
    auto celula = [&](int linha, int coluna, double valor) {
        auto* item = new QTableWidgetItem(pt.toString(valor, 'f', 2));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The table takes ownership of the new item and deletes the one it replaces, so filling
        // the table again and again leaves nothing behind.
        tblResumo->setItem(linha, coluna, item);
    };
    for (int i = 0; i < kv::TResumoFinanceiro::kBandas; ++i) {
        celula(0, i, r.aVencer[i]);
        celula(1, i, r.vencidos[i]);
        celula(2, i, r.Banda(i));
    }
    // The last column, at index kBandas, takes the totals of the two rows and, at the bottom
    // right, the grand total.
    celula(0, kv::TResumoFinanceiro::kBandas, r.TAVencer());
    celula(1, kv::TResumoFinanceiro::kBandas, r.TVencidos());
    celula(2, kv::TResumoFinanceiro::kBandas, r.TGeral());
}

// Checks the country and number held by the current row, not the text of the boxes, and shows the
// answer in a dialog. Nothing is written back to the entity.
void TFichaEntidadeForm::ValidarNIF() {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    const QString pais = ibtPrincipal->value(QStringLiteral("PAIS")).toString();
    const QString nif = ibtPrincipal->value(QStringLiteral("NIF")).toString();
    const kv::ViesConfig config = kv::LerConfigVies(DataModule().Settings());
    // The service may take its time: the window keeps painting meanwhile.
    kv::ViesResposta resposta;
    // The lambda works on values fetched beforehand and touches neither the data set nor the
    // controls. It holds the locals by reference, so they must outlive the call, and resposta may
    // be read only after the call has returned.
    kv::RunWhileWaiting(this, QString(), [&] { resposta = kv::VerificarNIF(config, pais, nif); });
    const QString conteudo = kv::ConteudoVies(resposta);
    // The instruction stands alone when there is no content; otherwise the content follows on the
    // next line, for instance the name and address or a text that begins with "Erro: ".
    kv::DeliverMessage(kv::MessageKind::Info, QString::fromUtf8("Informação"),
                       conteudo.isEmpty() ? kv::InstrucaoVies(resposta)
                                          : kv::InstrucaoVies(resposta) + QLatin1Char('\n') + conteudo);
}

// The import works on the main data set and uses the callback to move the window to a row by its
// ID. Afterwards the linked name is shown again, and an open list is read again because a name in
// it may have changed.
void TFichaEntidadeForm::ImportarVCard(const QString& file) {
    kv::LoadEntidadeFromVCard(file, *ibtPrincipal,
                              [this](const QVariant& id) { return LocateRecord(QStringLiteral("ID"), id); });
    ShowLigadoA();
    if (m_dados->Todos().active()) m_dados->Todos().refresh();
}

// Writes the entity shown; without a current row no file is touched. A failure to write becomes a
// message and does not travel back into the menu action.
void TFichaEntidadeForm::ExportarVCard(const QString& file) {
    if (!ibtPrincipal->active() || ibtPrincipal->isEmpty()) return;
    try {
        kv::SaveEntidadeToVCard(*ibtPrincipal, file);
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
}

// Needs the create right, because the rows of the sheet become new entities. Without it the method
// returns before the target data set is opened.
void TFichaEntidadeForm::ImportarExcel() {
    if (!TUserAcessos(DataModule()).Cria(HelpContext)) return;
    kv::FibDataSet& alvo = m_dados->Excel();
    try {
        // The dialog lives inside the try block, so it is gone before the data set it worked on is
        // closed below.
        TImportFromExcelForm importar(DataModule(), this);
        importar.Execute(&m_dados->AbrirExcel());
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
    }
    // Placed after the catch, so the target is closed whether the import ended well or threw.
    alvo.close();
    // The list shows what came in.
    if (m_dados->Todos().active()) m_dados->Todos().refresh();
}
