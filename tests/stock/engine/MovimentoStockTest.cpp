// Stock-movement documents: what a closing writes into the stock and the works, the
// costs it leaves, the checks before saving, reopening and voiding, and the postings a
// company opening completes.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/DocPostings.h"
#include "documents/engine/ReabrirDocs.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/StockEngine.h"
#include "stock/engine/ValidarMovimentoStock.h"

#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;

namespace {

// The stored documents take CURRENT_DATE as their DATA, so ANO has to be the current year too; a
// fixed year would make date and year disagree as soon as the calendar moved on.
const int kAnoMov = QDate::currentDate().year();

// Warehouses 1 to 3; works types out (SO) and back (DO) of the supplier side, an entry
// of the customer side (EC), one that moves nothing (NM), a transfer (TA) and an
// inventory (INV); articles A and B (cost 3.00, VAT included at 23 % for B), a serial
// article S, a lot article L and a grid article G; a works and a customer.
const char* const kEmpresaMov =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Estaleiro');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (3, 'Loja');\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO) VALUES (9, 'Normal incluído', 23, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_LANCA_OBRAS, TIPOVALOR, "
    "TIPOMOV) VALUES ('SO', 'Saída para obra', 7, 1, -1, 1, 0, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, DOC_LANCA_OBRAS, TIPOVALOR, "
    "TIPOMOV) VALUES ('DO', 'Devolução de obra', 7, 1, 1, 1, 1, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('EC', 'Entrada de cliente', 7, 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('NM', 'Nota sem stock', 7, 1, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('TA', 'Transferência', 6, 1, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES ('INV', 'Inventário', 11, 1, 1);\n"
    "UPDATE TAB_TIPODOC SET DECIMAIS_PRECO = 2, DECIMAIS_QTD = 2, DECIMAIS_TOTAIS = 2;\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Cimento');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_COMPRA_ID) VALUES ('B', 'Areia', 9);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('S', 'Gerador');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L', 'Tinta', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Fato', 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('A', 3);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('B', 3.69);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Escola');\n"
    "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Cliente');\n";

// A stored line: article, code, quantity, price, the line's warehouse, its direction.
struct LinhaSql {
    // The number also ties a line to the grid, serial and lot rows stored beside it, which carry
    // the same LINHA. Renumbering lines means renumbering those rows as well.
    int linha;
    QString artigo, codigo;
    // Factor 1 is stored, so the total quantity equals the quantity, and the line's total is qtd
    // times preco: 5 at 4 is stored as 20. Price 0 has a meaning of its own to the writer, which
    // then takes the article's cost.
    double qtd, preco;
    // Stored as ARMAZEM_DESTINO_ID whatever the direction: for a works exit it is the warehouse
    // the goods leave, for a transfer the one they reach. A null value stands for a line without a
    // warehouse.
    QVariant armazem;
    // Left null, the line takes the TIPO_STK of its document type through the COALESCE in
    // documento(). A 0 given here survives, since COALESCE replaces nulls and not zeros, and makes
    // a line that moves nothing.
    QVariant tipoStk{};
};

// Drives the stored procedures directly, with no editor in between. The usual order is existencias
// for the opening stock, documento for a closed document, escrever for its movement rows and
// aplicar to carry them into the stock; documento alone changes no stock.
struct MovimentoStockTest : kvtest::CompanyFixture {
    void SetUp() override {
        // A fatal failure inside openCompany would otherwise return from that call alone, and
        // SetUp would carry on with a company that is not there.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaMov)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
    }

    QVariant value(const QString& sql, const QVariantMap& p = {}) { return kvtest::scalar(db(), sql, p); }
    // Those of the values the statement names.
    static QVariantMap usados(const QString& s, const QVariantMap& p) {
        // Lets one map serve several statements that name different parts of it. The word boundary
        // in the pattern matters: without it the key L would be found in a statement that has
        // nothing but :LW.
        QVariantMap u;
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            if (s.contains(QRegularExpression(QStringLiteral(":%1\\b").arg(it.key()))))
                u.insert(it.key(), it.value());
        return u;
    }
    // Three outcomes come back in one string: empty for a plain statement that worked, the code a
    // procedure answers, such as 1 or 2, or the text of the error. That is why the tests compare
    // some results and search others for a phrase.
    QString sql(const QString& s, const QVariantMap& p = {}) { return kvtest::runSql(db(), s, usados(s, p)); }
    QStringList rows(const QString& s, const QVariantMap& p = {}) {
        QStringList out;
        // A new reading transaction for every call, so the rows reflect what has been committed by
        // then and not the view of an earlier read.
        db::Transaction tr(db(), db::TransactionOptions::reading());
        db::Query q(tr, s);
        const QVariantMap u = usados(s, p);
        for (auto it = u.cbegin(); it != u.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // Makes doubles comparable as text: adding 0.0 turns a negative zero into 0, and
                // ten significant digits drop the binary noise, so 5.0 reads 5 and 0.7 + 0.1 reads
                // 0.8. Other values are trimmed because fixed-length columns come padded with
                // blanks.
                r << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble() + 0.0, 'g', 10)
                                                      : v.toString().trimmed());
            }
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }

    // A closed document of the type stored straight in the tables, in the header's
    // warehouse, with its lines.
    void documento(const QString& tipo, int numero, const QVariant& armazem,
                   const std::vector<LinhaSql>& linhas, int estado = 1, const QVariant& obra = QVariant()) {
        // The header's own values, shared with the lines below. Estado 0 is an open document, 1 a
        // closed one and 2 a voided one, as the reopening tests read them back. The ASSERT macros
        // return from the function they stand in, which is why this helper must return void.
        QVariantMap p{{"T", tipo}, {"N", numero}, {"Y", kAnoMov}, {"W", armazem}, {"E", estado}, {"O", obra}};
        // DESTINO and TIPO_STK are copied from the type by the SELECT, so a test changes a
        // document's side or direction by its type alone. Totals start at 0 and are filled in once
        // the lines exist.
        ASSERT_EQ(
            sql(QStringLiteral("INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                               "TIPO_STK, ARMAZEM_ID, OBRA_ID, TOTAL, TOTAL_BASE, MOEDA_ID, CAMBIO) "
                               "SELECT CODIGO, 'A', CAST(:Y AS INTEGER), CAST(:N AS INTEGER), CURRENT_DATE, "
                               "CAST(:E AS SMALLINT), DESTINO, TIPO_STK, CAST(:W AS INTEGER), "
                               "CAST(:O AS BIGINT), 0, 0, 'EUR', 1 FROM TAB_TIPODOC WHERE CODIGO = :T"),
                p),
            QString());
        for (const LinhaSql& l : linhas) {
            QVariantMap q = p;
            // The line's keys are different from the header's, so adding them overwrites nothing.
            // An empty code falls back to the article, which is what an ordinary line without a
            // reference has.
            q.insert({{"L", l.linha},
                      {"A", l.artigo},
                      {"C", l.codigo.isEmpty() ? l.artigo : l.codigo},
                      {"Q", l.qtd},
                      {"P", l.preco},
                      {"LW", l.armazem},
                      {"K", l.tipoStk}});
            // The header's warehouse goes in as origin and the line's own as destination.
            // TEM_LOTES, TEM_SERIES and TEM_GRELHAS stay 0 even on lines that get such rows beside
            // them, and the writer test still expects movements for those rows.
            ASSERT_EQ(
                sql(QStringLiteral(
                        "INSERT INTO DOC_STOCKS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ARTIGO, "
                        "CODIGO, QTD, QTD_FACTOR, QTD_TOTAL, PRECO, PRECO_BASE, TOTAL, TOTAL_BASE, "
                        "ARMAZEM_ORIGEM_ID, ARMAZEM_DESTINO_ID, TIPO_STK, TEM_LINHAS, READ_ONLY, "
                        "IS_REFERENCIA, TEM_LOTES, TEM_SERIES, TEM_GRELHAS, UNIDADE) "
                        "SELECT CODIGO, 'A', CAST(:Y AS INTEGER), CAST(:N AS INTEGER), CAST(:L AS INTEGER), "
                        "CAST(:A AS VARCHAR(40)), CAST(:C AS VARCHAR(40)), CAST(:Q AS DOUBLE PRECISION), 1, "
                        "CAST(:Q AS DOUBLE PRECISION), CAST(:P AS DOUBLE PRECISION), "
                        "CAST(:P AS DOUBLE PRECISION), CAST(:Q AS DOUBLE PRECISION) * CAST(:P AS DOUBLE "
                        "PRECISION), CAST(:Q AS DOUBLE PRECISION) * CAST(:P AS DOUBLE PRECISION), "
                        "CAST(:W AS INTEGER), CAST(:LW AS INTEGER), COALESCE(CAST(:K AS SMALLINT), "
                        "TIPO_STK), "
                        "0, 0, 0, 0, 0, 0, 'UN' FROM TAB_TIPODOC WHERE CODIGO = :T"),
                    q),
                QString());
        }
        // The sums match lines by type and number and leave out year and series, which holds
        // because this helper stores everything in one year and in series A.
        ASSERT_EQ(
            sql(QStringLiteral("UPDATE DOC_STOCKS D SET TOTAL = (SELECT COALESCE(SUM(TOTAL), 0) FROM "
                               "DOC_STOCKS_LINHAS L WHERE L.TIPO_DOC = D.TIPO_DOC AND L.NUMERO = D.NUMERO), "
                               "TOTAL_BASE = (SELECT COALESCE(SUM(TOTAL), 0) FROM DOC_STOCKS_LINHAS L "
                               "WHERE L.TIPO_DOC = D.TIPO_DOC AND L.NUMERO = D.NUMERO) "
                               "WHERE TIPO_DOC = :T AND NUMERO = :N"),
                p),
            QString());
    }
    // Writes the document's movement rows without touching the stock. A null phase writes the
    // whole document in one go, 1 the departure of a tracked transfer and 2 its arrival. The
    // answer is 1 when rows were written and 2 when there was nothing to write; a refusal comes
    // back as its message.
    QString escrever(const QString& tipo, int numero, const QVariant& fase = QVariant()) {
        return sql(QStringLiteral(
                       "EXECUTE PROCEDURE SAVE_DOC_STOCK_EM_STKMOVS :Y, :N, :T, 'A', CAST(:F AS SMALLINT)"),
                   {{"T", tipo}, {"N", numero}, {"Y", kAnoMov}, {"F", fase}});
    }
    // Applies the written rows to the stock with delta 1 and takes them back with -1. The three
    // document procedures take their keys in different orders: here type, number, year; in
    // escrever year, number, type; in the works posting number, year, type.
    QString aplicar(const QString& tipo, int numero, int delta = 1) {
        return sql(QStringLiteral("EXECUTE PROCEDURE PROCESSAR_STOCKS :T, :N, :Y, 'A', :D, 'RUI'"),
                   {{"T", tipo}, {"N", numero}, {"Y", kAnoMov}, {"D", delta}});
    }
    QStringList movimentos(const QString& tipo, int numero) {
        return rows(QStringLiteral("SELECT LINHA, COALESCE(FASE, 0), ARMAZEM_ID, CODIGO, IS_REFERENCIA, "
                                   "IS_NUMSERIE, IS_LOTE, STK_DELTA, QTD_TOTAL, PRECO_LIQUIDO FROM "
                                   "STOCK_MOVIMENTOS WHERE TIPO_DOC = :T AND NUMERO = :N AND ANULADO = 0 "
                                   "ORDER BY LINHA, COALESCE(FASE, 0), ARMAZEM_ID, IS_REFERENCIA, "
                                   "IS_NUMSERIE, IS_LOTE, CODIGO"),
                    {{"T", tipo}, {"N", numero}});
    }
    // Serial numbers, lots and references have rows of their own in the same table, so the three
    // zero flags restrict the sum to the article itself. Warehouse 0 holds the figure for all
    // warehouses together; a missing row counts as 0.
    double stock(const QString& codigo, int armazem) {
        return value(QStringLiteral(
                         "SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS WHERE CODIGO = :C AND "
                         "ARMAZEM_ID = :W AND IS_NUMSERIE = 0 AND IS_LOTE = 0 AND IS_REFERENCIA = 0"),
                     {{"C", codigo}, {"W", armazem}})
            .toDouble();
    }
    // Stock of an article in a warehouse and in all, at a cost.
    void existencias(const QString& codigo, int armazem, double qtd, double custo) {
        // Writes the same quantity to warehouse 0, the total, and to the one asked for. A second
        // call for the same article in another warehouse would overwrite the total instead of
        // adding to it, so an article is given stock in one warehouse per test.
        for (int w : {0, armazem})
            exec(QStringLiteral(
                     "UPDATE OR INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                     "IS_REFERENCIA, IS_LOTE, STOCK, PRECO_CUSTO) VALUES ('%1', '%1', %2, 0, 0, 0, %3, "
                     "%4) MATCHING (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE);")
                     .arg(codigo)
                     .arg(w)
                     .arg(qtd)
                     .arg(custo));
    }
};

} // namespace

