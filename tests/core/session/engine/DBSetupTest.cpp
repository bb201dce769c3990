// First run, company databases and where their files are.
#include "SystemFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <array>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kvtest::scalar;

namespace {

// Set at build time by a macro. Tests that need other SQL work on an SqlCopy of it.
const QString kSqlDir = QStringLiteral(KV_TEST_DB_DIR);

// Server, charset and flags keep their defaults, so the result describes databases reached without
// a server name.
DbLocation local(const QString& folder) {
    DbLocation loc;
    loc.folder = folder;
    return loc;
}

// A db/ folder of our own, so that a test can change the SQL.
struct SqlCopy {
    kvtest::TempDir dir;
    // Copies the files directly inside the three folders. The updates folder is not among them, so
    // the upgrade scripts in the copy are those a test writes itself.
    SqlCopy() {
        for (const char* sub : {"general", "system", "company"}) {
            QDir().mkpath(path() + QLatin1Char('/') + sub);
            for (const QString& name : QDir(kSqlDir + QLatin1Char('/') + sub).entryList(QDir::Files))
                QFile::copy(kSqlDir + QLatin1Char('/') + sub + QLatin1Char('/') + name,
                            path() + QLatin1Char('/') + sub + QLatin1Char('/') + name);
        }
    }
    QString path() const { return dir.file(QStringLiteral("db")); }
    // Replaces the whole file, so a second call with the same name stands for a changed script.
    // The folder is made first because the copy has no updates folder. ASSERT_TRUE compiles only
    // in a function that returns void, hence no result here.
    void write(const QString& relative, const QString& text) {
        QDir().mkpath(QFileInfo(path() + QLatin1Char('/') + relative).absolutePath());
        QFile f(path() + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
};

// A null param binds nothing, for SQL without :P. The answer is -1 when no row comes back, which
// keeps that apart from a real count of 0.
int count(Database& db, const QString& sql, const QString& param = {}) {
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, sql);
    if (!param.isNull()) q.setParam(QStringLiteral("P"), param);
    q.execute();
    return q.next() ? q.value(0).toInt() : -1;
}

// After a start: every database file under a final name opens, nothing half made is
// left, someone can log in and the first company opens. Answers whether `extra` has
// its row.
bool expectUsableInstallation(const DbLocation& loc, const QString& extra) {
    const QDir dir(loc.folder);
    EXPECT_TRUE(dir.entryList({QStringLiteral("*") + kCreatingSuffix}, QDir::Files).isEmpty());
    for (const QString& name : dir.entryList({QStringLiteral("*.fdb")}, QDir::Files)) {
        // A fresh connection for each file, closed before the next one is tried.
        Database db;
        EXPECT_NO_THROW(db.attach(loc.params(dir.filePath(name)))) << name.toStdString();
    }
    Database general;
    general.attach(loc.generalParams());
    EXPECT_GE(count(general, QStringLiteral("SELECT COUNT(*) FROM USERS WHERE ACESSO_TOTAL = 1")), 1);
    bool hasExtra = false;
    for (const QString& name : {kFirstCompanyName, extra}) {
        // The count must be exactly 1, so a doubled row lands here as well as a missing one. That
        // is allowed for `extra`, whose creation may have been cut short, but not for the first
        // company.
        if (count(general, QStringLiteral("SELECT COUNT(*) FROM EMPRESAS WHERE NOME = :P"), name) != 1) {
            EXPECT_NE(name, kFirstCompanyName);
            continue;
        }
        // `extra` comes last in the list, so the value that remains is the one for it; the first
        // company sets false before.
        hasExtra = name == extra;
        QString why;
        // The path is worked out from the name alone, with no location and the local type, so
        // "Nova" must be in Nova.fdb inside the database folder. Attaching is not enough here: the
        // file has to pass as a company database.
        EXPECT_TRUE(
            isCompanyDatabase(loc.params(companyDatabase(loc, CompanyRow{name, {}, 0, {}}).fileName), &why))
            << why.toStdString();
    }
    return hasExtra;
}

} // namespace

TEST(DBSetup, CompanyDatabaseLocationIsComposedInOnePlace) {
    // `file` is the path as the machine holding it sees it, `connection` is what a client attaches
    // with ("box" and "/data/x.fdb" give "box:/data/x.fdb"), and `path` is the folder of the file.
    struct Case {
        const char* name;
        DbLocation loc;
        CompanyRow row;
        QString file, server, connection, path;
    };
    // With serverComum the location overrules the row: of "C:\dados\ABC.FDB" on "other" just
    // ABC.FDB is kept, and folder and server come from here, giving "srv:/opt/db/ABC.FDB".
    DbLocation linuxServer;
    linuxServer.folder = QStringLiteral("/opt/db");
    linuxServer.server = QStringLiteral("srv");
    linuxServer.serverLinux = true;
    linuxServer.serverComum = true;
    // serverComum keeps its default here, so a row of type 0 stays without a server although the
    // location names one. The folder's own backslash is used to join: "d:\dados" and "Obras" give
    // "d:\dados\Obras.fdb".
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
    // SCOPED_TRACE puts the case name into each failure, since the four comparisons below look
    // alike for every row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CompanyDatabase d = companyDatabase(c.loc, c.row);
        EXPECT_EQ(d.fileName, c.file);
        EXPECT_EQ(d.serverName, c.server);
        EXPECT_EQ(d.connection, c.connection);
        EXPECT_EQ(d.dbPath, c.path);
    }
    // No company row takes part in these two, so folder and server come from the location alone.
    EXPECT_EQ(linuxServer.generalFile(), QStringLiteral("/opt/db/kv_geral.fdb"));
    EXPECT_EQ(linuxServer.generalParams().database, QStringLiteral("srv:/opt/db/kv_geral.fdb"));
}

