// The company schema of the document engine: documents and their details, the posting
// tables, numbering, the shared functions and the procedures the engine calls.
#include "SystemFixture.h"

#include "core/common/engine/Numbers.h"
#include "core/session/engine/DBUpgrade.h"
#include "documents/engine/DocUtils.h"
#include "platform/data/MemTable.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::SystemFixture;

namespace {

// Root folder of the SQL scripts. The macro must expand to a quoted literal, because
// QStringLiteral takes nothing else. The composite upgrade test appends /updates/company to it.
const QString kSqlDir = QStringLiteral(KV_TEST_DB_DIR);

// Turns every value into trimmed text and joins a row's columns with '|', so a whole result can be
// compared with a list of strings. A NULL and an empty string look the same here: a NULL last
// column just leaves a trailing '|'. The transaction is for reading only and is left to end with
// the scope.
QStringList rows(Database& db, const QString& sql, const QVariantMap& params = {}) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QStringList out;
    while (q.next()) {
        QStringList row;
        // Trimming matters for the system tables, whose name columns come back padded with blanks.
        for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString().trimmed();
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Answers the first row only, still joined with '|' if the query has several columns. No row at
// all and a single NULL both give an empty string, so a caller that must tell them apart asks for
// COUNT(*) or IS NULL instead.
QString scalar(Database& db, const QString& sql, const QVariantMap& params = {}) {
    const QStringList r = rows(db, sql, params);
    return r.isEmpty() ? QString() : r.first();
}

// Runs one statement in its own committed transaction; answers its first output row.
QVariantList run(Database& db, const QString& sql, const QVariantMap& params = {}) {
    // If a later step throws, control leaves before the commit at the end, so nothing of the
    // statement is kept. refusal depends on this: a refused statement must not disturb the checks
    // that follow it.
    Transaction tr(db, TransactionOptions::writing());
    Query q(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    QVariantList out;
    // A statement with RETURNING may already hold its row after execute, and calling next() then
    // would step past it; hence hasRow() is asked first. A statement without output columns skips
    // the fetch and answers an empty list.
    if (q.columnCount() > 0 && (q.hasRow() || q.next()))
        for (int i = 0; i < q.columnCount(); ++i) out << q.value(i);
    tr.commit();
    return out;
}

// The server's text when the statement fails (rolled back), empty when it succeeds.
QString refusal(Database& db, const QString& sql, const QVariantMap& params = {}) {
    // Only DbError counts as a refusal. Any other exception passes through and fails the test, so
    // a programming error is not mistaken for the server saying no.
    try {
        run(db, sql, params);
    } catch (const DbError& e) {
        // An empty answer means success, so a failure that carries no text is given a "?" to stay
        // distinguishable.
        return e.message().isEmpty() ? QStringLiteral("?") : e.message();
    }
    return {};
}

// The header table and its details. missingObjects looks up each name and also its generator, so
// DOCUMENTOS needs GEN_DOCUMENTOS_ID. The lookup is case-sensitive, so the names must be in upper
// case, as the system tables store them.
const char* const kTables[] = {
    "DOCUMENTOS",           "DOCUMENTOS_LINHAS", "DOCUMENTOS_IVAS",       "DOCUMENTOS_GRELHAS",
    "DOCUMENTOS_NUMSERIES", "DOCUMENTOS_LOTES",  "DOCUMENTOS_PAGAMENTOS", "DOCUMENTOS_ANEXOS",
    "DOCUMENTOS_PONTOS"};
// Tables that posting writes to or reads from, held to the same rule as the list above: a name
// added here needs a generator GEN_<name>_ID too.
const char* const kPostingTables[] = {"STOCK_ARMAZENS",           "ENCOMENDAS_MOVIMENTOS",
                                      "ENCOMENDAS_CONTROLO",      "CONTAS_CORRENTES_CLI_LIQ",
                                      "CONTAS_CORRENTES_FOR_LIQ", "OBRAS_MOVIMENTOS",
                                      "OBRAS_MOVIMENTOS_DETALHE", "ARTIGOS_COMPOSTOS",
                                      "ARTIGOS_PROMOCOES",        "ENCOMENDAS"};
const char* const kViews[] = {"V_DOCUMENTOS_POR_LANCAR"};
// Only the presence of these is checked through the list; the behaviour of some of them is tested
// further down through call().
const char* const kProcedures[] = {"DOC_ASSINADO",
                                   "LOCATE_DOC",
                                   "LOCATE_DOC_DOCUMENTO",
                                   "NUMERAR_DOCUMENTO",
                                   "BLOQUEAR_SERIE",
                                   "STOCK_ARMAZENS_CHECK_INSERT",
                                   "NUMSERIE_CHECK_INSERT",
                                   "LOTE_CHECK_INSERT",
                                   "ARTIGOS_PRECOS_CHECK_INSERT",
                                   "GET_DESCONTOS_CLI",
                                   "GET_DESCONTOS_FOR",
                                   "GET_DESCONTOS_ARTIGOS",
                                   "CALCULA_CUSTO_COMPOSTOS",
                                   "RECALCULAR_PV_ARTIGO",
                                   "ARTIGOS_PRECOS_ENTRADA",
                                   "PROCESSA_DOCUMENTOS_PONTOS",
                                   "UPDATE_DOCUMENTO_FACTURADO2",
                                   "UPDATE_ENCOMENDAS_CONTROLO",
                                   "UPDATE_ENCOMENDA_SITUACAO",
                                   "PROCESSAR_STOCKS",
                                   "DOCUMENTO_CC_VERIFICAR",
                                   "DOCUMENTO_CC_PRESTACOES",
                                   "SAVE_DOCUMENTO_EM_CC_CLI",
                                   "SAVE_DOCUMENTO_EM_CC_FOR",
                                   "SAVE_DOCUMENTO_EM_OBRA",
                                   "ANULAR_DOCUMENTO"};
const char* const kFunctions[] = {"ARREDONDAR", "CALC_DATA_VENCIMENTO"};
// Named exceptions are objects of the database in their own right, so an upgrade has to create
// them just as it does tables and procedures.
const char* const kExceptions[] = {
    "E_DOC_NAO_EXISTE",     "E_DOC_NAO_FECHADO",  "E_DOC_JA_LANCADO", "E_SEM_ARMAZEM",
    "E_CC_JA_LIQUIDADO",    "E_CC_LANCADO",       "E_CC_LIQUIDADO",   "E_LIQ_LANCADA",
    "E_CONTA_INEXISTENTE",  "E_SEM_CAMBIO",       "E_OBRA_LANCADO",   "E_DOC_CERTIFICADO",
    "E_TIPODOC_NAO_EXISTE", "E_DOC_SEM_PESQUISA", "E_DELTA_INVALIDO", "E_DESTINO_INVALIDO"};

// Expects a query with a single column: with more, the joined row text would be stored and no
// plain name would match it.
QSet<QString> names(Database& db, const QString& sql) {
    const QStringList r = rows(db, sql);
    return QSet<QString>(r.begin(), r.end());
}

// What a company database lacks of the lists above (every table with its generator).
QStringList missingObjects(Database& db) {
    // Firebird keeps tables and views together in RDB$RELATIONS; only a view has RDB$VIEW_BLR
    // filled. The COALESCE counts an object whose system flag is NULL as a user object.
    const QSet<QString> tables =
        names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                 "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
    const QSet<QString> views =
        names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                 "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL"));
    // System procedures are not filtered out here. Extra names do no harm, since the set is only
    // asked whether it holds the wanted ones.
    const QSet<QString> procs = names(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
    const QSet<QString> funcs = names(db, QStringLiteral("SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS "
                                                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    const QSet<QString> excs = names(db, QStringLiteral("SELECT RDB$EXCEPTION_NAME FROM RDB$EXCEPTIONS"));
    const QSet<QString> gens = names(db, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    QStringList missing;
    // Adds an entry such as "table DOCUMENTOS" for each absent name, so a failed comparison with
    // the empty list prints exactly what is lacking. An empty name is skipped.
    auto need = [&](const QSet<QString>& have, const char* name, const char* kind) {
        if (*name && !have.contains(QString::fromLatin1(name)))
            missing << QString::fromLatin1(kind) + QLatin1Char(' ') + QString::fromLatin1(name);
    };
    // Joins both table lists so that the two lookups below, table and generator, are written once
    // for all of them.
    QList<const char*> all(std::begin(kTables), std::end(kTables));
    all.append(QList<const char*>(std::begin(kPostingTables), std::end(kPostingTables)));
    for (const char* t : all) {
        need(tables, t, "table");
        // The temporary byte array behind constData() lives until the end of this full expression,
        // and need() copies the text into a QString, so the pointer is not used after it dies. Do
        // not store it in a variable first.
        need(gens, QStringLiteral("GEN_%1_ID").arg(QLatin1String(t)).toLatin1().constData(), "generator");
    }
    for (const char* v : kViews) need(views, v, "view");
    for (const char* p : kProcedures) need(procs, p, "procedure");
    for (const char* p : kFunctions) need(funcs, p, "function");
    for (const char* e : kExceptions) need(excs, e, "exception");
    return missing;
}

// A certified type (customer invoice) and a plain one (supplier invoice).
void seedTypes(Database& db) {
    // The two types differ in DESTINO, 0 for the customer's and 1 for the supplier's. The signing
    // test relies on FT being locked once closed and on VFT staying editable.
    SystemFixture::exec(
        db, QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                           "('FT', 'Factura', 0, 0);\n"
                           "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES "
                           "('VFT', 'Factura de fornecedor', 0, 1);\n"));
}

} // namespace

// Compares three databases: a new one, a former one as it was, and a former one brought up to
// date. The first and the last must lack nothing and agree on the header's columns.
TEST(DocSchema, NewAndUpgradedCompaniesHoldTheDocumentObjects) {
    SystemFixture f;
    EXPECT_EQ(missingObjects(f.company()), QStringList());

    kvtest::TempDir dir;
    const QString before = dir.file(QStringLiteral("antiga.fdb"));
    kvtest::formerCompany(before);
    {
        // The control for this test: a former company that was not upgraded must lack something.
        // Without it, a former file that already held everything would let the upgrade check pass
        // without proving anything. The inner scope closes this connection before the next file is
        // made.
        Database former;
        former.attach(kvtest::localParams(before));
        ASSERT_FALSE(missingObjects(former).isEmpty());
    }
    const QString file = dir.file(QStringLiteral("actualizada.fdb"));
    // The second argument asks for the upgraded form of the same former company; the file made
    // without it above is the one that must still have gaps.
    kvtest::formerCompany(file, true);
    Database old;
    old.attach(kvtest::localParams(file));
    EXPECT_EQ(missingObjects(old), QStringList());
    // The header columns in the same order, whichever way the database was made.
    const QString columns = QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE "
                                           "RDB$RELATION_NAME = 'DOCUMENTOS' ORDER BY RDB$FIELD_POSITION");
    // Both lists come sorted by field position, so a missing, extra or moved column shows as a
    // difference. Gaps in the position numbers themselves do not matter, because only the names
    // are selected.
    EXPECT_EQ(rows(old, columns), rows(f.company(), columns));
}

TEST(DocSchema, DocumentKeyIsUniqueAndFlagsAreNeverNull) {
    SystemFixture f;
    Database& db = f.company();
    seedTypes(db);
    // The insert gives only the four key columns. RETURNING then shows what the database filled in
    // on its own: the ID, a zero flag and the change stamp.
    const QVariantList r =
        run(db, QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO) "
                               "VALUES ('FT', 'A', 2025, 1) RETURNING ID, CC_OK, LASTCHANGE"));
    // Must stop the test on failure, since the next lines index the list up to 2.
    ASSERT_EQ(r.size(), 3);
    EXPECT_FALSE(r[0].isNull());
    EXPECT_EQ(r[1].toInt(), 0);
    EXPECT_FALSE(r[2].isNull());
    // The same type, series, year and number as the first insert, so the second document has to be
    // refused.
    EXPECT_FALSE(refusal(db, QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO) "
                                            "VALUES ('FT', 'A', 2025, 1)"))
                     .isEmpty());
    // Without a WHERE the update reaches the one document present; it must fail because the
    // posting flag may not become NULL.
    EXPECT_FALSE(refusal(db, QStringLiteral("UPDATE DOCUMENTOS SET CC_OK = NULL")).isEmpty());
    // Another series, year or type is another number.
    EXPECT_EQ(refusal(db, QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES "
                                         "('FT', 'B', 2025, 1)")),
              QString());
}

