/*
 * Builds the backups dialog and drives a BackupsEngine from it. ExecBackup and ExecRestore check
 * the right, then prepare sets the mode and rebuilds the tree before the window is shown. A click
 * on the main button goes through run, which turns the tree into a BackupsSelection, calls the
 * engine on the GUI thread and reports the result. Because the work blocks that thread, the logger
 * and progress callbacks pump events, and m_running keeps the window from being closed or started
 * again meanwhile.
 */
#include "core/backups/windows/BackupsDlg.h"

#include "platform/ui/MessageBoxes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

// Kept in each object row under Qt::UserRole. Counting from 1 leaves 0 for the PROGRAMA and
// EMPRESAS heading rows, which carry no such data.
enum ObjectKind { General = 1, Reports, Company };

} // namespace

TBackupsForm::TBackupsForm(BackupsContext context, QWidget* parent)
    : QDialog(parent), m_engine([&] {
          // The engine takes the context over in the initialiser list, so the default question box
          // has to be put in here, before the move. A confirm callback that the caller supplied is
          // kept.
          if (!context.confirm)
              context.confirm = [](const QString& question) { return ConfirmBox(question); };
          return std::move(context);
      }()) {
    setObjectName(QStringLiteral("TBackupsForm"));
    resize(720, 480);

    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels(
        {QStringLiteral("OBJECTOS"), QString(), QStringLiteral("Ficheiro"), QStringLiteral("EMPRESA_ID")});
    // The hidden column carries the company's id from buildTree to selection, which reads it back
    // as a number.
    m_tree->setColumnHidden(ColEmpresaId, true);
    m_tree->header()->setSectionResizeMode(ColFile, QHeaderView::Stretch);
    m_tree->setColumnWidth(ColName, 220);
    m_tree->setColumnWidth(ColTick, 30);

    m_dest = new QLineEdit;
    m_dest->setObjectName(QStringLiteral("destination"));
    m_destButton = new QToolButton;
    m_destButton->setText(QStringLiteral("..."));
    auto* destRow = new QHBoxLayout;
    m_destLabel = new QLabel(QStringLiteral("Pasta de Destino:"));
    destRow->addWidget(m_destLabel);
    destRow->addWidget(m_dest, 1);
    destRow->addWidget(m_destButton);

    auto* objects = new QWidget;
    auto* objectsLayout = new QVBoxLayout(objects);
    objectsLayout->addWidget(m_tree, 1);
    objectsLayout->addLayout(destRow);

    m_log = new QPlainTextEdit;
    m_log->setObjectName(QStringLiteral("log"));
    m_log->setReadOnly(true);

    m_tabs = new QTabWidget;
    m_tabs->addTab(objects, QStringLiteral("Objectos"));
    m_tabs->addTab(m_log, QStringLiteral("Relatório"));

    m_backup = new QPushButton(QStringLiteral("Fazer Cópias de Segurança"));
    m_backup->setObjectName(QStringLiteral("backup"));
    m_restore = new QPushButton(QStringLiteral("Repor Cópias de Segurança"));
    m_restore->setObjectName(QStringLiteral("restore"));
    m_close = new QPushButton(QStringLiteral("Sair"));
    m_close->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backup);
    buttons->addWidget(m_restore);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    chooseArchive = [this](const QString& startDir) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Abrir ficheiros de seguranças"), startDir,
                                            QStringLiteral("Ficheiros 7Zip (*.7z)"));
    };
    chooseFolder = [this](const QString& startDir) {
        return QFileDialog::getExistingDirectory(
            this, QStringLiteral("Indique uma pasta onde guardar o ficheiro de seguranças."), startDir);
    };

    connect(m_backup, &QPushButton::clicked, this, &TBackupsForm::doBackup);
    connect(m_restore, &QPushButton::clicked, this, &TBackupsForm::doRestore);
    connect(m_close, &QPushButton::clicked, this, &TBackupsForm::reject);
    connect(m_destButton, &QToolButton::clicked, this, [this] {
        // A cancelled folder dialog gives an empty text, and the folder already in the box then
        // stays.
        const QString folder = chooseFolder(m_dest->text());
        if (!folder.isEmpty()) m_dest->setText(folder);
    });
    // The engine's work holds the GUI thread, so without pumping events the new line would not be
    // painted until the end. Pumping also delivers clicks, which is why setRunning disables the
    // controls during a run.
    m_engine.setLogger([this](const QString& line) {
        m_log->appendPlainText(line);
        QCoreApplication::processEvents();
    });
}

