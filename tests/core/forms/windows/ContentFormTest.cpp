/*
 * Tests the behaviour that record windows inherit: rights, posting, duplicating, searching,
 * external folders, opening documents, modal sizing, commit or rollback, and saved grid layouts. A
 * small sample window is bound to a table that SetUp creates in the company database with three
 * rows, and a second user with few rights is stored beside it. Tests switch between the two users,
 * run the window's actions and compare the recorded messages, the data set state and the committed
 * rows. Handlers placed in shared registries or static hooks are taken out again by the test that
 * set them. The last test covers the text dialog alone and needs no database.
 */
#include "SystemFixture.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/forms/windows/ContentFormBaseEmpty.h"
#include "core/forms/windows/EditDlg.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;
using kv::ui::TDataSetActions;

namespace {

// Must equal the MENU_ID of the rights row that SetUp inserts. With another number the limited
// user would have no row for the sample window and could not even open it.
constexpr int kMenu = 10200;

// A sample record window over a test table: what every record window of the program does.
class TFichaTesteForm : public TContentBaseForm {
public:
    // With byParam the query holds just the record asked for, so moving to another one means
    // reopening it. Without it the whole table is loaded in ID order and records are located
    // inside it.
    explicit TFichaTesteForm(TMyDM& dm, bool byParam = false) : TContentBaseForm(dm) {
        // Ties the window to its rights: this is the menu id under which the user's permissions
        // are looked up.
        HelpContext = kMenu;
        ibtPrincipal->setSelectSql(byParam
                                       ? QStringLiteral("SELECT T.ID, T.CODIGO, T.NOME, T.PASTA_REDE, T.PK, "
                                                        "T.GUID FROM TESTE_FICHAS T WHERE T.ID = :ID")
                                       : QStringLiteral("SELECT T.ID, T.CODIGO, T.NOME, T.PASTA_REDE, T.PK, "
                                                        "T.GUID FROM TESTE_FICHAS T ORDER BY T.ID"));
        // Table and key generator are set before generateModifySql, which needs to know where to
        // write. The fields are prepared before the layout, since the editors below are bound to
        // them by name.
        ibtPrincipal->setUpdateTableName(QStringLiteral("TESTE_FICHAS"));
        ibtPrincipal->setKeyGenerator(QStringLiteral("ID"));
        ibtPrincipal->prepareFields();
        ibtPrincipal->generateModifySql();
        kv::ui::TRecordLayout layout(tsIdentificacao, *Binder(), 2);
        // This editor turns typing into upper case, which the tests rely on: "abc" arrives as
        // "ABC". The name editor keeps the case, so "Outro" stays as typed.
        codigo = layout.text(QStringLiteral("CODIGO"), QStringLiteral("Código:"), true);
        nome = layout.text(QStringLiteral("NOME"), QStringLiteral("Nome:"));
        layout.finish();
    }
    QLineEdit* codigo;
    QLineEdit* nome;
    QVariant id() const { return ibtPrincipal->value(QStringLiteral("ID")); }
    QString code() const { return ibtPrincipal->value(QStringLiteral("CODIGO")).toString(); }
};

// Every test gets a new installation with its own data module. The module is declared last and so
// is destroyed first, while the databases and the message sink are still there.
struct ContentFormFixture : ::testing::Test {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    QStringList shown;
    // The reply to every question, Yes unless a test changes it. The sink reads it at the moment
    // of asking, so it can be switched between two steps.
    int answer = QMessageBox::Yes;
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        shown << text;
        return answer;
    }};
    std::unique_ptr<TMyDM> dm;

    void SetUp() override {
        // CODIGO is the primary key while ID is merely unique and filled from the generator, so
        // the window cannot take the two for the same thing. The generator stands at 100, which
        // makes 101 the first new ID.
        kvtest::SystemFixture::exec(
            sys.company(),
            QStringLiteral("CREATE TABLE TESTE_FICHAS (ID INTEGER NOT NULL UNIQUE, "
                           "CODIGO VARCHAR(10) NOT NULL PRIMARY KEY, "
                           "NOME VARCHAR(60), PASTA_REDE VARCHAR(255), PK VARCHAR(20), GUID CHAR(38));"
                           "CREATE GENERATOR GEN_TESTE_FICHAS_ID;"
                           "SET GENERATOR GEN_TESTE_FICHAS_ID TO 100;"));
        // A separate call, because Firebird accepts rows for a new table only once its creation
        // has been committed. The IDs 1, 3 and 12 leave gaps, so an ID cannot be mistaken for a
        // row position.
        kvtest::SystemFixture::exec(
            sys.company(),
            QStringLiteral("INSERT INTO TESTE_FICHAS VALUES (1, 'A01', 'Primeiro', NULL, 'P1', 'G1');"
                           "INSERT INTO TESTE_FICHAS VALUES (3, 'ABC', 'Terceiro', NULL, 'P3', 'G3');"
                           "INSERT INTO TESTE_FICHAS VALUES (12, 'Z12', 'Doze', NULL, 'P12', 'G12');"));
        // User 50 may open the window and delete, but not change records (ALTERA 0) nor create
        // them (CRIA NULL). ALTERA_SERIE 0 also keeps him from documents of another series.
        kvtest::SystemFixture::exec(
            sys.general(), QStringLiteral("INSERT INTO USERS (USER_ID, NOME, GRUPO, ACEDE_BACKOFFICE, "
                                          "ALTERA_SERIE) VALUES (50, 'RUI', 1, 1, 0);"
                                          "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA, ELIMINA, "
                                          "ALTERA) VALUES (50, 10200, 1, NULL, 1, 0);"));
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << shown.join(" | ").toStdString();
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()));
        // Full access is the starting point, and messages from the start-up are dropped because
        // the tests compare the whole list.
        fullAccess();
        shown.clear();
    }
    void fullAccess() {
        dm->UserID = 1;
        dm->UserAcessoTotal = true;
    }
    // With total access off, the rights stored for user 50 are what decide. Windows that already
    // exist are affected too, since they share this data module.
    void limitedUser() {
        dm->UserID = 50;
        dm->UserAcessoTotal = false;
    }
    // Counts in a transaction of its own, so rows that a window has posted but not yet committed
    // are left out. COUNT always yields one row, hence the unchecked next.
    int rowsInTable() {
        Transaction tr(dm->WorkDatabase(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT COUNT(*) FROM TESTE_FICHAS"));
        q.execute();
        q.next();
        return q.value(0).toInt();
    }
};

// Compared as the only entry of the message list, so a test also fails if a refusal is shown
// twice.
const QString kRefused = QStringLiteral("Opção não autorizada!");

} // namespace

