/*
 * Checks the barcode generators and the payment condition lookup against the company database that
 * SystemFixture provides. The barcode tests write a generator's settings and counter into
 * TAB_GERAL, ask for codes, then read the counter back, since the stored counter is what keeps
 * later codes distinct. Steps within a test build on each other: a later expectation relies on the
 * counter an earlier call left. The payment test inserts its conditions first and then resolves
 * due dates by row ID.
 */
#include "SystemFixture.h"
#include "core/common/engine/Ean.h"
#include "documents/engine/DocUtils.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>

using namespace kv::db;

namespace {
// Opens a read transaction of its own after the generator call, so it sees the stored counter. The
// row must exist, since the value is taken straight after q.next().
QString readCounter(Database& db, const char* column) {
    Transaction tr(db, TransactionOptions::reading());
    // A column name cannot be bound as a parameter, so it goes into the SQL text; pass fixed names
    // only.
    Query q(tr, QStringLiteral("SELECT %1 FROM TAB_GERAL WHERE FILIAL = ''").arg(QLatin1String(column)));
    q.execute();
    q.next();
    return q.value(0).toString();
}
} // namespace

TEST(DocUtilsDb, BarcodeGenerators) {
    kvtest::SystemFixture sys;
    Database& db = sys.company();
    kvtest::SystemFixture::exec(
        db, QStringLiteral(
                "UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_PREFIXO = NULL, BARCODE_CONTADOR = 42, "
                "CARTOES_CB_TIPO = 1, CARTOES_CB_PREFIXO = '560', CARTOES_CB_CONTADOR = 7, "
                "NUMSERIES_CB_TIPO = 0, NUMSERIES_CB_PREFIXO = 'SN', NUMSERIES_CB_SUFIXO = '-X', "
                "NUMSERIES_CB_TAMANHO = 6, NUMSERIES_CB_CONTADOR = 9 WHERE FILIAL = '';"));
    const QString ean13 = GerarCodigoBarrasArtigo(db, QString());
    // Without a prefix the body starts with 2111111, and counter 42 padded to five digits (00042)
    // completes the twelve digits before the check digit.
    EXPECT_EQ(ean13, kv::AddEANCheckDigit(QStringLiteral("211111100042")));
    // The article counter holds the next number to use: 42 went into the code, 43 is stored.
    EXPECT_EQ(readCounter(db, "BARCODE_CONTADOR"), QStringLiteral("43"));
    // Kind 1 gives the short form: 560 plus the counter padded to four digits (0007), then the
    // check digit, eight digits in all.
    EXPECT_EQ(GerarCodigoBarrasCartao(db, QString()), kv::AddEANCheckDigit(QStringLiteral("5600007")));
    // The serial number counter holds the last number used, unlike the article one: 9 is raised to
    // 10 first, then padded to six digits between prefix and suffix, with no check digit.
    EXPECT_EQ(GerarCodigoBarrasNumSerie(db, QString()), QStringLiteral("SN000010-X"));
    EXPECT_EQ(GerarCodigosBarrasNumSeries(db, QString(), 2), (QStringList{"SN000011-X", "SN000012-X"}));
    EXPECT_EQ(readCounter(db, "NUMSERIES_CB_CONTADOR"), QStringLiteral("12"));

    // A null kind switches a generator off and leaves its counter alone; so does an unknown branch.
    kvtest::SystemFixture::exec(
        db, QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = NULL WHERE FILIAL = '';"));
    EXPECT_EQ(GerarCodigoBarrasArtigo(db, QString()), QString());
    EXPECT_EQ(readCounter(db, "BARCODE_CONTADOR"), QStringLiteral("43"));
    // The card generator is still switched on in the settings above, so the empty answer comes
    // from the branch alone.
    EXPECT_EQ(GerarCodigoBarrasCartao(db, QStringLiteral("NORTE")), QString());
}

// Two threads draw 200 codes each from one counter, so taking a number and storing the next must
// act as one step across connections. If both read the same value, the set would end up smaller
// than 400.
TEST(DocUtilsDb, TwoConnectionsNeverGetTheSameCode) {
    kvtest::SystemFixture sys;
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = 0, BARCODE_CONTADOR = 0 WHERE FILIAL = '';"));
    QStringList codes[2];
    auto take = [&](int who) {
        // Each thread attaches its own connection to the same file, and writes only to its own
        // slot of codes, so the lists need no lock.
        Database db;
        db.attach(kvtest::localParams(sys.companyFile()));
        for (int i = 0; i < 200; ++i) codes[who] << GerarCodigoBarrasArtigo(db, QString());
    };
    std::thread a(take, 0), b(take, 1);
    a.join();
    b.join();
    // Filled only after both joins, when no thread writes to the lists any more. Equal codes
    // collapse into one entry, and a failed call would show up as an empty string.
    QSet<QString> all;
    for (const auto& list : codes)
        for (const QString& c : list) all.insert(c);
    EXPECT_EQ(all.size(), 400);
    EXPECT_FALSE(all.contains(QString()));
    // Starting at 0, exactly 400 means that no number was skipped either.
    EXPECT_EQ(readCounter(sys.company(), "BARCODE_CONTADOR"), QStringLiteral("400"));
}

TEST(DocUtilsDb, PaymentConditionsFromTheTable) {
    kvtest::SystemFixture sys;
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, CONDICAO, DIAS) "
                                      "VALUES (901, 'Fim do mês', 1, 0);"
                                      "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, CONDICAO, "
                                      "PRESTACOES_VENCIMENTO, PRESTACOES_NUMERO, "
                                      "PRESTACOES_DIAS) VALUES (902, 'Três prestações', 4, 30, 3, 30);"
                                      "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, CONDICAO, DIAS) "
                                      "VALUES (903, 'Estranha', 7, 5);"
                                      "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, CONDICAO, DIAS) "
                                      "VALUES (904, 'Sem condição', NULL, 5);"));
    TCondicoesPagamento cp(sys.company());
    const QDateTime d(QDate(2024, 1, 31), QTime(0, 0));
    EXPECT_EQ(cp.GetDataVencimento(d, 901), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 999)));
    // Condition 4 pays in instalments: the first falls 30 days after 1 January, and that date is
    // the one returned.
    EXPECT_EQ(cp.GetDataVencimento(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), 902),
              QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    // The list belongs to the latest lookup, so it has to be read before the next
    // GetDataVencimento call.
    EXPECT_EQ(cp.DatasVencimento().size(), 3);
    // Condition 7 is not a known kind, so the start date comes back unchanged, as it does for the
    // missing row 12345 below.
    EXPECT_EQ(cp.GetDataVencimento(d, 903), d);
    EXPECT_EQ(cp.GetDataVencimento(d, 904), d.addDays(5)); // no condition: after DIAS days
    EXPECT_TRUE(cp.DatasVencimento().isEmpty());
    EXPECT_EQ(cp.GetDataVencimento(d, 12345), d);
}

