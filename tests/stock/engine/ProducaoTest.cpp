// The production order on the document kit: its costing and labour rows, what its saves
// store and load, the serial-number checks, the stock rows a closing writes (and writes
// once), their application, reopening and the postings still missing at opening.
#include "CompanyFixture.h"
#include "SchemaProbe.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/DocPostings.h"
#include "documents/engine/ReabrirDocs.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "stock/engine/Producao.h"
#include "stock/engine/StockEngine.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Read once at start-up. nova() sets no year on a production, so the queries and reopenings keyed
// by this value rely on new documents taking the current one.
const int kAnoP = QDate::currentDate().year();

// Production types that make (PRD) and undo (DES), two that differ only by their
// current-account side, warehouses 1 and 2, the product P (units UN and CX of 12), the
// components A and B, the serial-numbered S and the grid article G.
const char* const kEmpresaP =
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
    "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Fábrica');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('PRD', 'Produção', 9, 0, 1, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('DES', 'Desmontagem', 9, 0, -1, -1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('PC1', 'Produção a crédito', 9, 0, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('PC2', 'Produção a débito e crédito', 9, 0, 1, 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE1, UNIDADE1_FACTOR, UNIDADE2, UNIDADE2_FACTOR) "
    "VALUES ('P', 'Portão', 'UN', 1, 'CX', 12);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Chapa');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('B', 'Parafuso');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('S', 'Motor');\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS) VALUES ('G', 'Tinta', 1);\n";

// One component line as a test types it. qtd and eco are per unit of the product, not for the run.
// The cases fill it by position, so the field order matters: {1, "A", 2, 1, 2, false, {}, {}, {},
// 0.1} reaches eco only after naming all before it. armazem is a QVariant so that a case can leave
// the warehouse null.
struct ComponenteP {
    int linha;
    QString artigo;
    double qtd;
    double custo = 0;
    QVariant armazem = 2;
    bool referencia = false;
    QString codigo{}, hor{}, ver{};
    double eco = 0;
    bool series = false;
};

// One grid cell of article G. linha names the component line whose price the cell's stock rows
// take; a line that does not exist leaves them without a price. armazem is where the cell leaves
// from, while it enters the header's warehouse. qtd moves as typed, not multiplied by the quantity
// made.
struct CelulaP {
    int linha;
    QString referencia, hor, ver;
    double qtd;
    QVariant armazem = 2;
};

// Header values with defaults that make 10 of P into warehouse 1. Cases name just what they
// change, as in {.qtd = 1, .armazem = QVariant()}, where the null means no warehouse.
struct CabecalhoP {
    double qtd = 10;
    QVariant armazem = 1;
    QString artigo = QStringLiteral("P");
};

// Holds one production document bound to its own tables, over a company loaded from kEmpresaP. A
// test usually calls nova(), adds labour or serial rows, then saves or closes and reads the result
// back by SQL. The helpers that take chave() read the key from the current header, so they speak
// of whichever document the master is on.
struct ProducaoTest : kvtest::CompanyFixture {
    TDocTables* t = nullptr;
    std::unique_ptr<TProducao> doc;

