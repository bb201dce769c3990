// The stock posting of documents (TStockMovs over PROCESSAR_STOCKS) on a company
// database: stock by warehouse and the total row, costs and prices, repeat-safety and
// voiding, rows without stock effect, orders, the invoiced state, points, atomicity,
// the warehouse-0 invariant under random sequences and concurrent posters.
#include "SystemFixture.h"
#include "TestSupport.h"

#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"

#include <QRandomGenerator>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace kv::db;

namespace {

// Posts documents through TStockMovs on a company database and reads the tables back. The usual
// path is mov(), which writes live rows with STK_OK 0, then post(), which applies (1) or reverses
// (-1) the document those rows belong to, then value(), stockCol() and movCol(), which read what
// was committed. Rows must exist before the post, because Processar is given only the document's
// key. SetUp supplies the types and articles the cases name, and opening() puts stock in place
// with no movement behind it.
const QString kUser = QStringLiteral("TESTE");

// One movement row as a document writer leaves it (live, not applied).
struct Mov {
    // The defaults make one unit of A1 entering warehouse 1 by purchase document 1. The tests name
    // only the fields that differ, with designated initializers, so these must be named in the
    // order of declaration: moving a field here can break the tests that set it.
    QString tipo = QStringLiteral("VFT");
    int numero = 1;
    int armazem = 1;
    QString artigo = QStringLiteral("A1");
    QString codigo{}; // empty: the article itself
    double qtd = 1;
    // The row's own direction, written to STK_DELTA: 1 brings goods in, -1 takes them out, 0 has
    // no stock effect. It is separate from the delta of post(), which applies or reverses the
    // document. A reversed sale is a row of -1 posted with -1.
    int delta = 1;
    double preco = 0;
    double liquido = -1; // below 0: the gross price
    int isRef = 0, isSerie = 0, isLote = 0;
    QString hor{}, ver{}, extra{};
    // Null variants reach the table as NULL, so a row without dates or state needs no special
    // case.
    QVariant data1{}, data2{}, estado{};
    // Decides for the reference as a whole: below 0, mov() also writes REF_DOC_TIPO_DOC,
    // REF_DOC_NUMERO and REF_DOC_LINHA as NULL, whatever refTipo, refNumero and refLinha hold. The
    // reference's series and year are fixed at 'A' and 2025.
    int refDocumento = -1; // below 0: none
    QString refTipo{};
    int refNumero = 0, refLinha = 0;
    int destino = -1; // below 0: the type's side, as the writers copy it from the document
};

class StockMovsTest : public ::testing::Test {
protected:
    // Must stay declared before db: members are initialized in the order of declaration, and db is
    // bound to the company database this fixture opens.
    kvtest::SystemFixture f;
    Database& db = f.company();

    // The types differ in what they do to the article's prices, and the articles in how a row
    // finds them: A2 also has an alternative code, AIVA buys at a VAT rate of 23% that counts as
    // cost, and SERV moves no stock. TRA is the transfer type, whose documents carry rows in both
    // directions.
    void SetUp() override {
        kvtest::SystemFixture::exec(
            db,
            QStringLiteral(
                // purchase updating costs (weighted, purchase price too); purchase leaving
                // prices alone; purchase at the last price; sale; delivery note; order
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO, "
                "STK_ACT_PCOMPRA) VALUES (101, 'VFT', 0, 1, 1, 1, 1);\n"
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO) "
                "VALUES (102, 'VGR', 5, 1, 1, 0);\n"
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK, STK_ACT_PCUSTO, "
                "STK_ACT_PCOMPRA) VALUES (103, 'VFC', 0, 1, 1, 2, 1);\n"
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK) "
                "VALUES (104, 'FT', 0, 0, -1);\n"
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK) "
                "VALUES (105, 'GR', 5, 0, -1);\n"
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK) "
                "VALUES (106, 'ECL', 4, 0, 0);\n"
                "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO, TIPO_STK) "
                "VALUES (107, 'TRA', 6, 2, -1);\n"
                "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO) VALUES (90, 'IVA INCLUIDO', 23, 1);\n"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (1, 'A1', 'Cimento');\n"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CODIGO_ALTERNATIVO) VALUES (2, 'A2', 'Areia', "
                "'AREIA-ALT');\n"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (3, 'A3', 'Tijolo');\n"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (4, 'A4', 'Ferro');\n"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME, IVA_COMPRA_ID) VALUES (5, 'AIVA', 'Tinta', 90);\n"
                "INSERT INTO ARTIGOS (ID, CODIGO, NOME, MOVIMENTA_STOCK) VALUES (6, 'SERV', 'Mão de obra', "
                "0);\n"));
    }

    // Runs one statement in a transaction of its own and commits it, so that the posting, which
    // works in another transaction, sees the change. Scripts of several statements go through
    // SystemFixture::exec instead.
    void exec(const QString& sql, const QVariantMap& params = {}) {
        Transaction tr(db, TransactionOptions::writing());
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db, sql, params);
    }

    // Returns the row's ID, by which movCol() can follow it even after it is voided. Series 'A',
    // year 2025 and the date are the same for each row, so the first and last movements the tests
    // expect cannot be told apart by date.
    qint64 mov(const Mov& m) {
        Transaction tr(db, TransactionOptions::writing());
        Query q(
            tr,
            QStringLiteral(
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, HOR, VER, CODIGO_EXTRA, DATA_1, DATA_2, IS_REFERENCIA, IS_NUMSERIE, IS_LOTE, "
                "QTD_TOTAL, STK_DELTA, STK_OK, PRECO, PRECO_LIQUIDO, ENTIDADE_ID, DESTINO, VENDEDOR_ID, "
                "ESTADO_ID, REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, "
                "REF_DOC_LINHA) VALUES (:TIPO, 'A', 2025, :NUMERO, '2025-03-01', :ARMAZEM, :ARTIGO, "
                ":CODIGO, :HOR, :VER, :EXTRA, :DATA1, :DATA2, :IS_REF, :IS_SERIE, :IS_LOTE, :QTD, :DELTA, "
                "0, :PRECO, :LIQUIDO, 7, COALESCE(:DESTINO, (SELECT DESTINO FROM TAB_TIPODOC WHERE CODIGO = "
                ":TIPO)), 3, :ESTADO, :REF_DOC, :REF_TIPO, 'A', 2025, "
                ":REF_NUMERO, :REF_LINHA) RETURNING ID"));
        const bool ref = m.refDocumento >= 0;
        q.setParam(QStringLiteral("TIPO"), m.tipo);
        q.setParam(QStringLiteral("NUMERO"), m.numero);
        q.setParam(QStringLiteral("ARMAZEM"), m.armazem);
        q.setParam(QStringLiteral("ARTIGO"), m.artigo);
        // A plain article moves under its own code. Serial numbers and lots give a codigo that
        // differs from the article.
        q.setParam(QStringLiteral("CODIGO"), m.codigo.isEmpty() ? m.artigo : m.codigo);
        q.setParam(QStringLiteral("HOR"), m.hor);
        q.setParam(QStringLiteral("VER"), m.ver);
        q.setParam(QStringLiteral("EXTRA"), m.extra.isEmpty() ? QVariant() : QVariant(m.extra));
        q.setParam(QStringLiteral("DATA1"), m.data1);
        q.setParam(QStringLiteral("DATA2"), m.data2);
        q.setParam(QStringLiteral("IS_REF"), m.isRef);
        q.setParam(QStringLiteral("IS_SERIE"), m.isSerie);
        q.setParam(QStringLiteral("IS_LOTE"), m.isLote);
        q.setParam(QStringLiteral("QTD"), m.qtd);
        q.setParam(QStringLiteral("DELTA"), m.delta);
        q.setParam(QStringLiteral("PRECO"), m.preco);
        // A net price of 0 can be given as such; just a negative one falls back to the gross
        // price.
        q.setParam(QStringLiteral("LIQUIDO"), m.liquido < 0 ? m.preco : m.liquido);
        // NULL lets the COALESCE of the INSERT take DESTINO from the document's type, while 0
        // remains a valid side given by the test.
        q.setParam(QStringLiteral("DESTINO"), m.destino < 0 ? QVariant() : QVariant(m.destino));
        q.setParam(QStringLiteral("ESTADO"), m.estado);
        q.setParam(QStringLiteral("REF_DOC"), ref ? QVariant(m.refDocumento) : QVariant());
        q.setParam(QStringLiteral("REF_TIPO"), ref ? QVariant(m.refTipo) : QVariant());
        q.setParam(QStringLiteral("REF_NUMERO"), ref ? QVariant(m.refNumero) : QVariant());
        q.setParam(QStringLiteral("REF_LINHA"), ref ? QVariant(m.refLinha) : QVariant());
        q.execute();
        // RETURNING hands back its single row with the execution, so the ID is read without
        // next(), and before the commit ends the transaction.
        const qint64 id = q.value(0).toLongLong();
        tr.commit();
        return id;
    }

    // Applies with delta 1 and reverses with -1, in a transaction that TStockMovs handles itself.
    // A failure adds the database's message to the test's output and returns false, so the
    // ASSERT_TRUE around the call stops the test with the reason already shown.
    bool post(const QString& tipo, int numero, int delta) {
        TStockMovs movs(db);
        const bool ok = movs.Processar(kUser, numero, 2025, tipo, QStringLiteral("A"), delta);
        if (!ok && movs.LastError()) ADD_FAILURE() << movs.LastError()->message().toStdString();
        return ok;
    }

    // A stock row's column; null when the row does not exist.
    QVariant stockCol(const QString& column, const QString& codigo, int armazem, const QString& artigo = {}) {
        // The column is put into the text because a column name cannot be a parameter; the values
        // are bound. With no artigo the code stands for the article too. For a serial number or
        // lot both are needed: code SN-1 belongs to article A3.
        return value(QStringLiteral("SELECT %1 FROM STOCK_ARMAZENS WHERE ARTIGO_ID = :A AND CODIGO = :C AND "
                                    "ARMAZEM_ID = :W")
                         .arg(column),
                     {{QStringLiteral("A"), artigo.isEmpty() ? codigo : artigo},
                      {QStringLiteral("C"), codigo},
                      {QStringLiteral("W"), armazem}});
    }
    // A row that does not exist reads as 0 here, since a null variant converts to 0. A test that
    // must tell no row from an empty one asks stockCol() and isNull().
    double stock(const QString& codigo, int armazem) {
        return stockCol(QStringLiteral("STOCK"), codigo, armazem).toDouble();
    }
    // Looks up by ID and not by document, so it finds voided rows as well as live ones.
    QVariant movCol(const QString& column, qint64 id) {
        return value(QStringLiteral("SELECT %1 FROM STOCK_MOVIMENTOS WHERE ID = :ID").arg(column),
                     {{QStringLiteral("ID"), id}});
    }
    // Existing stock of an article in a warehouse (and its total row) at a cost.
    void opening(const QString& artigo, int armazem, double qtd, double custo) {
        // Writes the same quantity to the warehouse row and to row 0, which keeps the total right
        // for an article that has stock in a single warehouse. A second call for another warehouse
        // would replace the total, not add to it.
        for (int w : {0, armazem})
            exec(QStringLiteral(
                     "UPDATE OR INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                     "IS_REFERENCIA, IS_LOTE, STOCK, PRECO_CUSTO) VALUES (:A, :A, :W, 0, 0, 0, :Q, :C) "
                     "MATCHING (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE)"),
                 {{QStringLiteral("A"), artigo},
                  {QStringLiteral("W"), w},
                  {QStringLiteral("Q"), qtd},
                  {QStringLiteral("C"), custo}});
        // The article's prices start at the same cost as its stock rows, for both the current and
        // the average cost, so a later difference between them comes from the posting.
        exec(QStringLiteral("UPDATE OR INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_CUSTO_MEDIO) "
                            "VALUES (:A, :C, :C) MATCHING (CODIGO)"),
             {{QStringLiteral("A"), artigo}, {QStringLiteral("C"), custo}});
    }
};

