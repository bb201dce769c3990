// Replenishment of an order without a window: which articles and references are below
// their minimum in the order's warehouse and by how much, by each key and by a filter,
// and the lines the load appends through the line entry.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/common/engine/FibDataSets.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/MemTable.h"
#include "stock/StockSql.h"
#include "stock/engine/CarregarEncomenda.h"
#include "stock/engine/Encomenda.h"
#include "stock/engine/StockEngine.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Warehouses 1 and 2; articles of category 7 (family '01', second family '01.1', brand
// 'X') unless said: P1 min 5 max 20 stock 3, P2 max 0, P3 stock 5, P4 stock 6, P5 min 0,
// P6 inactive, P7 no row in warehouse 1, P9 stock -2; Q of category 8, family '02',
// second family '02.1', brand "O'B", named "Tubo"; the grid article G (min 4, max 10,
// stock 1) with live references GR1, GR2 and the annulled GR3.
QString Artigos() {
    // One row per article; inactivo and grelhas are flags written as 0 or 1.
    struct A {
        const char* codigo;
        const char* nome;
        int categoria;
        const char *familia, *sub, *marca;
        double minimo, maximo;
        int inactivo, grelhas;
    } artigos[] = {
        {"P1", "Parafuso", 7, "01", "01.1", "X", 5, 20, 0, 0},
        {"P2", "Prego", 7, "01", "01.1", "X", 5, 0, 0, 0},
        {"P3", "Porca", 7, "01", "01.1", "X", 5, 20, 0, 0},
        {"P4", "Pino", 7, "01", "01.1", "X", 5, 20, 0, 0},
        {"P5", "Pua", 7, "01", "01.1", "X", 0, 20, 0, 0},
        {"P6", "Pega", 7, "01", "01.1", "X", 5, 20, 1, 0},
        {"P7", "Placa", 7, "01", "01.1", "X", 5, 20, 0, 0},
        {"P9", "Perno", 7, "01", "01.1", "X", 5, 20, 0, 0},
        {"Q", "Tubo", 8, "02", "02.1", "O'B", 2, 3, 0, 0},
        {"G", "Luva", 7, "01", "01.1", "X", 4, 10, 0, 1},
    };
    // UPDATE OR INSERT overwrites a warehouse that already has the ID, where a plain INSERT would
    // fail on the duplicate key.
    QString s = QStringLiteral(
        "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
        "UPDATE OR INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede') MATCHING (ID);\n"
        "UPDATE OR INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (2, 'Obra') MATCHING (ID);\n"
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ENF', 'Encomenda', 4, 1);\n"
        "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (13, 'F13', 'Fornecedor');\n");
    // Each code fills %1 in both statements, so no article lacks its row of prices. Brand quotes
    // are doubled for SQL: O'B is written 'O''B'.
    for (const A& a : artigos)
        s += QStringLiteral(
                 "INSERT INTO ARTIGOS (CODIGO, NOME, CATEGORIA_ID, FAMILIA_ID, SUB_FAMILIA_ID, MARCA_PK, "
                 "STOCK_MINIMO, STOCK_MAXIMO, INACTIVO, TEM_GRELHAS) VALUES ('%1', '%2', %3, '%4', '%5', "
                 "'%6', %7, %8, %9, %10);\n"
                 "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_COMPRA, PRECO_CUSTO) VALUES ('%1', 2, 2);\n")
                 .arg(QString::fromLatin1(a.codigo), QString::fromLatin1(a.nome))
                 .arg(a.categoria)
                 .arg(QString::fromLatin1(a.familia), QString::fromLatin1(a.sub),
                      QString::fromLatin1(a.marca).replace(QStringLiteral("'"), QStringLiteral("''")))
                 .arg(a.minimo)
                 .arg(a.maximo)
                 .arg(a.inactivo)
                 .arg(a.grelhas);
    // P7 has its only row in warehouse 2, so a load for warehouse 1 must pass it over. G has a row
    // under its own code and its references have none, so their shortfall rests on the stock of G.
    const struct {
        const char* codigo;
        int armazem;
        double stock;
    } stocks[] = {{"P1", 1, 3}, {"P2", 1, 3}, {"P3", 1, 5},  {"P4", 1, 6}, {"P5", 1, 0},
                  {"P6", 1, 0}, {"P7", 2, 0}, {"P9", 1, -2}, {"Q", 1, 1},  {"G", 1, 1}};
    // Incremented before use, so the first row gets ID 901.
    int id = 900;
    for (const auto& st : stocks)
        s += QStringLiteral("INSERT INTO STOCK_ARMAZENS (ID, ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, "
                            "IS_REFERENCIA, IS_LOTE, STOCK) VALUES (%1, '%2', '%2', %3, 0, 0, 0, %4);\n")
                 .arg(++id)
                 .arg(QString::fromLatin1(st.codigo))
                 .arg(st.armazem)
                 .arg(st.stock);
    s += QStringLiteral("INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
                        "VALUES (1, 'G', 'AZ', 'U', 'GR1', 0, 0);\n"
                        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
                        "VALUES (2, 'G', 'VM', 'U', 'GR2', 1, 0);\n"
                        "INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, REFERENCIA, ORDEM, ANULADO) "
                        "VALUES (3, 'G', 'BR', 'U', 'GR3', 2, 1);\n");
    return s;
}

