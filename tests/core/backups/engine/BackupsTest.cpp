/*
 * Runs the backup and restore engine, and the archive functions beneath it, on Firebird files in
 * temporary folders. Small helpers build a database, count its rows and read its backup state; the
 * tests compare logs, folder contents, row counts and recorded connection calls with exact
 * expectations. A fixed clock makes the archive names predictable, so a restore can name the
 * archive an earlier runBackup wrote. Most checks go by row count: rows are added or removed after
 * a copy, and the count tells which state a file holds. Folder listings show whether temporaries
 * or previous files were left.
 */
#include "core/backups/engine/Backups.h"
#include "SystemFixture.h"
#include "core/backups/engine/BackupsSetup.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <archive.h>
#include <archive_entry.h>
#include <clocale>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::TempDir;

namespace {

// The 25 seconds are dropped: archive names made under this clock end in 201103151430.
const QDateTime kClock(QDate(2011, 3, 15), QTime(14, 30, 25));

// A database file with table T, built once and copied.
QString makeDatabase(const QString& path) {
    return kvtest::templateCopy(QStringLiteral("backup_rows"), path, [](const QString& p) {
        db::Database d;
        d.create(kvtest::localParams(p));
        {
            db::Transaction tr(d);
            db::ScriptRunner(tr).run(
                QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(200));"));
            tr.commit();
        }
        // The transaction's block has ended by now, and detaching leaves the new file without a
        // user before it is copied.
        d.detach();
    });
}

// The IDs run from the first argument up to from + count - 1 and are the table's primary key, so a
// second batch in the same file has to start past the first, as 1 to 3000 and then 5000 to 5499
// do.
void insertRows(db::Database& d, int from, int count, bool commit = true) {
    db::Transaction tr(d);
    db::Query q(tr, QStringLiteral("INSERT INTO T (ID, S) VALUES (:ID, :S)"));
    for (int i = from; i < from + count; ++i) {
        q.setParam(QStringLiteral("ID"), i);
        q.setParam(QStringLiteral("S"), QStringLiteral("linha %1 ").arg(i).repeated(5));
        q.execute();
    }
    if (commit) tr.commit();
}

// Attaches on its own, so it counts committed rows alone and fails if Firebird can't open the
// file. A count from here therefore also shows that a restored file is usable.
int rowCount(const QString& file) {
    db::Database d;
    d.attach(kvtest::localParams(file));
    db::Transaction tr(d, db::TransactionOptions::reading());
    db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM T"));
    q.execute();
    return q.next() ? q.value(0).toInt() : -1;
}

// Uses a new transaction per call, because Firebird's monitoring tables keep the same snapshot for
// as long as one transaction lasts. The tests expect 1 while a copy runs and 0 once it is over.
int backupState(db::Database& d) {
    db::Transaction tr(d, db::TransactionOptions::reading());
    db::Query q(tr, QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE"));
    q.execute();
    return q.next() ? q.value(0).toInt() : -1;
}

struct RunResult {
    int exitCode = -1;
    QString output;
};

RunResult run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// Empty when neither name is in the search path; the callers then skip the part that needs the
// tool.
QString sevenZip() {
    QString tool = QStandardPaths::findExecutable(QStringLiteral("7z"));
    return tool.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("7za")) : tool;
}

// Files left in the folder, hidden temporaries included.
QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// An archive with whatever entries a hostile or foreign program might put in it.
void writeRawArchive(const QString& path, const QList<QPair<QString, mode_t>>& entries) {
    // Goes to libarchive directly, because the program's own writer takes a list of files on disk
    // and not free entry names, links or folders.
    archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto& [name, type] : entries) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, type);
        archive_entry_set_perm(e, 0644);
        const QByteArray data = type == AE_IFREG ? QByteArray("escrito fora") : QByteArray();
        if (type == AE_IFLNK) archive_entry_set_symlink(e, "/etc/passwd");
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        if (!data.isEmpty()) archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// A context whose general database and reports live in a temporary folder.
struct Installation {
    // Has to stay the first member: the paths below are built from it during construction.
    TempDir dir;
    QString general = dir.file(QStringLiteral("kv_geral.fdb"));
    QString reports = dir.file(QStringLiteral("relatorios"));
    QString dest = dir.file(QStringLiteral("copias"));
    QStringList calls;
    // The lambdas keep a pointer to this object, so it must outlive the engine that gets the
    // context. Rights and questions are answered yes, and the four connection callbacks just note
    // their names in calls; a test replaces what it wants to observe.
    BackupsContext context() {
        BackupsContext c;
        c.generalFile = general;
        c.reportsDir = reports;
        c.backupsDir = dest;
        c.rules.computerName = QStringLiteral("ESTE");
        c.rules.mainDBDir = dir.path();
        c.allowed = [](int) { return true; };
        c.confirm = [](const QString&) { return true; };
        c.now = [] { return kClock; };
        c.closeGeneral = [this] { calls << QStringLiteral("closeGeneral"); };
        c.openGeneral = [this] { calls << QStringLiteral("openGeneral"); };
        c.closeCompany = [this] { calls << QStringLiteral("closeCompany"); };
        c.openCompany = [this] { calls << QStringLiteral("openCompany"); };
        return c;
    }
    Installation() {
        makeDatabase(general);
        QDir().mkpath(reports);
        QDir().mkpath(dest);
    }
};

// A slash at the end of the folder isn't doubled, and 9:05 is padded to 0905. A company's base
// name keeps its extension, as in ABC.FDB_202412010905.7z.
TEST(Backups, ArchiveNameCarriesTheMinuteOfTheRun) {
    EXPECT_EQ(BackupArchiveName(QStringLiteral("/copias"), QStringLiteral("kv_geral"), kClock),
              "/copias/kv_geral_201103151430.7z");
    EXPECT_EQ(BackupArchiveName(QStringLiteral("/copias/"), QStringLiteral("ABC.FDB"),
                                QDateTime(QDate(2024, 12, 1), QTime(9, 5))),
              "/copias/ABC.FDB_202412010905.7z");
}

