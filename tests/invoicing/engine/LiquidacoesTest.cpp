// Settlements: posting a receipt into the customer's current account (discount, part,
// advance, provisional, a currency item, two users at once), taking it back, its bank
// and works movements, voiding, the postings a company opening completes, and the
// settlement object over the editor's data sets. After every step each customer's rows
// add up: what is owed (Σ TOTAL) is what is open (Σ SALDO, Σ SALDO_PROVISORIO).
#include "invoicing/engine/Liquidacoes.h"
#include "LockWaits.h"
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/ReabrirDocs.h"
#include "invoicing/engine/EditCCorrentes.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"

#include <QDate>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace kv;

namespace {

// recibo writes valor to LIQUIDADO and LIQUIDADO_BASE alike. It is negative when a credit is used
// up, as in {adiantamento, -300}. An obra of 0 and a negative saldo are stored as null, so an
// entry with just two values has no works and no balance read by an editor.
struct Liquidado {
    qint64 cc;         // the item settled
    double valor;      // LIQUIDADO_BASE (= LIQUIDADO in euros)
    qint64 obra = 0;   // its works, 0 none
    double saldo = -1; // REF_SALDO when the editor read it; -1 unknown
};

// A vencimento left out is an invalid date and is stored as null. In the bank test {2, 350} has
// none and its movement falls on the current day, while {1, 600, vence} falls on its due date 30
// days later.
struct Metodo {
    int forma;
    double valor;
    QDate vencimento = {};
    const char* numero = "";
};

// The server's refusal carries the exception's text.
bool Diz(const QVariant& resposta, const char* texto) {
    // The sentence is searched for inside the text because the server puts more around it. If the
    // procedure did not refuse, resposta is a number that does not contain the sentence, so a
    // missing refusal fails the check as well.
    return resposta.toString().contains(QString::fromUtf8(texto));
}

// The helpers write the rows a closed receipt consists of and call the posting procedures
// directly. Tests of the settlement object use the same rows, so both ways of posting are measured
// by the same balances and by confere.
struct LiquidacoesTest : kvtest::CompanyFixture {
    void SetUp() override {
        // RC settles customers (DESTINO 0) and PG suppliers (DESTINO 1). RECI_TIPO_DOC_DESCONTOS
        // names the type under which a receipt's discount gets its own row, seen later as DF:-50.
        // Account 1 is in euros and account 2 in dollars, which the tests of the exchange rate
        // need.
        ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral(
            "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC, AUTO_CC, "
            "TIPOVALOR, "
            "RECI_TIPO_DOC_DESCONTOS) VALUES (90, 'RC', 'Recibo', 2, 0, 1, 1, 3, 'DF');\n"
            "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC, AUTO_CC) "
            "VALUES (91, 'PG', 'Pagamento', 2, 1, 0, 1);\n"
            "INSERT INTO CLIENTES (ID, NOME) VALUES (1, 'Ana');\n"
            "INSERT INTO CLIENTES (ID, NOME) VALUES (2, 'Rui');\n"
            "INSERT INTO FORNECEDORES (ID, NOME) VALUES (1, 'Cimentos');\n"
            "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Escola');\n"
            "INSERT INTO OBRAS (ID, NOME) VALUES (9, 'Ponte');\n"
            "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, MOEDA_ID, SALDO_INICIAL, SALDO_INICIAL_BASE) "
            "VALUES (1, 'Ordem', 'EUR', 0, 0);\n"
            "INSERT INTO TAB_CONTAS (ID, DESIGNACAO, MOEDA_ID, SALDO_INICIAL, SALDO_INICIAL_BASE) "
            "VALUES (2, 'Dólares', 'USD', 0, 0);\n")));
        logIn(50, QStringLiteral("RUI"), true);
    }

    QVariant valor(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db(), sql, params);
    }
    // A write with bound values, committed; the first column it returns.
    QVariant escrever(const QString& sql, const QVariantMap& params = {}) {
        // The transaction is the helper's own and is committed before it returns, because the
        // procedures run in other transactions and would not see the row otherwise.
        db::Transaction tr(db(), db::TransactionOptions::writing());
        db::Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        QVariant r;
        // An INSERT with RETURNING gives its values without leaving a cursor open, so the row is
        // there to be read at once; a statement with an open cursor has to be stepped first. A
        // statement that returns nothing leaves r invalid.
        if (!q.isOpen()) {
            if (q.hasRow()) r = q.value(0);
        } else if (q.next()) {
            r = q.value(0);
        }
        q.close();
        tr.commit();
        return r;
    }

    // An open item of a customer as a document would post it.
    qint64 item(int entidade, const char* documento, double total, const char* moeda = "EUR",
                double cambio = 1) {
        // The amount given is in the item's currency, and TOTAL is that amount divided by the
        // rate: 100 dollars at 1.1 become 90.909... euros, with TOTAL_MOEDA still 100. REF_TIPO
        // stays null, which is how ItemEmAberto tells a document's item from the rows a settlement
        // posts.
        return escrever(
                   QStringLiteral(
                       "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, "
                       "TIPOVALOR, MOEDA, CAMBIO, TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE - 10, 'FT', "
                       "'A', :D, :E, 0, :M, :C, :T / :C, :T) RETURNING ID"),
                   {{QStringLiteral("D"), QString::fromLatin1(documento)},
                    {QStringLiteral("E"), entidade},
                    {QStringLiteral("M"), QString::fromLatin1(moeda)},
                    {QStringLiteral("C"), cambio},
                    {QStringLiteral("T"), total}})
            .toLongLong();
    }

    // A saved receipt RC A/numero of customer `entidade`.
    void recibo(int numero, int entidade, double iliquido, double desconto, double total,
                const QList<Liquidado>& itens, const QList<Metodo>& metodos = {}, bool provisorio = false,
                const QString& conta = {}) {
        // Number and year are the part of the key that varies between receipts. The header passes
        // them again by itself, and the items and methods copy this map and add their own values.
        const QVariantMap chave{{QStringLiteral("N"), numero},
                                {QStringLiteral("A"), QDate::currentDate().year()}};
        // ESTADO 1 makes the receipt closed, which the posting requires; nothing is posted by
        // these inserts. Currency and base columns get the same amounts, as for a receipt in
        // euros. An empty conta stores a null account, and such a receipt has no bank posting due.
        escrever(QStringLiteral(
                     "INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ENTIDADE_ID, "
                     "ILIQUIDO, ILIQUIDO_BASE, TOTAL_DESCONTO, TOTAL_DESCONTO_BASE, TOTAL, TOTAL_BASE, "
                     "ESTADO, PROVISORIO, CB_PK, CB_RUBRICA) VALUES ('RC', 'A', :A, :N, CURRENT_DATE, :E, "
                     ":I, :I, :DS, :DS, :T, :T, 1, :P, :CB, '01') RETURNING ID"),
                 {{QStringLiteral("N"), numero},
                  {QStringLiteral("A"), QDate::currentDate().year()},
                  {QStringLiteral("E"), entidade},
                  {QStringLiteral("I"), iliquido},
                  {QStringLiteral("DS"), desconto},
                  {QStringLiteral("T"), total},
                  {QStringLiteral("P"), provisorio ? 1 : 0},
                  {QStringLiteral("CB"), conta.isEmpty() ? QVariant() : QVariant(conta)}});
        // ORDEM counts from 0 for the items and is set back to 0 for the methods, as each table
        // has its own sequence.
        int ordem = 0;
        for (const Liquidado& l : itens) {
            QVariantMap p = chave;
            p.insert(QStringLiteral("O"), ordem++);
            p.insert(QStringLiteral("CC"), l.cc);
            p.insert(QStringLiteral("V"), l.valor);
            p.insert(QStringLiteral("OB"), l.obra ? QVariant(l.obra) : QVariant());
            // A negative value stands for a balance that was not read and is stored as null. The
            // dollar item is the one that gives it, to say which balance the editor showed.
            p.insert(QStringLiteral("S"), l.saldo < 0 ? QVariant() : QVariant(l.saldo));
            escrever(
                QStringLiteral("INSERT INTO LIQUIDACOES_CLI_DETALHE (TIPO_DOC, SERIE, ANO, NUMERO, ORDEM, "
                               "CC_ID, LIQUIDADO, LIQUIDADO_BASE, OBRA_ID, REF_SALDO) VALUES ('RC', 'A', :A, "
                               ":N, :O, :CC, :V, :V, :OB, :S) RETURNING ID"),
                p);
        }
        ordem = 0;
        for (const Metodo& m : metodos) {
            QVariantMap p = chave;
            p.insert(QStringLiteral("O"), ordem++);
            p.insert(QStringLiteral("F"), m.forma);
            p.insert(QStringLiteral("V"), m.valor);
            p.insert(QStringLiteral("VC"), m.vencimento.isValid() ? QVariant(m.vencimento) : QVariant());
            p.insert(QStringLiteral("NU"), QString::fromLatin1(m.numero));
            // The flag is written on each method as well as on the header. A conversion through
            // the settlement object has to clear it in both places.
            p.insert(QStringLiteral("P"), provisorio ? 1 : 0);
            escrever(QStringLiteral(
                         "INSERT INTO LIQUIDACOES_CLI_METODOS (TIPO_DOC, SERIE, ANO, NUMERO, ORDEM, "
                         "DOC_TIPO_PAGAMENTO, DOC_VALOR, DOC_DATA, DOC_VENCIMENTO, DOC_NUMERO, PROVISORIO) "
                         "VALUES ('RC', 'A', :A, :N, :O, :F, :V, CURRENT_DATE, :VC, :NU, :P) RETURNING ID"),
                     p);
        }
    }

    // A procedure on one receipt in its own transaction: its RESULTADO, or the server's
    // text when it raised.
    QVariant proc(db::Database& base, const QString& nome, int numero, const QVariantMap& mais = {}) {
        // A refusal by the server is turned into its text, so a test compares one QVariant: a
        // number when the procedure answered, a string when it raised. r is assigned inside the
        // unit of work, so what counts is the run that went through.
        try {
            QVariant r;
            db::runWithRetry(base, [&](db::Transaction& tr) {
                db::StoredProc sp(tr, nome);
                // The procedures whose name begins with ANULAR call this parameter TIPO, and the
                // others TIPO_DOC.
                sp.setParam(nome.startsWith(QLatin1String("ANULAR")) ? QStringLiteral("TIPO")
                                                                     : QStringLiteral("TIPO_DOC"),
                            QStringLiteral("RC"));
                sp.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
                sp.setParam(QStringLiteral("ANO"), QDate::currentDate().year());
                sp.setParam(QStringLiteral("NUMERO"), numero);
                // Parameters that just some procedures take come through here: ADATA, CAMBIO_CONTA
                // or ANULAR.
                for (auto it = mais.cbegin(); it != mais.cend(); ++it) sp.setParam(it.key(), it.value());
                sp.execute();
                r = sp.output(QStringLiteral("RESULTADO"));
            });
            return r;
        } catch (const db::DbError& e) {
            return e.message();
        }
    }
    QVariant lancar(int numero) {
        // The tests expect 1 for a receipt posted now and 2 for one that was posted already. A
        // refusal comes back as text.
        return proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI"), numero,
                    {{QStringLiteral("ADATA"), QDate::currentDate()}});
    }
    QVariant remover(int numero) {
        // The answer is 1 even when there is nothing left to take back, and 0 when an advance of
        // the receipt has since been used.
        return proc(db(), QStringLiteral("REMOVE_RECEBIMENTO_DE_CC_CLI"), numero);
    }

    // coluna goes into the statement as it is, so it may be an expression over the row, such as
    // TOTAL_MOEDA - TOTAL_LIQUIDADO_MOEDA. It must come from a literal in the tests, as it cannot
    // be a bound parameter.
    double saldo(qint64 cc, const char* coluna = "SALDO") {
        return valor(QStringLiteral("SELECT %1 FROM CONTAS_CORRENTES_CLI WHERE ID = :ID")
                         .arg(QLatin1String(coluna)),
                     {{QStringLiteral("ID"), cc}})
            .toDouble();
    }

    // Each customer's rows add up, definitively and provisionally.
    void confere() {
        // These are the two customers SetUp creates. For a receipt of 950 with 50 of discount over
        // an item of 1000, the totals are 1000 - 950 - 50 = 0 and all three rows are settled, so
        // both sides are 0. A posting that changed the item without writing its own rows would
        // make them differ.
        for (int e : {1, 2}) {
            SCOPED_TRACE(e);
            const QVariantMap p{{QStringLiteral("E"), e}};
            // Owed, less what entries paid on the spot ("Débito e Crédito") were born settled with.
            const double total =
                valor(QStringLiteral("SELECT COALESCE(SUM(TOTAL), 0) - COALESCE(SUM(IIF(TIPOVALOR = 2 AND "
                                     "COALESCE(REF_TIPO, 0) NOT IN (12, 13), TOTAL_LIQUIDADO, 0)), 0) "
                                     "FROM CONTAS_CORRENTES_CLI WHERE ENTIDADE_ID = :E"),
                      p)
                    .toDouble();
            EXPECT_NEAR(valor(QStringLiteral("SELECT COALESCE(SUM(SALDO), 0) FROM CONTAS_CORRENTES_CLI "
                                             "WHERE ENTIDADE_ID = :E"),
                              p)
                            .toDouble(),
                        total, 1e-6);
            // The provisional balance is held against the same total as the definitive one. A
            // provisional receipt moves the two columns differently row by row, but the customer's
            // sum must agree in both.
            EXPECT_NEAR(
                valor(QStringLiteral("SELECT COALESCE(SUM(SALDO_PROVISORIO), 0) FROM CONTAS_CORRENTES_CLI "
                                     "WHERE ENTIDADE_ID = :E"),
                      p)
                    .toDouble(),
                total, 1e-6);
        }
    }
};

