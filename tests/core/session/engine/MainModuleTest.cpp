/*
 * Checks how the data module TMyDM reads its settings and command line, opens the general and
 * company databases, and behaves when something fails. Two tests use a bare module and open no
 * database; the others go through DataModuleFixture, where start() writes the settings and
 * initializes the module, and InitEmpresa() then opens a company. Tests prepare or alter data
 * through the fixture's own connections in sys and look at the effect through the module. Message
 * boxes are caught by a sink that counts them and keeps their texts, so a test can also tell what
 * the user would have been shown.
 */
#include "core/session/engine/MainModule.h"
#include "SystemFixture.h"
#include "platform/data/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Opening with WriteOnly empties an existing file, so each call replaces the settings completely.
// The text reaches the disk when the QFile is destroyed at the end of the function.
void writeSettings(const QString& home, const QString& text) {
    QFile f(home + QStringLiteral("/Kelvamar.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// A data module over the fixture's installation (embedded, databases in the fixture's folder).
struct DataModuleFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the module at the end goes first, while the
    // databases, the home folder and the message sink are still there. The sink in turn must come
    // after the counters it writes to.
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    int boxes = 0;
    QStringList texts;
    // Each box is answered Yes at once, so no test stops to wait for a user.
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        ++boxes;
        texts << text;
        return int(kv::AnswerYes);
    }};
    std::unique_ptr<TMyDM> dm;

    // Must run before InitEmpresa(). A test may reset dm and call it again to begin a new run over
    // the same databases with other settings or arguments.
    void start(const QString& extraSettings = {}, const QStringList& args = {}) {
        kvtest::writeSettings(home, sys, extraSettings);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule(args, home.path())) << texts.join(" | ").toStdString();
    }
};

} // namespace

TEST(MainModule, CommandLine) {
    struct Case {
        QStringList args;
        QString serie, filial, empresa;
    };
    // Keys are taken in either case and the last one given wins. Series and branch are put in
    // capitals, and a value that does not qualify, such as abcd or a branch with a space in it,
    // leaves the default, which for the series is "-". The company name keeps its case and spaces.
    // Unknown keys, words without = and a key with a dash before it are passed over.
    const Case cases[] = {
        {{"s=A", "S=B"}, "B", "", ""},
        {{"s=abcd"}, "-", "", ""},
        {{"s=a1"}, "A1", "", ""},
        {{"f=norte 1"}, "-", "", ""},
        {{"F=norte1"}, "-", "NORTE1", ""},
        {{"e=Obras", "E=Obras Sul"}, "-", "", "Obras Sul"},
        {{"x=1", "serie", "-s=B"}, "-", "", ""},
    };
    for (const Case& c : cases) {
        // A new module for each case, because values set by one command line stay in the object.
        TMyDM dm;
        dm.ApplyCommandLine(c.args);
        EXPECT_EQ(dm.Serie(), c.serie) << c.args.join(' ').toStdString();
        EXPECT_EQ(dm.Filial(), c.filial) << c.args.join(' ').toStdString();
        EXPECT_EQ(dm.Empresa, c.empresa) << c.args.join(' ').toStdString();
    }
    TMyDM dm;
    dm.ApplyCommandLine({"a=", "t=CAIXA1"});
    EXPECT_EQ(dm.Armazem, QVariant(QString()));
    EXPECT_EQ(dm.Terminal, QStringLiteral("CAIXA1"));
}