    // The order matters: the company must be open before dm is used, the tables exist and are open
    // before Bind, and the type is chosen on a bound document. A failed opening leaves SetUp at
    // once, with doc still null, which TearDown accepts.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kEmpresaP)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        t = MakeDocTables(*dm, tdProducoes, teCliente, &owner);
        t->Open();
        doc = std::make_unique<TProducao>(*dm);
        doc->Bind(*t);
        tipo(QStringLiteral("PRD"));
    }
    // Releases the document while the tables it was bound to are still there.
    void TearDown() override { doc.reset(); }

    // Changes type and series together and then filters the master again. Tests that loop over
    // types call it before nova(), so that the new production is born with the type of the case.
    void tipo(const QString& codigo) {
        doc->SetTipoDoc(codigo);
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
    }
    QVariant value(const QString& sql, const QVariantMap& p = {}) { return kvtest::scalar(db(), sql, p); }
    // Gives each row as one text with its columns joined by a bar, so that a whole result compares
    // with a plain list. It reads in a transaction of its own, and therefore sees only what has
    // been committed. A null prints as nothing, just as empty text does.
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
                // Adding 0.0 turns a negative zero into plain 0, which would otherwise print as
                // -0. Doubles keep ten significant digits, so 10/3 reads 3.333333333. Trimming
                // drops the padding of fixed-length text columns.
                r << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble() + 0.0, 'g', 10)
                                                      : v.toString().trimmed());
            }
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
    FibDataSet* m() { return t->Master; }
    double num(const char* campo) { return m()->value(QString::fromLatin1(campo)).toDouble(); }

    // A new production of the header's quantity, its components costed by the engine.
    void nova(const CabecalhoP& c, const std::vector<ComponenteP>& linhas,
              const std::vector<CelulaP>& celulas = {}) {
        // A failed assertion here returns from nova() alone; the test that called it goes on to
        // its next statement.
        ASSERT_TRUE(doc->NovoDocumento(true));
        doc->InitTblDocMaster();
        m()->setValue("ARMAZEM_ID", c.armazem);
        m()->setValue("REF_ARTIGO", c.artigo);
        m()->setValue("CODIGO", c.artigo);
        m()->setValue("QTD", c.qtd);
        m()->setValue("UNIDADE", QStringLiteral("UN"));
        // The header's quantity is settled before the lines go in, because line totals multiply by
        // it: 3 per unit for 2 units is 6.
        doc->CalcularDocQtdChanges();
        MemTable* l = t->MemLinhas;
        for (const ComponenteP& x : linhas) {
            l->append();
            l->setValue("Linha", x.linha);
            l->setValue("REF_ARTIGO", x.artigo);
            // Without a code of its own the line takes the article's; only reference components,
            // such as GAZM of article G, give a different one.
            l->setValue("Codigo", x.codigo.isEmpty() ? x.artigo : x.codigo);
            l->setValue("Descricao", x.artigo);
            l->setValue("Armazem", x.armazem);
            l->setValue("Qtd", x.qtd);
            l->setValue("Custo_Un", x.custo);
            l->setValue("EcoValor", x.eco);
            l->setValue("IS_REFERENCIA", x.referencia);
            l->setValue("HOR", x.hor);
            l->setValue("VER", x.ver);
            l->setValue("Tem_Series", x.series);
            l->post();
        }
        MemTable* g = doc->TblMemDocGrelhas();
        if (!g->active()) g->open();
        int ordem = 0;
        for (const CelulaP& x : celulas) {
            g->append();
            g->setValue("CODIGO", QStringLiteral("G"));
            g->setValue("REFERENCIA", x.referencia);
            g->setValue("HOR", x.hor);
            g->setValue("VER", x.ver);
            g->setValue("QTD", x.qtd);
            g->setValue("LINHA", x.linha);
            // Cells are numbered from 0 in the order given. The count of saved cells in the save
            // test looks only at ORDEM of 0 or more.
            g->setValue("ORDEM", ordem++);
            g->setValue("ARMAZEM_ID", x.armazem);
            g->post();
        }
        // Runs after the lines and cells are all posted, so the costs the tests read from the
        // header cover the complete document.
        doc->CalcularDocLinhas(true);
    }
    // Adds a labour row. The times carry the date 30-12-1899, day zero of Delphi date values,
    // since only the hour counts; the day of the work goes apart in DATA_TAREFA and may be null.
    // The calculation runs before post() so that duration, hours and value are stored with the
    // row. The header's labour cost is not touched until CalcularDocTempos.
    void tempo(const QVariant& dia, const QTime& inicio, const QTime& fim, double valorHora) {
        MemTable* tp = doc->TblMemDocTempos();
        tp->append();
        tp->setValue("DATA_TAREFA", dia);
        tp->setValue("INICIO", QDateTime(QDate(1899, 12, 30), inicio));
        tp->setValue("FIM", QDateTime(QDate(1899, 12, 30), fim));
        tp->setValue("VALOR_HORA", valorHora);
        doc->CalcularDocTempoChanges();
        tp->post();
    }
    // Adds a serial number to the table passed in: the product's numbers go to one table with line
    // -1, the components' to the other with the number of their line.
    void serie(MemTable* n, const QString& artigo, const QString& numero, int linha, QVariant armazem) {
        n->append();
        n->setValue("CODIGO", artigo);
        n->setValue("NUMSERIE", numero);
        n->setValue("LINHA", linha);
        n->setValue("ARMAZEM_ID", armazem);
        n->post();
    }
    int numero() { return m()->value("NUMERO").toInt(); }
    // The series is left out of the key, which is enough here because the company has only series
    // A.
    QVariantMap chave() { return {{"N", numero()}, {"Y", kAnoP}, {"T", m()->value("TIPO_DOC")}}; }
    // Reads the state as stored, not as held in memory: "1" after closing, "0" after reopening,
    // and empty text when the production has no row.
    QString estado() {
        return value(QStringLiteral(
                         "SELECT ESTADO FROM PRODUCOES WHERE NUMERO = :N AND ANO = :Y AND TIPO_DOC = :T"),
                     chave())
            .toString();
    }
    // Counts only the article's own row. Serial numbers are excluded by the flag, and grid
    // references and batches by CODIGO, which in their rows holds the reference or the batch. An
    // article without a row gives 0, the same as one whose stock came back to zero.
    double stock(const char* artigo, int armazem) {
        return value(
                   QStringLiteral("SELECT COALESCE(SUM(STOCK), 0) FROM STOCK_ARMAZENS WHERE CODIGO = :C AND "
                                  "ARMAZEM_ID = :W AND IS_NUMSERIE = 0"),
                   {{"C", QString::fromLatin1(artigo)}, {"W", armazem}})
            .toDouble();
    }
    // Lists the current production's live stock rows as warehouse, article, code, HOR, reference
    // flag, serial flag, direction, quantity, total quantity, price and net price.
    // "1|P|P||0|0|1|10|10|25|25" is thus 10 of P entering warehouse 1 at 25. A null price shows as
    // -9, to tell it from a price of 0, and rows annulled by a reopening are left out.
    QStringList movimentos() {
        return rows(
            QStringLiteral(
                "SELECT ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, IS_REFERENCIA, IS_NUMSERIE, "
                "STK_DELTA, QTD, QTD_TOTAL, COALESCE(PRECO, -9), COALESCE(PRECO_LIQUIDO, -9) "
                "FROM STOCK_MOVIMENTOS WHERE NUMERO = :N AND ANO = :Y AND TIPO_DOC = :T AND ANULADO = 0 "
                "ORDER BY IS_NUMSERIE, IS_REFERENCIA, ARTIGO_ID, CODIGO, STK_DELTA DESC"),
            chave());
    }
    // Closes through the document's own save, which writes the stock rows. Tests that go on to
    // check stock levels use TDocPostings instead.
    bool fechar() { return doc->SaveDocumento(true, false, false, true); }
};

} // namespace

