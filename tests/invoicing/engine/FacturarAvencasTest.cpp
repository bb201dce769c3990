// Retainer invoicing without a window: which retainers are due, their next dates, the
// documents of their clients, a client refused, and a run killed half-way in another
// process, completed by the next run without invoicing anybody twice.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "core/session/engine/MainModule.h"
#include "invoicing/engine/FacturarAvencas.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Read once per process, so the dates stored in the fixtures, the date given to PorFacturar and
// the expected results share one value even if the run crosses midnight.
const QDate kHojeAvencas = QDate::currentDate();

// Each test starts with clients 11, 12 and 13 and one model document, DV A 1/2026, which belongs
// to client 11. Tests add their retainers with avenca(), run the engine, then check the result
// through SQL and a fresh list of due retainers.
struct FacturarAvencasTest : kvtest::CompanyFixture {
    void SetUp() override {
        QFile::copy(QStringLiteral(KV_ENGINE_FIXTURES "/chave-teste.xml"),
                    home.file(QStringLiteral("chave.xml")));
        // QFile::copy carries over the permissions of the source, so the copy gets its own here,
        // whatever the mode of the fixture file.
        QFile::setPermissions(home.file(QStringLiteral("chave.xml")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A fatal assertion inside openCompany only returns from openCompany; the wrapper makes
        // SetUp stop as well, before logIn runs on a company that did not open. The model's
        // reference 'CONTRATO 7' and its line text matter: tests look for them in the FT documents
        // to show that the content was copied.
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                "UPDATE TAB_TIPODOC SET DOC_AA = 1 WHERE CODIGO = 'FT';\n"
                "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('DV', 'Modelo', 3, "
                "0);\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Onze');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (12, 'C12', 'Doze');\n"
                "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (13, 'C13', 'Treze');\n"
                "INSERT INTO ARTIGOS (CODIGO, NOME) VALUES ('S1', 'Assistência');\n"
                "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, "
                "REFERENCIA) VALUES ('DV', 'A', 2026, 1, '2026-01-02', 1, 0, 11, 'CONTRATO 7');\n"
                "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
                "DESCRICAO, "
                "QTD, QTD_TOTAL, PRECO) VALUES ('DV', 'A', 2026, 1, 1, 'S1', 'S1', 'Assistência mensal', 1, "
                "1, "
                "100);\n"),
            QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
        logIn(50, QStringLiteral("RUI"), true);
    }
    // A monthly retainer of the model, due today unless said, with those clients.
    void avenca(const QString& codigo, const QStringList& clientes, int periodo = 4,
                const QDate& proximo = kHojeAvencas, const QString& extra = {}) {
        // extra fills two columns at once, SEM_VALIDADE and DATA_FINAL, so it must hold both
        // values separated by a comma. The default "1, NULL" means no end date. The due date goes
        // into DATA_INICIAL, and DATA_PROXIMO is not set here.
        QString s =
            QStringLiteral("INSERT INTO AVENCAS (CODIGO, DESIGNACAO, PERIODO, TIPO_DOC_ORIGEM, SERIE_ORIGEM, "
                           "NUMERO_ORIGEM, ANO_ORIGEM, DATA_INICIAL, SEM_VALIDADE, DATA_FINAL) VALUES ('%1', "
                           "'Avença %1', %2, 'DV', 'A', 1, 2026, '%3', %4);\n")
                .arg(codigo)
                .arg(periodo)
                .arg(proximo.toString(Qt::ISODate))
                .arg(extra.isEmpty() ? QStringLiteral("1, NULL") : extra);
        // An empty list adds no rows, which leaves a retainer without clients of its own.
        for (const QString& c : clientes)
            s += QStringLiteral("INSERT INTO AVENCAS_CLIENTES (AVENCA, CLIENTE_PK) VALUES ('%1', '%2');\n")
                     .arg(codigo, c);
        exec(s);
    }
    TFacturarAvencasOpcoes opcoes() const {
        TFacturarAvencasOpcoes o;
        o.tipoDestino = QStringLiteral("FT");
        return o;
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
    // Builds a new engine object on every call, so the answer comes from what the last run stored
    // and not from the object under test. The order is kept, and callers compare it too.
    QStringList codigos() {
        QStringList r;
        for (const TAvenca& a : TFacturarAvencas(*dm).PorFacturar(kHojeAvencas)) r << a.codigo;
        return r;
    }
};

// Month and year steps clamp to the last day of a shorter month: 31 January 2024 gives 29
// February, and 29 February 2024 plus a year gives 28 February 2025. Period 7 is the row that uses
// dias, 25 January plus 10 days being 4 February. Period 6 returns the date it was given.
TEST_F(FacturarAvencasTest, TheNextDateFollowsThePeriodicityByTheCalendar) {
    const struct {
        int periodo, dias;
        QDate de, para;
    } casos[] = {{4, 0, {2024, 1, 31}, {2024, 2, 29}}, {4, 0, {2025, 1, 31}, {2025, 2, 28}},
                 {0, 0, {2024, 2, 29}, {2025, 2, 28}}, {2, 0, {2025, 11, 30}, {2026, 2, 28}},
                 {7, 10, {2025, 1, 25}, {2025, 2, 4}}, {8, 0, {2025, 1, 1}, {2025, 1, 8}},
                 {5, 0, {2025, 1, 1}, {2025, 1, 15}},  {6, 0, {2025, 1, 1}, {2025, 1, 1}},
                 {12, 0, {2025, 3, 1}, {2030, 3, 1}}};
    // EXPECT lets the loop go on after a mismatch, so the message carries the period and start
    // date to tell which row failed.
    for (const auto& c : casos)
        EXPECT_EQ(ProximaDataAvenca(c.periodo, c.dias, c.de), c.para)
            << c.periodo << " " << c.de.toString().toStdString();
}

TEST_F(FacturarAvencasTest, DueRetainersAreListedAndEachClientGetsHisDocumentOnce) {
    avenca(QStringLiteral("TRES"), {QStringLiteral("C11"), QStringLiteral("C12"), QStringLiteral("C13")});
    avenca(QStringLiteral("AMANHA"), {QStringLiteral("C11")}, 4, kHojeAvencas.addDays(1));
    avenca(QStringLiteral("NINGUEM"), {});
    // The end date is today: still due today, but the next monthly date falls after it, so the run
    // has to close the retainer.
    avenca(QStringLiteral("ACABA"), {QStringLiteral("C12")}, 4, kHojeAvencas,
           QStringLiteral("0, '%1'").arg(kHojeAvencas.toString(Qt::ISODate)));
    avenca(QStringLiteral("UNICA"), {QStringLiteral("C13")}, 6);
    avenca(QStringLiteral("ATRASADA"), {QStringLiteral("C13")}, 4, kHojeAvencas.addMonths(-3));
    // AMANHA is missing because it falls due tomorrow. NINGUEM is listed although it has no
    // clients, since being due depends on the date alone here.
    EXPECT_EQ(codigos(), (QStringList{"ACABA", "ATRASADA", "NINGUEM", "TRES", "UNICA"}));

    TFacturarAvencas f(*dm);
    // TRES gives three documents, NINGUEM one through the model's own entity, client 11, and
    // ACABA, ATRASADA and UNICA one each: 3 + 1 + 3 = 7.
    const TFacturarResultado r = f.Facturar(f.PorFacturar(kHojeAvencas), opcoes());
    EXPECT_TRUE(r.falhas.isEmpty()) << r.Resumo().toStdString();
    // Three for TRES, one for the origin's entity, one each for the other four.
    EXPECT_EQ(r.criados.size(), 7) << r.Resumo().toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND ESTADO = 1 AND "
                                   "REFERENCIA = 'CONTRATO 7'"))
                  .toInt(),
              7);
    // The model has a single line, so seven matching lines for seven documents means it was copied
    // once into each.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS_LINHAS WHERE TIPO_DOC = 'FT' AND DESCRICAO = "
                             "'Assistência mensal'"))
            .toInt(),
        7);
    auto proximo = [&](const char* c) {
        return valor(QStringLiteral("SELECT DATA_PROXIMO FROM AVENCAS WHERE CODIGO = '%1'")
                         .arg(QLatin1String(c)))
            .toDate();
    };
    auto fechada = [&](const char* c) {
        return valor(QStringLiteral("SELECT FECHADO FROM AVENCAS WHERE CODIGO = '%1'").arg(QLatin1String(c)))
            .toInt();
    };
    EXPECT_EQ(proximo("TRES"), kHojeAvencas.addMonths(1));
    EXPECT_EQ(fechada("ACABA"), 1);
    EXPECT_EQ(fechada("UNICA"), 1);
    // With period 6 the date does not move, so FECHADO is what keeps UNICA from being due again
    // today.
    EXPECT_EQ(proximo("UNICA"), kHojeAvencas);
    // The date advances one period from its own due date and not from today, so a retainer three
    // months behind is invoiced once per run and stays in the list.
    EXPECT_EQ(proximo("ATRASADA"), kHojeAvencas.addMonths(-2));
    // Still due; the others not until their next date.
    EXPECT_EQ(codigos(), QStringList{"ATRASADA"});

    // A model without entity and a retainer without clients: nothing.
    exec(QStringLiteral("UPDATE DOCUMENTOS SET ENTIDADE_ID = NULL WHERE TIPO_DOC = 'DV';\n"
                        "UPDATE AVENCAS SET DATA_PROXIMO = CURRENT_DATE WHERE CODIGO = 'NINGUEM';"));
    // The due list is now ATRASADA, NINGUEM in that order, so mid(1, 1) picks NINGUEM alone and
    // ATRASADA is not invoiced again.
    const TFacturarResultado nada = f.Facturar(f.PorFacturar(kHojeAvencas).mid(1, 1), opcoes());
    EXPECT_TRUE(nada.criados.isEmpty());
}

