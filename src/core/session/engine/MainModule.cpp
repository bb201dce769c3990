#include "core/session/engine/MainModule.h"
#include "core/session/engine/ChaveLocal.h"

#include "core/CoreSql.h"

#include "core/backups/engine/Backups.h"
#include "core/common/engine/Codes.h"
#include "core/common/engine/Environment.h"
#include "core/session/engine/DBUpgrade.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <vector>

using namespace kv;
using namespace kv::db;

namespace {
// Filled by the subsystems' Register…() at start-up, before any company opens.
std::vector<std::pair<int, std::function<void(TMyDM&)>>>& companyOpeningSteps() {
    static std::vector<std::pair<int, std::function<void(TMyDM&)>>> steps;
    return steps;
}
} // namespace

namespace {
// Set by the first data module made and cleared when it goes; read only through
// CurrentDataModule().
TMyDM* MyDM = nullptr;
} // namespace

TMyDM* CurrentDataModule() {
    return MyDM;
}

namespace {

const QString kSettingsFile = QStringLiteral("Kelvamar.ini");
const QString kMainSection = QStringLiteral("Kelvamar");
const QString kBackOffice = QStringLiteral("BackOffice");
const QString kAppUser = QStringLiteral("APP_USER");
// The server's usual administrator password, used when the settings name none.
const QString kDefaultServerPassword = QStringLiteral("masterkey");

QString withoutTrailingSeparator(QString path) {
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
        path.chop(1);
    return path;
}

} // namespace

TMyDM::TMyDM(QObject* parent) : QObject(parent) {
    m_main = std::make_unique<Database>();
    m_system = std::make_unique<Database>();
    m_work = std::make_unique<Database>();
    m_mainRead = std::make_unique<Transaction>(*m_main, TransactionOptions::reading());
    m_mainUpdate = std::make_unique<Transaction>(*m_main, TransactionOptions::writing());
    m_systemTr = std::make_unique<Transaction>(*m_system, TransactionOptions::writing());
    m_workRead = std::make_unique<Transaction>(*m_work, TransactionOptions::reading());
    m_workUpdate = std::make_unique<Transaction>(*m_work, TransactionOptions::writing());
    NomeCopias = {QStringLiteral("ORIGINAL"),      QStringLiteral("DUPLICADO"), QStringLiteral("TRIPLICADO"),
                  QStringLiteral("QUADRUPLICADO"), QStringLiteral("CÓPIA"),     QStringLiteral("2ª Via")};
    registerLookups();
    if (!MyDM) MyDM = this;
}

TMyDM::~TMyDM() {
    Shutdown();
    if (MyDM == this) MyDM = nullptr;
}

