// The company schema of orders, stock documents, productions and inventories: a new
// company and an upgraded one hold the same objects; keys, bar codes, cascades, the key
// lookups, the two row writers, the fast lists' views and the postings still missing.
#include "SchemaProbe.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "core/session/engine/DBUpgrade.h"
#include "stock/StockSql.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::SystemFixture;

namespace {

using kvtest::rows;

// Gives the first row of a query as text, or an empty string when there are no rows, so a caller
// cannot tell "no row" from a first row whose text is empty. Rows after the first are ignored, so
// a query that may return several needs a filter or an order.
QString scalar(Database& db, const QString& sql, const QVariantMap& params = {}) {
    const QStringList r = rows(db, sql, params);
    return r.isEmpty() ? QString() : r.first();
}

// Runs one statement and answers its outcome as text: the returned columns joined by '|', an empty
// string when a lookup finds nothing, or a text starting with "ERRO" when the database refuses. A
// refusal therefore does not stop the test by itself; where the result is dropped, it shows up
// only in a later check.
QString run(Database& db, const QString& sql, const QVariantMap& params = {}) {
    return kvtest::runSql(db, sql, params);
}

// Takes a whole script of statements, each ending in ";" and a newline. The text is read as UTF-8
// because the seed has accented designations.
void exec(Database& db, const char* script) { SystemFixture::exec(db, QString::fromUtf8(script)); }

// Tables and views whose schema is compared between a new and an upgraded company. A relation left
// out of this list is not handed to the comparison, so a new table or view of this area has to be
// added here by hand.
const char* const kTables[] = {
    "ENCOMENDAS",          "ENCOMENDAS_LINHAS",      "ENCOMENDAS_IVAS",       "ENCOMENDAS_GRELHAS",
    "ENCOMENDAS_NOTAS",    "ENCOMENDAS_ANEXOS",      "DOC_STOCKS",            "DOC_STOCKS_LINHAS",
    "DOC_STOCKS_GRELHAS",  "DOC_STOCKS_NUMSERIES",   "DOC_STOCKS_LOTES",      "DOC_STOCKS_ESTADOS",
    "DOC_STOCKS_NOTAS",    "DOC_STOCKS_ANEXOS",      "PRODUCOES",             "PRODUCOES_LINHAS",
    "PRODUCOES_TEMPOS",    "PRODUCOES_GRELHAS",      "PRODUCOES_NUMSERIES",   "PRODUCOES_LOTES",
    "PRODUCOES_NOTAS",     "PRODUCOES_ANEXOS",       "DOC_INVENTARIO",        "DOC_INVENTARIO_LINHAS",
    "DOC_INVENTARIO_GRELHAS", "DOC_INVENTARIO_NUMSERIES", "DOC_INVENTARIO_LOTES", "DOC_INVENTARIO_ESTADOS",
    "DOC_INVENTARIO_NOTAS", "DOC_INVENTARIO_ANEXOS",
    "V_FASTLISTENCS_CLI",  "V_FASTLISTENCS_FOR",     "V_FASTLISTDOC_STOCKS",  "V_FASTLISTPRODUCOES",
    "V_FASTLISTINVENTARIOS", "V_LISTAGEM_ARTIGOS",   "V_DOCUMENTOS_POR_LANCAR"};

// Gathers the schema entries of the relations in kTables and of the routines named below. The 37
// relations and 18 routines give more than 400 entries in the test that follows, so one name
// brings several entries with it.
QStringList objects(Database& db) {
    QStringList relations;
    for (const char* t : kTables) relations << QString::fromLatin1(t);
    return kvtest::schemaObjects(db, relations,
                                 {QStringLiteral("LOCATE_DOC"), QStringLiteral("LOCATE_DOC_ENCOMENDA"),
                                  QStringLiteral("LOCATE_DOC_STOCKS"), QStringLiteral("LOCATE_DOC_PRODUCAO"),
                                  QStringLiteral("LOCATE_DOC_INVENTARIO"), QStringLiteral("ENCOMENDAS_MOVIMENTOS_I"),
                                  QStringLiteral("STOCK_MOVIMENTOS_INSERT"), QStringLiteral("STOCK_ARMAZENS_QTD_ENC"),
                                  QStringLiteral("PROCESSAR_ENCOMENDA"), QStringLiteral("SAVE_ENCOMENDA_EM_CONTROLO"),
                                  QStringLiteral("ENCOMENDA_MARCAR_SATISFEITA"),
                                  QStringLiteral("SET_ENCOMENDA_SATISFEITA"),
                                  QStringLiteral("SET_ENCOMENDA_LINHA_SATISFEITA"),
                                  QStringLiteral("GET_ESTADO_ENCOMENDA"), QStringLiteral("ANULAR_ENCOMENDA"),
                                  QStringLiteral("ANULAR_PRODUCAO"), QStringLiteral("SAVE_DOC_INVENTARIO_EM_STKMOVS"),
                                  QStringLiteral("STOCK_RECALCULAR_ENCOMENDAS")});
}

// The bodies of the procedures the order closing, the recalculation and the stock
// documents' and counts' closings run, of the serial numbers' stock check and of the
// postings still missing: an upgrade script rewriting one must bring the file's text.
QStringList corpos(Database& db) {
    // Sources with accented text are compared by their hash (the text does not reach the
    // connection's character set whole).
    return rows(db,
                QStringLiteral("SELECT TRIM(RDB$PROCEDURE_NAME) || ': ' || HASH(RDB$PROCEDURE_SOURCE) FROM "
                               "RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('SAVE_ENCOMENDA_EM_CONTROLO', "
                               "'STOCK_RECALCULAR_ENCOMENDAS', 'SAVE_DOC_STOCK_EM_STKMOVS', "
                               "'SAVE_DOC_INVENTARIO_EM_STKMOVS') ORDER BY RDB$PROCEDURE_NAME")) +
           rows(db, QStringLiteral(
                        "SELECT TRIM(RDB$TRIGGER_NAME) || ': ' || HASH(RDB$TRIGGER_SOURCE) FROM RDB$TRIGGERS "
                        "WHERE RDB$TRIGGER_NAME = 'STOCK_ARMAZENS_NUMSERIE'")) +
           rows(db, QStringLiteral(
                        "SELECT TRIM(RDB$RELATION_NAME) || ': ' || HASH(RDB$VIEW_SOURCE) FROM RDB$RELATIONS "
                        "WHERE RDB$RELATION_NAME = 'V_DOCUMENTOS_POR_LANCAR'")) +
           rows(db, QStringLiteral(
                        "SELECT TRIM(RDB$EXCEPTION_NAME) || ': ' || HASH(RDB$MESSAGE) FROM RDB$EXCEPTIONS "
                        "WHERE RDB$EXCEPTION_NAME IN ('E_ARMAZEM_INEXISTENTE', 'E_QTD_NEGATIVA', "
                        "'E_NUMSERIE_REPETIDO', 'E_ARMAZEM_DESTINO', 'E_NUMSERIE_SEM_STOCK') "
                        "ORDER BY 1"));
}

// A closed order of customer 1 in warehouse 1 with two lines; an open one; a stock
// document and a production, closed, and an inventory, open.
const char* const kSeed =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "UPDATE OR INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('TRA', "
    "'Transferência', 6, 0, -1) MATCHING (CODIGO);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('SOB', 'Saída para obra', 7, "
    "0, -1);\n"
    "UPDATE OR INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('OP', "
    "'Ordem de produção', 9, 0, 1) MATCHING (CODIGO);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) VALUES ('INV', 'Inventário', 11, 0, "
    "1);\n"
    "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) VALUES ('ENC', 'A', 2026, 5, "
    "'2026-03-01', 1, 0);\n"
    "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, QTD) VALUES ('ENC', 'A', 2026, 5, "
    "1, 'A1', 3);\n"
    "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, QTD) VALUES ('ENC', 'A', 2026, 5, "
    "2, 'A2', 4);\n"
    "INSERT INTO ENCOMENDAS_IVAS (TIPO_DOC, SERIE, ANO, NUMERO, TAXA) VALUES ('ENC', 'A', 2026, 5, 23);\n"
    "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, REFERENCIA, QTD) VALUES ('ENC', 'A', "
    "2026, 5, 1, 'A1-M', 3);\n"
    "INSERT INTO ENCOMENDAS_CONTROLO (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, IS_REFERENCIA, ARTIGO_ID, CODIGO, "
    "QTD_ENCOMENDADA) VALUES ('ENC', 'A', 2026, 5, 1, 0, 'A1', 'A1', 3);\n"
    "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) VALUES ('ENC', 'A', 2026, 6, "
    "'2026-03-01', 0, 0);\n"
    "INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) VALUES ('ENF', 'A', 2026, 1, "
    "'2026-02-01', 1, 1);\n"
    "INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ARMAZEM_ID) VALUES ('TRA', 'A', 2026, 1, "
    "'2026-03-02', 1, 1);\n"
    "INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO) VALUES ('SOB', 'A', 2026, 1, "
    "'2026-03-03', 0, 0);\n"
    "INSERT INTO PRODUCOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, REF_ARTIGO) VALUES ('OP', 'A', 2026, 1, "
    "'2026-03-04', 1, 'A1');\n"
    "INSERT INTO PRODUCOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO) VALUES ('OP', 'A', 2026, 2, '2026-03-04', "
    "0);\n"
    "INSERT INTO DOC_INVENTARIO (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL, DATA) VALUES ('INV', 'A', 2026, 1, '1', "
    "'2026-03-05');\n";

const char* const kMovimentoEncomenda =
    "EXECUTE PROCEDURE ENCOMENDAS_MOVIMENTOS_I (2026, 3, 9, :N, 'ENC', 'A', NULL, '2026-03-01', 0, NULL, :ARM, "
    "'A1', 'A1', '', '', 3, 'UN', 0, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, 3, 1, 0, 'ADMIN', 1)";

// Writes one posting row of 2 units of A1 for a production. Only the document number is a
// parameter here; the warehouse is fixed in the text, and the row read back later shows it as 1.
const char* const kMovimentoProducao =
    "EXECUTE PROCEDURE STOCK_MOVIMENTOS_INSERT (2026, 3, 10, :N, 'OP', 'A', '2026-03-04', 1, 'A1', 'A1', '', '', "
    "NULL, 2, 'UN', 5, 0, 0, 0, 5, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 'ADMIN')";

// Gives each test that uses it a system of its own with the seed already in, so documents that one
// test renumbers, deletes or posts do not reach the next.
struct StockSchema : ::testing::Test {
    // Must stay declared before db: members are initialised in declaration order, and db is a
    // reference obtained from f.
    SystemFixture f;
    Database& db = f.company();
    void SetUp() override { exec(db, kSeed); }
};

} // namespace