TEST_F(FacturarAvencasTest, ARefusedClientHoldsTheRetainerUntilTheNextRunMakesHisDocumentAlone) {
    avenca(QStringLiteral("TRES"), {QStringLiteral("C11"), QStringLiteral("C12"), QStringLiteral("C13")});
    exec(QStringLiteral("UPDATE CLIENTES SET CC_BLOQUEADA = 1 WHERE ID = 12;"));
    TFacturarAvencas f(*dm);
    TFacturarResultado r = f.Facturar(f.PorFacturar(kHojeAvencas), opcoes());
    EXPECT_EQ(r.criados.size(), 2);
    ASSERT_EQ(r.falhas.size(), 1);
    EXPECT_EQ(r.falhas[0].nome, QStringLiteral("Doze"));
    // The date does not advance while one client has failed, even though the other two have their
    // documents.
    EXPECT_EQ(codigos(), QStringList{"TRES"});
    exec(QStringLiteral("UPDATE CLIENTES SET CC_BLOQUEADA = 0 WHERE ID = 12;"));
    // The second run passes over clients 11 and 13, already invoiced for this date, and makes only
    // the missing document. With everybody served the date moves on and the list becomes empty.
    r = f.Facturar(f.PorFacturar(kHojeAvencas), opcoes());
    ASSERT_EQ(r.criados.size(), 1) << r.Resumo().toStdString();
    EXPECT_EQ(r.criados[0].entidade.toInt(), 12);
    EXPECT_TRUE(codigos().isEmpty());
}

