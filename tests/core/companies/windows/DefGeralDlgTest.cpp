/*
 * Exercises the window that edits a branch's TAB_GERAL row and the key counters of the company
 * database, both through its widgets and through the settings object beneath it. SetUp() opens the
 * company with full rights; a test then starts an edit, changes fields or counters, and saves,
 * cancels or closes. What was stored is read back in separate transactions, and what the running
 * program sees is read from the data module. Each message box is recorded in boxes and answered
 * with the current value of answer, so a test must set answer before the action that asks. The
 * folder chooser is tested without a database.
 */
#include "core/companies/windows/DefGeralDlg.h"
#include "ModalWindows.h"
#include "SystemFixture.h"
#include "core/forms/windows/ContentFormBase.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/MessageBoxes.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// The fixture's company opened by its administrator.
class DefGeralTest : public ::testing::Test {
protected:
    struct Box {
        MessageKind kind;
        QString text;
    };

    void SetUp() override {
        // Order matters: the data module is initialised from the folder written here, and the
        // company can be opened only after that.
        kvtest::writeSettings(home, sys);
        dm = std::make_unique<TMyDM>();
        ASSERT_TRUE(dm->InitializeDataModule({}, home.path()));
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName()))
            << texts().join(" | ").toStdString();
        dm->UserAcessoTotal = true;
        // Messages from opening the company are dropped, so the tests can count boxes from zero.
        boxes.clear();
    }

    QStringList texts() const {
        QStringList out;
        for (const Box& b : boxes) out << b.text;
        return out;
    }
    // What another program sees in the company database.
    qint64 generator(const QString& name) {
        Transaction tr(sys.company(), TransactionOptions::reading());
        return generatorCurrent(tr, name);
    }
    // Reads in a new transaction at each call, so it sees what has been committed and not what a
    // window still holds. An invalid value means that the branch has no row; beware that toInt()
    // turns it into 0.
    QVariant tabGeral(const QString& column, const QString& filial = {}) {
        Transaction tr(sys.company(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT * FROM TAB_GERAL WHERE FILIAL = :F"));
        q.setParam(QStringLiteral("F"), filial);
        q.execute();
        return q.next() ? q.value(column) : QVariant();
    }
    // The same index serves Counters(), SetCounter() and the rows of the grid. An unknown caption
    // gives -1, which is no valid index for any of them.
    static int row(const QString& caption) {
        return int(TDefGeralSettings::CounterCaptions().indexOf(caption));
    }
    // Column 0 holds the caption, column 1 the value. The item reports its change within
    // setText(), so the form has already accepted or refused the text when this returns.
    static void editCell(QTableWidget* grid, int r, const QString& text) { grid->item(r, 1)->setText(text); }

    // The data module is declared last and so destroyed first, while the databases, the folder and
    // the message sink still exist.
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    QList<Box> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    ScopedMessageSink sink{[this](MessageKind kind, const QString&, const QString& text) {
        boxes.append({kind, text});
        return int(answer);
    }};
    std::unique_ptr<TMyDM> dm;
};

// What the user types (the test keyboard knows no accents).
void type(QLineEdit* edit, const QString& text) {
    // QLineEdit::setText() does not emit textEdited, which Qt keeps for the user's own typing, so
    // the signal is sent by hand for the form to take the text as typed.
    edit->setText(text);
    emit edit->textEdited(text);
}

} // namespace