// Follows a cost from the component line to the header. In the first case 3 per unit for 2 units
// is 6, at 1.5 that is 9; two hours at 10 add 20, so the total is 29 and each unit costs 14.5.
// With nothing made the labour still stands in the total, 10, while the unit values are 0.
TEST_F(ProducaoTest, CostsComponentsAndLabourPerProductUnit) {
    struct Caso {
        const char* what;
        double qtd;
        std::vector<ComponenteP> linhas;
        double horas, valorHora;
        double qtdTotalLinha, custoTotal, tEco, custoArtigos, maoObra, total, totalUn;
    };
    const Caso casos[] = {
        {"two units of three at 1.5, two hours at 10",
         2,
         {{1, "A", 3, 1.5}},
         2,
         10,
         6,
         9,
         0,
         9,
         20,
         29,
         14.5},
        // Charged per component unit, for every unit made: 10 x 2 x 0.10.
        {"the eco value counts for the whole run",
         10,
         {{1, "A", 2, 1, 2, false, {}, {}, {}, 0.1}},
         0,
         0,
         20,
         20,
         2,
         22,
         0,
         22,
         2.2},
        {"nothing made: unit values 0, never a division",
         0,
         {{1, "A", 3, 1.5}},
         1,
         10,
         0,
         0,
         0,
         0,
         10,
         10,
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        nova({.qtd = c.qtd}, c.linhas);
        // No row is added for 0 hours, because equal start and end times on a given day count as
        // 24 hours and would bring in a whole day of labour.
        if (c.horas > 0)
            tempo(QDate(2026, 3, 2), QTime(8, 0), QTime(8, 0).addSecs(int(c.horas * 3600)), c.valorHora);
        // Takes the labour rows into the header's CUSTO_MAO_OBRA and totals; the checks below
        // depend on it.
        doc->CalcularDocTempos(false);
        MemTable* l = t->MemLinhas;
        l->first();
        EXPECT_DOUBLE_EQ(l->value("QtdTotal").toDouble(), c.qtdTotalLinha);
        EXPECT_DOUBLE_EQ(l->value("Custo_Total").toDouble(), c.custoTotal);
        // Compared with a tolerance because 0.1 has no exact binary value, so 20 times it need not
        // be exactly 2.
        EXPECT_NEAR(l->value("T_EcoValor").toDouble(), c.tEco, 1e-9);
        EXPECT_DOUBLE_EQ(num("CUSTO_ARTIGOS"), c.custoArtigos);
        EXPECT_DOUBLE_EQ(num("CUSTO_MAO_OBRA"), c.maoObra);
        EXPECT_DOUBLE_EQ(num("TOTAL"), c.total);
        EXPECT_DOUBLE_EQ(num("TOTAL_UN"), c.totalUn);
        EXPECT_DOUBLE_EQ(num("TOTAL_UN_BASE"), c.totalUn);
        m()->cancel();
        // The next case has to start without labour: the second expects 0 where the first had 20.
        doc->LimparTblMemDocTempos();
    }
}

// The total is the quantity times the unit's factor, and times the measures when they are not
// zero: 2 boxes of 12 are 24, and 4 units with measures of 0.5 are 2. Measures of 0 mean none
// given, so 3 stays 3. A unit that is empty or not one of the article's counts with factor 1.
TEST_F(ProducaoTest, HeaderQuantityTakesTheUnitFactorAndTheMeasures) {
    struct Caso {
        const char* what;
        QString unidade;
        double qtd, abc, factor, qtdTotal;
    };
    const Caso casos[] = {
        {"a box of the article's units", "CX", 2, 0, 12, 24},
        {"measures multiply the quantity", "UN", 4, 0.5, 1, 2},
        {"a unit none of the article's", "KG", 3, 0, 1, 3},
        {"no unit", "", 3, 0, 1, 3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // Starts from 1 UN, so the box case shows that the factor is worked out again when the
        // unit changes, not kept from the first calculation.
        nova({.qtd = 1}, {});
        m()->setValue("UNIDADE", c.unidade);
        m()->setValue("QTD", c.qtd);
        m()->setValue("QTD_ABC", c.abc);
        doc->CalcularDocQtdChanges();
        EXPECT_DOUBLE_EQ(num("QTD_FACTOR"), c.factor);
        EXPECT_DOUBLE_EQ(num("QTD_TOTAL"), c.qtdTotal);
        m()->cancel();
    }
}

// An end earlier than its start falls on the next day: 22:00 to 06:00 is 8 hours. Equal times are
// ambiguous and the day decides: with one they are 24 hours, as in the third case, and midnight to
// midnight without one is an empty row worth 0.
TEST_F(ProducaoTest, LabourRowsSpanTheNightAndWholeDays) {
    struct Caso {
        const char* what;
        QVariant dia;
        QTime inicio, fim;
        // A time of day cannot hold 24 hours, so a whole day reads 00:00 here. HORAS and the text
        // in DURACAO_HORAS are what tell it from an empty row.
        QTime duracao;
        double horas;
        const char* mostrada;
    };
    const QDate dia(2026, 3, 2);
    const Caso casos[] = {
        {"a working day", dia, QTime(8, 0), QTime(17, 30), QTime(9, 30), 9.5, "09:30:00"},
        {"a night shift ends the next day", dia, QTime(22, 0), QTime(6, 0), QTime(8, 0), 8, "08:00:00"},
        {"equal times with a day are a whole day", dia, QTime(8, 0), QTime(8, 0), QTime(0, 0), 24,
         "24:00:00"},
        {"midnight to midnight without a day is nothing", QVariant(), QTime(0, 0), QTime(0, 0), QTime(0, 0),
         0, "00:00:00"},
    };
    nova({.qtd = 1}, {});
    MemTable* tp = doc->TblMemDocTempos();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        tempo(c.dia, c.inicio, c.fim, 10);
        // The cases pile up in one production, and the row just added is the last.
        tp->last();
        EXPECT_EQ(tp->value("DURACAO").toTime(), c.duracao);
        EXPECT_DOUBLE_EQ(tp->value("HORAS").toDouble(), c.horas);
        EXPECT_DOUBLE_EQ(tp->value("VALOR_TOTAL").toDouble(), c.horas * 10);
        EXPECT_EQ(tp->value("DURACAO_HORAS").toString(), QString::fromLatin1(c.mostrada));
    }
    doc->CalcularDocTempos(false);
    // The four rows add up to 41.5 hours, 415 at 10 an hour. The task count is 4, so the row of
    // zero hours is counted too.
    EXPECT_DOUBLE_EQ(num("CUSTO_MAO_OBRA"), (9.5 + 8 + 24) * 10);
    EXPECT_EQ(num("TAREFAS"), 4);
}

// The second save must replace the detail rows of the first, not add to them; otherwise the counts
// would read 6 lines, 2 labour rows and 2 cells. The document carries one of each kind of detail:
// lines, a grid cell, a labour row and serial numbers of both the product and a component.
TEST_F(ProducaoTest, SavedTwiceKeepsOneSetOfRowsAndLoadsSerialsApart) {
    nova({.qtd = 2}, {{1, "A", 3, 1.5}, {2, "S", 1, 50, 2, false, {}, {}, {}, 0, true}, {3, "G", 1, 2}},
         {{3, "GAZ", "AZUL", "M", 2}});
    tempo(QDate(2026, 3, 2), QTime(8, 0), QTime(10, 0), 10);
    serie(doc->TblMemDocNumSeries(), "P", "P-1", -1, 1);
    serie(doc->TblMemLinhasNumSeries(), "S", "S-1", 2, 2);
    serie(doc->TblMemLinhasNumSeries(), "S", "S-2", 2, 2);
    doc->CalcularDocTempos(false);
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // Puts the saved header back in edit so that the same production can be saved again.
    m()->edit();
    ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
    // One row answers for all four tables: lines, labour rows, cells, and the serial numbers as
    // line:number. The inner ordering fixes the sequence of the list, with the product's line -1
    // first.
    const QString contagem = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM PRODUCOES_LINHAS WHERE NUMERO = :N AND ANO = :Y), "
        "(SELECT COUNT(*) FROM PRODUCOES_TEMPOS WHERE NUMERO = :N AND ANO = :Y), "
        "(SELECT COUNT(*) FROM PRODUCOES_GRELHAS WHERE NUMERO = :N AND ANO = :Y AND ORDEM >= 0), "
        "(SELECT LIST(LINHA || ':' || NUMSERIE, ',') FROM (SELECT LINHA, NUMSERIE FROM PRODUCOES_NUMSERIES "
        "WHERE NUMERO = :N AND ANO = :Y ORDER BY LINHA, NUMSERIE)) FROM RDB$DATABASE");
    EXPECT_EQ(rows(contagem, {{"N", numero()}, {"Y", kAnoP}}), QStringList{"3|1|1|-1:P-1,2:S-1,2:S-2"});
    // The casts bring both columns back as doubles, which rows() prints without trailing zeros,
    // hence "2|20".
    EXPECT_EQ(
        rows(QStringLiteral("SELECT CAST(HORAS AS DOUBLE PRECISION), CAST(VALOR_TOTAL AS DOUBLE PRECISION) "
                            "FROM PRODUCOES_TEMPOS WHERE NUMERO = :N"),
             {{"N", numero()}}),
        QStringList{"2|20"});

    // Read back: the product's numbers apart from the components', the labour row whole.
    doc->LimparTblMemDocNumSeries();
    doc->LimparTblMemDocTempos();
    // A single stored table holds the numbers of product and components, and loading has to part
    // them again: P-1 to the first table, S-1 and S-2 to the second.
    doc->LoadNumSeries();
    doc->LoadTempos();
    EXPECT_EQ(doc->TblMemDocNumSeries()->recordCount(), 1);
    EXPECT_EQ(doc->TblMemLinhasNumSeries()->recordCount(), 2);
    doc->TblMemDocTempos()->first();
    EXPECT_DOUBLE_EQ(doc->TblMemDocTempos()->value("HORAS").toDouble(), 2);
    EXPECT_EQ(doc->TblMemDocTempos()->value("DURACAO").toTime(), QTime(2, 0));
    // Another production copies them.
    const int primeira = numero();
    // The first production's number was kept beforehand, since the master now moves to a new
    // document. The copy names its source by number, type, year and series.
    ASSERT_TRUE(doc->NovoDocumento(true));
    doc->InitTblDocMaster();
    doc->LoadTemposFrom(primeira, QStringLiteral("PRD"), kAnoP, QStringLiteral("A"));
    EXPECT_EQ(doc->TblMemDocTempos()->recordCount(), 1);
}

