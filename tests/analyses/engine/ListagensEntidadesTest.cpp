// What the entity listings decide without a window: the articles list's select, the
// user fields' captions, the insurance rows' style, and the bar-code generation over the
// database (codes written once, never twice, never onto a code in use).
#include "SharedInstallation.h"
#include "SystemFixture.h"

#include "analyses/AnalysesSql.h"
#include "analyses/listings/engine/CodigosBarrasListagem.h"
#include "analyses/listings/engine/ListagensEntidades.h"
#include "core/common/engine/Ean.h"
#include "documents/engine/DocUtils.h"
#include "platform/db/Database.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;

namespace {

// UnpreparedStatements gives back the statements that failed to prepare and counts through its
// last argument those it prepared, so a failure shows the statements themselves.
TEST(Listagens, EveryAnalysesStatementPreparesOnANewCompany) {
    kvtest::SystemFixture& f = kvtest::sharedInstallation(); // only read
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, AnalysesStatements(), prepared), QStringList());
    // The lower bound keeps the check above from passing on nothing: an empty statement list would
    // also give an empty list of failures.
    EXPECT_GE(prepared, 12);
}

TEST(Listagens, TheArticlesListReadsStockOnlyWhenTheCompanyAsks) {
    // Two kinds of empty setting are tried: a null that still has the type int, and a QVariant
    // with no type at all. Both must choose the list without stock, as 0 does; of the four values,
    // 1 alone chooses the stock query.
    const struct {
        QVariant definicao;
        const char* query;
    } casos[] = {{1, "LISTAGEM_ARTIGOS_STOCK"},
                 {0, "LISTAGEM_ARTIGOS"},
                 {QVariant(QMetaType::fromType<int>()), "LISTAGEM_ARTIGOS"},
                 {QVariant(), "LISTAGEM_ARTIGOS"}};
    for (const auto& c : casos)
        EXPECT_EQ(QueryListagemArtigos(c.definicao), QString::fromLatin1(c.query))
            << c.definicao.toString().toStdString();
}

// The setting's name without its A_ gives the field, and its text the caption. A field ending in T
// also captions its NOME_ companion: A_USER2T with "Tipo de Obra" gives USER2T that text and
// NOME_USER2T "NOME de Tipo de Obra". Texts that are empty or just spaces give no caption, and
// neither does USER7C, although USER6C does.
TEST(Listagens, UserFieldCaptionsComeFromNonEmptySettings) {
    const struct {
        const char* definicao;
        const char* valor;
        QHash<QString, QString> legendas;
    } casos[] = {
        {"A_USER2T", "Tipo de Obra", {{"USER2T", "Tipo de Obra"}, {"NOME_USER2T", "NOME de Tipo de Obra"}}},
        {"A_USER2T", "", {}},
        {"A_USER2T", "   ", {}},
        {"A_USER3N", "Área", {{"USER3N", QString::fromUtf8("Área")}}},
        {"A_USER1D", "Entrega", {{"USER1D", "Entrega"}}},
        {"A_USER6C", "Cor", {{"USER6C", "Cor"}}},
        {"A_USER7C", "Fora", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.definicao);
        EXPECT_EQ(LegendasCamposUtilizador({{QString::fromLatin1(c.definicao), QString::fromUtf8(c.valor)}}),
                  c.legendas);
    }
    // A setting that is there with a null value counts as empty too, and must not leave a blank
    // caption behind.
    EXPECT_TRUE(LegendasCamposUtilizador(QHash<QString, QVariant>{{"A_USER1T", QVariant()}}).isEmpty());
}

// Nulls count as not set: two nulls give no style, and a null expiry beside an alert of 1 is still
// red. The pair 1 and 1 is the one that fixes the precedence.
TEST(Listagens, AnAlertWinsOverAnExpiryInTheInsuranceList) {
    const QVariant nulo;
    const struct {
        QVariant vencido, alerta;
        const char* estilo;
    } casos[] = {{1, 0, "cxStyleRealce"}, {0, 1, "cxStyleVermelho"},   {1, 1, "cxStyleVermelho"}, {0, 0, ""},
                 {nulo, nulo, ""},        {nulo, 1, "cxStyleVermelho"}};
    for (const auto& c : casos)
        EXPECT_EQ(EstiloSeguro(c.vencido, c.alerta), QString::fromLatin1(c.estilo))
            << c.vencido.toString().toStdString() << "/" << c.alerta.toString().toStdString();
}

// ---- bar codes over a company