// Checks the archive twice: first through the program's own reader, then with the 7z tool as an
// independent judge. Without the tool the second half is skipped, after the first has been
// checked.
TEST(Backups, GeneralDatabaseGoesToOneLzmaEntryThat7zAccepts) {
    Installation inst;
    BackupsEngine engine(inst.context());
    BackupsSelection sel;
    sel.general = true;
    engine.runBackup(sel, inst.dest);

    const QString archive = QDir(inst.dest).filePath(QStringLiteral("kv_geral_201103151430.7z"));
    EXPECT_EQ(
        engine.log(),
        QStringList({"CÓPIAS DE SEGURANÇA INICIADAS.", "", "Ficheiro de base de dados: " + inst.general, "",
                     "A comprimir ficheiros para " + archive + ".", "", "CÓPIAS DE SEGURANÇA TERMINADAS."}));
    EXPECT_EQ(folderEntries(inst.dest), QStringList({"kv_geral_201103151430.7z"}));
    const QList<ArchiveEntry> entries = ReadArchiveEntries(archive);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, "kv_geral.fdb");
    EXPECT_EQ(entries[0].size, QFileInfo(inst.general).size());
    EXPECT_TRUE(inst.calls.isEmpty()) << "a backup keeps the program's connections open";

    const QString tool = sevenZip();
    if (tool.isEmpty()) GTEST_SKIP() << "7z is not installed";
    const RunResult test = run(tool, {QStringLiteral("t"), archive});
    EXPECT_EQ(test.exitCode, 0) << test.output.toStdString();
    const RunResult list = run(tool, {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    EXPECT_TRUE(list.output.contains(QLatin1String("Path = kv_geral.fdb"))) << list.output.toStdString();
    // The colon matters: LZMA2 would be listed with its 2 before the colon and wouldn't match.
    EXPECT_TRUE(list.output.contains(QLatin1String("Method = LZMA:"))) << list.output.toStdString();
}

// Of four ticked ids one can be copied, and the run goes on past the others. LONGE is on another
// server, PERDIDA has no file, and 99 is missing from the company list, so it is neither logged
// nor counted: the last line speaks of 2 objects, not 3.
TEST(Backups, CompaniesOutOfReachAreLoggedAndGetNoArchive) {
    Installation inst;
    const QString abc = inst.dir.file(QStringLiteral("ABC.FDB"));
    makeDatabase(abc);
    BackupsContext ctx = inst.context();
    ctx.companies = [&] {
        return QList<BackupCompany>{
            {1, QStringLiteral("ABC"), abc, 0, {}},
            {2, QStringLiteral("LONGE"), QStringLiteral("/dados/LONGE.FDB"), 1, QStringLiteral("outro")},
            {3, QStringLiteral("PERDIDA"), inst.dir.file(QStringLiteral("NADA.FDB")), 0, {}}};
    };
    BackupsEngine engine(ctx);
    BackupsSelection sel;
    sel.companies = {{1, {}}, {2, {}}, {3, {}}, {99, {}}}; // 99 was deleted meanwhile
    EXPECT_FALSE(engine.runBackup(sel, inst.dest)) << "two ticked companies were not copied";

    const QString archive = QDir(inst.dest).filePath(QStringLiteral("ABC.FDB_201103151430.7z"));
    EXPECT_EQ(engine.log(),
              QStringList({"CÓPIAS DE SEGURANÇA INICIADAS.", "", "Ficheiro de base de dados: " + abc, "",
                           "A comprimir ficheiros para " + archive + ".",
                           "Ficheiro de base de dados: ! Ficheiro inacessível !", "",
                           "Ficheiro de base de dados: ! Ficheiro inacessível !", "", "",
                           "CÓPIAS DE SEGURANÇA TERMINADAS COM ERROS: 2 objecto(s) sem cópia."}));
    EXPECT_EQ(folderEntries(inst.dest), QStringList({"ABC.FDB_201103151430.7z"}));
}

// Nothing ticked is refused before anything is logged or written; an empty reports
// folder (a new installation) is nothing to copy, and no error.
TEST(Backups, NothingTickedIsRefusedAndAnEmptyReportsFolderIsNoError) {
    Installation inst;
    BackupsEngine engine(inst.context());
    try {
        engine.runBackup({}, inst.dest);
        ADD_FAILURE() << "ran";
    } catch (const BackupError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Marque o que quer copiar."));
    }
    EXPECT_TRUE(engine.log().isEmpty());
    EXPECT_TRUE(folderEntries(inst.dest).isEmpty());

    BackupsSelection sel;
    sel.reports = true;
    EXPECT_TRUE(engine.runBackup(sel, inst.dest)) << engine.log().join("\n").toStdString();
    EXPECT_EQ(engine.log(),
              QStringList({"CÓPIAS DE SEGURANÇA INICIADAS.", "", "Pasta de Relatórios: " + inst.reports, "",
                           "A pasta de relatórios está vazia: não há nada a copiar.", "",
                           "CÓPIAS DE SEGURANÇA TERMINADAS."}));
    EXPECT_TRUE(folderEntries(inst.dest).isEmpty());
}

// Goes through the checks made ahead of the confirmation, then through the confirmation itself.
// The archive is a real one, so a refusal can't come from its contents.
TEST(Backups, RestoreIsRefusedBeforeAnythingIsTouched) {
    Installation inst;
    const QString abc = makeDatabase(inst.dir.file(QStringLiteral("ABC.fdb")));
    BackupsContext ctx = inst.context();
    ctx.companies = [&] {
        return QList<BackupCompany>{
            {1, QStringLiteral("ABC"), abc, 0, {}},
            {2, QStringLiteral("LONGE"), QStringLiteral("/dados/LONGE.fdb"), 1, QStringLiteral("OUTRO")}};
    };
    QStringList questions;
    bool answer = false;
    ctx.confirm = [&](const QString& q) {
        questions << q;
        return answer;
    };
    BackupsEngine engine(ctx);
    const QString archive = inst.dir.file(QStringLiteral("ABC.7z"));
    WriteDatabaseArchive(archive, abc, kvtest::localParams(abc));
    struct Case {
        const char* what;
        BackupsSelection selection;
        const char* refusal; // part of the message
    };
    // A selection lists general, its archive, reports, their archive, then pairs of company id and
    // archive. The id 99 isn't in the company list and is dropped, which leaves nothing ticked.
    const Case cases[] = {
        {"nothing ticked", {}, "Marque o que quer repor"},
        {"only a deleted company", {false, {}, false, {}, {{99, archive}}}, "Marque o que quer repor"},
        {"general without archive", {true, {}, false, {}, {}}, "Indique o ficheiro de segurança de Geral"},
        {"company without archive",
         {false, {}, false, {}, {{1, {}}}},
         "Indique o ficheiro de segurança de ABC"},
        {"company elsewhere", {false, {}, false, {}, {{2, archive}}}, "não está neste computador"},
    };
    for (const Case& c : cases) {
        try {
            engine.runRestore(c.selection);
            ADD_FAILURE() << c.what;
        } catch (const BackupError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refusal)))
                << c.what << ": " << e.message().toStdString();
        }
        EXPECT_TRUE(engine.log().isEmpty()) << c.what;
    }
    EXPECT_TRUE(questions.isEmpty());

    // The user says no: nothing is closed, logged or replaced.
    BackupsSelection sel;
    sel.companies = {{1, archive}};
    // A no ends the run with false, not with an exception; by then the question has named the
    // company and the file about to be replaced.
    EXPECT_FALSE(engine.runRestore(sel));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("- ABC: ") + abc)) << questions[0].toStdString();
    EXPECT_TRUE(engine.log().isEmpty());
    EXPECT_TRUE(inst.calls.isEmpty());
}