// Runs the same window first with full access and then as the limited user, going through opening,
// inserting, editing and deleting. The message list is emptied between steps so that each refusal
// is seen alone.
TEST_F(ContentFormFixture, RightsGuardTheWindowAndItsRecords) {
    TFichaTesteForm form(*dm);
    // Full access: the window opens and inserts without reading a right.
    const int reads = UserAcessos().reads();
    ASSERT_TRUE(form.Execute(QVariant()));
    EXPECT_TRUE(form.alPrincipal->run(TDataSetActions::Insert));
    form.alPrincipal->run(TDataSetActions::Cancel);
    // The number of rights reads has not moved, which proves that total access is decided before
    // the stored rights are consulted.
    EXPECT_EQ(UserAcessos().reads(), reads);
    EXPECT_TRUE(shown.isEmpty());
    form.close();
    EXPECT_FALSE(form.ibtPrincipal->active()); // closing closes the data

    // Another menu id without a row: refused with the message, the window stays shut.
    limitedUser();
    // Differs from the sample window in the menu id alone. No rights row exists for 10300, and a
    // missing row counts as a refusal.
    TFichaTesteForm other(*dm);
    other.HelpContext = 10300;
    EXPECT_FALSE(other.Execute(QVariant()));
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(other.ibtPrincipal->active());
    EXPECT_EQ(shown, QStringList{kRefused});

    // The same refusal asked silently shows nothing.
    shown.clear();
    EXPECT_FALSE(UserAcessos().Acede(10300, true));
    EXPECT_TRUE(shown.isEmpty());

    // CRIA stored as NULL: refused; nothing is appended.
    ASSERT_TRUE(form.Execute(QVariant()));
    const int before = form.ibtPrincipal->recordCount();
    // A NULL right is treated like 0. Run reports false and the data set stays in browse, so no
    // half-made row is left for the user to cancel.
    EXPECT_FALSE(form.alPrincipal->run(TDataSetActions::Insert));
    EXPECT_EQ(form.ibtPrincipal->state(), DataSetState::Browse);
    EXPECT_EQ(form.ibtPrincipal->recordCount(), before);
    EXPECT_EQ(shown, QStringList{kRefused});

    // ALTERA false: typing in an editor does not start editing and the editor shows the record again.
    shown.clear();
    // The editor needs the focus to receive the key. The typed x must not stay visible, or the
    // screen would show a value that the record does not have.
    form.nome->setFocus();
    QTest::keyClicks(form.nome, QStringLiteral("x"));
    EXPECT_EQ(form.ibtPrincipal->state(), DataSetState::Browse);
    EXPECT_EQ(form.nome->text(), QStringLiteral("Primeiro"));
    EXPECT_EQ(shown, QStringList{kRefused});

    // Delete asks first; No keeps the row, Yes deletes it.
    shown.clear();
    answer = QMessageBox::No;
    // ELIMINA is 1 for this user, so the question is reached. An answer of No makes the action
    // report false, exactly as a refusal would, and only the message tells them apart.
    EXPECT_FALSE(form.alPrincipal->run(TDataSetActions::Delete));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    EXPECT_EQ(rowsInTable(), 3);
    answer = QMessageBox::Yes;
    EXPECT_TRUE(form.alPrincipal->run(TDataSetActions::Delete));
    // The count comes from a separate transaction, so the delete has been committed and not merely
    // taken off the screen.
    EXPECT_EQ(rowsInTable(), 2);
}