TEST_F(DefGeralTest, EditingAndSavingTheBranchsRowReachesTheDataModuleAtOnce) {
    // A second branch with a row of its own: each branch edits its own row only.
    kvtest::SystemFixture::exec(
        sys.company(),
        QStringLiteral("INSERT INTO TAB_GERAL (FILIAL, EMPRESA_NOME) VALUES ('LX', 'FILIAL LX');"));
    struct Case {
        const char* filial;
        const char* other;
        int decimais;
        const char* nome;
        const char* copia;
    };
    // The values differ from the initial 2 and from each other, so a save into the wrong row
    // shows. The second pass must leave the 4 that the first one stored.
    const Case cases[] = {{"", "LX", 4, "Construções Lda", "CÓPIA CLIENTE"},
                          {"LX", "", 5, "Construções Lisboa", "CÓPIA LISBOA"}};
    for (const Case& c : cases) {
        const QString filial = QString::fromLatin1(c.filial);
        const QString other = QString::fromLatin1(c.other);
        SCOPED_TRACE(filial.toStdString());
        dm->SetFilial(filial);
        dm->Prepare();
        ASSERT_EQ(dm->Filial(), filial);
        // Taken before the window opens and compared after the save, to show that the other
        // branch's row was left alone.
        const QVariantList otherBefore{tabGeral(QStringLiteral("A_DECIMAIS_PRECO"), other),
                                       tabGeral(QStringLiteral("EMPRESA_NOME"), other)};

        TDefGeralForm form(*dm);
        ASSERT_TRUE(form.OpenData());
        QLineEdit* nome = form.lineEdit(QStringLiteral("EMPRESA_NOME"));
        ASSERT_TRUE(nome);
        EXPECT_EQ(nome->text(), tabGeral(QStringLiteral("EMPRESA_NOME"), filial).toString());
        // Browsing: only "&Alterar", and nothing can be typed.
        EXPECT_TRUE(form.alterarButton()->isEnabled());
        EXPECT_FALSE(form.guardarButton()->isEnabled());
        EXPECT_FALSE(form.cancelarButton()->isEnabled());
        EXPECT_FALSE(form.spinBox(QStringLiteral("A_DECIMAIS_PRECO"))->isEnabled());
        // The LX row was inserted without this column and still shows 2, like the first branch's
        // row.
        EXPECT_EQ(form.spinBox(QStringLiteral("A_DECIMAIS_PRECO"))->value(), 2);

        form.alterarButton()->click();
        ASSERT_TRUE(form.Settings().IsEditing());
        EXPECT_FALSE(form.alterarButton()->isEnabled());
        EXPECT_TRUE(form.guardarButton()->isEnabled());
        form.spinBox(QStringLiteral("A_DECIMAIS_PRECO"))->setValue(c.decimais);
        type(nome, QString::fromUtf8(c.nome));
        QLineEdit* copia = form.lineEdit(QStringLiteral("DOC_COPIA2"));
        ASSERT_TRUE(copia);
        type(copia, QString::fromUtf8(c.copia));
        int told = 0;
        const auto link = QObject::connect(dm.get(), &TMyDM::settingsChanged, [&] { ++told; });
        form.guardarButton()->click();
        // The data module outlives this pass. Left connected, the lambda would write to a told
        // that no longer exists when the next pass saves.
        QObject::disconnect(link);
        EXPECT_TRUE(boxes.isEmpty()) << texts().join(" | ").toStdString();
        EXPECT_FALSE(form.Settings().IsEditing());
        // The name shows at once where the program shows it (the main window's title).
        EXPECT_EQ(told, 1);
        EXPECT_EQ(dm->NomeEmpresa, QString::fromUtf8(c.nome));
        EXPECT_TRUE(form.alterarButton()->isEnabled());

        EXPECT_EQ(tabGeral(QStringLiteral("A_DECIMAIS_PRECO"), filial).toInt(), c.decimais);
        EXPECT_EQ(tabGeral(QStringLiteral("EMPRESA_NOME"), filial).toString(), QString::fromUtf8(c.nome));
        EXPECT_EQ((QVariantList{tabGeral(QStringLiteral("A_DECIMAIS_PRECO"), other),
                                tabGeral(QStringLiteral("EMPRESA_NOME"), other)}),
                  otherBefore);
        // The data module has them at once.
        EXPECT_EQ(dm->cfgA_DECIMAIS_PRECO, c.decimais);
        // DOC_COPIA2 is the second copy name and the list counts from 0, hence index 1.
        EXPECT_EQ(dm->NomeCopias.value(1), QString::fromUtf8(c.copia));
        EXPECT_EQ(dm->GetTabGeralField(QStringLiteral("EMPRESA_NOME")).toString(), QString::fromUtf8(c.nome));
        form.CloseData();
    }
}