// Builds a new company and a former one that has been brought up to date, then compares them
// twice: by the list of their objects and by the hashes of selected sources. The second pass
// catches a routine that exists in both but with a different body. The fixture is made locally
// because no seeded documents are needed.
TEST(StockSchemaObjects, NewAndUpgradedCompaniesHoldTheSameObjects) {
    SystemFixture f;
    const QStringList novo = objects(f.company());
    // Guards the comparison below: two lists that were both empty, or nearly so, would be equal
    // and prove nothing.
    ASSERT_GT(novo.size(), 400);
    const QStringList corposNovos = corpos(f.company());
    // Four procedures, one trigger, one view and five exceptions make 11. A name missing from both
    // companies would leave the two lists equal, so the count is what reveals it; a name added to
    // corpos raises this number.
    ASSERT_EQ(corposNovos.size(), 11);

    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    // The file has to exist in its upgraded state before the attach below. The connection is
    // declared after the directory object, so it is destroyed first.
    kvtest::formerCompany(file, true);
    Database old;
    old.attach(kvtest::localParams(file));
    // List equality is by position as well as by content, so both companies must answer the
    // entries in the same order.
    EXPECT_EQ(objects(old), novo);
    EXPECT_EQ(corpos(old), corposNovos);
}

// Walks through what the schema does without help from the application: ids and bar codes,
// lookups, numbering, change stamps and cascades. The steps share one database, and the later ones
// rely on rows the earlier ones wrote, such as stock document 7.
TEST_F(StockSchema, KeysBarCodesLookupsAndCascades) {
    // A stock document's insert answers its id and a bar code of digits unlike the next one's.
    const QStringList a = run(db, QStringLiteral("INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES "
                                                 "('TRA', 'A', 2026, 7) RETURNING ID, BARCODE"))
                              .split(QLatin1Char('|'));
    // The second document differs from the first only in its number, so a bar code that did not
    // vary from one document to the next would show as a repeat.
    const QStringList b = run(db, QStringLiteral("INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES "
                                                 "('TRA', 'A', 2026, 8) RETURNING ID, BARCODE"))
                              .split(QLatin1Char('|'));
    // These stop the test instead of just noting a failure, because a refused insert may give a
    // single part and the checks below index the second one.
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 2);
    EXPECT_FALSE(a[0].isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$")).match(a[1]).hasMatch()) << a[1].toStdString();
    EXPECT_NE(a[1], b[1]);
    // The seed names no BARCODE in its inserts, so a zero count means the schema filled the codes
    // of orders, productions and inventories. Stock documents are left out because the two inserts
    // above already cover them.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT BARCODE FROM ENCOMENDAS UNION ALL SELECT "
                                        "BARCODE FROM PRODUCOES UNION ALL SELECT BARCODE FROM DOC_INVENTARIO) "
                                        "WHERE BARCODE IS NULL")),
              QStringLiteral("0"));

    // The expected id is an empty string when the document must not be found, as for TRA 9 and INV
    // 2. LOCATE_DOC is called with types kept in four different tables, and each expected id is
    // read from the table that holds the type, which shows that the lookup picks the table from
    // the type.
    struct Lookup {
        const char* sql;
        QString expected;
    } lookups[] = {
        {"EXECUTE PROCEDURE LOCATE_DOC_STOCKS 'TRA', 7, 2026, 'A'", a[0]},
        {"EXECUTE PROCEDURE LOCATE_DOC_STOCKS 'TRA', 9, 2026, 'A'", QString()},
        {"EXECUTE PROCEDURE LOCATE_DOC 'TRA', 8, 2026, 'A'", b[0]},
        {"EXECUTE PROCEDURE LOCATE_DOC 'ENC', 6, 2026, 'A'",
         scalar(db, QStringLiteral("SELECT ID FROM ENCOMENDAS WHERE NUMERO = 6"))},
        {"EXECUTE PROCEDURE LOCATE_DOC 'OP', 2, 2026, 'A'",
         scalar(db, QStringLiteral("SELECT ID FROM PRODUCOES WHERE NUMERO = 2"))},
        {"EXECUTE PROCEDURE LOCATE_DOC 'INV', 1, 2026, 'A'", scalar(db, QStringLiteral("SELECT ID FROM DOC_INVENTARIO"))},
        {"EXECUTE PROCEDURE LOCATE_DOC 'INV', 2, 2026, 'A'", QString()},
        {"EXECUTE PROCEDURE LOCATE_DOC 'SOB', 1, 2026, 'A'",
         scalar(db, QStringLiteral("SELECT ID FROM DOC_STOCKS WHERE TIPO_DOC = 'SOB'"))},
    };
    for (const Lookup& l : lookups) EXPECT_EQ(run(db, QString::fromLatin1(l.sql)), l.expected) << l.sql;

    // Numbering the ready order type: 1, 2, then a 3 typed by hand is skipped.
    const QString numerar = QStringLiteral("EXECUTE PROCEDURE NUMERAR_DOCUMENTO 'ENC', 'B', 2026");
    // Series B has no seeded orders, so numbering starts at 1 even though series A already holds 5
    // and 6. Each proposed number is saved before the next is asked for, and the answer moves on
    // because of the saved rows.
    const QString guardar = QStringLiteral("INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO) VALUES "
                                           "('ENC', 'B', 2026, :N)");
    EXPECT_EQ(run(db, numerar), QStringLiteral("1|1"));
    run(db, guardar, {{"N", 1}});
    EXPECT_EQ(run(db, numerar), QStringLiteral("2|1"));
    run(db, guardar, {{"N", 2}});
    run(db, guardar, {{"N", 3}});
    EXPECT_EQ(run(db, numerar), QStringLiteral("4|1"));

    // The delivery states: one row per document, the second write's values kept.
    const QString estados = QStringLiteral(
        "UPDATE OR INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO, EXPEDIDO, EXPEDIDO_POR) "
        "VALUES ('TRA', 'A', 2026, 7, 1, :P) MATCHING (TIPO_DOC, SERIE, ANO, NUMERO)");
    // Both writes carry the same document key, so the second updates the first one's row: a single
    // row remains, with RUI instead of ANA. Neither statement names GUID, yet it reads back 38
    // characters long, so the schema supplies it.
    run(db, estados, {{"P", "ANA"}});
    run(db, estados, {{"P", "RUI"}});
    EXPECT_EQ(rows(db, QStringLiteral("SELECT EXPEDIDO_POR, CHAR_LENGTH(GUID) FROM DOC_STOCKS_ESTADOS")),
              QStringList{QStringLiteral("RUI|38")});

    // An update stamps LASTCHANGE, whatever the statement set.
    const QStringList carimbo = run(db, QStringLiteral("UPDATE PRODUCOES SET ID = ID, LASTCHANGE = NULL "
                                                       "WHERE NUMERO = 1 RETURNING LASTCHANGE, CURRENT_TIMESTAMP"))
                                    .split(QLatin1Char('|'));
    // A refused update would not give two parts, and the next line indexes both.
    ASSERT_EQ(carimbo.size(), 2);
    // Firebird keeps CURRENT_TIMESTAMP constant within a statement, so exact equality is a fair
    // test. The statement itself set LASTCHANGE to NULL, so the time can only come from the
    // schema.
    EXPECT_EQ(carimbo[0], carimbo[1]);

    // An inventory's key leaves the branch out: the same key in branch 2 is refused.
    EXPECT_TRUE(run(db, QStringLiteral("INSERT INTO DOC_INVENTARIO (TIPO_DOC, SERIE, ANO, NUMERO, FILIAL) VALUES "
                                       "('INV', 'A', 2026, 1, '2')"))
                    .startsWith(QStringLiteral("ERRO")));

    // A renumbered order takes its lines, VAT, cells and control rows along; a deleted one
    // leaves none behind.
    const QString detalhes = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM ENCOMENDAS_LINHAS WHERE NUMERO = :N) || ' ' || "
        "(SELECT COUNT(*) FROM ENCOMENDAS_IVAS WHERE NUMERO = :N) || ' ' || "
        "(SELECT COUNT(*) FROM ENCOMENDAS_GRELHAS WHERE NUMERO = :N) || ' ' || "
        "(SELECT COUNT(*) FROM ENCOMENDAS_CONTROLO WHERE NUMERO = :N) FROM RDB$DATABASE");
    // Only the order's own key is changed; its detail rows carry the number as part of their key
    // and have to follow. The delete further down works on number 15 and so depends on this step.
    run(db, QStringLiteral("UPDATE ENCOMENDAS SET NUMERO = 15 WHERE TIPO_DOC = 'ENC' AND NUMERO = 5"));
    EXPECT_EQ(scalar(db, detalhes, {{"N", 5}}), QStringLiteral("0 0 0 0"));
    // The four counts are lines, VAT rows, grid cells and control rows, in that order: the seed
    // gave order 5 two lines and one of each of the others. The counts filter by number alone,
    // which is enough because no other order has number 15.
    EXPECT_EQ(scalar(db, detalhes, {{"N", 15}}), QStringLiteral("2 1 1 1"));
    run(db, QStringLiteral("DELETE FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC' AND NUMERO = 15"));
    EXPECT_EQ(scalar(db, detalhes, {{"N", 15}}), QStringLiteral("0 0 0 0"));
}