// The code picks the column of the article's prices: -2 the purchase price, -1 the cost, 3
// PRECO_VENDA3. Code 0 asks for the type's own price, and the test types set none, so it ends at
// the cost like an unknown code. The price is then divided by the unit factor: 4 for a box of 12
// gives 0.3333.
TEST_F(ProducaoTest, ComponentPriceFromTheArticlesColumnOfTheCode) {
    exec(QStringLiteral("INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PRECO_COMPRA, PRECO_VENDA3) "
                        "VALUES ('A', 4, 6, 9);"));
    struct Caso {
        const char* what;
        int codigo;
        QString un;
        double preco;
    };
    const Caso casos[] = {
        {"the purchase price", -2, "", 6},
        {"the cost", -1, "", 4},
        {"a sale price", 3, "", 9},
        {"the type's price, none: the cost", 0, "", 4},
        {"any other code: the cost", 7, "", 4},
        {"a box of the article's units: the price of one", -1, "CX", 4.0 / 12},
    };
    nova({.qtd = 1}, {{1, "A", 1, 0}});
    MemTable* l = t->MemLinhas;
    l->first();
    // SetPrecoLinha is handed only the price code, so the article is located and the line put in
    // edit before it is called.
    ASSERT_TRUE(doc->LocateArtigo(QStringLiteral("A"), false));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        l->edit();
        doc->BeginWorking();
        // Article A is created without units, so the unit, its match in Uni2 and the factor 12 are
        // written on the line by hand.
        l->setValue("Un", c.un);
        l->setValue("Uni2", QStringLiteral("CX"));
        l->setValue("QtdFactor", c.un.isEmpty() ? 1.0 : 12.0);
        doc->EndWorking();
        doc->SetPrecoLinha(c.codigo);
        EXPECT_DOUBLE_EQ(l->value("Preco").toDouble(), c.preco);
        l->cancel();
    }
}

