/*
 * Checks bulk price changes, sale price recalculation, VAT rates, the editable price list and
 * promotions against a real test database. The tests usually filter the list, hand that same list
 * to TGestaoPrecos and read the tables back, so the list's filter decides which articles change.
 * Questions and errors pass through a message sink that records their text and supplies the
 * answers, which lets a test refuse a step or count what was asked. The formula test alone needs
 * no database, as it checks the assignment text and the bound value directly.
 */
#include "masterdata/articles/engine/GestaoPrecos.h"
#include "PrecosData.h"
#include "SystemFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FilterCriteria.h"
#include "platform/data/Messages.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

using namespace kv;

namespace {

// The order of the members matters: acessos refers to dm, list uses the company database of sys,
// and the sink's lambda uses answers and texts. Each is declared after what it needs and so is
// destroyed before it.
struct GestaoPrecosTest : ::testing::Test {
    kvtest::SystemFixture sys;
    TMyDM dm;
    TUserAcessos acessos{dm};
    std::unique_ptr<FibDataSet> list{NewFIBDataSet(nullptr, sys.company())};
    // The boxes' answers in order (Yes once they run out), and what they said.
    QList<int> answers;
    QStringList texts;
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        texts << text;
        // Each message takes one answer from the front, error messages included, so a test's list
        // must follow the order in which the boxes appear.
        return answers.isEmpty() ? int(AnswerYes) : answers.takeFirst();
    }};

    void SetUp() override {
        // Full access keeps the rights checks out of the way; these tests are about prices.
        dm.UserAcessoTotal = true;
        kvtest::SystemFixture::exec(sys.company(), QString::fromUtf8(kvtest::kPrecosArtigos));
        // The articles are loaded first and the list is prepared before it is opened, so every
        // test starts with an open, unfiltered list.
        PrepareListaPrecos(*list);
        list->open();
    }
    QVariant value(const QString& sql) { return kvtest::scalar(sys.company(), sql); }
    double preco(const char* column, const char* code) {
        // The column name is put into the text because SQL cannot bind an identifier. A null price
        // reads as 0, which is why the tests expect values other than 0.
        return value(QStringLiteral("SELECT %1 FROM ARTIGOS_PRECOS WHERE CODIGO = '%2'")
                         .arg(QLatin1String(column), QLatin1String(code)))
            .toDouble();
    }
    void filter(const QString& field, const QVariant& v) {
        // Starts from empty criteria each time, so a call describes exactly one equality
        // condition.
        FilterCriteria c;
        c.root.addItem(field, FilterOperator::Equal, v);
        applyFilterCriteria(*list, c);
    }
    // The action comes first here but the value comes first in the structure passed on. Both
    // columns have the same type, so swapping alterar (written) and ref (read) would still
    // compile.
    bool processar(TPrecoAccao accao, double valor, TPrecoColuna alterar, TPrecoColuna ref, TPrecoTipo tipo) {
        TGestaoPrecos gp(sys.company(), acessos);
        return gp.ProcessarPrecos({valor, accao, alterar, ref, tipo}, *list);
    }
};

} // namespace

// Every action and kind, with a negative value taken as its absolute value.
TEST(PrecoFormulaTest, ActionsAndKindsGiveTheirAssignmentAndBoundValue) {
    // The number is bound rather than written into the SQL, and the CAST makes it a double
    // whatever the type of the column it is combined with.
    const QString v = QStringLiteral("CAST(:GP_VALOR AS DOUBLE PRECISION)");
    struct Case {
        TPrecoAccao accao;
        TPrecoTipo tipo;
        double valor;
        QString assignment;
        double value;
    };
    // A percentage becomes a multiplier: adding 5 gives 1 + 5/100 = 1.05 and subtracting 10 gives
    // 1 - 10/100 = 0.9. An amount keeps its size and the sign sits in the operator. Atribuir
    // ignores both the kind and the reference column, so 7 as a percentage still assigns 7.
    const Case cases[] = {
        {TPrecoAccao::Adicionar, TPrecoTipo::Percentagem, 5, "PRECO_VENDA1=(PRECO_CUSTO * " + v + ")", 1.05},
        {TPrecoAccao::Adicionar, TPrecoTipo::Valor, -2.5, "PRECO_VENDA1=(PRECO_CUSTO + " + v + ")", 2.5},
        {TPrecoAccao::Atribuir, TPrecoTipo::Percentagem, -7, "PRECO_VENDA1=" + v, 7},
        {TPrecoAccao::Atribuir, TPrecoTipo::Valor, 7, "PRECO_VENDA1=" + v, 7},
        {TPrecoAccao::Subtrair, TPrecoTipo::Percentagem, -10, "PRECO_VENDA1=(PRECO_CUSTO * " + v + ")", 0.9},
        {TPrecoAccao::Subtrair, TPrecoTipo::Valor, 3, "PRECO_VENDA1=(PRECO_CUSTO - " + v + ")", 3},
    };
    for (const Case& c : cases) {
        const TPrecoFormula f =
            PrecoFormula({c.valor, c.accao, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoCusto, c.tipo});
        EXPECT_EQ(f.assignment, c.assignment);
        EXPECT_DOUBLE_EQ(f.value, c.value) << f.assignment.toStdString();
    }
    EXPECT_EQ(PrecoColunaName(TPrecoColuna::MargemLucro5), QStringLiteral("MARGEM_LUCRO5"));
    // There are twelve columns, so the value 12 is already out of range and must throw instead of
    // giving a name.
    EXPECT_THROW(PrecoColunaName(TPrecoColuna(12)), DataSetError);
    EXPECT_EQ(PrecoColunaCaptions().size(), 12);
    // Writing a sale price must not start a recalculation, which would overwrite it at once.
    // Purchase price and margins feed the sale prices, so changing them does start one.
    EXPECT_FALSE(PrecoColunaRecalculaVendas(TPrecoColuna::PrecoVenda3));
    EXPECT_TRUE(PrecoColunaRecalculaVendas(TPrecoColuna::PrecoCompra));
    EXPECT_TRUE(PrecoColunaRecalculaVendas(TPrecoColuna::MargemLucro1));
}

