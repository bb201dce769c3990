// The SQL of the three databases: what it builds, and the procedures it defines.
#include "SystemFixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::scalar;
using kvtest::SystemFixture;

namespace {

// Collects the first column of a query into a set, inside its own read transaction. Firebird pads
// catalogue names with blanks, so without the trim a lookup of "USERS" would miss.
QSet<QString> names(Database& db, const QString& sql) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    q.execute();
    QSet<QString> out;
    while (q.next()) out.insert(q.value(0).toString().trimmed());
    return out;
}

// Views share this catalogue table and are left out by their non-null RDB$VIEW_BLR. A null system
// flag counts as 0, that is, as a user table.
QSet<QString> tables(Database& db) {
    return names(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"));
}
// No system filter here, unlike the two neighbours; extra names do no harm because expectContains
// only looks for missing ones.
QSet<QString> procedures(Database& db) {
    return names(db, QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"));
}
QSet<QString> generators(Database& db) {
    return names(db, QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
}

// Runs an executable procedure in its own committed transaction; answers an output.
QVariant call(Database& db, const QString& proc, const QVariantMap& in, const QString& out) {
    // A throw from execute leaves before the commit is reached. The output is read while the
    // transaction is still open, and only then is the work committed, so later reads in other
    // transactions can see it.
    Transaction tr(db, TransactionOptions::writing());
    StoredProc sp(tr, proc);
    for (auto it = in.begin(); it != in.end(); ++it) sp.setParam(it.key(), it.value());
    sp.execute();
    const QVariant v = sp.output(out);
    tr.commit();
    return v;
}

// Checks one direction only: a missing name fails and is printed, while a name in the database
// that is not in the list passes. A new table therefore goes unnoticed until it is added to the
// lists below.
void expectContains(const QSet<QString>& have, const QStringList& want, const char* what) {
    for (const QString& w : want) EXPECT_TRUE(have.contains(w)) << what << " " << w.toStdString();
}

// The folder comes from a macro set by the build. Its general, system and company subfolders hold
// the SQL, and updates/general and updates/company hold the upgrade scripts.
const QString kSchemaDir = QStringLiteral(KV_TEST_DB_DIR);

} // namespace

TEST(Schema, EveryDatabaseHasItsTablesProceduresAndGenerators) {
    SystemFixture f;
    expectContains(tables(f.general()),
                   {"USERS", "USER_ACESSOS", "USER_EMPRESAS", "EMPRESAS", "REPORTS", "FILTROS", "VISTAS",
                    "MOEDAS", "CAMBIOS", "SISTEMA"},
                   "general table");
    expectContains(procedures(f.general()),
                   {"GET_CAMBIO", "COPY_USER_ACESSOS", "COPY_USER_EMPRESAS", "USER_EMPRESAS_IU"},
                   "general procedure");
    expectContains(generators(f.general()),
                   {"GEN_USERS_ID", "GEN_EMPRESAS_ID", "GEN_REPORTS_ID", "GEN_FILTROS_ID", "GEN_VISTAS_ID",
                    "GEN_CAMBIOS_ID"},
                   "general generator");

    expectContains(tables(f.system()),
                   {"QUERIES", "TIPO_REPORTS", "UPDATES_GERAL", "UPDATES_EMPRESAS", "SISTEMA"},
                   "system table");

    expectContains(tables(f.company()),
                   {"SISTEMA", "TAB_GERAL", "TAB_SERIES", "TAB_TIPODOC", "TAB_TIPODOC_USERS",
                    "TAB_TIPODOC_SERIES", "TAB_ANEXOS", "TAB_ANOTACOES", "TAB_IVAS", "TAB_FORMAS_PAGAMENTO",
                    "TAB_CONDICOES_PAGAMENTO", "TAB_UNIDADES", "TAB_RUBRICAS"},
                   "company table");
    expectContains(procedures(f.company()), {"CHECK_TABGERAL_FILIAL"}, "company procedure");
    expectContains(generators(f.company()),
                   {"GEN_TAB_SERIES_ID", "GEN_TAB_TIPODOC_ID", "GEN_TAB_TIPODOC_SERIES_ID",
                    "GEN_TAB_ANEXOS_ID", "GEN_TAB_ANOTACOES_ID", "GEN_TAB_IVAS_ID",
                    "GEN_TAB_FORMAS_PAGAMENTO_ID", "GEN_TAB_CONDICOES_PAGAMENTO_ID", "GEN_TAB_UNIDADES_ID"},
                   "company generator");
}

TEST(Schema, SystemDatabaseHoldsTheCompanySchemaAndNoPendingScripts) {
    SystemFixture f;
    // The system database carries the whole company script as text. Comparing it in full with the
    // script built from the folder shows up any difference between the stored copy and the files.
    EXPECT_EQ(scalar(f.system(), QStringLiteral("SELECT SCRIPT_KELVAMAR FROM SISTEMA")).toString(),
              companySchemaScript(kSchemaDir));
    // One row is expected for each script in the matching folder, so the counts must follow the
    // folders as scripts are added. With both folders empty, both tables must be empty.
    const int geral = scalar(f.system(), QStringLiteral("SELECT COUNT(*) FROM UPDATES_GERAL")).toInt();
    const int empresas = scalar(f.system(), QStringLiteral("SELECT COUNT(*) FROM UPDATES_EMPRESAS")).toInt();
    EXPECT_EQ(geral, readUpdateFolder(kSchemaDir + QStringLiteral("/updates/general")).size());
    EXPECT_EQ(empresas, readUpdateFolder(kSchemaDir + QStringLiteral("/updates/company")).size());
    EXPECT_GT(
        scalar(f.system(), QStringLiteral("SELECT COUNT(*) FROM TIPO_REPORTS WHERE TIPO = 99999")).toInt(),
        0);
}

// Each folder's files run as one script: a file must not leave SET TERM changed or
// a string open for the next, and its text must survive the ISO8859_1 databases.
TEST(Schema, SqlFilesJoinCleanlyAndStayInLatin1) {
    for (const QString& sub :
         {QStringLiteral("general"), QStringLiteral("system"), QStringLiteral("company")}) {
        const QString folder = kSchemaDir + QLatin1Char('/') + sub;
        // Sum of the statements found when each file is parsed alone, to be compared with the
        // count for the joined folder.
        int separately = 0;
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files)) {
            QFile file(folder + QLatin1Char('/') + name);
            // ASSERT leaves the whole test at once, so an unreadable file also stops the checks of
            // the files and folders after it.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            QString error;
            separately += parseScript(text, &error).size();
            EXPECT_TRUE(error.isEmpty())
                << (sub + QLatin1Char('/') + name + QStringLiteral(": ") + error).toStdString();
            // A character outside Latin-1 is replaced on the way out and so comes back different.
            // For example Ó survives the round trip, while the euro sign does not.
            EXPECT_EQ(QString::fromLatin1(text.toLatin1()), text)
                << (sub + QLatin1Char('/') + name).toStdString();
        }
        // If a file left its terminator changed or a string open, the next file's statements would
        // be split differently once joined, and this count would no longer match the sum.
        EXPECT_EQ(parseScript(readSqlFolder(folder)).size(), separately) << sub.toStdString();
    }
}

