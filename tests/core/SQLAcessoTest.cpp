/*
 * Drives the SQL console, mostly through its window and at the end through TSqlConsole alone, on
 * databases made for the tests. Commands and scripts leave their changes in the console's open
 * transaction until they are made permanent or undone, and a failure rolls the whole transaction
 * back. The tests therefore check twice: the console's own state, and the committed data read
 * through a separate transaction. Messages go to a sink that records them and answers questions
 * with the reply the test has set.
 */
#include "SQLAcesso.h"
#include "Acessos.h"
#include "MainModule.h"
#include "MessageBoxes.h"
#include "SQLAcessoDlg.h"
#include "SqlEditor.h"
#include "TestSupport.h"
#include "data/DataSet.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Looks for an active modal window of type W every 10 ms and runs `act` on the first one found.
// With 200 retries it gives up after about two seconds, without a failure, so the test has to
// notice by itself that `act` never ran. It must be called before the blocking call, whose event
// loop fires the timers; `act` is copied into each timer because this function has returned by
// then.
template <typename W> void onModal(std::function<void(W*)> act, int tries = 200) {
    QTimer::singleShot(10, [act, tries] {
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget()))
            act(w);
        else if (tries > 0)
            onModal<W>(act, tries - 1);
    });
}

// A company with a small table, the data module on it and a user without full access
// whose rights each test sets.
struct ConsoleFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the data module goes first and the databases and
    // the home folder outlive it.
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    QStringList texts;
    QList<MessageKind> kinds;
    // Read at the moment a question is asked, so a test can change the reply between two
    // questions.
    int answer = QMessageBox::Yes;
    // Declared after the lists and the answer it uses, so that it is removed before they are
    // destroyed.
    ScopedMessageSink sink{[this](MessageKind kind, const QString&, const QString& text) {
        kinds << kind;
        texts << text;
        return answer;
    }};
    std::unique_ptr<TMyDM> dm;

    void SetUp() override {
        // The COMMIT is needed between the two parts: Firebird does not let a transaction insert
        // into a table that it has itself just created.
        kvtest::SystemFixture::exec(sys.company(),
                                    QStringLiteral("CREATE TABLE OBRAS_T (ID INTEGER NOT NULL PRIMARY KEY,"
                                                   " NOME VARCHAR(40), INICIO DATE);"
                                                   "COMMIT;"
                                                   "INSERT INTO OBRAS_T VALUES (1, 'PONTE', '2024-03-05');"
                                                   "INSERT INTO OBRAS_T VALUES (2, 'ESCOLA', NULL);"));
        QFile ini(home.file(QStringLiteral("Kelvamar.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Kelvamar]\nServer_Path=%1\n").arg(sys.folder()).toUtf8());
        // Closed here so that the contents are on disk when InitializeDataModule reads the folder;
        // `ini` itself lives until the end of SetUp.
        ini.close();
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << texts.join(" | ").toStdString();
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName())) << texts.join(" | ").toStdString();
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral("INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) VALUES (50, 'RUI', 1);"));
        // Full access is switched off so that what the user may do depends on the row written by
        // `grant`.
        dm->UserID = 50;
        dm->UserAcessoTotal = false;
        grant(QStringLiteral("ACEDE = 1"));
        // Messages from opening the company are dropped, which lets the tests compare the whole
        // list.
        texts.clear();
        kinds.clear();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->hide();
    }

    // Takes the SET part of an UPDATE and replaces the user's rights instead of adding to them:
    // the row is recreated with zeros first. After "ACEDE = 1, IMPRIME = 1", for example, EXPORTA
    // is 0 even if an earlier call had set it.
    void grant(const QString& rights) {
        kvtest::SystemFixture::exec(
            dm->MainDatabase(),
            QStringLiteral(
                "DELETE FROM USER_ACESSOS WHERE USER_ID = 50 AND MENU_ID = 90103;"
                "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA) "
                "VALUES (50, 90103, 0, 0, 0, 0, 0, 0);"
                "UPDATE USER_ACESSOS SET %1 WHERE USER_ID = 50 AND MENU_ID = 90103;")
                .arg(rights));
    }
    // Committed state, seen from outside the console.
    QString nome(int id) {
        // Its own transaction on another connection object does not see the console's uncommitted
        // changes. A missing row gives "<nenhum>", which no test uses as a name.
        Transaction tr(dm->WorkDatabase(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT NOME FROM OBRAS_T WHERE ID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.execute();
        return q.next() ? q.value(0).toString() : QStringLiteral("<nenhum>");
    }
    // Prepares the form without Execute, so there is no modal loop and the test calls its methods
    // directly.
    std::unique_ptr<TSQLAcessoForm> console() {
        auto f = std::make_unique<TSQLAcessoForm>(*dm);
        f->prepare();
        return f;
    }
    // Rows of the result grid, read to the end as a scrolling view would.
    static int rows(TSQLAcessoForm& f) {
        // The model may load rows in portions, and rowCount tells only those loaded so far.
        QAbstractItemModel* m = f.resultView()->model();
        while (m->canFetchMore({})) m->fetchMore({});
        return m->rowCount();
    }
};

} // namespace