// On the paint category only, the sale price 1 becomes 90 % of the cost, and sale price
// 2 (stale at 1) shows that nothing was recalculated.
TEST_F(GestaoPrecosTest, CategoryFilteredSubtractChangesOnlyThoseArticles) {
    filter(QStringLiteral("NOME_CATEGORIA"), QStringLiteral("Tintas"));
    ASSERT_TRUE(processar(TPrecoAccao::Subtrair, 10, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoCusto,
                          TPrecoTipo::Percentagem))
        << texts.join(" | ").toStdString();
    // With a filter set there is a single confirmation; the second question belongs to runs over
    // the whole list.
    EXPECT_EQ(texts, QStringList{"Tem a certeza de que quer efectuar esta operação?"});
    // The result comes from the cost, not from the old sale price of 50: 10 * 0.9 = 9 for A1 and
    // 20 * 0.9 = 18 for A2. A3 and A4 are outside the category and keep 99.
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A1"), 9);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A2"), 18);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A3"), 99);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A4"), 99);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A1"), 1);
}

// A margin raised by 5 % of itself on every article (after "todos os registos") and the
// sale prices recomputed from cost and margins.
TEST_F(GestaoPrecosTest, MarginTargetRecalculatesTheSalePrices) {
    // Target and reference are the same column, so the margin grows by a share of itself: 50 *
    // 1.05 = 52.5, not 55.
    ASSERT_TRUE(processar(TPrecoAccao::Adicionar, 5, TPrecoColuna::MargemLucro2, TPrecoColuna::MargemLucro2,
                          TPrecoTipo::Percentagem))
        << texts.join(" | ").toStdString();
    EXPECT_EQ(texts, (QStringList{"Tem a certeza de que quer efectuar esta operação?",
                                  "Quer aplicar esta acção a todos os registos?"}));
    EXPECT_DOUBLE_EQ(preco("MARGEM_LUCRO2", "A3"), 52.5);
    // Cost plus margin: 10 * 1.525 = 15.25 for A1 and 30 * 1.525 = 45.75 for A3. Sale price 1 of
    // A3 moves from 99 to 60 as well, because the recalculation is not limited to the margin that
    // changed.
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A1"), 15.25);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A3"), 45.75);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A3"), 60);
}

// No to either question and nothing changes.
TEST_F(GestaoPrecosTest, UnconfirmedRunsChangeNothing) {
    // The first run stops at the general confirmation, the second at the question about all
    // records. Without a filter both are asked, and the sink would say Yes to anything beyond the
    // list.
    const QList<QList<int>> refusals{{AnswerNo}, {AnswerYes, AnswerNo}};
    for (const QList<int>& a : refusals) {
        answers = a;
        EXPECT_FALSE(processar(TPrecoAccao::Atribuir, 1, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoCusto,
                               TPrecoTipo::Valor));
        EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A1"), 50);
    }
}

// A negative value adds its absolute value.
TEST_F(GestaoPrecosTest, NegativeValueActsAsItsAbsoluteValue) {
    filter(QStringLiteral("CODIGO"), QStringLiteral("A3"));
    ASSERT_TRUE(processar(TPrecoAccao::Adicionar, -5, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoVenda1,
                          TPrecoTipo::Valor));
    // 99 + 5 = 104; using the sign as given would have made it 94.
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A3"), 104);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A1"), 50);
}

