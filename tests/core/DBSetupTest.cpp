// First run, company databases and where their files are.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::scalar;

namespace {

// The build supplies KV_TEST_DB_DIR as a string literal; tests that need other scripts work on a
// SqlCopy.
const QString kSqlDir = QStringLiteral(KV_TEST_DB_DIR);

// With no server set, the connection is expected to be the bare file path.
DbLocation local(const QString& folder) {
    DbLocation loc;
    loc.folder = folder;
    return loc;
}

// A db/ folder of our own, so that a test can change the SQL.
struct SqlCopy {
    kvtest::TempDir dir;
    // Only files directly inside these three folders are copied. The updates folder is not among
    // them, so the upgrade scripts under it are just those a test writes.
    SqlCopy() {
        for (const char* sub : {"general", "system", "company"}) {
            QDir().mkpath(path() + QLatin1Char('/') + sub);
            for (const QString& name : QDir(kSqlDir + QLatin1Char('/') + sub).entryList(QDir::Files))
                QFile::copy(kSqlDir + QLatin1Char('/') + sub + QLatin1Char('/') + name,
                            path() + QLatin1Char('/') + sub + QLatin1Char('/') + name);
        }
    }
    QString path() const { return dir.file(QStringLiteral("db")); }
    // The assertion returns from this method alone, so the calling test continues after a failure
    // here.
    void write(const QString& relative, const QString& text) {
        QDir().mkpath(QFileInfo(path() + QLatin1Char('/') + relative).absolutePath());
        QFile f(path() + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
};

} // namespace

// Each case gives a location and an EMPRESAS row and expects four derived values: the file, its
// server, the connection string joining both, and the folder.
TEST(DBSetup, CompanyDatabaseLocationIsComposedInOnePlace) {
    struct Case {
        const char* name;
        DbLocation loc;
        CompanyRow row;
        QString file, server, connection, path;
    };
    // With serverComum set, the row's own server and folder are ignored: "C:\dados\ABC.FDB" on
    // "other" keeps only ABC.FDB, which joins /opt/db and the prefix srv: to make
    // "srv:/opt/db/ABC.FDB".
    DbLocation linuxServer;
    linuxServer.folder = QStringLiteral("/opt/db");
    linuxServer.server = QStringLiteral("srv");
    linuxServer.serverLinux = true;
    linuxServer.serverComum = true;
    // serverComum is not set here, so a row of type 0 is expected to stay without a server
    // although the location names one. The name must be joined with the folder's own backslash.
    DbLocation windowsServer;
    windowsServer.folder = QStringLiteral("d:\\dados");
    windowsServer.server = QStringLiteral("srv");
    const Case cases[] = {
        {"name in the database folder, case kept",
         local("/home/k/dados"),
         {"Obras Sul", "", 0, ""},
         "/home/k/dados/Obras Sul.fdb",
         "",
         "/home/k/dados/Obras Sul.fdb",
         "/home/k/dados"},
        {"location wins",
         local("/home/k/dados"),
         {"X", "/srv/empresas/X.FDB", 0, ""},
         "/srv/empresas/X.FDB",
         "",
         "/srv/empresas/X.FDB",
         "/srv/empresas"},
        {"remote company server",
         local("/home/k/dados"),
         {"X", "/data/x.fdb", 1, "box"},
         "/data/x.fdb",
         "box",
         "box:/data/x.fdb",
         "/data"},
        {"local type ignores the server name",
         local("/home/k/dados"),
         {"X", "/data/x.fdb", 0, "box"},
         "/data/x.fdb",
         "",
         "/data/x.fdb",
         "/data"},
        {"common server takes the file's name only",
         linuxServer,
         {"ABC", "C:\\dados\\ABC.FDB", 1, "other"},
         "/opt/db/ABC.FDB",
         "srv",
         "srv:/opt/db/ABC.FDB",
         "/opt/db"},
        {"windows server folder",
         windowsServer,
         {"Obras", "", 0, ""},
         "d:\\dados\\Obras.fdb",
         "",
         "d:\\dados\\Obras.fdb",
         "d:\\dados"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompanyDatabase d = companyDatabase(c.loc, c.row);
        EXPECT_EQ(d.fileName, c.file);
        EXPECT_EQ(d.serverName, c.server);
        EXPECT_EQ(d.connection, c.connection);
        EXPECT_EQ(d.dbPath, c.path);
    }
    // The plain file name leaves the server out; only the connection parameters carry the prefix.
    EXPECT_EQ(linuxServer.generalFile(), QStringLiteral("/opt/db/kv_geral.fdb"));
    EXPECT_EQ(linuxServer.generalParams().database, QStringLiteral("srv:/opt/db/kv_geral.fdb"));
}

// Checks the rule at both entrances: the validator must say no and give a reason, and
// companyDatabase must throw for the same name. The row's location is empty, so the name really is
// used for the file.
TEST(DBSetup, CompanyNamesThatCannotNameAFileAreRefused) {
    for (const char* name : {"", "  ", "a/b", "a\\b", "c:x", ".oculta", "..", "../x"}) {
        QString why;
        EXPECT_FALSE(isValidCompanyFileName(QString::fromUtf8(name), &why)) << name;
        EXPECT_FALSE(why.isEmpty()) << name;
        try {
            companyDatabase(local(QStringLiteral("/d")), CompanyRow{QString::fromUtf8(name), {}, 0, {}});
            ADD_FAILURE() << "accepted " << name;
        } catch (const DBSchemaError& e) {
            EXPECT_EQ(e.kind(), DBSchemaError::Kind::InvalidName);
        }
    }
    // Spaces, accents and inner dots are allowed; of the dots, a leading one is what gets a name
    // refused, as ".oculta" shows above.
    for (const char* name : {"Empresa", "Obras Sul", "A.B. Lda", "Construções Ávila"})
        EXPECT_TRUE(isValidCompanyFileName(QString::fromUtf8(name))) << name;
    // With a location the name names nothing.
    EXPECT_NO_THROW(
        companyDatabase(local(QStringLiteral("/d")), CompanyRow{QStringLiteral("a/b"), "/d/x.fdb", 0, {}}));
}

TEST(DBSetup, FirstRunCreatesBothDatabasesTheAdministratorAndTheFirstCompany) {
    kvtest::TempDir dir;
    // The folder "dados" does not exist yet, so the first run has to make it as well.
    const DbLocation loc = local(dir.file(QStringLiteral("dados")));
    const DBSetupReport r = DBSetup(loc, kSqlDir).Prepare();
    EXPECT_TRUE(r.createdSystem);
    EXPECT_TRUE(r.createdGeneral);
    EXPECT_TRUE(r.createdCompanyFile);
    EXPECT_EQ(r.companyFile, loc.folder + QStringLiteral("/Empresa.fdb"));
    EXPECT_TRUE(QFileInfo::exists(r.companyFile));

    Database general;
    general.attach(loc.generalParams());
    {
        Transaction tr(general, TransactionOptions::reading());
        // The filter leaves out rows whose GRUPO is null or -1, so that the second next() can
        // prove there is a single user.
        Query q(tr,
                QStringLiteral(
                    "SELECT U.USER_ID, U.CHAVE, U.ACESSO_TOTAL, U.ACEDE_BACKOFFICE, U.PODE_MUDAR_PASSWORD "
                    "FROM USERS U WHERE U.GRUPO > -1"));
        q.execute();
        ASSERT_TRUE(q.next());
        const int admin = q.value(0).toInt();
        EXPECT_EQ(q.value(1).toString(), QString()); // no password yet
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 1);
        EXPECT_EQ(q.value(4).toInt(), 1);
        EXPECT_FALSE(q.next()); // one user

        Query e(tr, QStringLiteral("SELECT E.EMPRESA_ID, E.NOME, E.LOCALIZACAO FROM EMPRESAS E"));
        e.execute();
        ASSERT_TRUE(e.next());
        // The id in the report must be that of the registered row, since the check of
        // USER_EMPRESAS below relies on it.
        EXPECT_EQ(e.value(0).toInt(), r.empresaId);
        EXPECT_EQ(e.value(1).toString(), QStringLiteral("Empresa"));
        EXPECT_TRUE(e.value(2).toString().isEmpty()); // follows the database folder
        EXPECT_FALSE(e.next());

        Query ue(tr,
                 QStringLiteral("SELECT COUNT(*) FROM USER_EMPRESAS WHERE USER_ID = :U AND EMPRESA_ID = :E"));
        ue.setParam(QStringLiteral("U"), admin);
        ue.setParam(QStringLiteral("E"), r.empresaId);
        ue.execute();
        ue.next();
        EXPECT_EQ(ue.value(0).toInt(), 1);
    }

    // The company carries the schema version of its script and its main branch.
    Database company;
    // Attached through the location's own parameters, as opposed to a path made up by the test.
    company.attach(loc.params(r.companyFile));
    EXPECT_EQ(scalar(company, QStringLiteral("SELECT COUNT(*) FROM TAB_GERAL WHERE FILIAL = ''")).toInt(), 1);
    EXPECT_TRUE(scalar(company, QStringLiteral("SELECT VER_DATE FROM SISTEMA")).toDate().isValid());
    company.detach();

    // A second start creates nothing and changes nothing.
    kvtest::SystemFixture::exec(general, QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID) VALUES ('XYZ');"));
    general.detach();
    // The XYZ currency added just before is the marker: had this start rebuilt the general
    // database, the count below would be 0 instead of 1. A single EMPRESAS row likewise shows that
    // the company was not registered twice.
    const DBSetupReport again = DBSetup(loc, kSqlDir).Prepare();
    EXPECT_FALSE(again.createdSystem);
    EXPECT_FALSE(again.createdGeneral);
    EXPECT_FALSE(again.createdCompanyFile);
    EXPECT_FALSE(again.scriptsSynced);
    EXPECT_EQ(again.systemScriptsApplied, 0);
    general.attach(loc.generalParams());
    EXPECT_EQ(scalar(general, QStringLiteral("SELECT COUNT(*) FROM MOEDAS WHERE MOEDA_ID = 'XYZ'")).toInt(),
              1);
    EXPECT_EQ(scalar(general, QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 1);
}

// The bad name is found only after the system database has been made, so that file stays and the
// retry in the same folder reports createdSystem as false, while the general database must be
// absent for the retry to count as a first run.
TEST(DBSetup, FirstCompanyNameComesFromTheCallerAndAFailedFirstRunLeavesNoGeneralDatabase) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.path());
    try {
        DBSetup(loc, kSqlDir).Prepare(QStringLiteral("../fora"));
        FAIL() << "bad name accepted";
    } catch (const DBSchemaError& e) {
        EXPECT_EQ(e.kind(), DBSchemaError::Kind::InvalidName);
    }
    EXPECT_FALSE(QFileInfo::exists(loc.generalFile())); // the next start tries again
    EXPECT_TRUE(QFileInfo::exists(loc.systemFile()));
    // This path lies beside the temporary folder, where an unchecked name would have put the file.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("../fora.fdb"))));

