// Banks, accounts and their movements without a window: the database keeps every
// balance whatever writes a movement (typed, moved, copied, deleted, two users at once),
// the register's reads and operations, and the records' rules.
#include "invoicing/engine/Bancos.h"
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/BankCheques.h"
#include "invoicing/engine/BankMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "platform/db/UnitOfWork.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

using namespace kv;

namespace {

// Every row of a statement with bound values, committed.
QList<QVariantList> BkRows(db::Database& base, const QString& sql, const QVariantMap& params = {}) {
    // A writing transaction even for a plain select, because inserts with RETURNING come through
    // here too.
    db::Transaction tr(base, db::TransactionOptions::writing());
    db::Query q(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QList<QVariantList> out;
    const auto linha = [&] {
        QVariantList l;
        for (int c = 0; c < q.columnCount(); ++c) l << q.value(c);
        out << l;
    };
    // A RETURNING row comes with the execution; a select's rows one by one.
    if (!q.isOpen()) {
        // A statement that opens no cursor gives at most one row; one that returns nothing, such
        // as the EXECUTE BLOCK further down, leaves the list empty.
        if (q.hasRow()) linha();
    } else {
        while (q.next()) linha();
    }
    // The cursor is closed before its transaction ends; the values are already copied into the
    // list.
    q.close();
    tr.commit();
    return out;
}

// Two accounts to work on: 1 opens at 1000 and belongs to a bank, 2 opens at 0 without one. The
// helpers read the stored balances through saldos and work them out again through deRaiz, so a
// test can compare the two after any kind of write.
struct BancosTest : kvtest::CompanyFixture {
    void SetUp() override {
        // The bank goes in as bpi while the account refers to BPI, so the id must be put in
        // capitals as it is stored. The sequence restarts at 10 to keep generated ids clear of the
        // fixed 1 and 2.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral("INSERT INTO TAB_BANCOS (ID, NOME) VALUES ('bpi', 'Banco BPI');\n"
                           "ALTER SEQUENCE GEN_TAB_CONTAS_ID RESTART WITH 10;\n"
                           "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, NUMERO, BANCO_ID, MOEDA_ID, "
                           "SALDO_INICIAL, SALDO_INICIAL_BASE) VALUES (1, 'Conta A', '111', 'BPI', "
                           "'EUR', 1000, 1000);\n"
                           "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, NUMERO, MOEDA_ID, SALDO_INICIAL, "
                           "SALDO_INICIAL_BASE) VALUES (2, 'Conta B', '222', 'EUR', 0, 0);\n")));
        logIn(50, QStringLiteral("RUI"), true);
    }
    // Inserts one movement and returns its generated id, or 0 if no row came back. The account is
    // given by its text key and the date in ISO form; balances and base amounts are left out of
    // the statement, for the database to fill in.
    qint64 movimento(const QString& conta, const char* data, double debito, double credito,
                     double cambio = 1) {
        const QList<QVariantList> r = BkRows(
            db(),
            QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DEBITO, CREDITO, CAMBIO) "
                           "VALUES (:C, :D, :DB, :CR, :CB) RETURNING ID"),
            {{"C", conta},
             {"D", QDate::fromString(QString::fromLatin1(data), Qt::ISODate)},
             {"DB", debito},
             {"CR", credito},
             {"CB", cambio}});
        return r.value(0).value(0).toLongLong();
    }
    QVariant valor(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db(), sql, params);
    }
    // The balances of an account as the register reads them: (SALDO_ANTERIOR, SALDO) in its order.
    QList<QPair<double, double>> saldos(const QString& conta) {
        QList<QPair<double, double>> out;
        // Movements of the same day follow their ids. deRaiz uses the same order, without which
        // the two lists could not be compared pair by pair.
        for (const QVariantList& l :
             BkRows(db(),
                    QStringLiteral("SELECT SALDO_ANTERIOR, SALDO FROM BANCOS_MOVIMENTOS WHERE CONTA_PK = "
                                   ":C ORDER BY DATA_DOC, ID"),
                    {{"C", conta}})) {
            out << qMakePair(l.value(0).toDouble(), l.value(1).toDouble());
        }
        return out;
    }
    // The same worked out from scratch.
    QList<QPair<double, double>> deRaiz(const QString& conta) {
        // The opening balance is the starting point, so an account without movements gives an
        // empty list, not a pair.
        double s = valor(QStringLiteral("SELECT SALDO_INICIAL FROM TAB_CONTAS WHERE PK = :C"), {{"C", conta}})
                       .toDouble();
        QList<QPair<double, double>> out;
        for (const QVariantList& l :
             BkRows(db(),
                    QStringLiteral("SELECT DEBITO, CREDITO FROM BANCOS_MOVIMENTOS WHERE CONTA_PK = :C "
                                   "ORDER BY DATA_DOC, ID"),
                    {{"C", conta}})) {
            const double antes = s;
            // A credit raises the balance and a debit lowers it: from 1000, a debit of 50 gives
            // the pair (1000, 950), and 950 is where the next movement starts.
            s += l.value(1).toDouble() - l.value(0).toDouble();
            out << qMakePair(antes, s);
        }
        return out;
    }
};

