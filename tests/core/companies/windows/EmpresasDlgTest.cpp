/*
 * Exercises the companies register against the fixture's databases, checking the screen state, the
 * stored rows and the database files on disk. SetUp writes the settings, starts a data module on
 * them and logs the administrator in, so a test begins with full access. Tests then work either on
 * a TEmpresasRegister directly or through TEmpresasDlgForm, which hands out its own register by
 * Register(). Message boxes go to a sink that records them and replies with the fixture's answer,
 * so a test sets that answer before the step that asks. Refusals show up as an Abort exception or
 * a false result, and stored results are mostly read back by SQL.
 */
#include "core/companies/windows/EmpresasDlg.h"
#include "ModalWindows.h"
#include "SystemFixture.h"
#include "core/session/engine/DBUpgrade.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;
using kvtest::scalar;
using namespace kv::db;

namespace {

// A data module over the fixture's installation, its administrator logged in.
class EmpresasTest : public ::testing::Test {
protected:
    // One message caught by the sink. The middle string that the sink receives is not kept, so
    // tests can check the kind and the text alone.
    struct Box {
        MessageKind kind;
        QString text;
    };

    // The settings have to be on disk before the data module starts, because it is given only the
    // folder that holds them. If the start fails, the messages caught so far are printed with the
    // assertion.
    void SetUp() override {
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << texts().join(" | ").toStdString();
        // The id is looked up by name instead of being assumed, so the tests do not depend on how
        // the fixture numbers its users.
        dm->UserID = userId(QStringLiteral("ADMINISTRADOR"));
        dm->UserName = QStringLiteral("ADMINISTRADOR");
        dm->UserAcessoTotal = true;
    }

    // Joins into failure messages and also serves to search for a text among those shown, whatever
    // their order.
    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes) out << b.text;
        return out;
    }
    // Gives -1 when no user has that name. The value is read before the transaction goes out of
    // scope at the end of the function.
    int userId(const QString& nome) {
        Transaction tr(sys.general(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT USER_ID FROM USERS WHERE NOME = :N"));
        q.setParam(QStringLiteral("N"), nome);
        q.execute();
        return q.next() ? q.value(0).toInt() : -1;
    }
    // A user with only the rights given on the companies window.
    void loginWithRights(const QString& columns, const QString& values) {
        // Both lists are pasted into the statement, so they must match in length and order:
        // "ACEDE, CRIA" needs values such as "1, 0". The user id is fixed at 60, which is why a
        // test that logs in twice deletes the earlier rows first.
        kvtest::SystemFixture::exec(
            sys.general(),
            QStringLiteral(
                "INSERT INTO USERS (USER_ID, NOME, GRUPO, ACEDE_BACKOFFICE) VALUES (60, 'ANA', 1, 1);"
                "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, %1) VALUES (60, 90400, %2);")
                .arg(columns, values));
        // Turning total access off is what makes the stored rights count. UserName is left as
        // SetUp wrote it, so just the id tells the two users apart.
        dm->UserID = 60;
        dm->UserAcessoTotal = false;
    }
    // Replaces the script that creates a company's database. The update has no WHERE, so it
    // reaches every row of SISTEMA, and it is committed so that the creation which follows can
    // read it.
    void setCompanyScript(const QString& script) {
        Transaction tr(dm->SystemDatabase(), TransactionOptions::writing());
        Query q(tr, QStringLiteral("UPDATE SISTEMA SET SCRIPT_KELVAMAR = :S"));
        q.setParam(QStringLiteral("S"), script);
        q.execute();
        tr.commit();
    }
    // Besides answering, this moves the register's cursor, and the edit, delete or creation that
    // follows acts on that row. Callers assert the result, or they would go on with a different
    // company.
    bool locate(TEmpresasRegister& r, const QString& nome) {
        return r.Empresas().locate(QStringLiteral("NOME"), nome);
    }

    // Members are destroyed in reverse order, so the data module goes first, while the message
    // sink, its list and the fixture's databases still exist.
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    QList<Box> boxes;
    // Questions are accepted unless a test says otherwise. Tests that try a refusal set No before
    // the step and Yes again when they go on.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Declared after the list and the answer because the lambda uses both through this. It returns
    // the prepared button where a user would have clicked one.
    ScopedMessageSink sink{[this](MessageKind kind, const QString&, const QString& text) {
        boxes.append({kind, text});
        return int(answer);
    }};
    std::unique_ptr<TMyDM> dm;
};

} // namespace