    const DBSetupReport r = DBSetup(loc, kSqlDir).Prepare(QStringLiteral("Obras Norte"));
    EXPECT_TRUE(r.createdGeneral);
    EXPECT_FALSE(r.createdSystem);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Obras Norte.fdb"))));
}

TEST(DBSetup, CompanyFileAlreadyThereIsRegisteredNotReplaced) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.path());
    QFile stray(dir.file(QStringLiteral("Empresa.fdb")));
    // A lost general database: the company file survived and is taken as it is.
    {
        // The fixture lives only in this block: its company file is copied out and the
        // installation is gone before Prepare runs.
        kvtest::SystemFixture f;
        QFile::copy(f.companyFile(), stray.fileName());
    }
    // The whole content is kept, not just the size or time, so that a change to any byte during
    // registration shows.
    const QByteArray before = [&] {
        stray.open(QIODevice::ReadOnly);
        const QByteArray b = stray.readAll();
        stray.close();
        return b;
    }();
    const DBSetupReport r = DBSetup(loc, kSqlDir).Prepare();
    EXPECT_TRUE(r.createdGeneral);
    EXPECT_FALSE(r.createdCompanyFile);
    ASSERT_TRUE(stray.open(QIODevice::ReadOnly));
    EXPECT_EQ(stray.readAll(), before);
}