// Runs one set of movements through inserts, ticks, a change of account, a change of date, a
// deletion and a new opening balance. Each stage builds on the rows left by the one before, so the
// order of the blocks matters.
TEST_F(BancosTest, EveryWriteLeavesTheAccountsBalanced) {
    const QString a = QStringLiteral("1"), b = QStringLiteral("2");
    // The bank's code in capitals; the account's key made of its id.
    EXPECT_EQ(valor(QStringLiteral("SELECT ID FROM TAB_BANCOS")).toString(), QStringLiteral("BPI"));
    const qint64 m1 = movimento(a, "2024-01-03", 50, 0);
    const qint64 m2 = movimento(a, "2024-01-05", 0, 200);
    // Same day as m2 but a later id, so it comes after it in the chain.
    const qint64 m3 = movimento(a, "2024-01-05", 30, 0);
    using S = QList<QPair<double, double>>;
    EXPECT_EQ(saldos(a), (S{{1000, 950}, {950, 1150}, {1150, 1120}}));
    // Debits 50 + 30 = 80 and credits 200, hence 1000 - 80 + 200 = 1120, the same as the last pair
    // above.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT DEBITOS FROM TAB_CONTAS WHERE PK = '1'")).toDouble(), 80);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT CREDITOS FROM TAB_CONTAS WHERE PK = '1'")).toDouble(), 200);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = '1'")).toDouble(), 1120);

    // Ticked against the statement: the real balance counts those only.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET VISTO = 1 WHERE ID IN (%1, %2);").arg(m2).arg(m3));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO_REAL FROM TAB_CONTAS WHERE PK = '1'")).toDouble(),
                     1170);
    EXPECT_DOUBLE_EQ(
        valor(QStringLiteral("SELECT SALDO_REAL FROM BANCOS_MOVIMENTOS WHERE ID = :I"), {{"I", m1}})
            .toDouble(),
        1000);

    // An unticked movement moves no real balance: it shows the one at its place.
    const qint64 depois = movimento(a, "2024-01-09", 5, 0);
    const qint64 antes = movimento(a, "2024-01-04", 5, 0);
    for (const auto& [id, real] : {std::pair{depois, 1170.0}, std::pair{antes, 1000.0}})
        EXPECT_DOUBLE_EQ(
            valor(QStringLiteral("SELECT SALDO_REAL FROM BANCOS_MOVIMENTOS WHERE ID = :I"), {{"I", id}})
                .toDouble(),
            real);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO_REAL FROM TAB_CONTAS WHERE PK = '1'")).toDouble(),
                     1170);
    // Taken out again because the last check of the test expects a single movement left on account
    // 1.
    exec(QStringLiteral("DELETE FROM BANCOS_MOVIMENTOS WHERE ID IN (%1, %2);").arg(depois).arg(antes));

    // A foreign amount: its base at the rate, the other side 0.
    const qint64 m4 = movimento(b, "2024-02-01", 100, 0, 2);
    EXPECT_DOUBLE_EQ(
        valor(QStringLiteral("SELECT DEBITO_BASE FROM BANCOS_MOVIMENTOS WHERE ID = :I"), {{"I", m4}})
            .toDouble(),
        50);
    EXPECT_DOUBLE_EQ(
        valor(QStringLiteral("SELECT CREDITO FROM BANCOS_MOVIMENTOS WHERE ID = :I"), {{"I", m4}}).toDouble(),
        0);

    // Moved, changed, deleted, a new opening balance: both accounts as from scratch.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET CONTA_PK = '2' WHERE ID = %1;").arg(m2));
    EXPECT_EQ(saldos(a), deRaiz(a));
    EXPECT_EQ(saldos(b), deRaiz(b));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = '2'")).toDouble(), 100);
    // Date and amount change together: m3 goes from after m1 to before it and from 30 to 70, so
    // the whole chain shifts.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET DATA_DOC = '2023-12-31', DEBITO = 70 WHERE ID = %1;")
             .arg(m3));
    EXPECT_EQ(saldos(a), deRaiz(a));
    // Deleting m1 leaves m3 alone on the account, at 1000 - 70 = 930 until the opening balance
    // changes.
    exec(QStringLiteral("DELETE FROM BANCOS_MOVIMENTOS WHERE ID = %1;").arg(m1));
    EXPECT_EQ(saldos(a), deRaiz(a));
    // No movement is touched here, yet the stored pair must follow the new opening balance: 500 -
    // 70 = 430.
    exec(QStringLiteral("UPDATE TAB_CONTAS SET SALDO_INICIAL = 500 WHERE PK = '1';"));
    EXPECT_EQ(saldos(a), (S{{500, 430}}));
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = '1'")).toDouble(), 430);
}