// A refused right becomes a log line, not an exception, and the restore returns false. One
// selection serves both runs, and each run asks for its own right once, the backup's first.
TEST(Backups, RefusedRightStopsTheRun) {
    Installation inst;
    BackupsContext ctx = inst.context();
    QList<int> asked;
    ctx.allowed = [&](int right) {
        asked << right;
        return false;
    };
    BackupsEngine engine(ctx);
    BackupsSelection sel;
    sel.general = true;
    sel.generalArchive = inst.dir.file(QStringLiteral("x.7z"));
    engine.runBackup(sel, inst.dest);
    EXPECT_TRUE(engine.log().contains(QStringLiteral("Opção não autorizada!")));
    EXPECT_FALSE(engine.runRestore(sel));
    EXPECT_TRUE(engine.log().contains(QStringLiteral("Opção não autorizada!")));
    EXPECT_EQ(asked, QList<int>({kRightBackup, kRightRestore}));
    EXPECT_TRUE(folderEntries(inst.dest).isEmpty());
    EXPECT_TRUE(inst.calls.isEmpty());
}

struct PathCase {
    const char* what;
    BackupCompany company;
    bool serverComum;
    const char* mainDBServer;
    const char* expected; // "<dir>" stands for the database folder
};

TEST(Backups, CompanyPathFollowsTheServerSettings) {
    TempDir dir;
    const QString abc = dir.file(QStringLiteral("ABC.FDB"));
    // The files hold a single x: the path rules look for a file's existence and don't open it as a
    // database.
    kvtest::writeFile(abc, "x");
    kvtest::writeFile(dir.file(QStringLiteral("NOVA.fdb")), "x");
    // With serverComum off, the company's own server decides, compared without regard to case:
    // este matches ESTE. With it on, mainDBServer decides, an empty one counting as this computer,
    // and just the file name is kept from the location: C:\dados\ABC.FDB becomes ABC.FDB in the
    // database folder, although the company's server is OUTRO. Without a location the name plus
    // .fdb is tried there, so NOVA is found while ABC, stored as ABC.FDB, isn't.
    const PathCase cases[] = {
        {"local file", {1, "ABC", abc, 0, {}}, false, "", "<dir>/ABC.FDB"},
        {"remote server elsewhere", {1, "ABC", abc, 1, "OUTRO"}, false, "", "! Ficheiro inacessível !"},
        {"remote server is this computer", {1, "ABC", abc, 1, "este"}, false, "", "<dir>/ABC.FDB"},
        {"missing file", {1, "X", dir.file("X.FDB"), 0, {}}, false, "", "! Ficheiro inacessível !"},
        {"no location: database folder", {1, "NOVA", {}, 0, {}}, false, "", "<dir>/NOVA.fdb"},
        {"no location, other case on disk", {1, "ABC", {}, 0, {}}, false, "", "! Ficheiro inacessível !"},
        {"no location, name names no file", {1, "a/b", {}, 0, {}}, false, "", "! Ficheiro inacessível !"},
        {"common server elsewhere", {1, "ABC", abc, 0, {}}, true, "SERVIDOR", "! Ficheiro inacessível !"},
        {"common server here, windows path",
         {1, "ABC", "C:\\dados\\ABC.FDB", 1, "OUTRO"},
         true,
         "Este",
         "<dir>/ABC.FDB"},
        {"common server without name", {1, "ABC", "D:\\x\\ABC.FDB", 0, {}}, true, "", "<dir>/ABC.FDB"},
    };
    for (const PathCase& c : cases) {
        BackupPathRules rules;
        rules.computerName = QStringLiteral("ESTE");
        rules.serverComum = c.serverComum;
        rules.mainDBServer = QString::fromUtf8(c.mainDBServer);
        rules.mainDBDir = dir.path() + QLatin1Char('/');
        const QString expected = QString::fromUtf8(c.expected).replace(QLatin1String("<dir>"), dir.path());
        EXPECT_EQ(BackupCompanyPath(c.company, rules), expected) << c.what;
    }
    // The folders of a Windows path are cut off too, even where the backslash is an ordinary
    // character in file names.
    EXPECT_EQ(BackupCompanyBaseName(QStringLiteral("/dados/ABC.FDB")), "ABC.FDB");
    EXPECT_EQ(BackupCompanyBaseName(QStringLiteral("C:\\dados\\ABC.FDB")), "ABC.FDB");
}

