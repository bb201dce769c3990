// The inventory count on the document kit: the differences of its lines, what a save
// stores of them and of their grid rows, the header, the warehouse check, and the
// stock its closing posts (the counted stock reached exactly, once).
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/DocPostings.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/StockEngine.h"
#include "stock/engine/ValidarMovimentoStock.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Each test fills a new inventory document in memory through nova(), saves or closes it with
// TInventarios or TDocPostings, and compares the memory lines and the tables with figures worked
// out by hand. Starting stock has to be in STOCK_ARMAZENS before the document reads it. Lines get
// their stock either from the test's own figure or from LerStocksDasLinhas and LoadLinhas, and the
// difference (count less stock) follows from it. The fixture shares one bound document and its
// tables among its helpers, which read the document's current number and expect it in the present
// year.
const int kAnoI = QDate::currentDate().year();

// An inventory type of warehouse 1; warehouses 1 and 2; the plain articles A and B,
// the lot article L, the serial article S and the grid article G with its reference GAZ;
// their stock in warehouse 1.
const char* const kEmpresaI =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Fábrica');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, ARMAZEM_ID, DECIMAIS_QTD) "
    "VALUES ('INV', 'Inventário', 11, 0, 1, 1, 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Chapa');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('B', 'Parafuso');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_LOTES) VALUES ('L', 'Cola', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_NUMSERIES) VALUES ('S', 'Motor', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Tinta', 1);\n";

// A stock row of warehouse 1 and the all-warehouses one.
QString StockInicial(const char* artigo, const char* codigo, const char* tipo, double stock) {
    QString s;
    // Warehouse 0 holds the all-warehouses total, so both rows get the same figure; a test that
    // adds stock in warehouse 2 has to raise row 0 itself. The first letter of tipo sets one flag:
    // StockInicial("L", "L1", "L", 4) writes two rows of 4 with IS_LOTE 1, while "A" leaves the
    // three flags at 0, which is the article's own row.
    for (int w : {0, 1})
        s += QStringLiteral(
                 "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
                 "IS_LOTE, STOCK) VALUES ('%1', '%2', %3, %4, %5, %6, %7);\n")
                 .arg(QString::fromLatin1(artigo), QString::fromLatin1(codigo))
                 .arg(w)
                 .arg(tipo[0] == 'S' ? 1 : 0)
                 .arg(tipo[0] == 'R' ? 1 : 0)
                 .arg(tipo[0] == 'L' ? 1 : 0)
                 .arg(stock);
    return s;
}

// One line as a test writes it. It is filled by position, so a new field goes at the end or every
// braced list below shifts.
struct LinhaI {
    int linha;
    QString artigo;
    double qtd;
    // The stock the line is counted against. Tests that call LerStocksDasLinhas, or reload an open
    // count, pass 0 here and expect it replaced.
    double stock;
    // Empty means the article's own code; a line that counts a grid reference puts the reference
    // here, such as GAZ of article G.
    QString codigo{};
    bool lotes = false, series = false, referencia = false;
    QString lote{};
    QVariant armazem = 1; // invalid: the document's
    // Left empty, the quantity is in base units; "CX" matches the second unit nova() gives each
    // line and makes it boxes of twelve.
    QString un{};
};

