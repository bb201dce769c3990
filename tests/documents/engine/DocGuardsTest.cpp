// Rows of the current accounts and of the works that a document posted: outside the
// postings they change only in their descriptive columns and are never deleted, while
// reposting and voiding still replace and remove them. The credit block counts what is
// still open.
#include "SystemFixture.h"

#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv::db;
using kvtest::SystemFixture;

namespace {

// FT customer invoice and VD cash sale, both posting to the works too; VFT supplier
// invoice. Customer 5 has a credit limit of 100.
const char* kGuardsCompany =
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC, TIPOVALOR) "
    "VALUES ('FT', 'Factura', 1, 0, 0, 2);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC) "
    "VALUES ('VD', 'Venda a dinheiro', 1, 0, 2);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_CC, TIPOVALOR) "
    "VALUES ('VFT', 'Factura de fornecedor', 1, 1, 1, 0);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, TIPO_ARTIGO) VALUES (1, 'A1', 'Cimento', 0);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');\n"
    "INSERT INTO CLIENTES (ID, NOME, CC_TIPO_BLOQUEIO, CC_PLAFOND) VALUES (5, 'Limite', 1, 100);\n";

struct DocGuardsTest : ::testing::Test {
    SystemFixture sys;

    void SetUp() override { SystemFixture::exec(db(), QString::fromUtf8(kGuardsCompany)); }

    Database& db() { return sys.company(); }

    // Runs one statement in its own transaction, committed when it succeeds; answers the
    // first column of its first output row.
    QVariant run(const QString& sql, const QVariantMap& params = {}) {
        Transaction tr(db(), TransactionOptions::writing());
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        QVariant out;
        if (q.columnCount() > 0 && (q.hasRow() || q.next())) out = q.value(0);
        tr.commit();
        return out;
    }
    // The database exception that refused the statement, empty when it succeeded.
    QString refusal(const QString& sql, const QVariantMap& params = {}) {
        try {
            run(sql, params);
        } catch (const DbError& e) {
            lastMessage = e.message();
            return e.exceptionName().isEmpty() ? QStringLiteral("?") : e.exceptionName();
        }
        return {};
    }
    QString lastMessage;
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db(), sql, params);
    }

    // A closed document of 123 with one article line, for customer or supplier 5, on works 7.
    void store(const char* tipo) {
        const QVariantMap k{{QStringLiteral("T"), QString::fromLatin1(tipo)}};
        run(QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                           "ENTIDADE_ID, OBRA_ID, MOEDA_ID, CAMBIO, T_IVA, TOTAL, T_IVA_BASE, TOTAL_BASE) "
                           "SELECT CODIGO, 'A', 2026, 1, '2026-03-10', 1, DESTINO, 5, 7, 'EUR', 1, 23, 123, "
                           "23, 123 FROM TAB_TIPODOC WHERE CODIGO = :T"),
            k);
        run(QStringLiteral("INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                           "REF_ARTIGO, DESCRICAO, QTD, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, IVA_TAXA, "
                           "VALOR_IVA, VALOR_IVA_BASE) VALUES (:T, 'A', 2026, 1, 1, 'A1', 'A1', 'x', 1, 1, "
                           "100, 100, 100, 23, 23, 23)"),
            k);
    }
    int post(const char* procedure, const char* tipo) {
        return run(QStringLiteral("EXECUTE PROCEDURE %1(:T, 1, 2026, 'A')").arg(QLatin1String(procedure)),
                   {{QStringLiteral("T"), QString::fromLatin1(tipo)}})
            .toInt();
    }
    int anular(const char* tipo) {
        return run(QStringLiteral("EXECUTE PROCEDURE ANULAR_DOCUMENTO(:T, 1, 2026, 'A', 1)"),
                   {{QStringLiteral("T"), QString::fromLatin1(tipo)}})
            .toInt();
    }
    qint64 id(const QString& sql) { return value(sql).toLongLong(); }
};

} // namespace