// Shown, the window is as wide as its ribbon's commands ("Contexto", "Sair"), as far as
// the screen allows.
TEST_F(EmpresasTest, ShownTheWindowShowsEveryCommandOfItsRibbon) {
    TEmpresasDlgForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    form.show();
    // Lets the pending show and layout events run, so that the width read next is the one the
    // window really took.
    QApplication::processEvents();
    // The smaller of the two widths is the demand: a ribbon page of 900 on a screen of 1366 asks
    // for at least 900, on a screen of 800 for at least 800.
    EXPECT_GE(form.width(),
              std::min(form.Ribbon()->widestPage(), form.screen()->availableGeometry().width()));
    // The picture is written only when the variable names a folder, so an ordinary run leaves no
    // image behind.
    if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
        EXPECT_TRUE(form.grab().save(out + QStringLiteral("/gestao-empresas.png")));
    }
    form.close();
}

// Follows one company from the insert through the button that creates its file to its first
// opening, where a pending upgrade must be applied. The location is left empty throughout, so the
// path has to come from the name.
TEST_F(EmpresasTest, CriarWithAnEmptyLocationMakesTheFileInTheDatabaseFolderAndTheCompanyOpens) {
    TEmpresasDlgForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    FibDataSet& ds = form.Register().Empresas();
    // Run through the window's action and not on the data set, so the window's own reaction is
    // covered as well: the first tab comes to the front and the server type starts at 0.
    form.alPrincipal->run(ui::TDataSetActions::Insert);
    ASSERT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_EQ(form.pcMain->currentIndex(), 0);
    EXPECT_EQ(ds.value(QStringLiteral("SERVER_TIPO")).toInt(), 0);
    // Key events take the path of a user's typing, which is where the upper casing is expected.
    // The file name checked below depends on it.
    QTest::keyClicks(form.nomeEdit(), QStringLiteral("Obras Norte"));
    EXPECT_EQ(form.nomeEdit()->text(), QStringLiteral("OBRAS NORTE")); // typed in upper case
    ASSERT_TRUE(form.criarButton()->isEnabled());
    form.criarButton()->click();

    // Named as the company is, the one composition of a company's file.
    const QString file = sys.folder() + QStringLiteral("/OBRAS NORTE.fdb");
    EXPECT_TRUE(QFileInfo::exists(file)) << texts().join(" | ").toStdString();
    EXPECT_TRUE(texts().contains(QStringLiteral("Base de Dados criada com sucesso.")));
    // No post is called here: creating the database also stored the row that was still being
    // inserted, which is why it has an id and a location now.
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_FALSE(ds.value(QStringLiteral("EMPRESA_ID")).isNull());
    EXPECT_EQ(ds.value(QStringLiteral("LOCALIZACAO")).toString(), file);
    EXPECT_EQ(form.localizacaoEdit()->text(), file);
    // Read from the table and not from the data set, so the location must really have been stored
    // and not just shown in the editor.
    EXPECT_EQ(
        scalar(sys.general(), QStringLiteral("SELECT LOCALIZACAO FROM EMPRESAS WHERE NOME = 'OBRAS NORTE'"))
            .toString(),
        file);
    form.CloseData();

    // An upgrade newer than the schema the script builds: the first opening applies it.
    kvtest::SystemFixture::exec(
        sys.system(), QStringLiteral("INSERT INTO UPDATES_EMPRESAS (VERSAO_DATA, VERSAO_LETRA, SQL_SCRIPT) "
                                     "VALUES ('2099-01-01', 'A', 'CREATE SEQUENCE GEN_DEPOIS_DE_CRIAR;');"));
    ASSERT_TRUE(dm->InitEmpresa(QStringLiteral("OBRAS NORTE"))) << texts().join(" | ").toStdString();
    EXPECT_EQ(dm->DBFileName, file);
    Transaction tr(dm->WorkDatabase(), TransactionOptions::reading());
    // The version is read from the company's own database. It must equal the row added to
    // UPDATES_EMPRESAS, 2099-01-01 with letter A, which shows that opening the company ran the
    // upgrade and recorded it.
    const DBVersion version = TDBUpgrade::ReadVersion(tr).version;
    EXPECT_EQ(version.date, QDate(2099, 1, 1));
    EXPECT_EQ(version.letter, QStringLiteral("A"));
    // An unused sequence reads 0. The first one comes from the upgrade; GEN_OBRAS_ID is not in
    // that upgrade, so it shows that the creation script ran too.
    EXPECT_EQ(generatorCurrent(tr, QStringLiteral("GEN_DEPOIS_DE_CRIAR")), 0);
    EXPECT_EQ(generatorCurrent(tr, QStringLiteral("GEN_OBRAS_ID")), 0);
}