struct InventarioTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TInventarios> doc;

    // The type and series are set before FilterDocMaster, after the tables are open and bound. If
    // the company does not open, the macro leaves SetUp with a fatal failure and GoogleTest skips
    // the test body, so no test runs on a null doc.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaI)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        t = MakeDocTables(*dm, tdInventarios, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TInventarios>(*dm);
        doc->Bind(*t);
        doc->SetTipoDoc(QStringLiteral("INV"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
    }
    // The document goes first, while the data module and the tables it is bound to still exist.
    void TearDown() override { doc.reset(); }

    QVariant value(const QString& sql, const QVariantMap& p = {}) { return kvtest::scalar(db(), sql, p); }
    // Gives each row as its columns joined by "|", in the order the query returns them. The
    // results are compared as whole lists, so a query that can give several rows needs an ORDER
    // BY.
    QStringList rows(const QString& sql, const QVariantMap& p = {}) {
        QStringList out;
        db::Transaction tr(db(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // Adding 0.0 turns a negative zero into a plain one, which would otherwise print
                // as "-0". Ten digits drop binary residue, so 0.20000000000000007 prints as 0.2;
                // trimming removes the padding of fixed-length text columns.
                r << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble() + 0.0, 'g', 10)
                                                      : v.toString().trimmed());
            }
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    FibDataSet* m() { return t->Master; }

    // Starts a document and gives it these lines, ending with the differences calculated. It has
    // to return void, because ASSERT_TRUE leaves a function with a plain return.
    void nova(const std::vector<LinhaI>& linhas) {
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->InitTblDocMaster();
        MemTable* l = t->MemLinhas;
        for (const LinhaI& x : linhas) {
            l->append();
            // The defaults the editor's new line takes.
            doc->InitTblMemDocLinhas();
            l->setValue("Linha", x.linha);
            l->setValue("REF_ARTIGO", x.artigo);
            l->setValue("Codigo", x.codigo.isEmpty() ? x.artigo : x.codigo);
            l->setValue("Descricao", x.artigo);
            // An invalid warehouse is not written, so the one the new line took from the document
            // stays.
            if (x.armazem.isValid()) l->setValue("Armazem", x.armazem);
            l->setValue("Tem_Lotes", x.lotes);
            l->setValue("Tem_Series", x.series);
            l->setValue("IS_REFERENCIA", x.referencia);
            l->setValue("LOTE", x.lote);
            l->setValue("Preco", 2.0);
            // Each line has a box of 12 as its second unit, but it counts only when Un names it: 2
            // CX against a stock of 30 is 24 - 30 = -6.
            l->setValue("Uni2", QStringLiteral("CX"));
            l->setValue("Uni2Factor", 12.0);
            l->setValue("Un", x.un);
            l->setValue("QtdStk", x.stock);
            l->setValue("Qtd", x.qtd);
            l->post();
        }
        // Runs once all lines are in, since lines of one item in one warehouse share a sum and a
        // difference that a line posted alone could not know.
        doc->CalcularDocLinhas(true);
    }
    int numero() { return m()->value("NUMERO").toInt(); }
    // Number and year are enough to find the document, as the company has a single inventory type
    // and series.
    QVariantMap chave() { return {{"N", numero()}, {"Y", kAnoI}}; }
    // Reads one kind of row by its code: the article's own by default, or a serial, lot or
    // reference row. An absent row gives 0 just like a row of 0, and armazem 0 reads the
    // all-warehouses total.
    double stock(const char* codigo, const char* tipo = "A", int armazem = 1) {
        return value(QStringLiteral(
                         "SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS WHERE CODIGO = :C AND "
                         "ARMAZEM_ID = :W AND IS_NUMSERIE = :S AND IS_LOTE = :L AND IS_REFERENCIA = :R"),
                     {{"C", QString::fromLatin1(codigo)},
                      {"W", armazem},
                      {"S", tipo[0] == 'S' ? 1 : 0},
                      {"L", tipo[0] == 'L' ? 1 : 0},
                      {"R", tipo[0] == 'R' ? 1 : 0}})
            .toDouble();
    }
};

} // namespace

TEST_F(InventarioTest, DifferencesInBaseUnitsAndWhatASaveStores) {
    struct Caso {
        LinhaI linha;
        // What the line must hold after the calculation: the quantity rounded to the two decimals
        // of the type, then the difference taken from that rounded figure. 2.346 becomes 2.35 and
        // the difference against 0 is 2.35, not 2.346.
        double qtd, diferenca;
        // Whether a save writes the line. Count and difference both 0 leave it out, except on a
        // lot line, where a count of 0 is still a statement about that lot.
        bool guardada;
    };
    // Each line counts an article of its own (lines of one article count together).
    const Caso casos[] = {
        {{1, "A", 7, 10}, 7, -3, true},                                        // a count below the stock
        {{2, "B2", 0, 0}, 0, 0, false},                                        // nothing counted of nothing
        {{3, "B3", 0, 5}, 0, -5, true},                                        // nothing left of a stock
        {{4, "B4", 5, 5}, 5, 0, true},                                         // the count is the stock
        {{5, "L", 0, 0, {}, true, false, false, "L1"}, 0, 0, true},            // a lot line counted 0
        {{6, "B6", 2.346, 0}, 2.35, 2.35, true},                               // rounded first, then compared
        {{7, "A7", 2, 30, {}, false, false, false, {}, 1, "CX"}, 2, -6, true}, // two boxes of twelve
    };
    std::vector<LinhaI> linhas;
    for (const Caso& c : casos) linhas.push_back(c.linha);
    nova(linhas);
    MemTable* l = t->MemLinhas;
    QStringList guardadas;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha.linha);
        ASSERT_TRUE(l->locate(QStringLiteral("Linha"), c.linha.linha));
        EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), c.qtd);
        EXPECT_DOUBLE_EQ(l->value("QTD_APURADA").toDouble(), c.diferenca);
        if (c.guardada) guardadas << QStringLiteral("%1|%2").arg(c.linha.linha).arg(c.diferenca);
    }
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(
        rows(QStringLiteral("SELECT LINHA, QTD_APURADA FROM DOC_INVENTARIO_LINHAS WHERE NUMERO = :N AND "
                            "ANO = :Y ORDER BY LINHA"),
             chave()),
        guardadas);
    // Before a closing save the empty line leaves memory too.
    EXPECT_EQ(l->recordCount(), 7);
    doc->EliminarLinhasZero();
    EXPECT_EQ(l->recordCount(), 6);
    EXPECT_FALSE(l->locate(QStringLiteral("Linha"), 2));
}

