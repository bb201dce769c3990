/*
 * Steps through articles with selects that each answer one code, and keeps the rules of the
 * article record on whatever data set the caller hands in. The record's life sets the order:
 * SetupArtigoRecord prepares the statements before the data set is opened, InitNovoArtigo fills a
 * row being inserted from the settings ArtigoDefaultsFrom has read, ArtigoUnidadeAlterada and
 * NovoArtigoMovimentaStock answer to fields as they change, and PrepararGravacaoArtigo runs last,
 * before the row is posted. The record functions share no state beyond that data set. Rules that
 * stop a save warn the user first and then throw kv::Abort.
 */
#include "masterdata/articles/engine/Artigos.h"

#include "documents/engine/DocUtils.h"
#include "masterdata/MasterdataSql.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

using namespace kv::db;

// --- navigation ------------------------------------------------------------------------------

TArtigo::TArtigo(Database& ADatabase, Transaction& AReadTransaction, Transaction& AWriteTransaction)
    : TDataBase(ADatabase, AReadTransaction, AWriteTransaction) {
    fOrderByFields = QStringLiteral("CODIGO");
}

QString TArtigo::GetFirstArtigoCode() {
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos"));
}

QString TArtigo::GetLastArtigoCode() {
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos2"));
}

QString TArtigo::GetNextArtigoCode(const QVariant& ACodigo) {
    // Without this test a null code would turn into an empty text and the query would look for the
    // article after "" instead of answering that there is no starting point.
    if (kv::isNullValue(ACodigo)) return {};
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos3"),
                           {{QStringLiteral("C"), ACodigo.toString()}});
}

QString TArtigo::GetPrevArtigoCode(const QVariant& ACodigo) {
    if (kv::isNullValue(ACodigo)) return {};
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos4"),
                           {{QStringLiteral("C"), ACodigo.toString()}});
}

// Name order is (NOME, CODIGO) with the unnamed first: a strict comparison of names
// alone would jump over every article whose name equals the current one.
QString TArtigo::GetFirstArtigoNome() {
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos5"));
}

QString TArtigo::GetLastArtigoNome() {
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos6"));
}

QString TArtigo::GetNextArtigoNome(const QVariant& ANome, const QVariant& ACodigo) {
    if (kv::isNullValue(ACodigo)) return {};
    const QString codigo = ACodigo.toString();
    // SQL holds no comparison with NULL to be true, so an unnamed article cannot be passed as :N.
    // It has a statement of its own that needs only the code.
    if (kv::isNullValue(ANome))
        return SelectFirstText(MasterdataSql("Artigos.SelectArtigos7"), {{QStringLiteral("C"), codigo}});
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos8"),
                           {{QStringLiteral("N"), ANome.toString()}, {QStringLiteral("C"), codigo}});
}

QString TArtigo::GetPrevArtigoNome(const QVariant& ANome, const QVariant& ACodigo) {
    if (kv::isNullValue(ACodigo)) return {};
    const QString codigo = ACodigo.toString();
    // The same split as going forward: the unnamed articles are stepped through by code alone.
    if (kv::isNullValue(ANome))
        return SelectFirstText(MasterdataSql("Artigos.SelectArtigos9"), {{QStringLiteral("C"), codigo}});
    return SelectFirstText(MasterdataSql("Artigos.SelectArtigos10"),
                           {{QStringLiteral("N"), ANome.toString()}, {QStringLiteral("C"), codigo}});
}

// The list carries the request in and the answer out, so the names are gone after a hit: {"NOME",
// "XPTO"} comes back as the article's name and a null if there is no column XPTO. A caller that
// reuses the list must fill in the names again.
bool TArtigo::LocateArtigo(const QString& ACodigo, QVariantList& AFields) {
    if (ACodigo.isEmpty()) return false;
    bool found = false;
    RunSelect(QStringLiteral("SELECT * FROM ARTIGOS WHERE CODIGO=:C "), {{QStringLiteral("C"), ACodigo}},
              [&](Query& q) {
                  // Leaving before the loop is what keeps the caller's column names intact when no
                  // article has this code.
                  if (!q.next()) return;
                  found = true;
                  for (QVariant& f : AFields) {
                      const int c = q.columnIndex(f.toString());
                      f = c < 0 ? QVariant() : q.value(c);
                  }
              });
    return found;
}

// --- the article record ---------------------------------------------------------------------

QString ArtigoCodigoProblema(const QString& codigo) {
    if (!codigo.contains(QLatin1Char('\'')) && !codigo.contains(QLatin1Char('"'))) return {};
    return QStringLiteral("O campo CÓDIGO não deve conter certos caracteres especiais! ' \" % ? _ ");
}

