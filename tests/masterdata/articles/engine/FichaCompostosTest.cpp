// The composite-article card's data: component codes, unit prices and totals, the
// composite's cost, making a composite and the rights on all of it.
#include "masterdata/articles/engine/FichaCompostos.h"
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

namespace {

// KIT a composite, AGR an aggregate without components, C1 a brick (alternative code
// ALT1, bar code 5601234) costing 2.00 with boxes of 12 and pallets of factor 0, INA
// inactive, and an article whose code has a quote.
const char* kCompany =
    "INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('CX', 'Caixa');\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('KG', 'Quilo') MATCHING (UN_ID);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('KIT', 'Kit', 'UN', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, TIPO_COMPOSTO) VALUES ('AGR', 'Agregado', 'UN', 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, CODIGO_ALTERNATIVO, CODIGO_BARRAS1, UNIDADE1, "
    "UNIDADE1_FACTOR, UNIDADE2, UNIDADE2_FACTOR) VALUES ('C1', 'Tijolo', 'UN', 'ALT1', '5601234', 'CX', 12, "
    "'PL', 0);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID, INACTIVO) VALUES ('INA', 'Velho', 'UN', 1);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, UNIDADE_ID) VALUES ('A''B', 'Aspas', 'UN');\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('C1', 2);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('AGR', 9);\n";

// Opens the seeded company for each test and drives one TFichaCompostos the way the card would.
// What the card says lands in texts, and what it asks the picker lands in prefixos, so tests can
// check both the stored rows and the dialogue with the user.
struct FichaCompostosTest : kvtest::CompanyFixture {
    static constexpr int kUserId = 50;
    std::unique_ptr<TFichaCompostos> ficha;
    QStringList prefixos; // what the picker was asked
    QString escolha;      // what it answers

    // Questions are answered Yes unless a test says otherwise; the delete in the rights test
    // depends on it.
    FichaCompostosTest() { answer = kv::AnswerYes; }

    void SetUp() override {
        // The company has to be open before the card is built on dm. A fatal failure inside
        // openCompany ends SetUp here, so the card is not built on a half-opened company.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kCompany)));
        dm->UserAcessoTotal = true;
        ficha = std::make_unique<TFichaCompostos>(*dm);
        // The lambda reads escolha when it is called, not when it is set, so a test can choose the
        // picker's answer after SetUp. It captures this, which outlives the card because ficha is
        // a member.
        ficha->SetPicker([this](const QString& prefixo) {
            prefixos << prefixo;
            return escolha;
        });
        // Drops whatever was said while opening, since the tests compare texts as a whole.
        texts.clear();
    }

    // The user 50 with only these rights on the articles ("ACEDE = 1, CRIA = 1").
    void restrict(const QString& rights) {
        // Only the login and the rights change; the card made in SetUp stays the same. Tests that
        // call this several times therefore rely on the card checking rights when an action is
        // tried, not when it was built.
        logIn(kUserId, QStringLiteral("RUI"), false);
        grant(kUserId, kMenuFichaCompostos, rights);
    }