TEST_F(ContentFormFixture, DuplicateKeyWarnsAndKeepsTheNewRow) {
    TFichaTesteForm form(*dm);
    ASSERT_TRUE(form.Execute(QVariant()));
    // The key was found to be CODIGO although ID is unique as well. This is the field on which the
    // duplicate is detected below.
    EXPECT_EQ(form.fTablePrimaryKeyFields, QStringLiteral("CODIGO"));
    ASSERT_TRUE(form.alPrincipal->run(TDataSetActions::Insert));
    // Positions count from 0: the three stored rows take 0 to 2, so the new one is at 3.
    EXPECT_EQ(form.ibtPrincipal->recNo(), 3); // appended after the last row
    // Becomes ABC, the code of the row with ID 3, so the clash arises only because of the upper
    // casing.
    QTest::keyClicks(form.codigo, QStringLiteral("abc"));
    QTest::keyClicks(form.nome, QStringLiteral("Outro"));
    EXPECT_FALSE(form.alPrincipal->run(TDataSetActions::Post));
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("Já existe um registo com mesmo código do que está a inserir!")});
    // The failed post keeps the row in insert state with its values, in the data set as well as in
    // the editors, so the user has to correct just the code.
    EXPECT_EQ(form.ibtPrincipal->state(), DataSetState::Insert);
    EXPECT_EQ(form.code(), QStringLiteral("ABC"));
    EXPECT_EQ(form.ibtPrincipal->value(QStringLiteral("NOME")).toString(), QStringLiteral("Outro"));
    EXPECT_EQ(form.codigo->text(), QStringLiteral("ABC"));
    // Corrected, it posts.
    form.codigo->setText(QString());
    // The editor was emptied first because key events add to the text that is there; otherwise the
    // code would have become ABCNOVO.
    QTest::keyClicks(form.codigo, QStringLiteral("NOVO"));
    EXPECT_TRUE(form.alPrincipal->run(TDataSetActions::Post));
    // The first number after 100, so the refused attempt did not use up another one.
    EXPECT_EQ(form.id().toInt(), 101);
    EXPECT_EQ(rowsInTable(), 4);
}

TEST_F(ContentFormFixture, DuplicateRecordTakesANewKey) {
    TFichaTesteForm form(*dm);
    // The argument is a record ID, not a position: 3 finds the row with code ABC, which is the
    // second in the table.
    ASSERT_TRUE(form.Execute(3));
    ASSERT_EQ(form.code(), QStringLiteral("ABC"));
    form.DuplicateRecord();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Quer mesmo duplicar este registo?")});
    ASSERT_EQ(form.ibtPrincipal->state(), DataSetState::Insert);
    // The keys stay behind: ID, the code, and the PK and GUID every entity table holds unique.
    for (const char* key : {"ID", "CODIGO", "PK", "GUID"})
        EXPECT_TRUE(form.ibtPrincipal->value(QLatin1String(key)).isNull()) << key;
    // Fields outside the keys are copied from the source record, so just the code has to be
    // entered before posting.
    EXPECT_EQ(form.ibtPrincipal->value(QStringLiteral("NOME")).toString(), QStringLiteral("Terceiro"));
    // CODIGO does not allow NULL, so the copy could not be posted without a new code. The ID is
    // not set here; the generator supplies 101.
    form.ibtPrincipal->setValue(QStringLiteral("CODIGO"), QStringLiteral("ABD"));
    EXPECT_TRUE(form.alPrincipal->run(TDataSetActions::Post));
    EXPECT_EQ(form.id().toInt(), 101);
    // Answered No, nothing is duplicated.
    answer = QMessageBox::No;
    // Starts from the record just posted. With No the data set must remain in browse, with no row
    // begun.
    form.DuplicateRecord();
    EXPECT_EQ(form.ibtPrincipal->state(), DataSetState::Browse);
}

