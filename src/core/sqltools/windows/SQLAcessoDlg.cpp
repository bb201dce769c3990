/*
 * Runs SQL typed by the user on the company database, as one command or as a script, and keeps the
 * work in an open transaction until it is committed or rolled back. Execute checks the right, has
 * prepare create the console, shows the window and then settles what is still open. The console
 * owns the work and the rows, and the grid only borrows them, so hideResult comes before any step
 * that ends the transaction or drops the console. A missing console or a running script blocks the
 * actions, and updateActions turns that state into enabled buttons.
 */
#include "core/sqltools/windows/SQLAcessoDlg.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/sqltools/windows/SqlEditor.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

TSQLAcessoForm::TSQLAcessoForm(TMyDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setWindowTitle(QStringLiteral("Acesso a dados via SQL"));
    setObjectName(QStringLiteral("SQLAcessoForm"));
    resize(900, 640);

    m_editor = new TSqlEditor;
    m_editActions = new TSqlEditorActions(m_editor, this);

    m_comando = new QAction(QStringLiteral("Executar Comando"), this);
    m_comando->setShortcut(QKeySequence(Qt::Key_F9));
    m_script = new QAction(QStringLiteral("Executar Script"), this);
    m_script->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    m_efectivar = new QAction(QStringLiteral("Efectivar Operação"), this);
    m_cancelar = new QAction(QStringLiteral("Cancelar Operação"), this);
    auto* sair = new QAction(QStringLiteral("Sair"), this);
    connect(m_comando, &QAction::triggered, this, &TSQLAcessoForm::ExecutarComando);
    connect(m_script, &QAction::triggered, this, &TSQLAcessoForm::ExecutarScript);
    connect(m_efectivar, &QAction::triggered, this, &TSQLAcessoForm::EfectivarOperacao);
    connect(m_cancelar, &QAction::triggered, this, &TSQLAcessoForm::CancelarOperacao);
    connect(sair, &QAction::triggered, this, &TSQLAcessoForm::reject);

    auto* bar = new QToolBar;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(m_comando);
    bar->addAction(m_script);
    bar->addSeparator();
    bar->addAction(m_efectivar);
    bar->addAction(m_cancelar);
    bar->addSeparator();
    bar->addAction(m_editActions->openFile());
    bar->addAction(m_editActions->saveFile());
    bar->addSeparator();
    bar->addAction(m_editActions->cut());
    bar->addAction(m_editActions->copy());
    bar->addAction(m_editActions->paste());
    bar->addAction(m_editActions->clear());
    bar->addWidget(MenuButton(QStringLiteral("Inserir SQL"), m_editActions->insertMenu()));
    bar->addSeparator();
    bar->addAction(sair);
    // The two run actions also belong to the dialog itself, so F9 and Ctrl+F9 do not depend on the
    // toolbar showing their buttons.
    addAction(m_comando);
    addAction(m_script);

    // The result: hidden until a command gives rows.
    m_resultPanel = new QWidget;
    auto* resultLayout = new QVBoxLayout(m_resultPanel);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    auto* resultBar = new QToolBar;
    resultBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_preview = resultBar->addAction(QStringLiteral("Pré-visualizar"));
    connect(m_preview, &QAction::triggered, this, &TSQLAcessoForm::PreVisualizar);
    // exportAction looks an action up by its position, so this menu's order has to match the kind
    // numbers.
    m_exportMenu = ui::GridExportMenu(this, [this](int kind) { Exportar(kind); });
    resultBar->addWidget(MenuButton(QStringLiteral("Exportar"), m_exportMenu));
    m_grid = new ui::TDBGrid;
    m_grid->setObjectName(QStringLiteral("ResultGrid"));
    m_grid->setReadOnly(true);
    resultLayout->addWidget(resultBar);
    resultLayout->addWidget(m_grid, 1);
    m_resultPanel->hide();

    m_status = new QWidget;
    auto* statusLayout = new QHBoxLayout(m_status);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    statusLayout->addWidget(new QLabel(QStringLiteral("A executar...")));
    m_progress = new QProgressBar;
    m_progress->setRange(0, 100);
    statusLayout->addWidget(m_progress, 1);
    m_status->hide();

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_editor);
    splitter->addWidget(m_resultPanel);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(m_status);

    // The handler drops the grid's rows and the console while the company database is still the
    // one they were opened on.
    connect(&m_dm, &TMyDM::companyClosing, this, &TSQLAcessoForm::companyClosing);

    // The program's own preview of what the grid shows, as every grid has.
    previewGrid = [this](DataSet&) {
        // The data set argument goes unused because PreVisualizar passes the very rows this grid
        // is showing.
        ui::PreviewGrid(*m_grid, windowTitle(), QString(), m_dm.NomeEmpresa, this);
    };
    // No console exists yet, so this disables run, commit and cancel until prepare is called.
    updateActions();
}