// A name without a location becomes a file name, so blanks, separators, a drive colon and a
// leading dot are refused; "../x" would otherwise leave the database folder. The check gives a
// reason, and companyDatabase() throws for the same names, so a caller that leaves the check out
// still gets no path.
TEST(DBSetup, CompanyNamesThatCannotNameAFileAreRefused) {
    for (const char* name : {"", "  ", "a/b", "a\\b", "c:x", ".oculta", "..", "../x"}) {
        QString why;
        EXPECT_FALSE(isValidCompanyFileName(QString::fromUtf8(name), &why)) << name;
        EXPECT_FALSE(why.isEmpty()) << name;
        try {
            companyDatabase(local(QStringLiteral("/d")), CompanyRow{QString::fromUtf8(name), {}, 0, {}});
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would end the
            // test at the first.
            ADD_FAILURE() << "accepted " << name;
        } catch (const DBSchemaError& e) {
            EXPECT_EQ(e.kind(), DBSchemaError::Kind::InvalidName);
        }
    }
    // Dots inside the name, spaces and accents are fine; among the names above it is the leading
    // dot that is refused.
    for (const char* name : {"Empresa", "Obras Sul", "A.B. Lda", "Construções Ávila"})
        EXPECT_TRUE(isValidCompanyFileName(QString::fromUtf8(name))) << name;
    // With a location the name names nothing.
    EXPECT_NO_THROW(
        companyDatabase(local(QStringLiteral("/d")), CompanyRow{QStringLiteral("a/b"), "/d/x.fdb", 0, {}}));
}