// Another attachment has committed rows, holds uncommitted ones and commits more
// while the file is being read: the copy holds exactly what was committed first.
TEST(Backups, LiveDatabaseCopyRestoresToAValidDatabase) {
    TempDir dir;
    const QString file = makeDatabase(dir.file(QStringLiteral("viva.fdb")));
    db::Database writer;
    writer.attach(kvtest::localParams(file));
    insertRows(writer, 1, 3000);
    // Stays open during the copy with one uncommitted row, ID -1, which mustn't turn up in the
    // restored file.
    db::Transaction pending(writer);
    {
        db::Query q(pending, QStringLiteral("INSERT INTO T (ID, S) VALUES (-1, 'por confirmar')"));
        q.execute();
    }

    const QString archive = dir.file(QStringLiteral("viva.fdb_201103151430.7z"));
    int calls = 0;
    qint64 lastTotal = 0;
    WriteDatabaseArchive(archive, file, kvtest::localParams(file), [&](qint64 done, qint64 total) {
        // True on the second report, with the file partly read. The 500 rows are committed while
        // backup mode is on, so Firebird puts them in the delta file and leaves the file being
        // copied alone.
        if (calls++ == 1) insertRows(writer, 5000, 500); // while the file is being read
        EXPECT_LE(done, total);
        lastTotal = total;
        return true;
    });
    // More than two reports mean that reading went on after the insert, which is what makes this a
    // live copy.
    EXPECT_GT(calls, 2) << "the file should take several chunks";
    EXPECT_EQ(lastTotal, QFileInfo(file).size());
    EXPECT_EQ(backupState(writer), 0) << "backup mode ended";
    pending.rollback();
    writer.detach();
    EXPECT_EQ(rowCount(file), 3500);

    // This folder isn't made beforehand, and the file in it takes its name from the entry,
    // viva.fdb, not from the archive's longer name.
    const QString target = dir.file(QStringLiteral("reposta"));
    RestoreOptions options;
    options.databases = true;
    const QStringList restored = RestoreArchive(archive, target, options);
    ASSERT_EQ(restored, QStringList({QDir(target).filePath(QStringLiteral("viva.fdb"))}));
    EXPECT_EQ(folderEntries(target), QStringList({"viva.fdb"}));
    // A full validation by gfix is silent when it finds no errors, so the output has to be empty
    // as well as the exit code 0.
    const RunResult check =
        run(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                     QStringLiteral("SYSDBA"), restored.first()});
    EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
    EXPECT_TRUE(check.output.trimmed().isEmpty()) << check.output.toStdString();
    // Neither the uncommitted row nor the 500 later ones: 3000 is the state when backup mode
    // began.
    EXPECT_EQ(rowCount(restored.first()), 3000);
}

TEST(Backups, CancelledCopyLeavesNoArchiveAndEndsBackupMode) {
    TempDir dir;
    const QString file = makeDatabase(dir.file(QStringLiteral("base.fdb")));
    const QString dest = dir.file(QStringLiteral("copias"));
    QDir().mkpath(dest);
    db::Database own;
    own.attach(kvtest::localParams(file));
    int calls = 0;
    // The first two reports answer true and the third false, so the copy is broken off partway and
    // not before it starts.
    EXPECT_THROW(WriteDatabaseArchive(QDir(dest).filePath(QStringLiteral("base.7z")), file,
                                      kvtest::localParams(file), [&](qint64, qint64) { return ++calls < 3; }),
                 BackupCancelled);
    EXPECT_TRUE(folderEntries(dest).isEmpty());
    EXPECT_EQ(backupState(own), 0);
    // Ending backup mode merges the delta back and deletes it; one still there would mean that
    // step was left undone.
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".delta")));
}

// A crash between BEGIN and END BACKUP leaves the mode on, and every later copy would
// fail: the next backup ends it and says so, but never ends a copy running now.
TEST(Backups, BackupModeLeftByACrashIsEndedByTheNextBackup) {
    Installation inst;
    {
        db::Database d;
        d.attach(kvtest::localParams(inst.general));
        kvtest::SystemFixture::exec(d, QStringLiteral("ALTER DATABASE BEGIN BACKUP;"));
        insertRows(d, 1, 10); // into the delta file
        // Confirms the setup. The mode is a state of the file and outlasts the attachment that set
        // it, which the rest of the test depends on.
        ASSERT_EQ(backupState(d), 1);
    } // the crash: nothing ends it
    BackupsEngine engine(inst.context());
    BackupsSelection selection;
    selection.general = true;
    engine.runBackup(selection, inst.dest);
    EXPECT_TRUE(engine.log().contains(BackupModeEndedText(inst.general)))
        << engine.log().join('\n').toStdString();
    EXPECT_EQ(folderEntries(inst.dest).size(), 1) << engine.log().join('\n').toStdString();
    // The ten rows written to the delta are back in the main file, so ending the mode lost no
    // data.
    EXPECT_EQ(rowCount(inst.general), 10);
    EXPECT_FALSE(QFileInfo::exists(inst.general + QStringLiteral(".delta")));
    engine.runBackup(selection, inst.dest); // nothing left to end
    EXPECT_FALSE(engine.log().contains(BackupModeEndedText(inst.general)));

    db::Database other;
    other.attach(kvtest::localParams(inst.general));
    bool checked = false;
    WriteDatabaseArchive(inst.dir.file(QStringLiteral("agora.7z")), inst.general,
                         kvtest::localParams(inst.general), [&](qint64, qint64) {
                             if (!checked) {
                                 checked = true;
                                 // The state reads 1 whether a copy is running or was cut short by
                                 // a crash, so the function has to tell the two apart and leave
                                 // this one on. A second copy of the same file is refused
                                 // meanwhile, and the first goes on.
                                 EXPECT_FALSE(EndAbandonedBackupMode(other, inst.general));
                                 EXPECT_EQ(backupState(other), 1);
                                 EXPECT_THROW(WriteDatabaseArchive(inst.dir.file(QStringLiteral("outra.7z")),
                                                                   inst.general,
                                                                   kvtest::localParams(inst.general)),
                                              BackupError);
                             }
                             return true;
                         });
    EXPECT_TRUE(checked);
    EXPECT_EQ(backupState(other), 0);
    EXPECT_FALSE(EndAbandonedBackupMode(other, inst.general)); // nothing to end
}