TEST_F(ConsoleFixture, OneStatementRunsAsACommandTwoNeedTheScript) {
    auto f = console();
    struct Case {
        const char* sql;
        bool refused;
        int rows; // shown in the result when it runs
    };
    // A semicolon at the very end, in a comment or inside quotes does not make a second statement;
    // one followed by another statement does.
    const Case cases[] = {
        {"SELECT ID, NOME, INICIO FROM OBRAS_T ORDER BY ID;", false, 2},
        {"-- obras; todas\nSELECT NOME FROM OBRAS_T WHERE NOME <> 'a;b'", false, 2},
        {"SELECT NOME FROM OBRAS_T WHERE ID = 1; SELECT NOME FROM OBRAS_T WHERE ID = 2;", true, 0},
        {"UPDATE OBRAS_T SET NOME = 'X' WHERE ID = 1;\nUPDATE OBRAS_T SET NOME = 'Y' WHERE ID = 2;", true, 0},
    };
    for (const Case& c : cases) {
        texts.clear();
        f->editor()->setText(QString::fromLatin1(c.sql));
        f->ExecutarComando();
        EXPECT_EQ(
            texts,
            c.refused
                ? QStringList{"Este código SQL não pode ser executado como comando! Tente usar como script."}
                : QStringList())
            << c.sql;
        if (!c.refused) {
            // The form is never shown here, so isVisible would be false for every panel;
            // isVisibleTo asks whether the panel would appear along with the form.
            EXPECT_TRUE(f->resultPanel()->isVisibleTo(f.get())) << c.sql;
            EXPECT_EQ(rows(*f), c.rows) << c.sql;
        }
    }
    // The first case shows dates the program's way.
    f->editor()->setText("SELECT INICIO FROM OBRAS_T WHERE ID = 1;");
    f->ExecutarComando();
    EXPECT_EQ(f->resultView()->model()->index(0, 0).data().toString(), "2024-03-05");

    // Two statements run as a script.
    texts.clear();
    // The same text that was refused as a command above.
    f->editor()->setText(QString::fromLatin1(cases[3].sql));
    f->ExecutarScript();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
    EXPECT_TRUE(f->efectivarAction()->isEnabled());
    // Until this call the two updates exist only in the console's transaction, and afterwards
    // there is nothing left to commit, so the action goes grey.
    f->EfectivarOperacao();
    EXPECT_EQ(nome(1), "X");
    EXPECT_EQ(nome(2), "Y");
    EXPECT_FALSE(f->efectivarAction()->isEnabled());
}