// Three purchases in two warehouses, then the last one reversed, then a sale. The quantities and
// prices differ so that a total taken from the wrong warehouse or document gives another number.
TEST_F(StockMovsTest, EntryMovesItsWarehouseAndTheTotalRowAndStampsTheWarehouseRow) {
    mov({.numero = 1, .armazem = 1, .qtd = 4, .preco = 2});
    mov({.numero = 2, .armazem = 2, .qtd = 5, .preco = 2});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    ASSERT_TRUE(post(QStringLiteral("VFT"), 2, 1));
    // Posted last and followed by its ID: at this point warehouse 2 holds 5 and the total row 9.
    const qint64 id = mov({.numero = 3, .armazem = 2, .qtd = 3, .preco = 2.5});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 3, 1));

    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 2), 8);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 1), 4);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 12);
    // The movement records the stock of its own warehouse, 5 before and 8 after. Figures from the
    // total row would have been 9 and 12.
    EXPECT_DOUBLE_EQ(movCol(QStringLiteral("STOCK_ANTERIOR"), id).toDouble(), 5);
    EXPECT_DOUBLE_EQ(movCol(QStringLiteral("STOCK_POSTERIOR"), id).toDouble(), 8);
    EXPECT_EQ(movCol(QStringLiteral("STK_OK"), id).toInt(), 1);
    EXPECT_EQ(movCol(QStringLiteral("OPERADOR"), id).toString(), kUser);
    // Totals hold values (price x quantity): 4 x 2 + 5 x 2 + 3 x 2.5.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_VALOR"), QStringLiteral("A1"), 0).toDouble(), 25.5);
    // Warehouse 2 alone: 5 x 2 + 3 x 2.5 = 17.5.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_VALOR"), QStringLiteral("A1"), 2).toDouble(), 17.5);
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_QTD"), QStringLiteral("A1"), 0).toDouble(), 12);
    // First and last entry of each row.
    EXPECT_EQ(stockCol(QStringLiteral("PE_NUMERO"), QStringLiteral("A1"), 0).toInt(), 1);
    EXPECT_EQ(stockCol(QStringLiteral("UE_NUMERO"), QStringLiteral("A1"), 0).toInt(), 3);
    // Each row keeps its own first entry: document 1 went to warehouse 1, so warehouse 2 begins
    // with document 2 while the total row begins with document 1.
    EXPECT_EQ(stockCol(QStringLiteral("PE_NUMERO"), QStringLiteral("A1"), 2).toInt(), 2);
    // On the total row this tells which warehouse the last entry went into, something ARMAZEM_ID 0
    // cannot tell.
    EXPECT_EQ(stockCol(QStringLiteral("UE_ARMZ"), QStringLiteral("A1"), 0).toInt(), 2);

    // Reversing takes the totals back; the last entry is again the newest one left.
    ASSERT_TRUE(post(QStringLiteral("VFT"), 3, -1));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 9);
    EXPECT_EQ(stockCol(QStringLiteral("UE_NUMERO"), QStringLiteral("A1"), 0).toInt(), 2);
    EXPECT_EQ(stockCol(QStringLiteral("UE_NUMERO"), QStringLiteral("A1"), 2).toInt(), 2);
    EXPECT_EQ(stockCol(QStringLiteral("PE_NUMERO"), QStringLiteral("A1"), 0).toInt(), 1);
    // The value of the reversed entry comes off: 25.5 - 3 x 2.5 = 18. In warehouse 2 the quantity
    // entered goes from 8 back to 5.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_VALOR"), QStringLiteral("A1"), 0).toDouble(), 18);
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_QTD"), QStringLiteral("A1"), 2).toDouble(), 5);

    // An exit: exit columns and totals only.
    mov({.tipo = QStringLiteral("FT"), .numero = 1, .armazem = 1, .qtd = 1, .delta = -1, .preco = 9});
    ASSERT_TRUE(post(QStringLiteral("FT"), 1, 1));
    // Warehouse 1 had 4 and sells 1. The exit's value is its own price, 1 x 9, and not the cost of
    // the goods.
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 1), 3);
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TS_VALOR"), QStringLiteral("A1"), 0).toDouble(), 9);
    EXPECT_EQ(stockCol(QStringLiteral("PS_TIPO"), QStringLiteral("A1"), 1).toString(), QStringLiteral("FT"));
}