// The run of the kill test, in its own process: it dies right after the second
// document. Skipped unless the parent test started it.
TEST(FacturarAvencasFilho, RunsAndIsKilledAfterTheSecondDocument) {
    // The variable carries the parent's home directory and also serves as the switch: in an
    // ordinary run it is unset and the test skips itself.
    const QString casa = qEnvironmentVariable("KV_AVENCAS_CASA");
    if (casa.isEmpty()) GTEST_SKIP() << "run by the kill test only";
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, casa));
    ASSERT_TRUE(dm.InitEmpresa(kvtest::SystemFixture::companyName()));
    // Same user and full access as logIn gives in the fixture, set by hand because this test does
    // not use it.
    dm.UserID = 50;
    dm.UserAcessoTotal = true;
    TFacturarAvencasOpcoes o;
    o.tipoDestino = QStringLiteral("FT");
    int feitos = 0;
    // SIGKILL cannot be caught, so no destructor or cleanup code runs and the database stays as it
    // was at that instant. The counter is captured by reference and outlives the call to Facturar.
    o.depoisDeCadaDocumento = [&feitos](const TFacturarCriado&) {
        if (++feitos == 2) ::kill(::getpid(), SIGKILL);
    };
    TFacturarAvencas f(dm);
    f.Facturar(f.PorFacturar(kHojeAvencas), o);
    // Reached only when the run ends with fewer than two documents; the process then exits
    // normally, which the parent sees as a failure.
    FAIL() << "the run was not killed";
}

