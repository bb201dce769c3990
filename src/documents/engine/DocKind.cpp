// The document kinds, the tables of one kind and side, and the binding of a document
// object to them with its line handlers.
#include "documents/engine/DocKind.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/MasterDetail.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/MemTable.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <iterator>
#include <stdexcept>

using namespace kv;
using namespace kv::docfields;

// ---------------------------------------------------------------- kinds

namespace {

// The editors' access keys of the commercial categories, by side.
int AcessoComercial(TTipoDocumento categoria, TTipoEntidade lado) {
    // Anything other than teFornecedor is read as the customer side, so an entity type that is
    // neither still gets a customer key. A category outside the three commercial ones gives 0.
    const bool cli = lado != teFornecedor;
    switch (categoria) {
    case tdVendasCompras:
        return cli ? 30410 : 30420;
    case tdGuiasRemessa:
        return cli ? 30451 : 30452;
    case tdDiversos:
        return cli ? 30461 : 30462;
    default:
        return 0;
    }
}

// One kind serves the three commercial categories on both sides. It is built once, at the first
// call, and never changes afterwards, so TDocKind::Of can hand out its address without a lock.
// What differs by side is held in paired members (ProcLancarCCCli and ProcLancarCCFor, the two
// fast lists) or left to AcessoComercial, which gets the category and the side at each call.
const TDocKind& Comerciais() {
    static const TDocKind k = [] {
        TDocKind d;
        d.Categorias = {tdVendasCompras, tdDiversos, tdGuiasRemessa};
        d.Master = QStringLiteral("DOCUMENTOS");
        d.Gerador = QStringLiteral("GEN_DOCUMENTOS_ID");
        d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                   QStringLiteral("NUMERO")};
        d.Linhas = QStringLiteral("DOCUMENTOS_LINHAS");
        d.Ivas = QStringLiteral("DOCUMENTOS_IVAS");
        d.Grelhas = QStringLiteral("DOCUMENTOS_GRELHAS");
        d.NumSeries = QStringLiteral("DOCUMENTOS_NUMSERIES");
        d.Lotes = QStringLiteral("DOCUMENTOS_LOTES");
        d.Notas = QStringLiteral("DOCUMENTOS_NOTAS");
        d.Anexos = QStringLiteral("DOCUMENTOS_ANEXOS");
        d.Pagamentos = QStringLiteral("DOCUMENTOS_PAGAMENTOS");
        d.SincronizarTambem = {QStringLiteral("DOCUMENTOS_PONTOS")};
        d.ProcLocalizar = QStringLiteral("LOCATE_DOC_DOCUMENTO");
        d.ProcLancarCCCli = QStringLiteral("SAVE_DOCUMENTO_EM_CC_CLI");
        d.ProcLancarCCFor = QStringLiteral("SAVE_DOCUMENTO_EM_CC_FOR");
        d.ProcLancarObra = QStringLiteral("SAVE_DOCUMENTO_EM_OBRA");
        d.ProcStocks = QStringLiteral("SAVE_DOCUMENTO_EM_STKMOVS");
        d.ProcAnular = QStringLiteral("ANULAR_DOCUMENTO");
        d.TipoRelatorio = 11;
        d.ListaRapidaCli = QStringLiteral("V_FASTLISTDOCS_CLI");
        d.ListaRapidaFor = QStringLiteral("V_FASTLISTDOCS_FOR");
        d.DefinirLinhas = DefineMemDocLinhas;
        d.DefinirIvas = DefineMemDocIvas;
        d.AcessoEditor = AcessoComercial;
        return d;
    }();
    return k;
}

// The category goes unused, but it has to stay in the signature so that the function fits the same
// AcessoEditor member as AcessoComercial.
int AcessoLiquidacoes(TTipoDocumento, TTipoEntidade lado) {
    return lado == teFornecedor ? 60500 : 60400;
}

// Receipts and payments: one kind per side, their tables the side's.
const TDocKind& Liquidacoes(TTipoEntidade lado) {
    // Most names derive from the table name t. For suppliers t is LIQUIDACOES_FOR, which gives the
    // generator GEN_LIQUIDACOES_FOR_ID, the lines table LIQUIDACOES_FOR_DETALHE and the notes
    // table LIQUIDACOES_FOR_NOTAS. Renaming a table in the database therefore means renaming its
    // companions too.
    const auto fazer = [](bool fornecedores) {
        const QString t =
            fornecedores ? QStringLiteral("LIQUIDACOES_FOR") : QStringLiteral("LIQUIDACOES_CLI");
        // Ivas, Grelhas, NumSeries, Lotes and Pagamentos are not assigned below. Their empty names
        // are the sign by which TDocTables::Open leaves those data sets closed and by which
        // TDocumento::Bind passes null for the first four.
        TDocKind d;
        d.Categorias = {tdLiquidacoes};
        d.Master = t;
        d.Gerador = QStringLiteral("GEN_") + t + QStringLiteral("_ID");
        d.Chave = {QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                   QStringLiteral("NUMERO")};
        d.Linhas = t + QStringLiteral("_DETALHE");
        d.OrdemLinhas = QStringLiteral("D.ORDEM");
        d.Notas = t + QStringLiteral("_NOTAS");
        d.Anexos = t + QStringLiteral("_ANEXOS");
        // Notes and attachments of a settlement hang on the four columns of the document key, not
        // on the master's ID. The TDocTables constructor reads this flag twice, for the select
        // statement and for the link columns, and the two must agree.
        d.NotasPorId = false;
        d.ProcLocalizar =
            fornecedores ? QStringLiteral("LOCATE_DOC_PAGAMENTO") : QStringLiteral("LOCATE_DOC_RECEBIMENTO");
        d.ProcLancarCCCli = QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI");
        d.ProcLancarCCFor = QStringLiteral("SAVE_PAGAMENTO_EM_CC_FOR");
        d.ProcLancarObra = QStringLiteral("SAVE_RECEBIMENTO_EM_OBRA");
        d.ProcAnular =
            fornecedores ? QStringLiteral("ANULAR_PAGAMENTO") : QStringLiteral("ANULAR_RECEBIMENTO");
        d.TipoRelatorio = 12;
        d.DefinirLinhas = DefineMemLiquidacaoLinhas;
        d.DefinirIvas = DefineMemDocIvas;
        d.AcessoEditor = AcessoLiquidacoes;
        return d;
    };
    // Both sides are built on the first call, whichever one is asked for, and live until the
    // program ends, so pointers to them stay valid.
    static const TDocKind cli = fazer(false), fornecedores = fazer(true);
    return lado == teFornecedor ? fornecedores : cli;
}