    // Returns the value as text, so numbers are compared with strings such as "72".
    QString work(const QString& sql) { return kvtest::scalar(dm->WorkDatabase(), sql).toString(); }
    QStringList rows(const QString& sql) {
        // Reads in a transaction of its own, so only what the card has committed is seen. The
        // order of rows is the database's unless the SQL sorts them.
        kv::db::Transaction tr(dm->WorkDatabase(), kv::db::TransactionOptions::reading());
        kv::db::Query q(tr, sql);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    kv::FibDataSet& c() { return ficha->Componentes(); }

    // A new component of the current composite with the code typed.
    void typed(const QString& code) {
        // Leaves the new row unposted: the caller must end it with post() or cancel(). Setting
        // CODIGO is what starts the article lookup, so append() has to come first.
        c().append();
        c().setValue(QStringLiteral("CODIGO"), code);
    }
};

} // namespace

TEST(FichaCompostosRules, UnitFactorAndLineTotals) {
    TArtigoComponente a;
    a.Unidades[0] = QStringLiteral("CX");
    a.Factores[0] = 12;
    a.Unidades[1] = QStringLiteral("PL");
    a.Factores[1] = 0;
    a.Unidades[2] = QStringLiteral("CX"); // the first match counts
    a.Factores[2] = 6;
    // PL is found but its factor 0 counts as 1, KG and the empty code are not found and give 1,
    // and "cx" gives 1 because the comparison is case-sensitive.
    const std::pair<const char*, double> cases[] = {{"CX", 12}, {"PL", 1}, {"KG", 1}, {"", 1}, {"cx", 1}};
    for (const auto& [un, factor] : cases) EXPECT_EQ(FactorUnidade(QString::fromLatin1(un), a), factor) << un;

    // 3 boxes of 12 at 24.00 a box: 36 units, 72.00.
    const TTotaisComponente t = TotaisComponente(3, 12, 24);
    EXPECT_DOUBLE_EQ(t.QtdTotal, 36);
    // The price belongs to the unit typed, so the total is 3 * 24 and not 36 * 24.
    EXPECT_DOUBLE_EQ(t.Total, 72);
    // A factor of 0 counts as 1 here as well: 2 * 1 = 2, where a plain product would lose the
    // quantity.
    EXPECT_DOUBLE_EQ(TotaisComponente(2, 0, 5).QtdTotal, 2);
}

TEST_F(FichaCompostosTest, TypedCodesFillTheRowFromTheArticle) {
    struct Case {
        const char* typed;
        const char* picked;
        const char* codigo;
        const char* descricao;
        double preco;
    };
    // Bar code, alternative code and own code all end as C1. An inactive article is found but its
    // code is cleared, while an unknown code stays as typed when the picker answers nothing. TIJ
    // is unknown too, but the picker's answer C1 replaces it and fills the row.
    const Case cases[] = {
        {"5601234", "", "C1", "Tijolo", 2},
        {"ALT1", "", "C1", "Tijolo", 2},
        {"C1", "", "C1", "Tijolo", 2},
        {"INA", "", "", "Artigo Inactivo!!", 0},
        {"NADA", "", "NADA", "PRODUTO NÃO EXISTENTE!", 0},
        {"TIJ", "C1", "C1", "Tijolo", 2},
    };
    ASSERT_TRUE(ficha->Open()) << shown();
    // AGR is current after opening although KIT was inserted first, so KIT must be located before
    // components are added to it.
    ASSERT_EQ(ficha->CodigoActual(), QStringLiteral("AGR"));
    ASSERT_TRUE(ficha->LocateComposto(QStringLiteral("KIT")));
    for (const Case& k : cases) {
        prefixos.clear();
        escolha = QString::fromLatin1(k.picked);
        typed(QString::fromLatin1(k.typed));
        EXPECT_EQ(c().value(QStringLiteral("CODIGO")).toString(), QString::fromLatin1(k.codigo)) << k.typed;
        EXPECT_EQ(c().value(QStringLiteral("DESCRICAO")).toString(), QString::fromUtf8(k.descricao))
            << k.typed;
        EXPECT_DOUBLE_EQ(c().value(QStringLiteral("PRECO")).toDouble(), k.preco) << k.typed;
        // Only a code nothing matches goes to the picker, with the text as prefix.
        const bool found = QString::fromLatin1(k.typed) != QStringLiteral("NADA") &&
                           QString::fromLatin1(k.typed) != QStringLiteral("TIJ");
        EXPECT_EQ(prefixos, found ? QStringList() : QStringList{QString::fromLatin1(k.typed)}) << k.typed;
        // Discards the row so that the next case starts clean and the table holds a single
        // component at the end.
        c().cancel();
    }

    // A bar code typed and saved: the component's code, name and cost, under the composite.
    typed(QStringLiteral("5601234"));
    EXPECT_EQ(c().value(QStringLiteral("UNIDADE_ID")).toString(), QStringLiteral("UN"));
    c().post();
    // ARTIGO_ID holds the composite's code and CODIGO the component's, not the bar code typed.
    // Quantity, factor and INDEXAR start at 1, so the total is 1 * 2 = 2, and the first component
    // gets ORDEM 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT ARTIGO_ID, CODIGO, DESCRICAO, QTD, QTD_FACTOR, QTD_TOTAL, "
                                  "INDEXAR, PRECO, TOTAL, TIPO_PRECO, TIPO_CODIGO, ORDEM "
                                  "FROM ARTIGOS_COMPOSTOS")),
              QStringList{QStringLiteral("KIT|C1|Tijolo|1|1|1|1|2|2|0|0|1")});
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(FichaCompostosTest, UnitPricesTotalsAndTheCompositesCost) {
    ASSERT_TRUE(ficha->Open()) << shown();
    ASSERT_TRUE(ficha->LocateComposto(QStringLiteral("KIT")));
    typed(QStringLiteral("C1"));
    // Choosing the box multiplies the cost by its factor: 2.00 * 12 = 24.00.
    c().setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("CX"));
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("QTD_FACTOR")).toDouble(), 12);
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("PRECO")).toDouble(), 24);
    c().setValue(QStringLiteral("QTD"), 3);
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("QTD_TOTAL")).toDouble(), 36);
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("TOTAL")).toDouble(), 72);
    // A unit the article does not have: factor 1, the cost itself.
    c().setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("KG"));
    // The price is worked out again from the cost 2, not from the 24 shown before. The quantity
    // stays 3, so the total is 3 * 2 = 6.
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("QTD_FACTOR")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("PRECO")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(c().value(QStringLiteral("TOTAL")).toDouble(), 6);
    // Back to boxes before saving, because the cost check below needs the line at 72.
    c().setValue(QStringLiteral("UNIDADE_ID"), QStringLiteral("CX"));
    c().post();

    // The database sums what the grid shows: 3 boxes of 12 at 2.00.
    ASSERT_TRUE(ficha->AplicarPrecoCusto()) << shown();
    EXPECT_EQ(work(QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'KIT'")),
              QStringLiteral("72"));
    // Applying the cost must leave the card on the same composite, showing the new cost and with
    // its components still open.
    EXPECT_EQ(ficha->CodigoActual(), QStringLiteral("KIT"));
    EXPECT_DOUBLE_EQ(ficha->Compostos().value(QStringLiteral("PRECO_CUSTO")).toDouble(), 72);
    EXPECT_TRUE(c().active());
    EXPECT_EQ(c().recordCount(), 1);

    // No components: the procedure still runs and the cost stays.
    ASSERT_TRUE(ficha->LocateComposto(QStringLiteral("AGR")));
    EXPECT_TRUE(ficha->AplicarPrecoCusto()) << shown();
    EXPECT_EQ(ficha->CodigoActual(), QStringLiteral("AGR"));
    // An empty sum must not overwrite the 9 from the seed with zero.
    EXPECT_EQ(work(QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'AGR'")),
              QStringLiteral("9"));
    EXPECT_TRUE(c().active());
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

TEST_F(FichaCompostosTest, NewCompositeFromAnAggregateOrAnyCode) {
    ASSERT_TRUE(ficha->Open()) << shown();
    // AGR starts as type 2 and A'B as a plain article; both must end as type 1 and become the
    // current composite. The quote shows that the code survives as a value.
    for (const char* codigo : {"AGR", "A'B"}) {
        const QString code = QString::fromLatin1(codigo);
        ASSERT_TRUE(ficha->TornarComposto(code)) << codigo << shown();
        EXPECT_EQ(ficha->CodigoActual(), code);
        // The code is bound because A'B would end a quoted literal early.
        EXPECT_EQ(kvtest::scalar(dm->WorkDatabase(),
                                 QStringLiteral("SELECT TIPO_COMPOSTO FROM ARTIGOS WHERE CODIGO = :C"),
                                 {{"C", code}})
                      .toInt(),
                  1)
            << codigo;
    }
    // KIT from the seed plus the two just made.
    EXPECT_EQ(work(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS WHERE TIPO_COMPOSTO = 1")),
              QStringLiteral("3"));
    EXPECT_FALSE(ficha->LocateComposto(QStringLiteral("C1")));
}

TEST_F(FichaCompostosTest, RightsOnTheArticlesGuardEveryChange) {
    const QString refused = QStringLiteral("Opção não autorizada!");
    restrict(QStringLiteral("ACEDE = 0"));
    EXPECT_FALSE(ficha->Open());
    EXPECT_EQ(texts, QStringList{refused});

    // Access only: no new component, no new composite, no picker.
    restrict(QStringLiteral("ACEDE = 1"));
    texts.clear();
    ASSERT_TRUE(ficha->Open()) << shown();
    // A refused dataset action shows its message and then throws Abort, whereas TornarComposto
    // reports the refusal by returning false. Each gives one message, hence two in texts.
    EXPECT_THROW(c().append(), kv::Abort);
    EXPECT_FALSE(ficha->TornarComposto(QStringLiteral("C1")));
    EXPECT_EQ(work(QStringLiteral("SELECT TIPO_COMPOSTO FROM ARTIGOS WHERE CODIGO = 'C1'")),
              QStringLiteral("0"));
    EXPECT_EQ(texts, (QStringList{refused, refused}));

    // Creating but not changing or deleting; the picker asks for the create right too.
    restrict(QStringLiteral("ACEDE = 1, CRIA = 1"));
    texts.clear();
    // The card is still open from the step before, so only the composite has to be chosen.
    ASSERT_TRUE(ficha->LocateComposto(QStringLiteral("KIT")));
    escolha = QStringLiteral("C1");
    typed(QStringLiteral("TIJ"));
    EXPECT_EQ(c().value(QStringLiteral("CODIGO")).toString(), QStringLiteral("C1"));
    c().post();
    // The refusal must come before the delete question; otherwise that question would also appear
    // in texts.
    EXPECT_THROW(c().edit(), kv::Abort);
    EXPECT_THROW(c().deleteRecord(), kv::Abort);
    EXPECT_EQ(texts, (QStringList{refused, refused}));

    restrict(QStringLiteral("ACEDE = 1, ALTERA = 1, ELIMINA = 1"));
    texts.clear();
    c().edit();
    c().setValue(QStringLiteral("QTD"), 2);
    c().post();
    // Making a composite changes an existing article, so it passes with the change right and
    // without CRIA being granted.
    EXPECT_TRUE(ficha->TornarComposto(QStringLiteral("C1")));
    // TornarComposto made C1 the current composite, so KIT must be located again or its component
    // would not be the one deleted.
    ASSERT_TRUE(ficha->LocateComposto(QStringLiteral("KIT")));
    c().deleteRecord();
    EXPECT_EQ(work(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_COMPOSTOS")), QStringLiteral("0"));
    // Changing the quantity and making the composite ask nothing; only the delete does.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
}