// A context without an allowed callback counts as a refusal: the window does not open, and no
// message is shown.
void TBackupsForm::ExecBackup() {
    const auto& allowed = m_engine.context().allowed;
    if (!allowed || !allowed(kRightBackup)) return;
    prepare(Mode::Backup);
    exec();
}

void TBackupsForm::ExecRestore() {
    const auto& allowed = m_engine.context().allowed;
    if (!allowed || !allowed(kRightRestore)) return;
    prepare(Mode::Restore);
    exec();
}

// m_mode has to be set before buildTree, since addObject reads it to choose between a plain file
// text and an archive box. Every call starts afresh: ticks, archives, log and any folder typed
// earlier are dropped.
void TBackupsForm::prepare(Mode mode) {
    m_mode = mode;
    const bool backup = mode == Mode::Backup;
    setWindowTitle(backup ? QStringLiteral("CÓPIAS DE SEGURANÇA")
                          : QStringLiteral("REPOSIÇÃO DE CÓPIAS DE SEGURANÇA"));
    m_backup->setVisible(backup);
    m_restore->setVisible(!backup);
    // A restore puts every object back in its own place: the folder is where the
    // archives are looked for.
    m_destLabel->setText(backup ? QStringLiteral("Pasta de Destino:") : QStringLiteral("Pasta das Cópias:"));
    m_dest->setText(m_engine.context().backupsDir);
    m_log->clear();
    m_tabs->setCurrentIndex(0);
    buildTree();
}

// Clearing the tree deletes its rows, so m_general, m_reports and m_companies point to nothing
// valid until they are assigned again below. In backup mode the rows show the files to be copied;
// in restore mode they start with empty archive boxes.
void TBackupsForm::buildTree() {
    m_tree->clear();
    const BackupsContext& ctx = m_engine.context();
    const bool backup = m_mode == Mode::Backup;
    auto* programa = new QTreeWidgetItem(m_tree, {QStringLiteral("PROGRAMA")});
    m_general = addObject(programa, QStringLiteral("Geral"), backup ? ctx.generalFile : QString());
    m_general->setData(ColName, Qt::UserRole, General);
    m_reports = addObject(programa, QStringLiteral("Relatórios"), backup ? ctx.reportsDir : QString());
    m_reports->setData(ColName, Qt::UserRole, Reports);
    m_companies = new QTreeWidgetItem(m_tree, {QStringLiteral("EMPRESAS")});
    // The companies are asked for at each build, so one added since the last opening appears.
    // Without the callback the EMPRESAS heading simply stays empty.
    const QList<BackupCompany> companies = ctx.companies ? ctx.companies() : QList<BackupCompany>();
    for (const BackupCompany& c : companies) {
        QTreeWidgetItem* item =
            addObject(m_companies, c.nome, backup ? BackupCompanyPath(c, ctx.rules) : QString());
        item->setData(ColName, Qt::UserRole, Company);
        item->setText(ColEmpresaId, QString::number(c.empresaId));
    }
    m_tree->expandAll();
}

// The file text is used only in backup mode. In restore mode the row gets an edit box and a button
// instead, and the user names the archive there.
QTreeWidgetItem* TBackupsForm::addObject(QTreeWidgetItem* parent, const QString& name, const QString& file) {
    auto* item = new QTreeWidgetItem(parent, {name});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only in a column that has a check state, so this line is what puts the
    // box in ColTick; the flag alone would show none.
    item->setCheckState(ColTick, Qt::Unchecked);
    if (m_mode == Mode::Backup) {
        item->setText(ColFile, file);
        return item;
    }
    auto* box = new QWidget;
    auto* edit = new QLineEdit;
    auto* button = new QToolButton;
    button->setText(QStringLiteral("..."));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(edit, 1);
    row->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, edit] {
        const QString file = chooseArchive(m_dest->text());
        if (!file.isEmpty()) edit->setText(file);
    });
    // The tree takes ownership of the box, and clearing the tree deletes it together with its
    // edit. The edit captured by the button's handler is a sibling in the same box, so both go at
    // the same time.
    m_tree->setItemWidget(item, ColFile, box);
    return item;
}

// Found through the row's widget rather than kept in a list, so there is nothing to bring up to
// date when the tree is rebuilt. A null item or a row without a widget gives null.
QLineEdit* TBackupsForm::archiveEdit(QTreeWidgetItem* item) const {
    QWidget* box = item ? m_tree->itemWidget(item, ColFile) : nullptr;
    return box ? box->findChild<QLineEdit*>() : nullptr;
}

