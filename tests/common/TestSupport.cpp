#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace kvtest {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/kvtest-XXXXXX")) {}

kv::db::ConnectParams localParams(const QString& file, const QString& charset) {
    kv::db::ConnectParams p;
    p.database = file;
    p.charset = charset;
    return p;
}

namespace {
QTemporaryDir& templateDir() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvtemplates-XXXXXX"));
    return dir;
}
} // namespace

QString templateCopy(const QString& key, const QString& targetFile, const std::function<void(const QString&)>& build) {
    static QHash<QString, QString> built;
    QString tpl = built.value(key);
    if (tpl.isEmpty()) {
        tpl = templateDir().filePath(key + QStringLiteral(".fdb"));
        build(tpl);
        built.insert(key, tpl);
    }
    QFile::remove(targetFile);
    if (!QFile::copy(tpl, targetFile)) throw std::runtime_error("cannot copy template database");
    QFile::setPermissions(targetFile, QFile::ReadOwner | QFile::WriteOwner);
    return targetFile;
}

ScratchDatabase::ScratchDatabase(const QString& charset) : m_file(m_dir.file(QStringLiteral("scratch.fdb"))) {
    templateCopy(QStringLiteral("empty_") + charset, m_file, [&](const QString& path) {
        kv::db::Database d;
        d.create(localParams(path, charset));
        d.detach();
    });
    m_db = std::make_unique<kv::db::Database>();
    m_db->attach(localParams(m_file, charset));
}

namespace {
// The first run of the program in a folder of its own, once per test program.
const QString& installationTemplate() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvinstall-XXXXXX"));
    static const bool built = [] {
        kv::DbLocation loc;
        loc.folder = dir.path();
        kv::DBSetup(loc, QStringLiteral(KV_TEST_DB_DIR)).Prepare();
        return true;
    }();
    (void)built;
    static const QString path = dir.path();
    return path;
}

QString copyFromInstallation(const QString& name, const QString& target) {
    return templateCopy(QStringLiteral("install_") + name, target, [&](const QString& tpl) {
        if (!QFile::copy(installationTemplate() + QLatin1Char('/') + name, tpl))
            throw std::runtime_error("cannot copy the installation template");
    });
}
} // namespace

SystemFixture::SystemFixture() : m_folder(m_dir.path()) {
    copyFromInstallation(kv::kGeneralDatabaseName, generalFile());
    copyFromInstallation(kv::kSystemDatabaseName, systemFile());
    copyFromInstallation(companyName() + QStringLiteral(".fdb"), companyFile());
    m_general = std::make_unique<kv::db::Database>();
    m_general->attach(localParams(generalFile()));
    m_system = std::make_unique<kv::db::Database>();
    m_system->attach(localParams(systemFile()));
    m_company = std::make_unique<kv::db::Database>();
    m_company->attach(localParams(companyFile()));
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

void ScratchDatabase::exec(const QString& script) {
    kv::db::Transaction tr(*m_db);
    kv::db::ScriptRunner runner(tr);
    runner.run(script);
    tr.commit();
}

} // namespace kvtest