// The attachment would start backup mode in b.fdb while the bytes came from a.fdb, which could
// then change during the read. The mismatch is refused and no archive is left.
TEST(Backups, AttachmentToAnotherFileIsRefused) {
    TempDir dir;
    const QString file = makeDatabase(dir.file(QStringLiteral("a.fdb")));
    const QString other = makeDatabase(dir.file(QStringLiteral("b.fdb")));
    try {
        WriteDatabaseArchive(dir.file(QStringLiteral("a.7z")), file, kvtest::localParams(other));
        FAIL() << "a copy outside backup mode was taken";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não corresponde"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("a.7z"))));
}

// GoogleTest makes a new object per test, so the folder and the list of questions start empty.
// Source and target are both called empresa.fdb, in different folders, so a restore into destino
// meets the file that is already there.
class RestoreTest : public ::testing::Test {
protected:
    // An archive of a database with `rows` rows, named empresa.fdb inside.
    QString databaseArchive(int rows) {
        QDir().mkpath(dir.file(QStringLiteral("origem")));
        const QString file = makeDatabase(dir.file(QStringLiteral("origem/empresa.fdb")));
        {
            db::Database d;
            d.attach(kvtest::localParams(file));
            insertRows(d, 1, rows);
        }
        const QString archive = dir.file(QStringLiteral("empresa.7z"));
        WriteDatabaseArchive(archive, file, kvtest::localParams(file));
        return archive;
    }
    // The target: an existing database with one row.
    QString existingTarget() {
        QDir().mkpath(dir.file(QStringLiteral("destino")));
        const QString target = makeDatabase(dir.file(QStringLiteral("destino/empresa.fdb")));
        db::Database d;
        d.attach(kvtest::localParams(target));
        // One row marks the untouched target; the archives hold 2 rows or more, so rowCount tells
        // which file is in place. The attachment closes on return, leaving the target free.
        insertRows(d, 1, 1);
        return target;
    }
    RestoreOptions options(bool answer) {
        RestoreOptions o;
        o.databases = true;
        o.confirmOverwrite = [this, answer](const QString& question) {
            questions << question;
            return answer;
        };
        return o;
    }
    TempDir dir;
    QStringList questions;
};

// Three tries on one target. In use, it is refused before any question; answered no, the restore
// throws and the one row stays; answered yes, the ten rows replace it and no other file remains in
// the folder.
TEST_F(RestoreTest, AsksBeforeReplacingAndRefusesATargetInUse) {
    const QString archive = databaseArchive(10);
    const QString target = existingTarget();
    const QString destDir = QFileInfo(target).path();
    {
        db::Database user;
        user.attach(kvtest::localParams(target));
        EXPECT_THROW(RestoreArchive(archive, destDir, options(true)), BackupError);
        EXPECT_TRUE(questions.isEmpty()) << "refused before asking";
    }
    EXPECT_EQ(rowCount(target), 1);

    EXPECT_THROW(RestoreArchive(archive, destDir, options(false)), BackupError);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(target)) << questions.first().toStdString();
    EXPECT_EQ(rowCount(target), 1);

    EXPECT_EQ(RestoreArchive(archive, destDir, options(true)), QStringList({target}));
    EXPECT_EQ(rowCount(target), 10);
    EXPECT_EQ(folderEntries(destDir), QStringList({"empresa.fdb"}));
}

// The holder here is another process, so the refusal can't rest on what this program knows of its
// own attachments.
TEST_F(RestoreTest, RefusesATargetHeldByAnotherProgram) {
    const QString archive = databaseArchive(2);
    const QString target = existingTarget();
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), target});
    if (!isql.waitForStarted()) GTEST_SKIP() << "isql-fb is not installed";
    isql.write("SELECT 'LIGADO' FROM RDB$DATABASE;\n");
    // Once LIGADO comes back, isql has surely attached; restoring before that could find the file
    // free. If isql exits instead, the wait ends and the assertion below fails.
    QByteArray seen;
    while (!seen.contains("LIGADO") && isql.waitForReadyRead(-1)) seen += isql.readAll();
    ASSERT_TRUE(seen.contains("LIGADO")) << seen.constData();

    try {
        RestoreArchive(archive, QFileInfo(target).path(), options(true));
        ADD_FAILURE() << "restored over a database another program holds";
    } catch (const BackupError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("usada"))) << e.message().toStdString();
    }
    // The end of its input makes isql leave, and waiting for it releases the database before the
    // rows are counted.
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    EXPECT_EQ(rowCount(target), 1);
}

TEST_F(RestoreTest, ReplacesABrokenDatabaseNobodyHolds) {
    const QString archive = databaseArchive(4);
    QDir().mkpath(dir.file(QStringLiteral("destino")));
    const QString target = dir.file(QStringLiteral("destino/empresa.fdb"));
    // Firebird can't attach 40000 bytes of z, so a failed attach alone mustn't be taken for a
    // database in use. The question is still asked, since a file is about to be replaced.
    kvtest::writeFile(target, QByteArray(40000, 'z'));
    EXPECT_EQ(RestoreArchive(archive, QFileInfo(target).path(), options(true)), QStringList({target}));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(rowCount(target), 4);
}

TEST_F(RestoreTest, DamagedArchiveLeavesTheTargetUntouched) {
    const QString archive = databaseArchive(2000);
    const QByteArray whole = kvtest::readFile(archive);
    const QString target = existingTarget();
    const QString destDir = QFileInfo(target).path();
    // A 7z file has its index at the end, so both cuts take it away or break it, even the one of
    // ten bytes. In each case the target keeps its one row and the folder holds no partly written
    // file.
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"truncated to half", whole.left(whole.size() / 2)},
        {"cut before the end", whole.left(whole.size() - 10)},
        {"bytes changed in the data",
         [&] {
             QByteArray d = whole;
             // Inverts 32 bytes starting 64 past the first third. Inverting changes a byte
             // whatever its value, while the length and the index at the end stay as they were, so
             // this damage shows when the data is unpacked.
             for (int i = 64; i < 96; ++i) d[d.size() / 3 + i] = char(~d[d.size() / 3 + i]);
             return d;
         }()},
        {"not an archive", QByteArray("isto não é um arquivo 7z")},
    };
    for (const auto& c : cases) {
        const QString damaged = dir.file(QStringLiteral("danificado.7z"));
        kvtest::writeFile(damaged, c.data);
        EXPECT_THROW(RestoreArchive(damaged, destDir, options(true)), BackupError) << c.what;
        EXPECT_EQ(rowCount(target), 1) << c.what;
        EXPECT_EQ(folderEntries(destDir), QStringList({"empresa.fdb"})) << c.what << ": temporaries left";
    }
}