// TIPO_CC decides the sign of the value and leaves the stock side alone: -1 and 2 both give +1,
// only 1 gives -1, and TIPO_STK stays 1 for the three types.
TEST_F(ProducaoTest, HeaderSignFollowsTheCurrentAccountSide) {
    struct Caso {
        const char* tipo;
        int valorDelta;
    };
    for (const Caso& c : {Caso{"PRD", 1}, Caso{"PC1", -1}, Caso{"PC2", 1}}) {
        SCOPED_TRACE(c.tipo);
        tipo(QString::fromLatin1(c.tipo));
        nova({.qtd = 1}, {});
        ASSERT_TRUE(doc->SaveDocumento(false, false, false, true)) << shown();
        EXPECT_EQ(m()->value("VALOR_DELTA").toInt(), c.valorDelta);
        EXPECT_EQ(m()->value("TIPO_STK").toInt(), 1);
    }
}

// The number needed is the whole part of the quantity: 2.7 units ask for two, not three. Direction
// decides the stock check: a component's number leaves and must be in stock, while the product's
// enters and must not be. S-1, S-2 and P-9 are therefore put in stock first, and S-3 is left out.
TEST_F(ProducaoTest, SerialNumbersCountedAndCheckedAgainstStock) {
    exec(QStringLiteral("INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('S', 'S-1', 2, 1, 0, 0, 1);\n"
                        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('S', 'S-2', 2, 1, 0, 0, 1);\n"
                        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                        "IS_REFERENCIA, IS_LOTE, STOCK) "
                        "VALUES ('P', 'P-9', 1, 1, 0, 0, 1);\n"));
    struct Caso {
        const char* what;
        QStringList componentes; // of a line of 2.7 units
        QStringList produto;     // of one unit made
        QStringList esperado;
    };
    const Caso casos[] = {
        {"2.7 units of a component need two numbers in stock", {"S-1", "S-2"}, {"P-1"}, {}},
        {"one short", {"S-1"}, {"P-1"}, {"- A linha (1) não tem os números de série todos introduzidos!"}},
        {"one repeated",
         {"S-1", "S-1"},
         {"P-1"},
         {"- O número de série S-1 do produto S está repetido neste documento!"}},
        {"a leaving number without stock",
         {"S-1", "S-3"},
         {"P-1"},
         {"- O número de série S-3 do produto S não está válido para movimentação neste documento!"}},
        {"the product's entering number must not be in stock",
         {"S-1", "S-2"},
         {"P-9"},
         {"- O número de série P-9 do produto P não está válido para movimentação neste documento!"}},
        {"the product's numbers counted",
         {"S-1", "S-2"},
         {"P-1", "P-2"},
         {"- O documento não tem os números de série todos introduzidos!"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        nova({.qtd = 1}, {{1, "S", 2.7, 50, 2, false, {}, {}, {}, 0, true}});
        // Marks the product itself as serial-numbered, so that its own numbers are counted against
        // the single unit made; two numbers for one unit are refused as well.
        m()->setValue("TEM_SERIES", 1);
        for (const QString& n : c.componentes) serie(doc->TblMemLinhasNumSeries(), "S", n, 1, 2);
        for (const QString& n : c.produto) serie(doc->TblMemDocNumSeries(), "P", n, -1, 1);
        QStringList erros;
        EXPECT_EQ(doc->IsDocNumSeriesOk(erros), c.esperado.isEmpty());
        // The whole list is compared, so a case also fails if a second message comes along with
        // the expected one.
        EXPECT_EQ(erros, c.esperado);
        m()->cancel();
        // The checks count numbers, so those of one case must not reach the next.
        doc->LimparTblMemDocNumSeries();
    }
}

// Each case closes a production and compares its complete set of stock rows, so a row too many
// fails as surely as one missing. The rows come in families: the product, its components, the grid
// cells in and out, reference components, and serial numbers of components and product. Direction
// follows the type, so DES turns every sign round.
TEST_F(ProducaoTest, ClosingWritesEachFamilyOfStockRows) {
    struct Caso {
        const char* what;
        const char* tipo;
        CabecalhoP cabecalho;
        std::vector<ComponenteP> linhas;
        std::vector<CelulaP> celulas;
        QStringList series; // component S numbers at line 3
        QStringList movimentos;
        QStringList produto{}; // the product's numbers
        double maoObra = 0;
    };
    // Two per product at 12.5 cost 25 a unit. In the first case, with 10 made, 20 of A leave
    // warehouse 2 and the product enters at 25.
    const ComponenteP a{1, "A", 2, 12.5};
    // A reference component writes two rows, one for article G and one for its reference GAZM,
    // both leaving at price 3.
    const ComponenteP ref{2, "G", 1, 3, 2, true, "GAZM", "AZUL", "M"};
    const Caso casos[] = {
        {"the worked example",
         "PRD",
         {},
         {a},
         {},
         {},
         {"1|P|P||0|0|1|10|10|25|25", "2|A|A||0|0|-1|2|20|12.5|12.5"}},
        {"a reference component, a grid cell, a serial number",
         "PRD",
         {.qtd = 1},
         {a, ref, {3, "S", 1, 40}, {4, "B", 0, 1}, {5, "B", 1, 1, QVariant()}},
         {{1, "GVD", "VERDE", "S", 3}, {9, "GXX", "X", "L", 1}},
         {"S-1"},
         {"1|P|P||0|0|1|1|1|69|69", "2|A|A||0|0|-1|2|2|12.5|12.5", "2|G|G||0|0|-1|1|1|3|3",
          "2|S|S||0|0|-1|1|1|40|40", "1|G|GVD|VERDE|1|0|1|3|3|12.5|12.5",
          "2|G|GVD|VERDE|1|0|-1|3|3|12.5|12.5", "1|G|GXX|X|1|0|1|1|1|-9|-9", "2|G|GXX|X|1|0|-1|1|1|-9|-9",
          "2|G|GAZM|AZUL|1|0|-1|1|1|3|3", "2|S|S-1||0|1|-1|1|1|40|40"}},
        {"no product: only the cells and serial numbers",
         "PRD",
         {.qtd = 0},
         {a},
         {{1, "GVD", "VERDE", "S", 3}},
         {},
         {"1|G|GVD|VERDE|1|0|1|3|3|0|0", "2|G|GVD|VERDE|1|0|-1|3|3|0|0"}},
        {"no header warehouse: no inward cell",
         "PRD",
         {.qtd = 1, .armazem = QVariant()},
         {a},
         {{1, "GVD", "VERDE", "S", 3}},
         {},
         {"2|G|GVD|VERDE|1|0|-1|3|3|12.5|12.5"}},
        {"undone: every sign reversed",
         "DES",
         {},
         {a},
         {},
         {},
         {"1|P|P||0|0|-1|10|10|25|25", "2|A|A||0|0|1|2|20|12.5|12.5"}},
        {"the product's serial number at the unit value, not rounded",
         "PRD",
         {.qtd = 3},
         {{1, "A", 1, 0}},
         {},
         {},
         {"1|P|P||0|0|1|3|3|3.33|3.33", "2|A|A||0|0|-1|1|3|0|0", "1|P|P-1||0|1|1|1|1|3.333333333|3.333333"},
         {"P-1"},
         10},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        tipo(QString::fromLatin1(c.tipo));
        nova(c.cabecalho, c.linhas, c.celulas);
        for (const QString& n : c.series) serie(doc->TblMemLinhasNumSeries(), "S", n, 3, 2);
        for (const QString& n : c.produto) serie(doc->TblMemDocNumSeries(), "P", n, -1, 1);
        // Labour is put straight into the header, with no labour rows, and CalcularTotais spreads
        // it: 10 over 3 units is 3.3333. The product's own row then carries 3.33 and its serial
        // number the unrounded value.
        if (c.maoObra != 0) {
            m()->setValue("CUSTO_MAO_OBRA", c.maoObra);
            doc->CalcularTotais();
        }
        ASSERT_TRUE(fechar()) << shown();
        EXPECT_EQ(estado(), QStringLiteral("1"));
        // Both lists are sorted here by the same rule, so cases can list rows in reading order and
        // the database's collation has no say.
        QStringList esperado = c.movimentos;
        std::sort(esperado.begin(), esperado.end());
        QStringList obtido = movimentos();
        std::sort(obtido.begin(), obtido.end());
        EXPECT_EQ(obtido, esperado);
        doc->LimparTblMemDocNumSeries();
    }
}

// Closing through TDocPostings also applies the rows: 10 of P enter and 2 x 10 of A leave. A had
// no stock, so it goes down to -20 and the closing is not refused for it. The product's cost in
// its warehouse becomes the unit value, 25.
TEST_F(ProducaoTest, AppliedProductCostsItsUnitValueAndPostsOnce) {
    nova({}, {{1, "A", 2, 12.5}});
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    EXPECT_EQ(stock("P", 1), 10);
    EXPECT_EQ(stock("A", 2), -20);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT PRECO_CUSTO FROM STOCK_ARMAZENS WHERE CODIGO = 'P' AND "
                                          "ARMAZEM_ID = 1 AND IS_NUMSERIE = 0"))
                         .toDouble(),
                     25.0);
    // Applied: the writers are refused, and "Lançar em Stocks" does nothing more.
    texts.clear();
    EXPECT_FALSE(doc->SaveOtherTables());
    EXPECT_TRUE(
        texts.join(QLatin1Char(' ')).contains(QStringLiteral("Este documento já está lançado em stocks!")))
        << shown();
    // A second posting answers with a notice, and the checks after it show that it adds neither
    // rows nor stock: still two rows, still 10 of P.
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Aviso,
              QStringLiteral("Este documento já está lançado em stocks!"));
    EXPECT_EQ(movimentos().size(), 2);
    EXPECT_EQ(stock("P", 1), 10);
}

