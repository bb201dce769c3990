/*
 * Runs the VAT rate change on a company filled with a few known rates, articles, prices and
 * settings, and compares the database before and after. The fixture loads its script and logs in,
 * run() performs one change and keeps its log, and the query helpers turn tables into lines of
 * text that can be compared whole. open() has to come first in a test, as it loads the data the
 * other helpers read. The tests cover moved references, recomputed prices, a repeated run, an old
 * rate that is missing, rollback on failure, user rights and rounding.
 */
#include "masterdata/tables/engine/ActualizarIVA.h"
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>
#include <memory>

using namespace kv;
using R = TActualizarIVA::TResultado;

namespace {

// Rates of two regions sharing 21 (the Azores also have a 23 of their own) and a 6.
// A1 sells VAT-inclusive and buys net at 21; A2 is an Azores article; A3 is at 6; A4
// sells net and buys VAT-inclusive. The settings sell inclusive and buy and ship net.
const QString kDados = QStringLiteral(
    "DELETE FROM TAB_IVAS;\n"
    "ALTER SEQUENCE GEN_TAB_IVAS_ID RESTART WITH 200;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (101, 'NORMAL', 21, 0, 'PT', "
    "2);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (102, 'NORMAL INC', 21, 1, "
    "'PT', "
    "2);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (103, 'ACORES', 21, 0, "
    "'PT-AC', "
    "2);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (104, 'ACORES INC', 21, 1, "
    "'PT-AC', 2);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (105, 'ACORES 23', 23, 0, "
    "'PT-AC', 2);\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (106, 'REDUZIDA', 6, 0, "
    "'PT', 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 102, IVA_COMPRA_ID = 101, IVA_PORTES_ID = 101, IVA_ISENTO_ID = "
    "106;\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Tubo', 102, 101);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A2', 'Caixa', 104, 103);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A3', 'Livro', 106, 106);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A4', 'Cola', 101, 102);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_VENDA2, PRECO_CUSTO, PRECO_COMPRA) "
    "  VALUES ('A1', 12.10, 24.20, 10, 8);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_VENDA2, PRECO_CUSTO, PRECO_COMPRA) "
    "  VALUES ('A2', 12.10, 24.20, 12.10, 12.10);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_VENDA2, PRECO_CUSTO, PRECO_COMPRA) "
    "  VALUES ('A3', 12.10, 24.20, 12.10, 12.10);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_VENDA2, PRECO_CUSTO, PRECO_COMPRA) "
    "  VALUES ('A4', 10, 20, 12.10, 24.20);\n");

// Used both for the login and for the grants, so that the rights given in
// NeedsAccessAndChangeRights reach the user who is logged in.
constexpr int kUserId = 50;

struct ActualizarIVATest : kvtest::CompanyFixture {
    ActualizarIVATest() { answer = kv::AnswerYes; }

    // The fixture's data and `extra` (the test's own script), then the company opened
    // by the administrator.
    void open(const QString& extra = {}) {
        // `extra` runs after the fixture's own rows are in, so a test can update them or add
        // triggers that do not disturb the loading.
        ASSERT_NO_FATAL_FAILURE(openCompany(kDados + extra));
        logIn(kUserId, QStringLiteral("RUI"), true);
        // Messages from opening and logging in are dropped, so that `texts` and `kinds` hold only
        // what the run itself shows.
        texts.clear();
        kinds.clear();
    }