// Both rounds use the same company name. Each stores its script, appends the row, lets the
// creation fail and then checks the message, the error flag, the missing file and the row that
// stays behind.
TEST_F(EmpresasTest, FailedCreationReportsTheStatementAndLeavesNoFileAndTheRowAsItWas) {
    struct Case {
        const char* script;
        MessageKind kind;
        QStringList mustSay;
        // Line of the failing statement within the script, counted from 1. With -1 the line is not
        // checked, as for a script that is refused before it runs.
        int line;
    };
    const Case cases[] = {
        // The last statement fails: earlier ones ran, the database goes all the same.
        {"CREATE TABLE T1 (X INTEGER);\nCOMMIT;\nINSERT INTO T1 VALUES (1);\nINSERT INTO NADA VALUES (1);\n",
         MessageKind::Error,
         {"Ocorreu um erro ao executar SQL:", "Linha: 4", "SQL: INSERT INTO NADA VALUES (1)"},
         4},
        // A script that does not parse runs nothing.
        {"CREATE TABLE T1 (X VARCHAR(10) DEFAULT 'aberto);\n",
         MessageKind::Warning,
         {"O script SQL para a criação da base de dados contém erros!"},
         -1},
    };
    TEmpresasRegister reg(*dm);
    reg.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        setCompanyScript(QString::fromLatin1(c.script));
        // The delete at the end of the previous round asked its own question, which the sink
        // recorded. Without this the count of exactly one message would fail.
        boxes.clear();
        reg.Empresas().append();
        reg.Empresas().setValue(QStringLiteral("NOME"), QStringLiteral("FALHADA"));
        EXPECT_FALSE(reg.CreateDatabase());
        ASSERT_EQ(boxes.size(), 1) << texts().join(" | ").toStdString();
        EXPECT_EQ(boxes[0].kind, c.kind);
        for (const QString& s : c.mustSay)
            EXPECT_TRUE(boxes[0].text.contains(s)) << boxes[0].text.toStdString();
        // The flag is raised in both cases, whether a statement failed while running or the script
        // could not be parsed.
        EXPECT_TRUE(dm->SQLScriptError);
        if (c.line > 0) {
            EXPECT_EQ(dm->SQLScriptError_LineIndex, c.line);
        }
        // The file must be gone even in the first case, where a table had already been created and
        // committed in it before the failure.
        EXPECT_FALSE(QFileInfo::exists(sys.folder() + QStringLiteral("/FALHADA.fdb")));
        ASSERT_TRUE(locate(reg, QStringLiteral("FALHADA")));
        // Null and empty both mean that the company has no location, so either is accepted. A path
        // left here would point to a file that does not exist.
        EXPECT_TRUE(reg.Empresas().value(QStringLiteral("LOCALIZACAO")).isNull() ||
                    reg.Empresas().value(QStringLiteral("LOCALIZACAO")).toString().isEmpty());
        // Passes its question because the answer is Yes by default. The next round appends the
        // same name again.
        reg.Empresas().deleteRecord();
    }
}