// ---------------------------------------------------------------- the writer

TEST_F(MovimentoStockTest, WriterRowsByKindOfLineAndDocument) {
    // Grid, serial and lot rows of the lines stored beside them.
    const QString extras = QStringLiteral(
        "INSERT INTO DOC_STOCKS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, CODIGO, REFERENCIA, "
        "HOR, "
        "VER, QTD, QTD_TOTAL) VALUES (:T, 'A', :Y, :N, 3, 0, 'G', 'GAZM', 'AZUL', 'M', 2, 2);\n"
        "INSERT INTO DOC_STOCKS_NUMSERIES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, NUMSERIE) "
        "VALUES (:T, 'A', :Y, :N, 4, 'S', 'sn1');\n"
        "INSERT INTO DOC_STOCKS_LOTES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, LOTE) "
        "VALUES (:T, 'A', :Y, :N, 5, 'L', 'l7');\n");
    const std::vector<LinhaSql> familias = {
        {1, "A", "", 5, 4, 1}, {2, "A", "", 2, 0, 2},    {3, "G", "", 2, 6, 1}, {4, "S", "", 1, 100, 1},
        {5, "L", "", 3, 2, 1}, {6, "A", "", 9, 4, 1, 0}, {7, "B", "", 1, 0, 1}};
    struct Caso {
        const char* what;
        QString tipo;
        QVariant armazem;
        std::vector<LinhaSql> linhas;
        QVariant fase;
        // Either the code the procedure answers or one of three markers, ERRO, DESTINO and
        // INEXISTENTE, which choose the refusal text looked for in the loop.
        QString resultado;
        QStringList rows;
    };
    const QList<Caso> casos = {
        {"a works document: every family in the line's warehouse; price 0 at the article's cost without VAT; "
         "a copied line of TIPO_STK 0 moves nothing",
         "SO",
         {},
         familias,
         {},
         "1",
         {"1|0|1|A|0|0|0|-1|5|4", "2|0|2|A|0|0|0|-1|2|3", "3|0|1|G|0|0|0|-1|2|6", "3|0|1|GAZM|1|0|0|-1|2|6",
          "4|0|1|S|0|0|0|-1|1|100", "4|0|1|SN1|0|1|0|-1|1|100", "5|0|1|L|0|0|0|-1|3|2",
          "5|0|1|L7|0|0|1|-1|3|2", "7|0|1|B|0|0|0|-1|1|3"}},
        {"a works document asked for the arrival", "SO", {}, {{1, "A", "", 5, 4, 1}}, 2, "2", {}},
        {"a works document asked for the departure posts as one",
         "SO",
         {},
         {{1, "A", "", 5, 4, 1}},
         1,
         "1",
         {"1|0|1|A|0|0|0|-1|5|4"}},
        {"a transfer in one go: both sets",
         "TA",
         1,
         {{1, "A", "", 5, 4, 2}},
         {},
         "1",
         {"1|0|1|A|0|0|0|-1|5|4", "1|0|2|A|0|0|0|1|5|4"}},
        {"a transfer line to the header's own warehouse would move nothing: refused",
         "TA",
         1,
         {{1, "A", "", 5, 4, 2}, {2, "A", "", 1, 4, 1}},
         {},
         "DESTINO",
         {}},
        {"a tracked transfer's arrival that never departed", "TA", 1, {{1, "A", "", 5, 4, 2}}, 2, "2", {}},
        {"a line into a warehouse that does not exist",
         "SO",
         {},
         {{1, "A", "", 5, 4, 99}},
         {},
         "INEXISTENTE",
         {}},
        {"a transfer out of a warehouse that does not exist",
         "TA",
         99,
         {{1, "A", "", 5, 4, 2}},
         {},
         "INEXISTENTE",
         {}},
        {"a tracked transfer's departure",
         "TA",
         1,
         {{1, "A", "", 5, 4, 2}},
         1,
         "1",
         {"1|1|1|A|0|0|0|-1|5|4"}},
        {"a transfer without an origin", "TA", {}, {{1, "A", "", 5, 4, 2}}, {}, "ERRO", {}},
        {"a line without a warehouse", "SO", {}, {{1, "A", "", 5, 4, {}}}, {}, "ERRO", {}},
        {"a type that moves nothing", "NM", {}, {{1, "A", "", 5, 4, 1}}, {}, "2", {}},
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // Every case has a number of its own, so the rows of earlier cases stay in the tables
        // without being counted in later ones.
        ++numero;
        documento(c.tipo, numero, c.armazem, c.linhas);
        exec(QString(extras)
                 .replace(QStringLiteral(":T"), QStringLiteral("'%1'").arg(c.tipo))
                 .replace(QStringLiteral(":Y"), QString::number(kAnoMov))
                 .replace(QStringLiteral(":N"), QString::number(numero)));
        const QString r = escrever(c.tipo, numero, c.fase);
        if (c.resultado == QLatin1String("ERRO")) {
            EXPECT_TRUE(r.contains(QString::fromUtf8("Existem linhas sem armazém"))) << r.toStdString();
            // The message has to name the line at fault, not just say that some line lacks a
            // warehouse.
            EXPECT_TRUE(r.contains(QStringLiteral("linha 1"))) << r.toStdString();
        } else if (c.resultado == QLatin1String("DESTINO")) {
            EXPECT_TRUE(r.contains(
                QString::fromUtf8("Linha 2: O armazém de destino tem de ser diferente do de origem.")))
                << r.toStdString();
        } else if (c.resultado == QLatin1String("INEXISTENTE")) {
            EXPECT_TRUE(r.contains(QString::fromUtf8("O armazém 99 não existe"))) << r.toStdString();
        } else {
            EXPECT_EQ(r, c.resultado) << r.toStdString();
        }
        EXPECT_EQ(movimentos(c.tipo, numero), c.rows);
        // Written again before being applied: one set.
        if (c.resultado == QLatin1String("1")) {
            // Rows not yet applied are replaced by a second writing. If they were added instead,
            // the list would come back with every row twice.
            EXPECT_EQ(escrever(c.tipo, numero, c.fase), c.resultado);
            EXPECT_EQ(movimentos(c.tipo, numero), c.rows);
        }
    }
}