    // Each run uses a new TActualizarIVA, and its log is copied out before the object goes,
    // whatever the result, so failed runs can be examined too. The fixed text "23" suits these
    // tests because each of them passes 23 as `novo`.
    R run(double antigo, double novo, bool precos) {
        TActualizarIVA iva(*dm);
        const R r = iva.Executar(antigo, novo, precos, QStringLiteral("23"));
        log = iva.Log();
        return r;
    }

    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(dm->WorkDatabase(), sql, params);
    }
    // One line per row of the query, its columns joined by blanks.
    QStringList rows(const QString& sql) {
        QStringList out;
        // A transaction of its own for each call, begun after the run, so the lines show what the
        // run left committed.
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, sql);
        q.execute();
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.columnCount(); ++i)
                cols << (q.isNull(i) ? QStringLiteral("-") : q.value(i).toString());
            out << cols.join(QLatin1Char(' '));
        }
        return out;
    }
    QStringList taxas() {
        return rows(
            QStringLiteral("SELECT ID, TAXA, INCLUIDO, REGIAO, TIPO, DESIGNACAO FROM TAB_IVAS ORDER BY ID"));
    }
    // Prices and VAT references of the articles (references by rate and inclusion).
    QStringList artigos() {
        // References are shown by rate, inclusion and region because the IDs of new rates come
        // from a sequence. The LEFT JOINs keep an article whose reference is null or matches no
        // rate; it shows "-" there instead of dropping out of the list.
        return rows(QStringLiteral(
            "SELECT A.CODIGO, P.PRECO_VENDA1, P.PRECO_VENDA2, P.PRECO_CUSTO, P.PRECO_COMPRA, "
            "CAST(V.TAXA AS INTEGER) || '/' || V.INCLUIDO || '/' || V.REGIAO, CAST(C.TAXA AS INTEGER) || '/' "
            "|| C.INCLUIDO || '/' || C.REGIAO "
            "FROM ARTIGOS A JOIN ARTIGOS_PRECOS P ON P.CODIGO = A.CODIGO "
            "LEFT JOIN TAB_IVAS V ON V.ID = A.IVA_VENDA_ID LEFT JOIN TAB_IVAS C ON C.ID = A.IVA_COMPRA_ID "
            "ORDER BY A.CODIGO"));
    }
    // The references of the settings for sale, purchase, IVA_PORTES_ID and IVA_ISENTO_ID, in that
    // order. With the fixture's data the line is "21/1 21/0 21/0 6/0".
    QStringList definicoes() {
        return rows(QStringLiteral(
            "SELECT CAST(V.TAXA AS INTEGER) || '/' || V.INCLUIDO, CAST(C.TAXA AS INTEGER) || '/' || "
            "C.INCLUIDO, CAST(P.TAXA AS INTEGER) || '/' || P.INCLUIDO, "
            "CAST(I.TAXA AS INTEGER) || '/' || I.INCLUIDO FROM TAB_GERAL G LEFT JOIN TAB_IVAS V ON V.ID = "
            "G.IVA_VENDA_ID "
            "LEFT JOIN TAB_IVAS C ON C.ID = G.IVA_COMPRA_ID LEFT JOIN TAB_IVAS P ON P.ID = G.IVA_PORTES_ID "
            "LEFT JOIN TAB_IVAS I ON I.ID = G.IVA_ISENTO_ID"));
    }
    // Everything a run may touch, in one list: equal lists before and after mean that no rate,
    // price or reference has changed.
    QStringList estado() { return taxas() + artigos() + definicoes(); }

    QStringList log;
};

// Each line holds the code, the two sale prices, cost and purchase price, then the sale and the
// purchase rate. Trailing zeros are gone, so 12.10 reads 12.1.
const QStringList kArtigosAntes{"A1 12.1 24.2 10 8 21/1/PT 21/0/PT",
                                "A2 12.1 24.2 12.1 12.1 21/1/PT-AC 21/0/PT-AC",
                                "A3 12.1 24.2 12.1 12.1 6/0/PT 6/0/PT", "A4 10 20 12.1 24.2 21/0/PT 21/1/PT"};

} // namespace

