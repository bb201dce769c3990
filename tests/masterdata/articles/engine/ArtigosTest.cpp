/*
 * Exercises the article engine against a company database: stepping through articles by code or
 * name, saving an article with its price row, and the checks made on codes and units. The
 * navigation tests seed rows by script and ask a TArtigo built on a reading and a writing
 * transaction. The saving tests edit one dataset that spans ARTIGOS and ARTIGOS_PRECOS, then query
 * the tables directly to see what was stored. Messages to the user are collected in texts, which
 * the table-driven tests clear before each case.
 */
#include "masterdata/articles/engine/Artigos.h"
#include "MessageLog.h"
#include "SystemFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// Five articles: two named "Tubo", one without a name.
const char* const kArtigosSeed = "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A01', 'Tubo');"
                                 "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A02', 'Caixa');"
                                 "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A03', 'Tubo');"
                                 "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A04', NULL);"
                                 "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A05', 'Abraçadeira');";

// The order of the members matters: sys is built before the two transactions that use its company
// and destroyed after them.
struct ArtigosTest : ::testing::Test, kvtest::MessageLog {
    kvtest::SystemFixture sys;
    db::Transaction read{sys.company(), db::TransactionOptions::reading()};
    db::Transaction write{sys.company(), db::TransactionOptions::writing()};

    void exec(const QString& script) { kvtest::SystemFixture::exec(sys.company(), script); }
    // Asks the database and not the open record, so an expectation sees what was stored and not
    // merely what the dataset holds in memory.
    QVariant value(const QString& sql) { return kvtest::scalar(sys.company(), sql); }

    // The article record over the company, on no article.
    std::unique_ptr<FibDataSet> record() {
        // Created without an owner, so the unique_ptr alone deletes it. SetupArtigoRecord has to
        // run before open, as it prepares the record that open then loads.
        std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, sys.company()));
        SetupArtigoRecord(*ds);
        ds->open();
        return ds;
    }
};

TEST_F(ArtigosTest, CodeOrderStepsOneByOneAndStopsAtTheEnds) {
    exec(kArtigosSeed);
    TArtigo artigo(sys.company(), read, write);
    EXPECT_EQ(artigo.GetFirstArtigoCode(), "A01");
    EXPECT_EQ(artigo.GetLastArtigoCode(), "A05");
    EXPECT_EQ(artigo.GetNextArtigoCode("A01"), "A02");
    EXPECT_EQ(artigo.GetPrevArtigoCode("A03"), "A02");
    // Past either end the answer is an empty code, with no wrapping round to the other end. A null
    // starting code gets the same empty answer, so a caller can use emptiness as its stop
    // condition.
    EXPECT_EQ(artigo.GetNextArtigoCode("A05"), "");
    EXPECT_EQ(artigo.GetPrevArtigoCode("A01"), "");
    EXPECT_EQ(artigo.GetNextArtigoCode(QVariant()), "");
    EXPECT_EQ(artigo.GetPrevArtigoCode(QVariant()), "");
}

TEST_F(ArtigosTest, NameOrderVisitsEveryArticleOnceWhenNamesRepeat) {
    exec(kArtigosSeed);
    TArtigo artigo(sys.company(), read, write);
    auto nameOf = [&](const QString& code) {
        // The list works both ways: it goes in with column names and comes back with the values in
        // the same positions.
        QVariantList fields{QStringLiteral("NOME")};
        EXPECT_TRUE(artigo.LocateArtigo(code, fields)) << code.toStdString();
        return fields.value(0);
    };
    // The article without a name comes first, and the two named "Tubo" follow each other by code.
    // That is why a step needs both name and code: from "Tubo" alone it could not tell whether A01
    // or A03 was the current one.
    const QStringList expected{"A04", "A05", "A02", "A01", "A03"};
    QStringList forward;
    // The limit of 10, twice the number of articles, ends a walk that goes in circles with a
    // failed comparison instead of a test that never finishes.
    for (QString code = artigo.GetFirstArtigoNome(); !code.isEmpty() && forward.size() < 10;
         code = artigo.GetNextArtigoNome(nameOf(code), code))
        forward << code;
    EXPECT_EQ(forward, expected);
    QStringList backward;
    // Codes are prepended, so the walk from the last article to the first can be compared with the
    // same expected list.
    for (QString code = artigo.GetLastArtigoNome(); !code.isEmpty() && backward.size() < 10;
         code = artigo.GetPrevArtigoNome(nameOf(code), code))
        backward.prepend(code);
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(artigo.GetNextArtigoNome("Tubo", QVariant()), "");
}

