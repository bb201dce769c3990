// The company schema of works, staff and equipment: a new company and an upgraded one
// hold the same objects; keys, GUIDs and cascades; the employee's month kept by the
// database; the postings of hours, usage and typed costs, each repeat-safe; the
// equipment's profitability; the works' figures end to end; closed months; two
// connections posting one row.
#include "QStringPrinter.h"
#include "SchemaProbe.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "core/session/engine/DBUpgrade.h"
#include "masterdata/MasterdataSql.h"
#include "works/WorksSql.h"

#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::rows;
using kvtest::SystemFixture;

namespace {

// Relations passed to the schema listing below. They mix tables with one relation read as a list,
// and a relation missing here is not asked for, so a difference in it between a new and an
// upgraded company would go unreported by this comparison.
const char* const kRelations[] = {"OBRAS_MOVIMENTOS_ANEXOS",
                                  "PESSOAL_HORAS",
                                  "PESSOAL_INFO",
                                  "PESSOAL_INFO_HIST",
                                  "EQUIPAMENTOS_HORAS",
                                  "EQUIPAMENTOS_CUSTOS",
                                  "EQUIPAMENTOS_CUSTOS_ANEXOS",
                                  "EQUIPAMENTOS_INFO",
                                  "OBRAS_MOVIMENTOS",
                                  "OBRAS_MOVIMENTOS_DETALHE",
                                  "OBRAS_FRACCOES",
                                  "OBRAS_FRACCOES_PAGAMTS",
                                  "OBRAS_FRACCOES_PEDIDOS",
                                  "OBRAS_NOTAS",
                                  "OBRAS_ANEXOS",
                                  "PESSOAL_FECHO_MES",
                                  "BANCOS_MOVIMENTOS",
                                  "TAB_PEDIDOS_ESTADOS",
                                  "PEDIDOS",
                                  "PEDIDOS_ANEXOS",
                                  "V_LIST_PEDIDOS",
                                  "ARQUIVO",
                                  "ARQUIVO_NOTAS",
                                  "ARQUIVO_ANEXOS",
                                  "EQUIPAMENTOS_MANUTENCAO",
                                  "REFERENCIAS"};

// Builds one flat list of names and definitions, which the caller compares as a whole, so both
// content and position count. Objects that hang on a relation or are procedures go through
// schemaObjects; exceptions, the _BDR triggers and the function are read from Firebird's system
// tables by name. The backslash in the trigger pattern matters: an unescaped underscore in LIKE
// stands for any character.
QStringList objects(Database& db) {
    QStringList relations;
    for (const char* t : kRelations) relations << QString::fromLatin1(t);
    QStringList out = kvtest::schemaObjects(
        db, relations,
        {QStringLiteral("SAVE_HORAS_PESSOAL_EM_OBRA"), QStringLiteral("SAVE_HORAS_EQUIPAMENTOS_EM_OBRA"),
         QStringLiteral("PROCESSA_CUSTO_EQUIPAMENTOS"), QStringLiteral("SAVE_MOVIMENTO_EM_CC_FOR"),
         QStringLiteral("PESSOAL_INFO_ACTUALIZAR"), QStringLiteral("PESSOAL_INFO_ACTUALIZAR_DESDE"),
         QStringLiteral("PESSOAL_INFO_ACTUALIZAR_ABERTOS"), QStringLiteral("REGISTO_REFERIDO"),
         QStringLiteral("RECUSAR_SE_REFERIDO"), QStringLiteral("GUARDAR_REFERENCIAS")});
    // Exceptions belong to no relation, so they have to be asked for by name. TRIM removes the
    // blanks that pad names in the system tables.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS "
                                   "WHERE RDB$EXCEPTION_NAME IN ('E_MES_FECHADO', 'E_REGISTO_REFERIDO')"));
    // The refusal of deleting what others use: one trigger on every master.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS "
                                   "WHERE RDB$TRIGGER_NAME LIKE '%\\_BDR' ESCAPE '\\' ORDER BY 1"));
    // The function is likewise independent of any relation. If it is absent the query adds no row,
    // which makes this list shorter than that of a company that has it.
    out << rows(db, QStringLiteral("SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS "
                                   "WHERE RDB$FUNCTION_NAME = 'PESSOAL_MES_FECHADO'"));
    return out;
}

// Works 5; employer 7; supplier 21 paying at 30 days; Ana (1) paid 1600 a month of 160
// hours, Rui (2) at 9 an hour, Zé (3) with no pay yet; a digger (3) that posts its use
// and a crane (4) that does not; the company's hours and usage headings.
const char* const kSeed =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "UPDATE TAB_GERAL SET VENCIMENTOS_TIPO_DOC = 'VNC', VENCIMENTOS_DESCRICAO = 'Mão de obra', "
    "VENCIMENTOS_RUBRICA_ID = '01.02', EQUIPAMENTOS_TIPO_DOC = 'EQP', EQUIPAMENTOS_DESCRICAO = 'Utilização', "
    "EQUIPAMENTOS_RUBRICA_ID = '01.03' WHERE FILIAL = '';\n"
    "UPDATE OR INSERT INTO TAB_UNIDADES_TRABALHO (UN_ID, DESIGNACAO, FACTOR_QTD, FACTOR_VALOR) "
    "VALUES ('MES', 'Mês', 160, 1) MATCHING (UN_ID);\n"
    "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS, CONDICAO) VALUES (30, '30 dias', 30, 0);\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (7, 'F7', 'Empregador Lda');\n"
    "INSERT INTO FORNECEDORES (ID, PK, NOME, COND_PAG_ID) VALUES (21, 'F21', 'Betões SA', 30);\n"
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Dono da Obra');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (5, 'Moradia');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, SALARIO, TIPO_SALARIO) VALUES (1, 'P1', 'Ana', 7, 1600, "
    "'MES');\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, VALOR_HORA) VALUES (2, 'P2', 'Rui', 7, 9);\n"
    "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID) VALUES (3, 'P3', 'Zé', 7);\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, LANCA_CUSTO, ARTIGO_ID) VALUES (3, 'Retroescavadora', 1, 'RETRO');\n"
    "INSERT INTO EQUIPAMENTOS (ID, NOME, LANCA_CUSTO) VALUES (4, 'Grua', 0);\n";

// Fixture for the tests on one company. GoogleTest builds a new object for each test, so each
// starts from its own SystemFixture and the seed above, and IDs or counts do not carry over. The
// helpers fall into three kinds: run, ok and text for plain SQL; hist, horas, usage and movimento
// to create rows; the post functions to call the posting procedures and hand back their result
// code as text.
struct WorksSchema : ::testing::Test {
    SystemFixture f;
    // A reference into f, so f must stay declared before it: members are initialised in the order
    // of declaration.
    Database& db = f.company();

    // The seed holds accented text, hence fromUtf8; reading it as Latin-1 would break later
    // comparisons such as the description "Mão de obra Ana".
    void SetUp() override { SystemFixture::exec(db, QString::fromUtf8(kSeed)); }

    // One statement in its own committed transaction: its first row, or "ERRO: ...".
    QString run(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::runSql(db, sql, params);
    }
    // For statements that must succeed. A failure is recorded with EXPECT, so the test goes on and
    // the "ERRO" text is returned; a caller that turns it into a number then gets 0 as its ID.
    // Statements expected to fail go through run instead.
    QString ok(const QString& sql, const QVariantMap& params = {}) {
        const QString r = run(sql, params);
        EXPECT_FALSE(r.startsWith(QStringLiteral("ERRO"))) << sql.toStdString() << "\n" << r.toStdString();
        return r;
    }
    // The first row only, its columns joined by "|", with a NULL column shown as nothing between
    // the bars. No row at all gives a null QString, which compares equal to an empty one, so tests
    // use QString() to say that a row is gone.
    QString text(const QString& sql, const QVariantMap& params = {}) {
        const QStringList r = rows(db, sql, params);
        return r.isEmpty() ? QString() : r.first();
    }
    // A missing row and text that is not a number both become 0, so an expected 0 from num or
    // count does not tell an absent row from a stored zero.
    double num(const QString& sql, const QVariantMap& params = {}) { return text(sql, params).toDouble(); }
    int count(const QString& sql, const QVariantMap& params = {}) { return text(sql, params).toInt(); }