// Follows 4 units out of 10 through both phases. After the departure warehouse 1 has 6, warehouse
// 2 has 0 and the total is 6; after the arrival warehouse 2 has 4 and the total is 10 again.
TEST_F(MovimentoStockTest, ATrackedTransferArrivesOnceAndOneInOneGoNeverAgain) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    documento(QStringLiteral("TA"), 1, 1, {{1, "A", "", 4, 5, 2}});
    ASSERT_EQ(escrever(QStringLiteral("TA"), 1, 1), QStringLiteral("1"));
    ASSERT_EQ(aplicar(QStringLiteral("TA"), 1), QStringLiteral("1"));
    // Departed: in neither warehouse yet.
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 6);
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 0);
    // The total drops as well while the goods are on their way: 10 - 4 = 6. They count again at
    // the arrival.
    EXPECT_EQ(stock(QStringLiteral("A"), 0), 6);
    // The departure again is refused: it is applied.
    EXPECT_TRUE(escrever(QStringLiteral("TA"), 1, 1).contains(QString::fromUtf8("já está lançado")));
    EXPECT_EQ(escrever(QStringLiteral("TA"), 1, 2), QStringLiteral("1"));
    // Has to apply the arrival alone. Were the departure applied a second time, the total would
    // end at 6 - 4 + 4 = 6 and not at the 10 expected below.
    ASSERT_EQ(aplicar(QStringLiteral("TA"), 1), QStringLiteral("1"));
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 4);
    EXPECT_EQ(stock(QStringLiteral("A"), 0), 10);
    // Confirmed a second time: nothing more arrives.
    EXPECT_EQ(escrever(QStringLiteral("TA"), 1, 2), QStringLiteral("2"));
    EXPECT_EQ(movimentos(QStringLiteral("TA"), 1),
              (QStringList{"1|1|1|A|0|0|0|-1|4|5", "1|2|2|A|0|0|0|1|4|5"}));

    // Posted in one go: a confirmation brings nothing.
    documento(QStringLiteral("TA"), 2, 1, {{1, "A", "", 1, 5, 3}});
    // This document is never applied; its two rows, out of 1 and into 3, are enough for a
    // confirmation to answer 2 and add nothing.
    ASSERT_EQ(escrever(QStringLiteral("TA"), 2), QStringLiteral("1"));
    EXPECT_EQ(escrever(QStringLiteral("TA"), 2, 2), QStringLiteral("2"));
    EXPECT_EQ(movimentos(QStringLiteral("TA"), 2).size(), 2);
}

// State 0 makes the document open, and number 9 was never stored. Both are refused with a message
// rather than with the answer 2, which stands for a closed document that has nothing to write.
TEST_F(MovimentoStockTest, OnlyAStoredClosedDocumentWritesRows) {
    documento(QStringLiteral("SO"), 1, {}, {{1, "A", "", 5, 4, 1}}, 0);
    EXPECT_TRUE(escrever(QStringLiteral("SO"), 1).contains(QString::fromUtf8("não está fechado")));
    EXPECT_TRUE(escrever(QStringLiteral("SO"), 9).contains(QString::fromUtf8("não existe")));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS")).toInt(), 0);
}

// ---------------------------------------------------------------- works, reopening, pending postings

TEST_F(MovimentoStockTest, WorksPostingReplacesItsMovementSignedByTheType) {
    struct Caso {
        const char* what;
        QString tipo;
        QVariant obra;
        QString resultado;
        // The header row of the works movement (works, TIPOVALOR, TIPOMOV, value, total, REF2TIPO)
        // followed by its detail rows (code, quantity, total).
        QStringList obras;
    };
    // The sign is the opposite of the stock's direction: 5 at 4 sent out of stock puts 20 on the
    // works, and the same goods coming back take 20 off it, in the header and in the detail.
    // Without a works the answer is 2 and no row is written.
    const QList<Caso> casos = {
        {"materials sent", "SO", 1, "1", {"1|0|0|20|20|16", "A|5|20"}},
        {"materials returned", "DO", 1, "1", {"1|1|0|-20|-20|16", "A|-5|-20"}},
        {"no works", "SO", {}, "2", {}},
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ++numero;
        documento(c.tipo, numero, {}, {{1, "A", "", 5, 4, 1}}, 1, c.obra);
        const QVariantMap k{{"T", c.tipo}, {"N", numero}, {"Y", kAnoMov}};
        const QString chamar = QStringLiteral("EXECUTE PROCEDURE SAVE_DOC_STOCK_EM_OBRA :N, :Y, :T, 'A'");
        // Called twice on purpose. The second call must answer the same and replace the first
        // posting; if it added to it, the lists read below would hold the movement and its detail
        // twice.
        EXPECT_EQ(sql(chamar, k), c.resultado);
        EXPECT_EQ(sql(chamar, k), c.resultado);
        // Works movements carry no type and number of the document here; they are found through
        // REF2ID, which holds the document's ID.
        const QStringList obras =
            rows(QStringLiteral(
                     "SELECT M.OBRA_ID, M.TIPOVALOR, M.TIPOMOV, M.VALOR, M.TOTAL, M.REF2TIPO FROM "
                     "OBRAS_MOVIMENTOS M JOIN DOC_STOCKS D ON D.ID = M.REF2ID WHERE D.TIPO_DOC = :T AND "
                     "D.NUMERO = :N"),
                 k);
        const QStringList detalhe = rows(
            QStringLiteral("SELECT L.CODIGO, L.QTD, L.TOTAL FROM OBRAS_MOVIMENTOS_DETALHE L JOIN "
                           "OBRAS_MOVIMENTOS M ON M.ID = L.PARENT_ID JOIN DOC_STOCKS D ON D.ID = M.REF2ID "
                           "WHERE D.TIPO_DOC = :T AND D.NUMERO = :N"),
            k);
        EXPECT_EQ(obras + detalhe, c.obras);
    }
    // An inventory has no works: nothing to find, nothing written.
    EXPECT_EQ(
        sql(QStringLiteral("EXECUTE PROCEDURE SAVE_DOC_STOCK_EM_OBRA 1, :Y, 'INV', 'A'"), {{"Y", kAnoMov}}),
        QStringLiteral("2"));
}

TEST_F(MovimentoStockTest, AConfirmedTransferIsNotReopenedButVoidedGivesBothPhasesBack) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    documento(QStringLiteral("TA"), 1, 1, {{1, "A", "", 4, 5, 2}});
    // Departure and arrival are written and applied in turn, as a company that tracks its
    // transfers does it. This leaves two applied phases for the voiding to give back.
    ASSERT_EQ(escrever(QStringLiteral("TA"), 1, 1), QStringLiteral("1"));
    ASSERT_EQ(aplicar(QStringLiteral("TA"), 1), QStringLiteral("1"));
    ASSERT_EQ(escrever(QStringLiteral("TA"), 1, 2), QStringLiteral("1"));
    ASSERT_EQ(aplicar(QStringLiteral("TA"), 1), QStringLiteral("1"));
    // Every delivery state is set, up to CONFIRMADO, and that makes the transfer a confirmed one.
    // The reopening below is refused and the voiding still goes through.
    exec(QStringLiteral("INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO, EXPEDIDO, RECEBIDO, "
                        "VERIFICADO, CONFIRMADO) VALUES ('TA', 'A', %1, 1, 1, 1, 1, 1);")
             .arg(kAnoMov));
    const TDocReabertura d{QStringLiteral("TA"), 1, kAnoMov, QStringLiteral("A"), {}};

    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Recusado);
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 4);
    // Both phases are undone together: warehouse 1 goes from 6 back to 10, warehouse 2 from 4 to 0
    // and the total stays at 10. Undoing one phase alone would leave the 4 units in both
    // warehouses or in neither.
    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Anular), TResultadoReabertura::Feito)
        << shown();
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 10);
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 0);
    EXPECT_EQ(stock(QStringLiteral("A"), 0), 10);
    EXPECT_EQ(value(QStringLiteral("SELECT ESTADO FROM DOC_STOCKS WHERE NUMERO = 1")).toInt(), 2);
    // Voided: a second action changes nothing.
    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Recusado);
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 10);
    // No live row may be left, since a later posting or a second voiding works from the rows that
    // are not voided.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 0")).toInt(), 0);
}