// Two threads insert into the same account with dates spread over the year, so many inserts fall
// in the middle of the chain and move balances the other thread also writes. In the end the stored
// chain must equal the one worked out from scratch.
TEST_F(BancosTest, TwoUsersWritingOneAccountAtOnceLeaveItRight) {
    movimento(QStringLiteral("1"), "2024-06-30", 0, 10);
    // One attachment for each thread; the fixture's own is used again only after both have
    // finished.
    std::unique_ptr<db::Database> um = dm->AttachWorkDatabaseAgain();
    std::unique_ptr<db::Database> dois = dm->AttachWorkDatabaseAgain();
    // Each insert is a transaction of its own. The body may run again after a conflict, so it
    // builds its values from i and semente alone and keeps nothing between attempts.
    const auto escrever = [](db::Database* base, int semente) {
        for (int i = 0; i < 200; ++i)
            db::runWithRetry(*base, [&](db::Transaction& tr) {
                db::Query q(
                    tr, QStringLiteral("INSERT INTO BANCOS_MOVIMENTOS (CONTA_PK, DATA_DOC, DEBITO, CREDITO) "
                                       "VALUES ('1', :D, :DB, :CR)"));
                // Days 0 to 359 after 1 January, not in date order: with semente 1, i = 0 gives
                // day 3, i = 50 gives day 353 and i = 51 wraps round to day 0.
                q.setParam(QStringLiteral("D"), QDate(2024, 1, 1).addDays((i * 7 + semente * 3) % 360));
                // One insert in three is a debit of 12.5, the others credits of 7.25. Both are
                // exact in binary, so the sums can be compared for equality whatever the order of
                // addition.
                q.setParam(QStringLiteral("DB"), (i + semente) % 3 == 0 ? 12.5 : 0.0);
                q.setParam(QStringLiteral("CR"), (i + semente) % 3 == 0 ? 0.0 : 7.25);
                q.execute();
            });
    };
    std::thread t1(escrever, um.get(), 1), t2(escrever, dois.get(), 2);
    // Both threads must end before the counts are read and before the attachments they use are
    // destroyed.
    t1.join();
    t2.join();
    // The first movement plus 2 x 200 inserts: a lost or doubled retry would change the count.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS WHERE CONTA_PK = '1'")).toInt(),
              401);
    EXPECT_EQ(saldos(QStringLiteral("1")), deRaiz(QStringLiteral("1")));
}