// Members are destroyed before the child widgets, so without this the grid would outlive the
// console and keep pointing at its rows.
TSQLAcessoForm::~TSQLAcessoForm() {
    hideResult();
}

QTableView* TSQLAcessoForm::resultView() const {
    return m_grid->view();
}

// Can arrive while the window is open. Execute copes with it, because settleTransaction returns at
// once when the console is gone.
void TSQLAcessoForm::companyClosing() {
    hideResult();
    m_console.reset();
    m_scriptError = {};
    updateActions();
}

QAction* TSQLAcessoForm::exportAction(int kind) const {
    return m_exportMenu->actions().value(kind);
}

// Each call starts afresh: the old result is let go while its console still exists, then a new
// console replaces the old one and the last script failure is forgotten.
void TSQLAcessoForm::prepare() {
    hideResult();
    m_console = std::make_unique<TSqlConsole>(m_dm.WorkDatabase());
    m_scriptError = {};
    updateActions();
}

// False means the user lacks the right and no window was shown; true says nothing about whether
// the work was committed. The transaction must be settled before the reset, while there is still a
// console to ask.
bool TSQLAcessoForm::Execute() {
    if (!UserAcessos().Acede(kMenuId)) return false;
    prepare();
    exec();
    settleTransaction();
    hideResult();
    m_console.reset();
    return true;
}

// Asks only when something is pending. Answering no rolls back, and a failure is shown but does
// not stop Execute from closing down.
void TSQLAcessoForm::settleTransaction() {
    if (!m_console || !m_console->inTransaction()) return;
    hideResult();
    try {
        if (ConfirmBox(QStringLiteral("Existem operações por efectivar. Quer efectiva-las?")))
            m_console->commit();
        else
            m_console->rollback();
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
    }
}

void TSQLAcessoForm::updateActions() {
    // The null test comes first and open builds on idle, so inTransaction is never called without
    // a console. With a console, no script running and nothing pending, the two run actions are on
    // and commit and cancel are off.
    const bool idle = m_console && !m_running;
    const bool open = idle && m_console->inTransaction();
    m_comando->setEnabled(idle);
    m_script->setEnabled(idle);
    m_efectivar->setEnabled(open);
    m_cancelar->setEnabled(open);
}

// The grid lets go of the data set before the console closes it; the other way round it would hold
// closed rows. Works without a console and when nothing is shown, so callers need not check.
void TSQLAcessoForm::hideResult() {
    m_resultPanel->hide();
    m_grid->setDataSet(nullptr);
    if (m_console) m_console->closeResult();
}

void TSQLAcessoForm::showResult(DataSet* rows) {
    m_grid->setDataSet(rows);
    m_resultPanel->show();
    // Widths are measured from the cells, so the data set has to be in place first.
    m_grid->view()->resizeColumnsToContents();
}