// Calls the two posting procedures with documents that must be refused and others that must be
// accepted, reads back what was written, and then marks those rows as applied to see the same
// calls refused. The order of the steps matters, since each stage starts from the rows left by the
// one before.
TEST_F(StockSchema, RowWritersRefuseWhatMustNotPost) {
    // These texts must match the database's messages letter for letter, accents included. They are
    // searched for inside the answer, because the error text may hold more than the message.
    const QString fechado = QString::fromUtf8("O documento não está fechado: não pode ser lançado.");
    const QString semArmazem =
        QString::fromUtf8("Existem linhas sem armazém: o documento não pode movimentar stock.");
    const QString lancado = QString::fromUtf8("Este documento já está lançado em stocks!");
    // Each refused case breaks one rule only. Order 6 is open but has warehouse 1, so its state
    // alone can stop it; order 5 is closed but is first tried with warehouse 0. The accepted call
    // for order 5 then differs from the refused one in nothing but the warehouse.
    struct Case {
        const char* sql;
        int numero;
        int armazem;
        QString refusal; // empty: written
    } cases[] = {
        {kMovimentoEncomenda, 6, 1, fechado},
        {kMovimentoEncomenda, 5, 0, semArmazem},
        {kMovimentoEncomenda, 5, 1, {}},
        {kMovimentoProducao, 2, 1, fechado},
        {kMovimentoProducao, 1, 1, {}},
    };
    for (const Case& c : cases) {
        QVariantMap p{{"N", c.numero}};
        // The production statement has no :ARM, so the value is bound only where the text asks for
        // it; the armazem given in the production cases has no effect.
        if (QString::fromLatin1(c.sql).contains(QLatin1String(":ARM"))) p.insert(QStringLiteral("ARM"), c.armazem);
        const QString r = run(db, QString::fromLatin1(c.sql), p);
        if (c.refusal.isEmpty())
            EXPECT_FALSE(r.startsWith(QStringLiteral("ERRO"))) << r.toStdString();
        else
            EXPECT_TRUE(r.contains(c.refusal)) << c.numero << ": " << r.toStdString();
    }
    // Read without a filter on purpose: three calls were made for orders and a single row is
    // expected, so the two refused ones left nothing behind. STK_OK is 0 because the row is
    // written but not yet applied.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT LINHA, DESTINO, QTD_TOTAL, STK_OK, QTD_APLICADA, ANULADO "
                                      "FROM ENCOMENDAS_MOVIMENTOS")),
              QStringList{QStringLiteral("1|0|3|0|0|0")});
    // The quantity is the 2 units passed in the call, and STK_OK again starts at 0. One row also
    // shows that the refused call for production 2 wrote nothing.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT ARMAZEM_ID, STK_DELTA, QTD_TOTAL, STK_OK, ANULADO FROM "
                                      "STOCK_MOVIMENTOS WHERE TIPO_DOC = 'OP'")),
              QStringList{QStringLiteral("1|1|2|0|0")});

    // Both documents wait for their postings until their rows are applied.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT TIPO_DOC, NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR "
                                      "ORDER BY 1")),
              (QStringList{QStringLiteral("ENC|5|ENCOMENDA"), QStringLiteral("OP|1|STOCK")}));

    // Once applied, a second row is refused as already posted.
    run(db, QStringLiteral("UPDATE ENCOMENDAS_MOVIMENTOS SET STK_OK = 1"));
    // The flag is set directly, without running any stock processing, so the refusals that follow
    // depend on STK_OK alone.
    run(db, QStringLiteral("UPDATE STOCK_MOVIMENTOS SET STK_OK = 1"));
    // The same call, with the same number and warehouse, was accepted above; only the flag on the
    // existing row has changed since.
    EXPECT_TRUE(run(db, QString::fromLatin1(kMovimentoEncomenda), {{"N", 5}, {"ARM", 1}}).contains(lancado));
    EXPECT_TRUE(run(db, QString::fromLatin1(kMovimentoProducao), {{"N", 1}}).contains(lancado));
    // The view listed ENC 5 and OP 1 before the flags were set, so the drop to zero comes from
    // them. The closed documents TRA 1 and ENF 1, for which this test calls no row writer, were
    // not in the earlier list either.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), QStringLiteral("0"));
}

