// The company schema of budgets and measurement reports: a new company and an upgraded
// one hold the same objects; the version in the key, the lookups and the numbering, a
// version's rows following it, the stored texts and the fast lists' views.
#include "SchemaProbe.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "budgets/BudgetsSql.h"
#include "core/session/engine/DBUpgrade.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::rows;
using kvtest::SystemFixture;

namespace {

// Only the first row counts: later rows are dropped, and no row at all gives the same empty text
// as an empty first value. A lookup expected to find nothing can therefore be compared with
// QString().
QString scalar(Database& db, const QString& sql, const QVariantMap& params = {}) {
    const QStringList r = rows(db, sql, params);
    return r.isEmpty() ? QString() : r.first();
}

// The answer is one text whatever happened: a refused statement gives a text starting with ERRO, a
// procedure its output columns joined by a bar, as in "10|1", and a statement with nothing to
// return an empty text. A caller that ignores the answer lets a refusal pass unnoticed.
QString run(Database& db, const QString& sql, const QVariantMap& params = {}) {
    return kvtest::runSql(db, sql, params);
}

// The comparison of a new and an upgraded company covers just the relations named here. A table or
// view added to the schema has to be added to this list, or a difference in it goes unseen.
const char* const kRelations[] = {
    "ORCAMENTOS",        "ORCAMENTOS_LINHAS",    "ORCAMENTOS_IVAS",      "ORCAMENTOS_CUSTOS",
    "ORCAMENTOS_CONTROLO", "ORCAMENTOS_EVOLUCAO", "ORCAMENTOS_NOTAS",    "ORCAMENTOS_ANEXOS",
    "MEDICOES",          "MEDICOES_LINHAS",      "MEDICOES_NUMERADORES", "MEDICOES_NOTAS",
    "MEDICOES_ANEXOS",   "V_FASTLISTORCS_CLI",   "V_FASTLISTORCS_FOR",   "V_FASTLISTMEDS_CLI",
    "V_FASTLISTMEDS_FOR", "V_DOCUMENTOS_POR_LANCAR"};

// The budget tables a version's rows live in (the master first).
const char* const kVersionTables[] = {"ORCAMENTOS", "ORCAMENTOS_LINHAS", "ORCAMENTOS_IVAS", "ORCAMENTOS_CUSTOS",
                                      "ORCAMENTOS_CONTROLO"};

// Gathers the relations, the named procedures and the generator into one list. The caller compares
// two such lists entry by entry, so the order must come out the same for both databases; the
// generator is always appended last.
QStringList objects(Database& db) {
    QStringList relations;
    for (const char* t : kRelations) relations << QString::fromLatin1(t);
    QStringList out = kvtest::schemaObjects(
        db, relations,
        {QStringLiteral("LOCATE_DOC"), QStringLiteral("LOCATE_DOC_ORCAMENTO"), QStringLiteral("LOCATE_DOC_MEDICAO"),
         QStringLiteral("ORCAMENTO_CONTROLO_TOTAIS"), QStringLiteral("ORCAMENTO_CONTROLO_RECALCULAR"),
         QStringLiteral("PROCESSAR_MEDICAO"), QStringLiteral("SAVE_MEDICAO_EM_OBRA"), QStringLiteral("ANULAR_MEDICAO")});
    // Firebird pads the names in its system tables, hence the TRIM. A company without the
    // generator adds no entry here, which makes its list shorter and the comparison fail.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                   "WHERE RDB$GENERATOR_NAME = 'GEN_MEDICOES_ORC_SEQ'"));
    return out;
}

// Versions A and B of OR/A/2026/7 with a line, a VAT row, a line's cost row, an indirect
// cost and a control row each; a supplier budget; a one-off customer's budget; a customer
// and a supplier measurement report.
const char* const kSeed =
    // The ready set has the supplier budget type ORF.
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('AMC', 'Auto de medição', 8, 0);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('AMF', 'Auto de fornecedor', 8, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('VL', 'Vale', 10, 0);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME, NIF) VALUES (11, 'C11', 'Construções Lda', '505956985');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, 'F21', 'Betões SA');\n"
    "INSERT INTO OBRAS (ID, NOME, NUM_OBRA) VALUES (5, 'Moradia', 'OB-5');\n";