TEST(Backups, EntriesOutsideTheFolderAreRefused) {
    TempDir dir;
    // The target is two levels down, so ../x would land in dentro and ../../x in the temporary
    // folder itself; both folders are listed after each case, as is the target.
    const QString dest = dir.file(QStringLiteral("dentro/destino"));
    QDir().mkpath(dest);
    // An entry has to be a plain file name. A folder part is refused even when it stays inside, as
    // in sub/x, and so are the Windows forms ..\x and C:x. The last two have plain names and fail
    // for being a link and a folder.
    const QList<QPair<QString, mode_t>> cases = {
        {QStringLiteral("../x"), AE_IFREG},        {QStringLiteral("../../x"), AE_IFREG},
        {dir.file(QStringLiteral("x")), AE_IFREG}, {QStringLiteral("sub/x"), AE_IFREG},
        {QStringLiteral("..\\x"), AE_IFREG},       {QStringLiteral("C:x"), AE_IFREG},
        {QStringLiteral(".."), AE_IFREG},          {QStringLiteral("x"), AE_IFLNK},
        {QStringLiteral("pasta"), AE_IFDIR},
    };
    for (const auto& [name, type] : cases) {
        const QString archive = dir.file(QStringLiteral("mau.7z"));
        QFile::remove(archive);
        // A good entry goes first. The folder must still be empty afterwards, so entries can't be
        // put in place one by one while later ones are still unchecked.
        writeRawArchive(archive, {{QStringLiteral("bom.txt"), AE_IFREG}, {name, type}});
        RestoreOptions options;
        options.confirmOverwrite = [](const QString&) { return true; };
        EXPECT_THROW(RestoreArchive(archive, dest, options), BackupError) << name.toStdString();
        EXPECT_TRUE(folderEntries(dest).isEmpty()) << name.toStdString();
        EXPECT_EQ(folderEntries(dir.file(QStringLiteral("dentro"))), QStringList({"destino"}))
            << name.toStdString();
        EXPECT_EQ(folderEntries(dir.path()), QStringList({"dentro", "mau.7z"})) << name.toStdString();
    }
}

TEST(Backups, NamesKeepTheirAccentsUnderACLocale) {
    TempDir dir;
    const QString file = dir.file(QStringLiteral("Orçamento.xml"));
    kvtest::writeFile(file, "<relatorio/>");
    const QString archive = dir.file(QStringLiteral("relatorios.7z"));
    // Copied into a string because the next setlocale call may overwrite the text the pointer
    // refers to.
    const std::string previous = setlocale(LC_ALL, nullptr);
    // Writing and reading both run under the C locale, where converting names through the locale
    // would lose the ç.
    setlocale(LC_ALL, "C");
    WriteBackupArchive(archive, {file});
    const QList<ArchiveEntry> entries = ReadArchiveEntries(archive);
    // Put back ahead of the assertions, so a failed one can't leave the C locale to later tests.
    setlocale(LC_ALL, previous.c_str());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("Orçamento.xml"));
    const QString tool = sevenZip();
    if (tool.isEmpty()) GTEST_SKIP() << "7z is not installed";
    QProcess p;
    p.start(tool, {QStringLiteral("l"), QStringLiteral("-slt"), archive});
    p.waitForFinished(-1);
    EXPECT_TRUE(QString::fromUtf8(p.readAll()).contains(QStringLiteral("Path = Orçamento.xml")));
}

TEST(Backups, ReportsArchiveLandsInTheReportsFolder) {
    Installation inst;
    const QByteArray templateText = "<relatorio>fatura</relatorio>";
    kvtest::writeFile(QDir(inst.reports).filePath(QStringLiteral("Fatura.xml")), templateText);
    kvtest::writeFile(QDir(inst.reports).filePath(QStringLiteral("Orçamento.xml")), "<relatorio/>");
    // The subfolder isn't backed up: the archive lists the two templates alone. After the restore
    // it is still there, so the folder is added to, not replaced.
    QDir(inst.reports).mkpath(QStringLiteral("antigos"));
    kvtest::writeFile(QDir(inst.reports).filePath(QStringLiteral("antigos/velho.xml")), "x");

    BackupsEngine engine(inst.context());
    BackupsSelection sel;
    sel.reports = true;
    engine.runBackup(sel, inst.dest);
    const QString archive = QDir(inst.dest).filePath(QStringLiteral("relatorios_201103151430.7z"));
    EXPECT_EQ(engine.log().mid(2, 3), QStringList({"Pasta de Relatórios: " + inst.reports, "",
                                                   "A comprimir ficheiros para " + archive + "."}));
    QStringList names;
    for (const ArchiveEntry& e : ReadArchiveEntries(archive)) names << e.name;
    EXPECT_EQ(names, QStringList({"Fatura.xml", "Orçamento.xml"}));

    // The templates go back into the reports folder itself.
    kvtest::writeFile(QDir(inst.reports).filePath(QStringLiteral("Fatura.xml")),
                      "<relatorio>mudado</relatorio>");
    QFile::remove(QDir(inst.reports).filePath(QStringLiteral("Orçamento.xml")));
    sel.reportsArchive = archive;
    EXPECT_TRUE(engine.runRestore(sel));
    EXPECT_EQ(engine.log(), QStringList({"REPOSIÇÃO DE CÓPIAS DE SEGURANÇA INICIADAS.", "",
                                         "Pasta de Relatórios: " + archive, "", "Reposto em: " + inst.reports,
                                         "", "REPOSIÇÃO DE CÓPIAS DE SEGURANÇA TERMINADAS."}));
    EXPECT_EQ(folderEntries(inst.reports), QStringList({"Fatura.xml", "Orçamento.xml", "antigos"}));
    EXPECT_EQ(kvtest::readFile(QDir(inst.reports).filePath(QStringLiteral("Fatura.xml"))), templateText);
}