TEST_F(MovimentoStockTest, ReopeningAClosedWorksDocumentTakesBackItsStockAndWorksRows) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    documento(QStringLiteral("SO"), 1, {}, {{1, "A", "", 5, 4, 1}}, 1, 1);
    ASSERT_EQ(escrever(QStringLiteral("SO"), 1), QStringLiteral("1"));
    ASSERT_EQ(aplicar(QStringLiteral("SO"), 1), QStringLiteral("1"));
    // escrever and aplicar deal with the stock alone, so the works posting is made here by hand.
    // Without it the count of works rows after reopening would be 0 whether or not they were taken
    // back.
    ASSERT_EQ(
        sql(QStringLiteral("EXECUTE PROCEDURE SAVE_DOC_STOCK_EM_OBRA 1, :Y, 'SO', 'A'"), {{"Y", kAnoMov}}),
        QStringLiteral("1"));
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 5);
    const TDocReabertura d{QStringLiteral("SO"), 1, kAnoMov, QStringLiteral("A"), {}};
    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito)
        << shown();
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 10);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 0);
    // Reopening returns the document to state 0, where voiding leaves it at 2. The second
    // reopening is refused because of that state, so the 5 units come back once.
    EXPECT_EQ(value(QStringLiteral("SELECT ESTADO FROM DOC_STOCKS WHERE NUMERO = 1")).toInt(), 0);
    // Open: a reopen is refused and takes nothing back twice.
    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Recusado);
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 10);
}

TEST_F(MovimentoStockTest, OpeningTheCompanyCompletesWhatAClosingLeftUndone) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    // Rows written, never applied; and a works type's document never posted to its works.
    documento(QStringLiteral("TA"), 1, 1, {{1, "A", "", 4, 5, 2}});
    ASSERT_EQ(escrever(QStringLiteral("TA"), 1), QStringLiteral("1"));
    documento(QStringLiteral("SO"), 2, {}, {{1, "A", "", 3, 4, 1}}, 1, 1);
    ASSERT_EQ(escrever(QStringLiteral("SO"), 2), QStringLiteral("1"));
    ASSERT_EQ(aplicar(QStringLiteral("SO"), 2), QStringLiteral("1"));
    const QString vista = QStringLiteral(
        "SELECT TIPO_DOC, NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR ORDER BY TIPO_DOC, LANCAMENTO");
    // The view gives one row for each posting that is missing, not one for each document. The
    // works exit is in stock already and lacks its works; the transfer has rows that were never
    // applied.
    EXPECT_EQ(rows(vista), (QStringList{"SO|2|OBRA", "TA|1|STOCK"}));

    // Completes both documents in one pass. Warehouse 1 had 10, the works exit had already taken
    // 3, and the transfer now takes 4 and leaves 3, while warehouse 2 gets the 4. The works
    // receives 3 at 4, which is 12.
    const QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(db(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 2);
    for (const TLancamentoPendente& p : feitos) EXPECT_TRUE(p.Erro.isEmpty()) << p.Erro.toStdString();
    EXPECT_TRUE(rows(vista).isEmpty());
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 3);
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(TOTAL) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 16")).toDouble(),
              12);
    // Nothing left: a second opening posts nothing.
    EXPECT_TRUE(LancarDocumentosPendentes(db(), QStringLiteral("RUI")).isEmpty());
}

// A serial number is one item: of two documents taking the same number out, the second
// is refused where it posts (under the number's row lock), whatever the rights on negative
// stock, and the company opening's pass names the one it could not complete.
TEST_F(MovimentoStockTest, ASerialNumberLeavesOnceWhoeverPostsIt) {
    // Lets the type take stock below zero, so the refusal expected below can come from the serial
    // number and not from the general rule on negative stock.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET STK_MOV_NEG = 1 WHERE CODIGO = 'SO';"));
    existencias(QStringLiteral("S"), 1, 1, 100);
    // The number needs a row in warehouse 1 and one in the total, warehouse 0, like the article's
    // own stock. Both must go from 1 to 0 together.
    for (int w : {0, 1})
        exec(QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                            "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('S', 'N1', %1, 1, 0, 0, 1);")
                 .arg(w));
    // Two closed documents each taking N1 out of warehouse 1, their rows written.
    for (int n : {1, 2}) {
        documento(QStringLiteral("SO"), n, {}, {{1, "S", "", 1, 100, 1}});
        exec(QStringLiteral("INSERT INTO DOC_STOCKS_NUMSERIES (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                            "NUMSERIE) VALUES ('SO', 'A', %1, %2, 1, 'S', 'N1');")
                 .arg(kAnoMov)
                 .arg(n));
        // Both documents get their rows while N1 is still in stock. Writing rows does not reserve
        // a number, so the clash shows up when the rows are applied.
        ASSERT_EQ(escrever(QStringLiteral("SO"), n), QStringLiteral("1"));
    }
    const QString n1 = QStringLiteral(
        "SELECT ARMAZEM_ID || ':' || CAST(STOCK AS INTEGER) FROM STOCK_ARMAZENS WHERE CODIGO = 'N1' "
        "ORDER BY ARMAZEM_ID");

    // Two attachments at once: the first posting holds the number's rows until it commits;
    // the other, on its own connection, waits and then finds the number gone.
    db::Transaction primeira(db(), db::TransactionOptions::writing());
    // The posting runs inside the test's own transaction, which keeps its locks open until the
    // commit below. With a database alone, as in the thread, the posting uses no transaction of
    // the test.
    TStockMovs a(db(), primeira);
    ASSERT_TRUE(a.Processar(QStringLiteral("RUI"), 1, kAnoMov, QStringLiteral("SO"), QStringLiteral("A"), 1));
    // Starts as true so that a thread which never reached its posting could not pass for a
    // refusal.
    bool segunda = true;
    std::thread outra([&] {
        db::Database b;
        // A separate attachment of its own to the same company file, so the two postings compete
        // as two programs would, and the thread does not share the test's connection.
        b.attach(kvtest::localParams(sys.companyFile()));
        segunda = TStockMovs(b).Processar(QStringLiteral("ANA"), 2, kAnoMov, QStringLiteral("SO"),
                                          QStringLiteral("A"), 1);
        b.detach();
    });
    // The commit has to come before the join: the thread may be waiting for the locks held here,
    // and joining first would leave each side waiting for the other. If the thread starts late and
    // runs after the commit, it finds the number gone and the result is the same.
    primeira.commit();
    outra.join();
    EXPECT_FALSE(segunda);
    EXPECT_EQ(rows(n1), (QStringList{"0:0", "1:0"}));
    EXPECT_EQ(stock(QStringLiteral("S"), 1), 0);

    // Left pending, the opening's pass completes what it can and names what it cannot.
    EXPECT_EQ(rows(QStringLiteral("SELECT TIPO_DOC, NUMERO FROM V_DOCUMENTOS_POR_LANCAR")),
              QStringList{"SO|2"});
    // Clears the messages so far, so the count below is that of the opening's pass alone.
    texts.clear();
    LancarPendentesDaEmpresa(*dm);
    ASSERT_EQ(texts.size(), 1) << shown();
    // The message has to name the document (type, series and number), the serial number and the
    // warehouse, which is what a user needs to find the document that stayed pending.
    for (const char* parte : {"SO A/2", "N1", "não está em stock no armazém 1"})
        EXPECT_TRUE(texts.first().contains(QString::fromUtf8(parte))) << parte << " " << shown();
    EXPECT_EQ(rows(n1), (QStringList{"0:0", "1:0"}));
    // Taken back in: a number back in stock may leave again.
    ASSERT_EQ(aplicar(QStringLiteral("SO"), 1, -1), QStringLiteral("1"));
    // The same document that was refused now goes through, as the first one gave N1 back. The
    // number ends at 0 again, having left with the second document instead of the first.
    EXPECT_EQ(aplicar(QStringLiteral("SO"), 2), QStringLiteral("1"));
    EXPECT_EQ(rows(n1), (QStringList{"0:0", "1:0"}));
}

// ---------------------------------------------------------------- the document engine

namespace {

// One memory line as the editor leaves it.
struct LinhaMem {
    int linha;
    QString artigo;
    double qtd, preco;
    // Warehouse 1 unless the test says otherwise; a null value has to be given explicitly to make
    // a line without one.
    QVariant armazem = 1;
    bool series = false;
    // The unit cost the price is compared with in the checks before saving; 0 keeps an ordinary
    // line out of that comparison.
    double custo = 0;
};

// Drives the same tables through the document editor: abrir builds an editor for a type, nova
// fills a document in memory, and the test then saves or closes it. The helpers of the base
// fixture read back what reached the database.
struct MovimentoStockDocTest : MovimentoStockTest {
    // Made with the fixture's owner as parent and replaced by every call of abrir, so a pointer
    // taken from it before such a call must not be used afterwards.
    TDocTables* t = nullptr;
    std::unique_ptr<TMovimentoStock> doc;

