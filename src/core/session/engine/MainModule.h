#pragma once

#include "core/common/engine/Anexos.h"
#include "core/session/engine/DBSetup.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// The kinds of database failure the data module records (keNoError … keOther).
using TKindIBError = kv::db::ErrorKind;

enum TRegMovTipoDlg {
    rmtdCustos,
    rmtdReceitas,
    rmtdOrcamentosCusto,
    rmtdOrcamentosVenda,
    rmtdMedicoesCli,
    rmtdMedicoesFor
};

// One data module for the whole run: settings, command line, folders, the three
// connections with their transactions, the run's state and the small services every
// window and engine takes from it.
class TMyDM : public QObject {
    Q_OBJECT
public:
    explicit TMyDM(QObject* parent = nullptr);
    ~TMyDM() override;

    // --- start-up ---------------------------------------------------------------
    // The folder the settings file lives in: KELVAMAR_HOME, else the program's folder
    // when writable, else the user's application-data folder.
    static QString DefaultHomeDir();
    // Reads "Kelvamar.ini" in homeDir (DefaultHomeDir() when empty) and the command
    // line, prepares the folders and connects the general and system databases.
    // A local installation without databases gets them created first.
    bool InitializeDataModule(const QStringList& args = {}, const QString& homeDir = {});
    // The first part of it: settings file, command line and folders, no database.
    void LoadSettings(const QStringList& args = {}, const QString& homeDir = {});
    // Opens the company of that EMPRESAS name on a fresh connection; the previous
    // company stays open when anything fails.
    bool InitEmpresa(const QString& nomeEmpresa);
    bool CheckDBServerVersion();
    void Prepare();
    // Commits, disconnects and deletes the run's temporary files; also run by the destructor.
    void Shutdown();
    // Deletes `object` just before the open company goes away (see companyClosing):
    // for windows kept between openings that hold data sets on WorkDatabase().
    void DropWithCompany(QObject* object);

    // Hooks the windows side sets: the upgrade of a database (the upgrade window, for
    // every opening of the run) and the first-run creation. Defaults run without windows.
    std::function<bool(kv::db::Database& target, bool general)> upgradeDatabase;
    // Told of each statement while a first run creates the databases (DBSetup::Progress).
    std::function<void(const QString& step, int done, int total)> setupProgress;

    // --- settings, command line, folders -------------------------------------------
    kv::TMyIniFile* Settings() { return m_settings.get(); }
    void ApplyCommandLine(const QStringList& args);
    static QString NormalizeFilial(const QString& filial);
    static QString NormalizeSerie(const QString& serie);
    QString Filial() const { return m_filial; }
    void SetFilial(const QString& filial) { m_filial = NormalizeFilial(filial); }
    QString Serie() const { return m_serie; }
    void SetSerie(const QString& serie) { m_serie = NormalizeSerie(serie); }

    const kv::DbLocation& Location() const { return m_location; }
    QString GetMainDBPath(bool full) const;
    QString GetGeralDBPath() const;
    QString GetSistemaDBPath() const;
    // The database of a company from its EMPRESAS columns (the one composition used to
    // open, create and back it up).
    kv::CompanyDatabase CompanyDatabaseOf(const QString& nome, const QString& localizacao = {},
                                          int serverTipo = 0, const QString& serverNome = {}) const;

    QString GetDefsPath() const;
    QString GetUserDefsPath(const QVariant& userId = {}) const;
    QString GetUserIniFile(const QVariant& userId = {}) const;
    QString GetMachineIniFile(const QString& machine = {}) const;

    // --- connections ------------------------------------------------------------------
    kv::db::Database& MainDatabase() { return *m_main; }
    kv::db::Database& SystemDatabase() { return *m_system; }
    kv::db::Database& WorkDatabase() { return *m_work; }
    bool WorkConnected() const { return m_work && m_work->isConnected(); }
    // Another attachment to the company database, as this session's user, for what must
    // not touch the session's own (a report template's queries). Throws DbError.
    std::unique_ptr<kv::db::Database> AttachWorkDatabaseAgain() const;
    kv::db::Transaction& MainReadTransaction() { return *m_mainRead; }
    kv::db::Transaction& MainUpdateTransaction() { return *m_mainUpdate; }
    kv::db::Transaction& SystemTransaction() { return *m_systemTr; }
    kv::db::Transaction& WorkReadTransaction() { return *m_workRead; }
    kv::db::Transaction& WorkUpdateTransaction() { return *m_workUpdate; }

    // --- services --------------------------------------------------------------------
    QString GetQuery(const QString& nome);
    QVariant GetTabGeralField(const QString& fieldName, bool closeTable = true);
    QVariant GetUserField(int userId, const QString& fieldName, bool closeTable = true);
    QStringList LoadSeries();
    // The rate of a currency on a date (an invalid date means today); none when the rate
    // is unknown. The base currency is 1.
    std::optional<double> GetCambio(const QString& moeda, QDate data = {});
    bool GetCotacao(const QString& moeda, double& cotacao);
    QString GetDesignacaoMoeda(const QString& moeda);
    void FillEditRepository_Meses();
    void FillEditRepository_Anexos();
    void FillEditRepository_Anotacoes();
    void RegisterTempFile(const QString& fileName) { TmpFileList << fileName; }
    // The attachment and note services of the run, set to the company's settings and
    // the current user; their private folder is removed at shut-down.
    kv::AnexosService& Anexos();