// Each case starts from a cleared article with a known stock and cost, posts one document and
// compares the stock rows with the article's prices. The two can differ: a type that leaves prices
// alone still averages the cost of the stock rows.
TEST_F(StockMovsTest, CostOfStockRowsAndArticlePrices) {
    struct Case {
        const char* name;
        const char* tipo;
        const char* artigo;
        double stockAntes, custoAntes; // the article's stock (warehouse 1) and cost before
        int delta;                     // of the movement
        double qtd, liquido;
        bool reverse;         // apply, then reverse
        // Expected in warehouse 1 and in row 0 alike, as the stock of the article is all in one
        // warehouse.
        double custoLinha;    // stock rows' cost afterwards
        QVariant custoArtigo; // ARTIGOS_PRECOS.PRECO_CUSTO afterwards
        // Compared just for being null or not: null means the document never touched the article's
        // last purchase price. After a reversal it is still expected to be set.
        QVariant ultimo;      // PC_ULTIMO afterwards
        // These three are checked only when medio is above 0, so the shorter cases leave them out.
        double compra = 0, medio = 0, baixo = 0; // purchase price, average cost, lowest purchase price
    };
    // Weighted: 10 at 5 and 10 at 7 give (50 + 70) / 20 = 6. With VAT included the entry costs 7 x
    // 1.23 = 8.61, and (61.5 + 86.1) / 20 = 7.38. A cost of 0 counts as unknown and is not
    // averaged: the result is 7, where averaging would give 3.5. VFC averages the stock rows to 6
    // but sets the article's cost to the last price, 7.
    const Case cases[] = {
        // The weighted purchase price follows the gross price (from none: the entry's).
        {"weighted", "VFT", "A1", 10, 5, 1, 10, 7, false, 6, 6.0, 7.0, 7, 6, 7},
        {"from stock 0", "VFT", "A1", 0, 5, 1, 10, 7, false, 7, 7.0, 7.0},
        {"from cost 0", "VFT", "A1", 10, 0, 1, 10, 7, false, 7, 7.0, 7.0},
        {"VAT included", "VFT", "AIVA", 10, 6.15, 1, 10, 7, false, 7.38, 7.38, 7.0},
        {"type leaves prices", "VGR", "A1", 10, 5, 1, 10, 7, false, 6, 5.0, QVariant()},
        {"last price", "VFC", "A1", 10, 5, 1, 10, 7, false, 6, 7.0, 7.0},
        {"exit", "FT", "A1", 10, 5, -1, 4, 7, false, 5, 5.0, QVariant()},
        // A customer's return comes back at the current cost, whatever it was sold for.
        {"customer return", "FT", "A1", 10, 5, 1, 2, 20, false, 5, 5.0, QVariant()},
        {"customer return reversed", "FT", "A1", 10, 5, 1, 2, 20, true, 5, 5.0, QVariant()},
        // Reversed: the rows and the article are back where the entry found them.
        {"reversed entry that was all the stock", "VFT", "A1", 0, 5, 1, 10, 7, true, 5, 5.0, 7.0},
        {"reversed entry", "VFT", "A1", 10, 5, 1, 10, 7, true, 5, 5.0, 7.0, 0, 5, 7},
    };
    int numero = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString artigo = QString::fromLatin1(c.artigo);
        // Movements, stock rows and prices go together. Movements left by an earlier case would
        // still count as history of the same article when a reversal works out its costs.
        exec(QStringLiteral("DELETE FROM STOCK_MOVIMENTOS"));
        exec(QStringLiteral("DELETE FROM STOCK_ARMAZENS"));
        exec(QStringLiteral("DELETE FROM ARTIGOS_PRECOS"));
        // Stock 0 still writes the rows, with their cost. The cases from stock 0 therefore begin
        // with a cost of 5 on an empty row, and that cost must not enter the average.
        opening(artigo, 1, c.stockAntes, c.custoAntes);
        const QString tipo = QString::fromLatin1(c.tipo);
        ++numero;
        // The net price is given as the gross price: mov() copies preco to PRECO_LIQUIDO when
        // liquido is not set.
        mov({.tipo = tipo,
             .numero = numero,
             .artigo = artigo,
             .qtd = c.qtd,
             .delta = c.delta,
             .preco = c.liquido});
        ASSERT_TRUE(post(tipo, numero, 1));
        if (c.reverse) {
            ASSERT_TRUE(post(tipo, numero, -1));
        }
        // The exit case expects 10 + 4 x -1 = 6. A reversed document must leave the stock it
        // found, whatever its direction.
        const double expectedStock = c.stockAntes + (c.reverse ? 0 : c.qtd * c.delta);
        for (int w : {0, 1}) {
            EXPECT_DOUBLE_EQ(stock(artigo, w), expectedStock) << "warehouse " << w;
            // A small tolerance, because costs such as 7.38 have no exact binary form.
            EXPECT_NEAR(stockCol(QStringLiteral("PRECO_CUSTO"), artigo, w).toDouble(), c.custoLinha, 1e-9)
                << "warehouse " << w;
        }
        const QVariantMap key{{QStringLiteral("A"), artigo}};
        EXPECT_NEAR(
            value(QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = :A"), key).toDouble(),
            c.custoArtigo.toDouble(), 1e-9);
        EXPECT_EQ(
            value(QStringLiteral("SELECT PC_ULTIMO FROM ARTIGOS_PRECOS WHERE CODIGO = :A"), key).isNull(),
            c.ultimo.isNull());
        if (c.medio > 0) {
            // The lowest purchase price is what was seen, even of an entry reversed since.
            EXPECT_DOUBLE_EQ(
                value(
                    QStringLiteral("SELECT COALESCE(PRECO_COMPRA, 0) FROM ARTIGOS_PRECOS WHERE CODIGO = :A"),
                    key)
                    .toDouble(),
                c.compra);
            EXPECT_DOUBLE_EQ(
                value(QStringLiteral("SELECT PRECO_CUSTO_MEDIO FROM ARTIGOS_PRECOS WHERE CODIGO = :A"), key)
                    .toDouble(),
                c.medio);
            EXPECT_DOUBLE_EQ(
                value(QStringLiteral("SELECT PC_MAIS_BAIXO FROM ARTIGOS_PRECOS WHERE CODIGO = :A"), key)
                    .toDouble(),
                c.baixo);
        }
    }
}

// Stock is summed in binary floating point: every sum is rounded, so what the user typed
// adds up to what the user expects, and an entry applied, reversed and applied again
// leaves stock and cost where one application leaves them.
TEST_F(StockMovsTest, QuantitiesAddUpExactlyAndACycleEndsWhereItBegan) {
    // In binary, 0.7 + 0.1 gives 0.7999999999999999. The checks use EXPECT_EQ because
    // EXPECT_DOUBLE_EQ accepts a difference of a few units in the last place and would let that
    // sum pass as 0.8.
    mov({.numero = 1, .qtd = 0.7, .preco = 1});
    mov({.numero = 2, .qtd = 0.1, .preco = 1});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    ASSERT_TRUE(post(QStringLiteral("VFT"), 2, 1));
    for (int w : {0, 1}) EXPECT_EQ(stock(QStringLiteral("A1"), w), 0.8);
    // Selling what the stock shows must leave exactly 0, in the stock row and in the movement's
    // STOCK_POSTERIOR. An unrounded sum would leave a tiny remainder, and the article would not
    // count as sold out.
    const qint64 venda = mov({.tipo = QStringLiteral("FT"), .numero = 1, .qtd = 0.8, .delta = -1});
    ASSERT_TRUE(post(QStringLiteral("FT"), 1, 1));
    EXPECT_EQ(stock(QStringLiteral("A1"), 1), 0.0);
    EXPECT_EQ(movCol(QStringLiteral("STOCK_POSTERIOR"), venda).toDouble(), 0.0);

    // A quantity with three decimals, set directly and not built from movements: adding 0.1 and
    // taking it away must give back the same number to the last bit.
    opening(QStringLiteral("A3"), 1, 12.643, 5);
    mov({.tipo = QStringLiteral("VGR"), .numero = 1, .artigo = QStringLiteral("A3"), .qtd = 0.1});
    ASSERT_TRUE(post(QStringLiteral("VGR"), 1, 1));
    ASSERT_TRUE(post(QStringLiteral("VGR"), 1, -1));
    EXPECT_EQ(stock(QStringLiteral("A3"), 1), 12.643);

    opening(QStringLiteral("A4"), 1, 10, 5);
    // The second turn writes document 9 again, after its first row was voided. Both turns must go
    // from cost 5 to (10 x 5 + 10 x 7) / 20 = 6 and back, so nothing of the first cycle may remain
    // in the second.
    for (int vez = 0; vez < 2; ++vez) {
        mov({.numero = 9, .artigo = QStringLiteral("A4"), .qtd = 10, .preco = 7});
        ASSERT_TRUE(post(QStringLiteral("VFT"), 9, 1));
        EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("PRECO_CUSTO"), QStringLiteral("A4"), 1).toDouble(), 6);
        EXPECT_EQ(stock(QStringLiteral("A4"), 1), 20.0);
        ASSERT_TRUE(post(QStringLiteral("VFT"), 9, -1));
        EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("PRECO_CUSTO"), QStringLiteral("A4"), 1).toDouble(), 5);
        EXPECT_EQ(stock(QStringLiteral("A4"), 1), 10.0);
    }
}