TEST_F(EmpresasTest, CreationNeverReplacesAnExistingFileNorTakesANameThatCannotNameOne) {
    TEmpresasRegister reg(*dm);
    reg.Open();
    // The fixture's company already has its file.
    ASSERT_TRUE(locate(reg, kvtest::SystemFixture::companyName()));
    // Taken before the attempt and compared after it, as the sign that the existing file was left
    // as it was.
    const qint64 size = QFileInfo(sys.companyFile()).size();
    EXPECT_FALSE(reg.CreateDatabase());
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(QFileInfo(sys.companyFile()).size(), size);

    // With no location the name becomes the file name, and these cannot: "A/B" would point into a
    // folder A, ".OCULTA" starts with a dot and "C:D" holds a colon.
    for (const QString& bad : {QStringLiteral("A/B"), QStringLiteral(".OCULTA"), QStringLiteral("C:D")}) {
        boxes.clear();
        reg.Empresas().append();
        reg.Empresas().setValue(QStringLiteral("NOME"), bad);
        // The refused row stays open for changes, which is why a location can be set on it below
        // and the same row posted again.
        EXPECT_THROW(reg.Empresas().post(), Abort) << bad.toStdString();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
        // With a location of its own the name names no file.
        reg.Empresas().setValue(QStringLiteral("LOCALIZACAO"), sys.folder() + QStringLiteral("/x.fdb"));
        EXPECT_NO_THROW(reg.Empresas().post());
        // The next round stores the same location, x.fdb, so this row is removed before it.
        reg.Empresas().deleteRecord();
    }

    // Names the database cannot keep, and files that are already another database's.
    const struct {
        // An empty localizacao leaves the file to be composed from the name; the two "Outra" rows
        // test a location that belongs to another database. The last row repeats the fixture's
        // company in upper case, so a difference in case alone must not get through.
        QString nome, localizacao;
    } taken[] = {
        {QStringLiteral("日本"), sys.folder() + QStringLiteral("/x.fdb")},
        {QStringLiteral("Kelvamar"), {}},
        {QStringLiteral("Outra"), sys.generalFile()},
        {QStringLiteral("Outra"), sys.companyFile()},
        {kvtest::SystemFixture::companyName().toUpper(), {}},
    };
    for (const auto& t : taken) {
        SCOPED_TRACE((t.nome + QLatin1Char(' ') + t.localizacao).toStdString());
        boxes.clear();
        reg.Empresas().append();
        reg.Empresas().setValue(QStringLiteral("NOME"), t.nome);
        reg.Empresas().setValue(QStringLiteral("LOCALIZACAO"), t.localizacao);
        EXPECT_THROW(reg.Empresas().post(), Abort);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
        // Drops the refused row, which is still being inserted, before the next append.
        reg.Empresas().cancel();
    }
}

TEST_F(EmpresasTest, AuthorisedUsersAreAddedAndRemovedAfterAskingWithTheUsersName) {
    kvtest::SystemFixture::exec(sys.general(), QStringLiteral("INSERT INTO USERS (USER_ID, NOME, GRUPO, "
                                                              "ACEDE_BACKOFFICE) VALUES (50, 'RUI', 1, 1);"));
    TEmpresasDlgForm form(*dm);
    // Takes the place of the window that picks a user and returns the id inserted above, so the
    // button can be clicked without a second dialog.
    form.chooseUser = [](QWidget*) { return 50; };
    ASSERT_TRUE(form.OpenData());
    ASSERT_TRUE(
        form.Register().Empresas().locate(QStringLiteral("NOME"), kvtest::SystemFixture::companyName()));
    // Reads the names shown before the change. RUI must be missing here, or finding him after the
    // click would prove nothing.
    const QStringList before = [&] {
        QStringList l;
        for (int i = 0; i < form.usersList()->count(); ++i) l << form.usersList()->item(i)->text();
        return l;
    }();
    EXPECT_TRUE(before.contains(QStringLiteral("ADMINISTRADOR")));
    EXPECT_FALSE(before.contains(QStringLiteral("RUI")));

    ASSERT_TRUE(form.addUserButton()->isEnabled());
    form.addUserButton()->click();
    const auto rui = form.usersList()->findItems(QStringLiteral("RUI"), Qt::MatchExactly);
    ASSERT_EQ(rui.size(), 1);
    // The list shows the name but carries the id in the user role, so both are checked.
    EXPECT_EQ(rui[0]->data(Qt::UserRole).toInt(), 50);

    // Asked with the name; "Não" keeps the access.
    form.usersList()->setCurrentItem(rui[0]);
    answer = QMessageBox::No;
    form.removeUserButton()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Confirm);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Quer mesmo retirar ao utilizador: RUI, o acesso a esta empresa?"));
    EXPECT_EQ(form.usersList()->findItems(QStringLiteral("RUI"), Qt::MatchExactly).size(), 1);

    answer = QMessageBox::Yes;
    // Searched again instead of reusing the earlier pointer, which would be left dangling if the
    // list had been filled anew in the meantime.
    form.usersList()->setCurrentItem(form.usersList()->findItems(QStringLiteral("RUI"), Qt::MatchExactly)[0]);
    form.removeUserButton()->click();
    EXPECT_TRUE(form.usersList()->findItems(QStringLiteral("RUI"), Qt::MatchExactly).isEmpty());
    // The empty list could be a matter of display, so the access row is counted in the table as
    // well.
    EXPECT_EQ(scalar(sys.general(), QStringLiteral("SELECT COUNT(*) FROM USER_EMPRESAS WHERE USER_ID = 50"))
                  .toInt(),
              0);

    // Not while the company row is being changed.
    form.Register().Empresas().edit();
    EXPECT_FALSE(form.addUserButton()->isEnabled());
    EXPECT_FALSE(form.removeUserButton()->isEnabled());
    // The register refuses by itself too, so the rule does not rest on the disabled buttons.
    EXPECT_FALSE(form.Register().AddUser(50));
    form.Register().Empresas().cancel();
    EXPECT_TRUE(form.addUserButton()->isEnabled());
}

