#include "BenchSupport.h"

#include "core/session/engine/DBSetup.h"
#include "core/session/engine/MainModule.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace kvbench {

double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

BenchDatabase::BenchDatabase(const QString& fileName, Schema schema, Writes writes,
                             kv::db::Database* connection)
    : m_dir(QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX")), m_file(m_dir.filePath(fileName)) {
    if (!m_dir.isValid()) throw std::runtime_error("no scratch folder for the benchmark");
    if (!connection) {
        m_own = std::make_unique<kv::db::Database>();
        connection = m_own.get();
    }
    m_db = connection;
    kv::db::ConnectParams p;
    p.database = m_file;
    if (schema == Schema::Empty && writes == Writes::Forced) {
        m_db->create(p);
        return;
    }
    if (schema == Schema::Company) {
        kv::createDatabaseFromScript(p, kv::companySchemaScript(QStringLiteral(KV_DB_SOURCE_DIR)));
        // Without the document types and final consumer of a new company: each bench
        // makes the rows it measures, with the keys it expects. The issuer is named, as
        // certified documents need.
        kv::db::Database company;
        company.attach(p);
        {
            kv::db::Transaction tr(company);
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
    } else {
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

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ')[0].toLong();
    return 0;
}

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
    const QString chave = m_dir.filePath(QStringLiteral("chave.pem"));
    QFile::copy(QStringLiteral(KV_DB_SOURCE_DIR "/../tests/documents/fixtures/chave-teste.pem"), chave);
    QFile::setPermissions(chave, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile ini(m_dir.filePath(QStringLiteral("Kelvamar.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Kelvamar]\nServer_Path=%1\n[Certificacao]\nFicheiro_Chave=%2\n")
                  .arg(m_dir.filePath(QStringLiteral("dados")), chave)
                  .toUtf8());
    ini.close();
    m_dm = std::make_unique<TMyDM>();
    if (!m_dm->InitializeDataModule({}, m_dir.path()))
        throw std::runtime_error(mensagens.join(QStringLiteral(" | ")).toStdString());
    QProcess::execute(QStringLiteral("gfix"),
                      {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                       QStringLiteral("async"), m_dir.filePath(QStringLiteral("dados/Empresa.fdb"))});
    if (!m_dm->InitEmpresa(QStringLiteral("Empresa")))
        throw std::runtime_error(mensagens.join(QStringLiteral(" | ")).toStdString());
}

BenchInstalacao::~BenchInstalacao() = default;

void BenchInstalacao::run(const QString& sql) {
    kv::db::Transaction tr(m_dm->WorkDatabase(), kv::db::TransactionOptions::writing());
    kv::db::Query(tr, sql).execute();
    tr.commit();
}

} // namespace kvbench