TEST(MainModule, DatabaseLocations) {
    kvtest::TempDir home;
    struct Case {
        QString settings;
        QString general;
        QString nome, localizacao;
        int serverTipo;
        QString serverNome;
        QString companyConnection;
    };
    const QString dados = home.path() + QStringLiteral("/dados/");
    // LOCAL ignores the server's name and path and uses the dados folder under the home. Otherwise
    // the general database gets the server's name as prefix. A company without a location is found
    // by its name, Obras Sul giving Obras Sul.fdb in the same folder. One with type 1 has its own
    // server and path, outro:/dados/Empresa1.FDB, unless Server_Comum=1: then only the file name
    // is kept from e:\outra\empresa1.fdb, and server and folder are the common ones.
    const Case cases[] = {
        {"Server_Mode=LOCAL\nServer_Name=srv\nServer_Path=/x", dados + "kv_geral.fdb", "Obras Sul", "", 0, "",
         dados + "Obras Sul.fdb"},
        {"Server_Name=srv\nServer_Path=/opt/db\nServer_Linux=1", "srv:/opt/db/kv_geral.fdb", "Obras Sul", "",
         0, "", "/opt/db/Obras Sul.fdb"},
        {"Server_Name=srv\nServer_Path=/opt/db\nServer_Linux=1", "srv:/opt/db/kv_geral.fdb", "A",
         "/dados/Empresa1.FDB", 1, "outro", "outro:/dados/Empresa1.FDB"},
        {"Server_Name=srv\nServer_Path=d:\\dados\nServer_Linux=0\nServer_Comum=1",
         "srv:d:\\dados\\kv_geral.fdb", "A", "e:\\outra\\empresa1.fdb", 1, "outro",
         "srv:d:\\dados\\empresa1.fdb"},
    };
    for (const Case& c : cases) {
        // The file is written anew for each case, so no key of the case before is left in it.
        writeSettings(home.path(), QStringLiteral("[Kelvamar]\n") + c.settings);
        TMyDM dm;
        dm.LoadSettings({}, home.path());
        EXPECT_EQ(dm.GetGeralDBPath(), c.general) << c.settings.toStdString();
        EXPECT_EQ(dm.CompanyDatabaseOf(c.nome, c.localizacao, c.serverTipo, c.serverNome).connection,
                  c.companyConnection)
            << c.settings.toStdString();
    }
    // Folders of the run, and the definition files derived from them.
    writeSettings(home.path(), QString());
    TMyDM dm;
    dm.LoadSettings({}, home.path());
    for (const QString& d : {dm.ReportsDir, dm.DefsDir, dm.TempDir, dm.PDFDir})
        EXPECT_TRUE(QFileInfo(d).isDir());
    // The machine's name is put in small letters, so PC01 and pc01 lead to the same file.
    EXPECT_EQ(dm.GetMachineIniFile(QStringLiteral("PC01")), home.path() + QStringLiteral("/defs/pc01.ini"));
    dm.UserID = 7;
    // This file follows the current UserID, 7, while GetUserDefsPath() takes the user as an
    // argument and returns a path without extension.
    EXPECT_EQ(dm.GetUserIniFile(), home.path() + QStringLiteral("/defs/7.ini"));
    EXPECT_EQ(dm.GetUserDefsPath(3), home.path() + QStringLiteral("/defs/3"));
}

TEST_F(DataModuleFixture, OpensTheCompanyWithItsSettingsAndSeries) {
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral(
            "UPDATE TAB_GERAL SET SERIE_ID = 'B', EMPRESA_NOME = 'Construções Lda', A_DECIMAIS_PRECO = 3, "
            "DOC_COPIA2 = 'CÓPIA CLIENTE' WHERE FILIAL = '';"));
    // "Serie" present but empty in the settings: no series, whatever the branch says.
    start(QStringLiteral("[BackOffice]\nSerie=\n"));
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    // The branch row has SERIE_ID 'B', but a Serie key that is present in the settings decides
    // even when it is blank, and "-" stands for no series.
    EXPECT_EQ(dm->Serie(), QStringLiteral("-"));
    EXPECT_EQ(dm->NomeEmpresa, QStringLiteral("Construções Lda"));
    EXPECT_EQ(dm->cfgA_DECIMAIS_PRECO, 3);
    // The list counts from 0 and the columns from 1, so DOC_COPIA2 is entry 1. Entry 0, which the
    // update did not touch, still holds ORIGINAL.
    EXPECT_EQ(dm->NomeCopias.value(1), QStringLiteral("CÓPIA CLIENTE"));
    EXPECT_EQ(dm->NomeCopias.value(0), QStringLiteral("ORIGINAL"));
    EXPECT_EQ(dm->DBFileName, sys.companyFile());

    // Without the key the branch's series is used; an unknown branch falls back to the main one.
    dm.reset();
    // NORTE has no row in TAB_GERAL. The module then works as the main branch, whose FILIAL is the
    // empty string, and takes that row's series.
    start(QString(), {QStringLiteral("f=NORTE")});
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    EXPECT_EQ(dm->Filial(), QString());
    EXPECT_EQ(dm->Serie(), QStringLiteral("B"));
    // Column names are accepted in either case, and one that does not exist gives a null value
    // instead of an error.
    EXPECT_EQ(dm->GetTabGeralField(QStringLiteral("serie_id")).toString(), QStringLiteral("B"));
    EXPECT_TRUE(dm->GetTabGeralField(QStringLiteral("NO_SUCH_COLUMN")).isNull());

    // The command line's series wins over both.
    dm.reset();
    start(QString(), {QStringLiteral("s=c")});
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    EXPECT_EQ(dm->Serie(), QStringLiteral("C"));
    EXPECT_FALSE(dm->InitEmpresa(QStringLiteral("Não existe")));
    // Counted over the whole test, so it also covers the unknown company just above: that is
    // reported by the return value alone, without a box.
    EXPECT_EQ(boxes, 0);
}