// A quote in the filter's value is a value: it selects the article of that name, and a
// value that looks like SQL selects nothing and changes nothing else.
TEST_F(GestaoPrecosTest, QuoteInFilterValueCannotAlterTheStatement) {
    filter(QStringLiteral("NOME"), QStringLiteral("O'Brien"));
    ASSERT_TRUE(processar(TPrecoAccao::Atribuir, 7, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoCusto,
                          TPrecoTipo::Valor));
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A4"), 7);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A3"), 99);
    // Pasted into the statement, this text would make the condition true for every row and set
    // prices to 8. As a bound value it is just a name no article has. The run still returns true:
    // selecting no article is not a failure.
    filter(QStringLiteral("NOME"), QStringLiteral("x' OR 1=1 OR A.NOME = '"));
    ASSERT_TRUE(processar(TPrecoAccao::Atribuir, 8, TPrecoColuna::PrecoVenda1, TPrecoColuna::PrecoCusto,
                          TPrecoTipo::Valor));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS_PRECOS WHERE PRECO_VENDA1 = 8").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS").toInt(), 4);
}

// A failure while recalculating takes back the margins already changed, and is shown.
TEST_F(GestaoPrecosTest, FailureRollsTheWholeRunBackAndIsShown) {
    // SET TERM changes the script's terminator because the trigger body contains semicolons of its
    // own, and the exception is committed before the trigger that uses it. The trigger lets the
    // margin update through and fails only when sale price 2 of A3 changes, which happens in the
    // recalculation.
    kvtest::SystemFixture::exec(sys.company(),
                                "CREATE EXCEPTION E_TESTE_PRECO 'preço recusado';\nCOMMIT;\nSET TERM ^ ;\n"
                                "CREATE TRIGGER TESTE_PRECO FOR ARTIGOS_PRECOS BEFORE UPDATE AS BEGIN "
                                "IF (NEW.CODIGO = 'A3' AND NEW.PRECO_VENDA2 <> OLD.PRECO_VENDA2) THEN "
                                "EXCEPTION E_TESTE_PRECO; END^\nSET TERM ; ^\n");
    EXPECT_FALSE(processar(TPrecoAccao::Atribuir, 80, TPrecoColuna::MargemLucro2, TPrecoColuna::MargemLucro2,
                           TPrecoTipo::Valor));
    // Two questions, since there is no filter, and then the error.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts.last().startsWith("Ocorreu um erro. Verifique as definições."))
        << texts.last().toStdString();
    // The database's own message must reach the user along with the general text.
    EXPECT_TRUE(texts.last().contains("preço recusado")) << texts.last().toStdString();
    // Both steps must be undone, also for A1, which the trigger never refuses: the margin is 50
    // again and not 80, and the sale price is still the stale 1.
    EXPECT_DOUBLE_EQ(preco("MARGEM_LUCRO2", "A1"), 50);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A1"), 1);
}

// "Recalcular Preços de Venda" on the filtered articles only, without a question.
TEST_F(GestaoPrecosTest, RecalculationFollowsTheFilter) {
    filter(QStringLiteral("NOME_CATEGORIA"), QStringLiteral("Ferragens"));
    TGestaoPrecos gp(sys.company(), acessos);
    ASSERT_TRUE(gp.RecalcularPrecosVenda(*list)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.isEmpty());
    // 30 * 1.5 = 45 for A3 with its margin of 50. A1 is in the other category, so its stale 1
    // shows that it was left alone.
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A3"), 45);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A4"), 60);
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA2", "A1"), 1);
}

// The VAT rates: nothing and no question without a rate; one rate leaves the other.
TEST_F(GestaoPrecosTest, ProcessarIvasSetsTheChosenRatesOfTheFilteredArticles) {
    TGestaoPrecos gp(sys.company(), acessos);
    // An empty QVariant means "leave this rate". With both empty the call returns false before
    // asking anything, even though no filter is set.
    EXPECT_FALSE(gp.ProcessarIvas(QVariant(), QVariant(), *list));
    EXPECT_TRUE(texts.isEmpty());
    filter(QStringLiteral("NOME_CATEGORIA"), QStringLiteral("Tintas"));
    // The purchase rate is the first argument and the sale rate the second.
    ASSERT_TRUE(gp.ProcessarIvas(QVariant(), 92, *list)) << texts.join(" | ").toStdString();
    ASSERT_TRUE(gp.ProcessarIvas(91, QVariant(), *list));
    // Read after both calls, so it also shows that setting the purchase rate did not clear the
    // sale rate set before.
    EXPECT_EQ(value("SELECT IVA_VENDA_ID FROM ARTIGOS WHERE CODIGO = 'A1'").toInt(), 92);
    EXPECT_EQ(value("SELECT IVA_COMPRA_ID FROM ARTIGOS WHERE CODIGO = 'A2'").toInt(), 91);
    EXPECT_TRUE(value("SELECT IVA_VENDA_ID FROM ARTIGOS WHERE CODIGO = 'A3'").isNull());
}