// General and reports always hand over their archive text along with a flag, whereas a company is
// in the list only when ticked. In backup mode the rows have no edit, so the archives come out
// empty.
BackupsSelection TBackupsForm::selection() const {
    auto ticked = [](const QTreeWidgetItem* item) { return item->checkState(ColTick) == Qt::Checked; };
    auto archive = [this](QTreeWidgetItem* item) {
        const QLineEdit* edit = archiveEdit(item);
        return edit ? edit->text().trimmed() : QString();
    };
    BackupsSelection sel;
    sel.general = ticked(m_general);
    sel.generalArchive = archive(m_general);
    sel.reports = ticked(m_reports);
    sel.reportsArchive = archive(m_reports);
    for (int i = 0; i < m_companies->childCount(); ++i) {
        QTreeWidgetItem* item = m_companies->child(i);
        if (ticked(item)) sel.companies.append({item->text(ColEmpresaId).toInt(), archive(item)});
    }
    return sel;
}

void TBackupsForm::setRunning(bool running) {
    m_running = running;
    m_backup->setEnabled(!running);
    m_restore->setEnabled(!running);
    m_close->setEnabled(!running);
    m_tree->setEnabled(!running);
    m_dest->setEnabled(!running);
    m_destButton->setEnabled(!running);
}

// Shared by backup and restore; work is the engine call that differs. It runs synchronously, and
// its bool decides between the two closing messages.
void TBackupsForm::run(
    const std::function<bool(BackupsEngine&, const BackupsSelection&, const QString&)>& work) {
    // Events are pumped during the work, so a slot can be entered again before the first call has
    // returned.
    if (m_running) return;
    setRunning(true);
    m_log->clear();
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButtonText(QStringLiteral("Cancelar"));
    progress.setMinimumDuration(500);
    progress.setRange(0, 1000);
    // Reaching 1000 would otherwise reset and hide the dialog while the engine may still be
    // working; done closes it instead.
    progress.setAutoReset(false);
    m_engine.setProgress([this, &progress](qint64 done, qint64 total) {
        if (m_tabs->currentWidget() != m_log) m_tabs->setCurrentWidget(m_log);
        // The bar works in thousandths: 512 of 2048 gives 512 * 1000 / 2048 = 250. The product is
        // made in qint64 and only the result is narrowed to int. A total of zero shows 0 instead
        // of dividing by it.
        progress.setValue(total > 0 ? int(done * 1000 / total) : 0);
        QCoreApplication::processEvents();
        // Cancelling does not interrupt anything by itself: the engine learns of it from this
        // false answer.
        return !progress.wasCanceled();
    });
    // Every way out calls this before a message box appears. The engine's callback goes first,
    // because it refers to the progress dialog, a local that dies with this method.
    auto done = [&] {
        m_engine.setProgress({});
        progress.close();
        setRunning(false);
    };
    bool ok = false;
    try {
        ok = work(m_engine, selection(), m_dest->text().trimmed());
    } catch (const BackupError& e) {
        // Refused before the run started: what to correct.
        done();
        WarningBox(e.message());
        return;
    } catch (const std::exception& e) {
        done();
        ErrorBox(BackupFailureText(e));
        return;
    }
    done();
    if (m_engine.log().isEmpty()) return; // the user said no
    m_tabs->setCurrentWidget(m_log);
    const bool backup = m_mode == Mode::Backup;
    if (ok)
        InfoBox(backup ? QStringLiteral("As cópias de segurança terminaram sem erros.")
                       : QStringLiteral("A reposição das cópias de segurança terminou sem erros."));
    else
        WarningBox(backup ? QStringLiteral("As cópias de segurança terminaram com erros: veja o relatório.")
                          : QStringLiteral(
                                "A reposição das cópias de segurança terminou com erros: veja o relatório."));
}

void TBackupsForm::doBackup() {
    run([](BackupsEngine& engine, const BackupsSelection& sel, const QString& dest) {
        return engine.runBackup(sel, dest);
    });
}

// The folder is not passed on: in a restore it is only where the archive dialogs start, and each
// object brings its own archive in the selection.
void TBackupsForm::doRestore() {
    run([](BackupsEngine& engine, const BackupsSelection& sel, const QString&) {
        return engine.runRestore(sel);
    });
}

// Escape and the Sair button both arrive here, so a run in progress keeps the window open.
void TBackupsForm::reject() {
    if (!m_running) QDialog::reject();
}

// The window's own close button comes this way and follows the same rule as reject.
void TBackupsForm::closeEvent(QCloseEvent* event) {
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace kv