// A reversal leaves the costs as if the document had never been posted: the last entry
// gives back the costs it found, exactly (an average taken back out of a rounded average
// would drift by a cent per cycle); an earlier one, or an exit before a later entry, has
// the article's costs derived again from what is left, in posting order. The article's
// prices follow, back to what they were before its first price update.
TEST_F(StockMovsTest, AReversalLeavesTheCostsAsIfTheDocumentHadNotBeenPosted) {
    // One step of a case and the costs expected right after it. A reversal uses only the type and
    // number, so its quantity, direction and price are filled with 0 just to reach the expected
    // cost.
    struct Passo {
        char accao; // 'L' written and posted, 'A' reversed
        const char* tipo;
        int numero;
        double qtd = 0;
        int delta = 1;
        double preco = 0;
        double custoLinha = 0;   // warehouse 1 and row 0 afterwards
        // The article's own cost can part from that of the stock rows, as a VGR moves the second
        // and not the first.
        double custoArtigo = -1; // below 0: not checked
    };
    struct Caso {
        const char* name;
        double aberturaQtd, aberturaCusto; // a stock row without movements; both 0: none
        std::vector<Passo> passos;
    };
    // Closing the production gives (2 x 50 + 3 x 71.69) / 5 = 63.014, kept as 63.01. Taking it
    // back out of the average would give (315.05 - 215.07) / 2 = 49.99, so the 50 expected shows
    // that the cost found was restored. With the first of two purchases reversed, only the one at
    // 7 is left. With the sale between two purchases reversed, 10 at 5 and 10 at 7 average to 6.
    const Caso casos[] = {
        {"a production closed, reopened and closed again",
         0,
         0,
         {{'L', "VGR", 1, 2, 1, 50, 50},
          {'L', "VGR", 2, 3, 1, 71.69, 63.01},
          {'A', "VGR", 2, 0, 0, 0, 50},
          {'L', "VGR", 2, 3, 1, 71.69, 63.01},
          {'A', "VGR", 2, 0, 0, 0, 50},
          {'L', "VGR", 2, 3, 1, 71.69, 63.01}}},
        {"the same on stock that no movement explains",
         2,
         50,
         {{'L', "VGR", 2, 3, 1, 71.69, 63.01},
          {'A', "VGR", 2, 0, 0, 0, 50},
          {'L', "VGR", 2, 3, 1, 71.69, 63.01},
          {'A', "VGR", 2, 0, 0, 0, 50}}},
        {"an earlier purchase reversed",
         0,
         0,
         {{'L', "VFT", 1, 10, 1, 5, 5, 5},
          {'L', "VFT", 2, 10, 1, 7, 6, 6},
          {'L', "FT", 1, 5, -1, 9, 6, 6},
          {'A', "VFT", 1, 0, 0, 0, 7, 7}}},
        {"a sale reversed between two purchases",
         0,
         0,
         {{'L', "VFT", 1, 10, 1, 5, 5, 5},
          {'L', "FT", 1, 10, -1, 9, 5, 5},
          {'L', "VFT", 2, 10, 1, 7, 7, 7},
          {'A', "FT", 1, 0, 0, 0, 6, 6}}},
        {"the only purchase reversed: the article's cost as typed",
         0,
         0,
         {{'L', "VGR", 1, 10, 1, 4, 4, 5},
          {'L', "VFT", 2, 10, 1, 7, 5.5, 6},
          {'A', "VFT", 2, 0, 0, 0, 4, 5},
          {'L', "VFT", 2, 10, 1, 7, 5.5, 6}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"STOCK_MOVIMENTOS", "STOCK_ARMAZENS", "ARTIGOS_PRECOS"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // A cost typed on the article, with no movement behind it. In the last case the purchase
        // averages it with the entry, (10 x 5 + 10 x 7) / 20 = 6, while the stock rows go from 4
        // to 5.5. The reversal must bring back 5 for the article and 4 for the rows.
        exec(QStringLiteral("INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('A4', 5)"));
        // Only the case with stock that no movement explains has an opening, and it replaces the
        // typed cost with its own. Elsewhere no stock row exists until the first step creates it.
        if (c.aberturaQtd > 0) opening(QStringLiteral("A4"), 1, c.aberturaQtd, c.aberturaCusto);
        int k = 0;
        for (const Passo& p : c.passos) {
            // Adds the step's position to the failure message, since the same document comes back
            // several times within a case.
            SCOPED_TRACE(++k);
            const QString tipo = QString::fromLatin1(p.tipo);
            if (p.accao == 'L') {
                // Written anew each time the document is applied: the reversal before it voided
                // the earlier rows, and voided rows are not applied again.
                mov({.tipo = tipo,
                     .numero = p.numero,
                     .artigo = QStringLiteral("A4"),
                     .qtd = p.qtd,
                     .delta = p.delta,
                     .preco = p.preco});
                ASSERT_TRUE(post(tipo, p.numero, 1));
            } else {
                ASSERT_TRUE(post(tipo, p.numero, -1));
            }
            // Warehouse 1 holds all the stock, so row 0 must show the same cost after each step,
            // reversals included.
            for (int w : {0, 1})
                EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("PRECO_CUSTO"), QStringLiteral("A4"), w).toDouble(),
                                 p.custoLinha)
                    << "warehouse " << w;
            if (p.custoArtigo >= 0)
                EXPECT_DOUBLE_EQ(
                    value(QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'A4'"))
                        .toDouble(),
                    p.custoArtigo);
        }
    }
}

// After a reopening or a void, the first and last entry and exit of a stock row are its
// oldest and newest live movements; a row the document created is left empty, as it was.
TEST_F(StockMovsTest, AReversalLeavesTheFirstAndLastMovementsToTheLiveOnes) {
    // "first entry, last entry, first exit, last exit, stock, cost, its date, entered".
    const auto selos = [&](int w) {
        // Puts eight columns of a stock row into one string, so one comparison covers them and a
        // failure shows the whole row.
        Transaction tr(db, TransactionOptions::reading());
        // In SQL, joining a null to a text gives null, so COALESCE turns a row with no such
        // movement into '-'.
        Query q(tr, QStringLiteral(
                        "SELECT COALESCE(PE_TIPO || PE_NUMERO, '-'), COALESCE(UE_TIPO || UE_NUMERO, '-'), "
                        "COALESCE(PS_TIPO || PS_NUMERO, '-'), COALESCE(US_TIPO || US_NUMERO, '-'), STOCK, "
                        "PRECO_CUSTO, DATA_PRECO_CUSTO, TE_QTD FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A1' "
                        "AND ARMAZEM_ID = :W"));
        q.setParam(QStringLiteral("W"), w);
        q.execute();
        // Kept apart from an empty row: a reversal that deleted the row would give this text,
        // where the steps below expect a row with zeros and nulls.
        if (!q.next()) return QStringLiteral("no row");
        QStringList r;
        for (int i = 0; i < 4; ++i) r << q.value(i).toString();
        r << QString::number(q.value(4).toDouble())
          << (q.value(5).isNull() ? QStringLiteral("-") : QString::number(q.value(5).toDouble()))
          << (q.value(6).isNull() ? QStringLiteral("-") : q.value(6).toDate().toString(Qt::ISODate))
          << QString::number(q.value(7).toDouble());
        return r.join(QLatin1Char(' '));
    };
    mov({.numero = 1, .qtd = 10, .preco = 5});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    mov({.tipo = QStringLiteral("FT"), .numero = 1, .qtd = 1, .delta = -1, .preco = 9});
    ASSERT_TRUE(post(QStringLiteral("FT"), 1, 1));
    mov({.tipo = QStringLiteral("FT"), .numero = 2, .qtd = 2, .delta = -1, .preco = 9});
    ASSERT_TRUE(post(QStringLiteral("FT"), 2, 1));
    // A transfer of 4 to warehouse 2, whose row it creates.
    mov({.tipo = QStringLiteral("TRA"), .numero = 1, .qtd = 4, .delta = -1, .preco = 5});
    // The same document, now as an entry: a transfer is two rows with opposite directions. On row
    // 0 the stock stays at 7, but the entry still counts in TE_QTD, 10 + 4 = 14, and the transfer
    // becomes both the last entry and the last exit.
    mov({.tipo = QStringLiteral("TRA"), .numero = 1, .armazem = 2, .qtd = 4, .delta = 1, .preco = 5});
    ASSERT_TRUE(post(QStringLiteral("TRA"), 1, 1));
    EXPECT_EQ(selos(2), QStringLiteral("TRA1 TRA1 - - 4 5 2025-03-01 4"));
    EXPECT_EQ(selos(0), QStringLiteral("VFT1 TRA1 FT1 TRA1 7 5 2025-03-01 14"));

    struct Passo {
        const char* tipo;
        int numero;
        QString w0, w1, w2;
    };
    // Newest first. Without the transfer the last exit is FT 2 again and the last entry VFT 1,
    // with stock 7. Without FT 2 the stock is 9, without FT 1 it is 10. Without the purchase
    // nothing is live: cost and its date go back to null, but the rows stay. Warehouse 2 is empty
    // from the first step on.
    const Passo passos[] = {
        {"TRA", 1, "VFT1 VFT1 FT1 FT2 7 5 2025-03-01 10", "VFT1 VFT1 FT1 FT2 7 5 2025-03-01 10",
         "- - - - 0 - - 0"},
        {"FT", 2, "VFT1 VFT1 FT1 FT1 9 5 2025-03-01 10", "VFT1 VFT1 FT1 FT1 9 5 2025-03-01 10",
         "- - - - 0 - - 0"},
        {"FT", 1, "VFT1 VFT1 - - 10 5 2025-03-01 10", "VFT1 VFT1 - - 10 5 2025-03-01 10", "- - - - 0 - - 0"},
        {"VFT", 1, "- - - - 0 - - 0", "- - - - 0 - - 0", "- - - - 0 - - 0"},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.tipo);
        SCOPED_TRACE(p.numero);
        ASSERT_TRUE(post(QString::fromLatin1(p.tipo), p.numero, -1));
        EXPECT_EQ(selos(0), p.w0);
        EXPECT_EQ(selos(1), p.w1);
        EXPECT_EQ(selos(2), p.w2);
    }
}