// 21 to 23 with prices: VAT-inclusive prices under the old rate are recomputed, net
// ones kept; every reference of the region moves to the new row of its inclusion; the
// Azores' rows, articles and own 23 are left alone.
TEST_F(ActualizarIVATest, PricesAndReferencesOfTheRegionMoveToTheNewRate) {
    open();
    // Checks the starting point first, so that a mistake in the script is not taken for a fault of
    // the run.
    ASSERT_EQ(artigos(), kArtigosAntes);
    ASSERT_EQ(run(21, 23, true), R::Concluida) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // An inclusive price keeps its net value: 12.10 / 1.21 × 1.23 = 12.30, and 24.20 becomes
    // 24.60. The sale reference governs the two sale prices, the purchase reference cost and
    // purchase price. So A1 changes in its sale prices only, and A4, which sells net and buys
    // inclusive, in the other two.
    EXPECT_EQ(
        artigos(),
        QStringList({"A1 12.3 24.6 10 8 23/1/PT 23/0/PT", "A2 12.1 24.2 12.1 12.1 21/1/PT-AC 21/0/PT-AC",
                     "A3 12.1 24.2 12.1 12.1 6/0/PT 6/0/PT", "A4 10 20 12.3 24.6 23/0/PT 23/1/PT"}));
    EXPECT_EQ(definicoes(), QStringList({"23/1 23/0 23/0 6/0"}));
    // The sequence restarts at 200, above the fixture's 101 to 106, so ordering by ID puts added
    // rates after the first six.
    const QStringList novas = taxas().mid(6);
    // The old rows stay as they were. Row 105 already has 23 net, but for PT-AC, so it does not
    // spare PT a row of its own.
    EXPECT_EQ(taxas().mid(0, 6), QStringList({"101 21 0 PT 2 NORMAL", "102 21 1 PT 2 NORMAL INC",
                                              "103 21 0 PT-AC 2 ACORES", "104 21 1 PT-AC 2 ACORES INC",
                                              "105 23 0 PT-AC 2 ACORES 23", "106 6 0 PT 0 REDUZIDA"}));
    ASSERT_EQ(novas.size(), 2);
    // Compared by ending, which leaves out the generated ID.
    EXPECT_TRUE(novas[0].endsWith(" 23 0 PT 2 IVA A 23% NOR")) << novas[0].toStdString();
    EXPECT_TRUE(novas[1].endsWith(" 23 1 PT 2 IVA A 23% NOR INCLUIDO")) << novas[1].toStdString();

    // One opening line, four step titles each followed by a blank line, and one closing line make
    // ten. The assertion also guards the indexing below.
    ASSERT_EQ(log.size(), 10) << log.join('|').toStdString();
    EXPECT_TRUE(log[0].startsWith("Inicio do actualização do IVA: "));
    EXPECT_EQ(
        log.mid(1, 8),
        QStringList({"Criação da nova taxa de IVA.", "", "Actualização da preços da tabela de artigos.", "",
                     "Actualização da tabela de artigos.", "", "Actualização da definições gerais.", ""}));
    EXPECT_TRUE(log[9].startsWith("Conclusão da actualização do IVA: "));

    // Again: the new rows are updated, not added, and nothing else moves.
    const QStringList depois = estado();
    // The old 21 rows still exist, so the rate is found again, but no PT article refers to them
    // any more. Prices are therefore not raised twice: a second pass over 12.30 would have given
    // 12.50.
    ASSERT_EQ(run(21, 23, true), R::Concluida) << shown();
    EXPECT_EQ(estado(), depois);
}

// Without prices (No to the question) the rates, articles and settings still move.
TEST_F(ActualizarIVATest, WithoutPricesOnlyTheReferencesMove) {
    open();
    ASSERT_EQ(run(21, 23, false), R::Concluida) << shown();
    EXPECT_EQ(
        artigos(),
        QStringList({"A1 12.1 24.2 10 8 23/1/PT 23/0/PT", "A2 12.1 24.2 12.1 12.1 21/1/PT-AC 21/0/PT-AC",
                     "A3 12.1 24.2 12.1 12.1 6/0/PT 6/0/PT", "A4 10 20 12.1 24.2 23/0/PT 23/1/PT"}));
    EXPECT_EQ(definicoes(), QStringList({"23/1 23/0 23/0 6/0"}));
    // A step that is not run must not be announced in the log either.
    EXPECT_FALSE(log.contains("Actualização da preços da tabela de artigos."));
}

// An old row with no inclusion set counts as net: its articles are not left without a rate.
TEST_F(ActualizarIVATest, AnOldRowWithoutInclusionMovesToTheNetRow) {
    // Row 107 is a second PT rate of 21 beside the net 101, and A3 is made to sell under it.
    open(QStringLiteral("INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, REGIAO, TIPO) VALUES (107, "
                        "'SEM', 21, NULL, 'PT', 2);\n"
                        "UPDATE ARTIGOS SET IVA_VENDA_ID = 107 WHERE CODIGO = 'A3';\n"));
    ASSERT_EQ(run(21, 23, false), R::Concluida) << shown();
    // Index 2 is A3, third by code. Its sale reference goes to the net 23, while its purchase
    // reference, at 6, stays.
    EXPECT_EQ(artigos().value(2), "A3 12.1 24.2 12.1 12.1 23/0/PT 6/0/PT");
}

TEST_F(ActualizarIVATest, UnknownOldRateChangesNothing) {
    open();
    const QStringList antes = estado();
    // No rate of 19 exists. The run must stop before it adds the 23 rows, and it reports the
    // reason in its log and result, not in a message box.
    ASSERT_EQ(run(19, 23, true), R::TaxaAntigaNaoEncontrada);
    EXPECT_EQ(log.last(), "Não foi encontrada a taxa de IVA antiga.");
    EXPECT_EQ(estado(), antes);
    EXPECT_TRUE(texts.isEmpty()) << shown();
}