// Adds fields of one type in the order given. The size is left at 0 for types that have no length;
// string columns must pass theirs.
void AddFields(MemTable& t, std::initializer_list<const char*> names, FieldType type, int size = 0) {
    for (const char* n : names) t.addField(QString::fromLatin1(n), type, size);
}

} // namespace

namespace {
// Registered kinds by (category, side); kept for the program's life, so the pointers
// handed out stay valid after a re-registration.
QHash<QPair<int, int>, const TDocKind*>& Registados() {
    // Being local to the function, the table is constructed at its first use, so a kind may be
    // registered even while other static objects are still being initialised.
    static QHash<QPair<int, int>, const TDocKind*> r;
    return r;
}
// Guards Registados(). The lock is taken by the two Registar overloads and by Of; RegistarLado
// takes none and relies on its caller holding it.
QMutex& RegistoMutex() {
    static QMutex m;
    return m;
}
// Takes the place of the side in the key of a kind registered without one. Of tries it only after
// the exact side has given nothing.
constexpr int kQualquerLado = -1;
// Enters the same pointer under each category of the kind; the caller must hold RegistoMutex.
// Settlement and commercial categories are refused with invalid_argument, because Of answers those
// before it looks at the registry and such an entry would never be found.
void RegistarLado(const TDocKind* k, int lado) {
    for (TTipoDocumento c : k->Categorias) {
        if (c == tdLiquidacoes || Comerciais().Categorias.contains(c))
            throw std::invalid_argument("a document category the kit already covers");
        // An entry with the same category and side is replaced. The kind it pointed to is not
        // deleted, since sets of tables may still be using it.
        Registados().insert(qMakePair(int(c), int(lado)), k);
    }
}
} // namespace

// Registers the kind for both sides. A heap copy is stored, so the caller's object may go out of
// scope afterwards.
void TDocKind::Registar(const TDocKind& kind) {
    QMutexLocker l(&RegistoMutex());
    RegistarLado(new TDocKind(kind), kQualquerLado);
}

// Registers the kind for one side only. For that side it wins over a kind registered without a
// side, whichever of the two came first.
void TDocKind::Registar(const TDocKind& kind, TTipoEntidade lado) {
    QMutexLocker l(&RegistoMutex());
    RegistarLado(new TDocKind(kind), int(lado));
}

// A fixed list that depends on no kind. ColunasNaoCopiadas does not consult it: it reads the
// NaoCopiadas member, so a kind is bound by these names only if they were put there.
QStringList TDocKind::NaoCopiadasComerciais() {
    return {QStringLiteral("ID"), QStringLiteral("NUMERO"), QStringLiteral("DATA"), QStringLiteral("SERIE"),
            QStringLiteral("TIPO_DOC"), QStringLiteral("TIPO_STK"), QStringLiteral("FACTURADO"),
            QStringLiteral("DESTINO"), QStringLiteral("CAIXA_PK"), QStringLiteral("CAIXA_SESSAO"),
            QStringLiteral("CAIXA_DELTA"), QStringLiteral("ESTADO"), QStringLiteral("CARTAO_CLIENTE"),
            QStringLiteral("PONTOS_VALOR"), QStringLiteral("PONTOS_TOTAL"), QStringLiteral("PONTOS_OK"),
            QStringLiteral("PONTOS_DELTA"), QStringLiteral("MOVIMENTA_PONTOS"),
            QStringLiteral("UM_EURO_PONTOS"), QStringLiteral("CC_OK"), QStringLiteral("HASH_TEXT"),
            QStringLiteral("ENTIDADE_ID"),
            // What belongs to the date, the closing and the signature of the source
            // would put the copy in the source's year and chain.
            QStringLiteral("ANO"), QStringLiteral("MES"), QStringLiteral("SEMANA"), QStringLiteral("HORA"),
            QStringLiteral("DATA_FECHO"), QStringLiteral("HASH_VERSION"), QStringLiteral("LINHAS"),
            // The entity's keys follow the entity the document has.
            QStringLiteral("ENTIDADE_PK"), QStringLiteral("ENTIDADE_FILIAL")};
}

// NaoCopiadas holds for both sides; the customer columns are added for any side but teFornecedor.
// The result is a copy, so the kind itself does not grow with repeated calls.
QStringList TDocKind::ColunasNaoCopiadas(TTipoEntidade lado) const {
    QStringList c = NaoCopiadas;
    if (lado != teFornecedor) c << NaoCopiadasCliente;
    return c;
}

// Looks in a fixed order: settlements, the commercial kind, a kind registered for this very side,
// then one registered for any side. Only the last two need the lock, as the built-in kinds do not
// change. The result is null when nothing matches, for example for a category registered for
// suppliers alone and asked for customers; MakeDocTables turns that into an exception.
const TDocKind* TDocKind::Of(TTipoDocumento categoria, TTipoEntidade lado) {
    if (categoria == tdLiquidacoes) return &Liquidacoes(lado);
    const TDocKind& c = Comerciais();
    if (c.Categorias.contains(categoria)) return &c;
    QMutexLocker l(&RegistoMutex());
    const auto& r = Registados();
    if (const auto* k = r.value(qMakePair(int(categoria), int(lado)), nullptr)) return k;
    return r.value(qMakePair(int(categoria), kQualquerLado), nullptr);
}