// A new database must not run again an upgrade script its files already contain.
TEST(Schema, BaseVersionIsNotOlderThanAnyUpgradeScript) {
    SystemFixture f;
    struct Case {
        const char* updates;
        // Points into the fixture, so f must outlive the table of cases.
        Database* db;
    };
    const Case cases[] = {{"general", &f.general()}, {"system", &f.system()}, {"company", &f.company()}};
    for (const Case& c : cases) {
        Transaction tr(*c.db, TransactionOptions::reading());
        const DBVersion base = TDBUpgrade::ReadVersion(tr).version;
        EXPECT_TRUE(base.date.isValid()) << c.updates;
        // Equal versions pass, since a base that already includes the newest script is up to date.
        // A script dated later than the base fails, and the fix is to raise the version the base
        // files store.
        for (const DBUpdateScript& s : readUpdateFolder(kSchemaDir + QStringLiteral("/updates/") + c.updates))
            EXPECT_FALSE(base < s.version) << c.updates << " " << s.version.text().toStdString();
    }
}

TEST(Schema, CheckTabGeralFilialFindsOnlyExistingBranches) {
    SystemFixture f;
    // N1 is the one branch this test adds; the cases below vary its spelling, case and length.
    SystemFixture::exec(f.company(), QStringLiteral("INSERT INTO TAB_GERAL (FILIAL) VALUES ('N1');"));
    struct Case {
        QVariant filial;
        bool found;
    };
    // An empty or null branch counts as found, meaning that no branch was asked for. Matching is
    // case-sensitive, so n1 does not find N1.
    const Case cases[] = {
        {QStringLiteral(""), true},
        {QVariant(), true},
        {QStringLiteral("N1"), true},
        {QStringLiteral("N2"), false},
        {QStringLiteral("n1"), false},
        {QStringLiteral("NORTE12345"), false}, // longer than any branch: not found, no error
    };
    for (const Case& c : cases) {
        const int r = call(f.company(), QStringLiteral("CHECK_TABGERAL_FILIAL"), {{"FILIAL", c.filial}},
                           QStringLiteral("RESULTADO"))
                          .toInt();
        // Any positive result means found; the exact number is not fixed by this test.
        EXPECT_EQ(r > 0, c.found) << c.filial.toString().toStdString();
    }
}

