/*
 * Drives TBackupsForm through its backup and restore modes without a person at the screen,
 * checking rows, buttons, log text and message boxes. The fixture builds a small database and a
 * reports folder in a temporary directory, then hands the form a BackupsContext whose clock,
 * company list and permission check are lambdas. Message boxes go to a sink that records them and
 * returns a preset answer, so a click on backup or restore finishes before the next line reads the
 * result. Most tests call prepare with a mode, tick rows, click, and then look at the log and the
 * recorded boxes.
 */
#include "core/backups/windows/BackupsDlg.h"
#include "TestSupport.h"
#include "platform/ui/MessageBoxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Fixed so that archive names can be predicted: 15 March 2011 at 14:30 becomes the 201103151430 in
// kv_geral_201103151430.7z.
const QDateTime kClock(QDate(2011, 3, 15), QTime(14, 30));

// One recorded message box. The sink drops the title, so tests can check only kind and text.
struct Box {
    MessageKind kind;
    QString text;
};

class BackupsDlgTest : public ::testing::Test {
protected:
    BackupsDlgTest()
        : sink([this](MessageKind kind, const QString&, const QString& text) {
              boxes.append({kind, text});
              return int(answer);
          }) {
        general = dir.file(QStringLiteral("kv_geral.fdb"));
        kvtest::templateCopy(QStringLiteral("empty_ISO8859_1"), general, [](const QString& p) {
            db::Database d;
            d.create(kvtest::localParams(p));
            d.detach();
        });
        reports = dir.file(QStringLiteral("relatorios"));
        QDir().mkpath(reports);
        QFile f(QDir(reports).filePath(QStringLiteral("Fatura.xml")));
        f.open(QIODevice::WriteOnly);
        f.write("<relatorio/>");
    }
    // The lambdas capture the fixture, so a form built from this context must not outlive the
    // test. The one company sits on OUTRO while this computer is called ESTE, and its row is
    // expected to show kFicheiroInacessivel.
    BackupsContext context() {
        BackupsContext c;
        c.generalFile = general;
        c.reportsDir = reports;
        c.backupsDir = dir.path();
        c.rules.computerName = QStringLiteral("ESTE");
        c.companies = [] {
            return QList<BackupCompany>{
                {4, QStringLiteral("LONGE"), QStringLiteral("/dados/LONGE.FDB"), 1, QStringLiteral("OUTRO")}};
        };
        // Records the right before answering, so refused requests are listed too. The answer is
        // read at call time, so a test may change it after building the form.
        c.allowed = [this](int right) {
            rights << right;
            return allowed;
        };
        c.now = [] { return kClock; };
        return c;
    }
    // Looks up by Qt object name and gives null when there is no match. Callers use the result
    // directly, so the names in the form and here must agree.
    static QPushButton* button(TBackupsForm& form, const char* name) {
        return form.findChild<QPushButton*>(QLatin1String(name));
    }
    kvtest::TempDir dir;
    QString general, reports;
    QList<Box> boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Declared after boxes and answer because its callback uses both: it is built after them and
    // destroyed before them.
    ScopedMessageSink sink;
    QList<int> rights;
    bool allowed = true;
};