    // A pay record of Ana's (1).
    void hist(const char* data, const char* hora, int ano, int mes, const char* valores) {
        // The last argument is spliced in as raw SQL and must hold nine values in the order of the
        // columns from SALARIO to DEDUCOES. For instance "1600, 'MES', 160, 1, 10, 100, 0, 0, 0"
        // is a salary of 1600, 160 hours to the unit, 10 an hour and 100 in VALES.
        ok(QStringLiteral(
               "INSERT INTO PESSOAL_INFO_HIST (PESSOAL_ID, DATA, HORA, ANO, MES, SALARIO, UNIDADE_ID, "
               "FACTOR_QTD, FACTOR_VALOR, VALOR_HORA, VALES, PREMIOS, DESCONTOS, DEDUCOES) "
               "VALUES (1, '%1', '%2', %3, %4, %5)")
               .arg(QLatin1String(data), QLatin1String(hora))
               .arg(ano)
               .arg(mes)
               .arg(QLatin1String(valores)));
    }
    // An hours row on works 5; answers its ID.
    qint64 horas(int pessoa, const char* data, double h, double factorValor = 1, int ano = 0, int mes = 0) {
        // The dates are ISO text. Year and month default to those of the date when passed as 0,
        // and are sent explicitly either way, so the database's own filling of them has to be
        // tested with a direct INSERT.
        const QDate d = QDate::fromString(QString::fromLatin1(data), Qt::ISODate);
        return ok(QStringLiteral(
                      "INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, DATA, ANO, MES, HORAS, "
                      "FACTOR_QTD, FACTOR_VALOR) VALUES (:P, 5, :D, :A, :M, :H, 1, :F) RETURNING ID"),
                  {{"P", pessoa},
                   {"D", d},
                   {"A", ano ? ano : d.year()},
                   {"M", mes ? mes : d.month()},
                   {"H", h},
                   {"F", factorValor}})
            .toLongLong();
    }
    // The posting procedures share their answers: "1" when the posting stands, also when repeated,
    // "2" when there is nothing to post, and "-1" when no row has the key. A failure comes back as
    // "ERRO" text because run is used, not ok.
    QString postHoras(qint64 id) {
        return run(QStringLiteral("EXECUTE PROCEDURE SAVE_HORAS_PESSOAL_EM_OBRA :ID"), {{"ID", id}});
    }
    // Answers the GUID, since usage is posted by GUID and not by ID as hours are. The works number
    // is spliced into the SQL as text, which lets a test pass "NULL" for a row without works.
    QString usage(int equipamento, const char* data, double qtd, double preco, const char* obra = "5") {
        return ok(
            QStringLiteral("INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, OBRA_ID, DATA, QTD, UNIDADE_ID, "
                           "VALOR_UN) VALUES (:E, %1, :D, :Q, 'H', :V) RETURNING GUID")
                .arg(QLatin1String(obra)),
            {{"E", equipamento},
             {"D", QDate::fromString(QString::fromLatin1(data), Qt::ISODate)},
             {"Q", qtd},
             {"V", preco}});
    }
    QString postUsage(const QString& guid) {
        return run(QStringLiteral("EXECUTE PROCEDURE SAVE_HORAS_EQUIPAMENTOS_EM_OBRA :G"), {{"G", guid}});
    }
    // A typed works movement; answers its ID.
    qint64 movimento(int tipoValor, double valor, double imposto, int entidade = 21,
                     const char* moeda = "EUR", double cambio = 1) {
        // TOTAL is computed here as value plus tax, and an entity of 0 is sent as NULL. The date
        // is fixed at 10 March 2024, from which supplier 21's 30 days lead to a due date of 9
        // April. TOTAL_BASE is not supplied, so base amounts seen later come from the database.
        return ok(QStringLiteral(
                      "INSERT INTO OBRAS_MOVIMENTOS (OBRA_ID, DATA, DOCUMENTO, DESCRICAO, TIPO_DOC, "
                      "ENTIDADE_ID, VALOR, DESCONTO, IMPOSTO_VALOR, IMPOSTO_TAXA, TOTAL, MOEDA_ID, "
                      "CAMBIO, TIPOVALOR) VALUES (5, '2024-03-10', 'F123', 'Betão', 'VFA', :E, :V, 0, "
                      ":I, 23, :T, :MO, :C, :TV) RETURNING ID"),
                  {{"E", entidade ? QVariant(entidade) : QVariant()},
                   {"V", valor},
                   {"I", imposto},
                   {"T", valor + imposto},
                   {"MO", QString::fromLatin1(moeda)},
                   {"C", cambio},
                   {"TV", tipoValor}})
            .toLongLong();
    }
    // Adds one answer to those of the other postings: "0" when the supplier entry is already
    // settled and the change could not be carried into it.
    QString postCc(qint64 id) {
        return run(QStringLiteral("EXECUTE PROCEDURE SAVE_MOVIMENTO_EM_CC_FOR :ID"), {{"ID", id}});
    }
    // The supplier entry of a movement: ID|GUID|TOTAL|IMPOSTO|TOTAL_MOEDA|TIPOVALOR|DATA_VENCIMENTO.
    QString entry(qint64 id) {
        // Callers cut this string by position: section 2 onwards skips ID and GUID, which vary,
        // while comparing the whole string also proves that the entry kept its identity. Changing
        // the column order breaks those cuts.
        return text(
            QStringLiteral("SELECT ID, GUID, CAST(TOTAL AS NUMERIC(18,2)), CAST(IMPOSTO AS NUMERIC(18,2)), "
                           "CAST(TOTAL_MOEDA AS NUMERIC(18,2)), TIPOVALOR, DATA_VENCIMENTO "
                           "FROM CONTAS_CORRENTES_FOR WHERE REF_TIPO = 30 AND REF_ID = :ID"),
            {{"ID", id}});
    }
};

} // namespace

// Compares a company created new with one built by formerCompany and attached over its own
// connection. Both lists come from the same function, so a new object has to reach both ways of
// getting a company for them to be equal.
TEST(WorksSchemaObjects, NewAndUpgradedCompaniesHoldTheSameObjects) {
    SystemFixture f;
    const QStringList novo = objects(f.company());
    // A floor against an empty comparison: if the listing found nothing on either side, the two
    // lists would be equal and the test would pass for no reason.
    ASSERT_GT(novo.size(), 200);

    // Declared before the attached database, so on leaving the test the connection object is
    // destroyed first and the directory holding its file after it.
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("antiga.fdb"));
    kvtest::formerCompany(file, true);
    Database old;
    old.attach(kvtest::localParams(file));
    EXPECT_EQ(objects(old), novo);
}

