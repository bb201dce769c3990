/*
 * Exercises an SQL console on three levels: the form with its actions and messages, the console
 * object that runs commands inside a transaction, and the editor with its insert and file actions.
 * The form tests share a fixture that opens a company with a two-row table. They put text in the
 * editor, run it as a command or a script, then compare the messages gathered in texts and the
 * committed data read by nome(). Since texts keeps growing, a test clears it before a phase whose
 * messages it checks afresh.
 */
#include "core/sqltools/engine/SQLAcesso.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/rights/engine/Acessos.h"
#include "core/sqltools/windows/SQLAcessoDlg.h"
#include "core/sqltools/windows/SqlEditor.h"
#include "platform/data/DataSet.h"

#include <QAction>
#include <QFile>
#include <QTableView>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// A company with a small table; the user may open the console, other rights per test.
struct ConsoleFixture : CompanyUserFixture {
    void SetUp() override {
        // The COMMIT between the table and its rows matters because Firebird wants the new table
        // committed before other statements use it. Only ACEDE is granted, which the preview and
        // export test relies on for its refusals.
        openCompany(QStringLiteral("CREATE TABLE OBRAS_T (ID INTEGER NOT NULL PRIMARY KEY,"
                                   " NOME VARCHAR(40), INICIO DATE);"
                                   "COMMIT;"
                                   "INSERT INTO OBRAS_T VALUES (1, 'PONTE', '2024-03-05');"
                                   "INSERT INTO OBRAS_T VALUES (2, 'ESCOLA', NULL);"),
                    TSQLAcessoForm::kMenuId, QStringLiteral("ACEDE = 1"));
    }
    // Committed state, seen from outside the console.
    QString nome(int id) {
        // An invalid QVariant is taken as "no such row". The marker text lets a test assert
        // absence, as for ID 10 after the failed script.
        const QVariant v = workValue(QStringLiteral("SELECT NOME FROM OBRAS_T WHERE ID = :ID"), {{"ID", id}});
        return v.isValid() ? v.toString() : QStringLiteral("<nenhum>");
    }
    // Calls prepare() rather than Execute(), so no modal loop runs and the tests can call the
    // form's methods directly.
    std::unique_ptr<TSQLAcessoForm> console() {
        auto f = std::make_unique<TSQLAcessoForm>(*dm);
        f->prepare();
        return f;
    }
    static int rows(TSQLAcessoForm& f) { return rowsOf(f.resultView()); }
};

} // namespace

TEST_F(ConsoleFixture, OneStatementRunsAsACommandTwoNeedTheScript) {
    auto f = console();
    struct Case {
        const char* sql;
        bool refused;
        int rows; // shown in the result when it runs
    };
    // The second case holds semicolons in a comment and in a string; neither may count as a
    // separator, so it is still one statement, and both rows differ from 'a;b'. The last two hold
    // two real statements each and must be refused, even when both only read. Their row count is
    // not checked.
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
            // The form is never shown here, so isVisible() would be false throughout.
            // isVisibleTo() tells whether the panel would appear if the form were shown.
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
    // The same text that was refused as a command in the last case.
    f->editor()->setText(QString::fromLatin1(cases[3].sql));
    f->ExecutarScript();
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
    // The script leaves its updates uncommitted, so nome() can see X and Y only after
    // EfectivarOperacao().
    EXPECT_TRUE(f->efectivarAction()->isEnabled());
    f->EfectivarOperacao();
    EXPECT_EQ(nome(1), "X");
    EXPECT_EQ(nome(2), "Y");
    EXPECT_FALSE(f->efectivarAction()->isEnabled());
}