TEST_F(DocGuardsTest, PostedRowsChangeByHandOnlyInTheirDescriptiveColumnsAndAreNotDeleted) {
    store("FT");
    store("VFT");
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_CC_CLI", "FT"), 1);
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_CC_FOR", "VFT"), 1);
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_OBRA", "FT"), 1);
    run(QStringLiteral(
        "INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, TOTAL) VALUES ('2026-03-01', 5, 40)"));
    run(QStringLiteral(
        "INSERT INTO CONTAS_CORRENTES_FOR (DATA, ENTIDADE_ID, TOTAL) VALUES ('2026-03-01', 5, -40)"));
    run(QStringLiteral(
        "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, TIPOVALOR, TOTAL) VALUES (7, '2026-03-01', "
        "0, 40)"));
    const qint64 cli = id(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO = 10"));
    const qint64 cliManual = id(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_CLI WHERE REF_TIPO IS NULL"));
    const qint64 forn = id(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_FOR WHERE REF_TIPO = 10"));
    const qint64 fornManual =
        id(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_FOR WHERE REF_TIPO IS NULL"));
    const qint64 obra = id(QStringLiteral("SELECT ID FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 10"));
    const qint64 obraManual = id(QStringLiteral("SELECT ID FROM OBRAS_MOVIMENTOS WHERE REF2TIPO IS NULL"));

    struct Case {
        const char* what;
        const char* table;
        qint64 id;
        const char* change; // SET clause, or empty for a delete
        const char* refusedBy;
    };
    const Case cases[] = {
        {"posted amount", "CONTAS_CORRENTES_CLI", cli, "TOTAL = 1", "E_CC_LANCADO"},
        {"posted entity", "CONTAS_CORRENTES_CLI", cli, "ENTIDADE_ID = 6", "E_CC_LANCADO"},
        {"posted item settled by hand", "CONTAS_CORRENTES_CLI", cli, "TOTAL_LIQUIDADO = TOTAL",
         "E_CC_LANCADO"},
        {"posted row made manual", "CONTAS_CORRENTES_CLI", cli, "REF_TIPO = NULL", "E_CC_LANCADO"},
        {"posted notes, due date and description", "CONTAS_CORRENTES_CLI", cli,
         "OBS = 'nota', DATA_VENCIMENTO = '2026-05-01', DESIGNACAO = 'outra', REFERENCIA = 'R1'", ""},
        {"posted row deleted", "CONTAS_CORRENTES_CLI", cli, "", "E_CC_LANCADO"},
        {"manual amount", "CONTAS_CORRENTES_CLI", cliManual, "TOTAL = 50", ""},
        {"supplier posted amount", "CONTAS_CORRENTES_FOR", forn, "TOTAL_MOEDA = 1", "E_CC_LANCADO"},
        {"supplier approval", "CONTAS_CORRENTES_FOR", forn,
         "APROVADO_PAGAR = 1, DATA_APROVACAO = '2026-03-11'", ""},
        {"supplier posted row deleted", "CONTAS_CORRENTES_FOR", forn, "", "E_CC_LANCADO"},
        {"supplier manual amount", "CONTAS_CORRENTES_FOR", fornManual, "TOTAL = -50", ""},
        {"works posted value", "OBRAS_MOVIMENTOS", obra, "TOTAL = 1", "E_OBRA_LANCADO"},
        {"works posted to another works", "OBRAS_MOVIMENTOS", obra, "OBRA_ID = 8", "E_OBRA_LANCADO"},
        {"works description and heading", "OBRAS_MOVIMENTOS", obra,
         "DESCRICAO = 'outra', RUBRICA_ID = '1.1', FRACCAO_ID = 3, OBS = 'nota'", ""},
        {"works posted row deleted", "OBRAS_MOVIMENTOS", obra, "", "E_OBRA_LANCADO"},
        {"works typed value", "OBRAS_MOVIMENTOS", obraManual, "TOTAL = 50", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = *c.change
                                ? QStringLiteral("UPDATE %1 SET %2 WHERE ID = :ID")
                                      .arg(QLatin1String(c.table), QLatin1String(c.change))
                                : QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(QLatin1String(c.table));
        EXPECT_EQ(refusal(sql, {{QStringLiteral("ID"), c.id}}), QLatin1String(c.refusedBy));
    }
    // Refused changes left the rows as posted; the user is told to change the source.
    EXPECT_EQ(value(QStringLiteral("SELECT TOTAL || '|' || SALDO || '|' || ENTIDADE_ID || '|' || REF_TIPO || "
                                   "'|' || DESIGNACAO FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                    {{QStringLiteral("ID"), cli}})
                  .toString(),
              QStringLiteral("123.0000000000000|123.0000000000000|5|10|outra"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT TOTAL FROM OBRAS_MOVIMENTOS WHERE ID = :ID"),
                           {{QStringLiteral("ID"), obra}})
                         .toDouble(),
                     123);
    EXPECT_TRUE(lastMessage.contains(QStringLiteral("altere ou anule o documento de origem")))
        << lastMessage.toStdString();
    // Manual rows go.
    const std::pair<const char*, qint64> manual[] = {{"CONTAS_CORRENTES_CLI", cliManual},
                                                     {"CONTAS_CORRENTES_FOR", fornManual},
                                                     {"OBRAS_MOVIMENTOS", obraManual}};
    for (const auto& [table, row] : manual) {
        SCOPED_TRACE(table);
        EXPECT_EQ(refusal(QStringLiteral("DELETE FROM %1 WHERE ID = :ID").arg(QLatin1String(table)),
                          {{QStringLiteral("ID"), row}}),
                  QString());
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 1);
    }
}

TEST_F(DocGuardsTest, ASettledItemIsNotDeletedAndSaysSo) {
    run(QStringLiteral("INSERT INTO CONTAS_CORRENTES_CLI (DATA, ENTIDADE_ID, TOTAL, TOTAL_LIQUIDADO) "
                       "VALUES ('2026-03-01', 5, 40, 40)"));
    const qint64 item = id(QStringLiteral("SELECT ID FROM CONTAS_CORRENTES_CLI"));
    run(QStringLiteral(
            "INSERT INTO CONTAS_CORRENTES_CLI_LIQ (CC_ID, LIQUIDACAO_ID, VALOR) VALUES (:ID, 1, 40)"),
        {{QStringLiteral("ID"), item}});
    EXPECT_EQ(refusal(QStringLiteral("DELETE FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                      {{QStringLiteral("ID"), item}}),
              QStringLiteral("E_CC_LIQUIDADO"));
    EXPECT_TRUE(lastMessage.contains(QStringLiteral("já foi liquidado"))) << lastMessage.toStdString();
    // Once the settlement is gone the manual item can be deleted.
    run(QStringLiteral("DELETE FROM CONTAS_CORRENTES_CLI_LIQ"));
    EXPECT_EQ(refusal(QStringLiteral("DELETE FROM CONTAS_CORRENTES_CLI WHERE ID = :ID"),
                      {{QStringLiteral("ID"), item}}),
              QString());
}

TEST_F(DocGuardsTest, RepostingAndVoidingStillReplaceAndRemoveThePostedRows) {
    store("FT");
    store("VFT");
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_CC_CLI", "FT"), 1);
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_CC_FOR", "VFT"), 1);
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_OBRA", "FT"), 1);
    // A repost of the works replaces its row and, by cascade, its detail.
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_OBRA", "FT"), 1);
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_OBRA", "VFT"), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE")).toInt(), 2);

    // The posting leaves the transaction as it found it: a hand change after it, in the
    // same transaction, is still refused.
    {
        Transaction tr(db(), TransactionOptions::writing());
        Query(tr, QStringLiteral("EXECUTE PROCEDURE SAVE_DOCUMENTO_EM_CC_FOR('VFT', 1, 2026, 'A')"))
            .execute();
        Query q(tr, QStringLiteral("UPDATE CONTAS_CORRENTES_FOR SET TOTAL = 0"));
        try {
            q.execute();
            ADD_FAILURE() << "changed by hand after a posting";
        } catch (const DbError& e) {
            EXPECT_EQ(e.exceptionName(), QStringLiteral("E_CC_LANCADO"));
        }
        tr.rollback();
    }

    EXPECT_EQ(anular("FT"), 1);
    EXPECT_EQ(anular("VFT"), 1);
    for (const char* table :
         {"CONTAS_CORRENTES_CLI", "CONTAS_CORRENTES_FOR", "OBRAS_MOVIMENTOS", "OBRAS_MOVIMENTOS_DETALHE"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(), 0);
    }
}

TEST_F(DocGuardsTest, CreditLimitCountsWhatIsStillOpenNotPaidCashSales) {
    const QString check = QStringLiteral("EXECUTE PROCEDURE CHECK_CC_OK(5, 1, 10, 100, 0, 0)");
    // A paid cash sale of 123 over a limit of 100: the customer owes nothing.
    store("VD");
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_CC_CLI", "VD"), 1);
    EXPECT_EQ(run(check).toInt(), 0);
    // An unpaid invoice of 123 does put him over it.
    store("FT");
    ASSERT_EQ(post("SAVE_DOCUMENTO_EM_CC_CLI", "FT"), 1);
    EXPECT_EQ(run(check).toInt(), 1);
}