// Takes a plain int, so a number that belongs to no category can be passed and gives 0. The
// commercial categories read the value from their kind; the others are literals here. Category 2
// gives 12, the value Liquidacoes also sets, so a change to one must be made in the other.
int TDocKind::TipoRelatorioDaCategoria(int categoria) {
    switch (categoria) {
    case tdVendasCompras:
    case tdDiversos:
    case tdGuiasRemessa:
        return Comerciais().TipoRelatorio;
    case 1:
        return 13;
    case 2:
        return 12;
    case 4:
        return 14;
    case 6:
    case 7:
        return 15;
    case 8:
        return 16;
    case 9:
        return 17;
    case 11:
        return 20;
    default:
        return 0;
    }
}

// The name replaces the TN macro of the entities select in TDocTables, so a single statement
// serves both tables.
QString TDocKind::Entidades(TTipoEntidade lado) {
    return lado == teFornecedor ? QStringLiteral("FORNECEDORES") : QStringLiteral("CLIENTES");
}

// Builds a parameterised filter on T.TIPO_DOC, so the query it goes into must use the alias T. The
// list 5, 0, 5 becomes ((T.TIPO_DOC=:CAT0) OR (T.TIPO_DOC=:CAT5)) with CAT0 = 0 and CAT5 = 5.
// Repeated categories are dropped, since each one names its own parameter.
SqlCondition CondicaoCategorias(const QList<TTipoDocumento>& categorias) {
    SqlCondition c;
    QStringList partes;
    QList<int> ordenadas;
    for (TTipoDocumento t : categorias)
        if (!ordenadas.contains(int(t))) ordenadas << int(t);
    // Sorting makes the text depend on the set of categories and not on the order in which the
    // caller listed them.
    std::sort(ordenadas.begin(), ordenadas.end());
    for (int cat : ordenadas) {
        const QString p = QStringLiteral("CAT%1").arg(cat);
        partes << QStringLiteral("(T.TIPO_DOC=:%1)").arg(p);
        c.params.insert(p, cat);
    }
    // Without categories the condition must match no row; an empty text would leave the query
    // unfiltered. The outer brackets keep the OR together when the condition is joined to others
    // with AND.
    c.sql = partes.isEmpty() ? QStringLiteral("(1=0)")
                             : QStringLiteral("(") + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return c;
}

// The position in the array is the category number: "Vendas/Compras" is 0 and "Guias" is 5. A new
// name can only go at the end, because one inserted earlier would shift the numbers of all that
// follow.
LookupList CategoriasDocumento() {
    const char* nomes[] = {"Vendas/Compras",   "Orçamentos", "Recebimentos/Pagamentos", "Diversos",
                           "Encomendas",       "Guias",      "Movimentos de Armazém",   "Movimentos de Obra",
                           "Autos de Medição", "Produções",  "Vales/Cheques",           "Inventários"};
    LookupList l;
    for (int i = 0; i < int(std::size(nomes)); ++i) l.add(i, QString::fromUtf8(nomes[i]));
    return l;
}

// The numbers are those the TDocTables constructor passes as DESTINO to the document types query:
// 1 for teFornecedor and 0 otherwise.
LookupList DestinosDocumento() {
    return {{0, QStringLiteral("Clientes")}, {1, QStringLiteral("Fornecedores")}};
}

LookupList ClassesSaftDocumento() {
    return {{QStringLiteral("FT"), QStringLiteral("Factura")},
            {QStringLiteral("FS"), QStringLiteral("Factura Simplificada")},
            {QStringLiteral("FR"), QStringLiteral("Factura-Recibo")},
            {QStringLiteral("ND"), QStringLiteral("Nota de Débito")},
            {QStringLiteral("NC"), QStringLiteral("Nota de Crédito")},
            {QStringLiteral("VD"), QStringLiteral("Venda a Dinheiro e Factura/Recibo")},
            {QStringLiteral("TV"), QStringLiteral("Talão de Venda")},
            {QStringLiteral("TD"), QStringLiteral("Talão de Devolução")},
            {QStringLiteral("AA"), QStringLiteral("Alienação de Activos")},
            {QStringLiteral("DA"), QStringLiteral("Devolução de Activos")},
            {QStringLiteral("RP"), QStringLiteral("Prémio ou Recibo de Prémio")},
            {QStringLiteral("RE"), QStringLiteral("Estorno ou Recibo de Estorno")},
            {QStringLiteral("CS"), QStringLiteral("Imputação a co-seguradoras")},
            {QStringLiteral("LD"), QStringLiteral("Imputação a co-seguradora líder")},
            {QStringLiteral("RA"), QStringLiteral("Resseguro Aceite")}};
}

// The one-argument form is the one that fits TDocKind::DefinirLinhas; it gives Descricao a width
// of 255.
void DefineMemDocLinhas(MemTable& t) {
    DefineMemDocLinhas(t, 255);
}