TEST_F(InventarioTest, GridRowsCompleteTheirStockAndBelongToTheirLine) {
    // GVD has 3 in stock while its grid row below says 2, so the test can tell a stock that was
    // kept from one that was read again.
    exec(StockInicial("G", "GAZ", "R", 4) + StockInicial("G", "GVD", "R", 3));
    nova({{1, "G", 6, 0, "G"}, {2, "A", 1, 1}, {3, "G", 2, 1, "GAM", false, false, true}});
    MemTable* g = doc->TblMemDocGrelhas();
    if (!g->active()) g->open();
    struct Celula {
        int linha;
        const char* codigo;
        const char* referencia;
        double qtd, stock;
    };
    const Celula celulas[] = {
        {1, "G", "GAZ", 5, 0}, // stock read at saving
        {1, "G", "GVD", 1, 2}, // stock kept as counted against
        {2, "G", "GXX", 1, 0}, // line 2 is another article's: not stored
        {9, "G", "GYY", 1, 0}, // no line: stored
    };
    // Every row takes a number, also the one that is not stored, so the saved rows keep their
    // order with a gap: 0, 1, 3.
    int ordem = 0;
    for (const Celula& c : celulas) {
        g->append();
        g->setValue("CODIGO", QString::fromLatin1(c.codigo));
        g->setValue("REFERENCIA", QString::fromLatin1(c.referencia));
        g->setValue("QTD", c.qtd);
        g->setValue("QTD_STOCK", c.stock);
        g->setValue("LINHA", c.linha);
        g->setValue("ORDEM", ordem++);
        g->setValue("ARMAZEM_ID", 1);
        g->post();
    }
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // GAZ came with stock 0 and gets the 4 on record: 5 - 4 = 1. GVD keeps its 2 and gives 1 - 2 =
    // -1, where the real 3 would give -2. GYY has no stock anywhere, so its whole count is the
    // difference.
    EXPECT_EQ(rows(QStringLiteral("SELECT ORDEM, REFERENCIA, QTD_TOTAL, QTD_STOCK, QTD_APURADA FROM "
                                  "DOC_INVENTARIO_GRELHAS WHERE NUMERO = :N AND ANO = :Y ORDER BY ORDEM"),
                   chave()),
              (QStringList{"-1|GAM|2|1|1", "0|GAZ|5|4|1", "1|GVD|1|2|-1", "3|GYY|1|0|1"}));
}

TEST_F(InventarioTest, HeaderOfACount) {
    // Set before nova(), because the header and the line take their warehouse when they are
    // created. The type itself names warehouse 1, so a 2 shows that the current warehouse wins.
    dm->Armazem = 2;
    nova({{1, "A", 1, 1, {}, false, false, false, {}, QVariant()}});
    EXPECT_EQ(m()->value("ARMAZEM_ID").toInt(), 2);
    EXPECT_EQ(doc->UltimoArmazem.toInt(), 2);
    t->MemLinhas->first();
    EXPECT_EQ(t->MemLinhas->value("Armazem").toInt(), 2);
    EXPECT_EQ(m()->value("MOEDA_ID").toString(), QStringLiteral("EUR"));
    EXPECT_DOUBLE_EQ(m()->value("CAMBIO").toDouble(), 1.0);
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    EXPECT_EQ(m()->value("TIPO_STK").toInt(), 1);
    // An open save leaves the closing date empty; it is the save with true as its first argument
    // that fills it.
    EXPECT_TRUE(m()->value("DATA_FECHO").isNull());
    // The save leaves the record out of editing, so it is put back before the same document is
    // saved again.
    m()->edit();
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    const QVariant fecho = m()->value("DATA_FECHO");
    EXPECT_FALSE(fecho.isNull());
}