// Customer 1 has the receipt with a discount, and customer 2 the part payment and the advance. The
// steps build on each other: the invoice of 300 given back by receipt 2 is settled again by
// receipt 4.
TEST_F(LiquidacoesTest, AReceiptSettlesWithDiscountPartlyOrInAdvanceAndIsTakenBackExactly) {
    const qint64 fatura = item(1, "1", 1000);
    // 1000 gross less 50 of discount is 950 received, yet the item is settled for the full 1000:
    // the discount settles its share like the money does.
    recibo(1, 1, 1000, 50, 950, {{fatura, 1000}});
    EXPECT_EQ(lancar(1), QVariant(1));
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDADO FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                    {{QStringLiteral("ID"), fatura}}),
              QVariant(1));
    // Its own rows: the money and the discount, born settled.
    EXPECT_EQ(valor(QStringLiteral(
                  "SELECT LIST(TIPO_DOC || ':' || CAST(TOTAL AS INTEGER) || ':' || SALDADO, ' ') "
                  "FROM (SELECT TIPO_DOC, TOTAL, SALDADO FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12 "
                  "ORDER BY TOTAL)")),
              QVariant(QStringLiteral("RC:-950:1 DF:-50:1")));
    // The posting is recorded twice, on the header and on the item's row; both flags must agree.
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")), QVariant(1));
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI_DETALHE WHERE NUMERO = 1")),
              QVariant(1));
    confere();
    EXPECT_EQ(lancar(1), QVariant(2)); // posted once
    confere();

    // 100 of 300; removal gives the 300 back, twice the same.
    const qint64 outra = item(2, "2", 300);
    // 100 of the 300 is settled, so 200 must stay open.
    recibo(2, 2, 100, 0, 100, {{outra, 100}});
    EXPECT_EQ(lancar(2), QVariant(1));
    EXPECT_NEAR(saldo(outra), 200, 1e-9);
    confere();
    EXPECT_EQ(remover(2), QVariant(1));
    EXPECT_NEAR(saldo(outra), 300, 1e-9);
    // Giving the amount back also clears the settlement date, so the item looks as it did before
    // the receipt.
    EXPECT_TRUE(valor(QStringLiteral("SELECT DATA_LIQUIDACAO FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                      {{QStringLiteral("ID"), outra}})
                    .isNull());
    // The second removal answers 1 as well but must add nothing: the balance stays at 300 and does
    // not become 400.
    EXPECT_EQ(remover(2), QVariant(1));
    EXPECT_NEAR(saldo(outra), 300, 1e-9);
    EXPECT_EQ(valor(QStringLiteral(
                  "SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12 AND ENTIDADE_ID = 2")),
              QVariant(0));
    confere();

    // An advance of 500 stays open as a credit; once a later receipt uses it, it cannot
    // be taken back.
    recibo(3, 2, 0, 0, 500, {});
    // With no items to settle, the 500 has nothing to go against and stays as an open credit of
    // the customer.
    EXPECT_EQ(lancar(3), QVariant(1));
    // The row posted by receipt 3 is found by the receipt's own number as DOCUMENTO, among the
    // rows with REF_TIPO 12. Its ID is what a later receipt gives as its item.
    const qint64 adiantamento =
        valor(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12 AND DOCUMENTO = '3'"))
            .toLongLong();
    EXPECT_NEAR(saldo(adiantamento), -500, 1e-9);
    confere();
    // The invoice of 300 against 300 of the advance: no money now.
    recibo(4, 2, 0, 0, 0, {{outra, 300}, {adiantamento, -300}});
    // 300 and -300 cancel out, so the receipt has a total of 0. The invoice goes from 300 to 0 and
    // the advance from -500 to -200.
    EXPECT_EQ(lancar(4), QVariant(1));
    EXPECT_NEAR(saldo(outra), 0, 1e-9);
    EXPECT_NEAR(saldo(adiantamento), -200, 1e-9);
    confere();
    // Receipt 4 has used 300 of the advance, so receipt 3 cannot be removed. The answer is 0,
    // without an exception, and the balance must not have moved.
    EXPECT_EQ(remover(3), QVariant(0));
    EXPECT_NEAR(saldo(adiantamento), -200, 1e-9);
    // The order matters: removing receipt 4 gives the 300 back to the advance, and after that the
    // removal of receipt 3, refused a moment ago, goes through.
    EXPECT_EQ(remover(4), QVariant(1));
    EXPECT_EQ(remover(3), QVariant(1));
    confere();
}

TEST_F(LiquidacoesTest, AProvisionalReceiptLeavesTheDebtUntilItBecomesDefinitive) {
    const qint64 fatura = item(1, "1", 400);
    recibo(1, 1, 400, 0, 400, {{fatura, 400}}, {{1, 400, QDate::currentDate().addDays(30), "CH1"}}, true);
    EXPECT_EQ(lancar(1), QVariant(1));
    // Provisionally the invoice is settled, while definitively the 400 is still owed. For confere
    // to hold, the receipt's own rows must show the opposite: their SALDO lies 400 below their
    // SALDO_PROVISORIO.
    EXPECT_NEAR(saldo(fatura, "SALDO_PROVISORIO"), 0, 1e-9);
    EXPECT_NEAR(saldo(fatura), 400, 1e-9);
    confere();
    // Definitive: taken back, flags cleared and posted again, in one unit.
    db::runWithRetry(db(), [&](db::Transaction& tr) {
        // The removal has to come first, because posting a receipt that is still posted answers 2
        // and changes nothing. Sharing one transaction means that other users never see the
        // receipt without any posting.
        db::StoredProc r(tr, QStringLiteral("REMOVE_RECEBIMENTO_DE_CC_CLI"));
        r.setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("RC"));
        r.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        r.setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        r.setParam(QStringLiteral("NUMERO"), 1);
        r.execute();
        // Just the header's flag is cleared; the method row keeps PROVISORIO at 1. The balances
        // below still become definitive, so the current account follows the header.
        db::Query(tr, QStringLiteral("UPDATE LIQUIDACOES_CLI SET PROVISORIO = 0 WHERE NUMERO = 1")).execute();
        db::StoredProc s(tr, QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI"));
        s.setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("RC"));
        s.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        s.setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        s.setParam(QStringLiteral("NUMERO"), 1);
        s.setParam(QStringLiteral("ADATA"), QDate::currentDate());
        s.execute();
    });
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);
    EXPECT_NEAR(saldo(fatura, "SALDO_PROVISORIO"), 0, 1e-9);
    confere();
}