TEST(DocSchema, SignedFieldsOfAClosedCertifiedDocumentCannotChange) {
    SystemFixture f;
    Database& db = f.company();
    seedTypes(db);
    // The order of these statements matters. Document 1 is inserted open, gets its line, and only
    // then is closed with a hash, because adding a line to a closed certified document is itself
    // one of the refused cases below. FT 2 stays open and VFT 1 is closed but of the uncertified
    // type: they are the two controls.
    SystemFixture::exec(
        db, QStringLiteral(
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, TOTAL_BASE) VALUES "
                "('FT', 'A', 2025, 1, '2025-03-01', 100);\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, QTD) "
                "VALUES ('FT', 'A', 2025, 1, 1, 2);\n"
                "UPDATE DOCUMENTOS SET ESTADO = 1, DATA_FECHO = '2025-03-01 10:00', HASH_TEXT = 'abc', "
                "HASH_VERSION = 1 WHERE TIPO_DOC = 'FT' AND NUMERO = 1;\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DATA_FECHO, "
                "TOTAL_BASE, HASH_TEXT) VALUES "
                "('FT', 'A', 2025, 2, '2025-03-01', 0, NULL, 100, NULL);\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DATA_FECHO, "
                "TOTAL_BASE) VALUES ('VFT', '-', 2025, 1, '2025-03-01', 1, '2025-03-01', 100);\n"));
    // Replaces the %1 of the cases, so the same condition fits both the header and the line table,
    // which share these key columns.
    const QString closed = QStringLiteral(" WHERE TIPO_DOC = 'FT' AND NUMERO = 1");
    struct Case {
        const char* sql;
        bool refused;
    };
    // The cases run in this order on one database. A refused one is rolled back and leaves
    // document 1 as it was; an accepted one is committed. The change to ESTADO -1 therefore comes
    // after every case that needs the document closed.
    const Case cases[] = {
        {"UPDATE DOCUMENTOS SET TOTAL_BASE = 90%1", true},
        {"UPDATE DOCUMENTOS SET HASH_TEXT = 'xyz'%1", true},
        {"UPDATE DOCUMENTOS SET DATA = '2025-03-02'%1", true},
        {"UPDATE DOCUMENTOS SET NUMERO = 9%1", true},
        {"DELETE FROM DOCUMENTOS%1", true},
        {"UPDATE DOCUMENTOS SET ESTADO = 0%1", true},
        {"UPDATE DOCUMENTOS_LINHAS SET QTD = 3%1", true},
        {"DELETE FROM DOCUMENTOS_LINHAS%1", true},
        {"INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA) VALUES ('FT', 'A', 2025, 1, 2)",
         true},
        // what may change: notes, posting flags, the state (voiding), a re-stamp
        {"UPDATE DOCUMENTOS SET OBS = 'nota', CC_OK = 1%1", false},
        {"UPDATE DOCUMENTOS_LINHAS SET ID = ID%1", false},
        {"UPDATE DOCUMENTOS SET ESTADO = -1%1", false},
        // an open document and a supplier's document are not signed
        {"UPDATE DOCUMENTOS SET TOTAL_BASE = 90 WHERE TIPO_DOC = 'FT' AND NUMERO = 2", false},
        {"UPDATE DOCUMENTOS SET TOTAL_BASE = 90 WHERE TIPO_DOC = 'VFT'", false},
    };
    for (const Case& c : cases) {
        QString sql = QString::fromLatin1(c.sql);
        // Only the statements with the placeholder are filled in; calling arg() on the others
        // would find nothing to replace and make Qt print a warning.
        if (sql.contains(QLatin1String("%1"))) sql = sql.arg(closed);
        const QString err = refusal(db, sql);
        EXPECT_EQ(!err.isEmpty(), c.refused) << c.sql << " " << err.toStdString();
        if (c.refused) {
            // The text is checked as well, so that a failure for another cause, such as a misspelt
            // column or a broken key, does not pass as the signature protection at work.
            EXPECT_TRUE(err.contains(QStringLiteral("assinado"))) << err.toStdString();
        }
    }
    // Reads back document 1 after all the cases: the total of 100 and the hash 'abc' survived the
    // refused changes, while the accepted note was stored. The cast drops the decimals, so the
    // total reads as 100.
    EXPECT_EQ(
        scalar(db,
               QStringLiteral(
                   "SELECT CAST(TOTAL_BASE AS INTEGER) || '|' || HASH_TEXT || '|' || OBS FROM DOCUMENTOS") +
                   closed),
        QStringLiteral("100|abc|nota"));
}