// Stores one version of budget 7, the master before the rows that carry its key. The two cost rows
// share LINHA 1 and differ in REF_LINHA: 1 belongs to the budget line, -1 is the indirect cost.
// That is why counts() gives "1 1 1 2 1" for a version.
void seedVersion(Database& db, const char* versao) {
    const QVariantMap v{{"V", QString::fromLatin1(versao)}};
    // The version is bound as :V in each statement and also ends the title, so version B is called
    // "Moradia B", the name the fast list of measurement reports is later expected to show.
    const char* const statements[] = {
        "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID, TITULO) "
        "VALUES ('OR', 'A', 2026, 7, :V, '2026-05-10', 0, 11, 'Moradia ' || :V)",
        "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO) "
        "VALUES ('OR', 'A', 2026, 7, :V, 1, '01')",
        "INSERT INTO ORCAMENTOS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, TAXA) VALUES ('OR', 'A', 2026, 7, :V, 23)",
        "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA) "
        "VALUES ('OR', 'A', 2026, 7, :V, 1, 1)",
        "INSERT INTO ORCAMENTOS_CUSTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, REF_LINHA, LINHA) "
        "VALUES ('OR', 'A', 2026, 7, :V, -1, 1)",
        "INSERT INTO ORCAMENTOS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, QTD_TOTAL) "
        "VALUES ('OR', 'A', 2026, 7, :V, 1, 10)",
    };
    for (const char* sql : statements) {
        const QString r = run(db, QString::fromLatin1(sql), v);
        // ASSERT leaves this function alone, so SetUp still goes on to its next call. The fatal
        // failure is recorded, though, and googletest then does not run the test body.
        ASSERT_FALSE(r.startsWith(QStringLiteral("ERRO"))) << r.toStdString();
    }
}

// googletest builds a new fixture for each test, so a test may move or delete the seeded rows
// without affecting another. The member order matters: db is a reference obtained from f, which
// must be constructed first.
struct BudgetSchema : ::testing::Test {
    SystemFixture f;
    Database& db = f.company();
    void SetUp() override {
        // The seed comes before the versions because both name customer 11, whose name and tax
        // number the fast lists show.
        SystemFixture::exec(db, QString::fromUtf8(kSeed));
        seedVersion(db, "A");
        seedVersion(db, "B");
    }
    // The year is not part of the condition, so this gives a definite row only while a version of
    // number 7 exists in a single year.
    QString ids(const char* versao) {
        return scalar(db, QStringLiteral("SELECT ID FROM ORCAMENTOS WHERE NUMERO = 7 AND VERSAO = :V"),
                      {{"V", QString::fromLatin1(versao)}});
    }
    // How many rows each version table holds of one version.
    QString counts(const QString& versao, int ano = 2026) {
        QStringList out;
        // A table name cannot be a bound parameter, so it is put into the text, while version and
        // year are bound. The counts keep the order of kVersionTables, and the year lets a test
        // look for the same version before and after it moves.
        for (const char* t : kVersionTables)
            out << scalar(db,
                          QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUMERO = 7 AND VERSAO = :V AND ANO = :A")
                              .arg(QLatin1String(t)),
                          {{"V", versao}, {"A", ano}});
        return out.join(QLatin1Char(' '));
    }
};

} // namespace

TEST(BudgetSchemaObjects, NewAndUpgradedCompaniesHoldTheSameObjects) {
    SystemFixture f;
    const QStringList novo = objects(f.company());
    // Two lists that are both empty, or nearly so, would compare equal and prove nothing. This
    // floor stops the test before the second company is built.
    ASSERT_GT(novo.size(), 400);

    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    kvtest::formerCompany(file, true);
    // Declared after dir, so it is destroyed before it, and the connection object is gone by the
    // time the folder's own clean-up runs.
    Database old;
    old.attach(kvtest::localParams(file));
    EXPECT_EQ(objects(old), novo);
}