TEST_F(LiquidacoesTest, AnItemSettledMeanwhileRefusesTheSecondAndACurrencyItemClosesWhole) {
    const qint64 fatura = item(1, "1", 300);
    // Both receipts claim the whole 300, so one of them has to lose. recibo stores them without
    // checking the balance; the check belongs to the posting.
    recibo(1, 1, 300, 0, 300, {{fatura, 300}});
    recibo(2, 1, 300, 0, 300, {{fatura, 300}});
    // Two users at once: the first one's posting holds the item; the second waits,
    // then finds it settled.
    std::unique_ptr<db::Database> outra = dm->AttachWorkDatabaseAgain();
    // The thread writes this variable and the test reads it after join, so it needs no lock.
    QVariant segundo;
    {
        // The first posting is done by hand and not with proc, because proc ends its transaction
        // before it returns. This one must stay uncommitted until the second user is seen waiting.
        db::Transaction primeiro(db(), db::TransactionOptions::writing());
        db::StoredProc sp(primeiro, QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI"));
        sp.setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("RC"));
        sp.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        sp.setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        sp.setParam(QStringLiteral("NUMERO"), 1);
        sp.setParam(QStringLiteral("ADATA"), QDate::currentDate());
        sp.execute();
        // The second user needs a connection of its own: its call blocks on the server while this
        // thread goes on using the first connection.
        std::thread t([&] {
            segundo = proc(*outra, QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI"), 2,
                           {{QStringLiteral("ADATA"), QDate::currentDate()}});
        });
        // If the commit came before the second call had started, that call would find the item
        // settled at once and the waiting would not be tested. This is EXPECT and not ASSERT
        // because returning here would destroy a thread that was not joined, which ends the
        // program.
        EXPECT_TRUE(kvtest::waitForStatementElsewhere(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI")));
        // The commit goes before join: the second posting waits for this transaction, so joining
        // first would leave each waiting for the other.
        primeiro.commit();
        t.join();
    }
    EXPECT_TRUE(
        Diz(segundo, "Um dos documentos a liquidar já não tem saldo suficiente (foi liquidado entretanto)."))
        << (segundo).toString().toStdString();
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);
    // The refused receipt remains stored but not posted, with no trace of the attempt in its flag.
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 2")), QVariant(0));
    confere();

    // 100 dollars at 1.1 settled for the 90.91 euros the editor showed: closed whole.
    const qint64 dolares = item(2, "2", 100, "USD", 1.1);
    // 100 / 1.1 is 90.909..., and the receipt settles 90.91. The last value is REF_SALDO, the
    // balance the editor showed; it equals the amount settled, which tells that the item was meant
    // to be closed whole.
    recibo(3, 2, 90.91, 0, 90.91, {{dolares, 90.91, 0, 90.91}});
    EXPECT_EQ(lancar(3), QVariant(1));
    EXPECT_EQ(valor(QStringLiteral("SELECT SALDADO FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                    {{QStringLiteral("ID"), dolares}}),
              QVariant(1));
    EXPECT_NEAR(saldo(dolares), 0, 1e-9);
    // The currency side has to close as well. Converting the 90.91 back would give 100.001 dollars
    // and leave -0.001, which the tolerance of 1e-9 does not let through.
    EXPECT_NEAR(saldo(dolares, "TOTAL_MOEDA - TOTAL_LIQUIDADO_MOEDA"), 0, 1e-9);
}

TEST_F(LiquidacoesTest, TheBankAndTheWorksGetTheirMovementsOnceAndVoidingTakesAllBack) {
    const qint64 escola = item(1, "1", 600), ponte = item(1, "2", 400);
    const QDate vence = QDate::currentDate().addDays(30);
    // The items come to 1000, of which 600 belongs to works 7 and 400 to works 9. The methods come
    // to 950, that is the 1000 less the 50 of discount: 600 due in 30 days and 350 with no due
    // date.
    recibo(1, 1, 1000, 50, 950, {{escola, 600, 7}, {ponte, 400, 9}}, {{1, 600, vence, "CH9"}, {2, 350}},
           false, QStringLiteral("1"));
    EXPECT_EQ(lancar(1), QVariant(1));
    EXPECT_EQ(proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 1), QVariant(1));
    // Each method gives one movement in the account. The 350 is dated today and the 600 on its due
    // date, written as the number of days from now after the @.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT LIST(CAST(CREDITO AS INTEGER) || '@' || (DATA_MOV - CURRENT_DATE), ' ') "
                             "FROM (SELECT CREDITO, DATA_MOV FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 12 "
                             "ORDER BY CREDITO)")),
        QVariant(QStringLiteral("350@0 600@30")));
    // The bank posting is done once, like the current account's: the second call answers 2 and
    // adds nothing.
    EXPECT_EQ(proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 1), QVariant(2));
    // The works posting answers 1 both times instead of 2, so the check is that the second run
    // leaves the same two rows and does not double them.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        EXPECT_EQ(proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_OBRA"), 1), QVariant(1));
        // The discount is shared in proportion to the amounts: 50 x 600 / 1000 = 30 leaves 570 for
        // works 7, and 50 x 400 / 1000 = 20 leaves 380 for works 9. Both are posted as negative
        // totals.
        EXPECT_EQ(valor(QStringLiteral(
                      "SELECT LIST(OBRA_ID || ':' || CAST(TOTAL AS INTEGER) || ':' || TIPOVALOR, ' ') "
                      "FROM (SELECT OBRA_ID, TOTAL, TIPOVALOR FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 12 "
                      "ORDER BY OBRA_ID)")),
                  QVariant(QStringLiteral("7:-570:3 9:-380:3")));
    }

    // An account that does not exist; one in dollars without a rate.
    recibo(2, 2, 0, 0, 10, {}, {}, false, QStringLiteral("99"));
    // The call after << runs just when the check fails, to show the answer; in a passing test the
    // procedure is called once here.
    EXPECT_TRUE(Diz(proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 2),
                    "A conta bancária indicada não existe."))
        << (proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 2)).toString().toStdString();
    recibo(3, 2, 0, 0, 10, {}, {}, false, QStringLiteral("2"));
    EXPECT_TRUE(Diz(proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 3),
                    "Não existe câmbio para a moeda da conta bancária."))
        << (proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 3)).toString().toStdString();
    // The same receipt goes through once the rate is given: 10 euros at 1.25 are 12.50 dollars in
    // account 2.
    EXPECT_EQ(
        proc(db(), QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"), 3, {{QStringLiteral("CAMBIO_CONTA"), 1.25}}),
        QVariant(1));
    EXPECT_NEAR(
        valor(QStringLiteral("SELECT CREDITO FROM BANCOS_MOVIMENTOS WHERE CONTA_PK = '2'")).toDouble(), 12.5,
        1e-9);

    // A ticked bank movement keeps it; unticked, voiding undoes everything; again: no.
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET VISTO = 1 WHERE REF2TIPO = 12 AND CREDITO = 350;"));
    EXPECT_EQ(proc(db(), QStringLiteral("ANULAR_RECEBIMENTO"), 1, {{QStringLiteral("ANULAR"), 1}}),
              QVariant(0));
    // The refusal has to be complete: one ticked movement in the bank also keeps the current
    // account's posting, so the item stays settled.
    EXPECT_NEAR(saldo(escola), 0, 1e-9);
    exec(QStringLiteral("UPDATE BANCOS_MOVIMENTOS SET VISTO = 0 WHERE REF2TIPO = 12;"));
    // Through the program's reopen and void, as its window runs it.
    const TDocReabertura chave{QStringLiteral("RC"), 1, QDate::currentDate().year(), QStringLiteral("A"), {}};
    EXPECT_EQ(ReabrirAnularDocumento(*dm, chave, TAccaoReabertura::Anular), TResultadoReabertura::Feito);
    // 600 and 400 are the full amounts of the items, so the share that was settled by the discount
    // comes back too.
    EXPECT_NEAR(saldo(escola), 600, 1e-9);
    EXPECT_NEAR(saldo(ponte), 400, 1e-9);
    // The account is part of the condition because receipt 3 has a movement in account 2 with the
    // same REF2TIPO, and that one is not being voided.
    EXPECT_EQ(valor(QStringLiteral(
                  "SELECT COUNT(*) FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 12 AND CONTA_PK = '1'")),
              QVariant(0));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 12")),
              QVariant(0));
    // Three one-digit columns joined into one text: ESTADO 2 for the voided receipt, with CC_OK
    // and CB_OK back at 0.
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTADO || CC_OK || CB_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")),
              QVariant(QStringLiteral("200")));
    // Voiding a voided receipt answers 0, as for one that may not be voided, and a number that
    // does not exist answers -1. Neither raises.
    EXPECT_EQ(proc(db(), QStringLiteral("ANULAR_RECEBIMENTO"), 1, {{QStringLiteral("ANULAR"), 1}}),
              QVariant(0));
    EXPECT_EQ(proc(db(), QStringLiteral("ANULAR_RECEBIMENTO"), 77, {{QStringLiteral("ANULAR"), 1}}),
              QVariant(-1));
    confere();

    // A receipt still being saved is not posted.
    recibo(5, 1, 600, 0, 600, {{escola, 600}});
    // recibo stores a closed receipt; ESTADO is put back to 0 to stand for one whose saving has
    // not ended.
    exec(QStringLiteral("UPDATE LIQUIDACOES_CLI SET ESTADO = 0 WHERE NUMERO = 5;"));
    EXPECT_TRUE(Diz(lancar(5), "O documento não está fechado: não pode ser lançado."))
        << (lancar(5)).toString().toStdString();
    // Its items and methods are rewritten while not posted; a posted one keeps them.
    const auto apagar = [&](int numero) -> QVariant {
        // This does what proc does, with a number or the server's text as the result, but the
        // procedure also takes FOR_CLI, which proc does not pass.
        try {
            QVariant r;
            db::runWithRetry(db(), [&](db::Transaction& tr) {
                db::StoredProc sp(tr, QStringLiteral("DELETE_LIQUIDACOES_DETALHE"));
                sp.setParam(QStringLiteral("NUMERO"), numero);
                sp.setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("RC"));
                sp.setParam(QStringLiteral("ANO"), QDate::currentDate().year());
                sp.setParam(QStringLiteral("FOR_CLI"), 0);
                sp.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
                sp.execute();
                r = sp.output(QStringLiteral("RESULTADO"));
            });
            return r;
        } catch (const db::DbError& e) {
            return e.message();
        }
    };
    // Receipt 5 was never posted, so its rows may go. Receipt 3 was posted to the bank and not to
    // the current account: one of the two postings is enough to keep the rows.
    EXPECT_EQ(apagar(5), QVariant(1));
    EXPECT_TRUE(Diz(apagar(3), "A liquidação já está lançada em conta corrente ou em banco."))
        << (apagar(3)).toString().toStdString();
    {
        // Finding a settlement by its key changes nothing, so a reading transaction is enough. The
        // ID returned must be that of the header.
        db::Transaction tr(db(), db::TransactionOptions::reading());
        db::StoredProc sp(tr, QStringLiteral("LOCATE_DOC"));
        sp.setParam(QStringLiteral("TIPO"), QStringLiteral("RC"));
        sp.setParam(QStringLiteral("NUMERO"), 3);
        sp.setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        sp.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        sp.execute();
        EXPECT_EQ(sp.output(QStringLiteral("ID")),
                  valor(QStringLiteral("SELECT ID FROM LIQUIDACOES_CLI WHERE NUMERO = 3")));
    }
}

} // namespace

namespace {

TEST_F(LiquidacoesTest, AReceiptSavedButNotPostedIsPostedWhenTheCompanyOpens) {
    const qint64 fatura = item(1, "1", 250);
    // The receipt is closed and names account 1, and lancar is left out on purpose: this is the
    // state a receipt is in when the program ends between saving and posting.
    recibo(1, 1, 250, 0, 250, {{fatura, 250}}, {{2, 250}}, false, QStringLiteral("1"));
    // The view has one row for each posting still due, not one for each receipt. This receipt
    // lacks both the bank's and the current account's.
    EXPECT_EQ(valor(QStringLiteral(
                  "SELECT LIST(LANCAMENTO, ' ') FROM (SELECT LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR "
                  "ORDER BY 1)")),
              QVariant(QStringLiteral("LIQ_BANCO LIQ_CC")));
    // The result has one entry for each posting tried, and an empty Erro means it was done. Two
    // entries are expected, matching the two rows of the view.
    const QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(db(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 2);
    for (const TLancamentoPendente& p : feitos) EXPECT_TRUE(p.Erro.isEmpty()) << p.Erro.toStdString();
    // A posting that was done leaves the view, so a later opening has nothing left to repeat.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), QVariant(0));
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);
    // On the receipt's own date.
    EXPECT_EQ(valor(QStringLiteral("SELECT DATA FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12")),
              QVariant(QDate::currentDate()));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT CAST(CREDITO AS INTEGER) FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 12")),
        QVariant(250));
    confere();
}

} // namespace