    void SetUp() override {
        MovimentoStockTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before an editor is built on a company that may not be open.
        if (HasFatalFailure()) return;
        abrir(tdStocksObra, QStringLiteral("SO"));
    }
    // The editor works on the tables and on the data module, so it is released at the end of the
    // test, before the fixture's own members are destroyed.
    void TearDown() override { doc.reset(); }

    // The editor of a category on a type: a works document, or a transfer in warehouse mode.
    void abrir(TTipoDocumento categoria, const QString& tipo) {
        // The former editor is bound to the former tables, so it goes before new ones are made.
        // This lets a test change type or category halfway through.
        doc.reset();
        // The type's side lists it.
        const bool fornecedor =
            value(QStringLiteral("SELECT DESTINO FROM TAB_TIPODOC WHERE CODIGO = :T"), {{"T", tipo}})
                .toInt() == 1;
        // The side must agree with the type's DESTINO, 1 for suppliers and anything else for
        // customers. EC has 0 and is opened on the customer side, SO and DO on the supplier side.
        t = MakeDocTables(*dm, categoria, fornecedor ? teFornecedor : teCliente, &owner);
        t->Open();
        doc = std::make_unique<TMovimentoStock>(*dm);
        // The tables are open and bound before the line handlers are installed, and the mode, type
        // and series are set before the header is filtered. Warehouse mode goes with the transfer
        // category alone.
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetModoArmazens(categoria == tdStocksArmz);
        doc->SetTipoDoc(tipo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
    }

    void nova(const std::vector<LinhaMem>& linhas, double cambio = 1, const QVariant& armazem = QVariant(),
              const QVariant& obra = QVariant()) {
        // Header first, then lines, then totals. The document is left in memory, not saved; a test
        // that does not store it has to cancel the header before starting another.
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->InitTblDocMaster();
        t->Master->setValue("ARMAZEM_ID", armazem);
        t->Master->setValue("OBRA_ID", obra);
        // The rate divides: with a rate of 2, a total of 30 in the document's currency is 15 in
        // the base currency.
        t->Master->setValue("CAMBIO", cambio);
        MemTable* l = t->MemLinhas;
        for (const LinhaMem& x : linhas) {
            l->append();
            l->setValue("Linha", x.linha);
            l->setValue("REF_ARTIGO", x.artigo);
            l->setValue("Codigo", x.artigo);
            l->setValue("Descricao", x.artigo);
            l->setValue("Un", QStringLiteral("UN"));
            l->setValue("Qtd", x.qtd);
            l->setValue("Preco", x.preco);
            l->setValue("Armazem", x.armazem);
            l->setValue("MovStk", true);
            l->setValue("Tem_Series", x.series);
            l->setValue("Custo_Un", x.custo);
            l->post();
        }
        // The lines are written straight into the memory table, so the totals of lines and header
        // are worked out here once the last line is posted; the tests read the header's TOTAL
        // right after this.
        doc->CalcularDocLinhas(true);
    }
    int numero() { return t->Master->value("NUMERO").toInt(); }
    // Reads the stored header and not the one in memory, so a test can tell what was really saved.
    // The column is put into the text because a column name cannot be a parameter.
    QVariant master(const char* coluna) {
        return value(QStringLiteral("SELECT %1 FROM DOC_STOCKS WHERE TIPO_DOC = :T AND NUMERO = :N")
                         .arg(QString::fromLatin1(coluna)),
                     {{"T", doc->TipoDoc()}, {"N", numero()}});
    }
};

} // namespace

TEST_F(MovimentoStockDocTest, AWorksDocumentTotalsInBothCurrenciesAndPostsEachLineWhereItLeaves) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    existencias(QStringLiteral("B"), 2, 5, 3);
    // 5 x 4 + 2.5 x 4 = 30 in the document's currency and 15 in the base currency at rate 2. The
    // header has no warehouse, so each line leaves from its own: A from 1 and B from 2.
    nova({{1, "A", 5, 4.00, 1}, {2, "B", 2.5, 4.00, 2}}, 2, QVariant(), 1);
    EXPECT_EQ(t->Master->value("TOTAL").toDouble(), 30);
    EXPECT_EQ(t->Master->value("TOTAL_BASE").toDouble(), 15);
    const TResultadoLancamentos r = TDocPostings(*doc, *dm).Fechar();
    ASSERT_TRUE(r.Completo()) << shown();
    // The works posting comes before the stock one, and the list is compared in that order.
    EXPECT_EQ(r.Feitos, (QList<TLancamento>{TLancamento::Obras, TLancamento::Stocks}));
    EXPECT_EQ(master("TOTAL").toDouble(), 30);
    EXPECT_EQ(master("TOTAL_BASE").toDouble(), 15);
    // The rows carry the price in the base currency, 4 / 2 = 2, since stock costs are kept in it,
    // while the line itself keeps both totals.
    EXPECT_EQ(movimentos(QStringLiteral("SO"), numero()),
              (QStringList{"1|0|1|A|0|0|0|-1|5|2", "2|0|2|B|0|0|0|-1|2.5|2"}));
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 5);
    EXPECT_EQ(stock(QStringLiteral("A"), 0), 5);
    EXPECT_EQ(stock(QStringLiteral("B"), 2), 2.5);
    // An exit leaves the cost as it was.
    EXPECT_EQ(
        value(QStringLiteral("SELECT PRECO_CUSTO FROM STOCK_ARMAZENS WHERE CODIGO = 'A' AND ARMAZEM_ID = 1"))
            .toDouble(),
        5);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT TIPOVALOR, TOTAL, TOTAL_BASE FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 16")),
        QStringList{"0|30|15"});
    // The stored lines name where the goods go and whence.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT LINHA, COALESCE(ARMAZEM_ORIGEM_ID, 0), ARMAZEM_DESTINO_ID, TIPO_STK, "
                            "TOTAL, TOTAL_BASE FROM DOC_STOCKS_LINHAS ORDER BY LINHA")),
        (QStringList{"1|0|1|-1|20|10", "2|0|2|-1|10|5"}));
}

TEST_F(MovimentoStockDocTest, AnEntryAveragesTheCostOnlyFromTheSupplierSide) {
    struct Caso {
        const char* what;
        QString tipo;
        // The cost expected afterwards. From 10 at 5 and 10 more at 7 the average is (50 + 70) /
        // 20 = 6; the entry from the customer side leaves it at 5, though its price is 7 as well.
        double custo;
    } casos[] = {{"materials back from a works, supplier side", "DO", 6},
                 {"goods back from a customer re-enter at cost", "EC", 5}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // Sets the stock back to 10 at 5 for each case. Without it the second would start from the
        // 20 at 6 the first one left.
        existencias(QStringLiteral("A"), 1, 10, 5);
        abrir(tdStocksObra, c.tipo);
        nova({{1, "A", 10, 7.00, 1}});
        ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
        EXPECT_EQ(stock(QStringLiteral("A"), 1), 20);
        EXPECT_EQ(value(QStringLiteral(
                            "SELECT PRECO_CUSTO FROM STOCK_ARMAZENS WHERE CODIGO = 'A' AND ARMAZEM_ID = 1"))
                      .toDouble(),
                  c.custo);
    }
}

TEST_F(MovimentoStockDocTest, AClosingThatCannotWriteItsRowsStoresNothingAndKeepsTheNumber) {
    // No warehouse on the line nor on the type.
    nova({{1, "A", 5, 4, QVariant()}});
    // Saving and writing the movement rows are one unit here: when the rows are refused, neither
    // the header nor the lines stay stored.
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QString::fromUtf8("Existem linhas sem armazém")))
        << shown();
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("\"..._MOVIMENTOS\""))) << shown();
    // Counts cannot be negative, so a sum of 0 means that headers, lines and movements are all
    // empty.
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM DOC_STOCKS) + (SELECT COUNT(*) FROM "
                        "DOC_STOCKS_LINHAS) + (SELECT COUNT(*) FROM STOCK_MOVIMENTOS) FROM RDB$DATABASE"))
                  .toInt(),
              0);
    // The refused document is still being edited in memory; it is dropped before a new one is
    // started.
    t->Master->cancel();
    // The next one takes the number the refused one would have had.
    nova({{1, "A", 5, 4, 1}});
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    EXPECT_EQ(numero(), 1);
    EXPECT_EQ(doc->ResultadoMovimentos(), 1);

    // A type that moves no stock closes without asking for rows.
    doc->SetTipoDoc(QStringLiteral("NM"));
    nova({{1, "A", 5, 4, 1}});
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // 0 means that the rows were never asked for, unlike 2, where the procedure was called and
    // found nothing to write.
    EXPECT_EQ(doc->ResultadoMovimentos(), 0);
    EXPECT_TRUE(movimentos(QStringLiteral("NM"), numero()).isEmpty());
}