namespace {

// The price row's columns the article windows show.
const QStringList& priceColumns() {
    // Both the select and the write list start from here. A column added to it is read at once and
    // also written back, unless writtenPriceColumns filters it out.
    static const QStringList cols{
        QStringLiteral("PRECO_CUSTO"),        QStringLiteral("PRECO_COMPRA"),
        QStringLiteral("DESCONTO1"),          QStringLiteral("DESCONTO2"),
        QStringLiteral("DESCONTO3"),          QStringLiteral("PRECO_COMPRA_LIQUIDO"),
        QStringLiteral("DATA_PRECO_CUSTO"),   QStringLiteral("DATA_PRECO_COMPRA"),
        QStringLiteral("PRECO_VENDA1"),       QStringLiteral("PRECO_VENDA2"),
        QStringLiteral("PRECO_VENDA3"),       QStringLiteral("PRECO_VENDA4"),
        QStringLiteral("PRECO_VENDA5"),       QStringLiteral("MARGEM_LUCRO1"),
        QStringLiteral("MARGEM_LUCRO2"),      QStringLiteral("MARGEM_LUCRO3"),
        QStringLiteral("MARGEM_LUCRO4"),      QStringLiteral("MARGEM_LUCRO5"),
        QStringLiteral("DESCONTO_MAXIMO"),    QStringLiteral("PC_ULTIMO"),
        QStringLiteral("DATA_PC_ULTIMO"),     QStringLiteral("PC_MAIS_ALTO"),
        QStringLiteral("DATA_PC_MAIS_ALTO"),  QStringLiteral("PC_MAIS_BAIXO"),
        QStringLiteral("DATA_PC_MAIS_BAIXO"), QStringLiteral("PRECO_CUSTO_MEDIO")};
    return cols;
}

// Those the windows write: the last, highest and lowest purchase prices and the average
// cost belong to the stock postings.
QStringList writtenPriceColumns() {
    QStringList cols = priceColumns();
    // Works on a copy, so the shared list keeps its columns. The prefixes take PC_ULTIMO and
    // DATA_PC_ULTIMO but leave PRECO_CUSTO and DATA_PRECO_CUSTO; PRECO_CUSTO_MEDIO fits neither
    // prefix and is named in full. Of the 26 columns 19 remain.
    cols.removeIf([](const QString& c) {
        return c.startsWith(QLatin1String("PC_")) || c.startsWith(QLatin1String("DATA_PC_")) ||
               c == QLatin1String("PRECO_CUSTO_MEDIO");
    });
    return cols;
}

} // namespace

void SetupArtigoRecord(kv::FibDataSet& ds, const QStringList& ocultas) {
    QStringList selected;
    // A hidden price stays in the select as a typed null under its own name, so the record has the
    // same fields for every user. Hiding PRECO_CUSTO gives CAST(NULL AS DOUBLE PRECISION) AS
    // PRECO_CUSTO, while names starting with DATA_ are cast to DATE.
    for (const QString& c : priceColumns())
        selected << (ocultas.contains(c, Qt::CaseInsensitive)
                         ? QStringLiteral("CAST(NULL AS %1) AS %2")
                               .arg(c.startsWith(QLatin1String("DATA_")) ? QStringLiteral("DATE")
                                                                         : QStringLiteral("DOUBLE PRECISION"),
                                    c)
                         : QStringLiteral("AP.") + c);
    // The left join keeps an article that has no price row yet; its prices then read as null. An
    // inner join would make such an article impossible to open.
    ds.setSelectSql(QStringLiteral("SELECT A.*, %1 FROM ARTIGOS A "
                                   "LEFT JOIN ARTIGOS_PRECOS AP ON AP.CODIGO = A.CODIGO ORDER BY A.CODIGO")
                        .arg(selected.join(QStringLiteral(", "))));
    ds.setCondition(QStringLiteral("CODIGO"), QStringLiteral("A.CODIGO=:CODIGO"), true);
    ds.setCondition(QStringLiteral("ID"), QStringLiteral("A.ID=:ID"), false);
    ds.applyConditions();
    // With the code condition on and the parameter null, the comparison matches nothing, so
    // opening the data set before a code is set yields no record rather than the whole table.
    ds.setParam(QStringLiteral("CODIGO"), QVariant());
    ds.setUpdateTableName(QStringLiteral("ARTIGOS"));
    ds.setKeyFields(QStringLiteral("CODIGO"));
    // Needs the table name and key set above, and must come before the insert text is extended
    // below. Generating the statements again later would drop the RETURNING clause.
    ds.generateModifySql();
    // The trigger numbers a new article; the record takes the number back.
    ds.setInsertSql(ds.insertSql() + QStringLiteral(" RETURNING ID"));
    // One price row per article: written with it, whether or not one was there before (a
    // changed code has already reached the row through its foreign key). A change writes
    // only the prices the user changed: the postings may have moved the others since.
    QStringList written = writtenPriceColumns();
    // A hidden price was read as null, so writing it back would wipe the stored price. Names are
    // compared without regard to case here and in the select, so both lists hide the same columns.
    written.removeIf([&](const QString& c) { return ocultas.contains(c, Qt::CaseInsensitive); });
    ds.setLinkedUpsert(QStringLiteral("ARTIGOS_PRECOS"), QStringLiteral("CODIGO"), written);
}