namespace {

// The settlement object over the data sets an editor binds.
struct Liquidacao {
    // dono owns the data sets and is declared before doc. Members are destroyed in reverse order,
    // so doc goes while the data sets it points at still exist.
    QObject dono;
    TLiquidacoes doc;
    FibDataSet *tipos, *series, *master, *itens, *metodos, *entidades;

    // Without outra the data sets use the work database of dm. A test with several users passes
    // each one its own connection, and the data sets must not outlive it.
    Liquidacao(TMyDM& dm, const QString& tipo, TTipoEntidade lado, db::Database* outra = nullptr) : doc(dm) {
        db::Database& db = outra ? *outra : dm.WorkDatabase();
        tipos = NewFIBDataSet(&dono, db);
        tipos->setSelectSql(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        series = NewFIBDataSet(&dono, db);
        // This query keeps its three parameters open, so it is not opened here, unlike tipos and
        // entidades, which are read in full.
        series->setSelectSql(
            QStringLiteral("SELECT TTS.ID, TTS.CODIGO, TTS.SERIE, TTS.ANO, TTS.NUMERADOR FROM "
                           "TAB_TIPODOC_SERIES TTS WHERE TTS.CODIGO=:CODIGO AND TTS.SERIE=:SERIE AND "
                           "TTS.ANO=:ANO"));
        master = NewFIBDataSet(&dono, db);
        master->setCheckRequired(false);
        itens = NewFIBDataSet(&dono, db);
        metodos = NewFIBDataSet(&dono, db);
        entidades = NewFIBDataSet(&dono, db);
        entidades->setSelectSql(lado == teFornecedor
                                    ? QStringLiteral("SELECT ID FROM FORNECEDORES ORDER BY ID")
                                    : QStringLiteral("SELECT ID FROM CLIENTES ORDER BY ID"));
        tipos->open();
        entidades->open();
        // master, itens and metodos are handed over without any SQL. The object gives them the
        // tables of its side, which the test after this struct checks through updateTableName.
        doc.SetTblTipoDoc(tipos);
        doc.SetTblTipoDoc_Series(series);
        doc.SetTblDocMaster(master);
        doc.SetTblDocLinhas(itens);
        doc.TblDocMetodos = metodos;
        doc.SetTblEntidades(entidades);
        // Side, type and series are all set before FilterDocMaster, which prepares the header for
        // them. Changing one of them later would need the same call again.
        doc.SetTipoEntidade(lado);
        doc.SetTipoDoc(tipo);
        doc.SetSerie(QStringLiteral("A"));
        doc.FilterDocMaster();
    }
    // The header on a stored settlement.
    void em(int numero) {
        // The header is closed and opened again, so the row is read anew. The tests change
        // receipts with plain SQL or procedures, and call this before each use of doc so that it
        // does not work on old flags.
        master->close();
        master->setParam(QStringLiteral("NUMERO"), numero);
        master->setParam(QStringLiteral("ANO"), QDate::currentDate().year());
        master->open();
    }
};

TEST_F(LiquidacoesTest, ASettlementObjectOpensItsSidesTablesAndStartsANewOneAsTheEditorExpects) {
    exec(QStringLiteral("INSERT INTO FORNECEDORES (ID, NOME) VALUES (8, 'Areias');"));
    struct Caso {
        const char* tipo;
        TTipoEntidade lado;
        const char* tabela;
        qint64 entidade;
    };
    // The customers are 1 and 2 and the suppliers 1 and 8, and the new settlement is expected on 2
    // and 8: the last of its side, not the first. Supplier 8 also makes the two sides give
    // different answers.
    const Caso casos[] = {{"RC", teCliente, "LIQUIDACOES_CLI", 2},
                          {"PG", teFornecedor, "LIQUIDACOES_FOR", 8}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.tipo);
        Liquidacao l(*dm, QString::fromLatin1(k.tipo), k.lado);
        EXPECT_EQ(l.doc.Lado(), k.lado);
        EXPECT_EQ(l.master->updateTableName(), QString::fromLatin1(k.tabela));
        EXPECT_EQ(l.metodos->updateTableName(), QString::fromLatin1(k.tabela) + QStringLiteral("_METODOS"));
        EXPECT_EQ(l.itens->updateTableName(), QString::fromLatin1(k.tabela) + QStringLiteral("_DETALHE"));
        l.master->append();
        l.doc.InitTblDocMaster();
        // A new settlement has ESTADO -1 until it is saved, which differs from 0, still being
        // saved, and 1, closed.
        EXPECT_EQ(l.master->value(QStringLiteral("ESTADO")), QVariant(-1));
        EXPECT_EQ(l.master->value(QStringLiteral("DATA")).toDate(), QDate::currentDate());
        EXPECT_EQ(l.master->value(QStringLiteral("PROVISORIO")).toInt(), 0);
        EXPECT_EQ(l.master->value(QStringLiteral("ENTIDADE_ID")).toLongLong(), k.entidade);
        EXPECT_EQ(l.master->value(QStringLiteral("TOTAL")).toDouble(), 0.0);
        // TOTAL starts at 0 and DESCONTO at null: an amount is set from the start, while a
        // discount counts as not given.
        EXPECT_TRUE(l.master->value(QStringLiteral("DESCONTO")).isNull());
        EXPECT_EQ(l.master->value(QStringLiteral("NUMERO")).toInt(), 1);
        // The header is stored directly through the data set, without the object's own saving. The
        // count that follows shows that the row went to the table of the right side.
        l.master->setValue(QStringLiteral("ESTADO"), 1);
        l.master->post();
        EXPECT_EQ(
            valor(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ENTIDADE_ID = :E").arg(QLatin1String(k.tabela)),
                {{QStringLiteral("E"), k.entidade}}),
            QVariant(1));
    }
}

TEST_F(LiquidacoesTest, ASettlementObjectPostsRemovesAndTurnsDefinitiveOrSaysWhyNot) {
    const qint64 fatura = item(1, "1", 400);
    recibo(1, 1, 400, 0, 400, {{fatura, 400}}, {{1, 400, QDate::currentDate().addDays(30), "CH1"}}, true);
    Liquidacao l(*dm, QStringLiteral("RC"), teCliente);
    l.em(1);
    EXPECT_TRUE(l.doc.LancarEmContaCorrente(QDate::currentDate()));
    EXPECT_NEAR(saldo(fatura, "SALDO_PROVISORIO"), 0, 1e-9);
    confere();

    // A failure in the middle of the conversion leaves the provisional posting whole.
    exec(QStringLiteral("CREATE EXCEPTION E_TESTE 'falha de teste';\n"
                        "SET TERM ^ ;\n"
                        "CREATE TRIGGER T_TESTE FOR LIQUIDACOES_CLI_METODOS BEFORE UPDATE AS BEGIN "
                        "IF (NEW.PROVISORIO = 0) THEN EXCEPTION E_TESTE; END^\n"
                        "SET TERM ; ^\n"));
    // The posting changed CC_OK in the database, so the header has to be read again before the
    // conversion looks at it.
    l.em(1);
    // The trigger raises when a method's flag goes to 0, a step that comes after others of the
    // conversion. It must report the failure and leave nothing of those earlier steps.
    EXPECT_FALSE(l.doc.ConverterEmDefinitivo(QDate::currentDate()));
    EXPECT_TRUE(l.doc.SQLErrorText.contains(QStringLiteral("falha de teste")))
        << l.doc.SQLErrorText.toStdString();
    EXPECT_NEAR(saldo(fatura), 400, 1e-9);
    EXPECT_NEAR(saldo(fatura, "SALDO_PROVISORIO"), 0, 1e-9);
    // The two digits are PROVISORIO and CC_OK: the receipt is still provisional and still posted,
    // as before the attempt.
    EXPECT_EQ(valor(QStringLiteral("SELECT PROVISORIO || CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")),
              QVariant(QStringLiteral("11")));
    exec(QStringLiteral("DROP TRIGGER T_TESTE;"));
    l.em(1);
    EXPECT_TRUE(l.doc.ConverterEmDefinitivo(QDate::currentDate())) << l.doc.SQLErrorText.toStdString();
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);
    // Here the methods lose the flag as well, unlike in the test that converts by hand and clears
    // the header alone.
    EXPECT_EQ(valor(QStringLiteral("SELECT PROVISORIO FROM LIQUIDACOES_CLI_METODOS WHERE NUMERO = 1")),
              QVariant(0));
    confere();
    l.em(1);
    EXPECT_FALSE(l.doc.UndoProvisorio()); // no longer provisional
    EXPECT_TRUE(l.doc.UpdateToSync());