// Follows one register through typing, editing, conference order, copying, moving and recomputing.
// The amounts checked at each step include what the earlier steps left behind.
TEST_F(BancosTest, TheRegisterShowsAnAccountMovesCopiesAndSaysTodaysBalance) {
    const QDate hoje = QDate::currentDate();
    TBankMovs r(*dm);
    const QVector<TContaBancaria> contas = r.Contas();
    ASSERT_EQ(contas.size(), 2);
    EXPECT_EQ(contas[0].designacao, QStringLiteral("Conta A"));
    ASSERT_TRUE(r.MostrarConta(QStringLiteral("1")));
    // Without movements there is no balance for today at all, not even the opening 1000.
    EXPECT_FALSE(r.SaldoHoje(hoje).has_value());

    // Typed in: a debit only stores a 0 credit; tomorrow's movement stays out of today's balance.
    FibDataSet& m = r.Movimentos();
    // A new record already carries the account shown and its currency. No date is typed for this
    // one, and it must still count in today's balance below.
    m.append();
    EXPECT_EQ(m.value(QStringLiteral("CONTA_PK")).toString(), QStringLiteral("1"));
    EXPECT_EQ(m.value(QStringLiteral("MOEDA")).toString(), QStringLiteral("EUR"));
    m.setValue(QStringLiteral("DEBITO"), 40);
    m.setValue(QStringLiteral("CREDITO"), QVariant());
    m.post();
    m.append();
    m.setValue(QStringLiteral("DATA_DOC"), hoje.addDays(1));
    m.setValue(QStringLiteral("CREDITO"), 500);
    m.post();
    QCoreApplication::processEvents();
    EXPECT_EQ(m.recordCount(), 2);
    // MIN skips nulls, so a null credit would make this 500; 0 proves that the empty credit was
    // stored as a zero.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT MIN(CREDITO) FROM BANCOS_MOVIMENTOS")).toDouble(), 0);
    ASSERT_TRUE(r.SaldoHoje(hoje).has_value());
    // 1000 - 40 = 960 for today, while the account's own balance also counts tomorrow's credit:
    // 960 + 500 = 1460.
    EXPECT_DOUBLE_EQ(*r.SaldoHoje(hoje), 960);
    EXPECT_DOUBLE_EQ(r.Conta().saldo, 1460);
    EXPECT_TRUE(TBankMovs::Futuro(hoje.addDays(1), hoje));
    EXPECT_FALSE(TBankMovs::Futuro(hoje, hoje));
    // Tomorrow's movement is drawn apart but changed and ticked as any other.
    ASSERT_TRUE(m.locate(QStringLiteral("CREDITO"), 500));
    m.edit();
    m.setValue(QStringLiteral("CREDITO"), 450);
    m.setValue(QStringLiteral("VISTO"), 1);
    m.post();
    QCoreApplication::processEvents();
    // The cast drops the decimals, so amount and tick can be compared as one short text.
    EXPECT_EQ(valor(QStringLiteral("SELECT CAST(CREDITO AS INTEGER) || '/' || VISTO FROM BANCOS_MOVIMENTOS "
                                   "WHERE DATA_DOC > CURRENT_DATE")),
              QVariant(QStringLiteral("450/1")));
    // The credit fell from 500 to 450: 1000 - 40 + 450 = 1410.
    EXPECT_DOUBLE_EQ(r.Conta().saldo, 1410);
    // Puts the credit back to 500, unticked, with plain SQL instead of the dataset; the steps
    // below find the movement by that amount.
    exec(QStringLiteral(
        "UPDATE BANCOS_MOVIMENTOS SET CREDITO = 500, VISTO = 0 WHERE DATA_DOC > CURRENT_DATE;"));

    // Conference mode: ticked first, by the bank's date.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET VISTO = 1 WHERE CREDITO = 500;"));
    // Tomorrow's ticked credit now comes before today's unticked debit; with the mode off the date
    // order returns and the debit is first again.
    r.SetConferencia(true);
    m.first();
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("CREDITO")).toDouble(), 500);
    r.SetConferencia(false);
    m.first();
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("DEBITO")).toDouble(), 40);

    // Copied to the other account, then moved there; moving to where it is does nothing.
    m.first();
    // The copy goes to account 2, so the list of account 1 keeps its two records while account 2
    // falls from 0 to -40.
    EXPECT_GT(r.DuplicarMovimento(QStringLiteral("2")), 0);
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = '2'")).toDouble(), -40);
    m.first();
    // False because the movement is already on account 1. The next call takes the 40 debit away:
    // account 1 rises to 1000 + 500 = 1500 and account 2 falls to -80.
    EXPECT_FALSE(r.MoverMovimento(QStringLiteral("1")));
    EXPECT_TRUE(r.MoverMovimento(QStringLiteral("2")));
    EXPECT_EQ(m.recordCount(), 1);
    EXPECT_DOUBLE_EQ(r.Conta().saldo, 1500);
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SALDO FROM TAB_CONTAS WHERE PK = '2'")).toDouble(), -80);

    // A recomputation of a balance spoilt by hand puts it right.
    BkRows(db(),
           QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'BK_SALDOS', '1'); "
                          "UPDATE BANCOS_MOVIMENTOS SET SALDO = 0 WHERE CONTA_PK = '1'; END"));
    // Makes sure the balances really were spoilt; otherwise the recomputation below would prove
    // nothing.
    ASSERT_NE(saldos(QStringLiteral("1")), deRaiz(QStringLiteral("1")));
    r.RecalcularMovimentos();
    EXPECT_EQ(saldos(QStringLiteral("1")), deRaiz(QStringLiteral("1")));
    // An account that does not exist is refused with false, not with an exception.
    EXPECT_FALSE(r.MostrarConta(QStringLiteral("99")));
}