// A statement refused in the last step: nothing of the run stays, the user reads the
// database's reason and the log does not conclude.
TEST_F(ActualizarIVATest, AFailureRollsEverythingBackAndIsShown) {
    // The trigger objects only when IVA_PORTES_ID changes, and it is created after the fixture's
    // own update of that column. The exception is committed first because the trigger refers to
    // it, and SET TERM lets the body contain semicolons.
    open(QStringLiteral(
        "CREATE EXCEPTION E_TESTE_IVA 'Definições bloqueadas';\n"
        "COMMIT;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER TAB_GERAL_TESTE FOR TAB_GERAL ACTIVE BEFORE UPDATE POSITION 5 AS\n"
        "BEGIN\n"
        "  IF (NEW.IVA_PORTES_ID IS DISTINCT FROM OLD.IVA_PORTES_ID) THEN EXCEPTION E_TESTE_IVA;\n"
        "END^\n"
        "SET TERM ; ^\n"));
    const QStringList antes = estado();
    ASSERT_EQ(run(21, 23, true), R::Erro);
    // The settings come last, after rates, prices and articles, so an unchanged state shows that
    // those earlier steps were undone too.
    EXPECT_EQ(estado(), antes);
    // Exactly one message is expected; asserting it here also guards the reading of texts[0]
    // below.
    ASSERT_EQ(kinds, QList<MessageKind>({MessageKind::ErrorRetry}));
    EXPECT_TRUE(texts[0].startsWith("Ocorreu um erro ao processar actualização das tabelas.")) << shown();
    EXPECT_TRUE(texts[0].contains("Definições bloqueadas")) << shown();
    EXPECT_FALSE(log.last().startsWith("Conclusão")) << log.join('|').toStdString();
}

// The change needs both the access and the change right on the reference tables.
TEST_F(ActualizarIVATest, NeedsAccessAndChangeRights) {
    open();
    // open() logs in with full access, which has to be taken away before the granted rights can
    // decide anything.
    dm->UserAcessoTotal = false;
    const QStringList antes = estado();
    struct Caso {
        const char* direitos;
        R esperado;
    };
    // The permitted case stands last because it changes the data, while the refused ones are
    // compared with the state taken before the loop.
    for (const Caso& c :
         {Caso{"ACEDE = 0, ALTERA = 0", R::NaoAutorizada}, Caso{"ACEDE = 1, ALTERA = 0", R::NaoAutorizada},
          Caso{"ACEDE = 0, ALTERA = 1", R::NaoAutorizada}, Caso{"ACEDE = 1, ALTERA = 1", R::Concluida}}) {
        SCOPED_TRACE(c.direitos);
        texts.clear();
        // The other four rights are granted in each case, which shows that none of them makes up
        // for a missing ACEDE or ALTERA.
        grant(kUserId, kMenuActualizarIVA,
              QStringLiteral("CRIA = 1, ELIMINA = 1, IMPRIME = 1, EXPORTA = 1, ") +
                  QLatin1String(c.direitos));
        EXPECT_EQ(run(21, 23, false), c.esperado);
        if (c.esperado == R::NaoAutorizada) {
            EXPECT_EQ(texts, QStringList({"Opção não autorizada!"}));
            EXPECT_EQ(estado(), antes);
        }
    }
    // The one permitted run must really have changed something; otherwise the comparisons above
    // would prove little.
    EXPECT_NE(estado(), antes);
}

// The company's price decimals round the new prices; none set means 2.
struct ActualizarIVADecimais : ActualizarIVATest,
                               ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(ActualizarIVADecimais, RoundsToThePriceDecimals) {
    // The first parameter goes into the script as SQL text, which is how NULL can be set as well
    // as a number. A1's inclusive sale price is lowered to 10 so that the new price has digits to
    // round.
    open(QStringLiteral("UPDATE TAB_GERAL SET A_DECIMAIS_PRECO = %1;\n"
                        "UPDATE ARTIGOS_PRECOS SET PRECO_VENDA1 = 10 WHERE CODIGO = 'A1';\n")
             .arg(QLatin1String(GetParam().first)));
    ASSERT_EQ(run(21, 23, true), R::Concluida) << shown();
    EXPECT_EQ(value("SELECT PRECO_VENDA1 FROM ARTIGOS_PRECOS WHERE CODIGO = 'A1'").toString(),
              QLatin1String(GetParam().second));
}

// 10 / 1.21 × 1.23 = 10.16528…, which gives 10.17 with the default of two decimals, 10.165 with
// three and 10 with none. A setting of 0 is thus kept apart from NULL.
INSTANTIATE_TEST_SUITE_P(Casas, ActualizarIVADecimais,
                         ::testing::Values(std::pair{"NULL", "10.17"}, std::pair{"3", "10.165"},
                                           std::pair{"0", "10"}));