namespace {
// Runs an executable procedure in its own transaction; answers its outputs.
QVariantMap call(Database& db, const QString& proc, const QVariantMap& in) {
    // Inputs and outputs go by name. An output that does not exist reads from the map as an
    // invalid QVariant, whose toInt() is 0, so a misspelt output name looks like a zero result. If
    // the procedure raises, the commit is not reached and its changes are dropped.
    Transaction tr(db, TransactionOptions::writing());
    StoredProc sp(tr, proc);
    for (auto it = in.begin(); it != in.end(); ++it) sp.setParam(it.key(), it.value());
    sp.execute();
    // The outputs are copied into the map while the transaction is still open.
    QVariantMap out;
    for (int i = 0; i < sp.query().columnCount(); ++i)
        out.insert(sp.query().column(i).name, sp.query().value(i));
    tr.commit();
    return out;
}

// Each call commits on its own, so a second call finds the counter as the first one left it.
QVariantMap numerar(Database& db, const char* tipo, const char* serie, int ano) {
    return call(
        db, QStringLiteral("NUMERAR_DOCUMENTO"),
        {{"TIPO_DOC", QString::fromLatin1(tipo)}, {"SERIE", QString::fromLatin1(serie)}, {"ANO", ano}});
}
} // namespace

// Follows the counter TAB_TIPODOC_SERIES.NUMERADOR, which holds the next number to try and not the
// last one given.
TEST(DocSchema, NumberingSkipsUsedNumbersAndNeverGuessesOnAFailedLookup) {
    SystemFixture f;
    Database& db = f.company();
    seedTypes(db);
    // The test has inserted no counter row for this series, yet numbering must start at 1. The
    // next call gives 2 although no document was saved with 1: a number once handed out is not
    // offered again.
    EXPECT_EQ(numerar(db, "FT", "A", 2025).value("NUMERO").toInt(), 1);
    EXPECT_EQ(numerar(db, "FT", "A", 2025).value("NUMERO").toInt(), 2);
    // After handing out 1 and 2 the counter stands at 3.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT NUMERADOR FROM TAB_TIPODOC_SERIES "
                                        "WHERE CODIGO = 'FT' AND SERIE = 'A' AND ANO = 2025")),
              QStringLiteral("3"));

    // Numbers 5 and 6 taken by imported documents, the counter at 5: 7, then 8.
    SystemFixture::exec(db, QStringLiteral("INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) "
                                           "VALUES ('FT', 'B', 2025, 5);\n"
                                           "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO) "
                                           "VALUES ('FT', 'B', 2025, 5);\n"
                                           "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO) "
                                           "VALUES ('FT', 'B', 2025, 6);\n"));
    // 5 and 6 are found among the documents, so 7 is given and the counter moves to 8. The next
    // call gives 8 and leaves 9, the value the lock is expected to report below.
    const QVariantMap r = numerar(db, "FT", "B", 2025);
    EXPECT_EQ(r.value("NUMERO").toInt(), 7);
    EXPECT_EQ(r.value("RESULTADO").toInt(), 1);
    EXPECT_EQ(numerar(db, "FT", "B", 2025).value("NUMERO").toInt(), 8);

    // A type whose documents this database cannot look up, and an unknown type,
    // raise; the counter is left as it was.
    SystemFixture::exec(db, QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) "
                                           "VALUES ('EC', 'Vale', 10, 0);"));
    EXPECT_THROW(numerar(db, "EC", "-", 2025), DbError);
    EXPECT_THROW(numerar(db, "XX", "-", 2025), DbError);
    // No counter row may be left behind for either type: whatever the failed calls had begun to
    // write went with their transactions.
    EXPECT_EQ(
        scalar(db, QStringLiteral("SELECT COUNT(*) FROM TAB_TIPODOC_SERIES WHERE CODIGO IN ('EC', 'XX')")),
        QStringLiteral("0"));

    // The series lock answers the counter without moving it.
    const QVariantMap b =
        call(db, QStringLiteral("BLOQUEAR_SERIE"), {{"TIPO_DOC", "FT"}, {"SERIE", "B"}, {"ANO", 2025}});
    // The lock reports 9 and the numbering after it still gets 9, which shows that the lock did
    // not use the number up.
    EXPECT_EQ(b.value("NUMERADOR").toInt(), 9);
    EXPECT_EQ(numerar(db, "FT", "B", 2025).value("NUMERO").toInt(), 9);
    // Number 6 exists and is found. For number 60, below, the procedure must answer a NULL ID and
    // not raise, so callers have to test the ID.
    EXPECT_EQ(call(db, QStringLiteral("LOCATE_DOC_DOCUMENTO"),
                   {{"TIPO", "FT"}, {"NUMERO", 6}, {"ANO", 2025}, {"SERIE", "B"}})
                  .value("ID")
                  .isNull(),
              false);
    EXPECT_TRUE(call(db, QStringLiteral("LOCATE_DOC_DOCUMENTO"),
                     {{"TIPO", "FT"}, {"NUMERO", 60}, {"ANO", 2025}, {"SERIE", "B"}})
                    .value("ID")
                    .isNull());
}