// Turns each shortfall into "code:quantity", in the order received, so whole lists compare at
// once. Whole quantities print without decimals, as in "P1:17".
QStringList Texto(const QList<TFaltaArtigo>& faltas) {
    QStringList out;
    for (const TFaltaArtigo& f : faltas) out << QStringLiteral("%1:%2").arg(f.codigo).arg(f.falta);
    return out;
}

struct CarregarEncomendaTest : kvtest::CompanyFixture {
    // Set by nova() and null until then; a test must call nova() before linhas().
    TDocTables* t = nullptr;
    std::unique_ptr<TEncomenda> doc;
    // Declared before entrada, which is built with it, so it is destroyed later.
    TGuardasLinha guardas;
    std::unique_ptr<TEntradaLinhas> entrada;

    void SetUp() override {
        // An ASSERT that fails inside a called function leaves only that function; this wrapper
        // stops the set-up as well.
        ASSERT_NO_FATAL_FAILURE(openCompany(Artigos()));
        RegisterStockEngine();
        logIn(50, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
    }
    void TearDown() override {
        // entrada was built over *doc, so it goes first.
        entrada.reset();
        doc.reset();
    }
    // A new suppliers' order in warehouse 1.
    void nova() {
        // The tables are opened before the document is bound to them, and the type and series are
        // set before the master is filtered and the new document begun. Both codes, ENF and A, are
        // rows that Artigos() inserts.
        t = MakeDocTables(*dm, tdEncomendas, teFornecedor, &owner);
        t->Open();
        doc = std::make_unique<TEncomenda>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("ENF"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        // Ends only nova() when it fails, so the tests call nova() inside ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(doc->NovoDocumento(true));
        // Comes after NovoDocumento(), since the value goes into the current master row, which has
        // to be the new document's.
        t->Master->setValue(QStringLiteral("ARMAZEM_ID"), 1);
        entrada = std::make_unique<TEntradaLinhas>(*dm, *doc, guardas);
        entrada->ModoClientes = false;
    }
    // By default there is no filter and the warehouse is 1; the key is left empty when the load
    // goes by filter.
    QList<TFaltaArtigo> faltas(TCargaPor por, const QVariant& chave, const FilterSql& filtro = {},
                               int armazem = 1) {
        return ArtigosEmFalta(dm->WorkDatabase(), por, chave, filtro, armazem);
    }
    // The builder's condition over the article listing.
    FilterSql filtro(const FilterCriteria& c) {
        // The listing is made with a null owner, so the unique_ptr alone deletes it. It is
        // prepared but not opened: the criteria need its columns, not its rows.
        std::unique_ptr<FibDataSet> listagem(NewFIBDataSet(nullptr, dm->WorkDatabase()));
        listagem->setSelectSql(StockSql("CarregarArtigos.Listagem"));
        listagem->prepareFields();
        return filterCriteriaToSql(c, *listagem, QStringLiteral("FILTRO_"));
    }
    // Leaves the table's cursor at the end, so a caller that reads rows afterwards must go back to
    // the first. Rows with no code are left out.
    QStringList linhas() {
        QStringList out;
        MemTable* l = t->MemLinhas;
        for (l->first(); !l->eof(); l->next())
            if (!l->value(QStringLiteral("Codigo")).toString().isEmpty())
                out << QStringLiteral("%1:%2")
                           .arg(l->value(QStringLiteral("Codigo")).toString())
                           .arg(l->value(QStringLiteral("Qtd")).toDouble());
        return out;
    }
};

TEST(FaltaArtigo, TheTargetIsTheGreaterLimitAndNothingIsMissingAtOrAboveIt) {
    // The target is the larger of the two limits, a null one counting as 0, and the shortfall is
    // the target less the stock, never below 0. Limits 5 and 20 with stock -2 give 22, and with
    // stock 25 give 0. Stock equal to the minimum still gives 15: choosing which articles to load
    // is not done by this function.
    const struct {
        QVariant minimo, maximo, stock;
        double falta;
    } casos[] = {
        {5, 20, 3, 17},        {5, 0, 3, 2},   {5, 20, 5, 15}, {5, 20, -2, 22},
        {5, QVariant(), 1, 4}, {5, 20, 25, 0}, {0, 0, 0, 0},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FaltaArtigo(c.minimo, c.maximo, c.stock), c.falta)
            << c.minimo.toString().toStdString() << " " << c.maximo.toString().toStdString() << " "
            << c.stock.toString().toStdString();
}

TEST_F(CarregarEncomendaTest,
       EachKeyPicksItsArticlesBelowTheirMinimumAndEveryLiveReferenceTheWholeShortfall) {
    // P1 lacks 20 - 3 = 17 and P2, whose maximum is 0, lacks 5 - 3 = 2. P3 stands exactly at its
    // minimum and is included, while P4, one above it, is not; P5 is out with a minimum of 0 and
    // P6 for being inactive. G is not listed itself: GR1 and GR2 each get its whole 10 - 1 = 9,
    // and the annulled GR3 gets nothing. The references come after the articles.
    const QStringList sete{"P1:17", "P2:2", "P3:15", "P9:22", "GR1:9", "GR2:9"};
    const struct {
        const char* caso;
        TCargaPor por;
        QVariant chave;
        int armazem;
        QStringList esperado;
    } casos[] = {
        {"categoria", TCargaPor::Categoria, QStringLiteral("7"), 1, sete},
        {"familia", TCargaPor::Familia, QStringLiteral("01"), 1, sete},
        {"segunda familia", TCargaPor::SubFamilia, QStringLiteral("01.1"), 1, sete},
        {"marca", TCargaPor::Marca, QStringLiteral("X"), 1, sete},
        {"outra categoria", TCargaPor::Categoria, QStringLiteral("8"), 1, {"Q:2"}},
        {"marca com plica", TCargaPor::Marca, QStringLiteral("O'B"), 1, {"Q:2"}},
        {"segunda familia doutra", TCargaPor::SubFamilia, QStringLiteral("02.1"), 1, {"Q:2"}},
        {"chave sem artigos", TCargaPor::Familia, QStringLiteral("09"), 1, {}},
        // In warehouse 2 only P7 has a row.
        {"outro armazem", TCargaPor::Categoria, QStringLiteral("7"), 2, {"P7:20"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Order counts here: the lists are compared as returned, without sorting.
        EXPECT_EQ(Texto(faltas(c.por, c.chave, {}, c.armazem)), c.esperado);
    }
}

TEST_F(CarregarEncomendaTest, AFilterRestrictsBothPassesWithItsValuesBoundAndAnEmptyOneRestrictsNothing) {
    FilterCriteria ou;
    // The two conditions match different articles, Q by its name and the others by brand X, so
    // joining them with And would find nothing.
    ou.root.boolOperator = FilterBoolOperator::Or;
    ou.root.addItem(QStringLiteral("NOME"), FilterOperator::BeginsWith, QStringLiteral("Tubo"));
    ou.root.addItem(QStringLiteral("MARCA_PK"), FilterOperator::Equal, QStringLiteral("X"));
    FilterCriteria plica;
    plica.root.addItem(QStringLiteral("MARCA_PK"), FilterOperator::Equal, QStringLiteral("O'B"));
    // Matches only the grid article, whose shortfall shows up solely through its references, so
    // the filter must reach that pass too.
    FilterCriteria luva;
    luva.root.addItem(QStringLiteral("NOME"), FilterOperator::Equal, QStringLiteral("Luva"));
    const struct {
        const char* caso;
        FilterSql filtro;
        QStringList esperado;
    } casos[] = {
        {"nome ou marca", filtro(ou), {"P1:17", "P2:2", "P3:15", "P9:22", "Q:2", "GR1:9", "GR2:9"}},
        {"valor com plica", filtro(plica), {"Q:2"}},
        {"so as referencias", filtro(luva), {"GR1:9", "GR2:9"}},
        {"vazio", FilterSql{}, {"P1:17", "P2:2", "P3:15", "P9:22", "Q:2", "GR1:9", "GR2:9"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The values must travel as parameters. Neither may appear in the SQL text, which also
        // keeps the quote in O'B from ending a literal.
        EXPECT_FALSE(c.filtro.text.contains(QStringLiteral("Tubo")) ||
                     c.filtro.text.contains(QStringLiteral("O'B")));
        // The listing's passes have no order of their own.
        QStringList got = Texto(faltas(TCargaPor::Filtro, {}, c.filtro)), esperado = c.esperado;
        got.sort();
        esperado.sort();
        EXPECT_EQ(got, esperado);
    }
}

TEST_F(CarregarEncomendaTest, EachCodeBecomesALineWithItsQuantityAnUnknownOneCancelsOnlyItsOwn) {
    ASSERT_NO_FATAL_FAILURE(nova());
    // Stands for typing a code into the line: it returns whether the code was accepted, and NAOHA,
    // which no article or reference has, is turned down.
    const auto resolver = [this](const QString& c) { return entrada->ProdutoChanged(c, false); };
    const TCargaEncomenda r =
        CarregarLinhasEmFalta(*doc, {{"P1", 17}, {"NAOHA", 3}, {"GR1", 9}, {"P3", 15}}, resolver);
    EXPECT_EQ(r.linhas, 3);
    EXPECT_EQ(r.recusados, QStringList{"NAOHA"});
    // The accepted codes keep the order they were given in, with the refused one leaving no gap.
    EXPECT_EQ(linhas(), (QStringList{"P1:17", "GR1:9", "P3:15"}));
    // linhas() skips rows without a code, so only this count would show an empty row left behind
    // by NAOHA.
    EXPECT_EQ(t->MemLinhas->recordCount(), 3);
    // Each line worked out with its quantity, and the totals of all three.
    MemTable* l = t->MemLinhas;
    double soma = 0;
    for (l->first(); !l->eof(); l->next()) {
        // Equal quantities and a total above 0 show that the line was recalculated after its
        // quantity was set.
        EXPECT_DOUBLE_EQ(l->value(QStringLiteral("QtdTotal")).toDouble(),
                         l->value(QStringLiteral("Qtd")).toDouble());
        EXPECT_GT(l->value(QStringLiteral("Total")).toDouble(), 0);
        soma += l->value(QStringLiteral("Total")).toDouble();
    }
    // The first row is P1 and the second GR1, whose line names its article, G, in REF_ARTIGO and
    // is marked as a reference.
    l->first();
    EXPECT_EQ(l->value(QStringLiteral("REF_ARTIGO")).toString(), QStringLiteral("P1"));
    l->next();
    EXPECT_EQ(l->value(QStringLiteral("REF_ARTIGO")).toString(), QStringLiteral("G"));
    EXPECT_TRUE(l->value(QStringLiteral("IS_REFERENCIA")).toBool());
    // The document's total must cover all three lines, give or take a cent of rounding.
    EXPECT_NEAR(t->Master->value(QStringLiteral("T_ILIQUIDO")).toDouble(), soma, 0.01);
}

TEST_F(CarregarEncomendaTest, LinesThatTakeNoNewRowTakeNothing) {
    ASSERT_NO_FATAL_FAILURE(nova());
    // Set only after nova(), so that creating the document is not affected and just the load meets
    // a table that takes no rows.
    t->MemLinhas->setReadOnly(true);
    int chamadas = 0;
    // The resolver accepts whatever it is asked, so a result of 0 lines cannot come from a refused
    // code. The counter shows that it was not even called.
    const TCargaEncomenda r = CarregarLinhasEmFalta(*doc, {{"P1", 17}, {"P3", 15}}, [&](const QString&) {
        ++chamadas;
        return true;
    });
    t->MemLinhas->setReadOnly(false);
    EXPECT_EQ(r.linhas, 0);
    EXPECT_EQ(chamadas, 0);
    EXPECT_TRUE(linhas().isEmpty());
}

} // namespace