TEST_F(EmpresasTest, DeletingACompanyAsksAndKeepsItsDatabaseFile) {
    TEmpresasRegister reg(*dm);
    reg.Open();
    ASSERT_TRUE(locate(reg, kvtest::SystemFixture::companyName()));
    answer = QMessageBox::No;
    // Answering No surfaces as an Abort exception, and the row must still be found afterwards.
    EXPECT_THROW(reg.Empresas().deleteRecord(), Abort);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Quer eliminar esta empresa?"));
    EXPECT_TRUE(locate(reg, kvtest::SystemFixture::companyName()));

    answer = QMessageBox::Yes;
    reg.Empresas().deleteRecord();
    EXPECT_FALSE(locate(reg, kvtest::SystemFixture::companyName()));
    // The fixture has a single company, so the count falls to 0. The users' access rows go with
    // it, while the database file on disk stays.
    EXPECT_EQ(scalar(sys.general(), QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 0);
    EXPECT_EQ(scalar(sys.general(), QStringLiteral("SELECT COUNT(*) FROM USER_EMPRESAS")).toInt(), 0);
    EXPECT_TRUE(QFileInfo::exists(sys.companyFile()));
}

TEST_F(EmpresasTest, TheOpenCompanyCannotBeDeleted) {
    ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
    TEmpresasRegister reg(*dm);
    reg.Open();
    ASSERT_TRUE(locate(reg, kvtest::SystemFixture::companyName()));
    // The prepared answer is Yes, so a question would have let the delete through. A single
    // message of kind Warning shows that it was stopped before asking.
    EXPECT_THROW(reg.Empresas().deleteRecord(), Abort);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("está aberta"))) << boxes[0].text.toStdString();
    EXPECT_EQ(scalar(sys.general(), QStringLiteral("SELECT COUNT(*) FROM EMPRESAS")).toInt(), 1);
}