TEST(DocSchema, DatabaseRoundingAndDueDatesEqualTheProgramsOnOneTableOfCases) {
    SystemFixture f;
    Database& db = f.company();
    // The table holds ties of both signs, negative digits, large amounts and values whose binary
    // form is not the decimal written: 1.005 is stored slightly below 1.005. The last one is the
    // largest double under 0.5; adding 0.5 to it gives exactly 1.0, so a routine that adds a half
    // and cuts would answer 1. No expected results are listed, because what counts is that both
    // sides agree.
    const struct {
        double value;
        int decimals;
    } rounding[] = {{1.005, 2},
                    {2.5, 0},
                    {-2.5, 0},
                    {-1.005, 2},
                    {0.125, 2},
                    {1.2345, 3},
                    {99.995, 2},
                    {0.1 + 0.2, 1},
                    {123456.785, 2},
                    {7.0, 6},
                    {0.0000005, 6},
                    {-0.004, 2},
                    {3.5 * 1.15, 2},
                    {-(2.5 * 1.43), 2},
                    {1.5 * 2.05, 2},
                    {125.0, -1},
                    {1234567.1234565, 6},
                    {12345678.125, 2},
                    {123456789.125, 2},
                    {93000000000.125, 2},
                    {2e15 + 2, 2},
                    {0.49999999999999994, 0}};
    for (const auto& c : rounding) {
        // The cast hands the database the same binary double that the program rounds, not a
        // decimal reading of it.
        const double db_ = scalar(db,
                                  QStringLiteral("SELECT ARREDONDAR(CAST(:V AS DOUBLE PRECISION), :C) "
                                                 "FROM RDB$DATABASE"),
                                  {{"V", c.value}, {"C", c.decimals}})
                               .toDouble();
        // An exact comparison on purpose: a tolerance would hide the differences in the last digit
        // that this test exists to catch.
        EXPECT_EQ(db_, RoundToDecimals(c.decimals, c.value)) << c.value << " to " << c.decimals;
    }
    // NULL must stay NULL and not become 0. The test is made in SQL because scalar would show NULL
    // as an empty string.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT ARREDONDAR(NULL, 2) IS NULL FROM RDB$DATABASE")),
              QStringLiteral("true"));

    // Every kind of payment terms; DIAS and the first instalment's days as given.
    SystemFixture::exec(
        db,
        QStringLiteral("INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, DIAS) VALUES (901, 0, 30);\n"
                       "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, DIAS) VALUES (902, 1, 0);\n"
                       "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, DIAS) VALUES (903, 2, 15);\n"
                       "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, DIAS) VALUES (904, 3, 10);\n"
                       "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, PRESTACOES_VENCIMENTO, "
                       "PRESTACOES_NUMERO, PRESTACOES_DIAS) VALUES (905, 4, 45, 3, 30);\n"
                       "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, DIAS) VALUES (906, NULL, 9);\n"
                       "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, CONDICAO, DIAS) VALUES (907, 2, 31);\n"));
    // Built after the payment terms are inserted, so they are there whenever it reads them.
    TCondicoesPagamento program(db);
    // Dates where month arithmetic tends to go wrong: the middle and the end of a month, a leap
    // day, the last day of a plain February, and a day from which the due date can fall in the
    // next year.
    const char* const dates[] = {"2025-01-10", "2025-01-15", "2025-01-31",
                                 "2024-02-29", "2025-02-28", "2025-12-20"};
    // 999 is not in the table: the two sides must also agree on terms that do not exist. 906 has a
    // NULL CONDICAO, and 907 asks for 31 days under the same CONDICAO as 903.
    for (int id : {901, 902, 903, 904, 905, 906, 907, 999}) {
        for (const char* d : dates) {
            const QDate date = QDate::fromString(QString::fromLatin1(d), Qt::ISODate);
            const QString inDb = scalar(db,
                                        QStringLiteral("SELECT CALC_DATA_VENCIMENTO(CAST(:D AS DATE), :C) "
                                                       "FROM RDB$DATABASE"),
                                        {{"D", date}, {"C", id}});
            // The program works with a date and time, the database with a date, so midnight is
            // passed in and the time dropped from the result. An invalid QDate prints as empty
            // text, and so does a NULL from scalar, so those two count as equal.
            const QDate expected = program.GetDataVencimento(QDateTime(date, QTime(0, 0)), id).date();
            EXPECT_EQ(inDb, expected.toString(Qt::ISODate)) << "terms " << id << " on " << d;
        }
    }
}