    // Removal: done, then refused once an advance of it was used.
    EXPECT_TRUE(l.doc.RemoverDeContaCorrente());
    EXPECT_NEAR(saldo(fatura), 400, 1e-9);
    // 500 received with no items is an advance; receipt 3 uses 300 of it below, and that is what
    // blocks the removal.
    recibo(2, 1, 0, 0, 500, {});
    const qint64 outra = item(1, "2", 300);
    l.em(2);
    // The date may be left out: an invalid QVariant posts the receipt as well.
    EXPECT_TRUE(l.doc.LancarEmContaCorrente(QVariant()));
    const qint64 adiantamento =
        valor(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12 AND DOCUMENTO = '2'"))
            .toLongLong();
    recibo(3, 1, 0, 0, 0, {{outra, 300}, {adiantamento, -300}});
    EXPECT_EQ(lancar(3), QVariant(1));
    l.em(2);
    // The procedure refuses with the answer 0 and raises nothing, as the first test shows. The
    // object still has to return false and fill SQLErrorText, or the user would not learn why.
    EXPECT_FALSE(l.doc.RemoverDeContaCorrente());
    EXPECT_FALSE(l.doc.SQLErrorText.isEmpty());
    confere();

    // Not saved, or a type that posts nothing: no procedure runs.
    exec(QStringLiteral("UPDATE LIQUIDACOES_CLI SET ESTADO = 0 WHERE NUMERO = 1;"));
    l.em(1);
    EXPECT_FALSE(l.doc.LancarEmContaCorrente(QDate::currentDate()));
    // A false result with an empty text means that the object declined by itself. A refusal by the
    // server would have left its sentence here.
    EXPECT_TRUE(l.doc.SQLErrorText.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")), QVariant(0));
    exec(QStringLiteral("UPDATE LIQUIDACOES_CLI SET ESTADO = 1 WHERE NUMERO = 1;\n"
                        "UPDATE TAB_TIPODOC SET TIPO_CC = -1 WHERE CODIGO = 'RC';"));
    // A new object is needed because the first one read the document types when it was built,
    // while TIPO_CC was still 1.
    Liquidacao semMovimento(*dm, QStringLiteral("RC"), teCliente);
    semMovimento.em(1);
    EXPECT_FALSE(semMovimento.doc.LancarEmContaCorrente(QDate::currentDate()));
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_OK FROM LIQUIDACOES_CLI WHERE NUMERO = 1")), QVariant(0));
}

} // namespace

namespace {

// A manual entry typed and stored as the dialog would.
struct Digitada {
    const char* tipo;
    const char* documento;
    // The value stored in TIPOVALOR: 0 for a debit, 1 for a credit and 2 for debit and credit.
    int kind;
    double total;
    const char* moeda = "EUR";
};

TEST_F(LiquidacoesTest, ManualEntriesTakeTheirSignRateAndKindAndCreditsStayOpen) {
    // Currencies are kept in the main database, not in the company's, so this script runs there.
    // At a rate of 2 an entry of 100 DUP is worth 50 in the base currency.
    exec(dm->MainDatabase(), QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) "
                                            "VALUES ('DUP', 'Dobro', 2) MATCHING (MOEDA_ID);"));
    // Customer 1 gets a payment condition of 30 days, from which the due date of a new entry is
    // expected. NCM has TIPO_CC 1, which makes its entries credits.
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC) VALUES "
        "(92, 'NCM', 'Nota de crédito manual', 3, 0, 1);\n"
        "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS, CONDICAO) VALUES (3, '30 dias', 30, "
        "0);\n"
        "UPDATE CLIENTES SET COND_PAG_ID = 3 WHERE ID = 1;"));
    struct Caso {
        Digitada d;
        double total, saldo, liquidado, cambio;
        int saldado;
    };
    // The sign comes from the kind and not from what is typed: 100 as a credit is stored as -100,
    // and -100 as a debit is stored as 100. A debit and credit of 100 is stored with 100 settled,
    // so its balance is 0 and SALDADO is 1.
    const Caso casos[] = {
        {{"NCM", "C1", 1, 100}, -100, -100, 0, 1, 0},   // a credit is open until settled
        {{"FT", "D2", 0, 100, "DUP"}, 50, 50, 0, 2, 0}, // in another currency at its rate
        {{"FT", "DC3", 2, 100}, 100, 0, 100, 1, 1},     // debit and credit: born settled
        {{"FT", "N4", 0, -100}, 100, 100, 0, 1, 0},     // typed negative, a debit still
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.d.documento);
        TEntradaContaCorrente e(*dm, true);
        e.Nova(1);
        EXPECT_EQ(e.NomeEntidade(), QStringLiteral("Ana"));
        // The due date is there right after Nova, before a type is chosen, so it comes from the
        // customer's condition and not from the document type.
        EXPECT_EQ(e.Entrada()->value(QStringLiteral("DATA_VENCIMENTO")).toDate(),
                  QDate::currentDate().addDays(30));
        e.Entrada()->setValue(QStringLiteral("TIPO_DOC"), QString::fromLatin1(k.d.tipo));
        // The dialog does this when a type is picked, since setting the field alone does not. It
        // puts the type's own kind into TIPOVALOR, so the case's kind has to be set after it and
        // not before.
        e.TipoEscolhido(QString::fromLatin1(k.d.tipo));
        e.Entrada()->setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(k.d.documento));
        e.Entrada()->setValue(QStringLiteral("TIPOVALOR"), k.d.kind);
        e.Entrada()->setValue(QStringLiteral("TOTAL_MOEDA"), k.d.total);
        e.Entrada()->setValue(QStringLiteral("MOEDA"), QString::fromLatin1(k.d.moeda));
        // An empty text means that the entry may be stored. Guardar is called just after this, as
        // the dialog would.
        EXPECT_EQ(e.Validar(), QString());
        ASSERT_TRUE(e.Guardar());
        const QVariantMap p{{QStringLiteral("D"), QString::fromLatin1(k.d.documento)}};
        EXPECT_NEAR(valor(QStringLiteral("SELECT TOTAL FROM CONTAS_CORRENTES_CLI WHERE DOCUMENTO = :D"), p)
                        .toDouble(),
                    k.total, 1e-9);
        EXPECT_NEAR(valor(QStringLiteral("SELECT SALDO FROM CONTAS_CORRENTES_CLI WHERE DOCUMENTO = :D"), p)
                        .toDouble(),
                    k.saldo, 1e-9);
        EXPECT_NEAR(
            valor(QStringLiteral("SELECT TOTAL_LIQUIDADO FROM CONTAS_CORRENTES_CLI WHERE DOCUMENTO = :D"), p)
                .toDouble(),
            k.liquidado, 1e-9);
        EXPECT_NEAR(valor(QStringLiteral("SELECT CAMBIO FROM CONTAS_CORRENTES_CLI WHERE DOCUMENTO = :D"), p)
                        .toDouble(),
                    k.cambio, 1e-9);
        EXPECT_EQ(
            valor(QStringLiteral("SELECT SALDADO FROM CONTAS_CORRENTES_CLI WHERE DOCUMENTO = :D"), p).toInt(),
            k.saldado);
    }
    // The type's kind comes with it.
    {
        TEntradaContaCorrente e(*dm, true);
        e.Nova(1);
        e.Entrada()->setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("NCM"));
        e.TipoEscolhido(QStringLiteral("NCM"));
        // For NCM the kind becomes 1 without being typed, so a credit note is entered as a credit
        // unless the user changes it.
        EXPECT_EQ(e.Entrada()->value(QStringLiteral("TIPOVALOR")).toInt(), 1);
        e.Cancelar();
    }
    confere();

    // No type, no number, an unknown customer, a repeated document: refused, nothing written.
    const int antes = valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI")).toInt();
    struct Recusa {
        const char* tipo;
        const char* documento;
        qint64 entidade;
        const char* mensagem;
    };
    // The last entry repeats C1 of the first loop as c1: the search for a repeated document does
    // not tell capitals from small letters.
    const Recusa recusas[] = {
        {"", "X1", 1, "É necessário indicar um tipo de documento!"},
        {"FT", "", 1, "É necessário indicar um número de documento!"},
        {"FT", "X2", 999, "Cliente não encontrado!"},
        {"NCM", "c1", 1, "Já existe um registo com esse documento, para a mesma entidade e ano!"},
    };
    for (const Recusa& r : recusas) {
        SCOPED_TRACE(r.mensagem);
        TEntradaContaCorrente e(*dm, true);
        // Nova accepts an unknown customer without complaint; the refusal comes from Validar,
        // which returns the sentence instead of showing it.
        e.Nova(r.entidade);
        e.Entrada()->setValue(QStringLiteral("TIPO_DOC"), QString::fromLatin1(r.tipo));
        e.TipoEscolhido(QString::fromLatin1(r.tipo));
        e.Entrada()->setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(r.documento));
        EXPECT_EQ(e.Validar(), QString::fromUtf8(r.mensagem));
        e.Cancelar();
    }
    // The number of rows is compared with the one taken before the loop, so an entry stored in
    // spite of its message would be noticed.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI")).toInt(), antes);
    // An invalid series is stored as none.
    {
        TEntradaContaCorrente e(*dm, true);
        e.Nova(1);
        e.Entrada()->setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("FT"));
        e.Entrada()->setValue(QStringLiteral("DOCUMENTO"), QStringLiteral("S5"));
        e.Entrada()->setValue(QStringLiteral("SERIE"), QStringLiteral("ab"));
        EXPECT_EQ(e.Validar(), QString());
        ASSERT_TRUE(e.Guardar());
        // The entry is accepted although its series is not valid: it is stored with a dash in
        // place of ab, without a message to the user.
        EXPECT_EQ(valor(QStringLiteral("SELECT SERIE FROM CONTAS_CORRENTES_CLI WHERE DOCUMENTO = 'S5'")),
                  QVariant(QStringLiteral("-")));
    }
}