// A batch follows its component's line: 2 per unit for 10 units is 20, out with PRD and in with
// DES. The rows show the batch in capitals, though it is typed as a-1.
TEST_F(ProducaoTest, AComponentsBatchLeavesWithItAndComesBackWhenUndone) {
    struct Caso {
        const char* tipo;
        QString movimento; // the batch row: warehouse, article, batch, direction, quantities
        double stockDoLote;
    } casos[] = {{"PRD", "2|A|A-1|-1|2|20", -20}, {"DES", "2|A|A-1|1|2|20", 20}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        tipo(QString::fromLatin1(c.tipo));
        nova({}, {{1, "A", 2, 12.5}});
        // The component's batch (typed in lower case), the product's (never asked for) and
        // one whose line is gone: only the first moves.
        MemTable* lotes = doc->TblMemDocLotes();
        if (!lotes->active()) lotes->open();
        const std::tuple<const char*, int, const char*> linhas[] = {
            {"A", 1, "a-1"}, {"P", -1, "P-1"}, {"A", 9, "A-9"}};
        for (const auto& [artigo, linha, lote] : linhas) {
            lotes->append();
            lotes->setValue("CODIGO", QString::fromLatin1(artigo));
            lotes->setValue("LINHA", linha);
            lotes->setValue("LOTE", QString::fromLatin1(lote));
            lotes->setValue("ARMAZEM_ID", 2);
            lotes->post();
        }
        ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
        EXPECT_EQ(
            rows(QStringLiteral("SELECT ARMAZEM_ID, ARTIGO_ID, CODIGO, STK_DELTA, QTD, QTD_TOTAL "
                                "FROM STOCK_MOVIMENTOS WHERE NUMERO = :N AND ANO = :Y AND TIPO_DOC = :T "
                                "AND IS_LOTE = 1"),
                 chave()),
            QStringList{c.movimento});
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A' AND "
                                              "CODIGO = 'A-1' AND ARMAZEM_ID = 2 AND IS_LOTE = 1"))
                             .toDouble(),
                         c.stockDoLote);
        // The article's stock moves once, by its own row.
        EXPECT_DOUBLE_EQ(stock("A", 2), c.stockDoLote);
        // Stored with the production and read back with it.
        EXPECT_EQ(rows(QStringLiteral("SELECT LINHA, LOTE, ARMAZEM_ID FROM PRODUCOES_LOTES WHERE NUMERO = :N "
                                      "AND ANO = :Y AND TIPO_DOC = :T"),
                       chave()),
                  QStringList{"1|A-1|2"});
        doc->LimparTblMemDocLotes();
        // The memory table was emptied just before, so the single batch found afterwards can only
        // come from the database.
        doc->LoadLotes();
        ASSERT_EQ(lotes->recordCount(), 1);
        EXPECT_EQ(lotes->value("LOTE").toString(), QStringLiteral("A-1"));
        // Reopened: the batch's stock goes back.
        const TDocReabertura d{QString::fromLatin1(c.tipo), numero(), kAnoP, QStringLiteral("A"), {}};
        // Besides being checked, the reopening brings A and its batch back to 0, so the DES case
        // starts from nothing and its 20 is its own.
        ASSERT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito)
            << shown();
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE ARTIGO_ID = 'A' AND "
                                              "CODIGO = 'A-1' AND ARMAZEM_ID = 2 AND IS_LOTE = 1"))
                             .toDouble(),
                         0);
    }
}