TEST_F(ContentFormFixture, SearchesByCodeAndId) {
    TFichaTesteForm form(*dm);
    ASSERT_TRUE(form.Execute(QVariant()));
    EXPECT_EQ(form.code(), QStringLiteral("A01")); // a null key: the first row
    EXPECT_TRUE(form.isVisible());

    struct Case {
        QLineEdit* box;
        QString typed;
        QString code;    // where the cursor is afterwards
        QString message; // empty: none
    };
    // The searches run in order and share one cursor, so a failed one is expected to stay on the
    // row found before: "nada" remains on ABC, and "12x" and 99 remain on Z12. The first case
    // finds ABC although it was set in lower case.
    const Case cases[] = {
        {form.edtPesquisaCodigo, "abc", "ABC", ""},
        {form.edtPesquisaCodigo, "nada", "ABC", "Registo não encontrado!"},
        {form.edtPesquisaID, "12", "Z12", ""},
        {form.edtPesquisaID, "12x", "Z12", "O valor indicado é inválido!"},
        {form.edtPesquisaID, "99", "Z12", "Registo não encontrado!"},
    };
    for (const Case& c : cases) {
        shown.clear();
        c.box->setText(c.typed);
        // Setting the text alone does not search; the Return key in the box starts it.
        QTest::keyClick(c.box, Qt::Key_Return);
        EXPECT_EQ(form.code(), c.code) << c.typed.toStdString();
        // The whole list is compared, so a successful search must show nothing and a failed one
        // exactly its own message. Text that is no number and a number that is not found get
        // different messages.
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.typed.toStdString();
    }
}

TEST_F(ContentFormFixture, AKeyParameterReopensInsteadOfLocating) {
    TFichaTesteForm form(*dm, true);
    ASSERT_TRUE(form.Execute(12));
    // One record instead of three shows that the key went into the query as a parameter.
    EXPECT_EQ(form.ibtPrincipal->recordCount(), 1);
    EXPECT_EQ(form.code(), QStringLiteral("Z12"));
    // No record has ID 77, so the reopened query is empty and the result is false. The next call
    // must still work from that state.
    EXPECT_FALSE(form.LocateRecord(QVariant(), 77));
    EXPECT_TRUE(form.LocateRecord(QVariant(), 3));
    EXPECT_EQ(form.code(), QStringLiteral("ABC"));
}

TEST_F(ContentFormFixture, ExternalFolder) {
    TFichaTesteForm form(*dm);
    kvtest::TempDir folder;
    QStringList asked, opened;
    // Setting a hook returns the one that was there, which is kept for the end. This one notes the
    // starting folder it is offered and always chooses the temporary folder.
    const auto oldChooser = TContentBaseForm::SetFolderChooser([&](QWidget*, const QString& start) {
        asked << start;
        return folder.path();
    });
    const auto oldOpener = TContentBaseForm::SetFolderOpener([&](const QString& f) {
        opened << f;
        return true;
    });
    ASSERT_TRUE(form.Execute(1));
    // One method has three outcomes, depending on the field and the state: an empty field in
    // browse does nothing, an empty field while editing asks for a folder, and a folder already
    // set is opened.
    form.AbrirPastaExterna(); // empty, not editing: the chooser is not offered
    EXPECT_TRUE(asked.isEmpty());
    form.ibtPrincipal->edit();
    form.AbrirPastaExterna(); // empty while editing: defined
    EXPECT_EQ(form.ibtPrincipal->value(QStringLiteral("PASTA_REDE")).toString(), folder.path());
    form.ibtPrincipal->post();
    // The field holds an existing folder now, so the opener is called with it.
    form.AbrirPastaExterna();
    EXPECT_EQ(opened, QStringList{folder.path()});
    form.ibtPrincipal->edit();
    form.RemoverPastaExterna();
    EXPECT_TRUE(form.ibtPrincipal->value(QStringLiteral("PASTA_REDE")).isNull());
    form.ibtPrincipal->setValue(QStringLiteral("PASTA_REDE"), folder.file(QStringLiteral("nao-existe")));
    form.ibtPrincipal->post();
    form.AbrirPastaExterna(); // not a folder: nothing
    // Still the single folder opened earlier: a path that does not exist is passed over without
    // calling the opener.
    EXPECT_EQ(opened.size(), 1);
    // The hooks are static and outlive this test, while the lambdas refer to its local lists and
    // folder. Left in place, they would be used by later windows after those are gone.
    TContentBaseForm::SetFolderChooser(oldChooser);
    TContentBaseForm::SetFolderOpener(oldOpener);
}