TEST_F(DataModuleFixture, QueriesUsersAndCurrencies) {
    kvtest::SystemFixture::exec(
        sys.system(), QStringLiteral("INSERT INTO QUERIES (NOME, \"SQL\") VALUES ('LISTA', 'SELECT 1');"));
    // GBP gets a quotation of 1.15 and two dated rates, 1.2 from ten days ago and 1.3 ten days
    // ahead; USD gets no rate and a quotation of 0. The dates are relative to the current day, so
    // the results do not change as time passes.
    kvtest::SystemFixture::exec(
        sys.general(),
        QStringLiteral(
            "INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', 'DÓLAR AMERICANO', 0);"
            "INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('GBP', 'LIBRA', 1.15);"
            "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('GBP', CURRENT_DATE - 10, 1.2);"
            "INSERT INTO CAMBIOS (MOEDA_ID, DATA, CAMBIO) VALUES ('GBP', CURRENT_DATE + 10, 1.3);"));
    start();
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    // Names of stored queries are found in either case, and an unknown name gives an empty string.
    EXPECT_EQ(dm->GetQuery(QStringLiteral("lista")), QStringLiteral("SELECT 1"));
    EXPECT_EQ(dm->GetQuery(QStringLiteral("nada")), QString());

    // A change committed between two reads is seen by the second.
    EXPECT_EQ(dm->GetUserField(1, QStringLiteral("NOME"), false).toString(),
              QStringLiteral("ADMINISTRADORES"));
    kvtest::SystemFixture::exec(sys.general(),
                                QStringLiteral("UPDATE USERS SET NOME = 'ADMINS' WHERE USER_ID = 1;"));
    EXPECT_EQ(dm->GetUserField(1, QStringLiteral("NOME"), false).toString(), QStringLiteral("ADMINS"));

    EXPECT_EQ(dm->GetCambio(QStringLiteral("EUR")), 1.0); // the base currency
    // The rate used is the latest one dated on or before the day asked for. Today that is 1.2,
    // since 1.3 is still ten days off; twenty days from now it is 1.3; in the year 2000 there is
    // none yet and the quotation of 1.15 is used.
    EXPECT_EQ(dm->GetCambio(QStringLiteral("gbp")), 1.2); // an invalid date: today
    EXPECT_EQ(dm->GetCambio(QStringLiteral("GBP"), QDate::currentDate().addDays(20)), 1.3);
    EXPECT_EQ(dm->GetCambio(QStringLiteral("GBP"), QDate(2000, 1, 1)),
              1.15);                                                // before any rate: the quotation
    EXPECT_FALSE(dm->GetCambio(QStringLiteral("USD")).has_value()); // no rate and quotation 0: unknown
    EXPECT_FALSE(dm->GetCambio(QStringLiteral("XYZ")).has_value()); // not a currency
    // Starts at 0 so that the 1.0 expected below can only come from the call. Unlike GetCambio(),
    // which leaves USD unknown, GetCotacao() succeeds for it and turns the stored 0 into 1.
    double c = 0;
    EXPECT_TRUE(dm->GetCotacao(QStringLiteral("USD"), c));
    EXPECT_EQ(c, 1.0);
    // Stored in capitals as DÓLAR AMERICANO, the name is returned with only its first letter as a
    // capital.
    EXPECT_EQ(dm->GetDesignacaoMoeda(QStringLiteral("USD")), QStringLiteral("Dólar americano"));
    EXPECT_TRUE(dm->LoadSeries().isEmpty());
}

