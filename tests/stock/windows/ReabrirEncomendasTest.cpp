// Reopening and voiding orders from the reopen window, offscreen: orders closed and
// applied, then taken back; a refusal changes nothing.
#include "CompanyUserFixture.h"

#include "documents/engine/StockMovs.h"
#include "invoicing/windows/ReOpenDocsForm.h"
#include "platform/data/FibDataSet.h"
#include "stock/engine/EncomendasMovs.h"
#include "stock/engine/StockEngine.h"

#include <QComboBox>
#include <QDate>
#include <QSpinBox>

using namespace kv;

namespace {

// Taken once at start-up and used as ANO both in the inserted rows and in the window's year box,
// so the two agree; DATA comes from the database's own CURRENT_DATE.
const int kAno = QDate::currentDate().year();

// A customer order type and a delivery note; article A; series A.
const char* const kEmpresa = "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
                             "INSERT INTO TAB_ARMAZENS (ID, NOME) VALUES (1, 'Sede');\n"
                             "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
                             "VALUES ('ECL', 'Encomenda de cliente', 4, 0, 0);\n"
                             "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
                             "VALUES ('GR', 'Guia de remessa', 5, 0, -1);\n"
                             "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A', 'Cimento');\n";

// Writes orders straight into the tables, lets the stock engines apply them, then drives the real
// window. Everything the checks compare is read back from the database through estado(), not from
// the form.
struct ReabrirEncomendasTest : CompanyUserFixture {
    std::unique_ptr<TReOpenDocsForm> form;

    // The company must be open before dm is used and the form is built on it. If opening fails,
    // the macro returns here and the form stays null.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QString::fromUtf8(kEmpresa)));
        RegisterStockEngine();
        dm->SetUserName(QStringLiteral("RUI"));
        form = std::make_unique<TReOpenDocsForm>(*dm);
    }
    void TearDown() override {
        // The form was built on *dm, so it goes before the base class tears its own things down.
        form.reset();
        CompanyUserFixture::TearDown();
    }

    // Runs one statement in its own transaction and commits it, so the next step and the window
    // find the row already stored. Parameters are bound by name: a statement that repeats :Y and
    // :N still needs just the two entries.
    void sql(const QString& s, const QVariantMap& p) {
        db::Transaction tr(dm->WorkDatabase(), db::TransactionOptions::writing());
        db::Query q(tr, s);
        for (auto it = p.cbegin(); it != p.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    // A closed order of 10 A in warehouse 1, its control row and its movement applied;
    // with a delivery of 4 copied from its line when asked.
    void fechada(int numero, bool entregue) {
        const QVariantMap p{{"N", numero}, {"Y", kAno}};
        // ESTADO 1 is the closed state the window starts from; the test expects 0 after reopening
        // and 2 after voiding.
        sql(QStringLiteral("INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) "
                           "VALUES ('ECL', 'A', :Y, :N, CURRENT_DATE, 1, 0)"),
            p);
        sql(QStringLiteral(
                "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                "QTD, QTD_TOTAL, ARMAZEM_ID) VALUES ('ECL', 'A', :Y, :N, 1, 'A', 'A', 10, 10, 1)"),
            p);
        sql(QStringLiteral("EXECUTE PROCEDURE SAVE_ENCOMENDA_EM_CONTROLO :Y, :N, 'ECL', 'A'"), p);
        sql(QStringLiteral(
                "EXECUTE PROCEDURE ENCOMENDAS_MOVIMENTOS_I (:Y, 1, 1, :N, 'ECL', 'A', NULL, CURRENT_DATE, "
                "0, NULL, 1, 'A', 'A', '', '', 10, 'UN', 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 10, 1, 0, "
                "'RUI', 1)"),
            p);
        // The last argument is the direction: 1 applies the movement, -1 takes it back. Applied,
        // it raises QTD_ENC_CLI by the 10 ordered. A failed ASSERT leaves only this helper, which
        // is why the caller wraps it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(TEncomendasMovs(dm->WorkDatabase())
                        .Processar(QStringLiteral("RUI"), numero, kAno, QStringLiteral("ECL"),
                                   QStringLiteral("A"), 1));
        if (!entregue) return;
        sql(QStringLiteral(
                "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
                "REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', :Y, :N, "
                "CURRENT_DATE, 1, 'A', 'A', 4, -1, 0, 0, 4, 'ECL', 'A', :Y, :N, 1)"),
            p);
        // Applying the delivery brings the quantity still on order from 10 to 6, hence the
        // "1|6|6|1" expected before the refusal.
        ASSERT_TRUE(TStockMovs(dm->WorkDatabase())
                        .Processar(QStringLiteral("RUI"), numero, kAno, QStringLiteral("GR"),
                                   QStringLiteral("A"), 1));
    }

    // ESTADO, QTD_ENC_CLI of A in warehouse 1 and in all, control rows of the order.
    QString estado(int numero) {
        // Packs four values into one string so that a single comparison covers them all. In SQL a
        // NULL operand makes the whole concatenation NULL, so a missing stock row gives an empty
        // string and the comparison fails. Warehouse 0 holds the total over all warehouses. The
        // order is found by type and number alone, so numbers must not repeat within the test.
        return workValue(
                   QStringLiteral("SELECT E.ESTADO || '|' || (SELECT CAST(QTD_ENC_CLI AS INTEGER) FROM "
                                  "STOCK_ARMAZENS WHERE CODIGO = 'A' AND ARMAZEM_ID = 1) || '|' || (SELECT "
                                  "CAST(QTD_ENC_CLI AS INTEGER) FROM STOCK_ARMAZENS WHERE CODIGO = 'A' AND "
                                  "ARMAZEM_ID = 0) || '|' || (SELECT COUNT(*) FROM ENCOMENDAS_CONTROLO C "
                                  "WHERE C.NUMERO = E.NUMERO AND C.TIPO_DOC = E.TIPO_DOC) FROM ENCOMENDAS E "
                                  "WHERE E.TIPO_DOC = 'ECL' AND E.NUMERO = :N"),
                   {{"N", numero}})
            .toString();
    }

    // The window on the order's key, the action run.
    TResultadoReabertura accao(int numero, TAccaoReabertura a) {
        form->ibtDocsList->open();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(form->ibtDocsList->locate(QStringLiteral("CODIGO"), QStringLiteral("ECL")));
        form->NumDocSpinEdit->setValue(numero);
        form->AnoDocSpinEdit->setValue(kAno);
        // The window is reused for each action, so the list is emptied first or the series would
        // pile up.
        form->bcSeries->clear();
        form->bcSeries->addItems(dm->LoadSeries());
        form->bcSeries->setCurrentIndex(
            form->bcSeries->findText(QStringLiteral("A - "), Qt::MatchStartsWith));
        // Drops messages from earlier actions, so whatever texts holds afterwards was shown by
        // this one.
        texts.clear();
        return form->Accao(a);
    }
};

} // namespace