// Follows one first run from an empty place: progress, report, files, then the rows in the general
// and company databases, and at the end a second start over the same files. The folder "dados"
// does not exist beforehand, so Prepare() has to make it too.
TEST(DBSetup, FirstRunCreatesBothDatabasesTheAdministratorAndTheFirstCompany) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.file(QStringLiteral("dados")));
    // Each database made is told statement by statement, to its last one.
    QStringList steps;
    bool counted = true;
    int lastDone = 0, lastTotal = 0;
    DBSetup setup(loc, kSqlDir);
    // A new step text may come only when the step before has reached its total, and within a step
    // `done` must rise by exactly one. After 3, both another 3 and a 5 clear `counted`, and
    // nothing sets it again. The starting 0 and 0 let the first step through.
    setup.setProgress([&](const QString& step, int done, int total) {
        if (steps.isEmpty() || steps.last() != step) {
            counted = counted && lastDone == lastTotal;
            steps << step;
        } else {
            counted = counted && done == lastDone + 1;
        }
        lastDone = done;
        lastTotal = total;
    });
    const DBSetupReport r = setup.Prepare();
    EXPECT_EQ(steps, QStringList({"A criar a base de dados do sistema", "A criar a base de dados geral",
                                  "A criar a empresa Empresa"}));
    // No later step follows to check the last one, so its end is checked here. A total above 10
    // shows that statements are counted and not just the three steps.
    EXPECT_TRUE(counted && lastDone == lastTotal && lastTotal > 10);
    EXPECT_TRUE(r.createdSystem);
    EXPECT_TRUE(r.createdGeneral);
    EXPECT_TRUE(r.createdCompanyFile);
    EXPECT_EQ(r.companyFile, loc.folder + QStringLiteral("/Empresa.fdb"));
    EXPECT_TRUE(QFileInfo::exists(r.companyFile));
    // Built without forced writes, each database has them once it takes its name.
    for (const ConnectParams& p : {loc.systemParams(), loc.generalParams(), loc.params(r.companyFile)}) {
        Database made;
        made.attach(p);
        EXPECT_EQ(scalar(made, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(), 1)
            << p.database.toStdString();
        made.detach();
    }

    Database general;
    general.attach(loc.generalParams());
    {
        Transaction tr(general, TransactionOptions::reading());
        Query q(tr,
                QStringLiteral(
                    "SELECT U.USER_ID, U.CHAVE, U.ACESSO_TOTAL, U.ACEDE_BACKOFFICE, U.PODE_MUDAR_PASSWORD "
                    "FROM USERS U WHERE U.GRUPO > -1"));
        q.execute();
        ASSERT_TRUE(q.next());
        // Kept for the USER_EMPRESAS query below, which must find exactly one row joining this
        // user to the reported company.
        const int admin = q.value(0).toInt();
        EXPECT_EQ(q.value(1).toString(), QString()); // no password yet
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_EQ(q.value(3).toInt(), 1);
        EXPECT_EQ(q.value(4).toInt(), 1);
        EXPECT_FALSE(q.next()); // one user

        Query e(tr, QStringLiteral("SELECT E.EMPRESA_ID, E.NOME, E.LOCALIZACAO FROM EMPRESAS E"));
        e.execute();
        ASSERT_TRUE(e.next());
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
    company.attach(loc.params(r.companyFile));
    // The main branch is the row whose FILIAL is empty, and there must be one of it.
    EXPECT_EQ(scalar(company, QStringLiteral("SELECT COUNT(*) FROM TAB_GERAL WHERE FILIAL = ''")).toInt(), 1);
    EXPECT_TRUE(scalar(company, QStringLiteral("SELECT VER_DATE FROM SISTEMA")).toDate().isValid());
    company.detach();

    // A second start creates nothing and changes nothing.
    kvtest::SystemFixture::exec(general, QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID) VALUES ('XYZ');"));
    // Detached so that the second start finds the files as after a program's end. The XYZ row just
    // added marks this very database: one created anew would lack it.
    general.detach();
    steps.clear();
    // The same object is used again, so the report must be built afresh; flags kept from the first
    // call would fail the checks below.
    const DBSetupReport again = setup.Prepare();
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_FALSE(again.createdSystem);
    EXPECT_FALSE(again.createdGeneral);
    EXPECT_FALSE(again.createdCompanyFile);
    // The SQL folder has not changed since the first run stored its scripts, so there is nothing
    // to copy.
    EXPECT_FALSE(again.scriptsSynced);
    EXPECT_EQ(again.systemScriptsApplied, 0);
    general.attach(loc.generalParams());
    EXPECT_EQ(scalar(general, QStringLiteral("SELECT COUNT(*) FROM MOEDAS WHERE MOEDA_ID = 'XYZ'")).toInt(),
              1);
    EXPECT_EQ(scalar(general, QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 1);
}

// The system database is finished before the bad name stops the run, and it stays. The general one
// must not be found under its final name, because its absence is what makes the next start create
// it and the company again.
TEST(DBSetup, FirstCompanyNameComesFromTheCallerAndAFailedFirstRunLeavesNoGeneralDatabase) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.path());
    try {
        // Each start uses its own temporary DBSetup, so what the second one knows of the first
        // comes from the files alone.
        DBSetup(loc, kSqlDir).Prepare(QStringLiteral("../fora"));
        FAIL() << "bad name accepted";
    } catch (const DBSchemaError& e) {
        EXPECT_EQ(e.kind(), DBSchemaError::Kind::InvalidName);
    }
    EXPECT_FALSE(QFileInfo::exists(loc.generalFile())); // the next start tries again
    EXPECT_TRUE(QFileInfo::exists(loc.systemFile()));
    // This path lies outside the database folder: the name has to be refused before a file is made
    // from it.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("../fora.fdb"))));

    // The system database from the failed run is reused, hence createdSystem is false while
    // createdGeneral is true.
    const DBSetupReport r = DBSetup(loc, kSqlDir).Prepare(QStringLiteral("Obras Norte"));
    EXPECT_TRUE(r.createdGeneral);
    EXPECT_FALSE(r.createdSystem);
    EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("Obras Norte.fdb"))));
}