// Follows a row through its marks: STK_OK tells whether it counts in the stock, ANULADO is 0 while
// it is live and then holds the number of the reversal that voided it.
TEST_F(StockMovsTest, ApplyingTwiceAppliesOnceAndReversalsVoidByGeneration) {
    const qint64 first = mov({.numero = 1, .qtd = 5});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    // The rows are already marked applied, so the second call succeeds and finds nothing to add:
    // the stock is 5, not 10.
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 5);

    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, -1));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 0);
    EXPECT_EQ(movCol(QStringLiteral("ANULADO"), first).toInt(), 1);
    EXPECT_EQ(movCol(QStringLiteral("STK_OK"), first).toInt(), 0);
    // Reversing again finds no live row.
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, -1));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 0);
    EXPECT_EQ(movCol(QStringLiteral("ANULADO"), first).toInt(), 1);

    // Saved again: new live rows, applied and reversed by the next generation.
    const qint64 second = mov({.numero = 1, .qtd = 2});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 2);
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, -1));
    // The second reversal of this document gives its rows 2 and leaves the first ones at 1, so
    // each saved version can still be told apart.
    EXPECT_EQ(movCol(QStringLiteral("ANULADO"), second).toInt(), 2);
    EXPECT_EQ(movCol(QStringLiteral("ANULADO"), first).toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 0);

    // Reversing a document never applied only voids its rows.
    const qint64 never = mov({.numero = 2, .qtd = 9});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 2, -1));
    // The generations are counted per document: this is the first reversal of document 2, though
    // document 1 has already had two that voided rows.
    EXPECT_EQ(movCol(QStringLiteral("ANULADO"), never).toInt(), 1);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), 0);
    // The 9 units were never added, so they must not be subtracted either, from the stock or from
    // the quantity entered.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_QTD"), QStringLiteral("A1"), 0).toDouble(), 0);
}

// Applying a document also removes its rows that can have no stock effect. They are deleted, not
// voided, so the checks count rows by ID.
TEST_F(StockMovsTest, RowsWithoutStockEffectAreDeletedAndAlternativeCodesFound) {
    struct Case {
        const char* name;
        Mov m;
        bool kept;
    };
    const Case cases[] = {
        {"unknown article", {.artigo = QStringLiteral("NAO-EXISTE")}, false},
        {"article that moves no stock", {.artigo = QStringLiteral("SERV")}, false},
        {"quantity 0", {.qtd = 0}, false},
        {"direction 0", {.delta = 0}, false},
        {"alternative code, any case", {.artigo = QStringLiteral("areia-alt")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mov m = c.m;
        // Each case can use document 1 again because the loop ends by reversing it: what remains
        // is voided and does not join the next case.
        m.numero = 1;
        const qint64 id = mov(m);
        ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ID = :ID"),
                        {{QStringLiteral("ID"), id}})
                      .toInt(),
                  c.kept ? 1 : 0);
        ASSERT_TRUE(post(QStringLiteral("VFT"), 1, -1));
    }
    // The alternative code's row counted under the code it was moved with.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_QTD"), QStringLiteral("AREIA-ALT"), 0).toDouble(), 0);
    // No stock row for another article shows that the four deleted rows created none, not even an
    // empty one. It also shows that 'areia-alt' was counted as AREIA-ALT and not moved to the
    // article's main code, A2.
    EXPECT_EQ(
        value(QStringLiteral("SELECT COUNT(*) FROM STOCK_ARMAZENS WHERE ARTIGO_ID NOT IN ('AREIA-ALT')"))
            .toInt(),
        0);

    // An applied row is reversed even when its article stopped moving stock since.
    const qint64 applied = mov({.numero = 2, .artigo = QStringLiteral("A3"), .qtd = 4});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 2, 1));
    // Changed between applying and reversing. If the reversal filtered by this flag as applying
    // does, the 4 units would stay in stock with no live movement behind them.
    exec(QStringLiteral("UPDATE ARTIGOS SET MOVIMENTA_STOCK = 0 WHERE CODIGO = 'A3'"));
    ASSERT_TRUE(post(QStringLiteral("VFT"), 2, -1));
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A3"), 0), 0);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A3"), 1), 0);
    EXPECT_EQ(movCol(QStringLiteral("ANULADO"), applied).toInt(), 1);
}

// One object serves the four calls, so that its last error can be seen after each failure and seen
// to be gone after the success.
TEST_F(StockMovsTest, UnknownTypeOrDirectionChangesNothing) {
    const qint64 id = mov({.numero = 1, .qtd = 5});
    TStockMovs movs(db);
    EXPECT_FALSE(movs.Processar(kUser, 1, 2025, QStringLiteral("XX"), QStringLiteral("A"), 1));
    ASSERT_TRUE(movs.LastError().has_value());
    EXPECT_FALSE(movs.Processar(kUser, 1, 2025, QStringLiteral("VFT"), QStringLiteral("A"), 0));
    ASSERT_TRUE(movs.LastError().has_value());
    // The refusal comes with the name of a database exception, so a caller can tell this cause
    // from others without reading the message.
    EXPECT_EQ(movs.LastError()->exceptionName(), QStringLiteral("E_DELTA_INVALIDO"));
    // After both refusals the row is still live and unapplied, and no stock row was created, which
    // is why the valid call that follows can apply it.
    EXPECT_EQ(movCol(QStringLiteral("STK_OK"), id).toInt(), 0);
    EXPECT_TRUE(stockCol(QStringLiteral("STOCK"), QStringLiteral("A1"), 0).isNull());
    EXPECT_TRUE(movs.Processar(kUser, 1, 2025, QStringLiteral("VFT"), QStringLiteral("A"), 1));
    EXPECT_FALSE(movs.LastError().has_value());
}