TEST_F(BudgetSchema, VersionsInTheKeyLookupsAndNumbering) {
    EXPECT_FALSE(ids("A").isEmpty());
    EXPECT_FALSE(ids("B").isEmpty());
    // The lookups below are judged by ID alone, so they could not tell the versions apart if these
    // were equal.
    EXPECT_NE(ids("A"), ids("B"));
    EXPECT_TRUE(run(db, QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO) VALUES "
                                       "('OR', 'A', 2026, 7, 'A')"))
                    .startsWith(QStringLiteral("ERRO")));

    // The procedures take number, year and series in that order, unlike the table key, which has
    // series, year and number. With A and B both stored, a NULL, empty or absent version finds A,
    // while a version that does not exist, C, finds nothing instead of falling back to another.
    struct Lookup {
        const char* sql;
        QString expected;
    } lookups[] = {
        {"EXECUTE PROCEDURE LOCATE_DOC_ORCAMENTO 'OR', 7, 2026, 'A', 'A'", ids("A")},
        {"EXECUTE PROCEDURE LOCATE_DOC_ORCAMENTO 'OR', 7, 2026, 'A', NULL", ids("A")},
        {"EXECUTE PROCEDURE LOCATE_DOC_ORCAMENTO 'OR', 7, 2026, 'A', ''", ids("A")},
        {"EXECUTE PROCEDURE LOCATE_DOC_ORCAMENTO 'OR', 7, 2026, 'A', 'C'", QString()},
        {"EXECUTE PROCEDURE LOCATE_DOC 'OR', 7, 2026, 'A'", ids("A")},
        {"EXECUTE PROCEDURE LOCATE_DOC 'OR', 8, 2026, 'A'", QString()},
    };
    for (const Lookup& l : lookups) EXPECT_EQ(run(db, QString::fromLatin1(l.sql)), l.expected) << l.sql;

    // Only version B of number 9 stored and the counter at 9: the number is taken.
    run(db, QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO) VALUES "
                           "('OR', 'A', 2026, 9, 'B')"));
    // MATCHING makes this set the counter to 9 whether or not the type, series and year already
    // have a row.
    run(db, QStringLiteral("UPDATE OR INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES "
                           "('OR', 'A', 2026, 9) MATCHING (CODIGO, SERIE, ANO)"));
    EXPECT_EQ(run(db, QStringLiteral("EXECUTE PROCEDURE NUMERAR_DOCUMENTO 'OR', 'A', 2026")), QStringLiteral("10|1"));

    // A measurement report is found by its key; vouchers still have no lookup.
    run(db, QStringLiteral("INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('AMC', 'A', 2026, 3)"));
    // The ID is read without a condition because this report is the only one stored in this test.
    EXPECT_EQ(run(db, QStringLiteral("EXECUTE PROCEDURE LOCATE_DOC 'AMC', 3, 2026, 'A'")),
              scalar(db, QStringLiteral("SELECT ID FROM MEDICOES")));
    // An unsupported category raises a message, whereas a missing number, such as 8 above, gives
    // an empty answer. The message is searched for inside the text because the answer has other
    // words around it.
    EXPECT_TRUE(run(db, QStringLiteral("EXECUTE PROCEDURE LOCATE_DOC 'VL', 1, 2026, 'A'"))
                    .contains(QString::fromUtf8("Não é possível procurar documentos desta categoria.")));
}

// The steps build on one another: version A moves to 2027 and is then deleted, so the later
// statements work on what is left, version B.
TEST_F(BudgetSchema, AVersionsRowsFollowItAndUpdatesAreStamped) {
    EXPECT_EQ(counts(QStringLiteral("A")), QStringLiteral("1 1 1 2 1"));
    // A new year carries version A's rows; B's stay.
    run(db, QStringLiteral("UPDATE ORCAMENTOS SET ANO = 2027 WHERE NUMERO = 7 AND VERSAO = 'A'"));
    EXPECT_EQ(counts(QStringLiteral("A"), 2027), QStringLiteral("1 1 1 2 1"));
    // Checking the old year as well tells a move from a copy, which would also satisfy the count
    // for 2027.
    EXPECT_EQ(counts(QStringLiteral("A")), QStringLiteral("0 0 0 0 0"));
    // Deleting it leaves none of its rows, and all of B's.
    run(db, QStringLiteral("DELETE FROM ORCAMENTOS WHERE NUMERO = 7 AND VERSAO = 'A'"));
    // Looked for in 2027, where A was moved; its count for 2026 was already zero before the
    // deletion.
    EXPECT_EQ(counts(QStringLiteral("A"), 2027), QStringLiteral("0 0 0 0 0"));
    EXPECT_EQ(counts(QStringLiteral("B")), QStringLiteral("1 1 1 2 1"));

    // Every update stamps LASTCHANGE, whatever the statement set.
    for (const char* t : kVersionTables) {
        // Setting LASTCHANGE to NULL outright means the count below is zero only if the database
        // overwrites it. B still has rows in all five tables, so the zero does not come from an
        // empty table.
        run(db, QStringLiteral("UPDATE %1 SET ID = ID, LASTCHANGE = NULL").arg(QLatin1String(t)));
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LASTCHANGE IS NULL").arg(QLatin1String(t))),
                  QStringLiteral("0"))
            << t;
    }

    // Texts stored whole: a 1,024-character description, a summary, a three-letter series.
    const QString descricao(1024, QLatin1Char('d'));
    const QString sumario = QString::fromUtf8("Sumário: betão armado C25/30 em fundações e pilares");
    // The empty answer shows that the update was accepted; the next check reads both texts back to
    // show that nothing was cut or altered.
    EXPECT_EQ(run(db, QStringLiteral("UPDATE ORCAMENTOS_LINHAS SET DESCRICAO = :D, SUMARIO = :S WHERE VERSAO = 'B'"),
                  {{"D", descricao}, {"S", sumario}}),
              QString());
    EXPECT_EQ(rows(db, QStringLiteral("SELECT DESCRICAO, SUMARIO FROM ORCAMENTOS_LINHAS WHERE VERSAO = 'B'")),
              QStringList{descricao + QLatin1Char('|') + sumario});
    run(db, QStringLiteral("INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('AMC', 'A', 2026, 4)"));
    run(db, QStringLiteral("INSERT INTO MEDICOES_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REF_ORC_SERIE) "
                           "VALUES ('AMC', 'A', 2026, 4, 1, 'ABC')"));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT REF_ORC_SERIE FROM MEDICOES_LINHAS")), QStringLiteral("ABC"));

    // One internal number per works and side.
    const QString numerador = QStringLiteral("INSERT INTO MEDICOES_NUMERADORES (TIPO_DOC, SERIE, ANO, NUMERO, "
                                             "OBRA_ID, DESTINO, NUMERO_AUTO) VALUES ('AMC', 'A', 2026, :N, 5, 0, 1)");
    // Report 5 is stored first so that the second numbering row has a report of its own and is
    // refused for repeating works 5, side 0 and number 1.
    run(db, QStringLiteral("INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO) VALUES ('AMC', 'A', 2026, 5)"));
    EXPECT_EQ(run(db, numerador, {{"N", 4}}), QString());
    EXPECT_TRUE(run(db, numerador, {{"N", 5}}).startsWith(QStringLiteral("ERRO")));
}