TEST_F(ArtigosTest, LocateArtigoGivesColumnsAndNullForUnknownOnes) {
    exec(kArtigosSeed);
    TArtigo artigo(sys.company(), read, write);
    // "codigo" in lower case checks that column names are found whatever their case, and "NAO_HA"
    // that an unknown column gives null in its place without failing the whole lookup.
    QVariantList fields{QStringLiteral("NOME"), QStringLiteral("NAO_HA"), QStringLiteral("codigo")};
    ASSERT_TRUE(artigo.LocateArtigo("A02", fields));
    EXPECT_EQ(fields.value(0).toString(), "Caixa");
    EXPECT_TRUE(fields.value(1).isNull());
    EXPECT_EQ(fields.value(2).toString(), "A02");

    QVariantList untouched{QStringLiteral("NOME")};
    EXPECT_FALSE(artigo.LocateArtigo("", untouched));
    EXPECT_FALSE(artigo.LocateArtigo("X99", untouched));
    // When no article is found the list keeps the names it came with, so a caller must look at the
    // result before reading it as values.
    EXPECT_EQ(untouched.value(0).toString(), "NOME");
}

TEST_F(ArtigosTest, CodesWithQuotesAreRefused) {
    const struct {
        const char* code;
        bool refused;
    } cases[] = {{"A'B", true},  {"A\"B", true}, {"A%B", false},
                 {"A?B", false}, {"A_B", false}, {"TUBO", false}};
    // The function returns the text of the problem, and an empty text means the code is accepted.
    // Single and double quotes are refused here, while the characters %, ? and _ pass.
    for (const auto& c : cases)
        EXPECT_EQ(!ArtigoCodigoProblema(QString::fromUtf8(c.code)).isEmpty(), c.refused) << c.code;
}

TEST_F(ArtigosTest, TheArticleAndItsPriceRowAreWrittenTogether) {
    auto ds = record();
    ds->append();
    ds->setValue("CODIGO", "P1");
    ds->setValue("NOME", "Parafuso");
    ds->setValue("PRECO_VENDA1", 2.5);
    ds->post();
    EXPECT_GT(ds->value("ID").toLongLong(), 0);
    EXPECT_EQ(value("SELECT PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'P1'").toDouble(), 2.5);

    // A change of the price alone reaches the price row; a new code takes the row along.
    ds->edit();
    ds->setValue("PRECO_VENDA1", 3.0);
    ds->post();
    EXPECT_EQ(value("SELECT PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'P1'").toDouble(), 3.0);
    ds->edit();
    ds->setValue("CODIGO", "P2");
    ds->setValue("PRECO_VENDA1", 4.0);
    ds->post();
    // A single row shows that the change of code renamed the price row; a second one inserted
    // under P2 would have left the old one behind.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS_PRECOS").toInt(), 1);
    EXPECT_EQ(value("SELECT PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'P2'").toDouble(), 4.0);
}

// Prices another user or a stock posting moved while the record showed the article stay
// as they were moved: a change of the name writes no price; a price the user changed is
// written alone; the columns postings own are never written.
TEST_F(ArtigosTest, ASaveWritesOnlyThePricesTheUserChanged) {
    exec(QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('P1', 'Parafuso');\n"
                        "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, PC_ULTIMO, PRECO_VENDA1) "
                        "VALUES ('P1', 10, 10, 20);\n"));
    auto ds = record();
    // The record was opened on no article, so the parameter takes effect only when it is closed
    // and opened again.
    ds->setParam(QStringLiteral("CODIGO"), QStringLiteral("P1"));
    ds->close();
    ds->open();
    ASSERT_FALSE(ds->isEmpty());
    // Changed behind the record's back: the dataset still shows 10, 10 and 20 while the table now
    // holds 12, 12 and 25. A save that wrote every column would put the old prices back.
    exec(QStringLiteral("UPDATE ARTIGOS_PRECOS SET PRECO_CUSTO = 12, PC_ULTIMO = 12, PRECO_VENDA1 = 25 "
                        "WHERE CODIGO = 'P1';\n"));
    // The casts drop the decimals, so the three prices compare as one short text such as
    // "12|12|25".
    const auto precos = [&] {
        return value(QStringLiteral(
                         "SELECT CAST(PRECO_CUSTO AS INTEGER) || '|' || CAST(PC_ULTIMO AS INTEGER) "
                         "|| '|' || CAST(PRECO_VENDA1 AS INTEGER) FROM ARTIGOS_PRECOS WHERE CODIGO = "
                         "'P1'"))
            .toString();
    };
    ds->edit();
    ds->setValue("NOME", "Parafuso inox");
    ds->post();
    EXPECT_EQ(precos(), QStringLiteral("12|12|25"));
    ds->edit();
    ds->setValue("PRECO_VENDA1", 30.0);
    // Set in the record but not expected in the table: PC_ULTIMO stays at 12 while PRECO_VENDA1,
    // changed in the same save, becomes 30.
    ds->setValue("PC_ULTIMO", 1.0);
    ds->post();
    EXPECT_EQ(precos(), QStringLiteral("12|12|30"));
}