TEST_F(FacturarAvencasTest, ARunKilledHalfWayIsCompletedByTheNextWithoutInvoicingTwice) {
    avenca(QStringLiteral("TRES"), {QStringLiteral("C11"), QStringLiteral("C12"), QStringLiteral("C13")});
    // The other process needs the files to itself.
    QList<QPair<kv::db::Database*, kv::db::ConnectParams>> ligacoes;
    // The connection parameters are saved before detaching because the same objects are attached
    // again with them once the child has ended.
    for (kv::db::Database* d : {&sys.general(), &sys.system(), &sys.company()}) {
        ligacoes.append({d, d->params()});
        d->detach();
    }
    dm.reset();
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_AVENCAS_CASA"), home.path());
    filho.setProcessEnvironment(env);
    // Starts this same test program, filtered to the child test only.
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FacturarAvencasFilho.*")});
    // False when the child could not start or is still running after two minutes.
    ASSERT_TRUE(filho.waitForFinished(120000));
    // Qt reports a process ended by a signal as CrashExit. A skip or a failed assertion in the
    // child would be a normal exit, and its output is then printed.
    EXPECT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAllStandardOutput().toStdString();
    for (const auto& [d, p] : ligacoes) d->attach(p);
    // No SQL this time: the clients, the model and the killed run's documents are already in the
    // database and must be found as they were left.
    ASSERT_NO_FATAL_FAILURE(
        openCompany(QString(), QStringLiteral("[Certificacao]\nFicheiro_Chave=chave.xml\n")));
    logIn(50, QStringLiteral("RUI"), true);

    // Two processing records for two documents: the kill left no document without its record,
    // which is what lets the next run know whom to pass over.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM AVENCAS_PROCESSAMENTOS")).toInt(), 2);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(), 2);
    // The kill comes right after the second document, so that one may still be pending in the
    // view, but not the first as well.
    EXPECT_LE(valor(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")).toInt(), 1);
    EXPECT_EQ(codigos(), QStringList{"TRES"});
    TFacturarAvencas f(*dm);
    const TFacturarResultado r = f.Facturar(f.PorFacturar(kHojeAvencas), opcoes());
    ASSERT_EQ(r.criados.size(), 1) << r.Resumo().toStdString();
    EXPECT_EQ(r.criados[0].entidade.toInt(), 13);
    // Two documents before the kill and one after make three; three distinct clients among them
    // means nobody was invoiced twice.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(DISTINCT ENTIDADE_ID) FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'"))
            .toInt(),
        3);
    EXPECT_TRUE(codigos().isEmpty());
}

} // namespace