// Covers what the database supplies on insert (ID, GUID and the date parts) and what it removes on
// delete (attachments). The inserts name neither key, so whatever comes back was made by the
// database.
TEST_F(WorksSchema, KeysGuidsAndCascades) {
    const struct {
        const char* insert;
        const char* table;
    } cases[] = {
        {"INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, DATA, HORAS) VALUES (1, 5, '2024-03-04', 8) "
         "RETURNING ID, GUID",
         "PESSOAL_HORAS"},
        {"INSERT INTO EQUIPAMENTOS_HORAS (EQUIPAMENTO_ID, DATA, QTD) VALUES (3, '2024-03-04', 1) RETURNING "
         "ID, GUID",
         "EQUIPAMENTOS_HORAS"},
        {"INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TOTAL) VALUES (3, '2024-03-04', 10) "
         "RETURNING ID, GUID",
         "EQUIPAMENTOS_CUSTOS"},
    };
    for (const auto& c : cases) {
        const QStringList r = ok(QString::fromLatin1(c.insert)).split(QLatin1Char('|'));
        // ASSERT rather than EXPECT, because r[1] is read next; a failed insert returns an error
        // text that need not split into two parts.
        ASSERT_EQ(r.size(), 2) << c.table;
        EXPECT_GT(r[0].toLongLong(), 0) << c.table;
        // The GUID's text form is 38 characters: 32 hexadecimal digits, four hyphens and the two
        // braces.
        EXPECT_EQ(r[1].size(), 38) << c.table;
        EXPECT_TRUE(r[1].startsWith(QLatin1Char('{')) && r[1].endsWith(QLatin1Char('}'))) << c.table;
    }
    // The hours row's salary month comes from its date when the writer gives none.
    EXPECT_EQ(text(QStringLiteral("SELECT ANO, MES, DIA, OBRA_MOV_OK, OBRA_MOV_FECHO FROM PESSOAL_HORAS")),
              QStringLiteral("2024|3|4|0|0"));

    // A cost and a movement take their attachments with them.
    const QString guid = text(QStringLiteral("SELECT GUID FROM EQUIPAMENTOS_CUSTOS"));
    // The attachment points at its cost by GUID, whereas a movement's attachment below points at
    // its parent by ID, so the two cascades run over different keys.
    ok(QStringLiteral("INSERT INTO EQUIPAMENTOS_CUSTOS_ANEXOS (EQUIPAMENTO_ID, PARENT_GUID, FICHEIRO) "
                      "VALUES (3, :G, 'factura.pdf')"),
       {{"G", guid}});
    const qint64 mov = movimento(0, 100, 23, 0);
    ok(QStringLiteral(
           "INSERT INTO OBRAS_MOVIMENTOS_ANEXOS (OBRA_ID, PARENT_ID, FICHEIRO) VALUES (5, :P, 'a.pdf')"),
       {{"P", mov}});
    // Checked before the deletes, so that the zeros afterwards show rows that were removed and not
    // inserts that had stored nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS_ANEXOS")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_ANEXOS")), 1);
    ok(QStringLiteral("DELETE FROM EQUIPAMENTOS_CUSTOS"));
    ok(QStringLiteral("DELETE FROM OBRAS_MOVIMENTOS WHERE ID = :ID"), {{"ID", mov}});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EQUIPAMENTOS_CUSTOS_ANEXOS")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_ANEXOS")), 0);
}

// The line is inserted without currency, rate, works or value type, and takes them from its
// movement: at 1.1, the price 55 gives a base of 50 and the total 110 a base of 100. The periods
// come from the line's own date, not the movement's March. 30 December 2024 falls in ISO week 1 of
// the next year, so week 1 stands beside year 2024 and month 12.
TEST_F(WorksSchema, TypedDetailLinesTakeTheirMovementsCurrencyBaseAmountsAndPeriods) {
    const qint64 mov = movimento(0, 110, 0, 21, "USD", 1.1);
    ok(QStringLiteral(
           "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (PARENT_ID, DATA, QTD, PRECO, TOTAL, TIPO_ARTIGO) "
           "VALUES (:P, '2024-12-30', 2, 55, 110, 0)"),
       {{"P", mov}});
    EXPECT_EQ(text(QStringLiteral("SELECT MOEDA_ID, CAMBIO, CAST(PRECO_BASE AS NUMERIC(18,2)), "
                                  "CAST(TOTAL_BASE AS NUMERIC(18,2)), ANO, MES, SEMANA, OBRA_ID, TIPOVALOR, "
                                  "TIPOMOV FROM OBRAS_MOVIMENTOS_DETALHE")),
              QStringLiteral("USD|1.1|50|100|2024|12|1|5|0|0"));
}