TEST_F(DefGeralTest, SavingWithoutChangedCountersSetsNoSequence) {
    TDefGeralSettings settings(*dm);
    settings.Open();
    ASSERT_TRUE(settings.Edit());
    // Another program takes keys meanwhile: a save that set the counters shown would undo them.
    {
        Transaction tr(sys.company(), TransactionOptions::writing());
        generatorNext(tr, QStringLiteral("GEN_CLIENTES_ID"), 50);
        tr.commit();
    }
    ASSERT_EQ(generator(QStringLiteral("GEN_CLIENTES_ID")), 50);
    // The list still holds the 0 read by Open(). As this counter is not marked as changed, Save()
    // leaves the sequence alone and then reads the counters again, which is why 50 appears below.
    // Writing the 0 would hand out keys 1 to 50 a second time.
    EXPECT_EQ(settings.Counters()[row(QStringLiteral("Clientes"))].value, 0);
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(generator(QStringLiteral("GEN_CLIENTES_ID")), 50);
    EXPECT_EQ(settings.Counters()[row(QStringLiteral("Clientes"))].value, 50);
}

TEST_F(DefGeralTest, ObrasCounterSetTo100GivesTheNextWorkKey101) {
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    QTableWidget* grid = form.countersGrid();
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(row(QStringLiteral("Obras")), 0)->text(), QStringLiteral("Obras"));
    // Not while browsing.
    EXPECT_FALSE(grid->item(row(QStringLiteral("Obras")), 1)->flags() & Qt::ItemIsEditable);

    form.alterarButton()->click();
    ASSERT_TRUE(grid->item(row(QStringLiteral("Obras")), 1)->flags() & Qt::ItemIsEditable);
    editCell(grid, row(QStringLiteral("Obras")), QStringLiteral("100"));
    // Not a counter: put back, and the user is told which counter refused what.
    for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("-5")}) {
        // Each bad text must bring exactly one box; putting the old value back into the cell must
        // not raise another.
        boxes.clear();
        editCell(grid, row(QStringLiteral("Pessoal")), typed);
        EXPECT_EQ(grid->item(row(QStringLiteral("Pessoal")), 1)->text(), QStringLiteral("0"));
        ASSERT_EQ(boxes.size(), 1) << typed.toStdString();
        EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
        EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("\"Pessoal\"")) && boxes[0].text.contains(typed))
            << boxes[0].text.toStdString();
    }
    boxes.clear();
    // Save() writes only the counters marked as changed, so a refused text must leave the mark
    // off.
    EXPECT_TRUE(form.Settings().Counters()[row(QStringLiteral("Obras"))].changed);
    EXPECT_FALSE(form.Settings().Counters()[row(QStringLiteral("Pessoal"))].changed);
    form.guardarButton()->click();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(grid->item(row(QStringLiteral("Obras")), 1)->text(), QStringLiteral("100"));

    Transaction tr(sys.company(), TransactionOptions::writing());
    // A counter holds the last key given out, not the next one: set to 100, it yields 101.
    // Pessoal, whose texts were refused, is still at 0.
    EXPECT_EQ(generatorNext(tr, QStringLiteral("GEN_OBRAS_ID")), 101);
    EXPECT_EQ(generatorCurrent(tr, QStringLiteral("GEN_PESSOAL_ID")), 0);
    tr.commit();
}

TEST_F(DefGeralTest, AmountsAreTypedThePortugueseWayAndARefusalNamesTheCaption) {
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    form.alterarButton()->click();
    QLineEdit* capital = form.lineEdit(QStringLiteral("EMPRESA_CAPITALSOCIAL"));
    ASSERT_TRUE(capital);
    type(capital, QStringLiteral("abc"));
    form.guardarButton()->click();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].text, QStringLiteral("Valor inválido em \"Capital Social\": abc"));
    boxes.clear();
    // Whether the refused save leaves the edit open is not what this test is about, so both
    // outcomes are accepted.
    if (!form.Settings().IsEditing()) form.alterarButton()->click();
    // The dot groups thousands and the comma marks the decimals: 50.000,00 is stored as 50000, not
    // as 50.
    type(capital, QStringLiteral("50.000,00"));
    form.guardarButton()->click();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(" | ").toStdString();
    EXPECT_DOUBLE_EQ(tabGeral(QStringLiteral("EMPRESA_CAPITALSOCIAL")).toDouble(), 50000.0);
}