TEST_F(InventarioTest, LinesInAnotherWarehouseThanTheUsers) {
    MemTable u;
    u.addField(QStringLiteral("DOC_PAA"), FieldType::Boolean);
    u.open();
    u.append();
    u.setValue("DOC_PAA", false);
    u.post();
    doc->SetTblUsers(&u);
    struct Caso {
        const char* what;
        bool paa;
        QVariant armazem;
        QString esperado;
    };
    const Caso casos[] = {
        {"without the right, two lines elsewhere", false, 1,
         QStringLiteral("- Existem 2 linhas a movimentar o armazem incorrecto!")},
        {"with the right", true, 1, {}},
        {"without a current warehouse", false, QVariant(), {}},
    };
    // The lines are made once, before the loop changes the right and the current warehouse; only
    // the check's surroundings differ between the cases.
    nova({{1, "A", 1, 1},
          {2, "B", 1, 1, {}, false, false, false, {}, 2},
          {3, "B", 1, 1, {}, false, false, false, {}, 2}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        u.edit();
        u.setValue("DOC_PAA", c.paa);
        u.post();
        dm->Armazem = c.armazem;
        QString s;
        EXPECT_EQ(doc->IsDocStockOk(s), c.esperado.isEmpty());
        EXPECT_EQ(s, c.esperado);
    }
}

TEST_F(InventarioTest, ClosingBringsEveryCountedStockToItsCount) {
    // B is built in two steps because 0.7 + 0.1 is not exactly 0.8 in binary floating point. A
    // difference taken without rounding would carry that residue into the stock, and the exact
    // comparisons at the end would show it.
    exec(StockInicial("A", "A", "A", 10) + StockInicial("B", "B", "A", 0.7) +
         QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = STOCK + 0.1 WHERE CODIGO = 'B';\n") +
         StockInicial("L", "L", "A", 4) + StockInicial("L", "L1", "L", 4) + StockInicial("S", "S", "A", 2) +
         StockInicial("S", "S-1", "S", 1) + StockInicial("S", "S-2", "S", 1) +
         StockInicial("G", "G", "A", 1) + StockInicial("G", "GAZ", "R", 1));
    // Read as an open count reads it: stock 0.7 + 0.1 of B.
    nova({{1, "A", 7, 0},
          {2, "B", 1, 0},
          {3, "L", 6, 0, {}, true, false, false, "L1"},
          {4, "S", 2, 0, {}, false, true},
          {5, "G", 3, 0, "GAZ", false, false, true}});
    // The lines were given stock 0; this puts in the stock on record and works out the differences
    // again.
    doc->LerStocksDasLinhas();
    MemTable* n = doc->TblMemDocNumSeries();
    // The system has S-1 and S-2, the shelf S-1 and S-3. The article's total stays 2, so S itself
    // gets no movement, yet S-2 must leave and S-3 must enter.
    for (const char* s : {"S-1", "S-3"}) {
        n->append();
        n->setValue("CODIGO", QStringLiteral("S"));
        n->setValue("NUMSERIE", QString::fromLatin1(s));
        n->setValue("LINHA", 4);
        n->setValue("ARMAZEM_ID", 1);
        n->post();
    }
    t->MemLinhas->locate(QStringLiteral("Linha"), 2);
    EXPECT_DOUBLE_EQ(t->MemLinhas->value("QTD_APURADA").toDouble(), 0.2);
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // QTD_TOTAL is the size of the difference and STK_DELTA its direction: A from 10 to 7 is -1
    // and 3. A lot or reference line moves two rows, its own and its article's, as L and L1 do.
    // S-1 has no movement because it was found where it was expected.
    EXPECT_EQ(rows(QStringLiteral(
                       "SELECT CODIGO, IS_LOTE, IS_NUMSERIE, IS_REFERENCIA, STK_DELTA, QTD_TOTAL FROM "
                       "STOCK_MOVIMENTOS WHERE NUMERO = :N AND ANO = :Y AND ANULADO = 0 ORDER BY CODIGO"),
                   chave()),
              (QStringList{"A|0|0|0|-1|3", "B|0|0|0|1|0.2", "G|0|0|0|1|2", "GAZ|0|0|1|1|2", "L|0|0|0|1|2",
                           "L1|1|0|0|1|2", "S-2|0|1|0|-1|1", "S-3|0|1|0|1|1"}));
    const struct {
        const char* codigo;
        const char* tipo;
        double esperado;
    } stocks[] = {{"A", "A", 7},   {"B", "A", 1},   {"L", "A", 6},   {"L1", "L", 6}, {"S", "A", 2},
                  {"S-1", "S", 1}, {"S-2", "S", 0}, {"S-3", "S", 1}, {"GAZ", "R", 3}};
    // EXPECT_EQ rather than a tolerance: the stock has to land on the count itself, B on exactly
    // 1.
    for (const auto& s : stocks) EXPECT_EQ(stock(s.codigo, s.tipo), s.esperado) << s.codigo;
    EXPECT_EQ(stock("B", "A", 0), 1);
}

// What is counted of an item in a warehouse (and batch) is every line that counts it
// together: each line shows that sum and the one difference the closing posts, and the
// closing brings the item to the sum. A serial number found on the shelf enters, also
// one the system does not know, and is no longer where the system had it.
TEST_F(InventarioTest, AnItemCountedOnSeveralLinesReachesTheirSum) {
    // S-4 is in warehouse 2, so S gets a stock of 1 there as well and its all-warehouses row rises
    // from 2 to 3.
    exec(StockInicial("A", "A", "A", 10) + StockInicial("L", "L", "A", 5) + StockInicial("L", "L1", "L", 4) +
         StockInicial("L", "L2", "L", 1) + StockInicial("S", "S", "A", 2) + StockInicial("S", "S-1", "S", 1) +
         StockInicial("S", "S-2", "S", 1) + StockInicial("G", "G", "A", 1) +
         StockInicial("G", "GAZ", "R", 1) +
         QStringLiteral(
             "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
             "IS_LOTE, STOCK) VALUES ('S', 'S-4', 2, 1, 0, 0, 1);\n"
             "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
             "IS_LOTE, STOCK) VALUES ('S', 'S', 2, 0, 0, 0, 1);\n"
             "UPDATE STOCK_ARMAZENS SET STOCK = STOCK + 1 WHERE ARMAZEM_ID = 0 AND CODIGO IN "
             "('S', 'S-4');\n"));
    nova({{1, "A", 3, 0},
          {2, "A", 4, 0},
          {3, "A", 2, 0, {}, false, false, false, {}, 2},
          {4, "L", 5, 0, {}, true, false, false, "L1"},
          {5, "L", 1, 0, {}, true, false, false, "L1"},
          {6, "L", 0, 0, {}, true, false, false, "L2"},
          {7, "S", 1, 0, {}, false, true},
          {8, "S", 2, 0, {}, false, true},
          {9, "G", 2, 0, "GAZ", false, false, true},
          {10, "G", 1, 0, "GAZ", false, false, true}});
    doc->LerStocksDasLinhas();
    MemTable* n = doc->TblMemDocNumSeries();
    // S-1 counted where it is, S-3 unknown to the system, S-4 in stock in warehouse 2.
    for (const auto& [linha, serie] : {std::pair{7, "S-1"}, {8, "S-3"}, {8, "S-4"}}) {
        n->append();
        n->setValue("CODIGO", QStringLiteral("S"));
        n->setValue("NUMSERIE", QString::fromLatin1(serie));
        n->setValue("LINHA", linha);
        n->setValue("ARMAZEM_ID", 1);
        n->post();
    }
    MemTable* lotes = doc->TblMemDocLotes();
    if (!lotes->active()) lotes->open();
    // Lots are entered per line too, so L1 appears twice, once for each line that counts it.
    for (const auto& [linha, lote] : {std::pair{4, "L1"}, {5, "L1"}, {6, "L2"}}) {
        lotes->append();
        lotes->setValue("CODIGO", QStringLiteral("L"));
        lotes->setValue("LOTE", QString::fromLatin1(lote));
        lotes->setValue("LINHA", linha);
        lotes->setValue("ARMAZEM_ID", 1);
        lotes->post();
    }
    // Line: its count, what the item's lines counted, the stock, the difference.
    QStringList mostradas;
    MemTable* l = t->MemLinhas;
    for (l->first(); !l->eof(); l->next())
        mostradas << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(l->value("Linha").toInt())
                         .arg(l->value("Qtd").toDouble())
                         .arg(l->value("QtdContada").toDouble())
                         .arg(l->value("QtdStk").toDouble())
                         .arg(l->value("QTD_APURADA").toDouble());
    EXPECT_EQ(mostradas, (QStringList{"1|3|7|10|-3", "2|4|7|10|-3", "3|2|2|0|2", "4|5|6|4|2", "5|1|6|4|2",
                                      "6|0|0|1|-1", "7|1|3|2|1", "8|2|3|2|1", "9|2|3|1|2", "10|1|3|1|2"}));
    // The count takes the numbers it finds.
    EXPECT_EQ(ValidarMovimentoStock(*doc, true, true), QStringList());
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    // A shared difference is posted once: A ends at 10 - 3 = 7, where posting it for each line
    // would give 4. L takes both of its lots, 5 + 2 - 1 = 6. S-4 moves over from warehouse 2,
    // which leaves S at 0 there and 3 here. All warehouses together hold 7 + 2 = 9 of A.
    const struct {
        const char* codigo;
        const char* tipo;
        int armazem;
        double esperado;
    } stocks[] = {{"A", "A", 1, 7},   {"A", "A", 2, 2},   {"L1", "L", 1, 6},  {"L2", "L", 1, 0},
                  {"L", "A", 1, 6},   {"S", "A", 1, 3},   {"S-1", "S", 1, 1}, {"S-2", "S", 1, 0},
                  {"S-3", "S", 1, 1}, {"S-4", "S", 1, 1}, {"S-4", "S", 2, 0}, {"S", "A", 2, 0},
                  {"GAZ", "R", 1, 3}, {"G", "A", 1, 3},   {"A", "A", 0, 9}};
    for (const auto& s : stocks)
        EXPECT_EQ(stock(s.codigo, s.tipo, s.armazem), s.esperado) << s.codigo << s.armazem;
    // A closed count shows what its lines counted together, and its own differences.
    m()->refreshRecord();
    doc->LoadLinhas();
    ASSERT_TRUE(l->locate(QStringLiteral("Linha"), 2));
    EXPECT_EQ(l->value("QtdContada").toDouble(), 7);
    // The stock of A is 7 by now, so working the difference out again would give 0; the -3 is the
    // one stored at the closing.
    EXPECT_EQ(l->value("QTD_APURADA").toDouble(), -3);
}

// A batch line is counted against its batch's stock in its warehouse: the difference an
// open count shows is the one its closing posts.
TEST_F(InventarioTest, ABatchLineShowsItsBatchsStockAndTheDifferencePosted) {
    exec(StockInicial("L", "L", "A", 9) + StockInicial("L", "L1", "L", 4) + StockInicial("L", "L2", "L", 5));
    // The line is saved with a stock of 0, so the figures below can only come from the reload.
    nova({{1, "L", 6, 0, {}, true, false, false, "L1"}});
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    m()->edit();
    doc->LoadLinhas();
    MemTable* l = t->MemLinhas;
    l->first();
    // The stock is that of L1, not the article's 9: against 9 a count of 6 would show -3 where the
    // closing adds 2.
    EXPECT_EQ(l->value("QtdStk").toDouble(), 4);
    EXPECT_EQ(l->value("QTD_APURADA").toDouble(), 2);
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    EXPECT_EQ(stock("L1", "L"), 6);
    EXPECT_EQ(stock("L2", "L"), 5);
    // The article's own row moves with its lot, 9 + 2, while L2, which nobody counted, keeps its
    // 5.
    EXPECT_EQ(stock("L"), 11);
}

// A line the posting cannot take is named before the closing, and a closing that gets
// past the checks is refused by the posting with its line: nothing is stored.
TEST_F(InventarioTest, ACountBelowZeroOrOfAWarehouseThatDoesNotExistIsRefused) {
    exec(StockInicial("A", "A", "A", 10));
    const struct {
        const char* what;
        LinhaI linha;
        QString recusa;
    } casos[] = {
        {"a count of -1", {1, "A", -1, 10}, QString::fromUtf8("A quantidade contada não pode ser negativa.")},
        {"warehouse 99",
         {1, "A", 3, 0, {}, false, false, false, {}, 99},
         QString::fromUtf8("O armazém 99 não existe")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        nova({c.linha});
        // The check made before the closing, which names the line; it may add more after the
        // reason, so only the start is compared.
        const QStringList falhas = LinhasRecusadasStock(*doc);
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_TRUE(falhas.first().startsWith(QStringLiteral("- Linha 1: ") + c.recusa))
            << falhas.first().toStdString();
        // Messages so far are dropped, so the reason found below comes from the posting.
        texts.clear();
        const TResultadoLancamentos r = TDocPostings(*doc, *dm).Fechar();
        EXPECT_FALSE(r.Gravado);
        EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("Linha 1: ") + c.recusa)) << shown();
        // A refused closing leaves neither a header nor a stock change, although Fechar stores the
        // document as part of its work.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM DOC_INVENTARIO")).toInt(), 0);
        EXPECT_EQ(stock("A"), 10);
        // Drops the refused document, so that the next case starts a new one from a record that is
        // not being edited.
        m()->cancel();
    }
}

