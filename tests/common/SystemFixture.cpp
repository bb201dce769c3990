#include "SystemFixture.h"
#include "DatabaseCopy.h"
#include "SharedInstallation.h"

#include "core/common/engine/SchemaNames.h"
#include "core/session/engine/DBUpgrade.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <functional>

namespace kvtest {

namespace {
// The tests' company starts without the document types, series, warehouse and final consumer a
// new company gets: each test makes the ones it needs, with the keys it expects. It names its
// issuer, as a company that signs documents must (a test of the refusal empties it).
const QString kStripReadySet = QStringLiteral("DELETE FROM TAB_TIPODOC_SERIES;\n"
                                              "DELETE FROM TAB_TIPODOC;\n"
                                              "DELETE FROM CLIENTES;\n"
                                              "UPDATE TAB_GERAL SET SERIE_ID = NULL;\n"
                                              "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Empresa', "
                                              "EMPRESA_NIF = '599999993' WHERE FILIAL = '';\n"
                                              "DELETE FROM TAB_SERIES;\n"
                                              "DELETE FROM TAB_ARMAZENS;\n"
                                              "SET GENERATOR GEN_CLIENTES_ID TO 0;\n"
                                              "SET GENERATOR GEN_TAB_TIPODOC_ID TO 0;\n"
                                              "SET GENERATOR GEN_TAB_TIPODOC_SERIES_ID TO 0;\n"
                                              "SET GENERATOR GEN_TAB_SERIES_ID TO 0;\n");

// A digest of the SQL files under the folders, with the libraries that hold the set-up
// code: what a template made from them depends on.
QString templateKey(const QStringList& folders, const QByteArray& extra) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& folder : folders) {
        const QDir root(folder);
        QDirIterator it(root.path(), {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        files.sort();
        for (const QString& f : files) {
            QFile file(f);
            if (!file.open(QIODevice::ReadOnly)) continue;
            hash.addData(root.relativeFilePath(f).toUtf8());
            hash.addData(file.readAll());
        }
    }
    hash.addData(extra);
    for (const char* library : {KV_SETUP_LIBRARIES}) {
        const QFileInfo code(QString::fromLocal8Bit(library));
        hash.addData(code.absoluteFilePath().toUtf8());
        hash.addData(QByteArray::number(code.lastModified().toMSecsSinceEpoch()));
        hash.addData(QByteArray::number(code.size()));
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

void stripReadySet(const QString& companyFile) {
    kv::db::Database company;
    company.attach(localParams(companyFile));
    SystemFixture::exec(company, kStripReadySet);
    company.detach();
}

// A folder of template databases shared by every test program of a build. ctest starts
// a process per test, so the folder is kept on disk between them, keyed by what made
// it; a process that finds none builds one aside and moves it into place, while the
// others that need it meanwhile wait for it instead of building their own. `build`
// makes the databases in the folder it is given; `last` names the one it makes last.
QString sharedTemplates(const QString& kind, const QString& key, const QString& last,
                        const std::function<void(const QString&)>& build) {
    const QString cache = QDir::tempPath() + QLatin1Char('/') + kind;
    const QString ready = cache + QLatin1Char('/') + key;
    const auto isReady = [&] { return QFileInfo(ready + QLatin1Char('/') + last).exists(); };
    if (isReady()) return ready;
    QDir().mkpath(cache);
    QLockFile lock(cache + QLatin1Char('/') + key + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // stale only when its process is gone
    if (!lock.lock()) throw std::runtime_error("cannot lock the test templates");
    if (isReady()) return ready;
    // Templates of older builds go, unless another program may still be using one.
    const QFileInfoList old = QDir(cache).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& d : old)
        if (d.fileName() != key && d.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QDir(d.absoluteFilePath()).removeRecursively();
    QTemporaryDir building(cache + QLatin1Char('/') + key + QStringLiteral(".tmp-XXXXXX"));
    build(building.path());
    for (const QFileInfo& f : QDir(building.path()).entryInfoList({QStringLiteral("*.fdb")}, QDir::Files))
        prepareTemplate(f.absoluteFilePath());
    if (QDir().rename(building.path(), ready)) building.setAutoRemove(false);
    if (!isReady()) throw std::runtime_error("cannot keep the test templates");
    return ready;
}

// The program's first run in a folder of its own.
const QString& installationTemplate() {
    static const QString path = sharedTemplates(
        QStringLiteral("kvtest-installations"),
        templateKey({QStringLiteral(KV_TEST_DB_DIR)}, kStripReadySet.toUtf8() + "sparse templates"),
        kv::kSystemDatabaseName, [](const QString& folder) {
            kv::DbLocation loc;
            loc.folder = folder;
            kv::DBSetup(loc, QStringLiteral(KV_TEST_DB_DIR)).Prepare();
            stripReadySet(
                kv::companyDatabase(loc, kv::CompanyRow{kv::kFirstCompanyName, {}, 0, {}}).fileName);
        });
    return path;
}

const QString kFormerCompanyScripts =
    QStringLiteral(KV_TEST_DB_DIR "/../tests/masterdata/fixtures/company-2026-12-14_B");

// A company of the former version as its scripts made it, and the same taken through
// every upgrade script of db/.
const QString& formerCompanyTemplates() {
    static const QString path = sharedTemplates(
        QStringLiteral("kvtest-former-companies"),
        templateKey({kFormerCompanyScripts, QStringLiteral(KV_TEST_DB_DIR "/updates/company")}, "former"),
        QStringLiteral("actualizada.fdb"), [](const QString& folder) {
            const QString made = folder + QStringLiteral("/antiga.fdb");
            kv::createDatabaseFromScript(localParams(made), kv::readSqlFolder(kFormerCompanyScripts));
            const QString upgraded = folder + QStringLiteral("/actualizada.fdb.tmp");
            copyDatabaseFile(made, upgraded);
            {
                kv::db::Database db;
                db.attach(localParams(upgraded));
                kv::TDBUpgrade up;
                if (!up.Execute(db, kv::readUpdateFolder(QStringLiteral(KV_TEST_DB_DIR "/updates/company"))))
                    throw std::runtime_error("the former company does not upgrade: " +
                                             up.lastError()->message().toStdString());
                db.detach();
            }
            if (!QFile::rename(upgraded, folder + QStringLiteral("/actualizada.fdb")))
                throw std::runtime_error("cannot keep the upgraded former company");
        });
    return path;
}

void copyFromInstallation(const QString& name, const QString& target) {
    copyFileWithHoles(installationTemplate() + QLatin1Char('/') + name, target);
}
} // namespace

void formerCompany(const QString& file, bool upgraded) {
    copyFileWithHoles(formerCompanyTemplates() +
                          (upgraded ? QStringLiteral("/actualizada.fdb") : QStringLiteral("/antiga.fdb")),
                      file);
}

SystemFixture::SystemFixture() : m_folder(m_dir.path()) {
    copyFromInstallation(kv::kGeneralDatabaseName, generalFile());
    copyFromInstallation(kv::kSystemDatabaseName, systemFile());
    copyFromInstallation(companyName() + QStringLiteral(".fdb"), companyFile());
}

kv::db::Database& SystemFixture::attached(std::unique_ptr<kv::db::Database>& db, const QString& file) {
    if (!db) {
        auto fresh = std::make_unique<kv::db::Database>();
        fresh->attach(localParams(file));
        db = std::move(fresh);
    }
    return *db;
}

SystemFixture::~SystemFixture() = default;

kv::DbLocation SystemFixture::location() const {
    kv::DbLocation loc;
    loc.folder = m_folder;
    return loc;
}

QString SystemFixture::generalFile() const {
    return location().generalFile();
}

QString SystemFixture::systemFile() const {
    return location().systemFile();
}

QString SystemFixture::companyFile() const {
    return kv::companyDatabase(location(), kv::CompanyRow{companyName(), {}, 0, {}}).fileName;
}

void SystemFixture::exec(kv::db::Database& db, const QString& script) {
    kv::db::Transaction tr(db);
    kv::db::ScriptRunner runner(tr);
    runner.run(script);
    tr.commit();
}

void writeSettings(const TempDir& home, const SystemFixture& sys, const QString& extraLines) {
    QFile ini(home.file(QStringLiteral("Kelvamar.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write Kelvamar.ini");
    // An installation told already that its own signing key certifies nothing: the
    // notice is the concern of its own tests.
    QString extra = extraLines;
    const QString certificacao = QStringLiteral("[Certificacao]\n");
    if (extra.contains(certificacao))
        extra.replace(certificacao, certificacao + QStringLiteral("Aviso_Chave_Local=1\n"));
    else
        extra += QStringLiteral("\n") + certificacao + QStringLiteral("Aviso_Chave_Local=1\n");
    ini.write(QStringLiteral("[Kelvamar]\nServer_Path=%1\n%2").arg(sys.folder(), extra).toUtf8());
}

QStringList UnpreparedStatements(SystemFixture& f, const kv::NamedSql& set, int& prepared) {
    QStringList out = set.problems();
    // "-- needs: T1, T2.COLUMN": tables (or a table's column) that later parts of the
    // program bring; until the schema has them the statement's user leaves its page out,
    // and it is not prepared here.
    static const QRegularExpression needs(QStringLiteral("--\\s*needs:\\s*([A-Z0-9_., ]+)"));
    for (const QString& name : set.names()) {
        if (const QRegularExpressionMatch m = needs.match(set(name)); m.hasMatch()) {
            kv::db::Transaction tr(f.company(), kv::db::TransactionOptions::reading());
            bool todas = true;
            for (const QString& t : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const QStringList partes = t.trimmed().split(QLatin1Char('.'));
                todas = todas && kv::RelationHasFields(tr, partes[0], partes.mid(1));
            }
            if (!todas) continue;
        }
        QStringList errors;
        bool ok = false;
        for (kv::db::Database* db : {&f.company(), &f.general(), &f.system()}) {
            kv::db::Transaction tr(*db, kv::db::TransactionOptions::reading());
            try {
                kv::db::Query q(tr, kv::expandMacros(set(name), {}));
                q.prepare();
                ok = true;
                break;
            } catch (const kv::db::DbError& e) {
                errors << e.message();
            }
        }
        if (ok)
            ++prepared;
        else
            out << name + QStringLiteral(": ") + errors.join(QStringLiteral(" | "));
    }
    return out;
}

namespace {
// Ends the shared installation after the last test, before the program lets the
// database client go.
struct SharedInstallationEnd : ::testing::Environment {
    std::unique_ptr<SystemFixture> installation;
    void TearDown() override { installation.reset(); }
};
} // namespace

SystemFixture& sharedInstallation() {
    static SharedInstallationEnd* end = [] {
        auto* e = new SharedInstallationEnd;
        ::testing::AddGlobalTestEnvironment(e); // owned by GoogleTest
        return e;
    }();
    if (!end->installation) end->installation = std::make_unique<SystemFixture>();
    return *end->installation;
}

} // namespace kvtest