TEST_F(DefGeralTest, CancelPutsBackTheCountersAndTheRowFromTheDatabase) {
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    form.alterarButton()->click();
    // Three values are in play: 0 when the window opened, 77 typed here, and 5 after the other
    // program's keys. Cancel has to end at 5, so it must read the sequence again and not restore
    // what it remembered.
    editCell(form.countersGrid(), row(QStringLiteral("Fornecedores")), QStringLiteral("77"));
    form.spinBox(QStringLiteral("M_DECIMAIS_QTD"))->setValue(5);
    // Another program takes keys meanwhile: the cancelled window shows where the counter is now.
    {
        Transaction tr(sys.company(), TransactionOptions::writing());
        generatorNext(tr, QStringLiteral("GEN_FORNECEDORES_ID"), 5);
        tr.commit();
    }
    form.cancelarButton()->click();
    EXPECT_FALSE(form.Settings().IsEditing());
    const TContador& c = form.Settings().Counters()[row(QStringLiteral("Fornecedores"))];
    EXPECT_EQ(c.value, 5);
    EXPECT_FALSE(c.changed);
    EXPECT_EQ(form.countersGrid()->item(row(QStringLiteral("Fornecedores")), 1)->text(), QStringLiteral("5"));
    EXPECT_EQ(form.spinBox(QStringLiteral("M_DECIMAIS_QTD"))->value(), 2);
    EXPECT_EQ(generator(QStringLiteral("GEN_FORNECEDORES_ID")), 5);
    // The spin box was set to 5 but never saved, so both the window and the database are back at
    // 2.
    EXPECT_EQ(tabGeral(QStringLiteral("M_DECIMAIS_QTD")).toInt(), 2);
}

TEST_F(DefGeralTest, DecimalsTakeZeroToSixAndTheSalaryMonthStartsOnDayOneToThirty) {
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    struct Case {
        const char* field;
        int min, max;
    };
    const Case cases[] = {{"A_DECIMAIS_PRECO", 0, 6},
                          {"A_DECIMAIS_QTD", 0, 6},
                          {"M_DECIMAIS_PRECO", 0, 6},
                          {"M_DECIMAIS_QTD", 0, 6},
                          {"VENCIMENTOS_INICIO_MES", 1, 30}};
    form.alterarButton()->click();
    TDefGeralSettings& s = form.Settings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        QSpinBox* box = form.spinBox(field);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->minimum(), c.min);
        EXPECT_EQ(box->maximum(), c.max);
        // The settings refuse what the boxes cannot hold, whoever sets it.
        for (const int v : {c.min - 1, c.min, c.max, c.max + 1}) {
            // Writing to the data set directly goes round the limits of the spin box. For 0 to 6
            // the values tried are -1, 0, 6 and 7, and Validate() may be empty only for the middle
            // two.
            s.TabGeral().setValue(field, v);
            EXPECT_EQ(s.Validate().isEmpty(), v >= c.min && v <= c.max) << v;
        }
        // Validate() looks at the whole row, so the out-of-range value left by the loop would make
        // the next field fail as well.
        s.TabGeral().setValue(field, c.min);
    }
    s.TabGeral().setValue(QStringLiteral("VENCIMENTOS_INICIO_MES"), 31);
    EXPECT_FALSE(s.Save());
    // One box in all: the Validate() calls above return their text without showing it, and only
    // Save() puts it on the screen.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Validation);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("Dia de inicio do mês: de 1 a 30.")))
        << texts().join("|").toStdString();
    // A refused save keeps the edit open, so the user can correct the value. The stored day is
    // still 1.
    EXPECT_TRUE(s.IsEditing());
    EXPECT_EQ(tabGeral(QStringLiteral("VENCIMENTOS_INICIO_MES")).toInt(), 1);
    s.Cancel();
}