TEST_F(BackupsDlgTest, BackupModeShowsTheObjectsAndWritesTheTickedOnes) {
    TBackupsForm form(context());
    form.prepare(TBackupsForm::Mode::Backup);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("CÓPIAS DE SEGURANÇA"));
    // The form is not shown in this test, so isVisible would be false for both buttons.
    // isVisibleTo tells whether a button would appear once the form did.
    EXPECT_TRUE(button(form, "backup")->isVisibleTo(&form));
    EXPECT_FALSE(button(form, "restore")->isVisibleTo(&form));
    EXPECT_EQ(form.destinationEdit()->text(), dir.path());

    QTreeWidget* tree = form.tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "PROGRAMA");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "EMPRESAS");
    EXPECT_EQ(form.generalItem()->text(TBackupsForm::ColFile), general);
    EXPECT_EQ(form.reportsItem()->text(TBackupsForm::ColFile), reports);
    ASSERT_EQ(form.companiesItem()->childCount(), 1);
    QTreeWidgetItem* company = form.companiesItem()->child(0);
    EXPECT_EQ(company->text(TBackupsForm::ColName), "LONGE");
    EXPECT_EQ(company->text(TBackupsForm::ColFile), kFicheiroInacessivel);
    EXPECT_EQ(company->text(TBackupsForm::ColEmpresaId), "4");
    EXPECT_TRUE(tree->isColumnHidden(TBackupsForm::ColEmpresaId));
    for (QTreeWidgetItem* item : {form.generalItem(), form.reportsItem(), company})
        EXPECT_EQ(item->checkState(TBackupsForm::ColTick), Qt::Unchecked);
    EXPECT_EQ(form.archiveEdit(form.generalItem()), nullptr) << "no archive box when backing up";

    // A separate empty folder, because the temporary directory already holds the database. The
    // file count below then proves that the run left one archive and nothing else, hidden files
    // included.
    const QString dest = dir.file(QStringLiteral("copias"));
    QDir().mkpath(dest);
    form.destinationEdit()->setText(dest);
    form.generalItem()->setCheckState(TBackupsForm::ColTick, Qt::Checked);
    company->setCheckState(TBackupsForm::ColTick, Qt::Checked);
    button(form, "backup")->click();

    EXPECT_TRUE(QFileInfo::exists(QDir(dest).filePath(QStringLiteral("kv_geral_201103151430.7z"))));
    EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden).size(), 1);
    const QString log = form.logView()->toPlainText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("CÓPIAS DE SEGURANÇA INICIADAS."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Ficheiro de base de dados: ! Ficheiro inacessível !")));
    // Two rows were ticked and one was copied, hence the count of 1.
    EXPECT_TRUE(
        log.endsWith(QStringLiteral("CÓPIAS DE SEGURANÇA TERMINADAS COM ERROS: 1 objecto(s) sem cópia.")))
        << log.toStdString();
    EXPECT_EQ(form.findChild<QTabWidget*>()->currentWidget(), form.logView());
    EXPECT_TRUE(button(form, "close")->isEnabled());
    EXPECT_FALSE(form.isRunning());
    // The company out of reach was ticked and not copied: the run did not succeed.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("As cópias de segurança terminaram com erros: veja o relatório."));

    // The clock has not moved, so this run targets the same archive name as the first. It must
    // still end with plain information.
    boxes.clear();
    company->setCheckState(TBackupsForm::ColTick, Qt::Unchecked);
    button(form, "backup")->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Info);
}

TEST_F(BackupsDlgTest, RestoreModeTakesAnArchivePerObject) {
    // An archive of the reports to put back.
    const QString archive = dir.file(QStringLiteral("relatorios_201103151430.7z"));
    WriteBackupArchive(archive, FilesInFolder(reports));

    TBackupsForm form(context());
    form.prepare(TBackupsForm::Mode::Restore);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("REPOSIÇÃO DE CÓPIAS DE SEGURANÇA"));
    EXPECT_FALSE(button(form, "backup")->isVisibleTo(&form));
    EXPECT_TRUE(button(form, "restore")->isVisibleTo(&form));
    // In this mode the row takes its file from the archive box, not from the column text.
    EXPECT_TRUE(form.reportsItem()->text(TBackupsForm::ColFile).isEmpty());
    QLineEdit* edit = form.archiveEdit(form.reportsItem());
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(form.archiveEdit(form.companiesItem()->child(0)), nullptr);

    QString startedIn;
    // Stands in for the file picker and notes the folder it was asked to start in, which should be
    // backupsDir.
    form.chooseArchive = [&](const QString& start) {
        startedIn = start;
        return archive;
    };
    edit->parentWidget()->findChild<QToolButton*>()->click();
    EXPECT_EQ(edit->text(), archive);
    EXPECT_EQ(startedIn, dir.path());

    // Nothing ticked: refused, nothing logged.
    button(form, "restore")->click();
    // The archive box is already filled here, so a path without a tick does not select the row.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Marque o que quer repor."));
    EXPECT_TRUE(form.logView()->toPlainText().isEmpty());

    // The templates go back to the reports folder after one question.
    boxes.clear();
    // Deleted first, so finding it afterwards proves that it came out of the archive.
    QFile::remove(QDir(reports).filePath(QStringLiteral("Fatura.xml")));
    form.reportsItem()->setCheckState(TBackupsForm::ColTick, Qt::Checked);
    button(form, "restore")->click();
    EXPECT_TRUE(QFileInfo::exists(QDir(reports).filePath(QStringLiteral("Fatura.xml"))))
        << form.logView()->toPlainText().toStdString();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].kind, MessageKind::Confirm);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("- Relatórios: ") + reports))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].kind, MessageKind::Info);
    EXPECT_TRUE(form.logView()->toPlainText().contains(QStringLiteral("Reposto em: ") + reports));

    // Again, and the user says no: nothing is done.
    boxes.clear();
    answer = QMessageBox::No;
    QFile::remove(QDir(reports).filePath(QStringLiteral("Fatura.xml")));
    button(form, "restore")->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Confirm);
    EXPECT_FALSE(QFileInfo::exists(QDir(reports).filePath(QStringLiteral("Fatura.xml"))));
    // The previous run left text in the log, so an empty log shows that it is cleared even when
    // the user declines.
    EXPECT_TRUE(form.logView()->toPlainText().isEmpty());
}