TEST_F(ContentFormFixture, OpensDocumentsInTheirEditors) {
    // Types of every category on both sides, and the documents table for suppliers' own numbers.
    QString script;
    // Builds 24 types whose code spells category and side: category 4, side 1 gives T41 with ID
    // 1000 + 4 * 2 + 1 = 1009, and category 11, side 0 gives T110.
    for (int cat = 0; cat <= 11; ++cat)
        for (int side = 0; side <= 1; ++side)
            script +=
                QStringLiteral(
                    "INSERT INTO TAB_TIPODOC (ID, CODIGO, TIPO_DOC, DESTINO) VALUES (%1, 'T%2%3', %2, %3);")
                    .arg(1000 + cat * 2 + side)
                    .arg(cat)
                    .arg(side);
    kvtest::SystemFixture::exec(dm->WorkDatabase(), script);
    kvtest::SystemFixture::exec(
        dm->WorkDatabase(),
        QStringLiteral("INSERT INTO DOCUMENTOS (TIPO_DOC, NUMERO, NUMERO_ORIGEM, ANO, SERIE, ENTIDADE_ID) "
                       "VALUES ('T01', 7, 'FT 2024/55', 2024, '-', 9);"));

    QStringList opened;
    // One registry shared by the whole program. The handlers below write to the local list, so
    // they are unregistered at the end.
    auto& registry = TDocEditorRegistry::instance();
    // Categories 0 to 5 register a handler for each side, so the note records which one was chosen
    // along with the document key.
    for (int cat : {0, 1, 2, 3, 4, 5}) {
        for (int side : {0, 1})
            registry.Register(cat, side, [&opened, cat, side](const TDocKey& k) {
                // A missing version leaves the last place empty, which is why many expected texts
                // end in a blank: "0/0 T00 - 5 2024 ".
                opened << QStringLiteral("%1/%2 %3 %4 %5 %6 %7")
                              .arg(cat)
                              .arg(side)
                              .arg(k.TipoDoc, k.Serie)
                              .arg(k.Numero)
                              .arg(k.Ano)
                              .arg(k.Versao);
            });
    }
    // One handler serves both sides of these categories. Category 10 is registered as well, yet
    // T100 and T101 are expected to open nothing, so for that category a registered handler is not
    // enough.
    for (int cat : {6, 7, 8, 9, 10, 11})
        registry.Register(cat, TDocEditorRegistry::EitherSide, [&opened, cat](const TDocKey& k) {
            opened << QStringLiteral("%1 %2 %3").arg(cat).arg(k.TipoDoc).arg(k.Numero);
        });

    TFichaTesteForm form(*dm);
    const QString serie = dm->Serie();
    auto row = [&](const QString& tipo, const QVariant& numero) {
        // Uses the current series, because another one would bring in the ALTERA_SERIE right
        // tested further down.
        return TGridRowValues{{"TIPO_DOC", tipo}, {"NUMERO", numero}, {"ANO", 2024}, {"SERIE", serie}};
    };
    struct Case {
        QString tipo;
        QString opened; // empty: nothing opens
    };
    // Category 1 is the exception in the key: without a VERSAO in the row its version becomes 0,
    // where the other categories with a side leave it empty. NADA is a type that is not in the
    // table.
    const Case cases[] = {
        {"T00", "0/0 T00 - 5 2024 "},
        {"T01", "0/1 T01 - 5 2024 "},
        {"T10", "1/0 T10 - 5 2024 0"},
        {"T11", "1/1 T11 - 5 2024 0"},
        {"T20", "2/0 T20 - 5 2024 "},
        {"T21", "2/1 T21 - 5 2024 "},
        {"T30", "3/0 T30 - 5 2024 "},
        {"T31", "3/1 T31 - 5 2024 "},
        {"T40", "4/0 T40 - 5 2024 "},
        {"T41", "4/1 T41 - 5 2024 "},
        {"T50", "5/0 T50 - 5 2024 "},
        {"T51", "5/1 T51 - 5 2024 "},
        {"T60", "6 T60 5"},
        {"T61", "6 T61 5"},
        {"T70", "7 T70 5"},
        {"T71", "7 T71 5"},
        {"T80", "8 T80 5"}, // measurement reports, once their editor has registered
        {"T81", "8 T81 5"},
        {"T90", "9 T90 5"},
        {"T91", "9 T91 5"},
        {"T100", ""},
        {"T101", ""},
        {"T110", "11 T110 5"},
        {"T111", "11 T111 5"},
        {"NADA", ""},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(form.OpenDocumentFromRow(row(c.tipo, 5)), !c.opened.isEmpty()) << c.tipo.toStdString();
        EXPECT_EQ(opened, c.opened.isEmpty() ? QStringList() : QStringList{c.opened}) << c.tipo.toStdString();
    }
    // A document that cannot be opened is reported by the false result alone, without a message.
    EXPECT_TRUE(shown.isEmpty());

    // A budget keeps its version; a supplier's own number is looked up first.
    opened.clear();
    TGridRowValues budget = row("T10", 5);
    budget.insert("VERSAO", 3);
    form.OpenDocumentFromRow(budget);
    // This row has no NUMERO. The supplier's text is matched with NUMERO_ORIGEM in DOCUMENTOS,
    // where it leads to number 7.
    TGridRowValues own{{"TIPO_DOC", "T01"},
                       {"DOCUMENTO", "FT 2024/55"},
                       {"ANO", 2024},
                       {"SERIE", serie},
                       {"ENTIDADE_ID", 9}};
    EXPECT_TRUE(form.OpenDocumentFromRow(own));
    // The same text from another entity must not match, because two suppliers can use the same
    // number. Nothing is opened, so the list below has two entries and not three.
    own.insert("ENTIDADE_ID", 8);
    EXPECT_FALSE(form.OpenDocumentFromRow(own));
    EXPECT_EQ(opened, (QStringList{"1/0 T10 - 5 2024 3", "0/1 T01 - 7 2024 "}));

    // Another series: only with ALTERA_SERIE.
    opened.clear();
    limitedUser();
    // The current series is "-", as the expected texts above show, so "B" needs the right that
    // user 50 lacks.
    TGridRowValues otherSeries = row("T00", 5);
    otherSeries.insert("SERIE", "B");
    EXPECT_FALSE(form.OpenDocumentFromRow(otherSeries));
    EXPECT_EQ(shown, QStringList{kRefused});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(form.OpenDocumentFromRow(row("T00", 5))); // the current series needs no right
    kvtest::SystemFixture::exec(sys.general(),
                                QStringLiteral("UPDATE USERS SET ALTERA_SERIE = 1 WHERE USER_ID = 50;"));
    // The right was changed in the table after a refusal and takes effect without a new login, so
    // that refusal was not remembered.
    EXPECT_TRUE(form.OpenDocumentFromRow(otherSeries));

    // From a grid: the focused row of the view, by field name, hidden fields included.
    MemTable docs;
    docs.addField("TIPO_DOC", FieldType::String, 5);
    docs.addField("NUMERO", FieldType::Integer);
    docs.addField("ANO", FieldType::Integer);
    // Hidden on purpose: the row values must come from the data set by field name and not from the
    // visible columns, since opening a document needs the series.
    docs.addField("SERIE", FieldType::String, 5).setVisible(false);
    docs.open();
    docs.append();
    docs.setValue("TIPO_DOC", "T60");
    docs.setValue("NUMERO", 4);
    docs.setValue("ANO", 2023);
    docs.setValue("SERIE", serie);
    docs.post();
    DataSetModel model(&docs);
    QTableView view;
    view.setModel(&model);
    // Without a current row the result is empty, which callers can test for before reading fields.
    EXPECT_TRUE(FocusedRowValues(&view).isEmpty());
    view.setCurrentIndex(model.index(0, 0));
    const TGridRowValues focused = FocusedRowValues(&view);
    EXPECT_EQ(focused.value("SERIE").toString(), serie);
    EXPECT_EQ(focused.value("NUMERO").toInt(), 4);
    opened.clear();
    // A current row is not enough. The view was never shown and cannot have the focus, so T60 is
    // not opened although its handler is registered.
    form.OpenDocumentFromGrid(&view); // the view has no focus: nothing
    EXPECT_TRUE(opened.isEmpty());

    // The registry lives on after the test while its handlers refer to the local list, so they are
    // taken out before that list goes.
    for (int cat = 0; cat <= 11; ++cat) registry.Unregister(cat, TDocEditorRegistry::EitherSide);
}