TEST_F(ConsoleFixture, ACommandWithoutRowsKeepsTheResultHidden) {
    auto f = console();
    // Three ways of having nothing to show: a query that finds no rows, an update and a table
    // definition.
    for (const char* sql :
         {"SELECT * FROM OBRAS_T WHERE ID < 0", "UPDATE OBRAS_T SET NOME = NOME WHERE ID = 1",
          "CREATE TABLE OBRAS_X (ID INTEGER)"}) {
        f->editor()->setText(QString::fromLatin1(sql));
        f->ExecutarComando();
        EXPECT_FALSE(f->resultPanel()->isVisibleTo(f.get())) << sql;
        EXPECT_FALSE(f->statusPanel()->isVisibleTo(f.get())) << sql;
    }
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(ConsoleFixture, UpdateThenCancelarLeavesTheDataUnchanged) {
    auto f = console();
    EXPECT_FALSE(f->cancelarAction()->isEnabled());
    f->editor()->setText("UPDATE OBRAS_T SET NOME = 'DEMOLIDA'");
    f->ExecutarComando();
    EXPECT_TRUE(f->cancelarAction()->isEnabled());
    // No WHERE clause, so both rows of the table are counted.
    EXPECT_EQ(f->console()->rowsAffected(), 2);

    // "Não" keeps the work; "Sim" undoes it.
    answer = QMessageBox::No;
    f->CancelarOperacao();
    EXPECT_TRUE(f->console()->inTransaction());
    answer = QMessageBox::Yes;
    f->CancelarOperacao();
    EXPECT_EQ(texts, (QStringList{"Quer mesmo desfazer as operações executadas?",
                                  "Quer mesmo desfazer as operações executadas?"}));
    EXPECT_FALSE(f->console()->inTransaction());
    EXPECT_FALSE(f->cancelarAction()->isEnabled());
    EXPECT_EQ(nome(1), "PONTE");
    EXPECT_EQ(nome(2), "ESCOLA");

    // A failing command takes earlier uncommitted work with it.
    texts.clear();
    f->editor()->setText("UPDATE OBRAS_T SET NOME = 'X' WHERE ID = 1");
    f->ExecutarComando();
    // Row 2 already exists, so the insert breaks the primary key.
    f->editor()->setText("INSERT INTO OBRAS_T (ID) VALUES (2)");
    f->ExecutarComando();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Ocorreu um erro ao executar comando SQL.\n")) << texts[0].toStdString();
    EXPECT_FALSE(f->console()->inTransaction());
    f->editor()->setText("SELECT NOME FROM OBRAS_T WHERE ID = 1");
    f->ExecutarComando();
    // The console would see its own uncommitted 'X', so reading PONTE shows that the earlier
    // update was undone too.
    EXPECT_EQ(f->resultView()->model()->index(0, 0).data().toString(), "PONTE");
}

TEST_F(ConsoleFixture, AScriptWhoseThirdStatementFailsReportsLineAndTextAndRollsBack) {
    auto f = console();
    const QString script = QStringLiteral("INSERT INTO OBRAS_T (ID, NOME) VALUES (10, 'TUNEL');\n"
                                          "UPDATE OBRAS_T SET NOME = 'RUA; NOVA' WHERE ID = 1;\n"
                                          "/* repetida */\n"
                                          "INSERT INTO OBRAS_T (ID, NOME)\n  VALUES (10, 'OUTRA');\n"
                                          "DELETE FROM OBRAS_T;\n");
    f->editor()->setText(script);
    f->ExecutarScript();
    ASSERT_EQ(texts.size(), 1);
    const QString head = QStringLiteral("Ocorreu um erro ao executar SQL: \nLinha: 4\nTexto: ");
    EXPECT_TRUE(texts[0].startsWith(head)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("PRIMARY")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith("\nSQL: INSERT INTO OBRAS_T (ID, NOME)\n  VALUES (10, 'OUTRA')"))
        << texts[0].toStdString();
    EXPECT_EQ(f->scriptError().line, 4);
    EXPECT_FALSE(f->console()->inTransaction());
    // The first insert had succeeded and is gone as well.
    EXPECT_EQ(nome(10), "<nenhum>");
    EXPECT_EQ(nome(1), "PONTE");
    EXPECT_FALSE(f->statusPanel()->isVisibleTo(f.get()));

    // A script that does not parse runs nothing.
    texts.clear();
    f->editor()->setText("UPDATE OBRAS_T SET NOME = 'A';\nUPDATE OBRAS_T SET NOME = 'B\n");
    f->ExecutarScript();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("O script indicado não é válido: \nLinha: 2\nTexto: "))
        << texts[0].toStdString();
    EXPECT_FALSE(f->console()->inTransaction());
}