TEST_F(LiquidacoesTest, ASettledOrPostedEntryOpensWithOnlyWhatMayStillChangeAndDeletionGuardsIt) {
    const qint64 manual = item(1, "M1", 300);
    escrever(QStringLiteral("UPDATE CONTAS_CORRENTES_CLI SET TOTAL_LIQUIDADO = 0 WHERE ID = :ID"),
             {{QStringLiteral("ID"), manual}});
    // 100 of the 300 is settled, so the entry is partly settled and 200 stays open. The receipt
    // has no discount, so it posts a single row, and the search for REF_TIPO 12 below finds one
    // GUID.
    recibo(1, 1, 100, 0, 100, {{manual, 100}});
    ASSERT_EQ(lancar(1), QVariant(1));
    const QString guidManual = valor(QStringLiteral("SELECT GUID FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                                     {{QStringLiteral("ID"), manual}})
                                   .toString();
    const QString guidRecibo =
        valor(QStringLiteral("SELECT GUID FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12")).toString();
    {
        TEntradaContaCorrente e(*dm, true);
        ASSERT_TRUE(e.Abrir(guidManual));
        // An entry that is partly settled locks what identifies it and its amounts; DATA and
        // OBRA_ID may still change. The lists are compared in order, so a field added to the rule
        // has to be added here in the same place.
        EXPECT_EQ(e.SoLeitura(),
                  (QStringList{"DOCUMENTO", "TIPO_DOC", "SERIE", "MOEDA", "TOTAL_MOEDA", "TIPOVALOR",
                               "IMPOSTO_MOEDA", "ENTIDADE_ID", "REFERENCIA", "APROVADO_PAGAR"}));
        // Its note changes; its amounts stay.
        e.Entrada()->setValue(QStringLiteral("OBS"), QStringLiteral("visto"));
        ASSERT_TRUE(e.Guardar());
        // Saving the note must not recompute the balance from the total: it stays at 300 - 100 =
        // 200.
        EXPECT_NEAR(saldo(manual), 200, 1e-9);
    }
    {
        TEntradaContaCorrente e(*dm, true);
        ASSERT_TRUE(e.Abrir(guidRecibo));
        // A row posted by a receipt also locks DATA and OBRA_ID, which belong to that document,
        // while REFERENCIA and APROVADO_PAGAR may still change.
        EXPECT_EQ(e.SoLeitura(),
                  (QStringList{"DATA", "DOCUMENTO", "TIPO_DOC", "SERIE", "MOEDA", "TOTAL_MOEDA", "TIPOVALOR",
                               "IMPOSTO_MOEDA", "ENTIDADE_ID", "OBRA_ID"}));
        e.Cancelar();
    }
    EXPECT_FALSE(
        TEntradaContaCorrente(*dm, true).Abrir(QStringLiteral("{00000000-0000-0000-0000-00000000000A}")));
    confere();

    // Deleting: a posted row, a settled one and an unknown one are refused; a free one goes.
    const auto apagar = [&](const QString& guid) -> QVariant {
        // As in proc, a number is the procedure's answer and a string is the server's text, so the
        // three kinds of outcome below can be told apart.
        try {
            QVariant r;
            db::runWithRetry(db(), [&](db::Transaction& tr) {
                db::StoredProc sp(tr, QStringLiteral("DELETE_CC_CLI"));
                sp.setParam(QStringLiteral("GUID"), guid);
                sp.execute();
                r = sp.output(QStringLiteral("RESULTADO"));
            });
            return r;
        } catch (const db::DbError& e) {
            return e.message();
        }
    };
    // The receipt's row is settled as well, yet the reason given is that a document posted it: the
    // origin is reported before the settlement.
    EXPECT_TRUE(Diz(apagar(guidRecibo), "Este movimento foi lançado por um documento"));
    EXPECT_TRUE(Diz(apagar(guidManual), "Este movimento já foi liquidado"));
    // An unknown GUID is not an error for the procedure: it answers -1 and raises nothing.
    EXPECT_EQ(apagar(QStringLiteral("{00000000-0000-0000-0000-00000000000A}")), QVariant(-1));
    const qint64 livre = item(2, "L1", 50);
    EXPECT_EQ(apagar(valor(QStringLiteral("SELECT GUID FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                           {{QStringLiteral("ID"), livre}})
                         .toString()),
              QVariant(1));
    confere();
}

} // namespace

namespace {

TEST(ValidarLiquidacao, TheMethodsMustAddUpToTheTotalAndAClosingNeedsAKnownEntityAndAnAmount) {
    const QString metodos = QString::fromUtf8(kMetodosDiferentesDoTotal);
    const QString zero = QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    const QString entidade = QString::fromUtf8("- É necessário indicar uma entidade!");
    struct Caso {
        const char* nome;
        bool fechar;
        double total;
        QVector<double> metodos;
        QVariant entidade;
        bool conhecida;
        QStringList falhas;
    };
    // 899.99 against 900 is refused and 900.001 is not, so differences below the last decimal do
    // not count. With no methods at all the total is not compared. 100 and -100 are refused for a
    // total of 0 although their sum fits. The amount and the entity are demanded when closing and
    // not for a draft; 99 is given but not known, which counts as no entity.
    const Caso casos[] = {
        {"no methods", true, 900, {}, 1, true, {}},
        {"one cent short", false, 900, {899.99}, 1, true, {metodos}},
        {"below the last decimal", false, 900, {900.001}, 1, true, {}},
        {"two that cancel out", false, 0, {100, -100}, 1, true, {metodos}},
        {"a saved draft", false, 0, {}, QVariant(), false, {}},
        {"closing it", true, 0, {}, QVariant(), false, {zero, entidade}},
        {"an unknown customer", true, 10, {10}, 99, false, {entidade}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TValidacaoLiquidacao v;
        v.fechar = c.fechar;
        v.total = c.total;
        v.metodos = c.metodos;
        v.entidade = c.entidade;
        v.entidadeConhecida = c.conhecida;
        EXPECT_EQ(ValidarLiquidacao(v), c.falhas);
    }
    // Outside edit mode this is the first message, and just that one is compared, since the other
    // rules may add theirs after it.
    TValidacaoLiquidacao semEdicao;
    semEdicao.emEdicao = false;
    EXPECT_EQ(ValidarLiquidacao(semEdicao).value(0),
              QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!"));
    TValidacaoLiquidacao atz;
    // With docAtz set, a closing passes although no total was given. The entity is still provided
    // here, so this shows the exception for the amount and not one for the entity.
    atz.fechar = atz.docAtz = atz.entidadeConhecida = true;
    atz.entidade = 1;
    EXPECT_TRUE(ValidarLiquidacao(atz).isEmpty());
}

TEST_F(LiquidacoesTest, ASaveTakesTheFirstFreeNumberAndWritesHeaderItemsAndMethodsAtOnce) {
    const qint64 fatura = item(1, "1", 400);
    // Numbers 1 and 2 were taken outside the counter.
    recibo(1, 2, 0, 0, 0, {});
    // recibo inserts the rows directly and leaves the counter of the series alone, so the counter
    // still points at numbers that are in use.
    recibo(2, 2, 0, 0, 0, {});
    Liquidacao l(*dm, QStringLiteral("RC"), teCliente);
    l.master->append();
    l.doc.InitTblDocMaster();
    l.master->setValue(QStringLiteral("ENTIDADE_ID"), 1);
    for (const char* c : {"ILIQUIDO", "ILIQUIDO_BASE", "TOTAL", "TOTAL_BASE"})
        l.master->setValue(QString::fromLatin1(c), 400);
    TLinhaLiquidacao linha;
    linha.check = true;
    linha.ccId = fatura;
    linha.numero = QStringLiteral("1");
    linha.tipo = QStringLiteral("FT");
    // The item is in euros, so the amounts in currency and in base are the same, and settling all
    // of the 400 leaves nothing open.
    linha.total = linha.totalMoeda = linha.saldo = linha.saldoMoeda = 400;
    linha.liquidado = linha.liquidadoMoeda = 400;
    // An unselected copy of the same item: if the save did not look at check, LINHAS would be 2
    // and the item would be settled twice.
    TLinhaLiquidacao fora = linha;
    fora.check = false; // not selected: not written
    TMetodoLiquidacao m;
    m.valor = 400;
    m.numero = QStringLiteral("CH9");
    // The fourth argument is left out, and the save then stores the receipt without posting it.
    // The tests with several users pass true and get both in one step.
    ASSERT_TRUE(l.doc.GravarLiquidacao({linha, fora}, {m}, 0)) << l.doc.SQLErrorText.toStdString();
    // Numbers 1 and 2 are passed over and the receipt gets 3. The counter must then stand at 4, so
    // that the next save does not have to look for a free number again.
    EXPECT_EQ(l.master->value(QStringLiteral("NUMERO")).toInt(), 3);
    // ESTADO 1 and one line: the save closes the receipt and counts just the selected item.
    EXPECT_EQ(valor(QStringLiteral("SELECT ESTADO || '/' || LINHAS FROM LIQUIDACOES_CLI WHERE NUMERO = 3")),
              QVariant(QStringLiteral("1/1")));
    EXPECT_EQ(valor(QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'RC'")),
              QVariant(4));
    EXPECT_EQ(valor(QStringLiteral("SELECT CC_ID FROM LIQUIDACOES_CLI_DETALHE WHERE NUMERO = 3")),
              QVariant(fatura));
    EXPECT_EQ(valor(QStringLiteral("SELECT DOC_NUMERO FROM LIQUIDACOES_CLI_METODOS WHERE NUMERO = 3")),
              QVariant(QStringLiteral("CH9")));
    // Nothing is posted by the save itself.
    EXPECT_NEAR(saldo(fatura), 400, 1e-9);
    // Read back as the editor shows a stored settlement: its one item, selected.
    l.itens->close();
    l.itens->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("RC"));
    l.itens->setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
    l.itens->setParam(QStringLiteral("ANO"), QDate::currentDate().year());
    l.itens->setParam(QStringLiteral("NUMERO"), 3);
    l.itens->open();
    // The rows are all brought in before the calculation goes through them.
    l.itens->fetchAll();
    TCalculoLiquidacao lido(false, 2, QStringLiteral("EUR"), {});
    lido.CarregarLiquidados(*l.itens);
    ASSERT_EQ(lido.Linhas.size(), 1);
    EXPECT_TRUE(lido.Linhas[0].check);
    EXPECT_EQ(lido.Linhas[0].ccId, fatura);
    EXPECT_EQ(lido.Linhas[0].numero, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(lido.Linhas[0].liquidado, 400);
    // The closing's postings: this type posts itself into the current account.
    EXPECT_TRUE(l.doc.LancarAoFechar().isEmpty());
    // The object's postings at closing settle the item now, while the save alone had left it at
    // 400.
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);
    confere();
}

TEST_F(LiquidacoesTest, TwoSessionsSavingFiftyReceiptsEachInOneSeriesGetAHundredNumbersWithoutAGap) {
    constexpr int kRecibos = 50;
    // The threads share the counter, the messages and the mutex. The counter is atomic, and the
    // list of texts is written under the mutex; both are read after the threads have ended.
    std::atomic<int> falhas{0};
    QMutex guarda;
    QStringList erros;
    std::vector<std::unique_ptr<QThread>> sessoes;
    for (int s = 0; s < 2; ++s) {
        sessoes.emplace_back(QThread::create([&] {
            db::Database base;
            // The connection is opened inside the thread that uses it, so each session has its own
            // transactions and the two really compete for the numbers.
            base.attach(kvtest::localParams(sys.companyFile()));
            {
                // The inner block destroys the object and its data sets before the connection they
                // use is detached.
                Liquidacao l(*dm, QStringLiteral("RC"), teCliente, &base);
                for (int n = 0; n < kRecibos; ++n) {
                    l.master->append();
                    l.doc.InitTblDocMaster();
                    l.master->setValue(QStringLiteral("ENTIDADE_ID"), 1);
                    TMetodoLiquidacao m;
                    m.valor = 10;
                    m.numero = QStringLiteral("NUM");
                    // The receipts have one method and no items, so the sessions compete for the
                    // number of the series and not for a balance.
                    if (!l.doc.GravarLiquidacao({}, {m}, 0)) {
                        ++falhas;
                        const QMutexLocker lock(&guarda);
                        erros << l.doc.SQLErrorText;
                    }
                }
            }
            base.detach();
        }));
    }
    // Both threads are created before either is started, so that their work overlaps.
    for (auto& t : sessoes) t->start();
    for (auto& t : sessoes) t->wait();
    EXPECT_EQ(falhas.load(), 0) << erros.join(QStringLiteral(" | ")).toStdString();
    const QString onde = QStringLiteral(" FROM LIQUIDACOES_CLI WHERE TIPO_DOC = 'RC' AND SERIE = 'A'");
    // A hundred different numbers with a lowest of 1 and a highest of 100 leave no room for a gap.
    // Each of the three figures alone would not show that.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(DISTINCT NUMERO)") + onde), QVariant(2 * kRecibos));
    EXPECT_EQ(valor(QStringLiteral("SELECT MIN(NUMERO) || '-' || MAX(NUMERO)") + onde),
              QVariant(QStringLiteral("1-%1").arg(2 * kRecibos)));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI_METODOS")), QVariant(2 * kRecibos));
}

} // namespace

namespace {

// The oldest open item of a customer (a document's, not a settlement's), as an editor
// listing it now would see it; none when it has none left.
std::optional<TLinhaLiquidacao> ItemEmAberto(db::Database& base, int entidade) {
    // The transaction ends before the receipt is saved, so the item is not held. Another user can
    // settle it in between, which is the race that Liquidar counts as refused.
    db::Transaction tr(base, db::TransactionOptions::reading());
    db::Query q(tr, QStringLiteral("SELECT FIRST 1 ID, DOCUMENTO, SALDO_PROVISORIO FROM CONTAS_CORRENTES_CLI "
                                   "WHERE ENTIDADE_ID = :E AND REF_TIPO IS NULL AND SALDO_PROVISORIO > 0.005 "
                                   "ORDER BY ID"));
    q.setParam(QStringLiteral("E"), entidade);
    q.execute();
    if (!q.next()) return std::nullopt;
    TLinhaLiquidacao l;
    l.check = true;
    l.ccId = q.value(0).toLongLong();
    l.numero = q.value(1).toString();
    l.tipo = QStringLiteral("FT");
    l.serie = QStringLiteral("A");
    // All the amounts are set to what is still open, also total, so an item that was partly
    // settled is offered as if its balance were its whole value. The receipt then settles it to
    // the end.
    l.total = l.totalMoeda = l.saldo = l.saldoMoeda = q.value(2).toDouble();
    l.liquidado = l.liquidadoMoeda = l.saldo;
    l.refAno = QDate::currentDate().year();
    q.close();
    tr.commit();
    return l;
}

// A new receipt of customer `entidade` typed in an editor's objects, settling `itens` whole.
void NovoRecibo(Liquidacao& l, int entidade, const QVector<TLinhaLiquidacao>& itens,
                const QString& conta = {}) {
    // InitTblDocMaster puts its own values into the header, the last customer among them, so
    // entity, amounts and account are written after it.
    l.master->append();
    l.doc.InitTblDocMaster();
    l.master->setValue(QStringLiteral("ENTIDADE_ID"), entidade);
    double total = 0;
    for (const TLinhaLiquidacao& i : itens) total += i.liquidado;
    for (const char* c : {"ILIQUIDO", "ILIQUIDO_BASE", "TOTAL", "TOTAL_BASE"})
        l.master->setValue(QString::fromLatin1(c), total);
    if (!conta.isEmpty()) l.master->setValue(QStringLiteral("CB_PK"), conta);
}

// What became of one user's closings.
struct Sessao {
    // Each receipt tried adds to exactly one of these: closed, refused, no item found, or a text
    // in outras. The caller can therefore add them up against the number it asked for.
    int fechados = 0, recusados = 0, semItens = 0;
    QStringList outras; // failures other than an item settled meanwhile
};

// One user closing `recibos` receipts, each of the oldest open item of customer
// 1 + n % clientes, read just before; every user presses on the same customers.
Sessao Liquidar(TMyDM& dm, db::Database& base, int recibos, int clientes) {
    Sessao s;
    Liquidacao l(dm, QStringLiteral("RC"), teCliente, &base);
    for (int n = 0; n < recibos; ++n) {
        // Customers are taken in turn from 1 to clientes. Every session starts at 1 and takes the
        // oldest item, which makes them reach for the same rows.
        const std::optional<TLinhaLiquidacao> item = ItemEmAberto(base, 1 + n % clientes);
        if (!item) {
            ++s.semItens;
            continue;
        }
        NovoRecibo(l, 1 + n % clientes, {*item});
        // The last argument makes the save post as well, so a receipt counted as closed has its
        // number and its ledger row.
        if (l.doc.GravarLiquidacao({*item}, {}, 0, true)) {
            ++s.fechados;
        } else if (l.doc.SQLErrorText == QString::fromUtf8(kLiquidadoEntretanto) &&
                   l.master->state() == DataSetState::Insert) {
            // This counts as an expected refusal just when the text is the known one and the
            // header is still being inserted, that is, the receipt was kept for the user. It is
            // cancelled here so that the next receipt can start with a new row.
            ++s.recusados;
            l.master->cancel();
        } else {
            s.outras << l.doc.SQLErrorText;
            if (l.master->isEditing()) l.master->cancel();
        }
    }
    return s;
}

// After any number of users: every numbered receipt is in the ledger, numbered from 1
// without a gap, and no item is settled beyond its amount.
void ConfereRecibos(db::Database& base, int fechados) {
    const auto v = [&base](const char* sql) { return kvtest::scalar(base, QString::fromUtf8(sql)); };
    // Count, distinct count and highest number must all equal the receipts closed. With numbers 1,
    // 2 and 4 the count is 3 but the highest is 4, so a gap shows up.
    EXPECT_EQ(v("SELECT COUNT(*) FROM LIQUIDACOES_CLI").toInt(), fechados);
    EXPECT_EQ(v("SELECT COUNT(DISTINCT NUMERO) FROM LIQUIDACOES_CLI").toInt(), fechados);
    EXPECT_EQ(v("SELECT COALESCE(MAX(NUMERO), 0) FROM LIQUIDACOES_CLI").toInt(), fechados);
    // The counter holds the next number. If the series has no row yet it counts as 1, which fits 0
    // receipts.
    EXPECT_EQ(v("SELECT COALESCE(MAX(NUMERADOR), 1) FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'RC'").toInt(),
              fechados + 1);
    EXPECT_EQ(v("SELECT COUNT(*) FROM LIQUIDACOES_CLI WHERE COALESCE(CC_OK, 0) <> 1").toInt(), 0);
    // These receipts have no discount, so each posts a single row of its own.
    EXPECT_EQ(v("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 12").toInt(), fechados);
    // Half a cent is allowed for rounding; beyond that an item was settled twice.
    EXPECT_EQ(v("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO IS NULL AND "
                "(TOTAL_LIQUIDADO > TOTAL + 0.005 OR SALDO < -0.005)")
                  .toInt(),
              0);
    // What the receipts say they settled is what the items were settled by.
    EXPECT_EQ(
        v("SELECT COUNT(*) FROM CONTAS_CORRENTES_CLI C WHERE C.REF_TIPO IS NULL AND ABS(C.TOTAL_LIQUIDADO - "
          "COALESCE((SELECT SUM(D.LIQUIDADO_BASE) FROM LIQUIDACOES_CLI_DETALHE D WHERE D.CC_ID = C.ID), 0)) "
          "> 0.005")
            .toInt(),
        0);
    // Owed is open, customer by customer.
    EXPECT_EQ(v("SELECT COUNT(*) FROM (SELECT ENTIDADE_ID FROM CONTAS_CORRENTES_CLI GROUP BY ENTIDADE_ID "
                "HAVING ABS(SUM(TOTAL) - SUM(SALDO)) > 0.000001)")
                  .toInt(),
              0);
}

// Six customers with `itens` open invoices of 10.50 each.
QString SeisClientes(int itens) {
    // The type has the ID and code of the one in SetUp, so a test of that fixture has to delete
    // its RC and its customers before running this script.
    QString s = QStringLiteral(
        "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC, AUTO_CC, TIPOVALOR) "
        "VALUES (90, 'RC', 'Recibo', 2, 0, 1, 1, 3);\n");
    for (int e = 1; e <= 6; ++e) {
        s += QStringLiteral("INSERT INTO CLIENTES (ID, NOME) VALUES (%1, 'Cliente %1');\n").arg(e);
        // The documents are named by customer and position, from 1-0 onwards, so each item can be
        // told from the others.
        for (int i = 0; i < itens; ++i)
            s += QStringLiteral(
                     "INSERT INTO CONTAS_CORRENTES_CLI (DATA, TIPO_DOC, SERIE, DOCUMENTO, ENTIDADE_ID, "
                     "TIPOVALOR, MOEDA, CAMBIO, TOTAL, TOTAL_MOEDA) VALUES (CURRENT_DATE, 'FT', 'A', "
                     "'%1-%2', %1, 0, 'EUR', 1, 10.5, 10.5);\n")
                     .arg(e)
                     .arg(i);
    }
    return s;
}

TEST_F(LiquidacoesTest, TwoUsersClosingTheSameItemNumberAndPostOneAndRefuseTheOtherWithNothingNumbered) {
    const qint64 fatura = item(1, "1", 489);
    db::Database outra;
    outra.attach(kvtest::localParams(sys.companyFile()));
    {
        // The block ends the life of both objects before outra is detached, since the data sets of
        // the second user work on that connection.
        Liquidacao primeiro(*dm, QStringLiteral("RC"), teCliente);
        Liquidacao segundo(*dm, QStringLiteral("RC"), teCliente, &outra);
        // Both list the invoice open and select it whole.
        const std::optional<TLinhaLiquidacao> a = ItemEmAberto(db(), 1), b = ItemEmAberto(outra, 1);
        ASSERT_TRUE(a && b);
        // Both receipts are typed before either is saved, and each holds the balance of 489 that
        // its user read.
        NovoRecibo(primeiro, 1, {*a});
        NovoRecibo(segundo, 1, {*b});
        segundo.master->setValue(QStringLiteral("OBS"), QStringLiteral("escrito pelo segundo"));

        ASSERT_TRUE(primeiro.doc.GravarLiquidacao({*a}, {}, 0, true))
            << primeiro.doc.SQLErrorText.toStdString();
        EXPECT_EQ(primeiro.master->value(QStringLiteral("NUMERO")).toInt(), 1);
        // The header in the editor already shows the posting, without being read again from the
        // database.
        EXPECT_EQ(primeiro.master->value(QStringLiteral("CC_OK")).toInt(), 1);
        EXPECT_NEAR(saldo(fatura), 0, 1e-9);

        // The list is emptied so that the comparison below sees the message of this save alone.
        texts.clear();
        // The second user's item was read before the first one's save, so the server has to find
        // out that it is settled. The refusal comes both as SQLErrorText and as one message on the
        // screen.
        EXPECT_FALSE(segundo.doc.GravarLiquidacao({*b}, {}, 0, true));
        EXPECT_EQ(segundo.doc.SQLErrorText, QString::fromUtf8(kLiquidadoEntretanto));
        EXPECT_EQ(texts,
                  QStringList{QString::fromUtf8("Um dos documentos a liquidar foi liquidado entretanto por "
                                                "outro utilizador. Actualize os documentos pendentes.")});
        // The editor keeps the receipt as typed, to be brought up to date.
        EXPECT_EQ(segundo.master->state(), DataSetState::Insert);
        EXPECT_EQ(segundo.master->value(QStringLiteral("OBS")).toString(),
                  QStringLiteral("escrito pelo segundo"));
        EXPECT_DOUBLE_EQ(segundo.master->value(QStringLiteral("TOTAL")).toDouble(), 489);
        segundo.master->cancel();
    }
    outra.detach();
    // One receipt and a counter at 2: the refused receipt has used up no number.
    ConfereRecibos(db(), 1);
    // The single item row is the first receipt's, so nothing of the refused one was left behind.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI_DETALHE")), QVariant(1));
    confere();
}

TEST_F(LiquidacoesTest, FourUsersClosingFiftyReceiptsEachOnSixCustomersPostEveryNumberAndNeverOverSettle) {
    constexpr int kSessoes = 4, kRecibos = 50;
    // The rows of SetUp go first because SeisClientes inserts the same type and customers. Forty
    // items each are enough: a session of 50 takes at most 9 from one customer, so four sessions
    // take at most 36.
    exec(QStringLiteral("DELETE FROM TAB_TIPODOC WHERE CODIGO = 'RC';\n"
                        "DELETE FROM CLIENTES;\n") +
         SeisClientes(40));
    QMutex guarda;
    Sessao total;
    std::vector<std::unique_ptr<QThread>> sessoes;
    for (int s = 0; s < kSessoes; ++s)
        sessoes.emplace_back(QThread::create([&] {
            db::Database base;
            base.attach(kvtest::localParams(sys.companyFile()));
            const Sessao r = Liquidar(*dm, base, kRecibos, 6);
            base.detach();
            // Each thread works on its own result and adds it to the total under the lock at the
            // end, so the lock does not slow the sessions down while they compete.
            const QMutexLocker lock(&guarda);
            total.fechados += r.fechados;
            total.recusados += r.recusados;
            total.semItens += r.semItens;
            total.outras << r.outras;
        }));
    for (auto& t : sessoes) t->start();
    for (auto& t : sessoes) t->wait();
    EXPECT_TRUE(total.outras.isEmpty()) << total.outras.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(total.semItens, 0);
    // Each of the 200 receipts was either closed or refused for an item settled meanwhile; none
    // may be lost without a count.
    EXPECT_EQ(total.fechados + total.recusados, kSessoes * kRecibos);
    ConfereRecibos(db(), total.fechados);
    // How many are refused depends on how the threads happen to meet, so the number is recorded
    // and not checked.
    RecordProperty("recusados", total.recusados);
}

// One process of `scripts/numbering-server.sh 4 50 recibos`, which runs several at once
// against a Firebird server; skipped without the script's variables (those of
// DocNumeracaoServidor): KV_NUMERACAO_PREPARAR makes the company there, KV_NUMERACAO_BD
// with its user and password closes KV_NUMERACAO_DOCS receipts, or, with
// KV_NUMERACAO_VERIFICAR, checks the ledger after all of them.
TEST(LiquidacoesServidor, ProcessoDosRecibos) {
    // Preparing comes first: when this variable is set, the process makes the file and returns,
    // whatever the others say.
    const QString preparar = qEnvironmentVariable("KV_NUMERACAO_PREPARAR");
    const QString alvo = qEnvironmentVariable("KV_NUMERACAO_BD");
    if (preparar.isEmpty() && alvo.isEmpty()) GTEST_SKIP() << "run by scripts/numbering-server.sh";
    if (!preparar.isEmpty()) {
        kvtest::SystemFixture sys;
        kvtest::SystemFixture::exec(sys.company(), SeisClientes(60));
        const QString origem = sys.companyFile();
        // The connection is closed before the copy, so that the file is complete and no longer in
        // use.
        sys.company().detach();
        // QFile::copy does not overwrite a file, so one from an earlier run is removed first.
        QFile::remove(preparar);
        ASSERT_TRUE(QFile::copy(origem, preparar));
        return;
    }
    db::ConnectParams p;
    p.database = alvo;
    p.user = qEnvironmentVariable("KV_NUMERACAO_USER");
    p.password = qEnvironmentVariable("KV_NUMERACAO_PASSWORD");
    db::Database base;
    base.attach(p);
    if (qEnvironmentVariableIntValue("KV_NUMERACAO_VERIFICAR") > 0) {
        // This process cannot know how many receipts the others closed, so the number comes from
        // the table itself. The checks on numbering, counter and ledger still have to agree with
        // it.
        ConfereRecibos(base,
                       kvtest::scalar(base, QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI")).toInt());
        std::printf("numbering-server: %d receipts closed and posted\n",
                    kvtest::scalar(base, QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI")).toInt());
        base.detach();
        return;
    }
    QStringList mensagens;
    // There is nobody to answer a message in this process, so the sink takes each text and replies
    // OK.
    ScopedMessageSink sink{[&](MessageKind, const QString&, const QString& texto) {
        mensagens << texto;
        return int(AnswerOk);
    }};
    // This connection served the check. The receipts are made through the work database of dm,
    // attached with the same parameters.
    base.detach();
    // A new receipt reads the company's currency through the data module.
    TMyDM dm;
    dm.WorkDatabase().attach(p);
    // A variable that is missing or not a number reads as 0, and std::max then makes it one
    // receipt.
    const Sessao r =
        Liquidar(dm, dm.WorkDatabase(), std::max(1, qEnvironmentVariableIntValue("KV_NUMERACAO_DOCS")), 6);
    EXPECT_TRUE(r.outras.isEmpty()) << r.outras.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(r.semItens, 0);
    std::printf("numbering-server: %d receipts closed, %d refused (settled meanwhile)\n", r.fechados,
                r.recusados);
    dm.WorkDatabase().detach();
}

TEST_F(LiquidacoesTest, AEuroReceiptIntoADollarAccountTakesTheRateOfItsDateOrIsRefusedBeforeNumbering) {
    // The currency exists in the main database but has no rate yet. That isolates the case of a
    // missing rate from that of an unknown currency.
    exec(dm->MainDatabase(),
         QStringLiteral("UPDATE OR INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO) VALUES ('USD', "
                        "'Dólar') MATCHING (MOEDA_ID);"));
    const qint64 fatura = item(1, "1", 100);
    Liquidacao l(*dm, QStringLiteral("RC"), teCliente);
    const std::optional<TLinhaLiquidacao> i = ItemEmAberto(db(), 1);
    ASSERT_TRUE(i);

    // No rate of the day: refused before anything is numbered, the receipt kept as typed.
    NovoRecibo(l, 1, {*i}, QStringLiteral("2"));
    texts.clear();
    EXPECT_FALSE(l.doc.GravarLiquidacao({*i}, {}, 0, true));
    const QString semCambio = QStringLiteral("Não existe câmbio da moeda USD para a data %1.")
                                  .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(texts, QStringList{semCambio});
    EXPECT_EQ(l.master->state(), DataSetState::Insert);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM LIQUIDACOES_CLI")), QVariant(0));
    // Not even the counter's row has been made, so the rate is looked for before the numbering
    // begins and not after a number was taken.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC_SERIES WHERE CODIGO = 'RC'")),
              QVariant(0));

    // At 1.25: the movement in dollars, its base amount the receipt's.
    exec(dm->MainDatabase(),
         QStringLiteral("INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('USD', CURRENT_DATE, 1.25);"));
    // The receipt is still being inserted from the refused attempt, so it is saved as it stands,
    // without being typed again.
    ASSERT_TRUE(l.doc.GravarLiquidacao({*i}, {}, 0, true)) << l.doc.SQLErrorText.toStdString();
    EXPECT_TRUE(l.doc.LancarAoFechar().isEmpty());
    // 100 euros at 1.25 are 125 dollars of credit in the account's currency, while CREDITO_BASE
    // keeps the 100 of the receipt.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT MOEDA || ' ' || CAST(CAMBIO AS NUMERIC(9,2)) || ' ' || "
                             "CAST(CREDITO AS NUMERIC(9,2)) || ' ' || CAST(CREDITO_BASE AS NUMERIC(9,2)) "
                             "FROM BANCOS_MOVIMENTOS WHERE REF2TIPO = 12")),
        QVariant(QStringLiteral("USD 1.25 125.00 100.00")));
    EXPECT_NEAR(saldo(fatura), 0, 1e-9);

    // Left for the opening: posted at the rate the program gives, refused in words without one.
    const qint64 outra = item(1, "2", 40);
    recibo(7, 1, 40, 0, 40, {{outra, 40}}, {}, false, QStringLiteral("2"));
    QVector<TLancamentoPendente> feitos = LancarDocumentosPendentes(db(), QStringLiteral("RUI"));
    ASSERT_EQ(feitos.size(), 2);
    // The two postings do not depend on each other: the current account's is done, and the bank's
    // is left with the sentence about the missing rate. The rate stored a moment ago is not used,
    // because this call was given no function to look it up.
    for (const TLancamentoPendente& p : feitos)
        EXPECT_EQ(p.Erro, p.Lancamento == QLatin1String("LIQ_BANCO") ? semCambio : QString());
    feitos = LancarDocumentosPendentes(db(), QStringLiteral("RUI"), [](const QString& moeda, const QDate&) {
        return moeda == QLatin1String("USD") ? std::optional<double>(1.25) : std::nullopt;
    });
    // The current account's posting was done in the first attempt, so just the bank's is left to
    // try.
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_TRUE(feitos[0].Erro.isEmpty()) << feitos[0].Erro.toStdString();
    // The first movement of 125 and 40 x 1.25 = 50 for receipt 7 make 175.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT SUM(CREDITO) FROM BANCOS_MOVIMENTOS")).toDouble(), 175);
    confere();
}

// What goes wrong in a posting reaches the user as the one readable sentence of the
// failure, never as the server's text with its exception number and place.
TEST_F(LiquidacoesTest, EveryPostingFailureIsToldInOneSentence) {
    const qint64 fatura = item(1, "1", 300);
    struct Caso {
        const char* nome;
        // Each case brings about its failure and returns the text the user would get, so that one
        // loop can compare them all.
        std::function<QString()> falhar;
        const char* esperado;
    };
    // The cases must run in this order. Receipt 1 stays without its bank posting and receipt 3
    // without the current account's, and the last two cases find the failures those two left.
    const Caso casos[] = {
        {"conta inexistente",
         [&] {
             recibo(1, 1, 0, 0, 50, {}, {}, false, QStringLiteral("99"));
             Liquidacao l(*dm, QStringLiteral("RC"), teCliente);
             l.em(1);
             EXPECT_FALSE(l.doc.LancarEmBancos());
             return l.doc.SQLErrorText;
         },
         "A conta bancária indicada não existe."},
        {"item liquidado entretanto",
         [&] {
             recibo(2, 1, 300, 0, 300, {{fatura, 300}});
             recibo(3, 1, 300, 0, 300, {{fatura, 300}});
             // Receipt 2 takes the whole 300 before receipt 3 is posted, which leaves nothing for
             // it to settle.
             EXPECT_EQ(lancar(2), QVariant(1));
             Liquidacao l(*dm, QStringLiteral("RC"), teCliente);
             l.em(3);
             EXPECT_FALSE(l.doc.LancarEmContaCorrente(QDate::currentDate()));
             return l.doc.SQLErrorText;
         },
         "Um dos documentos a liquidar já não tem saldo suficiente (foi liquidado entretanto)."},
        {"ao fechar",
         [&] {
             Liquidacao l(*dm, QStringLiteral("RC"), teCliente);
             l.em(3);
             // Several postings may fail at a closing, so each text begins with the name of the
             // one it belongs to, here Conta Corrente.
             const QStringList falhas = l.doc.LancarAoFechar();
             return falhas.join(QLatin1Char('\n'));
         },
         "Conta Corrente: Um dos documentos a liquidar já não tem saldo suficiente (foi liquidado "
         "entretanto)."},
        {"na abertura",
         [&] {
             QStringList erros;
             for (const TLancamentoPendente& p : LancarDocumentosPendentes(db(), QStringLiteral("RUI")))
                 if (!p.Erro.isEmpty()) erros << p.Erro;
             // The texts are sorted so that the expected value does not depend on the order in
             // which the opening takes the postings.
             erros.sort();
             return erros.join(QLatin1Char('\n'));
         },
         "A conta bancária indicada não existe.\nUm dos documentos a liquidar já não tem saldo suficiente "
         "(foi "
         "liquidado entretanto)."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const QString texto = k.falhar();
        EXPECT_EQ(texto, QString::fromUtf8(k.esperado));
        // These two say what must not be there: the word exception in any case, and the place that
        // the server adds to its text.
        EXPECT_FALSE(texto.contains(QLatin1String("exception"), Qt::CaseInsensitive));
        EXPECT_FALSE(texto.contains(QLatin1String("At procedure")));
    }
    // Refused postings must not have touched the balances, and the advance of 50 from receipt 1,
    // posted at the opening, has to add up as well.
    confere();
}

} // namespace