TEST_F(ArtigosTest, AFailingPriceRowLeavesNeitherRow) {
    auto ds = record();
    ds->append();
    ds->setValue("CODIGO", "P1");
    ds->setValue("NOME", "Parafuso");
    // Beyond what the discount column (NUMERIC(18,4)) holds, though a float field takes
    // it: the price row's statement fails.
    ds->setValue("DESCONTO1", 1e15);
    EXPECT_ANY_THROW(ds->post());
    // The name and code were valid, so an article row left here would mean that the two inserts do
    // not share one fate.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS_PRECOS").toInt(), 0);
    // The record stays to be corrected, and then saves.
    ASSERT_EQ(ds->state(), DataSetState::Insert);
    EXPECT_EQ(ds->value("NOME").toString(), "Parafuso");
    ds->setValue("DESCONTO1", 5);
    ds->post();
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO = 'P1'").toInt(), 1);
    EXPECT_EQ(value("SELECT DESCONTO1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'P1'").toDouble(), 5.0);

    // The same for a change: the article keeps its saved name.
    ds->edit();
    ds->setValue("NOME", "Outro");
    ds->setValue("DESCONTO1", 1e15);
    EXPECT_ANY_THROW(ds->post());
    EXPECT_EQ(value("SELECT NOME FROM ARTIGOS WHERE CODIGO = 'P1'").toString(), "Parafuso");
    EXPECT_EQ(value("SELECT DESCONTO1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'P1'").toDouble(), 5.0);
}

TEST_F(ArtigosTest, BeforeSavingTheCodeIsFilledCheckedAndUpperCased) {
    // With 3 the number generated becomes the code, but only when the code is empty; with 1 or 2
    // it goes to that barcode column. The case {1, ""} is refused and still expects one generated
    // number, so the barcode is filled before the code is checked. The barcode columns of the
    // refused cases are not compared.
    const struct {
        int barcodeArtigos;
        const char* codigo;
        const char* expectCodigo; // null: refused
        const char* expectCb1;
        const char* expectCb2;
        const char* warning;
        int generated;
    } cases[] = {
        {3, "", "2000000000017", "", "", "", 1},
        {3, "abc", "ABC", "", "", "", 0},
        {1, "abc", "ABC", "2000000000017", "", "", 1},
        {2, "x%1", "X%1", "", "2000000000017", "", 1},
        {1, "", nullptr, "", "", "O campo CÓDIGO deve ter um valor!", 1},
        {0, "a'b", nullptr, "", "", "O campo CÓDIGO não deve conter certos caracteres especiais! ' \" % ? _ ",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codigo);
        auto ds = record();
        ds->append();
        ds->setValue("CODIGO", QString::fromUtf8(c.codigo));
        texts.clear();
        int generated = 0;
        // Counts its calls, because drawing a number that is not needed would go unseen in the
        // record's values alone.
        auto gerar = [&] {
            ++generated;
            return QStringLiteral("2000000000017");
        };
        if (c.expectCodigo) {
            PrepararGravacaoArtigo(*ds, c.barcodeArtigos, gerar);
            EXPECT_EQ(ds->value("CODIGO").toString(), QString::fromUtf8(c.expectCodigo));
            EXPECT_EQ(ds->value("CODIGO_BARRAS1").toString(), QString::fromUtf8(c.expectCb1));
            EXPECT_EQ(ds->value("CODIGO_BARRAS2").toString(), QString::fromUtf8(c.expectCb2));
            EXPECT_TRUE(texts.isEmpty()) << shown();
        } else {
            // A refusal shows its message and then throws Abort, so the caller's save stops
            // without a second message.
            EXPECT_THROW(PrepararGravacaoArtigo(*ds, c.barcodeArtigos, gerar), Abort);
            EXPECT_EQ(texts, QStringList{QString::fromUtf8(c.warning)});
        }
        EXPECT_EQ(generated, c.generated);
        ds->cancel();
    }
}

TEST_F(ArtigosTest, UnitRules) {
    auto ds = record();
    ds->append();
    ds->setValue("UNIDADE_ID", "UN");
    ds->setValue("FORMULA_ID", "F1");
    // A unit without a formula keeps the article's.
    ArtigoUnidadeAlterada(*ds, "UNIDADE_ID", QVariant());
    EXPECT_EQ(ds->value("FORMULA_ID").toString(), "F1");
    // The last argument is the formula of the chosen unit: "7" replaces the article's F1, while
    // the null given above left it alone.
    ArtigoUnidadeAlterada(*ds, "UNIDADE_ID", "7");
    EXPECT_EQ(ds->value("FORMULA_ID").toString(), "7");

    const QString warning =
        QStringLiteral("As UNIDADES de movimentação, não devem ser iguais à unidade base.");
    const struct {
        const char* field;
        const char* value;
        bool warned;
    } cases[] = {{"UNIDADE1", "UN", true},
                 {"UNIDADE3", "UN", true},
                 {"UNIDADE2", "CX", false},
                 {"UNIDADE1", "", false},
                 {"NOME", "UN", false}};
    for (const auto& c : cases) {
        texts.clear();
        // The value goes into the record first, since the rule is told only which field changed.
        ds->setValue(c.field, c.value);
        ArtigoUnidadeAlterada(*ds, c.field, {});
        EXPECT_EQ(texts, c.warned ? QStringList{warning} : QStringList{}) << c.field << " " << c.value;
        // The rule warns but does not correct: a movement unit equal to the base unit stays as
        // entered.
        EXPECT_EQ(ds->value(c.field).toString(), c.value);
    }
    ds->cancel();
}

} // namespace