// Gives the memory table its structure; ATamanhoDescricao sets the width of Descricao and nothing
// else. Other code finds these fields by name: TDocTables indexes its second table by
// Parent_Linha, and ReacaoDoCampo picks the fields that set off a recalculation, such as Qtd,
// Preco, Un and Codigo. A renamed field would lose that behaviour without any error.
void DefineMemDocLinhas(MemTable& t, int ATamanhoDescricao) {
    t.addField(QStringLiteral("Linha"), FieldType::AutoInc);
    AddFields(t,
              {"Parent_Linha", "Armazem", "TIPO_CODIGO", "Iva", "tipo_stk", "tipo_qtd", "REF_DOCUMENTO",
               "REF_ANO", "REF_DOC_LINHA", "Vendedor", "TIPO_PONTOS", "TOTAL_PONTOS"},
              FieldType::Integer);
    AddFields(t,
              {"Tem_Linhas", "ReadOnly", "IS_REFERENCIA", "IRS_DEDUZIR", "MovStk", "Tem_Grelhas", "Tem_Lotes",
               "Tem_Series", "AUTO_NUMSERIES", "CUSTO_NUMSERIES", "MOVIMENTA_PONTOS"},
              FieldType::Boolean);
    t.addField(QStringLiteral("DataEntrega"), FieldType::Date);
    AddFields(t, {"Codigo", "REF_ARTIGO", "LOTE"}, FieldType::String, 40);
    t.addField(QStringLiteral("Descricao"), FieldType::String, ATamanhoDescricao);
    AddFields(t, {"Un", "Uni1", "Uni2", "Uni3", "HOR", "VER", "REF_TIPO_DOC"}, FieldType::String, 5);
    t.addField(QStringLiteral("REF_SERIE"), FieldType::String, 3);
    t.addField(QStringLiteral("REF_NUMERO"), FieldType::LargeInt);
    t.addField(QStringLiteral("IVA_OBS"), FieldType::String, 1024);
    t.addField(QStringLiteral("OBS"), FieldType::Memo);
    AddFields(t, {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C"}, FieldType::String, 100);
    AddFields(t, {"USER1D", "USER2D", "USER3D"}, FieldType::Date);
    AddFields(t,
              {"Qtd",
               "Uni1Factor",
               "Uni2Factor",
               "Uni3Factor",
               "QtdFactor",
               "QtdTotal",
               "QtdInicial",
               "Qtd_A",
               "Qtd_B",
               "Qtd_C",
               "Qtd_ABC",
               "Preco",
               "Preco_Base",
               "Desconto_1",
               "Desconto_2",
               "Desconto_3",
               "Taxa_Iva",
               "Total",
               "Total_Base",
               "Iliquido",
               "VDesco",
               "VDescoFinal",
               "VIva",
               "VIncidencia",
               "PVP1",
               "PVP2",
               "PVP3",
               "PVP4",
               "PVP5",
               "PCUSTO",
               "PCOMPRA",
               "Custo_Un",
               "Custo_Total",
               "Lucro_Valor",
               "Lucro_Per",
               "EcoValor",
               "T_EcoValor",
               "EcoREEE",
               "T_EcoREEE",
               "DireitosAutor",
               "T_DireitosAutor",
               "T_IRS",
               "T_RETENCAO",
               "QtdStk",
               "desconto_maximo",
               "PONTOS_EXTRA",
               "PESO_UN",
               "PESO_TOTAL",
               "VOLUME_UN",
               "VOLUME_TOTAL",
               "USER1N",
               "USER2N",
               "USER3N"},
              FieldType::Float);
    // What a refused value names: the captions the line grid shows.
    for (const auto& [campo, caption] : {std::pair{"Armazem", "Armazém"},
                                         {"Codigo", "Código"},
                                         {"Descricao", "Descrição"},
                                         {"LOTE", "Lote"},
                                         {"Un", "Un."},
                                         {"IVA_OBS", "Motivo de Isenção"},
                                         {"OBS", "Observação"},
                                         {"Iva", "IVA"},
                                         {"Qtd", "Qtd."},
                                         {"Qtd_A", "Medida A"},
                                         {"Qtd_B", "Medida B"},
                                         {"Qtd_C", "Medida C"},
                                         {"Qtd_ABC", "Medida Total"},
                                         {"QtdFactor", "Factor Qtd."},
                                         {"Preco", "Preço"},
                                         {"Desconto_1", "Desc. % 1"},
                                         {"Desconto_2", "Desc. % 2"},
                                         {"Desconto_3", "Desc. € 3"},
                                         {"Total", "Total"},
                                         {"Custo_Un", "Custo Un."},
                                         {"PESO_UN", "Peso Un."},
                                         {"VOLUME_UN", "Volume Un."},
                                         {"EcoValor", "EcoValor Un."},
                                         {"EcoREEE", "EcoREEE Un."},
                                         {"DireitosAutor", "DireitosAutor Un."}})
        t.fieldByName(QString::fromLatin1(campo)).setDisplayLabel(QString::fromUtf8(caption));
    t.addIndex(QStringLiteral("LINHA"), QStringLiteral("Linha"));
}

// Structure of the settlement lines. There is no Parent_Linha, so TDocTables builds no parent
// index for them. None of the names is known to ReacaoDoCampo either, so editing a field here sets
// off no line calculation; only posting or deleting a line reaches the totals.
void DefineMemLiquidacaoLinhas(MemTable& t) {
    t.addField(QStringLiteral("ID"), FieldType::AutoInc);
    t.addField(QStringLiteral("Check"), FieldType::Boolean);
    t.addField(QStringLiteral("Tipo"), FieldType::String, 5);
    t.addField(QStringLiteral("Data"), FieldType::Date);
    t.addField(QStringLiteral("Serie"), FieldType::String, 3);
    t.addField(QStringLiteral("Numero"), FieldType::String, 40);
    AddFields(t,
              {"TOTAL_MOEDA", "TOTAL", "SALDO_MOEDA", "SALDO", "LIQUIDADO_MOEDA", "LIQUIDADO",
               "IMPOSTO_MOEDA", "IMPOSTO", "Cambio"},
              FieldType::Float);
    t.addField(QStringLiteral("CC_ID"), FieldType::LargeInt);
    t.addField(QStringLiteral("Moeda"), FieldType::String, 5);
    t.addField(QStringLiteral("CC_OK"), FieldType::Boolean);
    AddFields(
        t, {"ENTIDADE_ID", "TipoValor", "Obra_ID", "Vendedor_ID", "REF_ANO", "REF_PRESTACAO", "REF_NUMERO"},
        FieldType::Integer);
    t.addField(QStringLiteral("DATA_VENCIMENTO"), FieldType::Date);
    t.addField(QStringLiteral("Obra_Nome"), FieldType::String, 100);
    t.addIndex(QStringLiteral("ID"), QStringLiteral("ID"));
}

// Used for commercial documents and settlements alike. ID is a plain integer, not an AutoInc field
// as in the line tables, so whoever adds a row has to supply it.
void DefineMemDocIvas(MemTable& t) {
    t.addField(QStringLiteral("ID"), FieldType::Integer);
    AddFields(t, {"Total", "Incidencia", "Valor", "Taxa"}, FieldType::Float);
    t.addField(QStringLiteral("Incluido"), FieldType::Boolean);
    t.addField(QStringLiteral("Designacao"), FieldType::String, 30);
    t.addField(QStringLiteral("Obs"), FieldType::String, 1024);
}

// ---------------------------------------------------------------- tables

namespace {

// What a stored line's refusal names: the captions of the line grid, for the columns
// the catalogue says nothing of.
void CaptionsDasLinhas(const QString& tabela) {
    // The catalogue is shared by the whole program. A column that already has an entry is left
    // alone, so captions set elsewhere win and building further tables of the same kind changes
    // nothing.
    FieldCatalogue& catalogo = FieldCatalogue::instance();
    for (const auto& [coluna, caption] : {std::pair{"CODIGO", "Código"},
                                          {"DESCRICAO", "Descrição"},
                                          {"LOTE", "Lote"},
                                          {"UNIDADE", "Un."},
                                          {"IVA_OBS", "Motivo de Isenção"},
                                          {"OBS", "Observação"},
                                          {"PREFIXO_CAPITULO", "Prefixo do Capítulo"},
                                          {"CAPITULO", "Capítulo"},
                                          {"CAPITULO_CLIENTE", "Capítulo do Cliente"},
                                          {"SUMARIO", "Sumário"}})
        if (!catalogo.find(tabela, QLatin1String(coluna)))
            catalogo.set(tabela, QLatin1String(coluna), {.caption = QString::fromUtf8(caption)});
}

} // namespace

// Creates and configures the data sets but opens none of them; that is left to Open. They are made
// as children of this object, which is also how Close finds the stored ones. Kind and m_dm must be
// set before the body runs, because detalhe reads both.
TDocTables::TDocTables(TMyDM& dm, const TDocKind& kind, TTipoDocumento categoria, TTipoEntidade lado,
                       QObject* parent)
    : QObject(parent), Kind(kind), Categoria(categoria), Lado(lado), m_dm(dm) {
    db::Database& work = dm.WorkDatabase();
    CaptionsDasLinhas(kind.Linhas);

    // novo gets no table name here, so it sets neither an update table nor a key. Both are set by
    // hand because the master's generator comes from the kind and need not follow the
    // GEN_<table>_ID pattern novo applies.
    Master = novo(work, DocumentsSql(kind.TemVersao() ? "DocKind.MasterVersao" : "DocKind.Master"));
    Master->setMacro(QStringLiteral("MASTER"), kind.Master);
    Master->setUpdateTableName(kind.Master);
    Master->setKeyFields(QStringLiteral("ID"));
    Master->setKeyGenerator(QStringLiteral("ID"), kind.Gerador);

    // The six data sets from here to Pagamentos are created even when the kind names no table for
    // them. Such a set gets an empty update table name, and that is what Open tests before
    // preparing it.
    Linhas = detalhe(kind.Linhas, kind.OrdemLinhas);
    // A kind that reads more with its lines (the order's control) gives its own select.
    if (!kind.SelectLinhas.isEmpty()) Linhas->setSelectSql(kind.SelectLinhas);
    Ivas = detalhe(kind.Ivas, QStringLiteral("D.ID"));
    Grelhas = detalhe(kind.Grelhas, QStringLiteral("D.ORDEM"));
    NumSeries = detalhe(kind.NumSeries, QStringLiteral("D.ID"));
    Lotes = detalhe(kind.Lotes, QStringLiteral("D.ID"));
    Pagamentos = detalhe(kind.Pagamentos, QStringLiteral("D.PRESTACAO"));
    // Unlike the details above, costs get no data set at all when the kind has none. Custos then
    // stays null, and detalhes and Bind test for that.
    if (!kind.Custos.isEmpty()) Custos = detalhe(kind.Custos, QStringLiteral("D.REF_LINHA, D.LINHA"));
    for (const QString& tabela : kind.DetalhesExtra)
        Extras.insert(tabela, detalhe(tabela, QStringLiteral("D.LINHA")));
    // A kind with versions reads the notes of every version and writes the one shown.
    const bool notasComVersao = !kind.NotasPorId && kind.TemVersao();
    // NotasPorId takes precedence: a kind that links by ID reads its notes by ID even if it has
    // versions. The attachments below make the same choice, and so must the link keys further
    // down.
    Notas = novo(work,
                 DocumentsSql(kind.NotasPorId  ? "DocKind.Notas"
                              : notasComVersao ? "DocKind.NotasPorChaveVersao"
                                               : "DocKind.NotasPorChave"),
                 kind.Notas);
    Notas->setMacro(QStringLiteral("NOTAS"), kind.Notas);
    Anexos = novo(work,
                  DocumentsSql(kind.NotasPorId  ? "DocKind.Anexos"
                               : notasComVersao ? "DocKind.AnexosPorChaveVersao"
                                                : "DocKind.AnexosPorChave"),
                  kind.Anexos);
    Anexos->setMacro(QStringLiteral("ANEXOS"), kind.Anexos);

    TiposDoc = novo(work, DocumentsSql("DocKind.TiposDoc"));
    // Category and side are fixed for the life of this object, so these parameters are set once
    // and need no renewal before Open.
    TiposDoc->setParam(QStringLiteral("CATEGORIA"), static_cast<int>(categoria));
    TiposDoc->setParam(QStringLiteral("DESTINO"), lado == teFornecedor ? 1 : 0);
    TipoDocSeries = novo(work, DocumentsSql("DocKind.TipoDocSeries"));
    CfgGeral = novo(work, DocumentsSql("DocKind.CfgGeral"));
    CfgGeral->setParam(QStringLiteral("FILIAL"), QString());
    // Users and currencies are read from the main database; the other lookups come from the work
    // database.
    Users = novo(dm.MainDatabase(), DocumentsSql("DocKind.Users"));
    Users->setParam(QStringLiteral("ID"), dm.UserID);
    TabIvas = novo(work, DocumentsSql("DocKind.Ivas"));
    Entidades = novo(work, DocumentsSql("DocKind.Entidades"));
    Entidades->setMacro(QStringLiteral("TN"), TDocKind::Entidades(lado));
    Obras = novo(work, DocumentsSql("DocKind.Obras"));
    Pessoal = novo(work, DocumentsSql("DocKind.Pessoal"));
    Moedas = novo(dm.MainDatabase(), DocumentsSql("DocKind.Moedas"));
    Armazens = novo(work, DocumentsSql("DocKind.Armazens"));
    Artigos = novo(work, DocumentsSql("DocKind.Artigos"));
    ArtigosCompostos = novo(work, TDocumento::SqlArtigosCompostos());
    ArtigosGrelhas = novo(work, DocumentsSql("DocKind.ArtigosGrelhas"));
    ArtigosNumSeries = novo(work, DocumentsSql("DocKind.ArtigosNumSeries"));

    // Notes and attachments are the user's: they follow the master as the record
    // windows' satellites do, once their page turns them on.
    using Chave = TMasterDetailLink::Key;
    // Each pair is a master column and the satellite column that follows it. The choice rests on
    // the same flag as the selects above, because the linked columns have to be those the chosen
    // statement works with.
    const QVector<Chave> ligacao =
        kind.NotasPorId ? QVector<Chave>{{QStringLiteral("ID"), QStringLiteral("PARENT_ID")}}
                        : QVector<Chave>{{QStringLiteral("TIPO_DOC"), QStringLiteral("DOC_TIPO_DOC")},
                                         {QStringLiteral("SERIE"), QStringLiteral("DOC_SERIE")},
                                         {QStringLiteral("ANO"), QStringLiteral("DOC_ANO")},
                                         {QStringLiteral("NUMERO"), QStringLiteral("DOC_NUMERO")}};
    LigacaoNotas = new TMasterDetailLink(*Master, *Notas, ligacao, this);
    LigacaoAnexos = new TMasterDetailLink(*Master, *Anexos, ligacao, this);
    LigacaoNotas->SetActive(false);
    LigacaoAnexos->SetActive(false);
    for (TMasterDetailLink* l : {LigacaoNotas, LigacaoAnexos}) {
        l->SetMasterNotSavedMessage(QStringLiteral("Guarde o documento primeiro!!"));
        // The version is given only to new rows. As a pair in ligacao it would also tie the rows
        // being read to one version, while the notes of all versions are to be shown.
        if (notasComVersao) l->AddNewRowKey({QStringLiteral("VERSAO"), QStringLiteral("DOC_VERSAO")});
    }

    // The stored details follow the document the master stands on; the save writes
    // them with its own keys, so they are not the user's satellites.
    const auto seguir = [this](DataSet&) { SeguirMaster(); };
    // Opening and scrolling change the document the master stands on. Posting matters as well:
    // during an insert SeguirMaster gives the details null keys, and only after the post can they
    // take the key of the stored document.
    Master->afterOpen.add(seguir);
    Master->afterScroll.add(seguir);
    Master->afterPost.add(seguir);

    // MemLinhas gets its fields first, and only then is MemTmpLinhas attached to it, which defines
    // no fields of its own. The parent index is set on the temporary table alone, so looking up
    // child lines there does not change the order of MemLinhas.
    MemLinhas = new MemTable(this);
    MemLinhas->setObjectName(QStringLiteral("MemDocLinhas"));
    kind.DefinirLinhas(*MemLinhas);
    MemTmpLinhas = new MemTable(this);
    MemTmpLinhas->setObjectName(QStringLiteral("MemTmpLinhas"));
    MemTmpLinhas->attachTo(MemLinhas);
    // Lines of composed articles hang from their parent line (a settlement has none).
    if (MemLinhas->findField(QStringLiteral("Parent_Linha"))) {
        MemTmpLinhas->addIndex(QStringLiteral("PARENT_LINHA"), QStringLiteral("Parent_Linha"));
        MemTmpLinhas->setIndexName(QStringLiteral("PARENT_LINHA"));
    }
    MemIvas = new MemTable(this);
    MemIvas->setObjectName(QStringLiteral("MemIvaLinhas"));
    kind.DefinirIvas(*MemIvas);
    // Cost tables exist only for kinds that define their structure; otherwise the four pointers
    // stay null and Open and Close skip them. The lambda takes the members by reference so that
    // one body fills both pairs. Bind hands the tables on only if the kind also has a Custos data
    // set.
    if (kind.DefinirCustos) {
        const auto custos = [this, &kind](const char* nome, MemTable*& t, MemTable*& tmp) {
            t = new MemTable(this);
            t->setObjectName(QString::fromLatin1(nome));
            kind.DefinirCustos(*t);
            tmp = new MemTable(this);
            tmp->attachTo(t);
        };
        custos("MemCustosLinhas", MemCustosLinhas, MemTmpCustosLinhas);
        custos("MemCustosDoc", MemCustosDoc, MemTmpCustosDoc);
    }
}

// The details that follow the master (those the kind has).
QList<FibDataSet*> TDocTables::detalhes() const {
    // The six fixed data sets are listed even when the kind has no table for them, so a caller
    // that touches the database must check updateTableName, as Open does.
    QList<FibDataSet*> out{Linhas, Ivas, Grelhas, NumSeries, Lotes, Pagamentos};
    if (Custos) out << Custos;
    for (const QString& tabela : Kind.DetalhesExtra) out << Extras.value(tabela);
    return out;
}

// Without a table name the set gets no update table, key or generator and serves for reading, as
// the lookups do. With one, the key is ID and the generator follows from the name:
// DOCUMENTOS_LINHAS uses GEN_DOCUMENTOS_LINHAS_ID. A table passed here must have a generator named
// that way, unless the caller replaces it afterwards.
FibDataSet* TDocTables::novo(db::Database& db, const QString& sql, const QString& tabela) {
    FibDataSet* ds = NewFIBDataSet(this, db);
    ds->setSelectSql(sql);
    if (!tabela.isEmpty()) {
        ds->setUpdateTableName(tabela);
        ds->setKeyFields(QStringLiteral("ID"));
        ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_") + tabela + QStringLiteral("_ID"));
    }
    return ds;
}

// All details share one statement, with the table and the sort order put in as macros. The order
// is written with the alias D, as in D.ID, so it depends on the alias used by that statement.
FibDataSet* TDocTables::detalhe(const QString& tabela, const QString& ordem) {
    FibDataSet* ds = novo(m_dm.WorkDatabase(),
                          DocumentsSql(Kind.TemVersao() ? "DocKind.DetalheVersao" : "DocKind.Detalhe"), tabela);
    ds->setMacro(QStringLiteral("DETALHE"), tabela);
    ds->setMacro(QStringLiteral("ORDEM"), ordem);
    // Clears the generator novo has just set, for kinds whose detail IDs are given by a database
    // trigger.
    if (Kind.IdDosDetalhesPeloGatilho) ds->setKeyGenerator(QString());
    // The engine fills the key columns itself, as it writes each row.
    ds->setCheckRequired(false);
    return ds;
}

void TDocTables::SeguirMaster() {
    // A master that is closed, empty or inserting has no stored details to show, so the key values
    // below become null and the details are detached from the previous document.
    const bool comLinha = Master->active() && !Master->isEmpty() && Master->state() != DataSetState::Insert;
    const auto valor = [&](const QString& campo) { return comLinha ? Master->value(campo) : QVariant(); };
    for (FibDataSet* ds : detalhes()) {
        // A detail whose parameters already equal the master's key is left untouched. Without this
        // test, each post of the same document would close its details and force them to be read
        // again.
        bool igual = true;
        for (const QString& campo : Kind.Chave)
            if (ds->param(campo) != valor(campo)) igual = false;
        if (igual) continue;
        // An open detail of another document goes (the engine opens it again when it
        // reads); one being written keeps what the save gave it.
        if (ds->isEditing() || ds->pendingWrites() > 0) continue;
        ds->close();
        for (const QString& campo : Kind.Chave) ds->setParam(campo, valor(campo));
    }
}

// Either everything needed is open on return or, after an exception, Close has undone the part
// that succeeded and the exception goes on to the caller. TipoDocSeries, ArtigosCompostos,
// ArtigosGrelhas and ArtigosNumSeries are not opened here.
void TDocTables::Open() {
    try {
        // The master and its details get their fields and statements now; they open
        // when a document is chosen.
        QList<FibDataSet*> guardados = detalhes();
        guardados << Master << Notas << Anexos;
        for (FibDataSet* ds : guardados) {
            // A detail the kind does not have (a settlement's VAT, lots, …) stays closed.
            if (ds->updateTableName().isEmpty()) continue;
            // The fields come first, because the modifying statements are generated from the
            // columns they describe.
            ds->prepareFields();
            ds->generateModifySql();
        }
        for (FibDataSet* ds :
             {TiposDoc, CfgGeral, Users, TabIvas, Entidades, Obras, Pessoal, Moedas, Armazens, Artigos})
            ds->open();
        // Base tables are opened before the ones attached to them, which follow in the next loop.
        // The cost tables are null for kinds without costs.
        for (MemTable* t : {MemIvas, MemLinhas, MemCustosLinhas, MemCustosDoc})
            if (t) t->open();
        for (MemTable* t : {MemTmpCustosLinhas, MemTmpCustosDoc})
            if (t) t->open();
    } catch (...) {
        Close();
        throw;
    }
}

// Attached tables are closed before the table they hang on, the reverse of Open. Null and inactive
// tables are skipped, so this works after an Open that failed halfway and can be called
// repeatedly.
void TDocTables::Close() {
    for (MemTable* t : {MemTmpCustosDoc, MemCustosDoc, MemTmpCustosLinhas, MemCustosLinhas, MemTmpLinhas,
                        MemLinhas, MemIvas})
        if (t && t->active()) t->close();
    for (FibDataSet* ds : findChildren<FibDataSet*>(Qt::FindDirectChildrenOnly)) CloseFIBDataSet(*ds);
}

// Throws invalid_argument when no kind covers the category and side, so the result is never null.
// The parent given owns the new object.
TDocTables* MakeDocTables(TMyDM& dm, TTipoDocumento categoria, TTipoEntidade lado, QObject* parent) {
    const TDocKind* kind = TDocKind::Of(categoria, lado);
    if (!kind) throw std::invalid_argument("a document category without a kind");
    return new TDocTables(dm, *kind, categoria, lado, parent);
}

// ---------------------------------------------------------------- binding

void TDocumento::Bind(TDocTables& t) {
    // The document takes pointers into t and copies nothing, so t must outlive its use by the
    // document. Line handlers are not installed here; InstallLineHandlers reads the tables set
    // below and therefore has to come after this call.
    fTipoEntidade = t.Lado;
    fKind = &t.Kind;
    // Collects the key columns beyond the four common ones, ignoring case. A key of TIPO_DOC,
    // SERIE, ANO, NUMERO and VERSAO leaves just VERSAO; the built-in kinds leave nothing. The list
    // is cleared first so that binding again does not add the names twice.
    fChaveExtra.clear();
    for (const QString& c : t.Kind.Chave)
        if (!QStringList{QStringLiteral("TIPO_DOC"), QStringLiteral("SERIE"), QStringLiteral("ANO"),
                         QStringLiteral("NUMERO")}
                 .contains(c, Qt::CaseInsensitive))
            fChaveExtra << c;
    SetTblUsers(t.Users);
    SetTblTipoDoc(t.TiposDoc);
    SetTblTipoDoc_Series(t.TipoDocSeries);
    SetTblCfgGeral(t.CfgGeral);
    SetTblIvas(t.TabIvas);
    SetTblEntidades(t.Entidades);
    SetTblObras(t.Obras);
    SetTblPessoal(t.Pessoal);
    SetTblMoedas(t.Moedas);
    SetTblArmazens(t.Armazens);
    SetTblArtigos(t.Artigos);
    SetTblArtigosCompostos(t.ArtigosCompostos);
    SetTblArtigosGrelhas(t.ArtigosGrelhas);
    SetTblArtigosNumSeries(t.ArtigosNumSeries);
    SetTblDocMaster(t.Master);
    // The details a kind does not have are left out (a settlement has no VAT, grids,
    // serial numbers or lots).
    const auto seTem = [](const QString& tabela, FibDataSet* ds) { return tabela.isEmpty() ? nullptr : ds; };
    // Lines are passed without the check applied to the other details, so every kind is expected
    // to name a lines table.
    SetTblDocLinhas(t.Linhas);
    SetTblDocIvas(seTem(t.Kind.Ivas, t.Ivas));
    SetTblDocGrelhas(seTem(t.Kind.Grelhas, t.Grelhas));
    SetTblDocNumSeries(seTem(t.Kind.NumSeries, t.NumSeries));
    SetTblDocLotes(seTem(t.Kind.Lotes, t.Lotes));
    SetTblMemDocLinhas(t.MemLinhas);
    SetTblMemDocTempLinhas(t.MemTmpLinhas);
    SetTblMemDocIvas(t.MemIvas);
    if (t.Custos) {
        SetTblDocCustos(t.Custos);
        SetTblMemCustosLinhas(t.MemCustosLinhas);
        SetTblMemCustosDoc(t.MemCustosDoc);
    }
    // The detail memory tables the document made follow the lines.
    for (MemTable* m : {TblMemDocGrelhas(), TblMemDocNumSeries(), TblMemDocLotes()})
        if (m && !m->active()) m->open();
}

// ---------------------------------------------------------------- line handlers

namespace {

// What an edited line field sets off: nothing, a recalculation of the line, the same after
// renewing factor and price, or the handling of a new article code.
enum class Reacao { Nenhuma, Linha, Unidade, Codigo };

// The name is put in upper case first, because the memory table spells its fields in mixed case:
// Qtd_A is looked up as QTD_A and gives Linha. Fields not listed, such as Total or Descricao, give
// Nenhuma.
Reacao ReacaoDoCampo(const QString& nome) {
    static const QHash<QString, Reacao> k = [] {
        QHash<QString, Reacao> h;
        for (const char* f : {"QTD", "QTD_A", "QTD_B", "QTD_C", "PRECO", "DESCONTO_1", "DESCONTO_2",
                              "DESCONTO_3", "IVA", "TAXA_IVA"})
            h.insert(QString::fromLatin1(f), Reacao::Linha);
        h.insert(QStringLiteral("UN"), Reacao::Unidade);
        h.insert(QStringLiteral("CODIGO"), Reacao::Codigo);
        return h;
    }();
    return k.value(nome.toUpper(), Reacao::Nenhuma);
}

} // namespace

// Removes each handler by the identifier kept when it was added, then resets the record, so a
// second call finds nothing to do. The handlers capture the document, so they must be gone before
// it is.
void TDocumento::RemoveLineHandlers() {
    if (m_lineHandlers.ds) {
        m_lineHandlers.ds->onFieldChange.remove(m_lineHandlers.change);
        m_lineHandlers.ds->afterPost.remove(m_lineHandlers.post);
        m_lineHandlers.ds->afterDelete.remove(m_lineHandlers.del);
        m_lineHandlers.ds->onNewRecord.remove(m_lineHandlers.novaLinha);
    }
    if (m_lineHandlers.master) m_lineHandlers.master->onNewRecord.remove(m_lineHandlers.novoMaster);
    m_lineHandlers = {};
}

// Needs the tables given by Bind and does nothing without a lines table. Handlers from an earlier
// call are removed first; otherwise each edit would be handled twice.
void TDocumento::InstallLineHandlers() {
    MemTable* l = fTblMemDocLinhas;
    if (!l) return;
    RemoveLineHandlers();
    m_lineHandlers.ds = l;
    // A new line and a new master start from the document's defaults.
    m_lineHandlers.novaLinha = l->onNewRecord.add([this](DataSet&) { InitTblMemDocLinhas(); });
    if (FibDataSet* m = fTblDocMaster) {
        m_lineHandlers.master = m;
        m_lineHandlers.novoMaster = m->onNewRecord.add([this](DataSet&) { InitTblDocMaster(); });
    }
    // The engine's own writes (loading, filling a line, recalculating) and writes made
    // with the controls off are not the user's: they run no handler.
    const auto silencioso = [this, l] { return IsWorking() || l->controlsDisabled() || m_emHandler; };
    // Reacts to the user's edits field by field. The line must be in edit state, and a field
    // without a reaction returns before the flag is raised, so LinhaRegras is not called for it
    // either.
    m_lineHandlers.change = l->onFieldChange.add([this, l, silencioso](Field& f) {
        if (silencioso() || !l->isEditing()) return;
        const Reacao r = ReacaoDoCampo(f.name());
        if (r == Reacao::Nenhuma) return;
        m_emHandler = true;
        // The calculations below write to the same line, and each write fires this event again;
        // the raised flag makes those nested calls return at once. The destructor lowers it on
        // every way out, including an exception, which would otherwise leave the handlers silent
        // for good.
        struct Fim {
            bool& b;
            ~Fim() { b = false; }
        } fim{m_emHandler};
        ++fLineHandlerRuns;
        switch (r) {
        case Reacao::Codigo:
            // A new code is left entirely to the callback: no line calculation is made here
            // afterwards, so the callback must bring the line up to date itself.
            if (LinhaCodigoChanged) LinhaCodigoChanged(f.asString());
            break;
        case Reacao::Unidade:
            // The quantity factor and then the price are renewed first, and the fall through to
            // the next case recalculates the line with both in place.
            UpdateQtdFactor(l);
            SetPrecoLinha(0);
            [[fallthrough]];
        case Reacao::Linha:
            CalcularDocLinhaChanges(l);
            CalcularDocLinhaPontos();
            break;
        case Reacao::Nenhuma:
            break;
        }
        // Runs after the calculations, so the rules see the finished line. The flag is still
        // raised, so whatever they write sets off no further reaction and they must leave the line
        // consistent themselves.
        if (LinhaRegras) LinhaRegras(f);
    });
    // The totals follow every posted or deleted line, unless the type recalculates
    // everything only when the document is saved.
    const auto totais = [this, silencioso](DataSet&) {
        // While a change handler is running, silencioso is true, so a line posted from within it
        // does not recalculate the totals. A type without a DOC_ROS value reads as false and
        // recalculates at each post.
        if (silencioso() || TipoDocValue(QStringLiteral("DOC_ROS")).toBool()) return;
        ++fLineHandlerRuns;
        CalcularDocLinhas(false);
    };
    // Posting and deleting share one function but get separate identifiers, both of which
    // RemoveLineHandlers needs.
    m_lineHandlers.post = l->afterPost.add(totais);
    m_lineHandlers.del = l->afterDelete.add(totais);
}