// Checks the bank and account records through their datasets: required code, capitals, duplicates
// and the values a new account starts with.
TEST_F(BancosTest, TheRecordsKeepTheirRules) {
    TFichaBancos bancos(*dm);
    bancos.Open();
    FibDataSet& b = bancos.Dados();
    b.append();
    // The messages gathered so far are dropped, so the comparison below sees those of this post
    // alone.
    texts.clear();
    // The refused post leaves the record in insertion, so the code and the name can still be set
    // and the same record posted.
    EXPECT_THROW(b.post(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Tem de indicar um código para o Banco!")});
    // Typed in small letters with spaces around it and found below as CGD: the code is trimmed and
    // put in capitals.
    b.setValue(QStringLiteral("ID"), QStringLiteral(" cgd "));
    b.setValue(QStringLiteral("NOME"), QStringLiteral("Caixa"));
    b.post();
    EXPECT_EQ(valor(QStringLiteral("SELECT NOME FROM TAB_BANCOS WHERE ID = 'CGD'")).toString(),
              QStringLiteral("Caixa"));
    b.append();
    // Differs from the stored BPI only in case, so after capitals it is a duplicate and the post
    // must fail. The cancel then drops the record, leaving the count at BPI and CGD.
    b.setValue(QStringLiteral("ID"), QStringLiteral("bpi"));
    EXPECT_ANY_THROW(b.post());
    b.cancel();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TAB_BANCOS")).toInt(), 2);

    TFichaContas contas(*dm);
    contas.Open();
    FibDataSet& c = contas.Dados();
    c.append();
    EXPECT_EQ(c.value(QStringLiteral("MOEDA_ID")).toString(), QStringLiteral("EUR"));
    EXPECT_EQ(c.value(QStringLiteral("DATA_ABERTURA")).toDate(), QDate::currentDate());
    EXPECT_EQ(c.value(QStringLiteral("TIPO")).toInt(), 1);
    c.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Conta C"));
    c.post();
    // No key was typed: it must be there once the record is posted.
    EXPECT_FALSE(c.value(QStringLiteral("PK")).toString().isEmpty());
    // The dataset must not have this field at all, which is stricter than finding it empty.
    EXPECT_EQ(c.findField(QStringLiteral("PASSWORD")), nullptr);
}

TEST_F(BancosTest, ChequesNumberOnAndPostAllOrNone) {
    // Rates are kept in the main database, not in the company's. With account 2 turned to dollars,
    // 1.25 is the rate its cheques are posted at.
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES "
                        "('USD', 'Dólar', 1.25) MATCHING (MOEDA_ID);"));
    exec(QStringLiteral("UPDATE TAB_CONTAS SET MOEDA_ID = 'USD' WHERE PK = '2';"
                        "INSERT INTO TAB_BANCOS_RUBRICAS (ID, TEXTO) VALUES ('07', 'Fornecedores');"));
    TBankCheques c(*dm);
    // Opening leaves a new cheque ready, so the first values are set without an append.
    c.Abrir();
    MemTable& t = c.Cheques();
    // Only the first number typed: the others follow.
    t.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("1001"));
    t.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Betões lda"));
    t.setValue(QStringLiteral("VALOR"), 100);
    t.post();
    t.append();
    EXPECT_EQ(t.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("1002"));
    texts.clear();
    // A cheque without an amount is refused with one message and stays in insertion; the same
    // record is posted once it has its 250.
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8("É necessário indicar um valor!")});
    t.setValue(QStringLiteral("VALOR"), 250);
    t.post();
    t.append();
    EXPECT_EQ(t.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("1003"));
    // Drops the third cheque, begun only to see its number, so the batch holds two.
    t.cancel();
    // The payee is kept in capitals, and the second cheque, which had no description, adds none.
    EXPECT_EQ(c.Payees(), QStringList{QString::fromUtf8("BETÕES LDA")});

    // A failure at the second cheque: nothing posted, the batch kept.
    c.antesDeCadaCheque = [](int n) {
        // The count starts at 0, so 1 is the second cheque: the first has had its turn by then,
        // and the count of 0 movements below shows that it was undone.
        if (n == 1) throw db::DbError(db::ErrorKind::Other, QStringLiteral("falha de teste"));
    };
    QString erro;
    EXPECT_FALSE(c.Lancar(QStringLiteral("2"), QStringLiteral("07"), &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM BANCOS_MOVIMENTOS")).toInt(), 0);
    EXPECT_EQ(t.recordCount(), 2);

    // Posted: two debits in the account's currency at its rate, the heading, the batch emptied.
    c.antesDeCadaCheque = nullptr;
    // The same batch goes through without being typed again, which shows that the failure kept it
    // whole.
    ASSERT_TRUE(c.Lancar(QStringLiteral("2"), QStringLiteral("07"), &erro)) << erro.toStdString();
    const QList<QVariantList> m = BkRows(
        db(), QStringLiteral("SELECT DOCUMENTO, DEBITO, DEBITO_BASE, REF2TIPO, RUBRICA_ID, MOEDA, "
                             "IIF(DATA_MOV = DATA_DOC, 1, 0) FROM BANCOS_MOVIMENTOS ORDER BY DOCUMENTO"));
    ASSERT_EQ(m.size(), 2);
    // 100 / 1.25 = 80 in base currency, and the second cheque gives 250 / 1.25 = 200. The final 1
    // says that both dates of the movement are the same.
    EXPECT_EQ(m[0], (QVariantList{QStringLiteral("1001"), 100.0, 80.0, 3, QStringLiteral("07"),
                                  QStringLiteral("USD"), 1}));
    EXPECT_DOUBLE_EQ(m[1][2].toDouble(), 200);
    EXPECT_EQ(saldos(QStringLiteral("2")), deRaiz(QStringLiteral("2")));
    // The emptied batch has a new cheque in insertion again, numbered after the last one posted.
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.state(), DataSetState::Insert);
    EXPECT_EQ(t.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("1003"));
    // Without the account nothing is posted.
    EXPECT_FALSE(c.Lancar(QStringLiteral("99"), QVariant(), &erro));
    EXPECT_EQ(erro, QString::fromUtf8("É necessário que indique uma conta bancária!"));

    // The payees come back the next time.
    c.GuardarPayees();
    TBankCheques outro(*dm);
    // A second object reads what the first one saved, so the list has to live outside both.
    outro.LerPayees();
    EXPECT_EQ(outro.Payees(), QStringList{QString::fromUtf8("BETÕES LDA")});
}