// A code that cannot be made says why and leaves the counter where it was; an empty
// answer without a reason still means the generator is off.
TEST(DocUtilsDb, BarcodeThatCannotBeMadeGivesTheReasonAndKeepsTheCounter) {
    kvtest::SystemFixture sys;
    Database& db = sys.company();
    struct Case {
        int tipo;
        const char* prefixo; // null: none
        qint64 contador;
        const char* body; // the code without its check digit; null: refused
    };
    // Kind 0 needs twelve digits before the check digit, kind 1 seven, and the counter gets what
    // the prefix leaves: five places after 5601234, so 99999 fits and 100000 is refused. A longer
    // prefix is cut to seven digits, as 56012345 shows. Letters, spaces and negative counters are
    // refused.
    const Case cases[] = {
        {0, "5601234", 99999, "560123499999"},
        {0, "5601234", 100000, nullptr},
        {0, nullptr, 99999, "211111199999"},
        {0, nullptr, 100000, nullptr},
        {0, "5", 2147483646, "502147483646"},
        {0, "56012345", 7, "560123400007"},
        {0, "AB1", 1, nullptr},
        {0, "56012 4", 1, nullptr},
        {0, "5601234", -1, nullptr},
        {1, "560", 9999, "5609999"},
        {1, "560", 10000, nullptr},
        {1, "56A", 1, nullptr},
    };
    for (const Case& c : cases) {
        // Sets kind, prefix and counter together, so no case inherits anything from the one
        // before.
        kvtest::SystemFixture::exec(
            db, QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = %1, BARCODE_PREFIXO = %2, "
                               "BARCODE_CONTADOR = %3 WHERE FILIAL = '';")
                    .arg(c.tipo)
                    .arg(c.prefixo ? QStringLiteral("'%1'").arg(c.prefixo) : "NULL")
                    .arg(c.contador));
        // Starts non-empty to prove that a successful call clears an old reason.
        QString reason = "stale";
        const QString code = GerarCodigoBarrasArtigo(db, QString(), &reason);
        const QString what = QStringLiteral("%1 %2 %3").arg(c.tipo).arg(c.prefixo).arg(c.contador);
        if (c.body) {
            EXPECT_EQ(code, kv::AddEANCheckDigit(QString::fromLatin1(c.body))) << what.toStdString();
            EXPECT_TRUE(reason.isEmpty()) << what.toStdString();
            EXPECT_EQ(readCounter(db, "BARCODE_CONTADOR").toLongLong(), c.contador + 1) << what.toStdString();
        } else {
            EXPECT_EQ(code, QString()) << what.toStdString();
            EXPECT_FALSE(reason.isEmpty()) << what.toStdString();
            EXPECT_EQ(readCounter(db, "BARCODE_CONTADOR").toLongLong(), c.contador) << what.toStdString();
        }
    }
    // The same for the serial numbers, which stop at the first code that cannot be made.
    kvtest::SystemFixture::exec(
        db, QStringLiteral("UPDATE TAB_GERAL SET NUMSERIES_CB_TIPO = 2, "
                           "NUMSERIES_CB_PREFIXO = 'X1', NUMSERIES_CB_CONTADOR = 5 WHERE FILIAL = '';"));
    QString reason;
    // The failure falls on the first of the three codes, so the list is empty and the counter
    // stays at 5.
    EXPECT_EQ(GerarCodigosBarrasNumSeries(db, QString(), 3, &reason), QStringList());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(readCounter(db, "NUMSERIES_CB_CONTADOR"), QStringLiteral("5"));

    // Switched off: no code and no reason.
    kvtest::SystemFixture::exec(
        db, QStringLiteral("UPDATE TAB_GERAL SET BARCODE_TIPO = NULL WHERE FILIAL = '';"));
    reason = "stale";
    EXPECT_EQ(GerarCodigoBarrasArtigo(db, QString(), &reason), QString());
    EXPECT_TRUE(reason.isEmpty());
}
