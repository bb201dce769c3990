/*
 * Keeps the benchmarks registered by each source file, the times of their repetitions, and the
 * databases they work on. Registration happens while static objects are initialised; the main
 * program later walks the registry through files(), hands each repetition's time to
 * recordRepetition, and a file's summary reads the medians back by the same file and benchmark
 * names. Finished databases are cached under the temporary folder for each build and kind, behind
 * a lock file, and BenchDatabase (for a company schema) and BenchInstalacao copy them into scratch
 * folders of their own. The memory helpers read and reset figures under /proc/self.
 */
#include "BenchSupport.h"

#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

namespace kvbench {

namespace {

// A function-local static exists from the first call on, whichever source file registers first.
// Map nodes do not move, so the File pointers given out by files() stay valid while entries are
// added.
std::map<std::string, File>& registry() {
    static std::map<std::string, File> files;
    return files;
}

// "…/bench/bench_docgravar.cpp" → "bench_docgravar".
std::string fileName(const char* path) {
    const std::string p(path);
    const size_t slash = p.find_last_of('/');
    const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    return base.substr(0, base.find('.'));
}

// Per benchmark, each repetition's time per iteration: by the clock, and in processor time.
std::map<std::string, std::vector<double>>& repetitionSeconds(bool cpu) {
    // Indexed by the flag: 0 holds clock times, 1 processor times.
    static std::map<std::string, std::vector<double>> seconds[2];
    return seconds[cpu];
}

// The key is put together exactly as add() builds a benchmark's full name. Times of 0.9, 0.2 and
// 0.3 sort to a median of 0.3; with 0.5 as a fourth, the middle two, 0.3 and 0.5, give 0.4. A copy
// is sorted, so the recorded order stays.
double median(bool cpu, const char* file, const char* name) {
    const auto it = repetitionSeconds(cpu).find(fileName(file) + "/" + name);
    if (it == repetitionSeconds(cpu).end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

bool smoke() {
    // Read at the first call: the files' sizes are set as the program starts.
    static const bool on = qEnvironmentVariableIntValue("KV_BENCH_SMOKE") != 0;
    return on;
}

int size(int full, int small) {
    return smoke() ? small : full;
}

benchmark::internal::Benchmark* add(const char* file, const char* name, void (*fn)(benchmark::State&)) {
    File& f = registry()[fileName(file)];
    f.name = fileName(file);
    const std::string full = f.name + "/" + name;
    // Names must be unique, as the repetition times are kept by name. Under the BENCHMARK macro
    // this throws during static initialisation, which ends the program before main.
    for (const auto& [known, b] : f.benchmarks)
        if (known == full) throw std::logic_error("benchmark registered twice: " + full);
    // The library takes ownership of the object; the registry only borrows the pointer, through
    // which main changes the iterations in a smoke run.
    auto* b = benchmark::internal::RegisterBenchmarkInternal(
        new benchmark::internal::FunctionBenchmark(full.c_str(), fn));
    f.benchmarks.emplace_back(full, b);
    return b;
}

// The result exists only to initialise a static constant in KV_BENCH_SUMMARY, which is what makes
// the call happen at program start. It may come before or after the file's benchmarks, since
// either creates the entry.
bool addSummary(const char* file, void (*summary)()) {
    registry()[fileName(file)].summary = summary;
    return true;
}

bool addCleanup(const char* file, void (*cleanup)()) {
    registry()[fileName(file)].cleanup = cleanup;
    return true;
}

std::vector<File*> files() {
    std::vector<File*> all;
    for (auto& [name, f] : registry())
        if (!f.benchmarks.empty()) all.push_back(&f);
    return all;
}

void recordRepetition(const std::string& benchmark, double seconds, double cpuSeconds) {
    repetitionSeconds(false)[benchmark].push_back(seconds);
    repetitionSeconds(true)[benchmark].push_back(cpuSeconds);
}

void failed(const char* why) {
    // Main catches this around both the benchmarks and the summary, and counts it as a failure of
    // the file.
    throw std::runtime_error(why);
}

double medianSeconds(const char* file, const char* name) {
    return median(false, file, name);
}

double medianCpuSeconds(const char* file, const char* name) {
    return median(true, file, name);
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

namespace {

// An installation's settings in `folder`: its databases in folder/dados, signing with the
// tests' throwaway key.
void writeSettings(const QString& folder) {
    const QString chave = folder + QStringLiteral("/chave.pem");
    QFile::copy(QStringLiteral(KV_DB_SOURCE_DIR "/../tests/documents/fixtures/chave-teste.pem"), chave);
    QFile::setPermissions(chave, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile ini(folder + QStringLiteral("/Kelvamar.ini"));
    ini.open(QIODevice::WriteOnly);
    // Both values go in with one arg() call, so a percent sign followed by a digit in the folder's
    // path is not taken for a placeholder. The file is closed, and so fully written, when this
    // function returns.
    ini.write(QStringLiteral("[Kelvamar]\nServer_Path=%1/dados\n[Certificacao]\nFicheiro_Chave=%2\n")
                  .arg(folder, chave)
                  .toUtf8());
}

// What the databases of a first run are made of: the SQL of db/ and the set-up code.
QString installationKey() {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir root(QStringLiteral(KV_DB_SOURCE_DIR));
    QDirIterator it(root.path(), {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    // Directory iteration has no fixed order; unsorted, the same files could give different keys.
    files.sort();
    for (const QString& f : files) {
        QFile file(f);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The relative path is hashed with the content, so renaming a script also changes the key.
        hash.addData(root.relativeFilePath(f).toUtf8());
        hash.addData(file.readAll());
    }
    // Libraries are told apart by path, modification time and size instead of by content, so a
    // rebuild leads to new databases.
    for (const char* library : {KV_SETUP_LIBRARIES}) {
        const QFileInfo code(QString::fromLocal8Bit(library));
        hash.addData(code.absoluteFilePath().toUtf8());
        hash.addData(QByteArray::number(code.lastModified().toMSecsSinceEpoch()));
        hash.addData(QByteArray::number(code.size()));
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Databases made once for the SQL and set-up code of this build and kept in the temporary
// folder, in a folder of their own per kind (`make` writes them into the folder it is given):
// the benchmarks copy them, as making them is most of a small benchmark's time.
QString cachedDatabases(const QString& kind, const std::function<void(const QString&)>& make) {
    const QString cache = QDir::tempPath() + QStringLiteral("/kvbench-databases");
    const QString name = installationKey() + QLatin1Char('-') + kind;
    const QString folder = cache + QLatin1Char('/') + name;
    // No lock is needed here: the folder gets its final name only by the rename below, so if it
    // exists it is complete.
    if (QFileInfo::exists(folder)) return folder;
    QDir().mkpath(cache);
    QLockFile lock(cache + QLatin1Char('/') + name + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // stale only when its process is gone
    if (!lock.lock()) throw std::runtime_error("cannot lock the benchmarks' databases");
    // Another program may have built it while this one waited for the lock.
    if (QFileInfo::exists(folder)) return folder;
    // Those of older builds go, unless another program may still be copying them.
    for (const QFileInfo& d : QDir(cache).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QDir(d.absoluteFilePath()).removeRecursively();
    // Built next to its destination, so that the rename stays within one file system. If `make`
    // throws, the unfinished folder is removed with this object.
    QTemporaryDir building(folder + QStringLiteral(".tmp-XXXXXX"));
    make(building.path());
    if (!QDir().rename(building.path(), folder))
        throw std::runtime_error("cannot keep the benchmarks' databases");
    building.setAutoRemove(false);
    return folder;
}

// The databases of a first run (the company's writes asynchronous).
QString installationTemplate() {
    // Worked out once per process. If the lambda throws, the static stays uninitialised and the
    // next call tries again.
    static const QString folder = cachedDatabases(QStringLiteral("installation"), [](const QString& into) {
        // A sibling of the target folder: only the .fdb files are moved over, while the settings
        // and the key vanish with this folder.
        QTemporaryDir home(into + QStringLiteral(".home-XXXXXX"));
        writeSettings(home.path());
        {
            // The inner block ends the data module before gfix changes the company's file and
            // before the files are moved.
            TMyDM dm;
            if (!dm.InitializeDataModule({}, home.path())) throw std::runtime_error("the first run failed");
        }
        // Firebird keeps this switch in the database file itself, so the copies inherit it.
        QProcess::execute(QStringLiteral("gfix"),
                          {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                           QStringLiteral("async"), home.filePath(QStringLiteral("dados/Empresa.fdb"))});
        const QDir dados(home.filePath(QStringLiteral("dados")));
        for (const QString& f : dados.entryList({QStringLiteral("*.fdb")}, QDir::Files))
            if (!QFile::rename(dados.filePath(f), into + QLatin1Char('/') + f))
                throw std::runtime_error("cannot keep the benchmarks' installation");
    });
    return folder;
}

// A company made from the schema script, without the document types and final consumer of a
// new company (each bench makes the rows it measures, with the keys it expects), its issuer
// named as certified documents need: "empresa.fdb".
QString companyTemplate() {
    static const QString folder = cachedDatabases(QStringLiteral("company"), [](const QString& into) {
        kv::db::ConnectParams p;
        p.database = into + QStringLiteral("/empresa.fdb");
        kv::createDatabaseFromScript(p, kv::companySchemaScript(QStringLiteral(KV_DB_SOURCE_DIR)));
        kv::db::Database company;
        company.attach(p);
        {
            kv::db::Transaction tr(company);
            // References are removed before the rows they name: the series of document types
            // before the types, and SERIE_ID before TAB_SERIES. With the generators at 0, the next
            // id drawn from each is 1.
            kv::db::ScriptRunner(tr).run(QStringLiteral(
                "DELETE FROM TAB_TIPODOC_SERIES; DELETE FROM TAB_TIPODOC; DELETE FROM CLIENTES;\n"
                "UPDATE TAB_GERAL SET SERIE_ID = NULL; DELETE FROM TAB_SERIES; DELETE FROM TAB_ARMAZENS;\n"
                "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Empresa', EMPRESA_NIF = '599999993' WHERE FILIAL = "
                "'';\n"
                "SET GENERATOR GEN_CLIENTES_ID TO 0; SET GENERATOR GEN_TAB_TIPODOC_ID TO 0;\n"
                "SET GENERATOR GEN_TAB_TIPODOC_SERIES_ID TO 0; SET GENERATOR GEN_TAB_SERIES_ID TO 0;\n"));
            tr.commit();
        }
        company.detach();
    });
    return folder;
}

} // namespace

BenchDatabase::BenchDatabase(const QString& fileName, Schema schema, Writes writes,
                             kv::db::Database* connection)
    : m_dir(QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX")), m_file(m_dir.filePath(fileName)) {
    if (!m_dir.isValid()) throw std::runtime_error("no scratch folder for the benchmark");
    // A connection passed in is borrowed and must outlive this object, whose destructor still uses
    // it.
    if (!connection) {
        m_own = std::make_unique<kv::db::Database>();
        connection = m_own.get();
    }
    m_db = connection;
    kv::db::ConnectParams p;
    p.database = m_file;
    // Nothing has to change after creation here, so the connection that created the file simply
    // stays attached.
    if (schema == Schema::Empty && writes == Writes::Forced) {
        m_db->create(p);
        return;
    }
    if (schema == Schema::Company) {
        if (!QFile::copy(companyTemplate() + QStringLiteral("/empresa.fdb"), m_file))
            throw std::runtime_error("cannot copy the benchmarks' company");
    } else {
        // Created over a passing connection, so that the file is free when gfix sets the switch.
        kv::db::Database created;
        created.create(p);
        created.detach();
    }
    // The switch is set while nobody is attached.
    if (writes == Writes::Async)
        QProcess::execute(QStringLiteral("gfix"),
                          {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                           QStringLiteral("async"), m_file});
    m_db->attach(p);
}

BenchDatabase::~BenchDatabase() {
    // Its own connection detaches as it goes; another one is left attached to nothing.
    if (m_own || !m_db->isConnected()) return;
    try {
        m_db->detach();
    } catch (...) {
        // The handle lets the attachment go.
    }
}

void BenchDatabase::script(const QString& text, kv::db::TransactionOptions options) {
    kv::db::Transaction tr(*m_db, options);
    kv::db::ScriptRunner(tr).run(text);
    tr.commit();
}

void BenchDatabase::run(const QString& sql) {
    kv::db::Transaction tr(*m_db, kv::db::TransactionOptions::writing());
    kv::db::Query(tr, sql).execute();
    tr.commit();
}

// The key must include the colon. For "VmRSS:   5120 kB" the rest after the key trims to "5120
// kB", and its first word gives 5120.
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ')[0].toLong();
    return 0;
}

// On Linux, writing 5 resets the peak resident size (VmHWM). Where the file cannot be opened the
// old peak stays, and extraPeakKb may then report too much.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

BenchInstalacao::BenchInstalacao()
    : m_dir(QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX")),
      m_sink([this](kv::MessageKind, const QString&, const QString& text) {
          mensagens << text;
          return int(kv::AnswerOk);
      }) {
    try {
        // Inside the try because the first call may carry out a whole first run; the messages
        // gathered meanwhile are added to the exception's text.
        const QDir made(installationTemplate());
        QDir().mkpath(m_dir.filePath(QStringLiteral("dados")));
        for (const QString& f : made.entryList({QStringLiteral("*.fdb")}, QDir::Files))
            if (!QFile::copy(made.filePath(f), m_dir.filePath(QStringLiteral("dados/") + f)))
                throw std::runtime_error("cannot copy the benchmarks' installation");
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what() + (" " + mensagens.join(QStringLiteral(" | ")).toStdString()));
    }
    // The cached folder holds databases alone, so the settings are written anew with this folder's
    // paths.
    writeSettings(m_dir.path());
    m_dm = std::make_unique<TMyDM>();
    if (!m_dm->InitializeDataModule({}, m_dir.path()) || !m_dm->InitEmpresa(QStringLiteral("Empresa")))
        throw std::runtime_error(mensagens.join(QStringLiteral(" | ")).toStdString());
    // The first run leaves the issuer empty; a company that signs documents names it.
    run(QStringLiteral(
        "UPDATE TAB_GERAL SET EMPRESA_NOME = 'Empresa', EMPRESA_NIF = '599999993' WHERE FILIAL = ''"));
}

// Defined here, where TMyDM is complete; the header only declares it, and unique_ptr needs the
// full type to delete it.
BenchInstalacao::~BenchInstalacao() = default;

void BenchInstalacao::run(const QString& sql) {
    kv::db::Transaction tr(m_dm->WorkDatabase(), kv::db::TransactionOptions::writing());
    kv::db::Query(tr, sql).execute();
    tr.commit();
}

} // namespace kvbench