// The stock rows may be written again as long as they have not been applied. The five are the
// product, component A, the cell in and out, and the serial number S-1.
TEST_F(ProducaoTest, WritersRunAgainBeforeApplyingLeaveOneSet) {
    // The component's serial number is in stock where it leaves from.
    exec(QStringLiteral(
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK) VALUES ('S', 'S-1', 0, 1, 0, 0, 1);\n"
        "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, "
        "IS_LOTE, STOCK) VALUES ('S', 'S-1', 2, 1, 0, 0, 1);\n"));
    nova({}, {{1, "A", 2, 12.5}}, {{1, "GVD", "VERDE", "S", 3}});
    serie(doc->TblMemLinhasNumSeries(), "S", "S-1", 1, 2);
    // Called with these arguments it closes the production and writes its rows but leaves the
    // stock unapplied, so the test asks for Fechado and not for Completo.
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar(false, true, false).Fechado) << shown();
    const QStringList primeira = movimentos();
    ASSERT_EQ(primeira.size(), 5);
    // A repeated run (an interrupted posting written again) replaces the unapplied rows.
    ASSERT_TRUE(doc->SaveOtherTables()) << shown();
    // The rewritten rows are still in the master's update transaction, and movimentos() reads in
    // another one, so they have to be committed before they can be compared.
    m()->updateTransaction().commit();
    EXPECT_EQ(movimentos(), primeira);
    // Only now is the stock applied, and once: 10 of P, not 20 for the two runs of the writers.
    EXPECT_EQ(TDocPostings(*doc, *dm).LancarStocks().Feitos, QList<TLancamento>{TLancamento::Stocks});
    EXPECT_EQ(stock("P", 1), 10);
}

// Closing is all or nothing. Header, lines and the earlier stock rows are written before the bad
// one fails, and none of them may stay behind.
TEST_F(ProducaoTest, AFailingRowTakesTheWholeClosingBack) {
    // The third row names a warehouse that cannot exist: the procedure refuses it.
    nova({}, {{1, "A", 2, 12.5}, {2, "B", 1, 1, -5}});
    // The number is already on the header before the save, so it can be compared after the failed
    // try and the good one.
    const int numeroEsperado = numero();
    EXPECT_FALSE(fechar());
    EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("_MOVIMENTOS"))) << shown();
    // Adds the counts of three tables, so 0 means that no header, line or stock row was left.
    EXPECT_EQ(
        value(QStringLiteral("SELECT (SELECT COUNT(*) FROM PRODUCOES) + (SELECT COUNT(*) FROM "
                             "PRODUCOES_LINHAS) + (SELECT COUNT(*) FROM STOCK_MOVIMENTOS) FROM RDB$DATABASE"))
            .toInt(),
        0);
    // Still new and as typed: mended, it closes under the same number.
    MemTable* l = t->MemLinhas;
    ASSERT_TRUE(l->locate(QStringLiteral("Linha"), 2));
    l->edit();
    l->setValue("Armazem", 2);
    l->post();
    texts.clear();
    ASSERT_TRUE(fechar()) << shown();
    EXPECT_EQ(numero(), numeroEsperado);
    // One row for the product and one for each of the two components.
    EXPECT_EQ(movimentos().size(), 3);
}

// The first reopening sets the state back to 0 and returns both stocks. The second is refused, and
// P stays at 0; were it carried out again, P would fall to -10.
TEST_F(ProducaoTest, ReopeningGivesTheStockBackOnce) {
    nova({}, {{1, "A", 2, 12.5}});
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    ASSERT_EQ(stock("P", 1), 10);
    const TDocReabertura d{QStringLiteral("PRD"), numero(), kAnoP, QStringLiteral("A"), {}};
    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito)
        << shown();
    EXPECT_EQ(estado(), QStringLiteral("0"));
    EXPECT_EQ(stock("P", 1), 0);
    EXPECT_EQ(stock("A", 2), 0);
    EXPECT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Recusado);
    EXPECT_EQ(stock("P", 1), 0);
    // Looks at the whole table, not just this document: the rows are annulled, and no live one is
    // left.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 0")).toInt(), 0);
}