TEST_F(EmpresasTest, RightsGuardEveryChange) {
    struct Case {
        const char* columns;
        const char* values;
        bool insert, edit, remove, create;
    };
    // The two extremes: with 1, 0, 0, 0 the user may look but all five operations below are
    // refused, and with 1, 1, 1, 1 none is.
    const Case cases[] = {
        {"ACEDE, CRIA, ALTERA, ELIMINA", "1, 0, 0, 0", false, false, false, false},
        {"ACEDE, CRIA, ALTERA, ELIMINA", "1, 1, 1, 1", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        // Clears what the previous round inserted under the fixed id 60. In the first round there
        // is nothing to delete.
        kvtest::SystemFixture::exec(sys.general(),
                                    QStringLiteral("DELETE FROM USER_ACESSOS WHERE USER_ID = 60;"
                                                   "DELETE FROM USERS WHERE USER_ID = 60;"));
        loginWithRights(QString::fromLatin1(c.columns), QString::fromLatin1(c.values));
        TEmpresasRegister reg(*dm);
        reg.Open();
        ASSERT_TRUE(locate(reg, kvtest::SystemFixture::companyName()));
        // Counts as refused only when the authorisation message was shown. An Abort or a failure
        // for another reason gives false, which is how an allowed CreateDatabase that stops at the
        // existing file is told apart from a missing right.
        const auto refused = [&](const std::function<void()>& f) {
            boxes.clear();
            try {
                f();
            } catch (const Abort&) {
            }
            return texts().contains(QStringLiteral("Opção não autorizada!"));
        };
        EXPECT_EQ(refused([&] { reg.Empresas().append(); }), !c.insert);
        // An allowed append leaves the register inserting, so it is cancelled before the next
        // operation; a refused one leaves nothing to cancel.
        if (reg.Empresas().isEditing()) reg.Empresas().cancel();
        EXPECT_EQ(refused([&] { reg.Empresas().edit(); }), !c.edit);
        if (reg.Empresas().isEditing()) reg.Empresas().cancel();
        answer = QMessageBox::No; // the delete stops at its question when it is allowed
        EXPECT_EQ(refused([&] { reg.Empresas().deleteRecord(); }), !c.remove);
        answer = QMessageBox::Yes;
        // "Criar" on a company that has its file: refused before anything, or refused by the file.
        EXPECT_EQ(refused([&] { reg.CreateDatabase(); }), !c.create);
        // Adding a user is measured against the same flag as edit, because it counts as a change
        // to the company.
        EXPECT_EQ(refused([&] { reg.AddUser(dm->UserID); }), !c.edit);
        EXPECT_TRUE(QFileInfo::exists(sys.companyFile()));
    }
}

TEST_F(EmpresasTest, RenamingACompanyWithoutLocationKeepsItsDatabase) {
    TEmpresasRegister reg(*dm);
    reg.Open();
    ASSERT_TRUE(locate(reg, kvtest::SystemFixture::companyName()));
    reg.Empresas().edit();
    reg.Empresas().setValue(QStringLiteral("NOME"), QStringLiteral("CONSTRUTORA"));
    reg.Empresas().post();
    // The file would otherwise be composed from the new name, CONSTRUTORA.fdb, which does not
    // exist. Posting the rename therefore has to write the path of the present file into the
    // location.
    EXPECT_EQ(reg.Empresas().value(QStringLiteral("LOCALIZACAO")).toString(), sys.companyFile());
    ASSERT_TRUE(dm->InitEmpresa(QStringLiteral("CONSTRUTORA"))) << texts().join(" | ").toStdString();
    EXPECT_EQ(dm->DBFileName, sys.companyFile());
}

TEST_F(EmpresasTest, ServerTypeSetsOrClearsTheServerName) {
    TEmpresasDlgForm form(*dm);
    // Replaces the lookup of the machine's name, so the expected value is the same wherever the
    // test runs.
    form.Register().computerName = [] { return QStringLiteral("PC01"); };
    ASSERT_TRUE(form.OpenData());
    ASSERT_TRUE(
        form.Register().Empresas().locate(QStringLiteral("NOME"), kvtest::SystemFixture::companyName()));
    EXPECT_FALSE(form.browseButton()->isEnabled());
    form.Register().Empresas().edit();
    EXPECT_TRUE(form.browseButton()->isEnabled());
    auto* tipo = static_cast<ui::TLookupComboBox*>(form.serverTipoBox());
    // The index is set from code, so the signal of a user's choice is emitted by hand. Type 1 must
    // fill the server name with PC01, and going back to type 0 must empty it.
    tipo->setCurrentIndex(1);
    emit tipo->valueChosen(tipo->value());
    EXPECT_EQ(form.Register().Empresas().value(QStringLiteral("SERVER_TIPO")).toInt(), 1);
    EXPECT_EQ(form.Register().Empresas().value(QStringLiteral("SERVER_NOME")).toString(),
              QStringLiteral("PC01"));
    tipo->setCurrentIndex(0);
    emit tipo->valueChosen(tipo->value());
    EXPECT_TRUE(form.Register().Empresas().value(QStringLiteral("SERVER_NOME")).toString().isEmpty());

    // The file dialog starts in the system folder and fills the location.
    QString startedIn;
    // Stands in for the file dialog, noting the folder it was given. The path returned is only
    // copied into the field here, and the edit is cancelled at the end.
    form.chooseDatabaseFile = [&](QWidget*, const QString& start) {
        startedIn = start;
        return QStringLiteral("/dados/OUTRA.FDB");
    };
    form.browseButton()->click();
    EXPECT_EQ(startedIn, dm->MainDir);
    EXPECT_EQ(form.Register().Empresas().value(QStringLiteral("LOCALIZACAO")).toString(),
              QStringLiteral("/dados/OUTRA.FDB"));
    form.Register().Empresas().cancel();
}

TEST_F(EmpresasTest, ExecuteShowsTheWindowModallyAndClosesTheCompaniesAfterwards) {
    TEmpresasDlgForm form(*dm);
    // Starts at a value no count can have, so the check below also fails if the callback did not
    // run.
    int rows = -1;
    // Registered before Execute, which does not return until the window closes. The callback reads
    // the row count while the data is still open and then leaves through the window's own exit
    // action.
    kvtest::onModal<TEmpresasDlgForm>([&](TEmpresasDlgForm* f) {
        rows = f->Register().Empresas().recordCount();
        f->actSair->trigger();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(rows, 1);
    EXPECT_FALSE(form.Register().Empresas().active());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Gestão de Empresas"));
}