// Two rows of one document, a serial number of A3 and a lot of A4. Each must appear in its
// register and in the stock rows, where the code is the serial number or the lot and not the
// article.
TEST_F(StockMovsTest, SerialNumbersAndLotsAreRegisteredWithTheirStock) {
    mov({.numero = 1,
         .armazem = 2,
         .artigo = QStringLiteral("A3"),
         .codigo = QStringLiteral("sn-1"),
         .preco = 30,
         .isSerie = 1,
         .extra = QStringLiteral("orig-1"),
         .estado = 4});
    mov({.numero = 1,
         .armazem = 2,
         .artigo = QStringLiteral("A4"),
         .codigo = QStringLiteral("L-7"),
         .qtd = 6,
         .isLote = 1,
         .data1 = QDate(2025, 1, 2),
         .data2 = QDate(2026, 1, 2)});
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    // The row was written with sn-1 and orig-1, and the register holds both in capitals. The
    // quantity has many decimals because the database turns a floating-point number into text when
    // it is joined.
    EXPECT_EQ(
        value(QStringLiteral("SELECT NUMSERIE_ORIGEM || '|' || ESTADO || '|' || TE_QTD || '|' || UE_ARMZ "
                             "FROM ARTIGOS_NUMSERIES WHERE CODIGO = 'A3' AND NUMSERIE = 'SN-1'"))
            .toString(),
        QStringLiteral("ORIG-1|4|1.000000000000000|2"));
    EXPECT_DOUBLE_EQ(
        stockCol(QStringLiteral("STOCK"), QStringLiteral("SN-1"), 2, QStringLiteral("A3")).toDouble(), 1);
    // The state given on the movement also reaches row 0 of the serial number, and not just that
    // of warehouse 2.
    EXPECT_EQ(stockCol(QStringLiteral("ESTADO_ID"), QStringLiteral("SN-1"), 0, QStringLiteral("A3")).toInt(),
              4);
    // The second of the row's two dates is the one kept as the lot's expiry.
    EXPECT_EQ(
        value(QStringLiteral("SELECT DATA_VALIDADE FROM ARTIGOS_LOTES WHERE CODIGO = 'A4' AND LOTE = 'L-7'"))
            .toDate(),
        QDate(2026, 1, 2));
    EXPECT_DOUBLE_EQ(
        stockCol(QStringLiteral("STOCK"), QStringLiteral("L-7"), 0, QStringLiteral("A4")).toDouble(), 6);

    // The serial number's entry total must go back to 0 with its stock, because the register keeps
    // totals of its own.
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, -1));
    EXPECT_DOUBLE_EQ(
        value(
            QStringLiteral("SELECT TE_QTD FROM ARTIGOS_NUMSERIES WHERE CODIGO = 'A3' AND NUMSERIE = 'SN-1'"))
            .toDouble(),
        0);
}

TEST_F(StockMovsTest, DeliveriesCopiedFromAnOrderSatisfyItsLines) {
    // A customer order closed and applied: line 1 orders 100, line 2 orders 50 of A1 in
    // warehouse 1; both still pending in QTD_ENC_CLI.
    kvtest::SystemFixture::exec(
        db,
        QStringLiteral(
            "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES ('ECL', 'A', 2025, 1, 1);\n"
            "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, ARTIGO_ID, "
            "CODIGO, ARMAZEM_ID, DESTINO, QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE) "
            "VALUES ('ECL', 'A', 2025, 1, 1, 0, 'A1', 'A1', 1, 0, 100, 0, 100);\n"
            "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, ARTIGO_ID, "
            "CODIGO, ARMAZEM_ID, DESTINO, QTD_ENCOMENDADA, QTD_SATISFEITA, QTD_PENDENTE) "
            "VALUES ('ECL', 'A', 2025, 1, 2, 0, 'A1', 'A1', 1, 0, 50, 0, 50);\n"
            "INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DESTINO, LINHA, ARMAZEM_ID, "
            "ARTIGO_ID, CODIGO, IS_REFERENCIA, QTD_TOTAL, STK_OK, QTD_APLICADA) "
            "VALUES ('ECL', 'A', 2025, 1, 0, 1, 1, 'A1', 'A1', 0, 100, 1, 100);\n"
            "INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DESTINO, LINHA, ARMAZEM_ID, "
            "ARTIGO_ID, CODIGO, IS_REFERENCIA, QTD_TOTAL, STK_OK, QTD_APLICADA) "
            "VALUES ('ECL', 'A', 2025, 1, 0, 2, 1, 'A1', 'A1', 0, 50, 1, 50);\n"
            "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
            "QTD_ENC_CLI) VALUES ('A1', 'A1', 0, 0, 0, 0, 150);\n"
            "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, "
            "QTD_ENC_CLI) VALUES ('A1', 'A1', 1, 0, 0, 0, 150);\n"
            // How often the order header is written.
            "CREATE SEQUENCE GEN_TESTE_ESCRITAS;\n"
            "COMMIT;\n"
            "SET TERM ^ ;\n"
            "CREATE TRIGGER TESTE_ENCOMENDAS_AU FOR ENCOMENDAS AFTER UPDATE AS\n"
            "DECLARE VARIABLE N BIGINT;\n"
            "BEGIN N = NEXT VALUE FOR GEN_TESTE_ESCRITAS; END^\n"
            "SET TERM ; ^\n"));
    // A delivery note from warehouse 2 copies both lines: 60 of line 1, 30 + 20 of line 2.
    const Mov base{.tipo = QStringLiteral("GR"),
                   .numero = 1,
                   .armazem = 2,
                   .delta = -1,
                   .refDocumento = 4,
                   .refTipo = QStringLiteral("ECL"),
                   .refNumero = 1};
    // refDocumento 4 is the TIPO_DOC of ECL and refNumero 1 its number; each copy then adds the
    // order line it delivers. The goods leave warehouse 2 although the order was placed on
    // warehouse 1, so the checks can tell the two apart.
    Mov m = base;
    m.qtd = 60;
    m.refLinha = 1;
    mov(m);
    m.qtd = 30;
    m.refLinha = 2;
    mov(m);
    m.qtd = 20;
    mov(m);
    ASSERT_TRUE(post(QStringLiteral("GR"), 1, 1));

    // Satisfied and pending quantities of an order line as one text, in the form the database
    // gives to floating-point numbers.
    auto control = [&](int linha) {
        return value(QStringLiteral("SELECT QTD_SATISFEITA || '/' || QTD_PENDENTE FROM ENCOMENDAS_CONTROLO "
                                    "WHERE NUMERO = 1 AND LINHA = :L"),
                     {{QStringLiteral("L"), linha}})
            .toString();
    };
    // Needs no WHERE because the test has a single order. The first figure is its situation: 0
    // with nothing delivered, 1 with part of it, 2 with nothing pending.
    auto header = [&] {
        return value(QStringLiteral(
                         "SELECT SITUACAO || '/' || QTD_SATISFEITA || '/' || QTD_PENDENTE FROM ENCOMENDAS"))
            .toString();
    };
    EXPECT_EQ(control(1), QStringLiteral("60.00000000000000/40.00000000000000"));
    EXPECT_EQ(control(2), QStringLiteral("50.00000000000000/0.000000000000000"));
    EXPECT_EQ(header(), QStringLiteral("1/110.0000000000000/40.00000000000000"));
    // The trigger advances the sequence at each update of the header, and GEN_ID with 0 reads it
    // without advancing it. Three delivery rows must lead to one write of the header, not three.
    EXPECT_EQ(value(QStringLiteral("SELECT GEN_ID(GEN_TESTE_ESCRITAS, 0) FROM RDB$DATABASE")).toInt(), 1);
    // Only the pending quantity stays ordered, in the order's warehouse.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("QTD_ENC_CLI"), QStringLiteral("A1"), 1).toDouble(), 40);
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("QTD_ENC_CLI"), QStringLiteral("A1"), 0).toDouble(), 40);
    // The warehouse the goods left has nothing ordered, so the delivery must not take the quantity
    // off there.
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("QTD_ENC_CLI"), QStringLiteral("A1"), 2).toDouble(), 0);

    // Over-delivery of line 1 is recorded and the order counts all that was delivered;
    // nothing stays pending.
    Mov more = base;
    more.numero = 2;
    more.qtd = 60;
    more.refLinha = 1;
    mov(more);
    ASSERT_TRUE(post(QStringLiteral("GR"), 2, 1));
    EXPECT_EQ(control(1), QStringLiteral("120.0000000000000/0.000000000000000"));
    EXPECT_EQ(header(), QStringLiteral("2/170.0000000000000/0.000000000000000"));
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("QTD_ENC_CLI"), QStringLiteral("A1"), 0).toDouble(), 0);

    // Reversing both deliveries orders everything again.
    ASSERT_TRUE(post(QStringLiteral("GR"), 2, -1));
    ASSERT_TRUE(post(QStringLiteral("GR"), 1, -1));
    EXPECT_EQ(control(1), QStringLiteral("0.000000000000000/100.0000000000000"));
    EXPECT_EQ(header(), QStringLiteral("0/0.000000000000000/150.0000000000000"));
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("QTD_ENC_CLI"), QStringLiteral("A1"), 1).toDouble(), 150);
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("QTD_ENC_CLI"), QStringLiteral("A1"), 0).toDouble(), 150);
}