// Puts the failure at the very end of the script, when the file already holds the whole schema, to
// show that a late error still removes everything.
TEST(DBSetup, CompanyScriptFailingAtItsLastStatementLeavesNoFile) {
    kvtest::SystemFixture f;
    const QString script =
        companySchemaScript(kSqlDir) + QStringLiteral("\nINSERT INTO TAB_NAO_EXISTE VALUES (1);\n");
    {
        // CreateCompanyDatabase is given no script, only the system database, so the broken one
        // has to be stored and committed there first.
        Transaction tr(f.system());
        Query q(tr, QStringLiteral("UPDATE SISTEMA SET SCRIPT_KELVAMAR = :S"));
        q.setParam(QStringLiteral("S"), script);
        q.execute();
        tr.commit();
    }
    const int lines = script.count(QLatin1Char('\n'));
    const QString file = f.folder() + QStringLiteral("/Nova.fdb");
    try {
        CreateCompanyDatabase(f.system(), kvtest::localParams(file));
        FAIL() << "created";
    } catch (const DBSchemaError& e) {
        EXPECT_EQ(e.kind(), DBSchemaError::Kind::StatementFailed);
        // The statement is reported without its closing semicolon.
        EXPECT_EQ(e.statement(), QStringLiteral("INSERT INTO TAB_NAO_EXISTE VALUES (1)"));
        EXPECT_EQ(e.line(), lines);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ocorreu um erro ao executar SQL: \nLinha: ")));
        EXPECT_TRUE(e.serverText().contains(QStringLiteral("TAB_NAO_EXISTE")))
            << e.serverText().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(file));

    // Through DBSetup the EMPRESAS row goes too.
    try {
        // The row and the file live in different places, so no single rollback covers both; the
        // test checks that each is gone.
        DBSetup(f.location(), kSqlDir).CreateCompany(f.system(), f.general(), QStringLiteral("Nova"), {});
        FAIL() << "created";
    } catch (const DBSchemaError&) {
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(
        scalar(f.general(), QStringLiteral("SELECT COUNT(*) FROM EMPRESAS WHERE NOME = 'Nova'")).toInt(), 0);
}

// Two refusals with different outcomes: a file that was there before must survive, while a script
// that cannot be parsed must leave no file behind.
TEST(DBSetup, CreationNeverTouchesAnExistingFileAndRefusesBrokenScripts) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("x.fdb"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    try {
        createDatabaseFromScript(kvtest::localParams(file), QStringLiteral("CREATE TABLE T (A INTEGER);"));
        FAIL() << "created over a file";
    } catch (const DBSchemaError& e) {
        EXPECT_EQ(e.kind(), DBSchemaError::Kind::Other);
    }
    // "not a database" is 14 bytes long, so this size means that nothing was written over it.
    EXPECT_EQ(QFileInfo(file).size(), 14);

    const QString other = dir.file(QStringLiteral("y.fdb"));
    try {
        // The quote before x is never closed, so the rest of the script is taken as text. That has
        // to be reported as InvalidScript, not as a statement the server rejected.
        createDatabaseFromScript(kvtest::localParams(other),
                                 QStringLiteral("CREATE TABLE T (A VARCHAR(10) DEFAULT 'x);"));
        FAIL() << "created from a broken script";
    } catch (const DBSchemaError& e) {
        EXPECT_EQ(e.kind(), DBSchemaError::Kind::InvalidScript);
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("O script SQL para a criação da base de dados contém erros!")));
    }
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST(DBSetup, NewUpgradeScriptsReachTheSystemDatabaseAndTheCompany) {
    kvtest::SystemFixture f;
    SqlCopy sql;
    DBVersion base;
    {
        Transaction tr(f.company(), TransactionOptions::reading());
        // The version is read from the company itself, so the test keeps working when the schema
        // script moves to a newer one.
        base = TDBUpgrade::ReadVersion(tr).version;
    }
    // One day after the company's version makes the script newer and therefore due; a base on the
    // 5th gives a name for the 6th, in ISO form with the suffix _A.
    const QString name = base.date.addDays(1).toString(Qt::ISODate) + QStringLiteral("_A.sql");
    sql.write(QStringLiteral("updates/company/") + name,
              QStringLiteral("ALTER TABLE TAB_SERIES ADD OBS VARCHAR(100);\n"));
    // The first line sets the ESPECIAL flag checked below. The procedure has a semicolon inside
    // its body, so cutting the text at semicolons would break it.
    sql.write(QStringLiteral("updates/general/") + name,
              QStringLiteral("-- ESPECIAL\nCREATE PROCEDURE P_NOVO RETURNS (R INTEGER) AS BEGIN R = 1; END"));

    DBSetup setup(f.location(), sql.path());
    EXPECT_TRUE(setup.SyncScripts(f.system()));
    // The answer tells whether anything changed, so the same folder read twice must give false.
    EXPECT_FALSE(setup.SyncScripts(f.system())); // nothing new the second time
    EXPECT_EQ(scalar(f.system(), QStringLiteral("SELECT ESPECIAL FROM UPDATES_GERAL")).toInt(), 1);

    TDBUpgrade up;
    // The message after the assertion is evaluated only on failure, so lastError() is not touched
    // when the upgrade succeeds.
    ASSERT_TRUE(up.ExecuteWork(f.system(), f.company())) << up.lastError()->message().toStdString();
    EXPECT_EQ(up.appliedCount(), 1);
    EXPECT_EQ(scalar(f.company(),
                     QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                    "WHERE RDB$RELATION_NAME = 'TAB_SERIES' AND RDB$FIELD_NAME = 'OBS'"))
                  .toInt(),
              1);
    ASSERT_TRUE(up.ExecuteGeral(f.system(), f.general())) << up.lastError()->message().toStdString();
    // Still 1 and not 2 on the same object: the count belongs to the latest run and is not added
    // up.
    EXPECT_EQ(up.appliedCount(), 1);

    // A file that is not named by its version is refused, not skipped.
    sql.write(QStringLiteral("updates/company/novo.sql"), QStringLiteral("SELECT 1 FROM RDB$DATABASE;"));
    // The name "novo" holds no date to order it by, and skipping it silently would leave an
    // upgrade unapplied without a word.
    EXPECT_THROW(setup.SyncScripts(f.system()), DBSchemaError);
}