// Sets up each case twice, once as database rows for RECALCULAR_PV_ARTIGO and once as in-memory
// tables for RecalcMargensArtigo, then compares the five prices. Every input must be given to both
// sides.
TEST(DocSchema, SalePricesFromTheDatabaseEqualTheProgramsMarginRecalculation) {
    SystemFixture f;
    Database& db = f.company();
    // Rates: 91 23 % included, 92 23 % not included, 93 6 % included.
    SystemFixture::exec(db, QStringLiteral("INSERT INTO TAB_IVAS (ID, TAXA, INCLUIDO) VALUES (91, 23, 1);\n"
                                           "INSERT INTO TAB_IVAS (ID, TAXA, INCLUIDO) VALUES (92, 23, 0);\n"
                                           "INSERT INTO TAB_IVAS (ID, TAXA, INCLUIDO) VALUES (93, 6, 1);\n"));
    // The program's copy of the VAT table. All the fields are declared before open(); rows are
    // added only after it.
    auto ivas = std::make_unique<MemTable>();
    ivas->addField(QStringLiteral("ID"), FieldType::Integer);
    ivas->addField(QStringLiteral("TAXA"), FieldType::Float);
    ivas->addField(QStringLiteral("INCLUIDO"), FieldType::Integer);
    ivas->open();
    // The same three rates as in the SQL above; change them in both places or the comparison means
    // nothing.
    for (const auto& r : {QVariantList{91, 23.0, 1}, QVariantList{92, 23.0, 0}, QVariantList{93, 6.0, 1}}) {
        ivas->append();
        ivas->setValue(QStringLiteral("ID"), r[0]);
        ivas->setValue(QStringLiteral("TAXA"), r[1]);
        ivas->setValue(QStringLiteral("INCLUIDO"), r[2]);
        ivas->post();
    }
    // tipo, ignora and casas go into LUCRO_TIPO, LUCRO_IGNORA_IVA and A_DECIMAIS_PRECO; margens
    // and precos are the five margins and the prices in place before the recalculation.
    struct Case {
        int ivaVenda, ivaCompra, tipo, ignora, casas;
        double custo;
        double margens[5];
        double precos[5];
    };
    // Starting prices of 7 and 3 stand beside a margin of 0, so those cases also show whether both
    // sides treat an existing price without a margin alike. The others vary negative margins, sale
    // and purchase rates that differ, and 0, 2 or 3 decimals.
    const Case cases[] = {
        {91, 92, 0, 0, 2, 100, {25, -10, 0, 0, 0}, {0, 0, 7, 0, 0}},
        {91, 91, 1, 0, 2, 80, {20, 50, 100, 0, -5}, {0, 0, 0, 3, 0}},
        {92, 91, 0, 0, 3, 12.3, {33.3, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {93, 92, 2, 0, 2, 10, {1.5, 2, -1, 0, 0}, {0, 0, 0, 0, 0}},
        {91, 92, 0, 1, 0, 9.99, {10, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString codigo = QStringLiteral("PV%1").arg(++n);
        // The procedure receives only the article's code, so the company settings have to be in
        // place before it is called. Each pass overwrites those of the case before.
        run(db,
            QStringLiteral(
                "UPDATE TAB_GERAL SET LUCRO_TIPO = :T, LUCRO_IGNORA_IVA = :I, A_DECIMAIS_PRECO = :C "
                "WHERE FILIAL = ''"),
            {{"T", c.tipo}, {"I", c.ignora}, {"C", c.casas}});
        // A new code for each case, PV1, PV2 and so on, keeps the articles apart and lets the
        // failure message name the case by its number.
        run(db,
            QStringLiteral(
                "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES (:A, 'x', :V, :C)"),
            {{"A", codigo}, {"V", c.ivaVenda}, {"C", c.ivaCompra}});
        QVariantMap p{{"A", codigo}, {"CUSTO", c.custo}};
        QStringList cols;
        // The arrays count from 0 and the columns from 1, hence the i + 1 here and in the loops
        // below.
        for (int i = 0; i < 5; ++i) {
            p.insert(QStringLiteral("M%1").arg(i + 1), c.margens[i]);
            p.insert(QStringLiteral("P%1").arg(i + 1), c.precos[i]);
        }
        run(db,
            QStringLiteral(
                "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO, MARGEM_LUCRO1, MARGEM_LUCRO2, "
                "MARGEM_LUCRO3, MARGEM_LUCRO4, MARGEM_LUCRO5, PRECO_VENDA1, PRECO_VENDA2, "
                "PRECO_VENDA3, PRECO_VENDA4, PRECO_VENDA5) VALUES (:A, :CUSTO, :M1, :M2, :M3, :M4, "
                ":M5, :P1, :P2, :P3, :P4, :P5)"),
            p);
        EXPECT_EQ(
            call(db, QStringLiteral("RECALCULAR_PV_ARTIGO"), {{"CODIGO", codigo}}).value("RESULTADO").toInt(),
            1);

        // One in-memory row holds the rates, margins and prices together, whereas the database
        // spreads them over ARTIGOS and ARTIGOS_PRECOS.
        auto artigo = std::make_unique<MemTable>();
        for (const char* name : {"IVA_VENDA_ID", "IVA_COMPRA_ID"})
            artigo->addField(QString::fromLatin1(name), FieldType::Integer);
        for (int i = 1; i <= 5; ++i) {
            artigo->addField(QStringLiteral("MARGEM_LUCRO%1").arg(i), FieldType::Float);
            artigo->addField(QStringLiteral("PRECO_VENDA%1").arg(i), FieldType::Float);
        }
        artigo->open();
        artigo->append();
        artigo->setValue(QStringLiteral("IVA_VENDA_ID"), c.ivaVenda);
        artigo->setValue(QStringLiteral("IVA_COMPRA_ID"), c.ivaCompra);
        for (int i = 0; i < 5; ++i) {
            artigo->setValue(QStringLiteral("MARGEM_LUCRO%1").arg(i + 1), c.margens[i]);
            artigo->setValue(QStringLiteral("PRECO_VENDA%1").arg(i + 1), c.precos[i]);
        }
        artigo->post();
        // Holds nothing but the cost, which the program takes from a table of its own.
        auto precos = std::make_unique<MemTable>();
        precos->addField(QStringLiteral("PRECO_CUSTO"), FieldType::Float);
        precos->open();
        precos->append();
        precos->setValue(QStringLiteral("PRECO_CUSTO"), c.custo);
        precos->post();
        // Must mirror the TAB_GERAL update made above for this case.
        MargensConfig cfg;
        cfg.lucroTipo = c.tipo;
        cfg.lucroIgnoraIva = c.ignora != 0;
        cfg.decimaisPreco = c.casas;
        // The new prices are written into artigo, from where the loop below reads them.
        ASSERT_TRUE(RecalcMargensArtigo(artigo.get(), precos.get(), ivas.get(), cfg));

        // If the article had no price row, value(0) would give an empty string and the split a
        // single part; the size check below then stops the test before any part is indexed.
        const QStringList inDb =
            rows(db,
                 QStringLiteral("SELECT PRECO_VENDA1, PRECO_VENDA2, PRECO_VENDA3, PRECO_VENDA4, PRECO_VENDA5 "
                                "FROM ARTIGOS_PRECOS WHERE CODIGO = :A"),
                 {{"A", codigo}})
                .value(0)
                .split(QLatin1Char('|'));
        ASSERT_EQ(inDb.size(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(inDb[i].toDouble(),
                             artigo->value(QStringLiteral("PRECO_VENDA%1").arg(i + 1)).toDouble())
                << "case " << n << " price " << i + 1;
    }
    // An unknown article is answered with -1 and not with an exception; 1 above means the prices
    // were recalculated.
    EXPECT_EQ(
        call(db, QStringLiteral("RECALCULAR_PV_ARTIGO"), {{"CODIGO", "NAO_HA"}}).value("RESULTADO").toInt(),
        -1);
}

TEST(DocSchema, CheckInsertsRegisterOnceAndKeepWhatIsAlreadyKnown) {
    SystemFixture f;
    Database& db = f.company();
    SystemFixture::exec(db, QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('A1', 'Tijolo');"));
    // The code is given in lower case and expected back as NS-1, so the procedure must convert it
    // before it searches; otherwise the second call would not find the first row.
    const QVariantMap key{{"ARTIGO_ID", "A1"}, {"CODIGO", "ns-1"},   {"ARMAZEM_ID", 2},
                          {"IS_NUMSERIE", 1},  {"IS_REFERENCIA", 0}, {"IS_LOTE", 0}};
    const QVariant first = call(db, QStringLiteral("STOCK_ARMAZENS_CHECK_INSERT"), key).value("ID");
    EXPECT_EQ(call(db, QStringLiteral("STOCK_ARMAZENS_CHECK_INSERT"), key).value("ID"), first);
    // A list of one row proves two things at once: the second call added nothing, and the new
    // stock row starts with zero quantities.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT CODIGO, STOCK, QTD_DISPONIVEL FROM STOCK_ARMAZENS")),
              QStringList{QStringLiteral("NS-1|0|0")});

    // 1 means the price row was inserted, 2 on the repeated call that it was already there.
    EXPECT_EQ(call(db, QStringLiteral("ARTIGOS_PRECOS_CHECK_INSERT"), {{"CODIGO", "A1"}})
                  .value("RESULTADO")
                  .toInt(),
              1);
    EXPECT_EQ(call(db, QStringLiteral("ARTIGOS_PRECOS_CHECK_INSERT"), {{"CODIGO", "A1"}})
                  .value("RESULTADO")
                  .toInt(),
              2);

    // Serial numbers: an empty origin is filled, a known one kept.
    auto ns = [&](const char* n, const QVariant& origem) {
        return call(db, QStringLiteral("NUMSERIE_CHECK_INSERT"),
                    {{"ARTIGO", "A1"}, {"NUMSERIE", QString::fromLatin1(n)}, {"NUMSERIE_ORIGEM", origem}})
            .value("ID");
    };
    // Three calls, one row: x1 without an origin, then X1 with o1, which fills the gap, then x1
    // with o2, which changes nothing. X1|O1 remains, stored in upper case.
    const QVariant s1 = ns("x1", QVariant());
    EXPECT_EQ(ns("X1", QStringLiteral("o1")), s1);
    EXPECT_EQ(ns("x1", QStringLiteral("o2")), s1);
    EXPECT_EQ(rows(db, QStringLiteral("SELECT NUMSERIE, NUMSERIE_ORIGEM FROM ARTIGOS_NUMSERIES")),
              QStringList{QStringLiteral("X1|O1")});

    // Lots: origin and dates likewise.
    auto lote = [&](const QVariant& origem, const QVariant& fabrico, const QVariant& validade) {
        return call(db, QStringLiteral("LOTE_CHECK_INSERT"),
                    {{"ARTIGO", "A1"},
                     {"LOTE", "l1"},
                     {"LOTE_ORIGEM", origem},
                     {"DATA_FABRICO", fabrico},
                     {"DATA_VALIDADE", validade}})
            .value("ID");
    };
    // The first call sets only the manufacturing date. The second adds the origin F9 and the
    // expiry date but must not move the manufacturing date, and the third finds all three known
    // and changes nothing.
    const QVariant l1 = lote(QVariant(), QDate(2025, 1, 1), QVariant());
    EXPECT_EQ(lote(QStringLiteral("f9"), QDate(2025, 2, 2), QDate(2026, 1, 1)), l1);
    EXPECT_EQ(lote(QStringLiteral("f8"), QDate(2025, 3, 3), QDate(2027, 1, 1)), l1);
    EXPECT_EQ(
        rows(db, QStringLiteral("SELECT LOTE, LOTE_ORIGEM, DATA_FABRICO, DATA_VALIDADE FROM ARTIGOS_LOTES")),
        QStringList{QStringLiteral("L1|F9|2025-01-01|2026-01-01")});
}

TEST(DocSchema, DiscountsTakeTheMostSpecificRowAndPromotionsTheArticlesLatest) {
    SystemFixture f;
    Database& db = f.company();
    // The discount tables refer to an entity by its number followed by its branch: customer 7 of
    // branch N1 is '7N1', supplier 8 without a branch is '8'. Customer 7N1 has one discount row at
    // each level, each with its own value, so the value returned tells which row was taken.
    SystemFixture::exec(
        db,
        QStringLiteral(
            "INSERT INTO ARTIGOS (CODIGO, NOME, FAMILIA_ID, SUB_FAMILIA_ID, MARCA_PK) VALUES "
            "('A1', 'a', 'F', 'F.1', 'M');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME, FAMILIA_ID, SUB_FAMILIA_ID, MARCA_PK) VALUES "
            "('A2', 'b', 'F', 'F.2', 'M');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME, FAMILIA_ID, SUB_FAMILIA_ID, MARCA_PK) VALUES "
            "('A3', 'c', 'G', NULL, 'M');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME, FAMILIA_ID, SUB_FAMILIA_ID, MARCA_PK) VALUES "
            "('A4', 'd', 'G', NULL, 'N');\n"
            "INSERT INTO CLIENTES (ID, NOME, FILIAL) VALUES (7, 'Cliente', 'N1');\n"
            "INSERT INTO FORNECEDORES (ID, NOME) VALUES (8, 'Fornecedor');\n"
            "INSERT INTO CLIENTES_DESCONTOS (CLIENTE_PK, MARCA_PK, DESCONTO_1) VALUES ('7N1', 'M', 4);\n"
            "INSERT INTO CLIENTES_DESCONTOS (CLIENTE_PK, FAMILIA_ID, DESCONTO_1) VALUES ('7N1', 'F', 3);\n"
            "INSERT INTO CLIENTES_DESCONTOS (CLIENTE_PK, SUB_FAMILIA_ID, DESCONTO_1) VALUES ('7N1', 'F.1', "
            "2);\n"
            "INSERT INTO CLIENTES_DESCONTOS (CLIENTE_PK, ARTIGO_ID, DESCONTO_1, DESCONTO_3) VALUES "
            "('7N1', 'A1', 1, 0.5);\n"
            "INSERT INTO FORNECEDORES_DESCONTOS (FORNECEDOR_PK, FAMILIA_ID, DESCONTO_2) VALUES ('8', 'G', "
            "6);\n"
            // promotions
            "INSERT INTO ARTIGOS_PROMOCOES (FAMILIA_ID, DATA_INICIO, DATA_FIM, PRECO) VALUES "
            "('F', '2025-01-01', '2025-12-31', 10);\n"
            "INSERT INTO ARTIGOS_PROMOCOES (ARTIGO_ID, DATA_INICIO, DATA_FIM, PRECO) VALUES "
            "('A1', '2025-01-01', '2025-12-31', 9);\n"
            "INSERT INTO ARTIGOS_PROMOCOES (ARTIGO_ID, DATA_INICIO, DATA_FIM, PRECO) VALUES "
            "('A1', '2025-06-01', '2025-06-30', 8);\n"
            "INSERT INTO ARTIGOS_PROMOCOES (ARTIGO_ID, DATA_INICIO, DATA_FIM, PRECO, INACTIVO) VALUES "
            "('A1', '2025-06-10', '2025-06-30', 1, 1);\n"
            "INSERT INTO ARTIGOS_PROMOCOES (ARTIGO_ID, DATA_INICIO, DATA_FIM, PRECO, TIPO_CLIENTE_ID) VALUES "
            "('A1', '2025-06-15', '2025-06-20', 7, 3);\n"));
    struct Case {
        const char* proc;
        const char* entidade;
        const char* artigo;
        const char* expected; // RESULTADO|DESCONTO_1|DESCONTO_2|DESCONTO_3
    };
    // The most specific row wins, not the largest discount, and rows are not added up. A1 fits all
    // four rows and gets its own 1 with the 0.5 of the same row; A2 fits family and brand and gets
    // the family's 3, not the brand's 4.
    const Case cases[] = {
        {"GET_DESCONTOS_CLI", "7N1", "A1", "1|1|0|0.5"}, // the article's own row
        {"GET_DESCONTOS_CLI", "7N1", "A2", "1|3|0|0"},   // its family's (another sub-family)
        {"GET_DESCONTOS_CLI", "7N1", "A3", "1|4|0|0"},   // only the brand fits
        {"GET_DESCONTOS_CLI", "7N1 ", "A4", "-1|0|0|0"}, // nothing fits
        {"GET_DESCONTOS_CLI", "7", "A1", "-1|0|0|0"},    // another entity (branch missing)
        {"GET_DESCONTOS_FOR", "8", "A3", "1|0|6|0"},     {"GET_DESCONTOS_FOR", "8", "A1", "-1|0|0|0"},
    };
    for (const Case& c : cases) {
        const QVariantMap r = call(
            db, QString::fromLatin1(c.proc),
            {{"ENTIDADE_PK", QString::fromLatin1(c.entidade)}, {"ARTIGO_ID", QString::fromLatin1(c.artigo)}});
        // A whole number prints without decimals and a NULL output prints as 0, so a discount the
        // procedure left NULL is not told apart from a zero.
        const QString got = QStringLiteral("%1|%2|%3|%4")
                                .arg(r.value("RESULTADO").toInt())
                                .arg(r.value("DESCONTO_1").toDouble())
                                .arg(r.value("DESCONTO_2").toDouble())
                                .arg(r.value("DESCONTO_3").toDouble());
        EXPECT_EQ(got, QString::fromLatin1(c.expected)) << c.proc << " " << c.entidade << " " << c.artigo;
    }

    // A NULL tipo stands for a customer without a type. On 16 June three active rows of A1 cover
    // the day, priced 9, 8 and 7; the 7 starts last but is bound to customer type 3, so type 4
    // falls back to the 8. On 12 June the inactive row at 1 has the latest start and would win if
    // it were not ignored.
    const struct {
        const char* data;
        const char* artigo;
        QVariant tipo;
        int resultado;
        double preco;
    } promos[] = {
        {"2025-03-01 12:00", "A1", QVariant(), 1, 9},  // the article's own before its family's
        {"2025-06-12 12:00", "A1", QVariant(), 1, 8},  // the latest start; the inactive one ignored
        {"2025-06-16 12:00", "A1", 3, 1, 7},           // for that customer type
        {"2025-06-16 12:00", "A1", 4, 1, 8},           // not for another type
        {"2025-03-01 12:00", "A2", QVariant(), 1, 10}, // the family's
        {"2026-01-01 12:00", "A1", QVariant(), -1, 0}, // all over
    };
    for (const auto& p : promos) {
        const QVariantMap r = call(
            db, QStringLiteral("GET_DESCONTOS_ARTIGOS"),
            {{"DATA", QDateTime::fromString(QString::fromLatin1(p.data), QStringLiteral("yyyy-MM-dd HH:mm"))},
             {"ARTIGO_ID", QString::fromLatin1(p.artigo)},
             {"TIPO_CLIENTE", p.tipo}});
        EXPECT_EQ(r.value("RESULTADO").toInt(), p.resultado) << p.data << " " << p.artigo;
        // A price the procedure leaves NULL reads as 0, which is what the row with no promotion
        // expects.
        EXPECT_DOUBLE_EQ(r.value("PRECO").toDouble(), p.preco) << p.data << " " << p.artigo;
    }
}

// Rows written before the composite's and the component's columns took each other's
// name keep their meaning: ARTIGO_ID the composite, CODIGO the component.
TEST(DocSchema, UpgradeKeepsTheComponentsOfACompositeTheRightWayRound) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    // Made without the upgrade flag, because this test runs the updates itself in two halves and
    // writes rows in between, while the columns still have their former meaning.
    kvtest::formerCompany(file);
    Database db;
    db.attach(kvtest::localParams(file));
    // The script that swaps the two columns. The strict comparison below puts it in the second
    // half together with everything later, so the first half stops just before it.
    const DBVersion swap{QDate(2026, 12, 28), QStringLiteral("C")};
    QVector<DBUpdateScript> before, after;
    // Each half keeps the order in which the folder was read.
    for (const DBUpdateScript& s : readUpdateFolder(kSqlDir + QStringLiteral("/updates/company")))
        (s.version < swap ? before : after) << s;
    TDBUpgrade up;
    // Must succeed before going on: the rows inserted next rely on the column names as they stand
    // at this point.
    ASSERT_TRUE(up.Execute(db, before)) << up.lastError()->message().toStdString();
    // Here CODIGO is still the composite, KIT, and ARTIGO_ID its component, C1, and the unit is
    // called UNIDADE. Once the swap has run, the same insert would mean the opposite.
    SystemFixture::exec(
        db, QStringLiteral("INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('KIT', 'Kit');\n"
                           "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('C1', 'c1');\n"
                           "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('C1', 2.5);\n"
                           "INSERT INTO ARTIGOS_COMPOSTOS (CODIGO, ARTIGO_ID, QTD, UNIDADE, QTD_FACTOR) "
                           "VALUES ('KIT', 'C1', 2, 'CX', 3);\n"));
    ASSERT_TRUE(up.Execute(db, after)) << up.lastError()->message().toStdString();

    // After the swap KIT stands under ARTIGO_ID and C1 under CODIGO, the unit has moved to
    // UNIDADE_ID, INDEXAR has become 1, and TIPO_CODIGO is empty, hence the trailing '|'.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT ARTIGO_ID, CODIGO, QTD, UNIDADE_ID, QTD_FACTOR, INDEXAR, "
                                      "TIPO_CODIGO FROM ARTIGOS_COMPOSTOS")),
              QStringList{QStringLiteral("KIT|C1|2|CX|3|1|")});
    // 2 x 3 x 2.5
    EXPECT_EQ(
        call(db, QStringLiteral("CALCULA_CUSTO_COMPOSTOS"), {{"CODIGO_ARTIGO", "KIT"}}).value("RESULTADO"),
        1);
    // The test gave KIT no price row, so the procedure has to create one to hold the cost.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'KIT'")),
              QStringLiteral("15"));
    // Both codes follow a rename; a component in use stays; the composite takes its rows.
    run(db, QStringLiteral("UPDATE ARTIGOS SET CODIGO = 'C9' WHERE CODIGO = 'C1'"));
    run(db, QStringLiteral("UPDATE ARTIGOS SET CODIGO = 'KIT2' WHERE CODIGO = 'KIT'"));
    EXPECT_EQ(rows(db, QStringLiteral("SELECT ARTIGO_ID, CODIGO FROM ARTIGOS_COMPOSTOS")),
              QStringList{QStringLiteral("KIT2|C9")});
    // Has to come before KIT2 is deleted: what blocks the deletion of C9 is the composite row that
    // still uses it.
    EXPECT_FALSE(refusal(db, QStringLiteral("DELETE FROM ARTIGOS WHERE CODIGO = 'C9'")).isEmpty());
    EXPECT_EQ(refusal(db, QStringLiteral("DELETE FROM ARTIGOS WHERE CODIGO = 'KIT2'")), QString());
    // Nothing deleted the component rows directly, so a count of 0 shows that they went with their
    // composite.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM ARTIGOS_COMPOSTOS")), QStringLiteral("0"));
}

TEST(DocSchema, CompositeCostAndDocumentsStillToPost) {
    SystemFixture f;
    Database& db = f.company();
    // Neither KIT nor SO gets a cost. KIT's has to come from its components, and SO has none,
    // which gives the procedure its third kind of answer.
    SystemFixture::exec(
        db,
        QStringLiteral(
            "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('KIT', 'Kit');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('C1', 'c1');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('C2', 'c2');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('SO', 'so');\n"
            "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('C1', 2.5);\n"
            "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_CUSTO) VALUES ('C2', 1.333);\n"
            "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, QTD, QTD_FACTOR) VALUES ('KIT', 'C1', 2, 1);\n"
            "INSERT INTO ARTIGOS_COMPOSTOS (ARTIGO_ID, CODIGO, QTD, QTD_FACTOR) VALUES ('KIT', 'C2', 3, "
            "2);\n"));
    EXPECT_EQ(
        call(db, QStringLiteral("CALCULA_CUSTO_COMPOSTOS"), {{"CODIGO_ARTIGO", "KIT"}}).value("RESULTADO"),
        1);
    // 2 x 1 x 2.5 + 3 x 2 x 1.333 = 12.998, to the company's 2 decimals
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT PRECO_CUSTO FROM ARTIGOS_PRECOS WHERE CODIGO = 'KIT'")),
              QStringLiteral("13"));
    // An article that exists but has no components answers 2, an unknown one -1, and only 1 means
    // that a cost was calculated.
    EXPECT_EQ(
        call(db, QStringLiteral("CALCULA_CUSTO_COMPOSTOS"), {{"CODIGO_ARTIGO", "SO"}}).value("RESULTADO"), 2);
    EXPECT_EQ(
        call(db, QStringLiteral("CALCULA_CUSTO_COMPOSTOS"), {{"CODIGO_ARTIGO", "X"}}).value("RESULTADO"), -1);

    // The type asks for posting to the current account and to works. Document 1 is closed with
    // neither done and names a work; document 2 is closed with its account posted, but has an
    // unposted stock movement; document 3 has such a movement too but is still open.
    SystemFixture::exec(
        db,
        QStringLiteral("INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, AUTO_CC, TIPO_CC, "
                       "DOC_LANCA_OBRAS) "
                       "VALUES ('FT', 'Factura', 0, 0, 1, 0, 1);\n"
                       "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO, ENTIDADE_ID, OBRA_ID) "
                       "VALUES ('FT', 'A', 2025, 1, 1, 7, 3);\n"
                       "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO, ENTIDADE_ID, CC_OK) "
                       "VALUES ('FT', 'A', 2025, 2, 1, 7, 1);\n"
                       "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, ESTADO, ENTIDADE_ID) "
                       "VALUES ('FT', 'A', 2025, 3, 0, 7);\n"
                       "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, "
                       "ARTIGO_ID, CODIGO, "
                       "QTD_TOTAL, STK_DELTA, STK_OK) VALUES ('FT', 'A', 2025, 2, '2025-01-01', 1, 'C1', "
                       "'C1', 1, -1, 0);\n"
                       "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, "
                       "ARTIGO_ID, CODIGO, "
                       "QTD_TOTAL, STK_DELTA, STK_OK) VALUES ('FT', 'A', 2025, 3, '2025-01-01', 1, 'C1', "
                       "'C1', 1, -1, 0);\n"));
    // One row per posting still due, not per document: 1 lacks two, 2 lacks only its stock, and 3
    // does not appear because it is open.
    EXPECT_EQ(
        rows(db, QStringLiteral("SELECT NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR ORDER BY 1, 2")),
        (QStringList{"1|CC", "1|OBRA", "2|STOCK"}));
    // The works movement below points to its document by ID, which the database assigned, so it
    // has to be read back first.
    const QString id = scalar(db, QStringLiteral("SELECT ID FROM DOCUMENTOS WHERE NUMERO = 1"));
    // Settles each of the three pending postings in the way the view recognises: a flag on the
    // document, a flag on the stock movement, and for works a movement row that refers to the
    // document.
    SystemFixture::exec(db, QStringLiteral("UPDATE DOCUMENTOS SET CC_OK = 1 WHERE NUMERO = 1;\n"
                                           "UPDATE STOCK_MOVIMENTOS SET STK_OK = 1;\n"
                                           "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, REF2TIPO, REF2ID) "
                                           "VALUES (3, '2025-01-01', 10, %1);")
                                .arg(id));
    // With everything settled no row may remain, so none of the three kinds goes on being reported
    // after it was posted.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT * FROM V_DOCUMENTOS_POR_LANCAR")), QStringList());
}