TEST_F(DefGeralTest, CounterBelowTheHighestKeyOfItsTableWarnsFirst) {
    // A works keyed above the counter, its key given by hand.
    kvtest::SystemFixture::exec(sys.company(),
                                QStringLiteral("INSERT INTO OBRAS (ID, NOME) VALUES (120, 'Obra');"));
    Transaction tr(sys.company(), TransactionOptions::reading());
    const std::optional<qint64> high = TDefGeralSettings::HighestKey(tr, QStringLiteral("OBRAS"));
    // No value means that the highest key cannot be told, which holds for a table that does not
    // exist and for a text that is no table name.
    EXPECT_FALSE(TDefGeralSettings::HighestKey(tr, QStringLiteral("NAO_EXISTE")).has_value());
    EXPECT_FALSE(TDefGeralSettings::HighestKey(tr, QStringLiteral("X; DROP TABLE OBRAS")).has_value());
    tr.commit();
    ASSERT_TRUE(high.has_value());

    TDefGeralSettings settings(*dm);
    settings.Open();
    ASSERT_TRUE(settings.Edit());
    // SetCounter() takes a value that is too low without complaint; the question comes in Save().
    // With 120 as the highest key the counter becomes 100, and the twentieth key given out after
    // that would be 120 again.
    ASSERT_TRUE(settings.SetCounter(row(QStringLiteral("Obras")), *high - 20));
    answer = QMessageBox::No;
    EXPECT_FALSE(settings.Save());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Confirm);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("\"Obras\""))) << boxes[0].text.toStdString();
    // "Não" ends the save before any sequence is set and leaves the edit open, so the same counter
    // can be saved after the other answer.
    EXPECT_TRUE(settings.IsEditing());
    EXPECT_EQ(generator(QStringLiteral("GEN_OBRAS_ID")), 0);

    answer = QMessageBox::Yes;
    EXPECT_TRUE(settings.Save());
    EXPECT_EQ(generator(QStringLiteral("GEN_OBRAS_ID")), *high - 20);
    // At or above the highest key nothing is asked.
    boxes.clear();
    ASSERT_TRUE(settings.Edit());
    // The highest key itself is high enough, since the next one given out is one above it.
    ASSERT_TRUE(settings.SetCounter(row(QStringLiteral("Obras")), *high));
    EXPECT_TRUE(settings.Save());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DefGeralTest, RightsAndCountersOnlyWhileEditing) {
    // This user may open the menu entry (ACEDE 1) but not change anything in it (ALTERA 0).
    kvtest::SystemFixture::exec(
        sys.general(),
        QStringLiteral("INSERT INTO USERS (USER_ID, NOME, GRUPO, ACEDE_BACKOFFICE) VALUES (60, 'ANA', "
                       "1, 1);"
                       "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, ALTERA) VALUES (60, 90210, 1, "
                       "0);"));
    dm->UserID = 60;
    // Full access would override the rows above, so it is switched off here and on again further
    // down.
    dm->UserAcessoTotal = false;
    TDefGeralSettings settings(*dm);
    settings.Open();
    // Outside an edit SetCounter() and Save() just return false. The single message checked below
    // comes from Edit().
    EXPECT_FALSE(settings.SetCounter(0, 10));
    EXPECT_FALSE(settings.Edit());
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Opção não autorizada!")});
    EXPECT_FALSE(settings.IsEditing());
    EXPECT_FALSE(settings.Save());

    dm->UserAcessoTotal = true;
    ASSERT_TRUE(settings.Edit());
    // A negative counter is refused during an edit too, so being allowed to edit is not enough.
    EXPECT_FALSE(settings.SetCounter(0, -1));
    EXPECT_TRUE(settings.SetCounter(0, 10));
    settings.Close();
    EXPECT_EQ(generator(QStringLiteral("GEN_CLIENTES_ID")), 0); // closing drops the edit
}

TEST_F(DefGeralTest, FolderFieldsTakeTheChosenFolderAndKeepTheirValueWhenCancelled) {
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    QString answerFolder = home.path();
    QString startedIn;
    // Stands in for the folder dialog, so nothing modal opens. It captures answerFolder by
    // reference, and the later clear() therefore changes its answer.
    form.chooseFolder = [&](QWidget*, const QString& start) {
        startedIn = start;
        return answerFolder;
    };
    form.ChooseFolderFor(QStringLiteral("ANEXOS_PASTA")); // not editing: nothing
    EXPECT_TRUE(form.Settings().TabGeral().value(QStringLiteral("ANEXOS_PASTA")).toString().isEmpty());
    form.alterarButton()->click();
    form.ChooseFolderFor(QStringLiteral("ANEXOS_PASTA"));
    // With the field still empty, the chooser starts in the data module's main folder.
    EXPECT_EQ(startedIn, dm->MainDir);
    EXPECT_EQ(form.lineEdit(QStringLiteral("ANEXOS_PASTA"))->text(), home.path());
    answerFolder.clear(); // the chooser was left with "Sair"
    // An empty answer means cancelled, not "no folder": the path chosen before must survive.
    form.ChooseFolderFor(QStringLiteral("ANEXOS_PASTA"));
    EXPECT_EQ(form.Settings().TabGeral().value(QStringLiteral("ANEXOS_PASTA")).toString(), home.path());
    form.guardarButton()->click();
    // The attachment settings are the data module's at once.
    EXPECT_EQ(dm->cfgANEXOS_PASTA, home.path());
}