TEST_F(MovimentoStockDocTest, ATransferLeavesInOneGoOrByPhasesAsTheCompanyTracksIt) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    abrir(tdStocksArmz, QStringLiteral("TA"));
    nova({{1, "A", 4, 5, 2}}, 1, 1);
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // Without tracking, one closing writes both directions with no phase and applies them, so the
    // 4 units are in warehouse 2 at once.
    EXPECT_EQ(movimentos(QStringLiteral("TA"), numero()),
              (QStringList{"1|0|1|A|0|0|0|-1|4|5", "1|0|2|A|0|0|0|1|4|5"}));
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 4);

    exec(QStringLiteral("UPDATE TAB_GERAL SET STOCK_TA_USA_ESTADOS = 1;"));
    // The editor is opened again after the setting changes, so the next transfer is made by one
    // built under the new setting.
    abrir(tdStocksArmz, QStringLiteral("TA"));
    nova({{1, "A", 1, 5, 3}}, 1, 1);
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // The closing now writes phase 1 alone: the unit has left warehouse 1 and is not in warehouse
    // 3 until the arrival is written and applied.
    EXPECT_EQ(movimentos(QStringLiteral("TA"), numero()), QStringList{"1|1|1|A|0|0|0|-1|1|5"});
    EXPECT_EQ(stock(QStringLiteral("A"), 3), 0);
    // Confirmed: the arrival, once.
    ASSERT_TRUE(doc->SaveLinhasToStkMovs(2)) << shown();
    EXPECT_EQ(doc->ResultadoMovimentos(), 1);
    ASSERT_TRUE(doc->UpDateStock()) << shown();
    EXPECT_EQ(stock(QStringLiteral("A"), 3), 1);
    // Asking again for the arrival succeeds and answers 2 instead of failing, so a repeated
    // confirmation does no harm: warehouse 3 keeps its single unit.
    ASSERT_TRUE(doc->SaveLinhasToStkMovs(2)) << shown();
    EXPECT_EQ(doc->ResultadoMovimentos(), 2);
    EXPECT_EQ(stock(QStringLiteral("A"), 3), 1);
}

// Stock moves only between two warehouses that exist: a transfer's line to where its
// goods leave from (which would close and move nothing) and any warehouse that does not
// exist are named before closing, and a closing that gets past the checks is refused by
// its posting, storing nothing.
TEST_F(MovimentoStockDocTest, StockMovesOnlyBetweenTwoWarehousesThatExist) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    const struct {
        const char* what;
        TTipoDocumento categoria;
        const char* tipo;
        QVariant origem;
        QVariant destino;
        // The one message expected, or empty for the case that must close. A fault in the origin
        // names no line, since the origin belongs to the header; a fault in the destination names
        // its line.
        QString recusa;
    } casos[] = {
        {"a transfer to where it leaves from", tdStocksArmz, "TA", 1, 1,
         QString::fromUtf8("- Linha 1: O armazém de destino tem de ser diferente do de origem.")},
        {"a transfer into warehouse 99", tdStocksArmz, "TA", 1, 99,
         QString::fromUtf8("- Linha 1: O armazém 99 não existe!")},
        {"a transfer out of warehouse 99", tdStocksArmz, "TA", 99, 2,
         QString::fromUtf8("- O armazém 99 não existe!")},
        {"a works line of warehouse 99",
         tdStocksObra,
         "SO",
         {},
         99,
         QString::fromUtf8("- Linha 1: O armazém 99 não existe!")},
        {"a transfer from 1 to 2", tdStocksArmz, "TA", 1, 2, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        abrir(c.categoria, QString::fromLatin1(c.tipo));
        nova({{1, "A", 4, 5, c.destino}}, 1, c.origem);
        // The check is called by itself first, to compare its exact text, and the document is then
        // closed whatever it answered, so both the message and the refusal are covered.
        EXPECT_EQ(LinhasRecusadasStock(*doc), c.recusa.isEmpty() ? QStringList() : QStringList{c.recusa});
        texts.clear();
        const TResultadoLancamentos r = TDocPostings(*doc, *dm).Fechar();
        EXPECT_EQ(r.Completo(), c.recusa.isEmpty()) << shown();
        if (!c.recusa.isEmpty()) {
            // Not completing would not be enough, because a closing can store the document and
            // miss a posting; here nothing at all may be stored.
            EXPECT_FALSE(r.Gravado);
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS")).toInt(), 0);
            t->Master->cancel();
        }
    }
    // Of the five cases the last alone is stored: 10 - 4 = 6 in warehouse 1, 4 in warehouse 2 and
    // the same 10 in total.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DOC_STOCKS")).toInt(), 1);
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 6);
    EXPECT_EQ(stock(QStringLiteral("A"), 2), 4);
    EXPECT_EQ(stock(QStringLiteral("A"), 0), 10);
}

TEST_F(MovimentoStockDocTest, ADateMovedIntoNextYearNumbersThereAndKeepsOneSetOfLines) {
    nova({{1, "A", 5, 4, 1}, {2, "B", 1, 2, 1}});
    // The document was started in the current year; the new date falls in the next one, whose
    // numbering starts at 1.
    const QDate data(kAnoMov + 1, 1, 5);
    t->Master->setValue("DATA", data);
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(t->Master->value("ANO").toInt(), kAnoMov + 1);
    EXPECT_EQ(numero(), 1);
    // The second save is of a document already stored. Its two lines must be replaced, not added
    // to.
    t->Master->edit();
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // Grouping by year and number shows both possible leftovers: lines still under the old year
    // would give a second row, and lines stored twice would give 4 instead of 2.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT ANO, NUMERO, COUNT(*) FROM DOC_STOCKS_LINHAS GROUP BY ANO, NUMERO")),
        QStringList{QStringLiteral("%1|1|2").arg(kAnoMov + 1)});
}

// A new company has a type of each category; the upgrade gives them to a company with
// types but none of the category, and leaves one that has its own as it is.
TEST(MovimentoStockTipos, ReadyTypesOnlyWhereTheCategoryHasNone) {
    // A null TIPOVALOR shows as -9 to tell it from a real 0, and the last column counts the type's
    // links to series A. Types outside categories 6 and 7, such as XF, are left out of the list.
    const QString tipos = QStringLiteral(
        "SELECT CODIGO, TIPO_DOC, DESTINO, TIPO_STK, DOC_LANCA_OBRAS, COALESCE(TIPOVALOR, -9), ARMAZEM_ID, "
        "(SELECT COUNT(*) FROM TAB_TIPODOC_SERIES S WHERE S.CODIGO = T.CODIGO AND S.SERIE = 'A') FROM "
        "TAB_TIPODOC T WHERE TIPO_DOC IN (6, 7) ORDER BY CODIGO");
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-19_A.sql")));
    // Stops if the script could not be read; with an empty text the rest of the test would run
    // against a company that was never upgraded.
    ASSERT_FALSE(upgrade.isEmpty());
    const auto linhas = [](db::Database& d, const QString& s) {
        QStringList out;
        db::Transaction tr(d, db::TransactionOptions::reading());
        db::Query q(tr, s);
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) r << q.value(i).toString();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    };
    kvtest::SystemFixture sys; // the tests' company has no type
    // The company gets a transfer type of its own and no works type, so the upgrade has one
    // category to leave alone and one to fill.
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'A');\n"
                                      "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (4, 'Sede');\n"
                                      "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('XF', 'Minha factura', 0, 0);\n"
                                      "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                      "VALUES ('XT', 'Minha transferência', 6, 1);\n"));
    kvtest::SystemFixture::exec(sys.company(), upgrade);
    // MSO is the added works type: it points at the company's one warehouse, 4, and is linked to
    // series A. XT keeps its null TIPO_STK and warehouse, which show as nothing between the bars,
    // and gets no series.
    EXPECT_EQ(linhas(sys.company(), tipos), (QStringList{"MSO|7|1|-1|1|0|4|1", "XT|6|1||0|-9||0"}))
        << linhas(sys.company(), tipos).join(QLatin1Char(' ')).toStdString();
}