QString TMyDM::DefaultHomeDir() {
    const QString env = qEnvironmentVariable("KELVAMAR_HOME");
    if (!env.isEmpty()) return withoutTrailingSeparator(QDir::cleanPath(env));
    const QString prog = QCoreApplication::applicationDirPath();
    if (!prog.isEmpty() && QFileInfo(prog).isWritable()) return prog;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// --- settings and command line ---------------------------------------------------------

QString TMyDM::NormalizeFilial(const QString& filial) {
    const QString f = filial.toUpper();
    for (QChar c : f)
        if (!c.isLetterOrNumber()) return {};
    return f;
}

QString TMyDM::NormalizeSerie(const QString& serie) {
    const QString s = serie.toUpper();
    return IsSerieValida(s) ? s : QStringLiteral("-");
}

void TMyDM::readSettings() {
    m_settings = std::make_unique<TMyIniFile>(m_homeDir + QLatin1Char('/') + kSettingsFile, kMainSection);
    TMyIniFile& ini = *m_settings;

    const QString dirSistema = ini.ReadString(kMainSection, QStringLiteral("Dir_Sistema"));
    MainDir = (!dirSistema.isEmpty() && QFileInfo(dirSistema).isDir()) ? withoutTrailingSeparator(dirSistema)
                                                                       : m_homeDir;
    Server_Mode = ini.ReadString(kMainSection, QStringLiteral("Server_Mode")).toLower();
    MainDBServer = ini.ReadString(kMainSection, QStringLiteral("Server_Name"));
    MainDBDir = withoutTrailingSeparator(ini.ReadString(kMainSection, QStringLiteral("Server_Path")));
    ServerLinux = ini.ReadString(kMainSection, QStringLiteral("Server_Linux"), QStringLiteral("1")) ==
                  QLatin1String("1");
    ServerComum = ini.ReadString(kMainSection, QStringLiteral("Server_Comum")) == QLatin1String("1");
    Server_CharSet = ini.ReadString(kMainSection, QStringLiteral("Server_CharSet"));
    // Seconds a writer waits for another user's lock before giving up.
    setDefaultLockTimeout(ini.ReadInteger(kMainSection, QStringLiteral("Lock_Timeout"), 10));

    if (Server_Mode == QLatin1String("local") || MainDBServer.isEmpty()) {
        // The embedded engine: the databases live in the system folder's "dados".
        MainDBServer.clear();
        ServerLinux = true;
        if (Server_Mode == QLatin1String("local") || MainDBDir.isEmpty())
            MainDBDir = MainDir + QStringLiteral("/dados");
    } else if (MainDBDir.isEmpty()) {
        MainDBDir = ProgDir;
    }
    m_location = DbLocation();
    m_location.server = MainDBServer;
    m_location.folder = MainDBDir;
    m_location.serverLinux = ServerLinux;
    m_location.serverComum = ServerComum;
    if (!Server_CharSet.isEmpty()) m_location.charset = Server_CharSet;
    if (!MainDBServer.isEmpty()) {
        // The server's account; the password is a setting, never shown or logged.
        m_location.user =
            ini.ReadString(kMainSection, QStringLiteral("Server_User"), QStringLiteral("SYSDBA"));
        m_location.password =
            ini.ReadString(kMainSection, QStringLiteral("Server_Password"), kDefaultServerPassword);
    }

    const QString armazem = ini.ReadString(kBackOffice, QStringLiteral("Armazem"));
    Armazem = armazem.isEmpty() ? QVariant() : QVariant(armazem);
    SetFilial(ini.ReadString(kBackOffice, QStringLiteral("Filial")));
    SetSerie(ini.ReadString(kBackOffice, QStringLiteral("Serie")));
    Iva_Tab_Geral = ini.ReadString(QStringLiteral("FILIAL:") + m_filial, QStringLiteral("Iva_Tab_Geral"));
}

bool TMyDM::serieKeyInSettings() const {
    return m_settings && m_settings->KeyExists(QStringLiteral("Serie"), kBackOffice);
}

void TMyDM::ApplyCommandLine(const QStringList& args) {
    for (const QString& arg : args) {
        if (arg.size() < 2 || arg[1] != QLatin1Char('=')) continue;
        const QChar p = arg[0].toLower();
        const QString value = arg.mid(2);
        if (p == QLatin1Char('a'))
            Armazem = value;
        else if (p == QLatin1Char('t'))
            Terminal = value;
        else if (p == QLatin1Char('s')) {
            SetSerie(value);
            m_cmdSerie = value;
        } else if (p == QLatin1Char('f'))
            SetFilial(value);
        else if (p == QLatin1Char('e'))
            Empresa = value;
    }
}

void TMyDM::prepareFolders() {
    ReportsDir = MainDir + QStringLiteral("/relatorios/");
    DefsDir = MainDir + QStringLiteral("/defs/");
    TempDir = MainDir + QStringLiteral("/temp/");
    PDFDir = MainDir + QStringLiteral("/pdf/");
    for (const QString& d : {ReportsDir, DefsDir, TempDir, PDFDir}) QDir().mkpath(d);
    if (m_location.server.isEmpty()) QDir().mkpath(m_location.folder);
}

QString TMyDM::GetMainDBPath(bool full) const {
    return full ? DbLocation::connectionName(m_location.server, m_location.folderWithSeparator())
                : m_location.folderWithSeparator();
}

QString TMyDM::GetGeralDBPath() const {
    return DbLocation::connectionName(m_location.server, m_location.generalFile());
}

QString TMyDM::GetSistemaDBPath() const {
    return DbLocation::connectionName(m_location.server, m_location.systemFile());
}

CompanyDatabase TMyDM::CompanyDatabaseOf(const QString& nome, const QString& localizacao, int serverTipo,
                                         const QString& serverNome) const {
    return companyDatabase(m_location, CompanyRow{nome, localizacao, serverTipo, serverNome});
}

QString TMyDM::GetDefsPath() const {
    return MainDir + QStringLiteral("/defs/");
}

QString TMyDM::GetUserDefsPath(const QVariant& userId) const {
    const int id = (userId.isNull() || !userId.isValid()) ? UserID : userId.toInt();
    return GetDefsPath() + QString::number(id);
}

QString TMyDM::GetUserIniFile(const QVariant& userId) const {
    const int id = (userId.isNull() || !userId.isValid()) ? UserID : userId.toInt();
    return GetDefsPath() + QString::number(id) + QStringLiteral(".ini");
}

std::unique_ptr<Database> TMyDM::AttachWorkDatabaseAgain() const {
    auto db = std::make_unique<Database>();
    if (!UserName.isEmpty()) db->setSessionContext(kAppUser, UserName);
    db->attach(m_work->params());
    return db;
}

QString TMyDM::GetMachineIniFile(const QString& machine) const {
    const QString name = machine.isEmpty() ? GetComputerNameUpper() : machine;
    return GetDefsPath() + name.toLower() + QStringLiteral(".ini");
}

// --- connections ------------------------------------------------------------------------

void TMyDM::connectGeneral() {
    m_main->detach();
    m_main->attach(m_location.generalParams());
}

// On this computer's engine nobody else can be copying the file now, so a backup mode
// found at start was left by a copy that crashed; it would grow the delta file forever.
void TMyDM::endAbandonedBackupMode(Database& db, const QString& file, const QString& server) {
    if (!server.isEmpty() || !m_location.server.isEmpty()) return;
    try {
        if (EndAbandonedBackupMode(db, file)) qWarning().noquote() << BackupModeEndedText(file);
    } catch (const DbError& e) {
        // The next backup tries again; the database works meanwhile.
        qWarning().noquote() << file << e.message();
    }
}

void TMyDM::LoadSettings(const QStringList& args, const QString& homeDir) {
    ProductName = QStringLiteral("Kelvamar v10 OBRAS");
    VistaAvancada = true;
    SQLScriptError = false;
    ClearFIBError();
    TmpFileList.clear();
    MainDBOk = false;
    m_serie = QStringLiteral("-");
    m_filial.clear();
    ProgDir = QCoreApplication::applicationDirPath();
    m_homeDir = homeDir.isEmpty() ? DefaultHomeDir() : withoutTrailingSeparator(homeDir);
    QDir().mkpath(m_homeDir);

    readSettings();
    ApplyCommandLine(args);
    prepareFolders();
}

bool TMyDM::InitializeDataModule(const QStringList& args, const QString& homeDir) {
    LoadSettings(args, homeDir);
    try {
        // Creates what a new installation lacks and brings the system database's
        // scripts up to the program's.
        DBSetup setup(m_location);
        setup.setProgress(setupProgress);
        m_system->detach();
        const DBSetupReport report = setup.Prepare(
            m_settings->ReadString(kMainSection, QStringLiteral("Primeira_Empresa"), kFirstCompanyName),
            m_system.get());
        if (report.leftoversRemoved > 0)
            qWarning().noquote() << QStringLiteral(
                                        "Removidos %1 ficheiros de bases de dados cuja criação foi "
                                        "interrompida, em %2.")
                                        .arg(report.leftoversRemoved)
                                        .arg(m_location.folder);
        // A new installation can close documents at once: it gets a key of its own when
        // the settings name none.
        if (report.createdGeneral) {
            QString erro;
            if (!PrepararChaveLocal(*m_settings, MainDir, erro)) qWarning().noquote() << erro;
        }
        connectGeneral();
        endAbandonedBackupMode(*m_main, m_location.generalFile(), m_location.server);
    } catch (const DbError& e) {
        RecordFIBError(e);
        return false;
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
        return false;
    }
    MainDBOk = true;
    FillEditRepository_Meses();
    return true;
}

bool TMyDM::CheckDBServerVersion() {
    if (!m_work->isConnected()) return false;
    return m_work->serverVersion().atLeast(2, 5);
}

void TMyDM::DropWithCompany(QObject* object) {
    connect(this, &TMyDM::companyClosing, this, [p = QPointer<QObject>(object)] { delete p.data(); });
}

bool TMyDM::InitEmpresa(const QString& nomeEmpresa) {
    if (nomeEmpresa.isEmpty()) return false;
    QString localizacao, serverNome;
    int serverTipo = 0, empresaId = -1;
    {
        Transaction tr(*m_main, TransactionOptions::reading());
        Query q(tr, CoreSql("MainModule.SelectEmpresas"));
        q.setParam(QStringLiteral("NOME"), nomeEmpresa);
        q.execute();
        if (!q.next()) return false;
        empresaId = q.value(0).toInt();
        localizacao = q.value(2).toString();
        serverTipo = q.value(3).toInt();
        serverNome = q.value(4).toString();
    }
    CompanyDatabase cc;
    try {
        cc = CompanyDatabaseOf(nomeEmpresa, localizacao, serverTipo, serverNome);
    } catch (const std::exception&) {
        kv::ReportError(QStringLiteral("Ocorreu um erro ao ligar à base de dados indicada!"));
        return false;
    }

    // The new company is opened beside the current one, which is replaced only when
    // everything worked.
    auto fresh = std::make_unique<Database>();
    if (!UserName.isEmpty()) fresh->setSessionContext(kAppUser, UserName);
    try {
        fresh->attach(m_location.params(cc.connection));
        endAbandonedBackupMode(*fresh, cc.fileName, cc.serverName);
        if (!fresh->serverVersion().atLeast(2, 5)) {
            kv::ReportError(
                QStringLiteral("Esta versão do programa só corre com o FireBird 2.5 ou superior! Contacte o "
                               "departamento técnico."));
            throw DbError(ErrorKind::Other, QStringLiteral("Servidor antigo"));
        }
        const bool upgraded = upgradeDatabase ? upgradeDatabase(*fresh, false) : [&] {
            TDBUpgrade up;
            const bool ok = up.ExecuteWork(*m_system, *fresh);
            if (!ok && up.lastError()) ReportUpgradeFailure(*up.lastError());
            return ok;
        }();
        if (!upgraded) throw DbError(ErrorKind::Other, QStringLiteral("Actualização falhou"));
    } catch (const std::exception& e) {
        try {
            fresh->detach();
        } catch (...) {
        }
        const auto* dbError = dynamic_cast<const DbError*>(&e);
        kv::ReportError(
            dbError && isOpenInAnotherProgram(*dbError)
                ? QStringLiteral("A empresa %1 está aberta noutro programa neste computador. Feche esse "
                                 "programa e tente de novo.")
                      .arg(nomeEmpresa)
                : QStringLiteral("Ocorreu um erro ao ligar à base de dados indicada!"));
        return false;
    }

    // The new company is prepared while the current one stays open: its settings are
    // read through the new connection, and on any failure the current company, with
    // everything read from it, is put back as it was.
    struct Snapshot {
        QString nomeZona, nomeEmpresa, dbFileName, dbPath, serverName, filial, serie;
        int empresaId;
        QStringList nomeCopias;
        bool anexosUsaLink, lucroIgnoraIva;
        QString anexosPasta, moedaId;
        int lucroTipo, decimaisPreco, decimaisQtd;
        LookupList anexos, anotacoes;
    };
    auto& lookups = LookupRegistry::instance();
    const Snapshot before{NomeZona,
                          NomeEmpresa,
                          DBFileName,
                          DBPath,
                          ServerName,
                          m_filial,
                          m_serie,
                          EmpresaID,
                          NomeCopias,
                          cfgANEXOS_USA_LINK,
                          cfgLUCRO_IGNORA_IVA,
                          cfgANEXOS_PASTA,
                          cfgMOEDA_ID,
                          cfgLUCRO_TIPO,
                          cfgA_DECIMAIS_PRECO,
                          cfgA_DECIMAIS_QTD,
                          lookups.get(QStringLiteral("EditRepository_Anexos")),
                          lookups.get(QStringLiteral("EditRepository_Anotacoes"))};
    std::swap(m_work, fresh); // m_work: the new company; fresh: the current one, untouched

    NomeZona = nomeEmpresa;
    NomeEmpresa = nomeEmpresa;
    EmpresaID = empresaId;
    DBFileName = cc.fileName;
    DBPath = cc.dbPath;
    ServerName = cc.serverName;
    try {
        Prepare();
        // The series: the command line, else the settings file's key (even empty),
        // else the branch's own, else none.
        if (!m_cmdSerie.isEmpty())
            SetSerie(m_cmdSerie);
        else if (serieKeyInSettings())
            SetSerie(m_settings->ReadString(kBackOffice, QStringLiteral("Serie")));
        else {
            const QVariant s = GetTabGeralField(QStringLiteral("SERIE_ID"));
            SetSerie(s.isNull() ? QStringLiteral("-") : s.toString());
        }
        const QVariant nome = GetTabGeralField(QStringLiteral("EMPRESA_NOME"));
        if (!nome.isNull() && !nome.toString().isEmpty()) NomeEmpresa = nome.toString();
        FillEditRepository_Anexos();
        FillEditRepository_Anotacoes();
    } catch (const DbError& e) {
        std::swap(m_work, fresh);
        try {
            fresh->detach();
        } catch (...) {
        }
        NomeZona = before.nomeZona;
        NomeEmpresa = before.nomeEmpresa;
        DBFileName = before.dbFileName;
        DBPath = before.dbPath;
        ServerName = before.serverName;
        m_filial = before.filial;
        m_serie = before.serie;
        EmpresaID = before.empresaId;
        NomeCopias = before.nomeCopias;
        cfgANEXOS_USA_LINK = before.anexosUsaLink;
        cfgLUCRO_IGNORA_IVA = before.lucroIgnoraIva;
        cfgANEXOS_PASTA = before.anexosPasta;
        cfgMOEDA_ID = before.moedaId;
        cfgLUCRO_TIPO = before.lucroTipo;
        cfgA_DECIMAIS_PRECO = before.decimaisPreco;
        cfgA_DECIMAIS_QTD = before.decimaisQtd;
        lookups.set(QStringLiteral("EditRepository_Anexos"), before.anexos);
        lookups.set(QStringLiteral("EditRepository_Anotacoes"), before.anotacoes);
        RecordFIBError(e);
        kv::ReportError(QStringLiteral("Ocorreu um erro ao ligar à base de dados indicada!"));
        return false;
    }

    // Switch: the old company's transactions end with it.
    std::swap(m_work, fresh);
    emit companyClosing();
    m_workRead.reset();
    m_workUpdate.reset();
    try {
        m_work->detach();
    } catch (const DbError&) {
    }
    m_work = std::move(fresh);
    m_workRead = std::make_unique<Transaction>(*m_work, TransactionOptions::reading());
    m_workUpdate = std::make_unique<Transaction>(*m_work, TransactionOptions::writing());
    for (const auto& [id, step] : companyOpeningSteps()) {
        try {
            step(*this);
        } catch (const std::exception& e) {
            qWarning().noquote() << nomeEmpresa << QString::fromUtf8(e.what());
        }
    }
    emit companyOpened();
    return true;
}

int TMyDM::AddCompanyOpeningStep(std::function<void(TMyDM&)> step) {
    static int last = 0;
    companyOpeningSteps().emplace_back(++last, std::move(step));
    return last;
}

void TMyDM::RemoveCompanyOpeningStep(int step) {
    std::erase_if(companyOpeningSteps(), [step](const auto& s) { return s.first == step; });
}

void TMyDM::SetUserName(const QString& name) {
    UserName = name;
    for (Database* d : {m_main.get(), m_system.get(), m_work.get()})
        if (d) d->setSessionContext(kAppUser, name.isEmpty() ? QVariant() : QVariant(name));
}

void TMyDM::Prepare() {
    if (!m_filial.isEmpty()) {
        Transaction tr(*m_work, TransactionOptions::reading());
        StoredProc sp(tr, QStringLiteral("CHECK_TABGERAL_FILIAL"));
        sp.setParam(QStringLiteral("FILIAL"), m_filial);
        sp.execute();
        if (sp.output(QStringLiteral("RESULTADO")).toInt() <= 0) m_filial.clear();
    }
    NomeCopias = {QStringLiteral("ORIGINAL"),      QStringLiteral("DUPLICADO"), QStringLiteral("TRIPLICADO"),
                  QStringLiteral("QUADRUPLICADO"), QStringLiteral("CÓPIA"),     QStringLiteral("2ª Via")};
    Transaction tr(*m_work, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectTabGeral"));
    q.setParam(QStringLiteral("FILIAL"), m_filial);
    q.execute();
    if (!q.next()) return;
    const char* copias[] = {"DOC_COPIA1", "DOC_COPIA2", "DOC_COPIA3",
                            "DOC_COPIA4", "DOC_COPIA5", "DOC_2A_VIA"};
    for (int i = 0; i < 6; ++i) {
        const int col = q.columnIndex(QLatin1String(copias[i]));
        if (col >= 0 && !q.value(col).toString().isEmpty()) NomeCopias[i] = q.value(col).toString();
    }
    auto col = [&](const char* name) {
        const int c = q.columnIndex(QLatin1String(name));
        return c < 0 ? QVariant() : q.value(c);
    };
    cfgANEXOS_USA_LINK = col("ANEXOS_USA_LINK").toInt() != 0;
    cfgANEXOS_PASTA = col("ANEXOS_PASTA").toString();
    cfgLUCRO_IGNORA_IVA = col("LUCRO_IGNORA_IVA").toInt() != 0;
    cfgLUCRO_TIPO = col("LUCRO_TIPO").toInt();
    cfgA_DECIMAIS_PRECO = col("A_DECIMAIS_PRECO").isNull() ? 2 : col("A_DECIMAIS_PRECO").toInt();
    cfgA_DECIMAIS_QTD = col("A_DECIMAIS_QTD").isNull() ? 2 : col("A_DECIMAIS_QTD").toInt();
    cfgMOEDA_ID = col("MOEDA_ID").toString();
}

void TMyDM::Shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    // The company's windows go while its connection still stands.
    emit companyClosing();
    for (Transaction* t :
         {m_mainRead.get(), m_mainUpdate.get(), m_workRead.get(), m_workUpdate.get(), m_systemTr.get()}) {
        if (t && t->isActive()) {
            try {
                t->commit();
            } catch (const DbError&) {
            }
        }
    }
    for (Database* d : {m_main.get(), m_system.get(), m_work.get()}) {
        try {
            if (d) d->detach();
        } catch (const DbError&) {
        }
    }
    for (const QString& f : TmpFileList) QFile::remove(f);
    TmpFileList.clear();
    m_anexos.reset();
    if (m_settings) m_settings->UpdateFile();
}

// --- services ---------------------------------------------------------------------------

AnexosService& TMyDM::Anexos() {
    if (!m_anexos) m_anexos = std::make_unique<AnexosService>(TempDir);
    m_anexos->setUserName(UserName);
    m_anexos->setConfig({cfgANEXOS_USA_LINK, cfgANEXOS_PASTA});
    return *m_anexos;
}

QString TMyDM::GetQuery(const QString& nome) {
    Transaction tr(*m_system, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectQueries"));
    q.setParam(QStringLiteral("NOME"), nome.toUpper());
    q.execute();
    return q.next() ? q.value(0).toString() : QString();
}

QVariant TMyDM::GetTabGeralField(const QString& fieldName, bool) {
    Transaction tr(*m_work, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectTabGeral2"));
    q.setParam(QStringLiteral("FILIAL"), m_filial);
    q.execute();
    if (!q.next()) return {};
    const int c = q.columnIndex(fieldName);
    return c < 0 ? QVariant() : q.value(c);
}

QVariant TMyDM::GetUserField(int userId, const QString& fieldName, bool) {
    // Always read afresh, so a second call sees what changed since the first.
    Transaction tr(*m_main, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectUsers"));
    q.setParam(QStringLiteral("ID"), userId == -1 ? UserID : userId);
    q.execute();
    if (!q.next()) return {};
    const int c = q.columnIndex(fieldName);
    return c < 0 ? QVariant() : q.value(c);
}

QStringList TMyDM::LoadSeries() {
    QStringList out;
    Transaction tr(*m_work, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectTabSeries"));
    q.execute();
    while (q.next()) out << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
    return out;
}

bool TMyDM::GetCotacao(const QString& moeda, double& cotacao) {
    cotacao = 1;
    Transaction tr(*m_main, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectMoedas"));
    q.setParam(QStringLiteral("MOEDA"), moeda);
    q.execute();
    if (!q.next()) return false;
    const double c = q.value(0).toDouble();
    cotacao = c == 0 ? 1 : c;
    return true;
}

std::optional<double> TMyDM::GetCambio(const QString& moeda, QDate data) {
    const QString code = moeda.toUpper();
    if (!cfgMOEDA_ID.isEmpty() && code == cfgMOEDA_ID.toUpper()) return 1.0;
    if (!data.isValid()) data = QDate::currentDate();
    try {
        Transaction tr(*m_main, TransactionOptions::reading());
        StoredProc sp(tr, QStringLiteral("GET_CAMBIO"));
        sp.setParam(QStringLiteral("MOEDA"), code);
        sp.setParam(QStringLiteral("DATA"), data);
        sp.execute();
        const QVariant cambio = sp.output(QStringLiteral("CAMBIO"));
        if (!cambio.isNull()) return cambio.toDouble();
        // No dated rate: the currency's stored quotation, when it has one.
        Query q(tr, CoreSql("MainModule.SelectMoedas2"));
        q.setParam(QStringLiteral("MOEDA"), code);
        q.execute();
        if (q.next() && !q.value(0).isNull() && q.value(0).toDouble() != 0) return q.value(0).toDouble();
    } catch (const DbError& e) {
        RecordFIBError(e);
    }
    return std::nullopt;
}

QString TMyDM::GetDesignacaoMoeda(const QString& moeda) {
    Transaction tr(*m_main, TransactionOptions::reading());
    Query q(tr, CoreSql("MainModule.SelectMoedas3"));
    q.setParam(QStringLiteral("MOEDA"), moeda);
    q.execute();
    if (!q.next()) return {};
    QString d = QLocale().toLower(q.value(0).toString());
    if (!d.isEmpty()) d[0] = d[0].toUpper();
    return d;
}

void TMyDM::FillEditRepository_Meses() {
    LookupList list;
    const QLocale locale;
    for (int m = 1; m <= 12; ++m) list.add(m, locale.standaloneMonthName(m, QLocale::LongFormat));
    LookupRegistry::instance().set(QStringLiteral("EditRepository_Meses"), list);
}

namespace {
LookupList readTypeTable(Database& db, const QString& table) {
    LookupList list;
    Transaction tr(db, TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT ID, DESIGNACAO FROM %1 ORDER BY ID").arg(table));
    q.execute();
    while (q.next()) list.add(q.value(0).toInt(), q.value(1).toString());
    return list;
}
} // namespace

void TMyDM::FillEditRepository_Anexos() {
    LookupRegistry::instance().set(QStringLiteral("EditRepository_Anexos"),
                                   readTypeTable(*m_work, QStringLiteral("TAB_ANEXOS")));
}

void TMyDM::FillEditRepository_Anotacoes() {
    LookupRegistry::instance().set(QStringLiteral("EditRepository_Anotacoes"),
                                   readTypeTable(*m_work, QStringLiteral("TAB_ANOTACOES")));
}

namespace {
// Runs a works procedure in the caller's transaction and reads its RESULTADO.
QVariant runWorkProcedure(TMyDM& dm, Transaction& tr, const QString& name, const QString& param,
                          const QVariant& value) {
    dm.SQLScriptError = false;
    try {
        StoredProc sp(tr, name);
        sp.setParam(param, value);
        sp.execute();
        return sp.info().outputs.contains(QStringLiteral("RESULTADO"))
                   ? sp.output(QStringLiteral("RESULTADO"))
                   : QVariant();
    } catch (const DbError& e) {
        dm.SQLScriptError = true;
        dm.SQLScriptError_Text = e.message();
        dm.SQLScriptError_SQL = name;
        throw;
    }
}
} // namespace

bool TMyDM::ExecSP_SAVE_HORAS_PESSOAL_EM_OBRA(qint64 id, Transaction& tr) {
    const QVariant r =
        runWorkProcedure(*this, tr, QStringLiteral("SAVE_HORAS_PESSOAL_EM_OBRA"), QStringLiteral("ID"), id);
    return !r.isNull() && r.toInt() > 0;
}

bool TMyDM::ExecSP_SAVE_HORAS_EQUIPAMENTOS_EM_OBRA(const QString& guid, Transaction& tr) {
    const QVariant r = runWorkProcedure(*this, tr, QStringLiteral("SAVE_HORAS_EQUIPAMENTOS_EM_OBRA"),
                                        QStringLiteral("GUID"), guid);
    return !r.isNull() && r.toInt() > 0;
}

int TMyDM::ExecSP_SAVE_MOVIMENTO_EM_CC_FOR(qint64 id, Transaction& tr) {
    const QVariant r = runWorkProcedure(*this, tr, QStringLiteral("SAVE_MOVIMENTO_EM_CC_FOR"),
                                        QStringLiteral("MOVIMENTO_ID"), id);
    return r.isNull() ? -1 : r.toInt();
}

// --- errors -------------------------------------------------------------------------------

void TMyDM::RecordFIBError(const DbError& e) {
    // Each lost connection is its own event: the one before may have been restored since.
    if (e.kind() != LastFIBError || e.kind() == ErrorKind::LostConnect) kv::ReportError(userMessage(e));
    LastFIBError = e.kind();
    LastFIBErrorMessage = e.message();
}

void TMyDM::ClearFIBError() {
    LastFIBError = TKindIBError::NoError;
    LastFIBErrorMessage.clear();
}