// The invoices have no rows in STOCK_MOVIMENTOS. Posting them must still succeed and update the
// delivery note they refer to and the points, so a posting cannot stop early because it finds no
// movements.
TEST_F(StockMovsTest, InvoicedStateAndPointsFollowTheDocumentsAlsoWithoutStockRows) {
    // One delivery note invoiced by two invoices; the second invoice earns points.
    kvtest::SystemFixture::exec(
        db,
        QStringLiteral(
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES ('GR', 'A', 2025, 1, 1);\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES ('FT', 'A', 2025, 1, 1);\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES ('FT', 'A', 2025, 2, 1);\n"
            "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO) VALUES ('FT', 'A', 2025, 3, 0);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_DOCUMENTO, "
            "REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO) "
            "VALUES ('FT', 'A', 2025, 1, 1, 5, 'GR', 'A', 2025, 1);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_DOCUMENTO, "
            "REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO) "
            "VALUES ('FT', 'A', 2025, 1, 2, 5, 'GR', 'A', 2025, 1);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_DOCUMENTO, "
            "REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO) "
            "VALUES ('FT', 'A', 2025, 2, 1, 5, 'GR', 'A', 2025, 1);\n"
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_DOCUMENTO, "
            "REF_DOC_TIPO_DOC, REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO) "
            "VALUES ('FT', 'A', 2025, 3, 1, 5, 'GR', 'A', 2025, 1);\n"
            "INSERT INTO DOCUMENTOS_PONTOS (TIPO_DOC, SERIE, ANO, NUMERO, PONTOS_REGISTADOS) "
            "VALUES ('FT', 'A', 2025, 2, 12);\n"));
    // The flag and the number of invoices that count. Invoice 1 refers to the delivery note on two
    // lines and must count once.
    auto invoiced = [&] {
        return value(QStringLiteral("SELECT FACTURADO || '/' || FACTURADO_VEZES FROM DOCUMENTOS "
                                    "WHERE TIPO_DOC = 'GR'"))
            .toString();
    };
    // Whether the points are applied, as kept in the points row and in the document. Both must
    // change together. Only invoice 2 has a points row, so the query gives one result.
    auto points = [&] {
        return value(QStringLiteral("SELECT P.APLICADO || '/' || D.PONTOS_OK FROM DOCUMENTOS_PONTOS P JOIN "
                                    "DOCUMENTOS D ON D.TIPO_DOC = P.TIPO_DOC AND D.NUMERO = P.NUMERO"))
            .toString();
    };
    struct Step {
        int numero, delta;
        const char* invoiced;
        const char* points;
    };
    // Each step starts from the state the one before left. With invoices 1 and 2 applied the note
    // counts 2; reversing invoice 1 leaves it invoiced by the other, and only the reversal of
    // invoice 2 clears the flag. The repeated steps show that neither direction counts twice. The
    // points follow invoice 2 alone.
    const Step steps[] = {
        {1, 1, "1/1", "0/0"},  {1, 1, "1/1", "0/0"}, // twice counts once
        {3, 1, "1/1", "0/0"},                        // an open invoice does not count
        {2, 1, "1/2", "1/1"},  {1, -1, "1/1", "1/1"}, {1, -1, "1/1", "1/1"},
        {2, -1, "0/0", "0/0"}, {2, -1, "0/0", "0/0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(QStringLiteral("FT %1, %2").arg(s.numero).arg(s.delta).toStdString());
        ASSERT_TRUE(post(QStringLiteral("FT"), s.numero, s.delta));
        EXPECT_EQ(invoiced(), QString::fromLatin1(s.invoiced));
        EXPECT_EQ(points(), QString::fromLatin1(s.points));
    }
    // The points alone.
    TStockMovs movs(db);
    // The steps ended with the points reversed, so this call has something to apply and the next
    // one finds it done.
    EXPECT_TRUE(movs.ProcessaPontos(2, 2025, QStringLiteral("FT"), QStringLiteral("A"), 1));
    EXPECT_EQ(points(), QStringLiteral("1/1"));
    EXPECT_TRUE(movs.ProcessaPontos(2, 2025, QStringLiteral("FT"), QStringLiteral("A"), 1));
    EXPECT_EQ(points(), QStringLiteral("1/1"));
}

// A failure at the third row (a trigger refuses to mark it applied) leaves nothing of
// the call: not the two rows before it, not the stock; in the caller's transaction, the
// caller's own work stays and the caller decides.
TEST_F(StockMovsTest, AFailureAtTheThirdRowLeavesNothingApplied) {
    // The IDs are kept in the order of writing because the trigger must name one row, the third,
    // so that there are rows before it and after it.
    std::vector<qint64> ids;
    for (const char* a : {"A1", "A2", "A3", "A4"})
        ids.push_back(mov({.numero = 1, .artigo = QString::fromLatin1(a), .qtd = 2, .preco = 1}));
    kvtest::SystemFixture::exec(
        db, QStringLiteral("CREATE EXCEPTION E_TESTE 'falha de teste';\n"
                           "COMMIT;\n"
                           "SET TERM ^ ;\n"
                           "CREATE TRIGGER TESTE_FALHA FOR STOCK_MOVIMENTOS BEFORE UPDATE AS\n"
                           "BEGIN IF (NEW.ID = %1 AND NEW.STK_OK = 1) THEN EXCEPTION E_TESTE; END^\n"
                           "SET TERM ; ^\n")
                .arg(ids[2]));
    // The failing row stays unapplied after each turn, so the same document serves both.
    for (bool callersTransaction : {false, true}) {
        SCOPED_TRACE(callersTransaction ? "caller's transaction" : "own transaction");
        bool ok = true;
        if (callersTransaction) {
            Transaction tr(db, TransactionOptions::writing());
            tr.start();
            // Work of the caller in the same transaction, done before the posting. If the posting
            // undid the whole transaction on failure, this text would be lost.
            Query(tr,
                  QStringLiteral("UPDATE TAB_TIPODOC SET DESIGNACAO = 'do chamador' WHERE CODIGO = 'VFT'"))
                .execute();
            TStockMovs movs(db, tr);
            ok = movs.Processar(kUser, 1, 2025, QStringLiteral("VFT"), QStringLiteral("A"), 1);
            ASSERT_TRUE(movs.LastError().has_value());
            EXPECT_EQ(movs.LastError()->exceptionName(), QStringLiteral("E_TESTE"));
            // The commit comes after the failure on purpose: it makes permanent whatever the
            // transaction still holds, so the counts below would show any row the posting had left
            // behind.
            tr.commit();
            EXPECT_EQ(
                value(QStringLiteral("SELECT DESIGNACAO FROM TAB_TIPODOC WHERE CODIGO = 'VFT'")).toString(),
                QStringLiteral("do chamador"));
        } else {
            TStockMovs movs(db);
            ok = movs.Processar(kUser, 1, 2025, QStringLiteral("VFT"), QStringLiteral("A"), 1);
            ASSERT_TRUE(movs.LastError().has_value());
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE STK_OK = 1")).toInt(), 0);
        // The test opened no stock and set no prices, so a single row in either table would come
        // from the two movements before the failure.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_ARMAZENS")).toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_PRECOS")).toInt(), 0);
    }
    // Once the cause is gone the document posts whole.
    exec(QStringLiteral("ALTER TRIGGER TESTE_FALHA INACTIVE"));
    // The failed calls left the four rows live and unapplied, so the same document posts now
    // without being written again.
    ASSERT_TRUE(post(QStringLiteral("VFT"), 1, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE STK_OK = 1")).toInt(), 4);
}

// Random documents of entries, exits and transfers in three warehouses, some reversed
// and saved again: after every call the total row of each item holds the sum of its
// warehouse rows, and each warehouse row the effect of its live applied movements.
TEST_F(StockMovsTest, TotalRowIsTheSumOfTheWarehousesUnderRandomSequences) {
    // A fixed seed gives the same sequence on each run, so the step number in a failure can be
    // reproduced.
    QRandomGenerator rnd(20261216);
    const QStringList artigos{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")};
    const QStringList tipos{QStringLiteral("VFT"), QStringLiteral("FT"), QStringLiteral("VGR")};
    std::map<int, QString> posted; // applied documents by number
    int numero = 0;
    for (int step = 0; step < 40; ++step) {
        // About one step in four reverses, once there is something to reverse. With no document
        // posted the random number is not even drawn, as bounded() needs at least one document to
        // choose from below.
        const bool reverse = !posted.empty() && rnd.bounded(4) == 0;
        if (reverse) {
            auto it = posted.begin();
            std::advance(it, rnd.bounded(static_cast<int>(posted.size())));
            ASSERT_TRUE(post(it->second, it->first, -1));
            // Removed so that it is not chosen again. Numbers are not reused either, so each
            // reversal meets a document that is still applied.
            posted.erase(it);
        } else {
            const QString tipo = tipos[rnd.bounded(tipos.size())];
            const int delta = tipo == QStringLiteral("FT") ? -1 : 1;
            ++numero;
            const int lines = 1 + rnd.bounded(3);
            for (int l = 0; l < lines; ++l) {
                Mov m{.tipo = tipo,
                      .numero = numero,
                      .armazem = 1 + rnd.bounded(3),
                      .artigo = artigos[rnd.bounded(artigos.size())],
                      .qtd = double(1 + rnd.bounded(9)),
                      .delta = delta,
                      .preco = double(1 + rnd.bounded(20))};
                mov(m);
                if (rnd.bounded(3) == 0) { // a transfer: the same goods out of another warehouse
                    // The next warehouse in a circle, 1 to 2, 2 to 3 and 3 to 1, so it is always
                    // another one. The row is in the same document with the opposite direction:
                    // the total stock does not change, but both entries and exits grow.
                    m.armazem = 1 + (m.armazem % 3);
                    m.delta = -delta;
                    mov(m);
                }
            }
            ASSERT_TRUE(post(tipo, numero, 1));
            posted[numero] = tipo;
        }
        // LIST over no rows gives null, which reads as an empty text, so an empty result means
        // that no total row differs. Quantities and values are compared with a tolerance because
        // they are sums in floating point, wider for the values, which are products.
        const QString mismatch =
            value(QStringLiteral(
                      "SELECT LIST(Z.ARTIGO_ID || '@' || Z.ARMAZEM_ID) FROM STOCK_ARMAZENS Z "
                      "WHERE Z.ARMAZEM_ID = 0 AND (ABS(Z.STOCK - (SELECT SUM(W.STOCK) FROM STOCK_ARMAZENS W "
                      "WHERE W.ARTIGO_ID = Z.ARTIGO_ID AND W.CODIGO = Z.CODIGO AND W.ARMAZEM_ID > 0)) > 1E-9 "
                      "OR ABS(Z.TE_QTD - (SELECT SUM(W.TE_QTD) FROM STOCK_ARMAZENS W WHERE W.ARTIGO_ID = "
                      "Z.ARTIGO_ID AND W.CODIGO = Z.CODIGO AND W.ARMAZEM_ID > 0)) > 1E-9 "
                      "OR ABS(Z.TS_VALOR - (SELECT SUM(W.TS_VALOR) FROM STOCK_ARMAZENS W WHERE W.ARTIGO_ID = "
                      "Z.ARTIGO_ID AND W.CODIGO = Z.CODIGO AND W.ARMAZEM_ID > 0)) > 1E-6)"))
                .toString();
        ASSERT_EQ(mismatch, QString()) << "step " << step;
        // Each warehouse row holds what its live applied movements add up to.
        const QString drift =
            value(QStringLiteral(
                      "SELECT LIST(W.ARTIGO_ID || '@' || W.ARMAZEM_ID) FROM STOCK_ARMAZENS W LEFT JOIN "
                      "(SELECT ARTIGO_ID, ARMAZEM_ID, SUM(QTD_TOTAL * STK_DELTA) AS STOCK, "
                      "SUM(IIF(STK_DELTA = 1, PRECO * QTD_TOTAL, 0)) AS TE, "
                      "SUM(IIF(STK_DELTA = -1, PRECO * QTD_TOTAL, 0)) AS TS FROM STOCK_MOVIMENTOS "
                      "WHERE ANULADO = 0 AND STK_OK = 1 GROUP BY ARTIGO_ID, ARMAZEM_ID) M "
                      "ON M.ARTIGO_ID = W.ARTIGO_ID AND M.ARMAZEM_ID = W.ARMAZEM_ID WHERE W.ARMAZEM_ID > 0 "
                      "AND (ABS(W.STOCK - COALESCE(M.STOCK, 0)) > 1E-9 OR ABS(W.TE_VALOR - COALESCE(M.TE, "
                      "0)) > 1E-6 "
                      "OR ABS(W.TS_VALOR - COALESCE(M.TS, 0)) > 1E-6)"))
                .toString();
        // Checked after each step, and with ASSERT, so the test stops at the first posting that
        // broke the rule and not at a later one that inherited the error.
        ASSERT_EQ(drift, QString()) << "step " << step;
    }
}

// Four posters on one article with no stock rows yet, each in its own connection and
// units of work repeated on conflicts: every posting counts once.
TEST_F(StockMovsTest, ConcurrentPostersOnOneArticleLoseNoUpdate) {
    // Poster t has documents t * 100 + 1 to t * 100 + 12, so no two posters share a document.
    // Posters 0 and 2 use warehouse 1, and 1 and 3 use warehouse 2, but all four meet at row 0 of
    // A1.
    constexpr int kThreads = 4;
    constexpr int kDocs = 12;
    for (int t = 0; t < kThreads; ++t)
        for (int d = 1; d <= kDocs; ++d)
            mov({.numero = t * 100 + d, .armazem = 1 + t % 2, .qtd = 1, .preco = double(t + 1)});
    std::atomic<int> failures{0};
    // Guards why, which several posters may add to. The number of failures is atomic and needs no
    // lock.
    std::mutex whyMutex;
    QStringList why;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread attaches a connection of its own to the same file and does not touch db,
            // so the conflicts arise in the database, as between separate users.
            Database own;
            own.attach(kvtest::localParams(f.companyFile()));
            TStockMovs movs(own);
            // Conflicts are expected at this rate, so many short attempts are allowed: a poster
            // that gave up would count as a failure here, though no update had been lost.
            RetryOptions retry;
            retry.attempts = 100;
            retry.firstPauseMs = 2;
            retry.maxPauseMs = 40;
            movs.SetRetryOptions(retry);
            for (int d = 1; d <= kDocs; ++d)
                if (!movs.Processar(kUser, t * 100 + d, 2025, QStringLiteral("VFT"), QStringLiteral("A"), 1)) {
                    ++failures;
                    // Only the text is gathered in the thread; the check is made after the join,
                    // where the message can show the errors of all the posters together, with
                    // their database codes.
                    const std::lock_guard<std::mutex> lock(whyMutex);
                    QString texto = QStringLiteral("?");
                    if (const auto& e = movs.LastError()) {
                        texto = e->message() + QStringLiteral(" /");
                        for (long c : e->codes()) texto += QLatin1Char(' ') + QString::number(c);
                    }
                    why << texto;
                }
            own.detach();
        });
    // After this no thread uses the counters or the list, so they are read below without the lock.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0) << qPrintable(why.join(QStringLiteral(" | ")));
    // 4 x 12 = 48 units, one per document. A lost update would leave the total row lower, and a
    // repeated attempt that counted twice would leave it higher.
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 0), kThreads * kDocs);
    EXPECT_DOUBLE_EQ(stock(QStringLiteral("A1"), 1) + stock(QStringLiteral("A1"), 2), kThreads * kDocs);
    EXPECT_DOUBLE_EQ(stockCol(QStringLiteral("TE_QTD"), QStringLiteral("A1"), 0).toDouble(),
                     kThreads * kDocs);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE STK_OK = 1")).toInt(),
              kThreads * kDocs);
}

} // namespace