// A batch typed from 998 runs in number order, not in the order of the numbers' text
// (1000 and 1001 before 998): listed, printed and posted so.
TEST_F(BancosTest, AChequeBatchFrom998RunsInNumberOrder) {
    TBankCheques c(*dm);
    c.Abrir();
    MemTable& t = c.Cheques();
    t.setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("998"));
    t.setValue(QStringLiteral("VALOR"), 10);
    t.post();
    // Only amounts are typed: the numbers 999, 1000 and 1001 follow by themselves, gaining a digit
    // on the way. Inside the loop valor is the amount and hides the fixture's method of that name.
    for (int valor : {20, 30, 40}) {
        t.append();
        t.setValue(QStringLiteral("VALOR"), valor);
        t.post();
    }
    QStringList ordem;
    // Walks the table in its own order, which is the one under test; sorted as text it would give
    // 1000, 1001, 998, 999.
    for (t.first(); !t.eof(); t.next()) ordem << t.value(QStringLiteral("DOCUMENTO")).toString();
    EXPECT_EQ(ordem, QStringList({"998", "999", "1000", "1001"}));
    QString erro;
    ASSERT_TRUE(c.Lancar(QStringLiteral("1"), QVariant(), &erro)) << erro.toStdString();
    // The ids are given as the rows go in, so ordering by them shows the order of posting.
    const QList<QVariantList> m =
        BkRows(db(), QStringLiteral("SELECT DOCUMENTO, DEBITO FROM BANCOS_MOVIMENTOS ORDER BY ID"));
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0], (QVariantList{QStringLiteral("998"), 10.0}));
    EXPECT_EQ(m[3], (QVariantList{QStringLiteral("1001"), 40.0}));
    // The next number comes after 1001, the highest as a number, and not after 999, the highest as
    // text.
    EXPECT_EQ(t.value(QStringLiteral("DOCUMENTO")).toString(), QStringLiteral("1002"));
}

} // namespace