TEST_F(ConsoleFixture, ACommandWithoutRowsKeepsTheResultHidden) {
    auto f = console();
    // Three ways to get no rows: an empty SELECT, an UPDATE and a CREATE TABLE. The SELECT does
    // have columns, so it is the lack of rows that must keep the panel hidden.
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
    // The UPDATE has no WHERE clause, so it touches both rows of the fixture's table.
    EXPECT_EQ(f->console()->rowsAffected(), 2);

    // "Não" keeps the work; "Sim" undoes it.
    answer = kv::AnswerNo;
    f->CancelarOperacao();
    EXPECT_TRUE(f->console()->inTransaction());
    answer = kv::AnswerYes;
    f->CancelarOperacao();
    // The question is asked on each call, so it is recorded once for the "Não" and once for the
    // "Sim".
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
    // ID 2 already exists, so the insert breaks the primary key.
    f->editor()->setText("INSERT INTO OBRAS_T (ID) VALUES (2)");
    f->ExecutarComando();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("Ocorreu um erro ao executar comando SQL.\n")) << texts[0].toStdString();
    EXPECT_FALSE(f->console()->inTransaction());
    f->editor()->setText("SELECT NOME FROM OBRAS_T WHERE ID = 1");
    // This SELECT goes through the console itself, which would see its own pending 'X'. Reading
    // PONTE therefore shows that the earlier update was undone too, not just the failed insert.
    f->ExecutarComando();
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
    // One form serves all the cases and the data carries over: "Não" leaves PONTE, "Sim" commits
    // B, and the third case, which runs nothing, still finds B and asks nothing.
    TSQLAcessoForm f(*dm);
    struct Case {
        const char* sql;
        int answer;
        QString nome;
        int questions;
    };
    const Case cases[] = {
        {"UPDATE OBRAS_T SET NOME = 'A' WHERE ID = 1", kv::AnswerNo, "PONTE", 1},
        {"UPDATE OBRAS_T SET NOME = 'B' WHERE ID = 1", kv::AnswerYes, "B", 1},
        {"", kv::AnswerYes, "B", 0},
    };
    for (const Case& c : cases) {
        texts.clear();
        answer = c.answer;
        const QString sql = QString::fromLatin1(c.sql);
        // Must be set up before Execute(), which does not return until the modal window is closed;
        // the reject() in the callback closes it.
        kvtest::onModal<TSQLAcessoForm>([sql](TSQLAcessoForm* w) {
            w->editor()->setText(sql);
            if (!sql.isEmpty()) w->ExecutarComando();
            w->reject();
        });
        // Execute() returns true even though the window was closed with reject(); false is the
        // answer when the right is missing.
        EXPECT_TRUE(f.Execute());
        EXPECT_EQ(texts.count("Existem operações por efectivar. Quer efectiva-las?"), c.questions) << c.sql;
        EXPECT_EQ(nome(1), c.nome) << c.sql;
    }
    // Without the right the window does not open.
    grant(QStringLiteral("ACEDE = 0"));
    texts.clear();
    // The same form opened before, so the right is checked on each Execute() and not just at
    // construction.
    EXPECT_FALSE(f.Execute());
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});
}