// A price edited in the list is written; an article without a price row gets one.
TEST_F(GestaoPrecosTest, ListWritesThePriceRowOfAnEditedArticle) {
    kvtest::SystemFixture::exec(sys.company(),
                                "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (5, 'A5', 'Novo');");
    // The article was inserted behind the list's back, so the list must be reopened before A5 can
    // be located.
    list->close();
    list->open();
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO"), QStringLiteral("A5")));
    list->edit();
    // A5 has no row in ARTIGOS_PRECOS yet, so posting this has to insert one; for A1 below it has
    // to update the existing one.
    list->setValue(QStringLiteral("PRECO_VENDA3"), 12.5);
    list->post();
    ASSERT_TRUE(list->locate(QStringLiteral("CODIGO"), QStringLiteral("A1")));
    list->edit();
    list->setValue(QStringLiteral("PRECO_CUSTO"), 11);
    list->post();
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA3", "A5"), 12.5);
    EXPECT_DOUBLE_EQ(preco("PRECO_CUSTO", "A1"), 11);
    // Editing the cost in the list changes only that column; the sale price stays at 50 because no
    // recalculation follows.
    EXPECT_DOUBLE_EQ(preco("PRECO_VENDA1", "A1"), 50);
    // The list edits prices of existing articles and must refuse to create new ones.
    EXPECT_ANY_THROW(list->append());
}

// A new promotion's defaults; saved with an article and a brand it keeps the article
// only, and one ending before it starts ends on its start.
TEST_F(GestaoPrecosTest, PromotionRules) {
    std::unique_ptr<FibDataSet> p(NewFIBDataSet(nullptr, sys.company()));
    PreparePromocoes(*p);
    p->open();
    p->append();
    EXPECT_EQ(p->value(QStringLiteral("POS_PONTOS")).toInt(), 0);
    EXPECT_EQ(p->value(QStringLiteral("POS_TIPO_PONTOS")).toInt(), 0);
    // Keeps the default start, from which the end date below is derived.
    const QDateTime inicio = p->value(QStringLiteral("DATA_INICIO")).toDateTime();
    EXPECT_EQ(inicio.date(), QDate::currentDate());
    EXPECT_EQ(p->value(QStringLiteral("DATA_FIM")).toDateTime().date(), QDate::currentDate().addDays(1));
    p->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Verão"));
    // Article, brand and family are all set on purpose. On saving, the article wins and the other
    // two are stored as null.
    p->setValue(QStringLiteral("ARTIGO_ID"), QStringLiteral("A1"));
    p->setValue(QStringLiteral("MARCA_PK"), QStringLiteral("1"));
    p->setValue(QStringLiteral("FAMILIA_ID"), QStringLiteral("01"));
    // Three days before the start; saving must move the end up to the start, which the count below
    // compares inside the database.
    p->setValue(QStringLiteral("DATA_FIM"), inicio.addDays(-3));
    p->post();
    EXPECT_TRUE(value("SELECT MARCA_PK FROM ARTIGOS_PROMOCOES").isNull());
    EXPECT_TRUE(value("SELECT FAMILIA_ID FROM ARTIGOS_PROMOCOES").isNull());
    EXPECT_EQ(value("SELECT ARTIGO_ID FROM ARTIGOS_PROMOCOES").toString(), QStringLiteral("A1"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS_PROMOCOES WHERE DATA_FIM = DATA_INICIO").toInt(), 1);
    EXPECT_FALSE(p->value(QStringLiteral("GUID")).toString().isEmpty());
    // A group promotion keeps its groups.
    p->append();
    // No article this time, so the rule that clears the brand must not apply.
    p->setValue(QStringLiteral("MARCA_PK"), QStringLiteral("1"));
    p->post();
    EXPECT_EQ(value("SELECT COUNT(*) FROM ARTIGOS_PROMOCOES WHERE MARCA_PK = '1'").toInt(), 1);
    // The sink would answer Yes to any question here, so the Abort is a refusal by the dataset and
    // not an unconfirmed delete.
    EXPECT_THROW(p->deleteRecord(), Abort);
}