TEST_F(BudgetSchema, FastListsShowEachSideNewestFirst) {
    // Budget 8 has the same date as both versions of budget 7, so the number decides and 8 is
    // listed first. It has a name and tax number but no customer ID, so the list must take them
    // from the budget itself.
    SystemFixture::exec(
        db, QString::fromUtf8(
                "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_NOME, "
                "ENTIDADE_NIF) VALUES ('OR', 'A', 2026, 8, 'A', '2026-05-10', 0, 'Sr. Silva', '999999990');\n"
                "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ENTIDADE_ID) "
                "VALUES ('ORF', 'A', 2026, 1, 'A', '2026-06-01', 1, 21);\n"
                "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, ENTIDADE_ID, OBRA_ID, "
                "NUMERO_AUTO, REF_ORC_TIPO_DOC, REF_ORC_SERIE, REF_ORC_ANO, REF_ORC_NUMERO, REF_ORC_VERSAO) "
                "VALUES ('AMC', 'A', 2026, 1, '2026-06-02', 0, 11, 5, 1, 'OR', 'A', 2026, 7, 'B');\n"
                "INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, ENTIDADE_ID) "
                "VALUES ('AMF', 'A', 2026, 1, '2026-06-03', 1, 21);\n"));
    // The column names are split at a comma followed by one space, so new cases must be written
    // that way. Each expected row holds the values in that order, joined by a bar.
    struct Case {
        const char* statement;
        const char* columns;
        QStringList expected;
    } cases[] = {
        {"ListasOrcamentos.OrcamentosClientes", "NUMERO, VERSAO, CLASSE_DOC, NOME_ENTIDADE, NIF",
         {"8|A|1|Sr. Silva|999999990", "7|A|1|Construções Lda|505956985", "7|B|1|Construções Lda|505956985"}},
        {"ListasOrcamentos.OrcamentosFornecedores", "TIPO_DOC, NUMERO, NOME_ENTIDADE", {"ORF|1|Betões SA"}},
        {"ListasOrcamentos.MedicoesClientes", "NUMERO, CLASSE_DOC, NUM_OBRA, NOME_OBRA, NOME_ORCAMENTO, REF_ORC_VERSAO",
         {"1|8|OB-5|Moradia|Moradia B|B"}},
        {"ListasOrcamentos.MedicoesFornecedores", "TIPO_DOC, NOME_ENTIDADE", {"AMF|Betões SA"}},
    };
    for (const Case& c : cases) {
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, BudgetsSql(c.statement));
        q.execute();
        QStringList got;
        while (q.next()) {
            QStringList row;
            for (const QString& col : QString::fromLatin1(c.columns).split(QStringLiteral(", ")))
                row << q.value(col).toString().trimmed();
            got << row.join(QLatin1Char('|'));
        }
        // Versions of one number share its date and number: their order is the list's own.
        for (qsizetype i = 1; i < got.size(); ++i)
            if (got[i].section(QLatin1Char('|'), 0, 0) == got[i - 1].section(QLatin1Char('|'), 0, 0) &&
                got[i] < got[i - 1])
                got.swapItemsAt(i, i - 1);
        // The pass above swaps neighbours with the same first field, turning 7|B, 7|A into 7|A,
        // 7|B; one pass is enough for two versions. Different numbers are never swapped, so a list
        // that put 7 before 8 would still fail here.
        EXPECT_EQ(got, c.expected) << c.statement;
    }
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, BudgetsStatements(), prepared), QStringList());
    // An empty list of failures would also result from having nothing to prepare. The exact count
    // rules that out and must be changed whenever a statement is added or removed.
    EXPECT_EQ(prepared, 33);
}