TEST_F(ContentFormFixture, ModalMaximiseUsesTheMainWorkArea) {
    // An area of exactly 800 by 600 gives no bounds. One pixel more in width or in height is
    // enough to get the area back unchanged, as the next two lines show.
    EXPECT_FALSE(ModalMaximizeBounds(QRect(0, 0, 800, 600)).has_value());
    EXPECT_EQ(ModalMaximizeBounds(QRect(10, 20, 801, 600)), QRect(10, 20, 801, 600));
    EXPECT_EQ(ModalMaximizeBounds(QRect(10, 20, 800, 601)), QRect(10, 20, 800, 601));

    struct Case {
        QRect area;
        bool maximised;
    };
    // True means that the window really becomes maximised, as with the small area. For the larger
    // ones it must instead take the bounds of the work area and stay a normal window.
    const Case cases[] = {
        {QRect(0, 0, 800, 600), true}, {QRect(5, 30, 801, 600), false}, {QRect(5, 30, 1024, 700), false}};
    for (const Case& c : cases) {
        // The provider is static and refers to the loop's case, so the old one is put back before
        // the round ends.
        const auto old = TContentForm::SetWorkAreaProvider([&] { return std::optional<QRect>(c.area); });
        TFichaTesteForm form(*dm);
        form.layout()->setSizeConstraint(
            QLayout::SetNoConstraint); // the ribbon asks for more than 801 pixels
        // A size and place that match none of the areas, so a window that did not react to
        // maximising would be noticed.
        form.setGeometry(100, 100, 400, 300);
        // Not modal: the default handling.
        EXPECT_FALSE(form.HandleSysCommand(TContentForm::SysCommand::Maximize));
        bool maximised = false;
        QRect bounds, afterMinimise;
        // ExecuteModal blocks until the window closes, so the steps are queued to run inside its
        // event loop. The reject at the end is what lets the call return.
        QTimer::singleShot(0, &form, [&] {
            form.setWindowState(Qt::WindowMaximized);
            maximised = form.windowState() & Qt::WindowMaximized;
            bounds = form.geometry();
            form.setWindowState(Qt::WindowMinimized);
            afterMinimise = form.geometry();
            form.reject();
        });
        // The result says that the window was opened, not how it was left: it is true although the
        // window was rejected.
        EXPECT_TRUE(form.ExecuteModal(1));
        EXPECT_EQ(maximised, c.maximised) << c.area.width();
        if (!c.maximised) {
            EXPECT_EQ(bounds, c.area);
        }
        // Minimising returns the window to the bounds it saved earlier, in the maximised case as
        // well as in the others.
        EXPECT_EQ(afterMinimise, form.SavedBounds);
        EXPECT_FALSE(form.ibtPrincipal->active()); // closed when the modal window returns
        TContentForm::SetWorkAreaProvider(old);
    }
}