TEST_F(ConsoleFixture, ClosingWithUncommittedWorkAsksOnce) {
    TSQLAcessoForm f(*dm);
    struct Case {
        const char* sql;
        int answer;
        QString nome;
        int questions;
    };
    // The cases build on each other and their order matters: "Não" discards A and leaves PONTE,
    // "Sim" commits B, and the last one runs nothing, so no question comes and B stays.
    const Case cases[] = {
        {"UPDATE OBRAS_T SET NOME = 'A' WHERE ID = 1", QMessageBox::No, "PONTE", 1},
        {"UPDATE OBRAS_T SET NOME = 'B' WHERE ID = 1", QMessageBox::Yes, "B", 1},
        {"", QMessageBox::Yes, "B", 0},
    };
    for (const Case& c : cases) {
        texts.clear();
        answer = c.answer;
        const QString sql = QString::fromLatin1(c.sql);
        // The text is captured by value because the handler runs later, from inside Execute.
        onModal<TSQLAcessoForm>([sql](TSQLAcessoForm* w) {
            w->editor()->setText(sql);
            if (!sql.isEmpty()) w->ExecutarComando();
            w->reject();
        });
        EXPECT_TRUE(f.Execute());
        EXPECT_EQ(texts.count("Existem operações por efectivar. Quer efectiva-las?"), c.questions) << c.sql;
        EXPECT_EQ(nome(1), c.nome) << c.sql;
    }
    // Without the right the window does not open.
    grant(QStringLiteral("ACEDE = 0"));
    texts.clear();
    // No modal handler is planted, since Execute must return without opening the window.
    EXPECT_FALSE(f.Execute());
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
}

TEST_F(ConsoleFixture, PreviewAndExportNeedTheirRights) {
    auto f = console();
    int previews = 0;
    // These two hooks take the place of the preview and of the file choice, so no further window
    // opens and calls can be counted.
    f->previewGrid = [&](DataSet& rows) {
        ++previews;
        EXPECT_EQ(rows.recordCount(), 2);
    };
    const QString file = home.file("obras.txt");
    f->chooseExportFile = [&](TResultExportKind) { return file; };
    f->editor()->setText("SELECT ID, NOME FROM OBRAS_T ORDER BY ID");
    f->ExecutarComando();
    ASSERT_TRUE(f->resultPanel()->isVisibleTo(f.get()));

    f->previewAction()->trigger();
    f->exportAction(TResultExportKind::Txt)->trigger();
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(texts, (QStringList{"Opção não autorizada!", "Opção não autorizada!"}));

    // The form stays open while the rights change, so this also shows that they are looked up when
    // an action is triggered, not once in `prepare`.
    grant(QStringLiteral("ACEDE = 1, IMPRIME = 1, EXPORTA = 1"));
    texts.clear();
    f->previewAction()->trigger();
    f->exportAction(TResultExportKind::Txt)->trigger();
    EXPECT_EQ(previews, 1);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A heading line of field names, tabs between columns, and CR LF after each line including the
    // last.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "ID\tNOME\r\n1\tPONTE\r\n2\tESCOLA\r\n");
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST(SqlConsole, RowsOfProceduresAndReturningAndTransactionCommands) {
    kvtest::ScratchDatabase scratch;
    // SET TERM makes ^ the terminator while the procedure is created, so the semicolons in its
    // body do not cut it short; the last line restores the semicolon.
    scratch.exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20));"
                                "SET TERM ^ ;"
                                "CREATE PROCEDURE DOBRO (X INTEGER) RETURNS (Y INTEGER, QUANDO DATE) AS BEGIN"
                                "  Y = X * 2; QUANDO = DATE '2024-12-31'; END^"
                                "SET TERM ; ^"));
    TSqlConsole c(scratch.db());
    ASSERT_TRUE(c.runCommand("EXECUTE PROCEDURE DOBRO 21;"));
    ASSERT_TRUE(c.result());
    EXPECT_EQ(c.result()->value("Y").toInt(), 42);
    EXPECT_EQ(c.result()->fieldByName("QUANDO").displayText(), "2024-12-31");

    ASSERT_TRUE(c.runCommand("INSERT INTO T (ID, NOME) VALUES (7, 'SETE') RETURNING ID, NOME"));
    EXPECT_EQ(c.result()->value("NOME").toString(), "SETE");

    // COMMIT typed as a command ends the console's transaction.
    EXPECT_FALSE(c.runCommand("commit work;"));
    EXPECT_FALSE(c.inTransaction());
    ASSERT_TRUE(c.runCommand("SELECT COUNT(*) FROM T"));
    // Ends the transaction opened by the SELECT. Row 7 is still found afterwards, so the typed
    // COMMIT really made it permanent.
    c.rollback();
    EXPECT_TRUE(c.runCommand("SELECT NOME FROM T WHERE ID = 7"));
}