// Nothing here writes to PESSOAL_INFO directly: the test changes hours and pay records and reads
// the month row the database keeps from them. The steps build on one another, so their order
// matters to the expected figures.
TEST_F(WorksSchema, TheEmployeesMonthFollowsHoursAndPayRecords) {
    // March 2024: two pay records, 100 h at factor 1 and 10 h at 1.5.
    hist("2024-03-05", "09:00", 2024, 3, "1600, 'MES', 160, 1, 10, 100, 0, 0, 0");
    // The later record sets the month's pay, 11 an hour and a salary of 1760, while VALES,
    // PREMIOS, DESCONTOS and DEDUCOES are summed over both records.
    hist("2024-03-20", "09:00", 2024, 3, "1760, 'MES', 160, 1, 11, 0, 50, 20, 30");
    horas(1, "2024-03-11", 100);
    const qint64 extra = horas(1, "2024-03-12", 10, 1.5);
    horas(1, "2024-04-02", 8);
    horas(2, "2024-03-11", 8);

    // The casts settle rounding at two decimals in the database, so the comparison can be made on
    // exact text. The printed columns drop trailing zeros, hence "11" and not "11.00".
    const QString sql = QStringLiteral(
        "SELECT CAST(VALOR_HORA AS NUMERIC(18,2)), CAST(NUMERO_HORAS AS NUMERIC(18,2)), "
        "CAST(TOTAL_HORAS AS NUMERIC(18,2)), CAST(VALES AS NUMERIC(18,2)), CAST(PREMIOS AS NUMERIC(18,2)), "
        "CAST(DESCONTOS AS NUMERIC(18,2)), CAST(DEDUCOES AS NUMERIC(18,2)), CAST(A_RECEBER AS "
        "NUMERIC(18,2)), "
        "CAST(SALARIO AS NUMERIC(18,2)) FROM PESSOAL_INFO WHERE PESSOAL_ID = :P AND ANO = 2024 AND MES = :M");
    // March for Ana: 100 h at 11 is 1100, and 10 h at factor 1.5 is 165, giving 1265; less 100 in
    // VALES, plus 50 in PREMIOS, less 20 and 30, leaves 1165. April has 8 h and no record, so it
    // takes March's 11 for 88. Rui's 8 h at his own 9 make 72, and his row ends in an empty column
    // because he has no salary.
    const struct {
        const char* what;
        int pessoa, mes;
        const char* expected;
    } cases[] = {
        {"the month's latest record gives the pay, the records add up", 1, 3,
         "11|110|1265|100|50|20|30|1165|1760"},
        {"a month with hours only carries the last pay", 1, 4, "11|8|88|0|0|0|0|88|1760"},
        {"without records, the employee's own hourly value", 2, 3, "9|8|72|0|0|0|0|72|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(sql, {{"P", c.pessoa}, {"M", c.mes}}), QString::fromLatin1(c.expected)) << c.what;

    // Deleting an hours row brings the figures back; a month left empty goes.
    ok(QStringLiteral("DELETE FROM PESSOAL_HORAS WHERE ID = :ID"), {{"ID", extra}});
    // Without the 165 of the factor 1.5 hours the total is 1100, and 1100 - 100 + 50 - 20 - 30
    // gives 1000. The hourly value and the sums of the pay records stay.
    EXPECT_EQ(text(sql, {{"P", 1}, {"M", 3}}), QStringLiteral("11|100|1100|100|50|20|30|1000|1760"));
    // Rui had hours but no pay records, so once the hours are gone nothing supports his month and
    // its row disappears instead of staying at zero.
    ok(QStringLiteral("DELETE FROM PESSOAL_HORAS WHERE PESSOAL_ID = 2"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PESSOAL_INFO WHERE PESSOAL_ID = 2")), 0);

    // An employee with neither records nor an hourly value: his salary over the unit.
    horas(1, "2024-01-10", 10);
    // Ana does have records, but they begin in March and are not carried back to January. The
    // value therefore falls to her salary over the unit, 1600 / 160 = 10, and 10 h make 100.
    EXPECT_EQ(text(sql, {{"P", 1}, {"M", 1}}), QStringLiteral("10|10|100|0|0|0|0|100|1600"));

    // A record changed in March reaches April, which has none of its own.
    ok(QStringLiteral("UPDATE PESSOAL_INFO_HIST SET VALOR_HORA = 12 WHERE DATA = '2024-03-20'"));
    // April is not touched by the statement; its value moves from 11 to 12 because it had borrowed
    // the rate of the March record that changed.
    EXPECT_EQ(num(QStringLiteral("SELECT VALOR_HORA FROM PESSOAL_INFO WHERE PESSOAL_ID = 1 AND MES = 4")),
              12);
}

// Follows one hours row from its posting through changes to its deletion, then the rows that must
// not post. After the two explicit calls, the movement is kept in step by the changes themselves,
// with no further call to the procedure.
TEST_F(WorksSchema, HoursPostToTheWorksOnceAndFollowTheirRow) {
    hist("2024-03-20", "09:00", 2024, 3, "1760, 'MES', 160, 1, 11, 0, 0, 0, 0");
    const qint64 h = horas(1, "2024-03-11", 8);
    // Joins the movement to its detail line, so a posting with no line would give no row.
    // Movements from hours are found by REF2TIPO 20 and the ID of the hours row.
    const QString mov = QStringLiteral(
        "SELECT CAST(M.TOTAL AS NUMERIC(18,2)), M.TIPOVALOR, M.REF2TIPO, M.DOCUMENTO, M.ENTIDADE_ID, "
        "M.RUBRICA_ID, "
        "M.TIPO_DOC, M.DESCRICAO, D.TIPO_ARTIGO, CAST(D.QTD AS NUMERIC(18,2)), CAST(D.PRECO AS "
        "NUMERIC(18,2)), "
        "CAST(D.TOTAL_BASE AS NUMERIC(18,2)) FROM OBRAS_MOVIMENTOS M JOIN OBRAS_MOVIMENTOS_DETALHE D "
        "ON D.PARENT_ID = M.ID WHERE M.REF2TIPO = 20 AND M.REF2ID = :ID");
    const QString linha = QStringLiteral("SELECT CAST(VALOR_HORA AS NUMERIC(18,2)), CAST(VALOR_TOTAL AS "
                                         "NUMERIC(18,2)), OBRA_MOV_OK FROM PESSOAL_HORAS WHERE ID = :ID");
    const QString movimentos = QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20");

    EXPECT_EQ(postHoras(h), QStringLiteral("1"));
    // The second call answers the same and must find the movement it already made; the count of
    // one below would be two if it inserted again.
    EXPECT_EQ(postHoras(h), QStringLiteral("1"));
    EXPECT_EQ(count(movimentos), 1);
    // 8 h at the record's 11 make 88, charged to entity 7, Ana's employer. The document number is
    // PH followed by the row's ID, while heading 01.02, type VNC and the start of the description
    // come from the company's settings in the seed.
    EXPECT_EQ(text(mov, {{"ID", h}}),
              QStringLiteral("88|0|20|PH%1|7|01.02|VNC|Mão de obra Ana|1|8|11|88").arg(h));
    // The posting also writes back to the hours row: the rate used, the total and the flag that
    // marks it as posted.
    EXPECT_EQ(text(linha, {{"ID", h}}), QStringLiteral("11|88|1"));

    // Each change starts from the state left by the one before: 8 x 1.5 x 11 = 132, then 9 x 1 x
    // 11 = 99, then 9 x 12 = 108 once a later pay record raises the month's rate.
    const struct {
        const char* what;
        const char* change;
        const char* total;
    } changes[] = {
        {"overtime", "FACTOR_VALOR = 1.5", "132"},
        {"more hours", "FACTOR_VALOR = 1, HORAS = 9", "99"},
        {"a new hourly value for the month", "HORAS = 9", "108"},
    };
    for (const auto& c : changes) {
        // The branch is chosen by the label's opening words, so rewording that label changes what
        // the case does. In that case the SQL in its change field is not run; a new pay record is
        // inserted instead.
        if (QByteArray(c.what).startsWith("a new"))
            hist("2024-03-25", "09:00", 2024, 3, "1920, 'MES', 160, 1, 12, 0, 0, 0, 0");
        else
            ok(QStringLiteral("UPDATE PESSOAL_HORAS SET %1 WHERE ID = :ID").arg(QLatin1String(c.change)),
               {{"ID", h}});
        // Only the total is compared here, the first column. The count that follows shows that the
        // change updated the same movement and did not add a second.
        EXPECT_EQ(text(mov, {{"ID", h}}).section(QLatin1Char('|'), 0, 0), QLatin1String(c.total)) << c.what;
        EXPECT_EQ(count(movimentos), 1) << c.what;
    }
    ok(QStringLiteral("DELETE FROM PESSOAL_HORAS WHERE ID = :ID"), {{"ID", h}});
    // Deleting the hours takes the movement and its detail line with it. The cases below rely on
    // this: they expect a count of zero, not an unchanged one.
    EXPECT_EQ(count(movimentos), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS_DETALHE")), 0);

    // Both cases answer "2" for different reasons: employee 3 has neither salary nor hourly value,
    // while Ana has a rate but her row is flagged as costed by a closing.
    const struct {
        const char* what;
        int pessoa;
        bool fecho;
        const char* result;
    } nothing[] = {
        {"no hourly value yet", 3, false, "2"},
        {"costed by a monthly closing", 1, true, "2"},
    };
    for (const auto& c : nothing) {
        const qint64 id = horas(c.pessoa, "2024-03-13", 8);
        if (c.fecho) {
            // Variables in Firebird's USER_TRANSACTION context last as long as their transaction,
            // so POSTING and the update it covers have to share one; a single block does both. The
            // ID is spliced in because an EXECUTE BLOCK takes parameters only if it declares them.
            Transaction tr(db, TransactionOptions::writing());
            Query(tr, QStringLiteral(
                          "EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1'); "
                          "UPDATE PESSOAL_HORAS SET OBRA_MOV_FECHO = 1 WHERE ID = %1; END")
                          .arg(id))
                .execute();
            tr.commit();
        }
        EXPECT_EQ(postHoras(id), QLatin1String(c.result)) << c.what;
        // A refused posting must also leave the flag at 0, otherwise the row would look posted
        // with no movement behind it.
        EXPECT_EQ(text(QStringLiteral("SELECT OBRA_MOV_OK FROM PESSOAL_HORAS WHERE ID = :ID"), {{"ID", id}}),
                  QStringLiteral("0"))
            << c.what;
        EXPECT_EQ(count(movimentos), 0) << c.what;
    }
    EXPECT_EQ(postHoras(999999), QStringLiteral("-1"));
}

// The counterpart for equipment: usage posts under REF2TIPO 21, by GUID, and only for equipment
// flagged to post its cost and rows that name a works. The total is quantity times unit value, 8 x
// 25 = 200.
TEST_F(WorksSchema, UsagePostsWhenTheEquipmentPostsItsCosts) {
    const QString g = usage(3, "2024-12-30", 8, 25);
    EXPECT_EQ(text(QStringLiteral("SELECT ANO, MES, SEMANA, CAST(VALOR_TOTAL AS NUMERIC(18,2)) "
                                  "FROM EQUIPAMENTOS_HORAS WHERE GUID = :G"),
                   {{"G", g}}),
              QStringLiteral("2024|12|1|200"));
    EXPECT_EQ(postUsage(g), QStringLiteral("1"));
    EXPECT_EQ(postUsage(g), QStringLiteral("1"));
    const QString mov =
        QStringLiteral("SELECT CAST(M.TOTAL AS NUMERIC(18,2)), M.REF2TIPO, M.TIPO_DOC, M.RUBRICA_ID, "
                       "M.SEMANA, D.TIPO_ARTIGO, "
                       "D.CODIGO, CAST(D.QTD AS NUMERIC(18,2)), D.UNIDADE, CAST(D.PRECO AS NUMERIC(18,2)) "
                       "FROM OBRAS_MOVIMENTOS M "
                       "JOIN OBRAS_MOVIMENTOS_DETALHE D ON D.PARENT_ID = M.ID WHERE M.REF2TIPO = 21");
    // rows returns the full result, so this checks the contents and, after two postings, that
    // there is a single movement with a single line. The code RETRO is the equipment's ARTIGO_ID,
    // and week 1 is the ISO week of 30 December 2024.
    EXPECT_EQ(rows(db, mov), QStringList{QStringLiteral("200|21|EQP|01.03|1|2|RETRO|8|H|25")});

    // A changed posted row follows; a deleted one takes its cost away.
    ok(QStringLiteral("UPDATE EQUIPAMENTOS_HORAS SET QTD = 10 WHERE GUID = :G"), {{"G", g}});
    // 10 x 25 = 250, reached by updating the usage row alone, without posting it again.
    EXPECT_EQ(text(mov).section(QLatin1Char('|'), 0, 0), QStringLiteral("250"));
    ok(QStringLiteral("DELETE FROM EQUIPAMENTOS_HORAS WHERE GUID = :G"), {{"G", g}});
    EXPECT_EQ(rows(db, mov), QStringList());

    // Equipment 4 is seeded with LANCA_CUSTO 0. The second case uses equipment 3, which does post,
    // so the missing works is the one thing that stops it.
    const struct {
        const char* what;
        int equipamento;
        const char* obra;
        const char* result;
    } cases[] = {
        {"an equipment that does not post its use", 4, "5", "2"},
        {"no works", 3, "NULL", "2"},
    };
    for (const auto& c : cases) {
        const QString guid = usage(c.equipamento, "2024-03-04", 8, 25, c.obra);
        EXPECT_EQ(postUsage(guid), QLatin1String(c.result)) << c.what;
        EXPECT_EQ(
            text(QStringLiteral("SELECT OBRA_MOV_OK FROM EQUIPAMENTOS_HORAS WHERE GUID = :G"), {{"G", guid}}),
            QStringLiteral("0"))
            << c.what;
    }
    // No filter on the kind of movement: neither refused case nor the row deleted above may have
    // left one behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS")), 0);
    EXPECT_EQ(postUsage(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), QStringLiteral("-1"));
}

// Shows which rows count towards EQUIPAMENTOS_INFO: costs whose OK is 1 and usage that has been
// posted. The third cost and the second usage row are there to be left out.
TEST_F(WorksSchema, EquipmentProfitabilityCountsAppliedCostsAndPostedUsage) {
    const char* const costs[] = {
        "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, TOTAL, CONTADOR, OK) "
        "VALUES (3, '2024-03-01', 0, 100, 1000, 1)",
        "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, TOTAL, CONTADOR, OK) "
        "VALUES (3, '2024-03-20', 1, 50, 1200, 1)",
        "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, TOTAL, CONTADOR, OK) "
        "VALUES (3, '2024-03-25', 0, 70, 1500, 0)",
    };
    for (const char* c : costs) ok(QString::fromLatin1(c));
    ASSERT_EQ(postUsage(usage(3, "2024-03-04", 8, 25)), QStringLiteral("1"));
    usage(3, "2024-03-05", 4, 25); // not posted

    // Costs are 100 + 50 = 150, without the 70 that is not applied; income is the posted 200,
    // without the other usage's 100. The balance of 50 is 25 % of the income, and costs split into
    // 100 / 150 = 66.67 % and 50 / 150 = 33.33 %. The counter is 1200, not the 1500 of the cost
    // left out.
    EXPECT_EQ(text(QStringLiteral("SELECT CAST(CUSTOS AS NUMERIC(18,2)), CAST(RECEITAS AS NUMERIC(18,2)), "
                                  "CAST(SALDO AS NUMERIC(18,2)), CAST(SALDO_P AS NUMERIC(18,2)), "
                                  "CAST(CONSUMOS_P AS NUMERIC(18,2)), CAST(MANUTENCOES_P AS NUMERIC(18,2)), "
                                  "CONTADOR, CAST(CONSUMO_MEDIO AS NUMERIC(18,2)) FROM EQUIPAMENTOS_INFO "
                                  "WHERE EQUIPAMENTO_ID = 3")),
              QStringLiteral("150|200|50|25|66.67|33.33|1200|50"));
    // Equipment with no costs or usage still has a row, and its percentages are 0 rather than NULL
    // or a division error.
    EXPECT_EQ(text(QStringLiteral("SELECT CUSTOS, RECEITAS, SALDO_P, CONSUMO_MEDIO FROM EQUIPAMENTOS_INFO "
                                  "WHERE EQUIPAMENTO_ID = 4")),
              QStringLiteral("0|0|0|0"));

    // Applying and withdrawing answer for a cost whose equipment exists; the flag is
    // the effect, so deleting an applied cost takes it away.
    const QString applied =
        text(QStringLiteral("SELECT GUID FROM EQUIPAMENTOS_CUSTOS WHERE TIPO_CUSTO_ID = 1"));
    // The step is 1 to apply and -1 to withdraw. An unknown GUID answers "0" here, unlike the "-1"
    // of the posting procedures, and any other step, such as the 2 tried below, must raise an
    // error.
    const struct {
        QString guid;
        int delta;
        const char* result;
    } calls[] = {{applied, 1, "1"}, {applied, -1, "1"}, {QStringLiteral("{x}"), 1, "0"}};
    for (const auto& c : calls)
        EXPECT_EQ(run(QStringLiteral("EXECUTE PROCEDURE PROCESSA_CUSTO_EQUIPAMENTOS :G, :D"),
                      {{"G", c.guid}, {"D", c.delta}}),
                  QLatin1String(c.result));
    EXPECT_TRUE(run(QStringLiteral("EXECUTE PROCEDURE PROCESSA_CUSTO_EQUIPAMENTOS :G, 2"), {{"G", applied}})
                    .startsWith(QStringLiteral("ERRO")));
    ok(QStringLiteral("DELETE FROM EQUIPAMENTOS_CUSTOS WHERE GUID = :G"), {{"G", applied}});
    // The deleted cost was 50 of the 150, leaving 100. The cost of 70 stays outside, since it was
    // never applied.
    EXPECT_EQ(num(QStringLiteral("SELECT CUSTOS FROM EQUIPAMENTOS_INFO WHERE EQUIPAMENTO_ID = 3")), 100);
}

// The maintenance records the equipment's window lists are its maintenance costs: the
// supplier by its number, the total and the tax.
TEST_F(WorksSchema, TheMaintenanceRecordsAreTheEquipmentsMaintenanceCosts) {
    // DATA_DOCUMENTO is not among the columns of a cost; it is read back equal to the cost's own
    // date. The supplier is given by its key F7 and comes back as the number 7.
    ok(QStringLiteral(
        "INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, DESCRICAO, FORNECEDOR_PK, "
        "DOCUMENTO, TOTAL, IMPOSTO_VALOR, CONTADOR) VALUES (3, '2024-03-20', 1, 'Filtros', 'F7', "
        "'FT 12', 61.5, 11.5, 1200)"));
    // A cost of type 0, present so that the record read back is seen to be the one of type 1.
    ok(QStringLiteral("INSERT INTO EQUIPAMENTOS_CUSTOS (EQUIPAMENTO_ID, DATA, TIPO_CUSTO_ID, TOTAL) "
                      "VALUES (3, '2024-03-21', 0, 100)"));
    // VALOR is the cost's TOTAL as stored, 61.5, and the 11.5 of tax is shown beside it without
    // being taken off.
    EXPECT_EQ(text(QStringLiteral(
                  "SELECT EQUIPAMENTO_ID, DATA, DESCRICAO, FORNECEDOR_ID, DATA_DOCUMENTO, DOCUMENTO, "
                  "CAST(VALOR AS NUMERIC(18,2)), CAST(VALOR_IMPOSTO AS NUMERIC(18,2)), CONTADOR "
                  "FROM EQUIPAMENTOS_MANUTENCAO")),
              QStringLiteral("3|2024-03-20|Filtros|7|2024-03-20|FT 12|61.5|11.5|1200"));
}

// Walks one supplier entry through its states: created, reposted, withdrawn when the movement
// stops being a cost, and fixed once settled. The entry is found through REF_TIPO 30 and the
// movement's ID.
TEST_F(WorksSchema, TypedCostsMirrorIntoTheSuppliersAccount) {
    const qint64 custo = movimento(0, 100, 23);
    EXPECT_EQ(postCc(custo), QStringLiteral("1"));
    const QString first = entry(custo);
    // The sign is turned round: a cost of 100 + 23 stands as -123 in the supplier's account. The
    // entry's TIPOVALOR is 1 where the movement's is 0, and the due date is the movement's 10
    // March plus the supplier's 30 days.
    EXPECT_EQ(first.section(QLatin1Char('|'), 2), QStringLiteral("-123|-23|-123|1|2024-04-09"));
    EXPECT_EQ(postCc(custo), QStringLiteral("1"));
    EXPECT_EQ(entry(custo), first); // same ID and GUID

    // In another currency the account holds the base amount and the currency's.
    const qint64 usd = movimento(0, 110, 25.3, 21, "USD", 1.1);
    EXPECT_EQ(postCc(usd), QStringLiteral("1"));
    // At 1.1, the total 135.3 gives a base of 123 and the tax 25.3 a base of 23. TOTAL_MOEDA keeps
    // the 135.3 of the document's currency.
    EXPECT_EQ(entry(usd).section(QLatin1Char('|'), 2, 4), QStringLiteral("-123|-23|-135.3"));

    // A credit of -100 and -13 becomes 113 and 13 in the account, with TIPOVALOR 0. Where totals
    // is empty, no entry may exist at all, which is how entry shows a missing row.
    const struct {
        const char* what;
        int tipoValor;
        double valor, imposto;
        int entidade;
        const char* result;
        const char* totals;
    } cases[] = {
        {"a credit is owed by the supplier", 1, -100, -13, 21, "1", "113|13|113|0"},
        {"a revenue does not post", 2, 100, 0, 21, "2", ""},
        {"nor a cost without an entity", 0, 100, 0, 0, "2", ""},
    };
    for (const auto& c : cases) {
        const qint64 id = movimento(c.tipoValor, c.valor, c.imposto, c.entidade);
        EXPECT_EQ(postCc(id), QLatin1String(c.result)) << c.what;
        EXPECT_EQ(entry(id).section(QLatin1Char('|'), 2, 5), QLatin1String(c.totals)) << c.what;
    }
    EXPECT_EQ(postCc(999999), QStringLiteral("-1"));

    // A cost that stops being one takes its unsettled entry away.
    ok(QStringLiteral("UPDATE OBRAS_MOVIMENTOS SET TIPOVALOR = 2 WHERE ID = :ID"), {{"ID", usd}});
    // The answer is "2" because a movement of type 2 has nothing to post, yet the call still had
    // work to do: it removed the entry made while the movement was a cost.
    EXPECT_EQ(postCc(usd), QStringLiteral("2"));
    EXPECT_EQ(entry(usd), QString());

    // Settled: a change leaves the entry and answers 0; the cost cannot go.
    ok(QStringLiteral("INSERT INTO CONTAS_CORRENTES_FOR_LIQ (CC_ID, LIQUIDACAO_ID, VALOR) "
                      "SELECT ID, 1, TOTAL FROM CONTAS_CORRENTES_FOR WHERE REF_ID = :ID"),
       {{"ID", custo}});
    // A settled entry that already matches its movement answers "2"; the "0" is kept for a change
    // that could not be applied, as happens below.
    EXPECT_EQ(postCc(custo), QStringLiteral("2")); // nothing changed
    // TOTAL_BASE is cleared together with the new amounts, so the base of the former 123 is not
    // left beside a total of 223.
    ok(QStringLiteral(
           "UPDATE OBRAS_MOVIMENTOS SET VALOR = 200, TOTAL = 223, TOTAL_BASE = NULL WHERE ID = :ID"),
       {{"ID", custo}});
    EXPECT_EQ(postCc(custo), QStringLiteral("0"));
    // The whole string is compared with the first reading, so amounts, due date, ID and GUID are
    // all unchanged although the movement now says 223.
    EXPECT_EQ(entry(custo), first);
    // Called through run because the refusal is the expected outcome. The test looks for the
    // message inside the error text, as the database error may carry more around it.
    const QString refused =
        run(QStringLiteral("DELETE FROM OBRAS_MOVIMENTOS WHERE ID = :ID"), {{"ID", custo}});
    EXPECT_TRUE(refused.contains(QStringLiteral("Este movimento já foi liquidado: não pode ser alterado nem "
                                                "eliminado.")))
        << refused.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE ID = :ID"), {{"ID", custo}}),
              1);

    // An unsettled entry goes with its cost.
    const qint64 credito =
        text(QStringLiteral("SELECT MAX(ID) FROM OBRAS_MOVIMENTOS WHERE TIPOVALOR = 1")).toLongLong();
    // The credit from the cases above is the movement with TIPOVALOR 1, and its entry was never
    // settled, so both may go.
    ok(QStringLiteral("DELETE FROM OBRAS_MOVIMENTOS WHERE ID = :ID"), {{"ID", credito}});
    EXPECT_EQ(entry(credito), QString());
}

// Brings every source of the works' figures together: a purchase and a sale document, a credit
// typed by hand, posted hours and posted usage.
TEST_F(WorksSchema, WorksFiguresEndToEnd) {
    const char* const docs[] = {
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "MOEDA_ID, CAMBIO, T_IVA, TOTAL, T_IVA_BASE, TOTAL_BASE) VALUES ('VFA', 'A', 2024, 1, '2024-03-02', "
        "1, 1, "
        "21, 5, 'EUR', 1, 230, 1230, 230, 1230)",
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, "
        "MOEDA_ID, CAMBIO, T_IVA, TOTAL, T_IVA_BASE, TOTAL_BASE) VALUES ('FT', 'A', 2024, 1, '2024-03-30', "
        "1, 0, "
        "11, 5, 'EUR', 1, 1150, 6150, 1150, 6150)",
    };
    for (const char* d : docs) ok(QString::fromLatin1(d));
    // A credit without tax or entity, entered as -100; it lowers the cost of the works and posts
    // nothing to a supplier.
    movimento(1, -100, 0, 0);
    hist("2024-03-01", "09:00", 2024, 3, "1760, 'MES', 160, 1, 11, 0, 0, 0, 0");
    ASSERT_EQ(postHoras(horas(1, "2024-03-11", 8)), QStringLiteral("1"));
    ASSERT_EQ(postUsage(usage(3, "2024-03-04", 8, 25)), QStringLiteral("1"));

    const QString info =
        QStringLiteral("SELECT CAST(SALDO AS NUMERIC(18,2)), CAST(TFACTURADO AS NUMERIC(18,2)), "
                       "CAST(SALDO_FACTURADO AS NUMERIC(18,2)), CAST(C_MAO_OBRA AS NUMERIC(18,2)), "
                       "CAST(C_EQUIPAMENTOS AS NUMERIC(18,2)) FROM OBRAS_INFO WHERE OBRA_ID = 5");
    // The works' figures leave VAT out whether the postings carry it or not.
    const struct {
        int semIva;
        const char* expected;
    } cases[] = {
        {0, "1188|5000|3812|88|200"},
        {1, "1188|5000|3812|88|200"},
    };
    for (const auto& c : cases) {
        ok(QStringLiteral("UPDATE TAB_GERAL SET LANCA_IVA_OBRAS = :S WHERE FILIAL = ''"), {{"S", c.semIva}});
        // The setting is read when a document posts, so both documents are posted again after it
        // changes. The figures staying the same also shows that posting a second time does not
        // count a document twice.
        for (const char* tipo : {"VFA", "FT"})
            ASSERT_EQ(run(QStringLiteral("EXECUTE PROCEDURE SAVE_DOCUMENTO_EM_OBRA :T, 1, 2024, 'A'"),
                          {{"T", QString::fromLatin1(tipo)}}),
                      QStringLiteral("1"));
        EXPECT_EQ(text(info), QLatin1String(c.expected)) << "LANCA_IVA_OBRAS " << c.semIva;
    }
}

// Guards against a salary being taken for an hourly rate. Employee 12 is the telling case: with a
// salary of 1200 and no unit, the hourly value must be 0, not 1200, which over 160 h would cost
// the works 192000.
TEST_F(WorksSchema, TheHourlyValueComesFromTheSalaryOverItsWorkUnitNeverTheSalaryItself) {
    ok(QStringLiteral("UPDATE TAB_GERAL SET VENCIMENTOS_LANCA_HORAS = 1 WHERE FILIAL = ''"));
    // A monthly salary, an hourly one and a salary without its work unit, 160 h each.
    ok(QStringLiteral("INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, SALARIO, TIPO_SALARIO) VALUES "
                      "(10, 'P10', 'Mensal', 7, 1600, 'MES')"));
    ok(QStringLiteral("INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, SALARIO, TIPO_SALARIO) VALUES "
                      "(11, 'P11', 'Horista', 7, 9.5, 'H')"));
    ok(QStringLiteral(
        "INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, SALARIO) VALUES (12, 'P12', 'Sem unidade', 7, "
        "1200)"));
    // The values are joined inside the SQL, so they keep both decimals, as in "10.00"; separate
    // columns read through text would print "10".
    const QString mes = QStringLiteral("SELECT PESSOAL_ID || ':' || CAST(VALOR_HORA AS NUMERIC(18,2)) || ':' "
                                       "|| CAST(A_RECEBER AS NUMERIC(18,2)) "
                                       "FROM PESSOAL_INFO WHERE PESSOAL_ID = :P AND ANO = 2024 AND MES = 5");
    // SUM over no movement gives NULL; COALESCE turns it into 0, the value expected for hours that
    // could not be posted.
    const QString custo = QStringLiteral(
        "SELECT COALESCE(CAST(SUM(TOTAL) AS NUMERIC(18,2)), 0) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20 AND "
        "REF2ID = :H");
    // Over 160 h: 1600 / 160 = 10 an hour and 1600 in all; 9.5 is already an hourly rate and gives
    // 1520; without a unit there is no rate, so the month shows 0 and the posting answers "2".
    const struct {
        int pessoa;
        const char* mes;
        const char* posted; // the works cost of the hours posted at entry
    } casos[] = {
        {10, "10:10.00:1600.00", "1600"}, {11, "11:9.50:1520.00", "1520"}, {12, "12:0.00:0.00", "0"}};
    QHash<int, qint64> linha;
    for (const auto& c : casos) {
        linha[c.pessoa] = horas(c.pessoa, "2024-05-06", 160);
        EXPECT_EQ(postHoras(linha[c.pessoa]), QLatin1String(c.pessoa == 12 ? "2" : "1")) << c.pessoa;
        EXPECT_EQ(text(mes, {{"P", c.pessoa}}), QLatin1String(c.mes)) << c.pessoa;
        EXPECT_EQ(text(custo, {{"H", linha[c.pessoa]}}), QLatin1String(c.posted)) << c.pessoa;
    }
    // The unit given later: the open month and the hours already typed follow.
    ok(QStringLiteral("UPDATE PESSOAL SET TIPO_SALARIO = 'MES' WHERE ID = 12"));
    // With the unit MES the rate becomes 1200 / 160 = 7.5 and the month 1200. The works cost
    // follows too, although nothing here calls the posting again after its earlier "2".
    EXPECT_EQ(text(mes, {{"P", 12}}), QStringLiteral("12:7.50:1200.00"));
    EXPECT_EQ(text(custo, {{"H", linha[12]}}), QStringLiteral("1200"));
    // A salary corrected in a closed month changes nothing of what was paid.
    ok(QStringLiteral("UPDATE PESSOAL_INFO SET FECHADO = 1 WHERE PESSOAL_ID = 10"));
    ok(QStringLiteral("UPDATE PESSOAL SET SALARIO = 1760 WHERE ID = 10"));
    // An open month would have moved to 1760 / 160 = 11 and a total of 1760; the closed one keeps
    // 10 and 1600.
    EXPECT_EQ(text(mes, {{"P", 10}}), QStringLiteral("10:10.00:1600.00"));
    // "Actualizar Dados" rebuilds the open months of the month asked.
    ok(QStringLiteral("UPDATE PESSOAL_INFO SET VALOR_HORA = 0, A_RECEBER = 0 WHERE PESSOAL_ID = 11"));
    // The figures of employee 11 were zeroed by hand just before, so this call is what restores
    // them: 9.5 x 160 = 1520. The employee argument is NULL, and 11 is rebuilt without being
    // named.
    ok(QStringLiteral("EXECUTE PROCEDURE PESSOAL_INFO_ACTUALIZAR_ABERTOS NULL, 2024, 5"));
    EXPECT_EQ(text(mes, {{"P", 11}}), QStringLiteral("11:9.50:1520.00"));
}

// The closing is enforced by the database, so plain SQL from any window is refused with the same
// message. The test also separates two locks: one on the month, lifted by reopening it, and one on
// rows costed by a closing, which remains.
TEST_F(WorksSchema, AClosedMonthStaysAsPaid) {
    hist("2024-03-05", "09:00", 2024, 3, "1760, 'MES', 160, 1, 11, 0, 0, 0, 0");
    const qint64 h = horas(1, "2024-03-11", 8);
    ok(QStringLiteral("UPDATE PESSOAL_INFO SET FECHADO = 1 WHERE PESSOAL_ID = 1 AND ANO = 2024 AND MES = 3"));
    const QString texto = QStringLiteral(
        "O mês já está fechado para este funcionário: as horas e os valores pagos ficam como estão. Lance as "
        "correcções nos registos do mês seguinte.");
    // Hours and pay records are each tried with insert, update and delete. Moving a row to April
    // is refused as well, although April is open, because it would take hours out of the closed
    // month. The updates and deletes of pay records need no WHERE, since one record exists.
    const struct {
        const char* what;
        QString sql;
    } refused[] = {
        {"new hours", QStringLiteral("INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, DATA, ANO, MES, HORAS) "
                                     "VALUES (1, 5, '2024-03-12', 2024, 3, 8)")},
        {"changed hours", QStringLiteral("UPDATE PESSOAL_HORAS SET HORAS = 9 WHERE ID = %1").arg(h)},
        {"hours moved out of it", QStringLiteral("UPDATE PESSOAL_HORAS SET MES = 4 WHERE ID = %1").arg(h)},
        {"deleted hours", QStringLiteral("DELETE FROM PESSOAL_HORAS WHERE ID = %1").arg(h)},
        {"a new pay record", QStringLiteral("INSERT INTO PESSOAL_INFO_HIST (PESSOAL_ID, ANO, MES, VALES) "
                                            "VALUES (1, 2024, 3, 10)")},
        {"a changed pay record", QStringLiteral("UPDATE PESSOAL_INFO_HIST SET VALES = 10")},
        {"a deleted pay record", QStringLiteral("DELETE FROM PESSOAL_INFO_HIST")},
    };
    for (const auto& c : refused) EXPECT_TRUE(run(c.sql).contains(texto)) << c.what;
    // Still 8 x 11 = 88, so no refused statement left a partial effect on the month.
    EXPECT_EQ(num(QStringLiteral("SELECT A_RECEBER FROM PESSOAL_INFO WHERE MES = 3")), 88);

    // Reopened, the month changes again; hours costed by a closing stay as they are.
    ok(QStringLiteral("UPDATE PESSOAL_INFO SET FECHADO = 0 WHERE MES = 3"));
    ok(QStringLiteral("UPDATE PESSOAL_HORAS SET HORAS = 9 WHERE ID = :ID"), {{"ID", h}});
    // 9 x 11 = 99 once the month is open again, which shows that closing did not detach the month
    // from its hours.
    EXPECT_EQ(num(QStringLiteral("SELECT A_RECEBER FROM PESSOAL_INFO WHERE MES = 3")), 99);
    {
        // Marks the row as costed by a closing, with POSTING set in the same transaction as the
        // update. It must be committed before the next check, which runs in a transaction of its
        // own.
        Transaction tr(db, TransactionOptions::writing());
        Query(tr, QStringLiteral(
                      "EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'POSTING', '1'); "
                      "UPDATE PESSOAL_HORAS SET OBRA_MOV_FECHO = 1, OBRA_MOV_OK = 1 WHERE ID = %1; END")
                      .arg(h))
            .execute();
        tr.commit();
    }
    // The month is open at this point, so the refusal comes from the row's own closing flag, with
    // the same message as for a closed month.
    EXPECT_TRUE(
        run(QStringLiteral("UPDATE PESSOAL_HORAS SET HORAS = 8 WHERE ID = %1").arg(h)).contains(texto));
}

// Two attachments to one company file post the same hours row. The first leaves its transaction
// open while the second tries, which reproduces the overlap on a single thread without depending
// on timing.
TEST_F(WorksSchema, TwoConnectionsPostingOneHoursRowLeaveOneMovement) {
    hist("2024-03-05", "09:00", 2024, 3, "1760, 'MES', 160, 1, 11, 0, 0, 0, 0");
    const qint64 h = horas(1, "2024-03-11", 8);
    Database other;
    other.attach(kvtest::localParams(f.companyFile()));

    Transaction first(db, TransactionOptions::writing());
    StoredProc a(first, QStringLiteral("SAVE_HORAS_PESSOAL_EM_OBRA"));
    a.setParam(QStringLiteral("ID"), h);
    a.execute();
    EXPECT_EQ(a.output(QStringLiteral("RESULTADO")).toInt(), 1);
    {
        // The transaction must not wait. The first one is committed further down on this same
        // thread, so a waiting call would block for good; with no wait, the conflict is raised at
        // once as a DbError.
        Transaction second(other, TransactionOptions::noWait());
        StoredProc b(second, QStringLiteral("SAVE_HORAS_PESSOAL_EM_OBRA"));
        b.setParam(QStringLiteral("ID"), h);
        EXPECT_THROW(b.execute(), DbError);
        second.rollback();
    }
    first.commit();
    // Started after the first commit, so it can see the movement already made and finds it instead
    // of inserting another. The same call that failed above now goes through.
    Transaction again(other, TransactionOptions::writing());
    StoredProc c(again, QStringLiteral("SAVE_HORAS_PESSOAL_EM_OBRA"));
    c.setParam(QStringLiteral("ID"), h);
    c.execute();
    again.commit();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS WHERE REF2TIPO = 20")), 1);
}

// Checks the SQL text against the real schema without running it: a renamed column or a missing
// table shows up as a statement that cannot be prepared, reported by name in the returned list.
TEST(WorksStatements, PrepareWithTheRecordWindowsReadsOfStaffAndEquipment) {
    SystemFixture f;
    int prepared = 0;
    EXPECT_EQ(kvtest::UnpreparedStatements(f, WorksStatements(), prepared), QStringList());
    // Pins the number of statements, so an empty or shortened set cannot pass unnoticed. It has to
    // be changed whenever a statement is added to or removed from WorksStatements.
    EXPECT_EQ(prepared, 114);
    // The staff and equipment record windows read these once the tables exist.
    for (const char* name :
         {"FichaPessoal.Info", "FichaPessoal.Horas", "FichaEquipamentos.Info", "FichaEquipamentos.Horas"}) {
        // Each statement gets its own reading transaction, and building the Query is the whole
        // check, as nothing is executed.
        Transaction tr(f.company(), TransactionOptions::reading());
        EXPECT_NO_THROW(Query(tr, MasterdataSql(name))) << name;
    }
}

// "Relatórios" of the building units, the archive and the requests list lists templates
// of their kinds: a new system database has them, and an older one gets them from its
// upgrade script.
TEST(WorksReportKinds, TheUnitsArchiveAndRequestsHaveTheirOwn) {
    SystemFixture f;
    // Rows with an empty description are not counted, so a kind that exists but has no name fails
    // the test too.
    const QString contar =
        QStringLiteral("SELECT COUNT(*) FROM TIPO_REPORTS WHERE TIPO IN (20020, 80600, 80700) AND DESCRICAO <> ''");
    EXPECT_EQ(kvtest::scalar(f.system(), contar).toInt(), 3);
    // Takes the three kinds out of the new system database so that it resembles an older one
    // before the upgrade script runs.
    SystemFixture::exec(f.system(), QStringLiteral("DELETE FROM TIPO_REPORTS WHERE TIPO IN (20020, 80600, 80700);"));
    QFile script(QStringLiteral(KV_TEST_DB_DIR "/updates/system/2027-02-13_B.sql"));
    // Stops here if the script is not found under the directory fixed at build time; going on
    // would run an empty text and report only a wrong count.
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    SystemFixture::exec(f.system(), QString::fromUtf8(script.readAll()));
    EXPECT_EQ(kvtest::scalar(f.system(), contar).toInt(), 3);
    // Reads an accented description back, which a count alone would not cover: the script has to
    // be decoded as UTF-8 to store these letters properly.
    EXPECT_EQ(kvtest::scalar(f.system(), QStringLiteral("SELECT DESCRICAO FROM TIPO_REPORTS WHERE TIPO = 20020"))
                  .toString(),
              QString::fromUtf8("Gestão de Fracções"));
}