TEST(Schema, GetCambioTakesTheLatestRateOnOrBeforeTheDate) {
    SystemFixture f;
    // The rates go in out of date order, so reading them in insertion order cannot give the right
    // answers by luck. The EUR rate of 9.0 on 2024-02-01 is a trap: asking for USD on 2024-02-29
    // must give 1.05, and a lookup that ignored the currency would pick 9.0.
    SystemFixture::exec(
        f.general(),
        QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO) VALUES ('USD', 'DÓLAR');\n"
                       "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('USD', '2024-03-01', 1.10);\n"
                       "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('USD', '2024-01-01', 1.05);\n"
                       "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('USD', '2024-06-01', 1.20);\n"
                       "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('USD', '2024-06-01', 1.25);\n"
                       "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('EUR', '2024-02-01', 9.0);\n"));
    struct Case {
        const char* moeda;
        QDate date;
        QVariant expected; // null: no rate
    };
    const Case cases[] = {
        {"USD", QDate(2023, 12, 31), QVariant()}, // before the first rate
        {"USD", QDate(2024, 1, 1), 1.05},         // on the date of a rate
        {"USD", QDate(2024, 2, 29), 1.05},        // between rates: the earlier one
        {"USD", QDate(2024, 3, 1), 1.10},
        {"USD", QDate(2024, 6, 1), 1.25}, // two rates one day: the last entered
        {"USD", QDate(2030, 1, 1), 1.25},
        {"GBP", QDate(2024, 6, 1), QVariant()},      // unknown currency
        {"CURRENCYX", QDate(2024, 6, 1), QVariant()} // longer than any code: no error
    };
    for (const Case& c : cases) {
        const QVariant r =
            call(f.general(), QStringLiteral("GET_CAMBIO"),
                 {{"MOEDA", QString::fromLatin1(c.moeda)}, {"DATA", c.date}}, QStringLiteral("CAMBIO"));
        // Null is compared before the value because a null QVariant turns into 0.0, which would
        // make a missing rate look like a rate of zero.
        EXPECT_EQ(r.isNull(), c.expected.isNull()) << c.moeda << " " << c.date.toString().toStdString();
        if (!c.expected.isNull()) {
            EXPECT_DOUBLE_EQ(r.toDouble(), c.expected.toDouble()) << c.date.toString().toStdString();
        }
    }
    // No date: today, so the latest rate.
    EXPECT_DOUBLE_EQ(call(f.general(), QStringLiteral("GET_CAMBIO"), {{"MOEDA", "USD"}, {"DATA", QVariant()}},
                          QStringLiteral("CAMBIO"))
                         .toDouble(),
                     1.25);
}