// The product's cost through close, reopen and close again: the reopening gives back the
// cost the production found, to the cent, and closing again averages as the first time.
TEST_F(ProducaoTest, ReopenedAndClosedAgainTheProductsCostGoesBackAndForthExactly) {
    const auto custo = [&] {
        return value(QStringLiteral("SELECT PRECO_CUSTO FROM STOCK_ARMAZENS WHERE CODIGO = 'P' AND "
                                    "ARMAZEM_ID = 1 AND IS_NUMSERIE = 0"))
            .toDouble();
    };
    // 2 of P at 50.00, then a production of 3 at 71.69 each.
    nova({.qtd = 2}, {{1, "A", 1, 50}});
    // The first production sets the starting point, 2 of P at 50, which each later reopening has
    // to restore.
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
    ASSERT_DOUBLE_EQ(custo(), 50);
    nova({.qtd = 3}, {{1, "A", 1, 71.69}});
    ASSERT_DOUBLE_EQ(num("TOTAL_UN"), 71.69);
    const int n = numero();
    const TDocReabertura d{QStringLiteral("PRD"), n, kAnoP, QStringLiteral("A"), {}};
    // Closing averages (2 x 50 + 3 x 71.69) / 5 = 63.014, kept as 63.01. Working backwards from
    // the rounded average would give (5 x 63.01 - 215.07) / 2 = 49.99, so the expected 50 holds
    // only if the earlier cost comes back exactly. The steps alternate to show that no cent is
    // lost or gained over repeated rounds.
    const struct {
        bool fechar;
        double custo, stock;
    } passos[] = {{true, 63.01, 5}, {false, 50, 2}, {true, 63.01, 5}, {false, 50, 2}, {true, 63.01, 5}};
    int k = 0;
    for (const auto& p : passos) {
        SCOPED_TRACE(++k);
        if (p.fechar) {
            // The first closing uses the production just typed. Later ones follow a reopening and
            // must load it again.
            if (k > 1) {
                // Read back as the editor reads it, and closed again.
                m()->setParam("TIPO_DOC", QStringLiteral("PRD"));
                m()->setParam("SERIE", QStringLiteral("A"));
                m()->setParam("NUMERO", n);
                m()->setParam("ANO", kAnoP);
                m()->close();
                m()->open();
                doc->LimparTblMemDocLinhas();
                doc->LoadLinhas();
                m()->edit();
            }
            ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar().Completo()) << shown();
        } else {
            // Reopening works from dm and the key, not through doc, so the document in memory
            // knows nothing of it; this is why the next closing reads everything back.
            ASSERT_EQ(ReabrirAnularDocumento(*dm, d, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito)
                << shown();
        }
        EXPECT_DOUBLE_EQ(custo(), p.custo);
        EXPECT_EQ(stock("P", 1), p.stock);
    }
}

// A production closed without its stock applied shows up in V_DOCUMENTOS_POR_LANCAR as type,
// number and the posting it lacks. Posting the pending documents applies it once; the next call
// finds nothing to do and the stock stays at 10.
TEST_F(ProducaoTest, AClosedProductionLeftUnappliedIsPostedAtOpening) {
    nova({}, {{1, "A", 2, 12.5}});
    ASSERT_TRUE(TDocPostings(*doc, *dm).Fechar(false, true, false).Fechado) << shown();
    EXPECT_EQ(rows(QStringLiteral("SELECT TIPO_DOC, NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR")),
              QStringList{QStringLiteral("PRD|%1|STOCK").arg(numero())});
    const QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(db(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_TRUE(feitos.first().Erro.isEmpty()) << feitos.first().Erro.toStdString();
    EXPECT_EQ(stock("P", 1), 10);
    EXPECT_TRUE(LancarDocumentosPendentes(db(), QStringLiteral("RUI")).isEmpty());
    EXPECT_EQ(stock("P", 1), 10);
}

// A company with types but none of productions gets one, with its counter; one without
// types (the ready set gives it them all) or with a production type of its own keeps
// what it has.
TEST(ProducaoTipoPronto, GivenOnlyToACompanyWithTypesButNoProductionType) {
    const QString ficheiro =
        QString::fromUtf8(kvtest::readFile(QStringLiteral(KV_TEST_DB_DIR "/company/305_productions.sql")));
    // Only the part of the script from this marker on is run, as it is what gives the type. The
    // marker is expected after other statements, and the assertion stops the test if it is gone,
    // when indexOf would give -1.
    const qsizetype inicio = ficheiro.indexOf(QStringLiteral("-- A company with document types"));
    ASSERT_GT(inicio, 0);
    const QString script = ficheiro.mid(inicio);
    struct Caso {
        const char* what;
        const char* antes;
        QStringList tipos;
    };
    // Expected rows read code, document type, stock side and number of series counters. "OP|9|1|1"
    // is the type added by the script, with one counter for the company's series A; in "XF|0||0"
    // the stock side is null and there is no counter.
    const Caso casos[] = {
        {"no types", "", {}},
        {"an invoice type only",
         "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'A');\n"
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('XF', 'Factura', 0, 0);\n",
         {"OP|9|1|1", "XF|0||0"}},
        {"a production type of its own",
         "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('MP', 'Minha', 9, 0);\n",
         {"MP|9||0"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // Each case gets a fixture of its own, so types added in one cannot be found by the next.
        kvtest::SystemFixture sys;
        if (*c.antes) kvtest::SystemFixture::exec(sys.company(), QString::fromUtf8(c.antes));
        // Run twice on purpose: the second run meets the type the first one added and must neither
        // add another nor fail.
        kvtest::SystemFixture::exec(sys.company(), script);
        kvtest::SystemFixture::exec(sys.company(), script);
        EXPECT_EQ(
            kvtest::rows(sys.company(),
                         QStringLiteral("SELECT T.CODIGO, T.TIPO_DOC, T.TIPO_STK, (SELECT COUNT(*) FROM "
                                        "TAB_TIPODOC_SERIES S WHERE S.CODIGO = T.CODIGO) FROM TAB_TIPODOC T "
                                        "ORDER BY T.CODIGO")),
            c.tipos);
    }
}