TEST_F(ConsoleFixture, PreviewAndExportNeedTheirRights) {
    auto f = console();
    int previews = 0;
    // These two hooks stand in for the preview window and the file dialog, so the test can count
    // calls and choose the path.
    f->previewGrid = [&](DataSet& rows) {
        ++previews;
        EXPECT_EQ(rows.recordCount(), 2);
    };
    const QString file = home.file("obras.txt");
    f->chooseExportFile = [&](int) { return file; };
    f->editor()->setText("SELECT ID, NOME FROM OBRAS_T ORDER BY ID");
    f->ExecutarComando();
    ASSERT_TRUE(f->resultPanel()->isVisibleTo(f.get()));

    // A disabled QAction ignores trigger(), so the two messages show that the actions stay enabled
    // and the right is checked when they run.
    f->previewAction()->trigger();
    f->exportAction(0)->trigger();
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(texts, (QStringList{"Opção não autorizada!", "Opção não autorizada!"}));

    grant(QStringLiteral("ACEDE = 1, IMPRIME = 1, EXPORTA = 1"));
    texts.clear();
    // The new rights apply to the form already open, with the result still loaded from the earlier
    // query.
    f->previewAction()->trigger();
    f->exportAction(0)->trigger();
    EXPECT_EQ(previews, 1);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Export 0 writes a header line, quotes numbers as well as text, and ends each line with CR
    // LF.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), "\"ID\",\"NOME\"\r\n\"1\",\"PONTE\"\r\n\"2\",\"ESCOLA\"\r\n");
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST_F(ConsoleFixture, AChangeOfCompanyRollsBackAndDropsTheConsoleOnTheOldDatabase) {
    auto f = console();
    f->editor()->setText("UPDATE OBRAS_T SET NOME = 'X' WHERE ID = 1");
    f->ExecutarComando();
    f->editor()->setText("SELECT NOME FROM OBRAS_T");
    f->ExecutarComando();
    ASSERT_TRUE(f->resultPanel()->isVisibleTo(f.get()));

    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName())) << texts.join(" | ").toStdString();
    EXPECT_EQ(f->console(), nullptr);
    EXPECT_FALSE(f->resultPanel()->isVisibleTo(f.get()));
    EXPECT_FALSE(f->comandoAction()->isEnabled());
    EXPECT_FALSE(f->efectivarAction()->isEnabled());
    EXPECT_EQ(nome(1), "PONTE");

    f->prepare();
    ASSERT_NE(f->console(), nullptr);
    // Compares addresses: the new console must be bound to the database now in use, not to the one
    // it had before.
    EXPECT_EQ(&f->console()->database(), &dm->WorkDatabase());
    // The editor kept its SELECT through the change of company, so running it again gives two
    // rows.
    f->ExecutarComando();
    EXPECT_EQ(rows(*f), 2);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

TEST(SqlConsole, RowsOfProceduresAndReturningAndTransactionCommands) {
    kvtest::ScratchDatabase scratch;
    // SET TERM makes ^ the terminator for a while, so the semicolons inside the procedure body do
    // not end CREATE PROCEDURE early.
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
    // Row 7 must outlive this rollback, which proves that the typed commit really stored it.
    c.rollback();
    EXPECT_TRUE(c.runCommand("SELECT NOME FROM T WHERE ID = 7"));
}

TEST(SqlEditor, InsertButtonsReplaceTheSelectionAndFilesKeepTheText) {
    kvtest::TempDir dir;
    QWidget window;
    auto* editor = new TSqlEditor(&window);
    auto* actions = new TSqlEditorActions(editor, &window);
    editor->setText("SELECT * FROM OBRAS_T O JOIN");
    QTextCursor c = editor->edit()->textCursor();
    c.movePosition(QTextCursor::End);
    // Moving back with KeepAnchor selects the last word, JOIN. The button's text must replace it;
    // otherwise the result would read "JOIN LEFT JOIN".
    c.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection takes effect only once it is set back.
    editor->edit()->setTextCursor(c);
    actions->insertAction("LEFT JOIN")->trigger();
    EXPECT_EQ(editor->text(), "SELECT * FROM OBRAS_T O LEFT JOIN   ON () ");

    // Saved as UTF-8 and read back; a file from an older tool is Latin-1.
    const QString text = QStringLiteral("SELECT 'Ação' FROM RDB$DATABASE;");
    editor->setText(text);
    actions->chooseSaveFile = [&] { return dir.file("a.sql"); };
    actions->saveFile()->trigger();
    // Emptied first, so the text compared below can only have come from the file.
    editor->setText({});
    actions->chooseOpenFile = [&] { return dir.file("a.sql"); };
    actions->openFile()->trigger();
    EXPECT_EQ(editor->text(), text);
    QFile latin(dir.file("b.sql"));
    ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
    // In Latin-1 the "çã" of "Ação" is the two bytes E7 E3, which is not valid UTF-8, so
    // loadFile() has to cope with both encodings to give the same text.
    latin.write(text.toLatin1());
    latin.close();
    ASSERT_TRUE(actions->loadFile(dir.file("b.sql")));
    EXPECT_EQ(editor->text(), text);
}