TEST_F(ReabrirEncomendasTest, ReopeningAndVoidingTakeTheOrderedQuantitiesBack) {
    const QString feito = QStringLiteral("Documento Reaberto/Anulado com sucesso!");
    const QString recusado =
        QStringLiteral("O documento não foi Reaberto/Anulado!\nO estado do documento não o permite.");
    struct Passo {
        TAccaoReabertura accao;
        TResultadoReabertura resultado;
        QString mensagem; // the last one shown
        QString estado;   // ESTADO|QTD_ENC_CLI warehouse 1|all|control rows
    };
    // The steps of a case run in turn on the same order, each starting from the state the previous
    // one left. Reopening removes the control row ("0|0|0|0"), while voiding keeps it ("2|0|0|1");
    // a second attempt at either is refused and must leave the string as it was.
    struct Caso {
        const char* what;
        bool entregue;
        QString antes;
        std::vector<Passo> passos;
    } casos[] = {
        {"reopened",
         false,
         "1|10|10|1",
         {{TAccaoReabertura::Reabrir, TResultadoReabertura::Feito, feito, "0|0|0|0"},
          {TAccaoReabertura::Reabrir, TResultadoReabertura::Recusado, recusado, "0|0|0|0"}}},
        {"reopening refused after a delivery",
         true,
         "1|6|6|1",
         {{TAccaoReabertura::Reabrir, TResultadoReabertura::Recusado, recusado, "1|6|6|1"}}},
        {"voided, then voided again",
         false,
         "1|10|10|1",
         {{TAccaoReabertura::Anular, TResultadoReabertura::Feito, feito, "2|0|0|1"},
          {TAccaoReabertura::Anular, TResultadoReabertura::Recusado, recusado, "2|0|0|1"}}},
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // Earlier orders stay in the tables, so each case needs a fresh number for its key.
        ++numero;
        // The quantities of the earlier orders are gone by now: only this one counts.
        ASSERT_NO_FATAL_FAILURE(fechada(numero, c.entregue));
        EXPECT_EQ(estado(numero), c.antes);
        for (const Passo& p : c.passos) {
            EXPECT_EQ(accao(numero, p.accao), p.resultado) << shown();
            // Fatal on purpose: calling last() on an empty list is not allowed.
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.last(), p.mensagem) << shown();
            EXPECT_EQ(estado(numero), p.estado);
        }
        // With the delivery undone, the same order that was refused can be reopened. This also
        // brings the ordered quantities back to 0, which the next case relies on to start at 10
        // rather than 16.
        if (c.entregue) {
            // Taken back, the delivery no longer stands in the way.
            ASSERT_TRUE(TStockMovs(dm->WorkDatabase())
                            .Processar(QStringLiteral("RUI"), numero, kAno, QStringLiteral("GR"),
                                       QStringLiteral("A"), -1));
            EXPECT_EQ(accao(numero, TAccaoReabertura::Reabrir), TResultadoReabertura::Feito) << shown();
            EXPECT_EQ(estado(numero), QStringLiteral("0|0|0|0"));
        }
    }
    // Optional picture of the window as the last action left it, taken only when the variable
    // names a folder. The folder must already exist, since save() does not create it and the
    // expectation would fail.
    const QString out = qEnvironmentVariable("KV_SCREENSHOTS");
    if (!out.isEmpty()) {
        form->resize(1366, 768);
        form->show();
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/reabrir-encomendas.png")));
    }
}