// A window nobody placed opens centred on the window it came from, inside the screen.
TEST_F(ContentFormFixture, AWindowNobodyPlacedOpensCentredOnItsOwner) {
    QWidget owner;
    owner.setGeometry(20, 30, 500, 400);
    owner.show();
    // The window below gets no parent, so the active window is the one it can be centred on.
    QApplication::setActiveWindow(&owner);
    QApplication::processEvents();
    TContentForm form(*dm);
    form.resize(200, 150);
    form.show();
    QApplication::processEvents();
    // The owner spans 20 to 519 across, so without a frame its centre is at 269, and a window of
    // width 200 belongs at 170. Two pixels are allowed for rounding and frames.
    EXPECT_LE((form.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    form.close();
}

TEST_F(ContentFormFixture, EmptyFormCommitsOrRollsBackByTheResult) {
    // This window is configured from outside instead of in a derived class, in the same order as
    // the sample one. It also opens the data set itself, as there is no Execute here to do it.
    auto configure = [](TContentFormBaseEmptyForm& form) {
        form.HelpContext = kMenu;
        form.ibtPrincipal->setSelectSql(QStringLiteral("SELECT T.ID, T.CODIGO, T.NOME FROM TESTE_FICHAS T"));
        form.ibtPrincipal->setUpdateTableName(QStringLiteral("TESTE_FICHAS"));
        form.ibtPrincipal->setKeyGenerator(QStringLiteral("ID"));
        form.ibtPrincipal->prepareFields();
        form.ibtPrincipal->generateModifySql();
        form.ibtPrincipal->open();
    };
    // The round that rolls back comes first. Both post the code NOVO, which is the primary key, so
    // a row kept by the first round would make the second fail.
    for (bool keep : {false, true}) {
        TContentFormBaseEmptyForm form(*dm);
        configure(form);
        // Queued because ShowModal blocks. The post succeeds in both rounds; the action triggered
        // last closes the window and decides the result.
        QTimer::singleShot(0, &form, [&] {
            ASSERT_TRUE(form.alPrincipal->run(TDataSetActions::Insert));
            form.ibtPrincipal->setValue("CODIGO", "NOVO");
            ASSERT_TRUE(form.alPrincipal->run(TDataSetActions::Post));
            (keep ? form.actGuardarSair : form.actSairSemGuardar)->trigger();
        });
        const int result = form.ShowModal();
        EXPECT_EQ(result, keep ? QDialog::Accepted : QDialog::Rejected);
        // The window does not end its own transaction: the caller must do so according to the
        // result. Until then the posted row is not visible to other transactions.
        if (result == QDialog::Accepted)
            form.CommitWork();
        else
            form.RollbackWork();
        // With the three initial rows, a commit gives 4 and a rollback 3.
        EXPECT_EQ(rowsInTable(), keep ? 4 : 3);
    }
    // The same rights guard it: no CRIA, nothing appended.
    limitedUser();
    TContentFormBaseEmptyForm form(*dm);
    configure(form);
    EXPECT_FALSE(form.alPrincipal->run(TDataSetActions::Insert));
    EXPECT_EQ(shown, QStringList{kRefused});
}

TEST_F(ContentFormFixture, GridLayoutsAreKeptPerUserAndWindow) {
    // The object names have to be the same each time a window is made: the form's name goes into
    // the layout file's name, and the grid is found by its own. The grid shows the form's main
    // data set.
    auto makeForm = [this] {
        auto form = std::make_unique<TFichaTesteForm>(*dm);
        form->setObjectName("FichaTeste");
        auto* grid = new kv::ui::TDBGrid;
        grid->setObjectName("gridLista");
        grid->setDataSet(form->ibtPrincipal);
        form->BodyLayout()->addWidget(grid);
        return form;
    };
    auto widthOfNome = [](TContentForm& form) {
        auto* grid = form.findChild<kv::ui::TDBGrid*>("gridLista");
        return grid->view()->horizontalHeader()->sectionSize(grid->columnOf("NOME"));
    };
    {
        // The first window lives in its own block, so it is destroyed before the second is made
        // and the width can come only from the file.
        auto form = makeForm();
        ASSERT_TRUE(form->Execute(QVariant()));
        auto* grid = form->findChild<kv::ui::TDBGrid*>("gridLista");
        // The column is looked up by field name, so the test does not depend on its position. The
        // width is an odd value that a default is unlikely to produce.
        grid->view()->horizontalHeader()->resizeSection(grid->columnOf("NOME"), 211);
        form->close();
        // Closing the window is what writes the file. Its name joins the user id and the form's
        // object name, here 1_FichaTeste.ini, which keeps users and windows apart.
        EXPECT_TRUE(QFileInfo::exists(form->GridLayoutFile(1)));
        EXPECT_TRUE(form->GridLayoutFile(1).endsWith("/1_FichaTeste.ini"));
    }
    auto form = makeForm();
    ASSERT_TRUE(form->Execute(QVariant()));
    EXPECT_EQ(widthOfNome(*form), 211);
    form->close();
    // Another user starts from the defaults.
    dm->UserID = 2;
    // The user id was changed before this window was made, so it looks for a file that starts with
    // 2_, which nobody has saved, and the width of 211 must not appear.
    auto other = makeForm();
    ASSERT_TRUE(other->Execute(QVariant()));
    EXPECT_NE(widthOfNome(*other), 211);
}

TEST(EditDlg, ReturnsTheTextOnOkOnly) {
    for (bool ok : {true, false}) {
        TEditDlgForm dlg;
        QString text = QStringLiteral("antes");
        // Queued before Execute, which blocks until the dialog is closed. The first check shows
        // that the editor starts with the caller's text.
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_EQ(dlg.Edit()->text(), QStringLiteral("antes"));
            dlg.Edit()->setText(QStringLiteral("depois"));
            ok ? dlg.accept() : dlg.reject();
        });
        EXPECT_EQ(dlg.Execute(QStringLiteral("Nome"), text), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Nome"));
        // The string is both input and output. It is written back only when the dialog is
        // accepted; after a reject the caller still has "antes", although the editor held
        // "depois".
        EXPECT_EQ(text, ok ? QStringLiteral("depois") : QStringLiteral("antes"));
    }
}