void TSQLAcessoForm::ExecutarComando() {
    if (!m_console || m_running) return;
    const QString text = m_editor->text();
    // Checked before hideResult, so refused text leaves the previous result on screen.
    if (!TSqlConsole::isSingleCommand(text)) {
        WarningBox(
            QStringLiteral("Este código SQL não pode ser executado como comando! Tente usar como script."));
        return;
    }
    hideResult();
    m_status->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // False means the command ran but gave no rows, and the panel then stays hidden.
        if (m_console->runCommand(text)) showResult(m_console->result());
    } catch (const std::exception& e) {
        // The console has rolled back everything not committed.
        QApplication::restoreOverrideCursor();
        m_status->hide();
        ErrorBox(QStringLiteral("Ocorreu um erro ao executar comando SQL.\n") + ui::ErrorText(e));
        // After the rollback nothing is pending, so commit and cancel go off here.
        updateActions();
        return;
    }
    QApplication::restoreOverrideCursor();
    m_status->hide();
    updateActions();
}

void TSQLAcessoForm::ExecutarScript() {
    if (!m_console || m_running) return;
    hideResult();
    m_status->show();
    m_progress->setValue(0);
    // Set before the script starts, because its progress callback handles events: a click or F9
    // arriving then must not start a second run, commit, or close the window.
    m_running = true;
    updateActions();
    const bool ok = m_console->runScript(m_editor->text(), &m_scriptError, [this](int percent) {
        m_progress->setValue(percent);
        // Lets the progress bar repaint while the script holds this thread.
        QCoreApplication::processEvents();
    });
    m_running = false;
    m_status->hide();
    updateActions();
    if (ok) return;
    // Text and statement go in through one arg call, so a %3 inside the SQL, as in LIKE '%3', is
    // not taken for a placeholder.
    const QString detail = QStringLiteral("Linha: %1\nTexto: %2\nSQL: %3")
                               .arg(m_scriptError.line)
                               .arg(m_scriptError.text, m_scriptError.statement);
    // The valid flag tells a script that failed while executing from one that could not be
    // accepted as a script.
    if (m_scriptError.valid)
        ErrorBox(QStringLiteral("Ocorreu um erro ao executar SQL: \n") + detail);
    else
        ErrorBox(QStringLiteral("O script indicado não é válido: \n") + detail);
}

// Repeats the conditions of updateActions because the method is public and can be called without
// its button. Declining the question changes nothing, and the result stays visible.
void TSQLAcessoForm::EfectivarOperacao() {
    if (!m_console || !m_console->inTransaction() || m_running) return;
    if (!ConfirmBox(
            QStringLiteral("Quer mesmo efectivar as operações executadas? Não pode desfazer esta acção!")))
        return;
    hideResult();
    try {
        m_console->commit();
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
    }
    // Runs after success and failure alike, so the buttons follow what the console now reports.
    updateActions();
}

void TSQLAcessoForm::CancelarOperacao() {
    if (!m_console || !m_console->inTransaction() || m_running) return;
    if (!ConfirmBox(QStringLiteral("Quer mesmo desfazer as operações executadas?"))) return;
    hideResult();
    try {
        m_console->rollback();
    } catch (const std::exception& e) {
        ErrorBox(ui::ErrorText(e));
    }
    updateActions();
}

// Without the print right, or with no rows shown, nothing happens and no message appears.
void TSQLAcessoForm::PreVisualizar() {
    if (!UserAcessos().Imprime(kMenuId)) return;
    DataSet* rows = m_grid->dataSet();
    if (rows && previewGrid) previewGrid(*rows);
}

// Needs its own right, separate from printing. An unset chooseExportFile is passed on as it is,
// which leaves the file name to the export's save dialog.
void TSQLAcessoForm::Exportar(int kind) {
    if (!UserAcessos().Exporta(kMenuId)) return;
    if (!m_grid->dataSet()) return;
    ui::GridExportService::Export({.grid = m_grid,
                                   .kind = kind,
                                   .title = windowTitle(),
                                   .parent = this,
                                   .chooseFile = chooseExportFile});
}

// Escape and the Sair action both end here.
void TSQLAcessoForm::reject() {
    if (m_running) return; // a script runs to its end
    QDialog::reject();
}

void TSQLAcessoForm::closeEvent(QCloseEvent* event) {
    // Ignoring the event is what keeps the window open when it is closed from its title bar during
    // a script.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace kv