TEST(SelectDirForm, OkOnlyWithAnExistingFolderAndNothingOnSair) {
    kvtest::TempDir dir;
    QStringList shown;
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        shown << text;
        return int(QMessageBox::Ok);
    });
    {
        TSelectDirForm form(dir.path());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Selecção de Directório"));
        EXPECT_EQ(form.locationEdit()->text(), dir.path());
        QString chosen = QStringLiteral("-");
        // Execute() blocks until the window closes, so the clicks have to be arranged before it is
        // called.
        kvtest::onModal<TSelectDirForm>([&](TSelectDirForm* f) {
            f->locationEdit()->setText(dir.file(QStringLiteral("nao-existe")));
            f->okButton()->click();
            // OK with a folder that does not exist shows the message and keeps the window open;
            // the second OK, with a real folder, closes it.
            EXPECT_TRUE(f->isVisible());
            f->locationEdit()->setText(dir.path());
            f->okButton()->click();
        });
        chosen = form.Execute();
        EXPECT_EQ(chosen, dir.path());
        EXPECT_EQ(shown, QStringList{QStringLiteral("O caminho indicado não é válido ou não existe!")});
    }
    {
        TSelectDirForm form(dir.path());
        // The location still holds an existing folder, yet leaving by this button returns an empty
        // string, which callers take as cancelled.
        kvtest::onModal<TSelectDirForm>([](TSelectDirForm* f) { f->exitButton()->click(); });
        EXPECT_TRUE(form.Execute().isEmpty());
    }
}