TEST(DBSetup, CompanyFileAlreadyThereIsRegisteredNotReplaced) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.path());
    const QString stray = dir.file(QStringLiteral("Empresa.fdb"));
    // A lost general database: the company file survived and is taken as it is (it is
    // opened to check it, so its header changes, but not its data).
    {
        kvtest::SystemFixture f;
        // The value serves as a mark: a file built from the script would not hold it, so finding
        // it at the end proves that the old data was kept.
        kvtest::SystemFixture::exec(f.company(),
                                    QStringLiteral("UPDATE TAB_GERAL SET EMPRESA_NOME = 'Sobrevivente';"));
        // Detached before copying, so that the file is copied with no connection from here still
        // working on it.
        f.company().detach();
        QFile::copy(f.companyFile(), stray);
    }
    const DBSetupReport r = DBSetup(loc, kSqlDir).Prepare();
    EXPECT_TRUE(r.createdGeneral);
    EXPECT_FALSE(r.createdCompanyFile);
    Database company;
    company.attach(loc.params(stray));
    EXPECT_EQ(
        scalar(company, QStringLiteral("SELECT EMPRESA_NOME FROM TAB_GERAL WHERE FILIAL = ''")).toString(),
        QStringLiteral("Sobrevivente"));
}

// The appended INSERT names a missing table, so nearly the whole database is built when the
// failure comes, and the file must still go. The altered script is written into the system
// database because that is where CreateCompanyDatabase() takes it from; it is given no SQL folder.
TEST(DBSetup, CompanyScriptFailingAtItsLastStatementLeavesNoFile) {
    kvtest::SystemFixture f;
    const QString script =
        companySchemaScript(kSqlDir) + QStringLiteral("\nINSERT INTO TAB_NAO_EXISTE VALUES (1);\n");
    {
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
        // kSqlDir holds the good script, yet this still fails: CreateCompany() works with the
        // altered text in the system database and does not copy the files again first.
        DBSetup(f.location(), kSqlDir).CreateCompany(f.system(), f.general(), QStringLiteral("Nova"), {});
        FAIL() << "created";
    } catch (const DBSchemaError&) {
    }
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(
        scalar(f.general(), QStringLiteral("SELECT COUNT(*) FROM EMPRESAS WHERE NOME = 'Nova'")).toInt(), 0);
}