// Runs the list statements over the seed plus one more transfer and one delivery state, and
// compares chosen columns row by row, order included. It ends by preparing the area's statements
// against the same database, which finds a wrong table or column name without running them.
TEST_F(StockSchema, FastListsShowEachKindNewestFirst) {
    // TRA 2 has the same date as TRA 1, so the list must fall back on the number and show 2 first,
    // while SOB 1, a day later, leads. Only TRA 1 gets a state row; the others must still appear,
    // with CONFIRMADO as 0 and no name, so a missing state row must not drop a document.
    exec(db, "INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA) VALUES ('TRA', 'A', 2026, 2, "
             "'2026-03-02');\n"
             "INSERT INTO DOC_STOCKS_ESTADOS (TIPO_DOC, SERIE, ANO, NUMERO, CONFIRMADO, CONFIRMADO_POR) VALUES "
             "('TRA', 'A', 2026, 1, 1, 'ANA');\n");
    // The columns text is split on a comma followed by one space, so the names must be separated
    // exactly that way. The expected CLASSE_DOC values for stock documents, productions and
    // inventories are the TIPO_DOC numbers the seed gives their types: 6 for TRA, 7 for SOB, 9 for
    // OP and 11 for INV.
    struct Case {
        const char* statement;
        const char* columns;
        QStringList expected;
    } cases[] = {
        {"ListasStock.EncomendasClientes", "NUMERO, CLASSE_DOC, SITUACAO", {"6|4|0", "5|4|0"}},
        {"ListasStock.EncomendasFornecedores", "NUMERO, TIPO_DOC", {"1|ENF"}},
        {"ListasStock.DocStocks", "TIPO_DOC, NUMERO, CLASSE_DOC, CONFIRMADO, CONFIRMADO_POR",
         {"SOB|1|7|0|", "TRA|2|6|0|", "TRA|1|6|1|ANA"}},
        {"ListasStock.Producoes", "NUMERO, REF_ARTIGO, CLASSE_DOC", {"2||9", "1|A1|9"}},
        {"ListasStock.Inventarios", "NUMERO, FILIAL, CLASSE_DOC", {"1|1|11"}},
    };
    for (const Case& c : cases) {
        // Each list gets its own read transaction, declared before the query so that the query is
        // destroyed first.
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, StockSql(c.statement));
        q.execute();
        QStringList got;
        while (q.next()) {
            QStringList row;
            // Values are read by column name, so the check does not depend on the statement's
            // column order. A null turns into empty text, which is why production 2, seeded
            // without an article, gives "2||9".
            for (const QString& col : QString::fromLatin1(c.columns).split(QStringLiteral(", ")))
                row << q.value(col).toString().trimmed();
            got << row.join(QLatin1Char('|'));
        }
        EXPECT_EQ(got, c.expected) << c.statement;
    }
    int prepared = 0;
    // The names of statements that fail to prepare come back in the list, so a failure shows which
    // ones they are.
    EXPECT_EQ(kvtest::UnpreparedStatements(f, StockStatements(), prepared), QStringList());
    // Keeps the check above from passing on an empty or shortened set. Adding or removing a
    // statement in StockStatements means changing this number too.
    EXPECT_EQ(prepared, 78);
}