TEST_F(DefGeralTest, ExecuteOpensEverythingAndClosesItAfterwards) {
    // The dotted key puts 001.001 under 001. TAB_GERAL stores only the key, while the window shows
    // the full text belonging to it.
    kvtest::SystemFixture::exec(
        sys.company(), QStringLiteral("INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('001', "
                                      "'MATERIAIS', 'MATERIAIS');"
                                      "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES "
                                      "('001.001', 'CIMENTO', 'MATERIAIS - CIMENTO');"
                                      "UPDATE TAB_GERAL SET VENCIMENTOS_RUBRICA_ID = '001.001';"));
    TDefGeralForm form(*dm);
    bool wasOpen = false;
    QString rubrica;
    kvtest::onModal<TDefGeralForm>([&](TDefGeralForm* f) {
        wasOpen = f->Settings().TabGeral().active();
        rubrica = f->findChild<QLineEdit*>(QStringLiteral("VENCIMENTOS_RUBRICA_TEXTO"))->text();
        // Leaves with an edit still open, to show that closing the window ends the edit as well.
        f->alterarButton()->click();
        f->sairButton()->click();
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(rubrica, QStringLiteral("MATERIAIS - CIMENTO"));
    // Two rows but one top-level item, since 001.001 belongs below 001. The tree can still be read
    // after the window has closed.
    EXPECT_EQ(form.rubricasTree()->topLevelItemCount(), 1);
    EXPECT_TRUE(form.rubricasTree()->topLevelItem(0)->font(0).bold());
    EXPECT_FALSE(form.Settings().IsEditing());
    // With the data closed there is nothing to change, so even this button is off.
    EXPECT_FALSE(form.alterarButton()->isEnabled());
}

// The company's number goes on every document: a Portuguese one that cannot be right is
// asked about, "Não" (the box's default) keeps it in the window unsaved; a foreign
// one is not checked. The locality is captioned as such.
TEST_F(DefGeralTest, APortugueseNifThatFailsItsCheckIsAskedAboutBeforeItIsSaved) {
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    QLineEdit* localidade = form.lineEdit(QStringLiteral("EMPRESA_LOCALIDADE"));
    ASSERT_TRUE(localidade);
    // The edit carries its caption label in a property, as a QObject pointer. If the property is
    // missing the cast gives null, and the check below stops the test.
    const auto* legenda = qobject_cast<QLabel*>(localidade->property("captionLabel").value<QObject*>());
    ASSERT_TRUE(legenda);
    EXPECT_EQ(legenda->text(), QStringLiteral("Localidade:"));

    const QString pergunta =
        QString::fromUtf8("O NIF 505956984 não é um NIF português válido. Quer guardar mesmo assim?");
    // The last digit is the check digit. For 50595698 the digits weighted 9 down to 2 add up to
    // 226, which leaves 6 when divided by 11, and 11 - 6 = 5. So the number ending in 5 is right
    // and those ending in 4 and 3 are wrong; the one in 3 passes because its country is ES. An
    // empty country counts as Portuguese.
    const struct {
        const char* pais;
        const char* nif;
        QMessageBox::StandardButton resposta;
        bool perguntado, guardado;
    } casos[] = {
        {"", "505956984", QMessageBox::No, true, false},
        {"PT", "505956984", QMessageBox::Yes, true, true},
        {"ES", "505956983", QMessageBox::No, false, true},
        {"PT", "505956985", QMessageBox::No, false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.pais) + " " + c.nif);
        // After "Não" the edit is still open and the next case goes on in it; after a save a new
        // one has to be started.
        if (!form.Settings().IsEditing()) form.alterarButton()->click();
        ASSERT_TRUE(form.Settings().IsEditing());
        type(form.lineEdit(QStringLiteral("EMPRESA_PAIS")), QString::fromLatin1(c.pais));
        type(form.lineEdit(QStringLiteral("EMPRESA_NIF")), QString::fromLatin1(c.nif));
        boxes.clear();
        answer = c.resposta;
        form.guardarButton()->click();
        EXPECT_EQ(texts(), c.perguntado ? QStringList{pergunta} : QStringList{});
        if (c.perguntado) {
            EXPECT_EQ(boxes[0].kind, MessageKind::ConfirmDefaultNo);
        }
        EXPECT_EQ(form.Settings().IsEditing(), !c.guardado);
        // Compares two truths: the database holds the typed number exactly when the case says it
        // was saved.
        EXPECT_EQ(tabGeral(QStringLiteral("EMPRESA_NIF")).toString() == QString::fromLatin1(c.nif),
                  c.guardado);
    }
    // A number stored after the question is not asked about at every later save.
    form.alterarButton()->click();
    type(form.lineEdit(QStringLiteral("EMPRESA_PAIS")), QString());
    type(form.lineEdit(QStringLiteral("EMPRESA_NIF")), QStringLiteral("505956984"));
    answer = QMessageBox::Yes;
    form.guardarButton()->click();
    form.alterarButton()->click();
    type(form.lineEdit(QStringLiteral("EMPRESA_NOME")), QStringLiteral("Obras do Norte"));
    boxes.clear();
    // If the question came again, this answer would stop the save and the new name would not reach
    // the database.
    answer = QMessageBox::No;
    form.guardarButton()->click();
    EXPECT_TRUE(boxes.isEmpty()) << texts().join(" | ").toStdString();
    EXPECT_EQ(tabGeral(QStringLiteral("EMPRESA_NOME")).toString(), QStringLiteral("Obras do Norte"));
}

TEST_F(DefGeralTest, ScreenshotOfTheCompanysData) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without a target folder the test is reported as skipped, not as passed.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    TDefGeralForm form(*dm);
    ASSERT_TRUE(form.OpenData());
    form.resize(1366, 768);
    form.show();
    // Tab widgets may be nested, so each one in the window is searched for the page with this
    // caption.
    for (QTabWidget* t : form.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            if (t->tabText(i) == QStringLiteral("Dados da Empresa")) t->setCurrentIndex(i);
    // Lets the pending layout and paint events run before the window is grabbed. Saving fails, and
    // the test with it, if the folder cannot be written to.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(out + QStringLiteral("/definicoes-dados-empresa.png")));
}