// The works return and the shipped template come to a company whose only works type is
// the ready one; a company with a works type of its own keeps its types as they are.
TEST(MovimentoStockTipos, TheUpgradeAddsTheWorksReturnAndTheTemplate) {
    // A null FORMULARIO1 shows as a dash, so a type that was left without a template can be told
    // from one that received it. The last column counts links to any series.
    const QString tipos = QStringLiteral(
        "SELECT CODIGO, TIPO_DOC, DESTINO, TIPO_STK, DOC_LANCA_OBRAS, COALESCE(TIPOVALOR, -9), "
        "COALESCE(FORMULARIO1, '-'), (SELECT COUNT(*) FROM TAB_TIPODOC_SERIES S WHERE S.CODIGO = T.CODIGO) "
        "FROM TAB_TIPODOC T WHERE TIPO_DOC IN (6, 7) ORDER BY CODIGO");
    const QString antes = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-19_A.sql")));
    const QString upgrade = QString::fromUtf8(
        kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/updates/company/2027-01-30_A.sql")));
    ASSERT_FALSE(upgrade.isEmpty());
    const auto linhas = [](db::Database& d, const QString& s) {
        QStringList out;
        db::Transaction tr(d, db::TransactionOptions::reading());
        db::Query q(tr, s);
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) r << q.value(i).toString().trimmed();
            out << r.join(QLatin1Char('|'));
        }
        return out;
    };
    // The first company has no type of categories 6 and 7, so the earlier upgrade gives it MSO and
    // TRA, and the later one adds DMO and the template to all three. The second has a type in
    // each: both stay unlinked, and TRA, whose template is in FORMULARIO2, still gets none in
    // FORMULARIO1.
    const struct {
        const char* what;
        const char* empresa;
        QStringList esperado;
    } casos[] = {
        {"only the ready works type",
         "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'A');\n"
         "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (4, 'Sede');\n"
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('XF', 'Minha factura', 0, 0);\n",
         {"DMO|7|0|1|1|1|MovimentoStock.xml|1", "MSO|7|1|-1|1|0|MovimentoStock.xml|1",
          "TRA|6|1|-1|0|-9|MovimentoStock.xml|1"}},
        {"a works type of its own, a template named",
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
         "VALUES ('XO', 'Minha saída', 7, 0, -1);\n"
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, FORMULARIO2) "
         "VALUES ('TRA', 'Minha transferência', 6, 1, 'Meu.xml');\n",
         {"TRA|6|1||0|-9|-|0", "XO|7|0|-1|0|-9|-|0"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        // A company of its own for each case, so the types one case creates cannot count as
        // already present in the next.
        kvtest::SystemFixture sys; // the tests' company has no type
        kvtest::SystemFixture::exec(sys.company(), QString::fromUtf8(c.empresa));
        // The two upgrades run in their order: the later one builds on the ready types that the
        // earlier one creates.
        kvtest::SystemFixture::exec(sys.company(), antes);
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        EXPECT_EQ(linhas(sys.company(), tipos), c.esperado)
            << linhas(sys.company(), tipos).join(QLatin1Char(' ')).toStdString();
        // Given again: nothing more.
        kvtest::SystemFixture::exec(sys.company(), upgrade);
        // The list has to be identical after a second run, so the script may not add a type or a
        // series link that is already there.
        EXPECT_EQ(linhas(sys.company(), tipos), c.esperado);
    }
}

// ---------------------------------------------------------------- the checks before saving

namespace {

struct Verificacao {
    const char* what;
    QString tipo;
    QVariant armazem; // the header's
    std::vector<LinhaMem> linhas;
    // Put into the editor's table of serial numbers under article S, separately from the lines. A
    // line marked as serial with no pairs here is a line whose numbers were not entered.
    QList<std::pair<int, QString>> series; // line, serial number
    // Rights not named here are turned off for the case, so each case lists whatever would silence
    // a check it is not about.
    QStringList direitos;                  // the user's rights that are on
    // Compared whole and in order, so a message too many fails the case just as a missing one
    // does.
    QStringList esperado;
};

} // namespace

TEST_F(MovimentoStockDocTest, ChecksNameSerialNumbersStockAndPriceAsTheKindCountsThem) {
    // A@1 3; B@1 0.7 + 0.1; serial numbers N1..N3 of S in warehouse 1.
    existencias(QStringLiteral("A"), 1, 3, 3);
    // Both parts are written with an exponent to make them doubles. Their sum is a hair below 0.8,
    // so a plain comparison would report an exit of 0.8 as short; the check has to allow for the
    // rounding.
    exec(
        QStringLiteral("UPDATE OR INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                       "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('B', 'B', 1, 0, 0, 0, 0.7e0 + 0.1e0) MATCHING "
                       "(ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE);"));
    for (const char* n : {"N1", "N2", "N3"})
        exec(QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                            "IS_REFERENCIA, IS_LOTE, STOCK) VALUES ('S', '%1', 1, 1, 0, 0, 1);")
                 .arg(QString::fromLatin1(n)));
    // The type allows negative stock, so in these cases it is the user's STK_MSN right that
    // decides whether a shortage is reported.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET STK_MOV_NEG = 1 WHERE CODIGO = 'SO';"));
    // Twenty different numbers and X1 once more: 21 entries for a line of quantity 21, so the line
    // is not reported as incomplete.
    QList<std::pair<int, QString>> vinte;
    for (int i = 1; i <= 20; ++i) vinte << std::pair{1, QStringLiteral("X%1").arg(i)};
    vinte << std::pair{1, QStringLiteral("X1")};
    QStringList dezasseis;
    // The numbers come in text order, where X10 to X19 stand before X2, and the check stops after
    // sixteen messages: X1 twice, ten from X10 to X19, then X2, X20, X3 and X4. X5 to X9 are not
    // reached, and neither is the message about the repeated X1.
    for (int i : {1, 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 20, 3, 4})
        dezasseis << QString::fromUtf8("- O número de série X%1 do produto S na linha 1 não está válido para "
                                       "movimentação neste documento!")
                         .arg(i);
    // The two A lines name warehouses 2 and 3, yet the shortage is counted in 1, the header's: 4 +
    // 4 = 8 leave against 3 in stock.
    const QString negativo = QString::fromUtf8(
        "- Existem 2 linhas a movimentar Stock a negativo! (A no armazém 1: saem 8, em stock 3)");

    // Exits are summed by article before being compared: 2 + 2 = 4 exceeds 3, though either line
    // alone would fit, while 0.4 + 0.4 of B does not exceed its stock. For an exit a serial number
    // must be in stock; for an entry it must not be, so N1 is refused and N9 accepted.
    const QList<Verificacao> casos = {
        {"three serial lines without their numbers",
         "SO",
         1,
         {{1, "S", 2, 5, 1, true}, {2, "S", 1, 5, 1, true}, {3, "S", 1, 5, 1, true}},
         {},
         {"STK_MSN", "DOC_VAC"},
         {QString::fromUtf8("- A linha (1) não tem os números de série todos introduzidos!"),
          QString::fromUtf8("- A linha (2) não tem os números de série todos introduzidos!"),
          QString::fromUtf8("- A linha (3) não tem os números de série todos introduzidos!")}},
        {"serial numbers in stock leave; one twice",
         "SO",
         1,
         {{1, "S", 3, 5, 1, true}},
         {{1, "N1"}, {1, "N2"}, {1, "N2"}},
         {"STK_MSN", "DOC_VAC"},
         {QString::fromUtf8("- O número de série N2 do produto S está repetido neste documento!")}},
        {"twenty-one numbers without stock: sixteen messages and no duplicate",
         "SO",
         1,
         {{1, "S", 21, 5, 1, true}},
         vinte,
         {"STK_MSN", "DOC_VAC"},
         dezasseis},
        {"an entry from outside: serial numbers not in stock",
         "DO",
         QVariant(),
         {{1, "S", 2, 5, 1, true}},
         {{1, "N1"}, {1, "N9"}},
         {"DOC_VAC"},
         {QString::fromUtf8("- O número de série N1 do produto S na linha 1 não está válido para "
                            "movimentação neste documento!")}},
        {"two lines above the stock of the warehouse they leave; 0.8 against 0.7 + 0.1 is not",
         "SO",
         1,
         {{1, "A", 4, 5, 2}, {2, "A", 4, 5, 3}, {3, "B", 0.8, 5, 1}},
         {},
         {"DOC_VAC"},
         {negativo}},
        {"one exit split into two lines, each within the stock, together over it",
         "SO",
         1,
         {{1, "A", 2, 5, 1}, {2, "A", 2, 5, 1}, {3, "B", 0.4, 5, 1}, {4, "B", 0.4, 5, 1}},
         {},
         {"DOC_VAC"},
         {QString::fromUtf8(
             "- Existem 2 linhas a movimentar Stock a negativo! (A no armazém 1: saem 4, em stock 3)")}},
        {"negative stock allowed to the user on a type that allows it",
         "SO",
         1,
         {{1, "A", 4, 5, 1}},
         {},
         {"STK_MSN", "DOC_VAC"},
         {}},
        {"an entry never runs short", "DO", 1, {{1, "A", 40, 5, 1}}, {}, {"DOC_VAC"}, {}},
        {"the first line below cost of the header's warehouse; another warehouse's ignored",
         "SO",
         1,
         {{1, "A", 1, 1, 2, false, 3}, {2, "A", 1, 1, 1, false, 3}, {3, "A", 1, 2, 1, false, 3}},
         {},
         {"STK_MSN"},
         {QString::fromUtf8("- A linha 2 está com o Preço inferior ao Custo!")}},
        {"prices below cost with the right to sell so",
         "SO",
         1,
         {{1, "A", 1, 1, 1, false, 3}},
         {},
         {"STK_MSN", "DOC_VAC"},
         {}},
    };
    // Stands for the table of the signed-in user, reduced to the three rights and a single record
    // that every case edits.
    MemTable* users = new MemTable(&owner);
    for (const char* f : {"STK_MSN", "DOC_PAA", "DOC_VAC"})
        users->addField(QString::fromLatin1(f), FieldType::Boolean);
    users->open();
    users->append();
    users->post();
    for (const Verificacao& c : casos) {
        SCOPED_TRACE(c.what);
        abrir(tdStocksObra, c.tipo);
        // Has to be repeated for each case, since abrir has just built a new editor.
        doc->SetTblUsers(users);
        users->edit();
        // Writes every right, on or off, so that none is carried over from the case before.
        for (const char* f : {"STK_MSN", "DOC_PAA", "DOC_VAC"})
            users->setValue(QString::fromLatin1(f), c.direitos.contains(QString::fromLatin1(f)));
        users->post();
        nova(c.linhas, 1, c.armazem);
        MemTable* ns = doc->TblMemDocNumSeries();
        // The editor may not have opened its table of serial numbers yet, and rows cannot be added
        // before that.
        if (!ns->active()) ns->open();
        for (const auto& [linha, numero] : c.series) {
            ns->append();
            ns->setValue("LINHA", linha);
            ns->setValue("CODIGO", QStringLiteral("S"));
            ns->setValue("NUMSERIE", numero);
            ns->post();
        }
        QStringList encontradas;
        doc->AddIrregularidades(encontradas);
        EXPECT_EQ(encontradas, c.esperado) << encontradas.join(QLatin1Char('\n')).toStdString();
        // The checks store nothing; the document is dropped so the next case can begin with a
        // clean header.
        t->Master->cancel();
    }
}