TEST_F(DataModuleFixture, RepeatedErrorsReachTheCallerButShowOneBox) {
    start();
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    int failures = 0;
    for (int i = 0; i < 2; ++i) {
        // User 999 does not exist, so the insert breaks a foreign key. The exception leaves the
        // lambda before the commit, and Guard() turns it into a false result and a message. The
        // second round fails in the same way, but its box is held back because it would say the
        // same thing again.
        const bool ok = dm->Guard([&] {
            Transaction tr(dm->MainDatabase());
            Query q(tr, QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID) VALUES (999, 1)"));
            q.execute();
            tr.commit();
        });
        if (!ok) ++failures;
    }
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(texts, QStringList({"O registo indicado não existe: escolha um que exista."}));
    // The error state and its kind outlast Guard() and are kept until ClearFIBError() is called.
    EXPECT_TRUE(dm->IsFIBInError());
    EXPECT_EQ(dm->LastFIBError, TKindIBError::ForeignKey);
    dm->ClearFIBError();
    EXPECT_FALSE(dm->IsFIBInError());
}

TEST_F(DataModuleFixture, WorkProcedureAnswersFromResultado) {
    // Stand-ins: the account's answer is the movement less 5; the hours posting fails.
    kvtest::SystemFixture::exec(sys.company(),
                                QStringLiteral("SET TERM ^ ;\n"
                                               "CREATE OR ALTER PROCEDURE SAVE_MOVIMENTO_EM_CC_FOR "
                                               "(MOVIMENTO_ID BIGINT) RETURNS (RESULTADO SMALLINT) "
                                               "AS\nBEGIN RESULTADO = MOVIMENTO_ID - 5; END^\n"
                                               "CREATE OR ALTER PROCEDURE SAVE_HORAS_PESSOAL_EM_OBRA (ID "
                                               "BIGINT) RETURNS (RESULTADO SMALLINT) AS\n"
                                               "BEGIN EXCEPTION E_MES_FECHADO; END^\n"
                                               "SET TERM ; ^\n"));
    start();
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    Transaction tr(dm->WorkDatabase());
    for (int resultado : {1, 2, 0, -1})
        EXPECT_EQ(dm->ExecSP_SAVE_MOVIMENTO_EM_CC_FOR(5 + resultado, tr), resultado);
    EXPECT_FALSE(dm->SQLScriptError);
    // No such usage row (-1) is no success.
    EXPECT_FALSE(dm->ExecSP_SAVE_HORAS_EQUIPAMENTOS_EM_OBRA(QStringLiteral("{x}"), tr));
    // An exception raised inside the procedure is not turned into a result: it reaches the caller
    // as DbError, and SQLScriptError is set on the way.
    EXPECT_THROW(dm->ExecSP_SAVE_HORAS_PESSOAL_EM_OBRA(1, tr), DbError);
    EXPECT_TRUE(dm->SQLScriptError);
}