TEST_F(InventarioTest, ASaleBetweenTheCountAndItsClosingStaysASale) {
    exec(StockInicial("A", "A", "A", 10));
    nova({{1, "A", 7, 0}});
    doc->LerStocksDasLinhas();
    // The open save keeps the difference as counted, 7 - 10 = -3.
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // Two sold meanwhile.
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = STOCK - 2 WHERE CODIGO = 'A';"));
    // The lines are deliberately not loaded again: LoadLinhas on an open count would compare 7
    // with the current 8 and post -1. With the -3 of the count the stock ends at 8 - 3 = 5, so the
    // two sold stay sold.
    m()->edit();
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    EXPECT_EQ(stock("A"), 5);
}

TEST_F(InventarioTest, AFailingProcedureStoresNothing) {
    // The trigger fails only while FALHAR has a row, so the fault is switched off later by
    // emptying that table. The COMMIT comes first because Firebird makes new tables and exceptions
    // usable once their creation is committed, and SET TERM lets the trigger body contain
    // semicolons.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE 'falha de teste';\n"
                        "CREATE TABLE FALHAR (X INTEGER);\n"
                        "COMMIT;\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER TESTE_FALHA FOR STOCK_MOVIMENTOS BEFORE INSERT AS\n"
                        "BEGIN IF (EXISTS (SELECT 1 FROM FALHAR)) THEN EXCEPTION E_TESTE; END^\n"
                        "SET TERM ; ^\n"
                        "INSERT INTO FALHAR VALUES (1);\n"));
    exec(StockInicial("A", "A", "A", 10));
    nova({{1, "A", 7, 10}});
    // The number is already given before the save; the retry must keep it.
    const int esperado = numero();
    EXPECT_FALSE(doc->SaveDocumento(true, false, false, true));
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("_MOVIMENTOS"))) << shown();
    // Adding the two counts gives 0 only if neither the header nor a line stayed behind when the
    // movement failed.
    EXPECT_EQ(value(QStringLiteral("SELECT (SELECT COUNT(*) FROM DOC_INVENTARIO) + (SELECT COUNT(*) FROM "
                                   "DOC_INVENTARIO_LINHAS) FROM RDB$DATABASE"))
                  .toInt(),
              0);
    exec(QStringLiteral("DELETE FROM FALHAR;"));
    texts.clear();
    // The same document, still in memory, is saved again without being rebuilt, and this time the
    // closing goes through.
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    EXPECT_EQ(numero(), esperado);
}