struct CodigosBarras : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so each has an installation of its own
    // and may change articles and counter freely, unlike the shared installation above, which is
    // just read.
    kvtest::SystemFixture sys;
    db::Database& db() { return sys.company(); }
    void exec(const QString& sql) { kvtest::SystemFixture::exec(db(), sql); }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
    // The column number goes into the field name, so coluna 2 reads CODIGO_BARRAS2. Compared with
    // QString(), a NULL code and an empty one come out equal, since Qt's == does not tell a null
    // string from an empty one.
    QString codigo(const char* artigo, int coluna = 1) {
        return valor(QStringLiteral("SELECT CODIGO_BARRAS%1 FROM ARTIGOS WHERE CODIGO = '%2'")
                         .arg(coluna)
                         .arg(QLatin1String(artigo)))
            .toString();
    }
    // Four of the six articles lack a first code: A1, A3 and A6 are inserted without the column,
    // and A4 holds an empty string. A2 has a full EAN-13 and A5 has 'ABC', which is no EAN but
    // still counts as a code and must stay.
    void SetUp() override {
        // EAN-13 from the in-store prefix; the next three counter values give these codes.
        exec(QStringLiteral(
            "UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = '560', "
            "BARCODE_CONTADOR = 100 WHERE FILIAL = '';"
            "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (1, 'A1', 'Cimento');"
            "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CODIGO_BARRAS1) VALUES (2, 'A2', 'Areia', "
            "'5601234567892');"
            "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (3, 'A3', 'Tijolo');"
            "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CODIGO_BARRAS1) VALUES (4, 'A4', 'Cal', '');"
            "INSERT INTO ARTIGOS (ID, CODIGO, NOME, CODIGO_BARRAS1) VALUES (5, 'A5', 'Gesso', "
            "'ABC');"
            "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (6, 'A6', 'Brita');"));
    }
    // Gives the code expected for a counter value under the prefix 560 and the length 13. The
    // expectations thus say which counter value an article took, without spelling out the digits.
    static QString ean(qint64 contador) {
        qint64 c = contador;
        return MakeEANCode(QStringLiteral("560"), c, 13);
    }
};

TEST_F(CodigosBarras, EveryArticleWithoutACodeTakesOneCounterValue) {
    const TResultadoCodigosBarras r =
        GerarCodigosBarras(db(), QString(), 1, {"A1", "A2", "A3", "A4", "A5", "A6"});
    EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    // A1, A3, A4 and A6 get codes, so the counter goes from 100 to 104.
    EXPECT_EQ(r.gerados, 4);
    // Four counter values, in the articles' order; codes already there stay.
    EXPECT_EQ(valor(QStringLiteral("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''")).toInt(), 104);
    const struct {
        const char* artigo;
        QString codigo;
    } casos[] = {{"A1", ean(100)}, {"A2", "5601234567892"}, {"A3", ean(101)},
                 {"A4", ean(102)}, {"A5", "ABC"},           {"A6", ean(103)}};
    for (const auto& c : casos) {
        EXPECT_EQ(codigo(c.artigo), c.codigo) << c.artigo;
        // The length test leaves out A5, whose 'ABC' has no check digit.
        if (c.codigo.size() == 13) {
            // The last digit must follow from the first twelve. For A2, 560123456789 weighted 1
            // and 3 in turn gives 25 + 3 x 31 = 118, and 2 more reach 120, hence the final 2.
            EXPECT_EQ(AddEANCheckDigit(c.codigo.left(12)), c.codigo) << c.artigo;
        }
    }
    // Column 1 was asked for, so the second code of the articles must be untouched.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO_BARRAS2 IS NOT NULL")).toInt(),
              0);
    // Run again: nothing left without a code, no counter value spent.
    EXPECT_EQ(GerarCodigosBarras(db(), QString(), 1, {"A1", "A2", "A3", "A4", "A5", "A6"}).gerados, 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''")).toInt(), 104);
}

TEST_F(CodigosBarras, ACancelKeepsWhatWasDone) {
    // The run goes on while the callback returns true. At 2 articles done it returns false, so A1
    // and A3 keep their codes and A4 and A6 are not reached.
    const TResultadoCodigosBarras r = GerarCodigosBarras(db(), QString(), 1, {"A1", "A3", "A4", "A6"},
                                                         [](int feitos) { return feitos < 2; });
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.gerados, 2);
    EXPECT_EQ(codigo("A1"), ean(100));
    EXPECT_EQ(codigo("A3"), ean(101));
    EXPECT_EQ(codigo("A4"), QString());
    // Just the two values used are spent, so a later run would carry on at 102 with no gap.
    EXPECT_EQ(valor(QStringLiteral("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''")).toInt(), 102);
}

TEST_F(CodigosBarras, ACodeInUseOnAReferenceOrAnArticleIsSkipped) {
    // The next value is on a reference's third code, the one after on an article's second.
    exec(QStringLiteral("INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, CODIGO_BARRAS3) VALUES "
                        "(1, 'A2', 'M', 'AZ', '%1');"
                        "UPDATE ARTIGOS SET CODIGO_BARRAS2 = '%2' WHERE CODIGO = 'A5';")
             .arg(ean(100), ean(101)));
    // Column 1 is being filled, yet codes in other columns and in ARTIGOS_GRELHAS block a value as
    // well. A1 finds 100 and 101 taken and gets 102, and A3 follows with 103. The two skipped
    // values do not count in gerados.
    const TResultadoCodigosBarras r = GerarCodigosBarras(db(), QString(), 1, {"A1", "A3"});
    EXPECT_EQ(r.gerados, 2);
    EXPECT_EQ(codigo("A1"), ean(102));
    EXPECT_EQ(codigo("A3"), ean(103));
}