TEST_F(DataModuleFixture, ChangingToACompanyThatFailsKeepsThePreviousOpen) {
    start();
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    // What holds the company's data goes only when another company really opens.
    QPointer<QObject> holder = new QObject;
    // The module now decides when the object is deleted. QPointer becomes null as soon as that
    // happens, so testing holder tells whether the company's data was dropped.
    dm->DropWithCompany(holder);
    kvtest::SystemFixture::exec(
        sys.general(),
        QStringLiteral(
            "INSERT INTO EMPRESAS (NOME, LOCALIZACAO) VALUES ('Perdida', '/no/such/place/perdida.fdb');"));
    // The company is listed, so the name is found, but its file cannot be opened. The new
    // connection therefore has to succeed before the old company is given up.
    EXPECT_FALSE(dm->InitEmpresa(QStringLiteral("Perdida")));
    EXPECT_TRUE(holder);
    EXPECT_TRUE(texts.contains(QStringLiteral("Ocorreu um erro ao ligar à base de dados indicada!")));
    EXPECT_EQ(dm->NomeZona, kvtest::SystemFixture::companyName());
    ASSERT_TRUE(dm->WorkConnected());
    Transaction tr(dm->WorkDatabase(), TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT COUNT(*) FROM TAB_GERAL"));
    q.execute();
    EXPECT_TRUE(q.next());
    // Ended here so that no transaction of this test is still active on the company when it is
    // opened again.
    tr.commit();
    // Opening the same company once more also counts as a change of company, so what was tied to
    // the earlier opening is deleted.
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    EXPECT_FALSE(holder);
}

TEST_F(DataModuleFixture, ACompanyOpenInAnotherProgramIsSaidSo) {
    start();
    // The fixture's own attachment would keep the file open in this process, and isql could then
    // be the one refused.
    sys.company().detach();
    // isql in another process holds the company file with its own embedded engine.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"),
                                             QStringLiteral("SYSDBA"), sys.companyFile()});
    if (!holder.waitForStarted()) GTEST_SKIP() << "isql-fb is not installed";
    // The answer to this query is the sign that isql is really attached. Merely having started the
    // process would not do, as InitEmpresa() could still get to the file first.
    holder.write("SELECT 'LIGADO' FROM RDB$DATABASE;\n");
    QByteArray seen;
    while (!seen.contains("LIGADO") && holder.waitForReadyRead(10000)) seen += holder.readAll();
    ASSERT_TRUE(seen.contains("LIGADO")) << seen.constData();
    // The result is stored and judged only after isql has been closed, so that neither the skip
    // nor a failed check leaves the other process running.
    const bool opened = dm->InitEmpresa(kvtest::SystemFixture::companyName());
    // Closing its input gives isql the end of file, at which it ends and lets go of the database.
    holder.closeWriteChannel();
    holder.waitForFinished(10000);
    // Where the engine lets several programs share the file, the opening succeeds and there is no
    // refusal to check.
    if (opened) GTEST_SKIP() << "this engine shares the file between programs";
    EXPECT_EQ(texts,
              QStringList({"A empresa Empresa está aberta noutro programa neste computador. Feche esse "
                           "programa e tente de novo."}));
}