ArtigoDefaults ArtigoDefaultsFrom(const kv::DataSet& tabGeral) {
    ArtigoDefaults d;
    // With no settings row the caller still gets usable defaults: null taxes, class and units, no
    // automatic bar code, and two price decimals.
    if (!tabGeral.active() || tabGeral.isEmpty()) return d;
    // A column the data set lacks reads as null, the same as one left unset.
    auto v = [&](const char* name) {
        const kv::Field* f = tabGeral.findField(QLatin1String(name));
        return f ? f->value() : QVariant();
    };
    d.ivaVenda = v("IVA_VENDA_ID");
    d.ivaCompra = v("IVA_COMPRA_ID");
    d.tipoQtd = v("STK_TIPO_QTD");
    d.classeSaft = v("STK_CLASSE_SAFT");
    d.unidade = v("STK_UNIDADE_ID");
    d.barcodeArtigos = v("BARCODE_ARTIGOS").toInt();
    // Null is told apart from zero here: an unset column keeps the 2 decimals of the struct, while
    // a stored 0 really means prices without decimals. BARCODE_ARTIGOS needs no such test, as null
    // becomes 0 and that means no automatic code.
    const QVariant dec = v("A_DECIMAIS_PRECO");
    if (!kv::isNullValue(dec)) d.decimaisPreco = dec.toInt();
    return d;
}

void InitNovoArtigo(kv::DataSet& artigo, const ArtigoDefaults& d, const QString& operador) {
    artigo.setValue(QStringLiteral("CODIGO"), QVariant());
    artigo.setValue(QStringLiteral("DATA_REGISTO"), QDateTime::currentDateTime());
    artigo.setValue(QStringLiteral("MOVIMENTA_STOCK"), 1);
    artigo.setValue(QStringLiteral("POS_MOVIMENTA_PONTOS"), 1);
    artigo.setValue(QStringLiteral("OPERADOR"), operador);
    artigo.setValue(QStringLiteral("IVA_VENDA_ID"), d.ivaVenda);
    artigo.setValue(QStringLiteral("IVA_COMPRA_ID"), d.ivaCompra);
    artigo.setValue(QStringLiteral("TIPO_QTD"), d.tipoQtd);
    artigo.setValue(QStringLiteral("CLASSE_SAFT"), d.classeSaft);
    for (const char* unit : {"UNIDADE_ID", "UNIDADE_COMPRA_ID", "UNIDADE_VENDA_ID"})
        artigo.setValue(QLatin1String(unit), d.unidade);
    // The head its works costs fall under, chosen on the main page.
    if (artigo.findField(QStringLiteral("TIPO_ARTIGO"))) artigo.setValue(QStringLiteral("TIPO_ARTIGO"), 0);
    // Has to follow the class and the category set above, because it reads both. With a default
    // class of "S" the 1 given to MOVIMENTA_STOCK at the start becomes 0 here.
    NovoArtigoMovimentaStock(artigo);
}

void NovoArtigoMovimentaStock(kv::DataSet& artigo) {
    // A row being edited leaves here untouched, which is what protects the stored choice of an
    // existing article.
    if (artigo.state() != kv::DataSetState::Insert || !artigo.findField(QStringLiteral("MOVIMENTA_STOCK")))
        return;
    const bool servico =
        artigo.value(QStringLiteral("CLASSE_SAFT")).toString().trimmed() == QLatin1String("S");
    const bool maoDeObra = artigo.findField(QStringLiteral("TIPO_ARTIGO")) &&
                           !kv::isNullValue(artigo.value(QStringLiteral("TIPO_ARTIGO"))) &&
                           artigo.value(QStringLiteral("TIPO_ARTIGO")).toInt() == 1;
    // The condition covers both tests before the choice: either one gives 0. Each call overwrites
    // the field, so a tick made by hand lasts only until the next call; callers should call this
    // when the class or category changes, not at every refresh.
    artigo.setValue(QStringLiteral("MOVIMENTA_STOCK"), servico || maoDeObra ? 0 : 1);
}