    // Procedures run in the caller's transaction for the works windows; a database
    // error reaches the caller. The hours and usage postings answer whether they
    // succeeded (posted or nothing to post); the supplier's account answers the
    // procedure's RESULTADO: 1 posted, 2 nothing to post, 0 a settled entry left as it
    // was, -1 no such movement.
    bool ExecSP_SAVE_HORAS_PESSOAL_EM_OBRA(qint64 id, kv::db::Transaction& tr);
    bool ExecSP_SAVE_HORAS_EQUIPAMENTOS_EM_OBRA(const QString& guid, kv::db::Transaction& tr);
    int ExecSP_SAVE_MOVIMENTO_EM_CC_FOR(qint64 id, kv::db::Transaction& tr);

    // --- database errors -------------------------------------------------------------
    // Records a failure and shows it in an "Erro" box when its kind differs from the
    // last one recorded (a lost connection always shows). The failure still reaches the
    // caller: this never swallows it. A lost connection is restored by the next use of
    // the database, with its transactions.
    void RecordFIBError(const kv::db::DbError& e);
    bool IsFIBInError() const { return LastFIBError != TKindIBError::NoError; }
    void ClearFIBError();
    // Runs f; a database failure is recorded and answered with false.
    template <typename F> bool Guard(F&& f) {
        try {
            f();
            return true;
        } catch (const kv::db::DbError& e) {
            RecordFIBError(e);
            return false;
        }
    }

    // --- state of the run --------------------------------------------------------------
    // The logged-in user: UserName, and RDB$GET_CONTEXT('USER_SESSION', 'APP_USER') on
    // every connection of the data module, those open now and those made later.
    void SetUserName(const QString& name);
    int UserID = -1;
    QString UserName;
    bool UserAcessoTotal = false;
    bool PODE_MUDAR_PASSWORD = false;
    QVariant Armazem;
    QString Empresa, Terminal, Iva_Tab_Geral;
    QString ProgDir, MainDir, MainDBDir, MainDBServer, Server_Mode, Server_CharSet;
    bool ServerLinux = true;
    bool ServerComum = false;
    QString ReportsDir, DefsDir, TempDir, PDFDir;
    QString NomeZona, NomeEmpresa, DBFileName, DBPath, ServerName;
    int EmpresaID = -1;
    QStringList NomeCopias;
    bool cfgANEXOS_USA_LINK = false;
    QString cfgANEXOS_PASTA;
    bool cfgLUCRO_IGNORA_IVA = false;
    int cfgLUCRO_TIPO = 0;
    int cfgA_DECIMAIS_PRECO = 2;
    int cfgA_DECIMAIS_QTD = 2;
    QString cfgMOEDA_ID;
    QString ProductName;
    bool VistaAvancada = true;
    bool MainDBOk = false;
    QStringList TmpFileList;
    TKindIBError LastFIBError = TKindIBError::NoError;
    QString LastFIBErrorMessage;
    bool SQLScriptError = false;
    QString SQLScriptError_Text, SQLScriptError_SQL;
    int SQLScriptError_LineIndex = -1;

    // Work a subsystem does each time a company opens, after the company is prepared and
    // before anything hears that it opened (added once, by the subsystem's Register…()).
    // A step that throws is logged and the opening goes on. The answer names the step
    // for RemoveCompanyOpeningStep.
    static int AddCompanyOpeningStep(std::function<void(TMyDM&)> step);
    static void RemoveCompanyOpeningStep(int step);

signals:
    // A company was opened (after Prepare); windows rebuild what depends on it.
    void companyOpened();
    // The company's settings were saved (its name among them): what shows them updates.
    void settingsChanged();
    // The next company opened; the current company's connection goes away right after
    // this. Whatever still holds a data set, query or transaction on WorkDatabase()
    // drops it here.
    void companyClosing();

private:
    void readSettings();
    void prepareFolders();
    void connectGeneral();
    void endAbandonedBackupMode(kv::db::Database& db, const QString& file, const QString& server);
    bool openCompany(const QString& nome);
    bool serieKeyInSettings() const;
    void registerLookups();

    std::unique_ptr<kv::TMyIniFile> m_settings;
    QString m_homeDir;
    QString m_filial;
    QString m_serie = QStringLiteral("-");
    QString m_cmdSerie;
    kv::DbLocation m_location;

    std::unique_ptr<kv::AnexosService> m_anexos;
    std::unique_ptr<kv::db::Database> m_main, m_system, m_work;
    std::unique_ptr<kv::db::Transaction> m_mainRead, m_mainUpdate, m_systemTr, m_workRead, m_workUpdate;
    int m_currentUserRow = -1;
    QVariantMap m_currentUserCache;
    bool m_shutDown = false;
};

// The one data module of the run. Windows get it as a reference from whoever makes
// them; free routines with nothing to take it from read it through CurrentDataModule().
TMyDM* CurrentDataModule();