TEST(Backups, RestorePutsEachDatabaseBackInItsOwnFileAroundClosedConnections) {
    Installation inst;
    const QString abc = makeDatabase(inst.dir.file(QStringLiteral("ABC.fdb")));
    BackupsContext ctx = inst.context();
    ctx.companies = [&] { return QList<BackupCompany>{{7, QStringLiteral("ABC"), abc, 0, {}}}; };
    BackupsEngine engine(ctx);
    BackupsSelection sel;
    sel.general = true;
    sel.companies = {{7, {}}};
    ASSERT_TRUE(engine.runBackup(sel, inst.dest)) << engine.log().join("\n").toStdString();
    // Rows added after the backup: the archives have none, so a count of 0 later proves that the
    // older content is back.
    for (const QString& file : {inst.general, abc}) {
        db::Database d;
        d.attach(kvtest::localParams(file));
        insertRows(d, 1, 5);
    }

    sel.generalArchive = QDir(inst.dest).filePath(QStringLiteral("kv_geral_201103151430.7z"));
    sel.companies = {{7, QDir(inst.dest).filePath(QStringLiteral("ABC.fdb_201103151430.7z"))}};
    EXPECT_TRUE(engine.runRestore(sel)) << engine.log().join("\n").toStdString();
    // The general database is closed and reopened before the company's turn comes, so the two
    // connections aren't down together.
    EXPECT_EQ(inst.calls, QStringList({"closeGeneral", "openGeneral", "closeCompany", "openCompany"}));
    EXPECT_EQ(rowCount(inst.general), 0);
    EXPECT_EQ(rowCount(abc), 0);
    EXPECT_TRUE(engine.log().contains("Reposto em: " + inst.general));
    EXPECT_TRUE(engine.log().contains("Reposto em: " + abc));
    EXPECT_EQ(folderEntries(inst.dir.path()),
              QStringList({"ABC.fdb", "copias", "kv_geral.fdb", "relatorios"}))
        << "nothing restored into another folder, no previous file left";

    // A failed object is logged, the connection still comes back, the run goes on and
    // ends as failed.
    inst.calls.clear();
    // The general archive doesn't exist, while the company's does: the same four calls are
    // expected, and one object of the two counts as failed.
    sel.generalArchive = inst.dir.file(QStringLiteral("falta.7z"));
    EXPECT_FALSE(engine.runRestore(sel));
    EXPECT_EQ(inst.calls, QStringList({"closeGeneral", "openGeneral", "closeCompany", "openCompany"}));
    EXPECT_TRUE(
        engine.log().contains("Ocorreu um erro a repor o Ficheiro de segurança: " + sel.generalArchive));
    EXPECT_EQ(engine.log().last().toStdString(),
              "REPOSIÇÃO DE CÓPIAS DE SEGURANÇA TERMINADA COM ERROS: 1 objecto(s) não reposto(s).");
}

TEST(Backups, ADatabaseGoesBackUnderItsOwnNameAndABadCopyKeepsThePreviousFile) {
    TempDir dir;
    const QString source = makeDatabase(dir.file(QStringLiteral("EMPRESA.FDB")));
    {
        db::Database d;
        d.attach(kvtest::localParams(source));
        insertRows(d, 1, 3);
    }
    const QString archive = dir.file(QStringLiteral("EMPRESA.FDB_201103151430.7z"));
    WriteDatabaseArchive(archive, source, kvtest::localParams(source));
    // Differs from the source in letter case, which makes two files on a case-sensitive system.
    // The path given decides the name of the result, not the entry EMPRESA.FDB in the archive.
    const QString target = makeDatabase(dir.file(QStringLiteral("Empresa.fdb")));
    RestoreOptions options;
    options.databases = true;
    options.confirmOverwrite = [](const QString&) { return true; };
    RestoreDatabaseFile(archive, target, options);
    EXPECT_EQ(rowCount(target), 3);

    const QString notADatabase = dir.file(QStringLiteral("nada.7z"));
    // The archive made from this can be unpacked, but its content is no database, so the content
    // has to be checked before the target is given up.
    kvtest::writeFile(dir.file(QStringLiteral("nada.fdb")), QByteArray(40000, 'z'));
    WriteBackupArchive(notADatabase, {dir.file(QStringLiteral("nada.fdb"))});
    EXPECT_THROW(RestoreDatabaseFile(notADatabase, target, options), BackupError);
    EXPECT_EQ(rowCount(target), 3);
    const QString twoFiles = dir.file(QStringLiteral("dois.7z"));
    // Two entries leave open which one is meant, so the archive is refused although source is a
    // working database.
    WriteBackupArchive(twoFiles, {dir.file(QStringLiteral("nada.fdb")), source});
    EXPECT_THROW(RestoreDatabaseFile(twoFiles, target, options), BackupError);
    EXPECT_EQ(rowCount(target), 3);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"EMPRESA.FDB", "EMPRESA.FDB_201103151430.7z",
                                                      "Empresa.fdb", "dois.7z", "nada.7z", "nada.fdb"}));
}

// Rows per table of a database's own tables.
QMap<QString, int> rowsPerTable(db::Database& d) {
    QStringList tables;
    {
        db::Transaction tr(d, db::TransactionOptions::reading());
        // Views have a definition in RDB$VIEW_BLR and are left out along with the system tables.
        // TRIM takes off the padding of the fixed-length name, which would otherwise end up inside
        // the quotes below.
        db::Query q(tr, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                       "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL"));
        q.execute();
        while (q.next()) tables << q.value(0).toString();
    }
    // A map, so that two states of a database compare with one ==, missing and extra tables
    // included.
    QMap<QString, int> out;
    db::Transaction tr(d, db::TransactionOptions::reading());
    for (const QString& t : tables) {
        db::Query q(tr, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t)); // names from the schema
        q.execute();
        out.insert(t, q.next() ? q.value(0).toInt() : -1);
    }
    return out;
}