namespace {

// Adds a group (100) with two members (101 and 102) to the general database, plus rights and
// companies that partly overlap. Group and user both have rights on menu 20, only the group on 10,
// and only the user on 30. The group is linked to company 100 and the user to 101, while the
// second member has neither, so tests can tell copied rows from rows that were there before.
struct SchemaUsers : SystemFixture {
    int group = 0;
    int user = 0;
    int other = 0;
    SchemaUsers() {
        // Order matters: the group goes in before the members that name it in GRUPO, and users and
        // companies before the rows that link them. The USER_ACESSOS rows name no columns, so
        // their values follow the table's declared order: user, menu, then six flags.
        exec(general(), QStringLiteral("INSERT INTO USERS (USER_ID, NOME) VALUES (100, 'COMERCIAIS');\n"
                                       "INSERT INTO USERS (USER_ID, NOME, GRUPO) VALUES (101, 'ANA', 100);\n"
                                       "INSERT INTO USERS (USER_ID, NOME, GRUPO) VALUES (102, 'RUI', 100);\n"
                                       "INSERT INTO EMPRESAS (EMPRESA_ID, NOME) VALUES (100, 'OUTRA');\n"
                                       "INSERT INTO EMPRESAS (EMPRESA_ID, NOME) VALUES (101, 'TERCEIRA');\n"
                                       "INSERT INTO USER_ACESSOS VALUES (100, 10, 1, 1, 1, 1, 1, 1);\n"
                                       "INSERT INTO USER_ACESSOS VALUES (100, 20, 1, 0, 0, 0, 1, 0);\n"
                                       "INSERT INTO USER_ACESSOS VALUES (101, 20, 1, 1, 1, 1, 1, 1);\n"
                                       "INSERT INTO USER_ACESSOS VALUES (101, 30, 0, 1, 0, 1, 0, 1);\n"
                                       "INSERT INTO USER_EMPRESAS VALUES (100, 100);\n"
                                       "INSERT INTO USER_EMPRESAS VALUES (101, 101);\n"));
        group = 100;
        user = 101;
        other = 102;
    }
    // Gives one string per menu, the id and then the six flags in the order selected, so
    // "20:100010" is menu 20 with ACEDE and IMPRIME set. Sorting by menu lets the tests compare
    // whole lists.
    QStringList rights(int userId) {
        Transaction tr(general(), TransactionOptions::reading());
        Query q(tr, QStringLiteral(
                        "SELECT MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA FROM USER_ACESSOS "
                        "WHERE USER_ID = :U ORDER BY MENU_ID"));
        q.setParam(QStringLiteral("U"), userId);
        q.execute();
        QStringList out;
        while (q.next()) {
            QString row = q.value(0).toString() + QLatin1Char(':');
            // A null flag would add no character, so a row with one would come out shorter than
            // six digits and fail the comparison.
            for (int i = 1; i <= 6; ++i) row += q.value(i).toString();
            out << row;
        }
        return out;
    }
    // Sorted and not made unique, so a pair stored twice would show up as a repeated id.
    QList<int> companies(int userId) {
        Transaction tr(general(), TransactionOptions::reading());
        Query q(tr, QStringLiteral(
                        "SELECT EMPRESA_ID FROM USER_EMPRESAS WHERE USER_ID = :U ORDER BY EMPRESA_ID"));
        q.setParam(QStringLiteral("U"), userId);
        q.execute();
        QList<int> out;
        while (q.next()) out << q.value(0).toInt();
        return out;
    }
};

} // namespace

TEST(Schema, CopyUserAcessosMakesTheGroupsIdsEqualAndKeepsTheRest) {
    SchemaUsers f;
    EXPECT_EQ(call(f.general(), QStringLiteral("COPY_USER_ACESSOS"),
                   {{"DE_USER", f.group}, {"PARA_USER", f.user}}, QStringLiteral("RESULTADO"))
                  .toInt(),
              1);
    // Menu 10 is added from the group. Menu 20 goes from 111111 to 100010, so the copy also takes
    // rights away. Menu 30, which the group lacks, stays as it was.
    EXPECT_EQ(f.rights(f.user), (QStringList{"10:111111", "20:100010", "30:010101"}));
    EXPECT_EQ(f.rights(f.group), (QStringList{"10:111111", "20:100010"})); // the source is untouched

    // Unknown users: nothing done, and said so.
    EXPECT_EQ(call(f.general(), QStringLiteral("COPY_USER_ACESSOS"),
                   {{"DE_USER", f.group}, {"PARA_USER", 999}}, QStringLiteral("RESULTADO"))
                  .toInt(),
              0);
    // The target exists this time but the source does not; the answer is still 0 and the target
    // must gain no rows.
    EXPECT_EQ(call(f.general(), QStringLiteral("COPY_USER_ACESSOS"),
                   {{"DE_USER", 999}, {"PARA_USER", f.other}}, QStringLiteral("RESULTADO"))
                  .toInt(),
              0);
    EXPECT_TRUE(f.rights(f.other).isEmpty());
}

TEST(Schema, CopyUserEmpresasAddsTheGroupsCompaniesOnce) {
    SchemaUsers f;
    // The second pass finds the pair already there and must still answer 1, without an error or a
    // second row.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call(f.general(), QStringLiteral("COPY_USER_EMPRESAS"),
                       {{"DE_USER", f.group}, {"PARA_USER", f.user}}, QStringLiteral("RESULTADO"))
                      .toInt(),
                  1);
    // Company 100 comes from the group and 101 was the user's own, so the copy adds and does not
    // replace.
    EXPECT_EQ(f.companies(f.user), (QList<int>{100, 101}));
}