TEST(DBSetup, CreationNeverTouchesAnExistingFileAndRefusesBrokenScripts) {
    kvtest::TempDir dir;
    const QString file = dir.file(QStringLiteral("x.fdb"));
    {
        // The inner block closes the file, which puts its bytes on disk before the creation is
        // tried.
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
    // "not a database" is 14 bytes long, so the file was neither emptied nor replaced.
    EXPECT_EQ(QFileInfo(file).size(), 14);

    const QString other = dir.file(QStringLiteral("y.fdb"));
    try {
        // The quote before x is never closed, so the text cannot be cut into statements. That is
        // reported as InvalidScript rather than StatementFailed, and y.fdb must not appear.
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

// An upgrade script travels in two stages: SyncScripts() copies it from the SQL folder into the
// system database, then TDBUpgrade runs what is newer than the version of the database in hand.
// The first part checks the copying, the last part the running.
TEST(DBSetup, NewUpgradeScriptsReachTheSystemDatabaseAndTheCompany) {
    kvtest::SystemFixture f;
    SqlCopy sql;
    // A day after the later of the two databases' versions: new to both.
    DBVersion base;
    for (Database* d : {&f.company(), &f.general()}) {
        Transaction tr(*d, TransactionOptions::reading());
        const DBVersion v = TDBUpgrade::ReadVersion(tr).version;
        if (base < v) base = v;
    }
    // The file name carries the version. With one database at day 10 and the other at day 12 the
    // script gets day 13, so neither upgrade passes over it as already applied.
    const QString name = base.date.addDays(1).toString(Qt::ISODate) + QStringLiteral("_A.sql");
    sql.write(QStringLiteral("updates/company/") + name,
              QStringLiteral("ALTER TABLE TAB_SERIES ADD OBS VARCHAR(100);\n"));
    // The procedure body has a semicolon of its own, at which a plain split into statements would
    // cut it in two. The general upgrade below has to run it whole.
    sql.write(QStringLiteral("updates/general/") + name,
              QStringLiteral("-- ESPECIAL\nCREATE PROCEDURE P_NOVO RETURNS (R INTEGER) AS BEGIN R = 1; END"));

    // SyncScripts() reads the folder at each call, so this one object notices the files the test
    // changes later.
    DBSetup setup(f.location(), sql.path());
    EXPECT_TRUE(setup.SyncScripts(f.system()));
    EXPECT_FALSE(setup.SyncScripts(f.system())); // nothing new the second time
    // A file changed under the same name is copied again.
    const QString changed =
        QStringLiteral("-- Observações das séries.\nALTER TABLE TAB_SERIES ADD OBS VARCHAR(100);\n");
    // Same name, same effect, other text: only comparing the contents can notice it. The accents
    // also show that the text gets from the UTF-8 file into the database unharmed.
    sql.write(QStringLiteral("updates/company/") + name, changed);
    EXPECT_TRUE(setup.SyncScripts(f.system()));
    EXPECT_EQ(scalar(f.system(),
                     QStringLiteral("SELECT SQL_SCRIPT FROM UPDATES_EMPRESAS WHERE VERSAO_DATA = :D"),
                     {{QStringLiteral("D"), base.date.addDays(1)}})
                  .toString(),
              changed);
    EXPECT_FALSE(setup.SyncScripts(f.system()));
    // An older program on another computer writes its own texts, with no digest: the
    // next start copies them again, the same files or not.
    const auto stored = [&](const QString& sql, const QVariantMap& params = {}) {
        return scalar(f.system(), sql, params).toString();
    };
    // The company schema and the upgrade scripts are stored in different tables. Each turn spoils
    // one of them and then checks both, and the last SyncScripts() must find nothing left to do,
    // or every start would copy again.
    for (const QString& older :
         {QStringLiteral("UPDATE SISTEMA SET SCRIPT_KELVAMAR = 'antigo';"),
          QStringLiteral("UPDATE UPDATES_EMPRESAS SET SQL_SCRIPT = 'antigo' WHERE VERSAO_DATA = '%1';")
              .arg(base.date.addDays(1).toString(Qt::ISODate))}) {
        SCOPED_TRACE(older.toStdString());
        kvtest::SystemFixture::exec(f.system(), older);
        EXPECT_TRUE(setup.SyncScripts(f.system()));
        EXPECT_EQ(stored(QStringLiteral("SELECT SCRIPT_KELVAMAR FROM SISTEMA")),
                  companySchemaScript(sql.path()));
        EXPECT_EQ(stored(QStringLiteral("SELECT SQL_SCRIPT FROM UPDATES_EMPRESAS WHERE VERSAO_DATA = :D"),
                         {{QStringLiteral("D"), base.date.addDays(1)}}),
                  changed);
        EXPECT_FALSE(setup.SyncScripts(f.system()));
    }
    // The "-- ESPECIAL" line at the head of the general script ends up as this flag beside its
    // text.
    EXPECT_EQ(scalar(f.system(), QStringLiteral("SELECT ESPECIAL FROM UPDATES_GERAL WHERE VERSAO_DATA = :D"),
                     {{QStringLiteral("D"), base.date.addDays(1)}})
                  .toInt(),
              1);

    TDBUpgrade up;
    ASSERT_TRUE(up.ExecuteWork(f.system(), f.company())) << up.lastError()->message().toStdString();
    EXPECT_EQ(up.appliedCount(), 1);
    // Firebird keeps unquoted names in capitals in its system tables, so table and column are
    // looked up that way. One row means that the ALTER TABLE really reached the company.
    EXPECT_EQ(scalar(f.company(),
                     QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS "
                                    "WHERE RDB$RELATION_NAME = 'TAB_SERIES' AND RDB$FIELD_NAME = 'OBS'"))
                  .toInt(),
              1);
    ASSERT_TRUE(up.ExecuteGeral(f.system(), f.general())) << up.lastError()->message().toStdString();
    // The count is for the last run alone: it is 1 again, not 2, though the same object upgraded
    // the company before.
    EXPECT_EQ(up.appliedCount(), 1);

    // A file that is not named by its version is refused, not skipped.
    sql.write(QStringLiteral("updates/company/novo.sql"), QStringLiteral("SELECT 1 FROM RDB$DATABASE;"));
    EXPECT_THROW(setup.SyncScripts(f.system()), DBSchemaError);
}

// The first run and a company creation killed at steps spread over their length: every
// start after it reaches a usable installation, and the creation is retried. The moments
// are steps of the work the child reports (it waits at the chosen one to be killed), so
// that a loaded machine only makes the test longer. The killed children, then their next
// starts, run side by side, each in its own folder.
TEST(DBSetupCrash, KilledFirstRunsAndCreationsStartAgainIntoUsableInstallations) {
    const QString extra = QStringLiteral("Nova");
    // The engine's shared memory of the children stays in their own lock folder: a
    // kill while it is locked must not stop other programs using the engine.
    auto startChild = [&](QProcess& child, const kvtest::TempDir& dir, int stopAt = 0) {
        QDir().mkpath(dir.file(QStringLiteral("lock")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), dir.file(QStringLiteral("lock")));
        // 0 means that the child does not stop: the measuring run and the starts after a kill use
        // this default.
        env.insert(QStringLiteral("KV_SETUP_STOP_AT"), QString::number(stopAt));
        child.setProcessEnvironment(env);
        // Errors go straight to the test's own output, while standard output stays readable here,
        // since the child's "steps" and "stopped" lines come through it.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KV_SETUP_CHILD), {dir.file(QStringLiteral("dados")), kSqlDir, extra});
        return child.waitForStarted();
    };
    // Its exit code once it ends, however long that takes (ctest's limit stops a hang).
    auto exitOf = [](QProcess& child) {
        child.waitForFinished(-1);
        // exitCode() means nothing after a crash or a kill, so -3 stands for that and differs from
        // the 0 expected of a good run.
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
    };
    // The first child runs undisturbed and tells how many steps the whole work has; the stop
    // points are derived from that number.
    int steps = 0;
    {
        kvtest::TempDir dir;
        QProcess child;
        ASSERT_TRUE(startChild(child, dir));
        ASSERT_EQ(exitOf(child), 0);
        const QByteArray out = child.readAllStandardOutput().trimmed();
        ASSERT_TRUE(out.startsWith("steps ")) << out.toStdString();
        // "steps " is six characters long, so "steps 80" gives 80.
        steps = out.mid(6).toInt();
        // Enough steps to keep the four stop points apart and above 0, which would mean no stop at
        // all: 9 steps give 1, 3, 5 and 7.
        ASSERT_GT(steps, 8);
        EXPECT_TRUE(expectUsableInstallation(local(dir.file(QStringLiteral("dados"))), extra));
    }
    constexpr int kKills = 4;
    // Declared outside the block below, so the folders outlive the killed children and the next
    // starts find what they left.
    std::array<kvtest::TempDir, kKills> dirs;
    std::array<int, kKills> at{};
    {
        std::array<QProcess, kKills> children;
        for (int k = 0; k < kKills; ++k) {
            // The middle of each of four equal parts: 80 steps give 10, 30, 50 and 70. Multiplying
            // before dividing keeps the rounding to the last step.
            at[k] = steps * (2 * k + 1) / (2 * kKills);
            ASSERT_TRUE(startChild(children[k], dirs[k], at[k]));
        }
        for (int k = 0; k < kKills; ++k) {
            QProcess& c = children[k];
            // A line already in the buffer would bring no new signal to wait for, so it is looked
            // for first. If the child ends without a word, waitForReadyRead() returns false, the
            // loop ends and the comparison below fails instead of hanging.
            while (!c.canReadLine() && c.waitForReadyRead(-1)) {
            }
            EXPECT_EQ(c.readLine().trimmed(), QByteArray("stopped")) << "step " << at[k];
            c.kill(); // SIGKILL: nothing of the program runs after it
            // The child has to be gone before another one opens the same database files.
            c.waitForFinished(-1);
        }
    }
    std::array<QProcess, kKills> nextStarts;
    // All are started before the first is waited for, which lets them run side by side.
    for (int k = 0; k < kKills; ++k) ASSERT_TRUE(startChild(nextStarts[k], dirs[k]));
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE(QStringLiteral("killed at step %1 of %2").arg(at[k]).arg(steps).toStdString());
        EXPECT_EQ(exitOf(nextStarts[k]), 0);
        EXPECT_TRUE(expectUsableInstallation(local(dirs[k].file(QStringLiteral("dados"))), extra));
    }
}

// Does without a child process: three files under the names used during creation play the
// half-made databases. Their text is no database, so their removal cannot depend on opening them.
TEST(DBSetup, WhatAnInterruptedCreationLeftIsRemovedAtTheNextStart) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.path());
    for (const QString& name :
         {loc.generalFile(), loc.systemFile(), dir.file(QStringLiteral("Empresa.fdb"))}) {
        QFile f(creatingFileName(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("meio feito");
    }
    const DBSetupReport r = DBSetup(loc, kSqlDir).Prepare();
    EXPECT_EQ(r.leftoversRemoved, 3);
    EXPECT_TRUE(r.createdGeneral && r.createdSystem && r.createdCompanyFile);
    // False is the right answer, as no "Nova" was asked for; the checks inside the function run
    // all the same.
    EXPECT_FALSE(expectUsableInstallation(loc, QStringLiteral("Nova")));
}

// A file under the company's name is taken only when it is a whole company database.
TEST(DBSetup, AFileThatIsNoWholeCompanyDatabaseIsNeverAdopted) {
    kvtest::TempDir dir;
    const DbLocation loc = local(dir.path());
    const QString file = dir.file(QStringLiteral("Empresa.fdb"));
    // One case cannot be opened at all; the other opens but lacks the company tables, so a
    // successful attach must not be enough. The functions refer to `file` and `loc` of this test
    // and make the file anew at each turn.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"not a database",
         [&] {
             QFile f(file);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(40000, 'x'));
         }},
        {"an empty database",
         [&] { createDatabaseFromScript(loc.params(file), QStringLiteral("CREATE TABLE T (A INTEGER);")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous turn has to go first, because createDatabaseFromScript()
        // refuses an existing one. In the first turn there is nothing to remove, which does no
        // harm.
        QFile::remove(file);
        c.make();
        const qint64 size = QFileInfo(file).size();
        EXPECT_THROW(DBSetup(loc, kSqlDir).Prepare(), DBSchemaError);
        EXPECT_EQ(QFileInfo(file).size(), size);            // left as it was
        EXPECT_FALSE(QFileInfo::exists(loc.generalFile())); // so that the next start tries again
    }
    QFile::remove(file);
    // With the false file gone the same folder completes its first run, so the refusals left
    // nothing behind that blocks it.
    EXPECT_TRUE(DBSetup(loc, kSqlDir).Prepare().createdCompanyFile);
    expectUsableInstallation(loc, {});
}

TEST(DBSetup, CompaniesCannotTakeAnotherDatabaseOrANameTheDatabaseCannotHold) {
    kvtest::SystemFixture f;
    DBSetup setup(f.location(), kSqlDir);
    // This company's location points at Obras.fdb in the database folder, under another name. No
    // such file is made here: the row alone has to keep a new company "Obras" away from it.
    kvtest::SystemFixture::exec(f.general(),
                                QStringLiteral("INSERT INTO EMPRESAS (NOME, LOCALIZACAO, SERVER_TIPO) "
                                               "VALUES ('Antiga', '") +
                                    f.folder() + QStringLiteral("/Obras.fdb', 0);"));
    // The first four would take the files of the program's own databases, in either case. The
    // Japanese name does not fit the character set, and "Obras" and "OBRAS" would both get the
    // file that belongs to Antiga.
    for (const char* name :
         {"kv_geral", "KV_GERAL", "Kelvamar", "kelvamar", "日本", "Obras", "OBRAS", "Empresa"}) {
        SCOPED_TRACE(name);
        try {
            setup.CreateCompany(f.system(), f.general(), QString::fromUtf8(name), {});
            ADD_FAILURE() << "created";
        } catch (const DBSchemaError& e) {
            EXPECT_EQ(e.kind(), DBSchemaError::Kind::InvalidName) << e.message().toStdString();
        }
    }
    // Antiga and the company the fixture came with: the refused names left no row.
    EXPECT_EQ(count(f.general(), QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")), 2);
    EXPECT_FALSE(QFileInfo::exists(f.folder() + QStringLiteral("/日本.fdb")));
    // Where the file system tells case apart this would be a separate file, so the refusal has to
    // come from comparing names and not from finding a file.
    EXPECT_FALSE(QFileInfo::exists(f.folder() + QStringLiteral("/KV_GERAL.fdb")));
    // Accented letters are in the character set, so being outside ASCII is no reason to refuse.
    EXPECT_NO_THROW(setup.CreateCompany(f.system(), f.general(), QStringLiteral("Construções Ávila"), {}));
}

TEST(DBSetup, CompanyNamesAreCheckedAgainstTheProgramsDatabasesAndTheCharacterSet) {
    // Keeps the default charset of DbLocation, which the table below expects to behave as Latin-1.
    const DbLocation latin = local(QStringLiteral("/d"));
    DbLocation utf8 = latin;
    utf8.charset = QStringLiteral("UTF8");
    // Two independent questions: may the name become a file, and can the database store it.
    // "kv_geral" fails the first and passes the second, the Japanese name the other way round. The
    // euro sign is missing from Latin-1, so it needs UTF8.
    const struct {
        const char* name;
        bool namesFile, storableLatin, storableUtf8;
    } cases[] = {
        {"Obras Sul", true, true, true}, {"Construções Ávila", true, true, true},
        {"kv_geral", false, true, true}, {"KV_Geral", false, true, true},
        {"kelvamar", false, true, true}, {"kelvamar.fdb", true, true, true}, // its file is kelvamar.fdb.fdb
        {"kv_geral2", true, true, true}, {"日本", true, false, true},
        {"Obras €", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        QString why;
        EXPECT_EQ(isValidCompanyFileName(name, &why), c.namesFile);
        EXPECT_EQ(why.isEmpty(), c.namesFile);
        // `why` still holds the text of the check before, so a success has to clear it: for
        // "kv_geral" the first check leaves a reason and this one must leave none.
        EXPECT_EQ(isStorableCompanyName(latin, name, &why), c.storableLatin);
        EXPECT_EQ(why.isEmpty(), c.storableLatin);
        EXPECT_EQ(isStorableCompanyName(utf8, name), c.storableUtf8);
    }
    // A location may not point at them either, in any case.
    for (const char* where : {"/d/kv_geral.fdb", "/d/KELVAMAR.FDB"})
        EXPECT_THROW(
            companyDatabase(latin, CompanyRow{QStringLiteral("X"), QString::fromLatin1(where), 0, {}}),
            DBSchemaError)
            << where;
    // The same file name in another folder is accepted, so it is the whole path that is compared
    // with the program's databases.
    EXPECT_NO_THROW(
        companyDatabase(latin, CompanyRow{QStringLiteral("X"), QStringLiteral("/e/kv_geral.fdb"), 0, {}}));
}