TEST_F(CodigosBarras, WithEveryCodeTakenTheArticleStaysWithoutOneAfterElevenTries) {
    // The eleven references hold the codes of the counter values 100 to 110. In the statement %1
    // fills both ID and HOR, so the rows differ as M1 to M11.
    QString sql;
    for (int i = 0; i < 11; ++i)
        sql += QStringLiteral("INSERT INTO ARTIGOS_GRELHAS (ID, CODIGO, HOR, VER, CODIGO_BARRAS1) VALUES "
                              "(%1, 'A2', 'M%1', 'AZ', '%2');")
                   .arg(i + 1)
                   .arg(ean(100 + i));
    exec(sql);
    const TResultadoCodigosBarras r = GerarCodigosBarras(db(), QString(), 1, {"A1", "A3"});
    // A1 uses up its eleven tries on 100 to 110 and is counted in semCodigoLivre; the run still
    // goes on to the next article. The values tried stay spent, which is why A3 starts at 111 and
    // succeeds at once.
    EXPECT_EQ(r.semCodigoLivre, 1);
    EXPECT_EQ(r.gerados, 1);
    EXPECT_EQ(codigo("A1"), QString());
    EXPECT_EQ(codigo("A3"), ean(111));
}

TEST_F(CodigosBarras, ACodeThatCannotBeMadeStopsTheRunAndWritesNothingOfItsUnit) {
    // With comRazao false the exact message is compared; with true it is enough that there is a
    // message.
    const struct {
        const char* definicao;
        bool comRazao;
    } casos[] = {{"BARCODE_TIPO = NULL", false}, {"BARCODE_PREFIXO = 'X1'", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.definicao);
        exec(QStringLiteral("UPDATE TAB_GERAL SET %1 WHERE FILIAL = '';").arg(QLatin1String(c.definicao)));
        // Column 2 is filled here because no article has a code there after SetUp, so a count of
        // zero below proves that nothing was written.
        const TResultadoCodigosBarras r = GerarCodigosBarras(db(), QString(), 2, {"A1", "A3"});
        EXPECT_EQ(r.gerados, 0);
        EXPECT_FALSE(r.erro.isEmpty());
        if (!c.comRazao) {
            EXPECT_EQ(r.erro, QString::fromUtf8("Não está definido o tipo de código de barras dos artigos."));
        }
        EXPECT_EQ(
            valor(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO_BARRAS2 IS NOT NULL")).toInt(),
            0);
        // The counter must be back at, or still on, 100: a value may not be spent for a code that
        // was not written.
        EXPECT_EQ(valor(QStringLiteral("SELECT BARCODE_CONTADOR FROM TAB_GERAL WHERE FILIAL = ''")).toInt(),
                  100);
        // Both settings are put back so that the second case fails for its prefix alone, and not
        // for the NULL type left by the first.
        exec(QStringLiteral(
            "UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = '560' WHERE FILIAL = '';"));
    }
}

TEST_F(CodigosBarras, TwoSessionsAtOnceNeverWriteACodeTwice) {
    QString sql;
    QStringList artigos;
    // IDs 100 to 399 and codes B100 to B399 stay clear of the six articles of SetUp, and LIKE 'B%'
    // below picks out exactly these.
    for (int i = 0; i < 300; ++i) {
        sql += QStringLiteral("INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (%1, 'B%1', 'Artigo %1');")
                   .arg(100 + i);
        artigos << QStringLiteral("B%1").arg(100 + i);
    }
    exec(sql);
    int gerados[2] = {0, 0};
    QString erros[2];
    auto gerar = [&](int quem) {
        // Each thread opens its own connection to the same company file, which makes them two real
        // sessions whose transactions can collide.
        db::Database d;
        d.attach(kvtest::localParams(sys.companyFile()));
        // The second is given the list backwards: the two still meet on every row, and
        // neither waits for the other in a circle.
        QStringList lista = artigos;
        if (quem == 1) std::reverse(lista.begin(), lista.end());
        const TResultadoCodigosBarras r = GerarCodigosBarras(d, QString(), 1, lista);
        gerados[quem] = r.gerados;
        erros[quem] = r.erro;
    };
    // Each thread writes its own slot of gerados and erros, and the slots are read after both
    // joins, so they need no lock.
    std::thread a(gerar, 0), b(gerar, 1);
    a.join();
    b.join();
    EXPECT_TRUE(erros[0].isEmpty()) << erros[0].toStdString();
    EXPECT_TRUE(erros[1].isEmpty()) << erros[1].toStdString();
    // How the work is split depends on timing, so the sum is checked: an article coded by both
    // sessions would push it above 300.
    EXPECT_EQ(gerados[0] + gerados[1], 300);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ARTIGOS WHERE CODIGO LIKE 'B%' AND "
                                   "COALESCE(CODIGO_BARRAS1, '') = ''"))
                  .toInt(),
              0);
    // COUNT(DISTINCT) leaves out NULLs and counts a repeated code once, so 300 means that the 300
    // articles hold 300 different codes.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(DISTINCT CODIGO_BARRAS1) FROM ARTIGOS WHERE CODIGO LIKE 'B%'"))
            .toInt(),
        300);
}

} // namespace