TEST(Schema, UserEmpresasIuAddsThePairOnce) {
    SchemaUsers f;
    // Repeating the same pair is a success both times, which lets a caller save it without looking
    // first.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(call(f.general(), QStringLiteral("USER_EMPRESAS_IU"),
                       {{"USER_ID", f.other}, {"EMPRESA_ID", 101}}, QStringLiteral("RESULTADO"))
                      .toInt(),
                  1);
    EXPECT_EQ(f.companies(f.other), (QList<int>{101}));
    // An unknown company is reported by a result of 0 and not by an exception, and the existing
    // link stays.
    EXPECT_EQ(call(f.general(), QStringLiteral("USER_EMPRESAS_IU"),
                   {{"USER_ID", f.other}, {"EMPRESA_ID", 999}}, QStringLiteral("RESULTADO"))
                  .toInt(),
              0);
    EXPECT_EQ(f.companies(f.other), (QList<int>{101}));
}

TEST(Schema, DeletingAUserRemovesItsRightsCompaniesAndPrivateFilters) {
    SchemaUsers f;
    // User 101 owns a private filter, a shared filter and a private view when it is deleted. The
    // two private rows must go with it, while the shared filter stays with its USER_ID set to
    // null.
    SystemFixture::exec(
        f.general(),
        QStringLiteral(
            "INSERT INTO FILTROS (CATEGORIA, NOME, USER_ID, PRIVADO) VALUES (1, 'MEU', 101, 1);\n"
            "INSERT INTO FILTROS (CATEGORIA, NOME, USER_ID, PRIVADO) VALUES (1, 'PARTILHADO', 101, 0);\n"
            "INSERT INTO VISTAS (CATEGORIA, NOME, USER_ID, PRIVADO) VALUES (1, 'MINHA', 101, 1);\n"
            "DELETE FROM USERS WHERE USER_ID = 101;\n"));
    EXPECT_TRUE(f.rights(f.user).isEmpty());
    EXPECT_TRUE(f.companies(f.user).isEmpty());
    // The group's two rights must survive, which shows that the delete reached only the rows of
    // user 101.
    EXPECT_EQ(f.rights(f.group).size(), 2);
    EXPECT_EQ(scalar(f.general(), QStringLiteral("SELECT COUNT(*) FROM VISTAS")).toInt(), 0);
    EXPECT_EQ(
        scalar(f.general(), QStringLiteral("SELECT NOME FROM FILTROS WHERE USER_ID IS NULL")).toString(),
        QStringLiteral("PARTILHADO"));
    EXPECT_EQ(scalar(f.general(), QStringLiteral("SELECT COUNT(*) FROM FILTROS")).toInt(), 1);

    // A group that still has users cannot go.
    try {
        // User 102 still names 100 as its group, even though 101 is already gone, so the foreign
        // key must refuse this delete.
        SystemFixture::exec(f.general(), QStringLiteral("DELETE FROM USERS WHERE USER_ID = 100;"));
        // Reached only if the delete did not throw. Without it, a missing constraint would let the
        // test pass unnoticed.
        FAIL() << "group with users deleted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::ForeignKey);
    }
}

TEST(Schema, KeysComeFromTheirGeneratorsAndFlagsAreZeroOrOne) {
    SystemFixture f;
    SystemFixture::exec(
        f.company(),
        QStringLiteral("INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'SÉRIE A');"));
    // The insert gave no ID, so a positive value here has to have been filled in by the database.
    const int id =
        scalar(f.company(), QStringLiteral("SELECT ID FROM TAB_SERIES WHERE SERIE_ID = 'A'")).toInt();
    EXPECT_GT(id, 0);
    Transaction tr(f.company());
    // Nothing else has drawn from the generator since the insert, so its current value must be the
    // very ID that row received. A key set by other means would leave the two apart.
    EXPECT_EQ(generatorCurrent(tr, QStringLiteral("GEN_TAB_SERIES_ID")), id);
    // A new VAT rate does not collide with the seeded ones.
    Query ins(tr, QStringLiteral("INSERT INTO TAB_IVAS (DESIGNACAO, TAXA) VALUES ('OUTRA', 5) RETURNING ID"));
    // RETURNING makes the new key readable straight after execute, with no call to next.
    ins.execute();
    // The test takes the ids up to 4 as belonging to the seeded rates, so the generator must
    // already stand at 4 or more before the first insert.
    EXPECT_GT(ins.value(0).toInt(), 4);
    try {
        // With no WHERE this touches every rate, the one just inserted included, so the constraint
        // is tested whatever the ids are. The transaction is not committed in this test.
        Query bad(tr, QStringLiteral("UPDATE TAB_IVAS SET INACTIVO = 2"));
        bad.execute();
        FAIL() << "boolean took 2";
    } catch (const DbError& e) {
        // The kind matters as well as the failure: a wrong column name would also throw, but not
        // as a Check error.
        EXPECT_EQ(e.kind(), ErrorKind::Check);
    }
}