TEST_F(DataModuleFixture, ACompanyThatFailsWhilePreparedLeavesThePreviousAsItWas) {
    start();
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    const QString nome = dm->NomeEmpresa, serie = dm->Serie();
    const int empresaId = dm->EmpresaID;
    QPointer<QObject> holder = new QObject;
    dm->DropWithCompany(holder);
    int closings = 0;
    QObject counting; // the data module outlives the counter
    // The connection is tied to counting and ends with it. As counting is declared after closings,
    // it is destroyed first, so the lambda cannot run on a counter that is gone, even though the
    // module lives on.
    QObject::connect(dm.get(), &TMyDM::companyClosing, &counting, [&] { ++closings; });
    // A database that opens (its upgrade skipped) but holds no company tables: the
    // failure comes while the new company's settings are read.
    kvtest::ScratchDatabase empty;
    kvtest::SystemFixture::exec(sys.general(), QStringLiteral("INSERT INTO EMPRESAS (NOME, LOCALIZACAO) "
                                                              "VALUES ('Vazia', '%1');")
                                                   .arg(empty.file()));
    // Replaces the upgrade step with one that reports success, so the empty database gets past it
    // and the failure comes at the later step this test is about.
    dm->upgradeDatabase = [](Database&, bool) { return true; };
    EXPECT_FALSE(dm->InitEmpresa(QStringLiteral("Vazia")));
    // companyClosing must not be sent for a change that fails: listeners would drop what belongs
    // to a company that in fact stays open.
    EXPECT_EQ(closings, 0);
    EXPECT_TRUE(holder);
    EXPECT_EQ(dm->NomeZona, kvtest::SystemFixture::companyName());
    EXPECT_EQ(dm->NomeEmpresa, nome);
    EXPECT_EQ(dm->EmpresaID, empresaId);
    EXPECT_EQ(dm->Serie(), serie);
    EXPECT_EQ(dm->DBFileName, sys.companyFile());
    ASSERT_TRUE(dm->WorkConnected());
    // The names could be right over a dead connection, so a query is run to show that the earlier
    // company still answers.
    Transaction tr(dm->WorkDatabase(), TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT COUNT(*) FROM TAB_GERAL"));
    q.execute();
    EXPECT_TRUE(q.next());
}

TEST_F(DataModuleFixture, ShutDownRemovesTemporaryFilesAndKeepsAnUnchangedSettingsFile) {
    start();
    const QString settings = home.file(QStringLiteral("Kelvamar.ini"));
    // Dated an hour back: a rewrite at the shutdown would date it now.
    {
        // Qt sets the time only on an open file. ReadWrite keeps the contents, whereas WriteOnly
        // alone would empty the file.
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Read back from the disk and not computed, because the file system may store the time less
    // precisely than it was given.
    const QDateTime before = QFileInfo(settings).lastModified();
    const QString tmp = dm->TempDir + QStringLiteral("x.pdf");
    QFile f(tmp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // This file is deleted at shutdown because it is registered. The attachment below is not
    // registered by the test and must go as well, along with the folder the module keeps for it.
    dm->RegisterTempFile(tmp);
    // An attachment opened during the run lives in the run's private folder.
    const QString opened = dm->Anexos().tempFolder().writeFile(QStringLiteral("orçamento.pdf"), "%PDF");
    ASSERT_FALSE(opened.isEmpty());
    EXPECT_TRUE(opened.startsWith(dm->TempDir));
    dm->Shutdown();
    EXPECT_FALSE(QFile::exists(tmp));
    EXPECT_FALSE(QFile::exists(opened));
    EXPECT_EQ(QFileInfo(settings).lastModified(), before);
    EXPECT_FALSE(dm->MainDatabase().isConnected());
}

// A backup killed between BEGIN and END BACKUP leaves the database in backup mode; the
// next start of the program on this computer ends it.
TEST_F(DataModuleFixture, BackupModeLeftByACrashEndsAtStart) {
    // Firebird fixes the contents of the monitoring tables for a transaction at its first read, so
    // each call needs a new transaction to see a change of state. 0 is the normal state, 1 means
    // that backup mode is on, and -1 here that no row came back.
    auto state = [](Database& db) {
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT MON$BACKUP_STATE FROM MON$DATABASE"));
        q.execute();
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Both databases are put in backup mode to show that each is put right when it is opened: the
    // general one by start(), the company only by InitEmpresa().
    for (Database* db : {&sys.general(), &sys.company()}) {
        kvtest::SystemFixture::exec(*db, QStringLiteral("ALTER DATABASE BEGIN BACKUP;"));
        ASSERT_EQ(state(*db), 1);
    }
    start();
    EXPECT_EQ(state(sys.general()), 0);
    EXPECT_EQ(state(sys.company()), 1); // not opened yet
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName())) << texts.join(" | ").toStdString();
    EXPECT_EQ(state(sys.company()), 0);
    // In backup mode Firebird writes changes to a .delta file beside the database. Ending the mode
    // merges them back and removes that file, so its absence shows that the merge was completed.
    EXPECT_FALSE(QFileInfo::exists(sys.generalFile() + QStringLiteral(".delta")));
}

TEST_F(DataModuleFixture, TriggersSeeTheLoggedInUserAndWritersWaitAsSet) {
    // A trigger stamps the program's user, as writers that receive no user name do.
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("CREATE TABLE QUEM (ID INTEGER, UTILIZADOR VARCHAR(40));\n"
                       "SET TERM ^ ;\n"
                       "CREATE TRIGGER QUEM_BI FOR QUEM BEFORE INSERT AS\n"
                       "BEGIN NEW.UTILIZADOR = RDB$GET_CONTEXT('USER_SESSION', 'APP_USER'); END^\n"
                       "SET TERM ; ^\n"));
    // The setting becomes the default wait of the whole process and not of this module alone.
    start(QStringLiteral("Lock_Timeout=4\n"));
    EXPECT_EQ(defaultLockTimeout(), 4);
    // Set to 10 so that the 4 read from the settings does not carry over into tests that run later
    // in the same process.
    setDefaultLockTimeout(10);
    // RETURNING hands back the column as the BEFORE INSERT trigger left it, so the result is the
    // name the trigger found in the connection's context.
    const auto stamped = [&](int id) {
        Transaction tr(dm->WorkDatabase());
        Query ins(tr, QStringLiteral("INSERT INTO QUEM (ID) VALUES (:ID) RETURNING UTILIZADOR"));
        ins.setParam(QStringLiteral("ID"), id);
        ins.execute();
        const QString user = ins.value(0).toString();
        tr.commit();
        return user;
    };
    // Logged in before the company opens: its connection is made with the user set.
    dm->SetUserName(QStringLiteral("ANA"));
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    EXPECT_EQ(stamped(1), "ANA");
    // A login on open connections reaches them all.
    dm->SetUserName(QStringLiteral("RUI"));
    // USER_SESSION variables belong to one attachment, so a change of user has to be written again
    // to each open connection. The company's is checked here and the general database's below.
    EXPECT_EQ(stamped(2), "RUI");
    Transaction tr(dm->MainDatabase(), TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT RDB$GET_CONTEXT('USER_SESSION', 'APP_USER') FROM RDB$DATABASE"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "RUI");
}

// The data module's company connection comes back after a drop, with its transactions,
// and each drop is told.
TEST_F(DataModuleFixture, ALostCompanyConnectionIsToldAndRestoredWithItsTransactions) {
    start();
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    // CURRENT_CONNECTION is different for each attachment, so comparing two results shows whether
    // the module has connected anew. The query goes through the module's own read transaction,
    // which must be usable again after the drop.
    auto connectionId = [&] {
        Query q(dm->WorkReadTransaction(), QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        q.execute();
        return q.next() ? q.value(0).toLongLong() : -1;
    };
    // Deleting a row of MON$ATTACHMENTS makes Firebird close that attachment once the delete is
    // committed. It is done from the fixture's connection, since the module's own is the one to be
    // cut.
    auto drop = [&](qint64 id) {
        Transaction tr(sys.company());
        Query q(tr, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        tr.commit();
    };
    // The second round shows that a restored connection can be lost and restored again, and that
    // the new loss gets a message of its own instead of being held back as a repeated error.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        texts.clear();
        const qint64 before = connectionId();
        // Ends the read transaction, so that none is active on the connection when it is cut.
        dm->WorkReadTransaction().commit();
        drop(before);
        // The first use after the drop fails and brings the one message about the loss. It is not
        // repeated unseen, so the caller has to try again.
        EXPECT_FALSE(dm->Guard([&] { connectionId(); }));
        ASSERT_EQ(texts.size(), 1) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("A ligação à base de dados perdeu-se")));
        qint64 after = -1;
        // The second use goes through on a new attachment, and the message that the connection is
        // back comes during this call: one text before it, two after.
        EXPECT_TRUE(dm->Guard([&] { after = connectionId(); }));
        EXPECT_NE(after, before);
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[1].contains(QStringLiteral("foi restabelecida")));
        // The company's settings still read through the restored connection.
        EXPECT_FALSE(dm->GetTabGeralField(QStringLiteral("FILIAL")).isNull());
        dm->WorkReadTransaction().commit();
    }
}