// ---------------------------------------------------------------- loading, defaults, stamps, manual posting

TEST_F(MovimentoStockDocTest, TheProgramsWarehouseLeadsNewLinesAndLoadedLinesKeepWhereTheyGo) {
    // The program's warehouse wins over the type's; a works document's new line takes it, a
    // transfer's (whose goods leave from there) takes none, or the one chosen elsewhere.
    exec(QStringLiteral("UPDATE TAB_TIPODOC SET ARMAZEM_ID = 2 WHERE CODIGO IN ('TA', 'SO');"));
    // Differs from the 2 just given to the types, so the header's value shows which of the two was
    // used.
    dm->Armazem = 3;
    const struct {
        TTipoDocumento categoria;
        const char* tipo;
        QVariant escolhido;
        // The warehouse a new line should propose, null for none. In the third case the one chosen
        // elsewhere is 3, which is also the origin, so the line must not take it; 1 is different
        // and is proposed.
        QVariant linha;
    } casos[] = {{tdStocksObra, "SO", {}, 3},
                 {tdStocksArmz, "TA", {}, {}},
                 {tdStocksArmz, "TA", 3, {}},
                 {tdStocksArmz, "TA", 1, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        abrir(c.categoria, QString::fromLatin1(c.tipo));
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->InitTblDocMaster();
        EXPECT_EQ(t->Master->value("ARMAZEM_ID").toInt(), 3);
        if (c.escolhido.isValid()) doc->SetUltimoArmazem(c.escolhido);
        // Appending is enough: the installed line handlers fill in the defaults, and the line is
        // cancelled without being posted.
        t->MemLinhas->append();
        // An empty warehouse reads as 0 on both sides, so a case without a proposal is compared as
        // 0 with 0.
        EXPECT_EQ(t->MemLinhas->value("Armazem").toInt(), c.linha.toInt());
        EXPECT_EQ(t->MemLinhas->value("TIPO_STK").toInt(), -1);
        t->MemLinhas->cancel();
        t->Master->cancel();
    }
    // Takes the program's warehouse away again, so the transfer stored below depends on the
    // warehouses given to it alone.
    dm->Armazem = QVariant();
    abrir(tdStocksArmz, QStringLiteral("TA"));

    // Stored and read again: each line's destination, the header's origin.
    existencias(QStringLiteral("A"), 1, 10, 5);
    nova({{1, "A", 4, 5, 2}, {2, "B", 1, 3, 3}}, 1, 1);
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(
        rows(QStringLiteral("SELECT LINHA, ARMAZEM_ORIGEM_ID, ARMAZEM_DESTINO_ID FROM DOC_STOCKS_LINHAS "
                            "ORDER BY LINHA")),
        (QStringList{"1|1|2", "2|1|3"}));
    // Discards what the editor had in memory in favour of the stored lines. Armazem must come back
    // from the destination column: reading the origin would give 1 for both lines instead of 2 and
    // 3.
    doc->LoadLinhas();
    MemTable* l = t->MemLinhas;
    ASSERT_EQ(l->recordCount(), 2);
    ASSERT_TRUE(l->locate(QStringLiteral("Linha"), 2));
    EXPECT_EQ(l->value("Armazem").toInt(), 3);
    EXPECT_EQ(l->value("TIPO_STK").toInt(), -1);
    EXPECT_EQ(l->value("Total").toDouble(), 3);
}

TEST_F(MovimentoStockDocTest, LancarEmStocksCompletesAClosingAndStampsReachLiveRowsOnly) {
    existencias(QStringLiteral("A"), 1, 10, 5);
    nova({{1, "A", 5, 4, 1}});
    // A header not stored yet: nothing to stamp.
    EXPECT_FALSE(doc->UpdateToSync());
    // Closed, its stock never applied (a program ended in between).
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar(false, true, false).Fechado) << shown();
    // The movement rows are written but not applied, so the document is closed while the stock
    // still stands at 10.
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 10);
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Feitos, QList<TLancamento>{TLancamento::Stocks});
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 5);
    // A second manual posting gives a notice and changes nothing; applying the rows again would
    // bring the stock from 5 to 0.
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Aviso,
              QStringLiteral("Este documento já está lançado em stocks!"));
    EXPECT_EQ(stock(QStringLiteral("A"), 1), 5);

    // Adds a voided movement next to the live one, and the delivery states, which a works exit
    // does not otherwise have here, so there is one row of each kind to compare.
    exec(QStringLiteral(
             "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
             "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, ANULADO) VALUES ('SO', 'A', %1, %2, CURRENT_DATE, "
             "1, 'A', 'A', 1, -1, 0, 1);\n"
             "INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO, EXPEDIDO, RECEBIDO, "
             "VERIFICADO, CONFIRMADO) VALUES ('SO', 'A', %1, %2, 1, 0, 0, 0);\n")
             .arg(kAnoMov)
             .arg(numero()));
    // The first column fixes the order for the comparisons below: E, L, M0 for the live movement
    // and M1 for the voided one.
    const QString carimbos = QStringLiteral(
        "SELECT 'M' || ANULADO, LASTCHANGE FROM STOCK_MOVIMENTOS UNION ALL SELECT 'E', LASTCHANGE FROM "
        "DOC_STOCKS_ESTADOS UNION ALL SELECT 'L', LASTCHANGE FROM DOC_STOCKS_LINHAS ORDER BY 1");
    const QStringList antes = rows(carimbos);
    ASSERT_EQ(antes.size(), 4);
    // Lets the clock move on, so a row stamped again cannot end up with the same time as before.
    QThread::msleep(20);
    // The header being edited keeps its edit: the stamps go in a unit of their own.
    t->Master->edit();
    EXPECT_TRUE(doc->UpdateToSync());
    // Saving through the header's own table would have ended the edit; it must still be open for
    // the user.
    EXPECT_TRUE(t->Master->isEditing());
    t->Master->cancel();
    const QStringList depois = rows(carimbos);
    ASSERT_EQ(depois.size(), 4);
    EXPECT_NE(depois[0], antes[0]); // the delivery states
    EXPECT_NE(depois[1], antes[1]); // the line
    EXPECT_NE(depois[2], antes[2]); // the live movement
    EXPECT_EQ(depois[3], antes[3]); // the voided one
}

// The entity only gives the document its currency; an inactive one is let go.
TEST_F(MovimentoStockDocTest, TheEntityGivesTheCurrencyOnly) {
    exec(QStringLiteral(
        "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR';\n"
        "INSERT INTO FORNECEDORES (ID, NOME, MOEDA_ID) VALUES (5, 'Dólar', 'USD');\n"
        "INSERT INTO FORNECEDORES (ID, NOME) VALUES (6, 'Sem moeda');\n"
        "INSERT INTO FORNECEDORES (ID, NOME, MOEDA_ID, INACTIVO) VALUES (7, 'Antigo', 'GBP', 1);\n"));
    abrir(tdStocksObra, QStringLiteral("SO"));
    // One document serves all the cases, so each starts from the currency the former left. After
    // the supplier in USD, the one without a currency must bring back the company's EUR.
    nova({{1, "A", 1, 4, 1}});
    struct Caso {
        const char* what;
        QVariant entidade;
        QString moeda;
        // An inactive supplier is removed from the header, while number 99, which does not exist,
        // stays there as typed.
        QVariant guardada; // ENTIDADE_ID left on the header
    } casos[] = {{"a supplier with a currency", 5, "USD", 5},
                 {"one without", 6, "EUR", 6},
                 {"an inactive one", 7, "EUR", QVariant()},
                 {"one that does not exist", 99, "EUR", 99}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // The header takes the number before the editor is told of it, so what is left in
        // ENTIDADE_ID afterwards is the work of SetEntidade.
        t->Master->setValue("ENTIDADE_ID", c.entidade);
        doc->SetEntidade(c.entidade);
        EXPECT_EQ(t->Master->value("MOEDA_ID").toString(), c.moeda);
        EXPECT_EQ(t->Master->value("ENTIDADE_ID"), c.guardada);
        // The editor's own entity is null just for the supplier that was not found. The inactive
        // one is still held by the editor, although the header has let go of it.
        EXPECT_EQ(doc->Entidade().isNull(), c.entidade.toInt() == 99);
    }
}