TEST_F(BackupsDlgTest, CannotBeClosedDuringARun) {
    BackupsContext ctx = context();
    TBackupsForm* formPtr = nullptr;
    // Both start as true, the failing value, so the test also fails if closeGeneral is never
    // called.
    bool closedDuringRun = true, closeEnabled = true;
    // Runs in the middle of the restore and tries both ways out, close and reject. The form is
    // reached through a pointer because it is built from this context and does not exist yet.
    ctx.closeGeneral = [&] {
        formPtr->close();
        formPtr->reject();
        closedDuringRun = !formPtr->isVisible();
        closeEnabled = button(*formPtr, "close")->isEnabled();
    };
    TBackupsForm form(ctx);
    formPtr = &form;
    form.prepare(TBackupsForm::Mode::Restore);
    // Needed because the checks use isVisible, which is false for a form that was never shown.
    form.show();
    form.generalItem()->setCheckState(TBackupsForm::ColTick, Qt::Checked);
    form.archiveEdit(form.generalItem())->setText(dir.file(QStringLiteral("falta.7z")));
    button(form, "restore")->click();
    EXPECT_FALSE(closedDuringRun);
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(form.isVisible());
    button(form, "close")->click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(BackupsDlgTest, FailureOutsideAnObjectIsShownAsAnError) {
    // EMPRESAS is read when the window opens but no longer when the run starts.
    TBackupsForm broken([&] {
        BackupsContext c = context();
        int reads = 0;
        // The counter is captured by value and lives inside the callable, since the local is gone
        // once the context is returned. The read in prepare sees 0 and gets the list; the next
        // sees 1 and throws.
        c.companies = [reads]() mutable -> QList<BackupCompany> {
            if (reads++ > 0) throw db::DbError(db::ErrorKind::LostConnect, QStringLiteral("Ligação perdida"));
            return {{4, QStringLiteral("LONGE"), {}, 1, QStringLiteral("OUTRO")}};
        };
        return c;
    }());
    broken.prepare(TBackupsForm::Mode::Backup);
    broken.companiesItem()->child(0)->setCheckState(TBackupsForm::ColTick, Qt::Checked);
    button(broken, "backup")->click();
    // A single box: the exception's own text replaces the usual closing warning, while the log
    // still gets its final line.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Ligação perdida"));
    EXPECT_TRUE(broken.logView()->toPlainText().endsWith(
        QStringLiteral("CÓPIAS DE SEGURANÇA TERMINADAS COM ERROS: 1 objecto(s) sem cópia.")));
    // The exception must not leave the form locked as if still running.
    EXPECT_TRUE(button(broken, "backup")->isEnabled());
}

TEST_F(BackupsDlgTest, RefusedRightDoesNotOpenTheWindow) {
    allowed = false;
    TBackupsForm form(context());
    bool shown = false;
    // If either call opened the window, this would fire in its event loop, record that and close
    // it, so the test fails instead of hanging. When both are refused, it fires in processEvents
    // below and finds the form hidden.
    QTimer::singleShot(0, &form, [&] {
        shown = form.isVisible();
        form.done(0);
    });
    form.ExecBackup();
    form.ExecRestore();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    // Each call asks once, for its own right and in call order.
    EXPECT_EQ(rights, QList<int>({kRightBackup, kRightRestore}));
}

} // namespace