TEST_F(InventarioTest, AClosedCountLeftUnappliedIsPostedAtOpeningAndOneKeyPerNumber) {
    exec(StockInicial("A", "A", "A", 10));
    nova({{1, "A", 7, 10}});
    // These arguments close the count but leave its stock for later, hence Fechado is checked here
    // and not Completo(), and A still has 10.
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar(false, true, false).Fechado) << shown();
    EXPECT_EQ(stock("A"), 10);
    const QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(db(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_TRUE(feitos.first().Erro.isEmpty()) << feitos.first().Erro.toStdString();
    EXPECT_EQ(stock("A"), 7);
    // A second run finds nothing left to post, so the 3 is not taken off twice.
    EXPECT_TRUE(LancarDocumentosPendentes(db(), QStringLiteral("RUI")).isEmpty());
    // Another branch cannot take the same type, series, year and number.
    EXPECT_TRUE(kvtest::runSql(db(),
                               QStringLiteral("INSERT INTO DOC_INVENTARIO (TIPO_DOC, SERIE, ANO, NUMERO, "
                                              "FILIAL, DATA) VALUES ('INV', 'A', :Y, :N, '9', CURRENT_DATE)"),
                               chave())
                    .startsWith(QStringLiteral("ERRO")));
}

// An open count is shown against the stock as it stands when it is opened; a closed one
// keeps the stock and difference it was closed with.
TEST_F(InventarioTest, AnOpenCountReadsTheStockAgainAClosedOneKeepsItsOwn) {
    exec(StockInicial("A", "A", "A", 10));
    nova({{1, "A", 7, 0}});
    doc->LerStocksDasLinhas();
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 12 WHERE CODIGO = 'A';"));
    MemTable* l = t->MemLinhas;
    // Goes to the first line each time, as loading and saving may leave the cursor elsewhere, and
    // gives stock and difference as one text.
    const auto diferenca = [&] {
        l->first();
        return QStringLiteral("%1|%2")
            .arg(l->value("QtdStk").toDouble())
            .arg(l->value("QTD_APURADA").toDouble());
    };
    // The record is put into editing before the lines are loaded, so they are read as those of an
    // open count: 7 against the new 12 gives -5 in place of the saved -3.
    m()->edit();
    doc->LoadLinhas();
    EXPECT_EQ(diferenca(), QStringLiteral("12|-5"));
    ASSERT_TRUE(doc->SaveDocumento(true, false, false, true)) << shown();
    exec(QStringLiteral("UPDATE STOCK_ARMAZENS SET STOCK = 20 WHERE CODIGO = 'A';"));
    // Stock is now 20, and reading it again would give 20 and -13. The closed lines still show the
    // 12 and -5 they were posted with.
    doc->LoadLinhas();
    EXPECT_EQ(diferenca(), QStringLiteral("12|-5"));
}

// An article typed into a line brings the stock of its warehouse.
TEST_F(InventarioTest, ATypedArticleBringsItsStock) {
    exec(StockInicial("A", "A", "A", 10));
    // A document without lines, so that the line below can be built step by step as the editor
    // does it.
    nova({});
    MemTable* l = t->MemLinhas;
    l->append();
    doc->InitTblMemDocLinhas();
    l->setValue("Codigo", QStringLiteral("A"));
    l->setValue("REF_ARTIGO", QStringLiteral("A"));
    // The article has to be located before SetExtraInfo, which fills the line from it. The line
    // stays unposted throughout, like one still being typed.
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A"), false));
    doc->SetExtraInfo();
    EXPECT_DOUBLE_EQ(l->value("QtdStk").toDouble(), 10);
    // Warehouse 2 has no stock row for A, so the line must fall to 0 and not keep the 10 of
    // warehouse 1.
    l->setValue("Armazem", 2);
    doc->SetExtraInfo();
    EXPECT_DOUBLE_EQ(l->value("QtdStk").toDouble(), 0);
}

TEST_F(InventarioTest, RecalculatingAndReadingStockKeepTheLineTheUserStandsOn) {
    // The first line too: the line rules after a post act on the current line.
    nova({{1, "A", 1, 1}, {2, "B", 2, 1}, {3, "A", 3, 1}});
    MemTable* l = t->MemLinhas;
    for (int pos = 0; pos < 3; ++pos) {
        SCOPED_TRACE(pos);
        l->setRecNo(pos);
        doc->CalcularDocLinhas(true);
        EXPECT_EQ(l->recNo(), pos);
        // Set again, so that the second check does not depend on where the recalculation left the
        // cursor.
        l->setRecNo(pos);
        doc->LerStocksDasLinhas();
        EXPECT_EQ(l->recNo(), pos);
    }
}