void PrepararGravacaoArtigo(kv::DataSet& artigo, int barcodeArtigos, const std::function<QString()>& gerar) {
    // Indexed by the setting itself. The entry for 0 is never read, since the range test below
    // lets only 1 to 3 through; other values skip the automatic code.
    static const char* const kBarcodeField[] = {nullptr, "CODIGO_BARRAS1", "CODIGO_BARRAS2", "CODIGO"};
    if (barcodeArtigos >= 1 && barcodeArtigos <= 3) {
        const QString field = QLatin1String(kBarcodeField[barcodeArtigos]);
        // A field already filled does not ask for a new code, so saving an article again keeps its
        // bar code. An empty `gerar` is accepted and leaves the field as it is.
        if (artigo.value(field).toString().trimmed().isEmpty() && gerar) {
            const QString code = gerar();
            if (!code.isEmpty()) artigo.setValue(field, code);
        }
    }
    // Read only after the automatic code: with setting 3 a blank CODIGO has just been filled and
    // passes. If no code could be generated it is still blank, and the save is refused below.
    const QString codigo = artigo.value(QStringLiteral("CODIGO")).toString().trimmed();
    if (codigo.isEmpty()) {
        kv::ReportWarning(QStringLiteral("O campo CÓDIGO deve ter um valor!"));
        throw kv::Abort();
    }
    if (const QString problem = ArtigoCodigoProblema(codigo); !problem.isEmpty()) {
        kv::ReportWarning(problem);
        throw kv::Abort();
    }
    // The trimmed code is compared with the field as it stands, so " ab1 " is stored as "AB1",
    // blanks removed too. A code already in that form is not set again, which spares the record a
    // needless change.
    const QString upper = codigo.toUpper();
    if (upper != artigo.value(QStringLiteral("CODIGO")).toString())
        artigo.setValue(QStringLiteral("CODIGO"), upper);
}

QString NovoCodigoBarrasArtigo(kv::db::Database& db, const QString& filial) {
    QString razao;
    const QString codigo = GerarCodigoBarrasArtigo(db, filial, &razao);
    // An empty code without a reason passes in silence. PrepararGravacaoArtigo accepts an empty
    // answer, so this function can serve as its `gerar`.
    if (codigo.isEmpty() && !razao.isEmpty()) kv::ReportWarning(razao);
    return codigo;
}

// DESCONTO3 is the one discount that follows the price decimals; DESCONTO1, DESCONTO2 and the
// profit margins are not in the list.
const QStringList& ArtigoPriceFields() {
    static const QStringList fields{QStringLiteral("PRECO_CUSTO"),
                                    QStringLiteral("PRECO_COMPRA"),
                                    QStringLiteral("PRECO_COMPRA_LIQUIDO"),
                                    QStringLiteral("PRECO_VENDA1"),
                                    QStringLiteral("PRECO_VENDA2"),
                                    QStringLiteral("PRECO_VENDA3"),
                                    QStringLiteral("PRECO_VENDA4"),
                                    QStringLiteral("PRECO_VENDA5"),
                                    QStringLiteral("DESCONTO3")};
    return fields;
}

void ArtigoUnidadeAlterada(kv::DataSet& artigo, const QString& field, const QVariant& formulaDaUnidade) {
    const QString name = field.toUpper();
    if (name == QLatin1String("UNIDADE_ID")) {
        // A unit without a formula leaves FORMULA_ID alone, so the article keeps the formula it
        // had.
        if (!formulaDaUnidade.toString().trimmed().isEmpty())
            artigo.setValue(QStringLiteral("FORMULA_ID"), formulaDaUnidade);
        return;
    }
    if (name != QLatin1String("UNIDADE1") && name != QLatin1String("UNIDADE2") &&
        name != QLatin1String("UNIDADE3"))
        return;
    const QString unit = artigo.value(name).toString().trimmed();
    // The blank test comes first because two empty units would otherwise count as equal and warn
    // on a new article. Nothing is thrown, so the user may keep the value.
    if (!unit.isEmpty() && unit == artigo.value(QStringLiteral("UNIDADE_ID")).toString().trimmed())
        kv::ReportWarning(
            QStringLiteral("As UNIDADES de movimentação, não devem ser iguais à unidade base."));
}