// The installation a first run makes, run by the data module: its first company is
// backed up, changed and restored, with the program's connections open throughout.
TEST(Backups, FirstRunRoundTripGivesBackEveryRow) {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    kvtest::writeSettings(home, sys);
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("INSERT INTO TAB_SERIES (ID, SERIE_ID, DESIGNACAO) VALUES (901, 'ZZ', 'Cópia');"
                       "INSERT INTO TAB_UNIDADES (ID, UN_ID, DESIGNACAO) VALUES (901, 'CX', 'Caixa');"));
    kvtest::SystemFixture::exec(
        sys.general(), QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO) VALUES ('ZZZ', 'Cópia');"));
    // The fixture's own attachments have to go: a restore refuses a file in use, and the program
    // closes just its own connections.
    sys.company().detach();
    sys.general().detach();
    QStringList boxes;
    // Message boxes are collected and answered yes instead of shown; the last check of the test
    // wants none.
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        boxes << text;
        return int(kv::AnswerYes);
    });
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, home.path())) << boxes.join(" | ").toStdString();
    ASSERT_TRUE(dm.InitEmpresa(kvtest::SystemFixture::companyName())) << boxes.join(" | ").toStdString();
    const QMap<QString, int> company = rowsPerTable(dm.WorkDatabase());
    const QMap<QString, int> general = rowsPerTable(dm.MainDatabase());
    // A table that is empty or missing would make the product 0, so the comparison at the end is
    // sure to cover real rows.
    ASSERT_EQ(company.value("TAB_SERIES") * company.value("TAB_UNIDADES") * general.value("MOEDAS") > 0,
              true);

    // The context comes from the data module with its own connection callbacks. Just the rights,
    // the question and the clock are replaced, so the restore closes and reopens the real
    // connections.
    BackupsContext ctx = BackupsContextOf(dm);
    ctx.allowed = [](int) { return true; };
    ctx.confirm = [](const QString&) { return true; };
    ctx.now = [] { return kClock; };
    EXPECT_EQ(ctx.backupsDir, home.path() + QStringLiteral("/copias"));
    const QList<BackupCompany> companies = ctx.companies();
    ASSERT_EQ(companies.size(), 1);
    BackupsEngine engine(ctx);
    BackupsSelection sel;
    sel.general = true;
    sel.companies = {{companies[0].empresaId, {}}};
    ASSERT_TRUE(engine.runBackup(sel, ctx.backupsDir)) << engine.log().join("\n").toStdString();
    const QString companyArchive =
        QDir(ctx.backupsDir).filePath(QStringLiteral("Empresa.fdb_201103151430.7z"));
    ASSERT_TRUE(QFileInfo::exists(companyArchive)) << engine.log().join("\n").toStdString();

    // Counts are compared later, not contents. TAB_UNIDADES loses one row and gains another, so it
    // still agrees; TAB_SERIES ends one short, and so does MOEDAS below. The restore has to undo
    // those two differences for the maps to match.
    kvtest::SystemFixture::exec(
        dm.WorkDatabase(),
        QStringLiteral("DELETE FROM TAB_SERIES WHERE ID = 901; DELETE FROM TAB_UNIDADES WHERE ID = 901;"
                       "INSERT INTO TAB_UNIDADES (ID, UN_ID) VALUES (902, 'NOVA');"));
    kvtest::SystemFixture::exec(dm.MainDatabase(),
                                QStringLiteral("DELETE FROM MOEDAS WHERE MOEDA_ID = 'ZZZ';"));

    sel.generalArchive = QDir(ctx.backupsDir).filePath(QStringLiteral("kv_geral_201103151430.7z"));
    sel.companies = {{companies[0].empresaId, companyArchive}};
    EXPECT_TRUE(engine.runRestore(sel)) << engine.log().join("\n").toStdString();
    EXPECT_TRUE(engine.log().contains(QStringLiteral("Reposto em: ") + sys.companyFile()))
        << engine.log().join("\n").toStdString();
    ASSERT_TRUE(dm.WorkConnected());
    EXPECT_EQ(rowsPerTable(dm.WorkDatabase()), company);
    EXPECT_EQ(rowsPerTable(dm.MainDatabase()), general);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

TEST(Backups, ErrorOutsideAnObjectReopensAndIsPassedOn) {
    Installation inst;
    BackupsContext ctx = inst.context();
    ctx.companies = []() -> QList<BackupCompany> {
        throw db::DbError(db::ErrorKind::LostConnect, "sem ligação");
    };
    BackupsEngine engine(ctx);
    BackupsSelection sel;
    sel.companies = {{1, QStringLiteral("x.7z")}};
    // A restore reads the company list before its first log line, so the log stays empty. A backup
    // has started its log by then: it writes the closing line, counting the ticked company as not
    // copied, and passes the same error on.
    EXPECT_THROW(engine.runRestore(sel), db::DbError);
    EXPECT_TRUE(engine.log().isEmpty()) << "read before the run starts";
    EXPECT_THROW(engine.runBackup(sel, inst.dest), db::DbError);
    EXPECT_EQ(engine.log().last().toStdString(),
              "CÓPIAS DE SEGURANÇA TERMINADAS COM ERROS: 1 objecto(s) sem cópia.");

    // The connection cannot come back after a restore: the closing line, then the error.
    sel = {};
    sel.reports = true;
    sel.reportsArchive = inst.dir.file(QStringLiteral("falta.7z"));
    sel.general = true;
    sel.generalArchive = inst.dir.file(QStringLiteral("falta.7z"));
    ctx = inst.context();
    // Restoring the missing archive fails as one object; the reopening that throws afterwards is
    // no object's failure. The closing line is still logged, and then the error reaches the
    // caller.
    ctx.openGeneral = [] { throw db::DbError(db::ErrorKind::LostConnect, "sem ligação"); };
    BackupsEngine reopening(ctx);
    EXPECT_THROW(reopening.runRestore(sel), db::DbError);
    EXPECT_TRUE(
        reopening.log().last().startsWith(QStringLiteral("REPOSIÇÃO DE CÓPIAS DE SEGURANÇA TERMINADA")));
}

} // namespace
