#pragma once

#include "core/sqltools/engine/SQLAcesso.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTableView;
class QToolButton;
class TMyDM;

namespace kv {

class DataSet;
class TSqlEditor;
class TSqlEditorActions;
namespace ui {
class TDBGrid;
}

// The SQL console "Acesso a dados via SQL": commands and scripts on the open company's
// database in one transaction of its own, which the user commits or rolls back.
class TSQLAcessoForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMenuId = 90103;

    explicit TSQLAcessoForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TSQLAcessoForm() override;

    // Right Acede 90103, then the window, modally; work still uncommitted when it closes
    // is committed or rolled back as the user answers.
    bool Execute();

    // The actions of the window.
    void ExecutarComando();
    void ExecutarScript();
    void EfectivarOperacao();
    void CancelarOperacao();
    void PreVisualizar();
    // kind: 0 text, 1 HTML, 2 spreadsheet, 3 XML, 4 simple XML.
    void Exportar(int kind);

    TSqlEditor* editor() const { return m_editor; }
    TSqlEditorActions* editorActions() const { return m_editActions; }
    QWidget* resultPanel() const { return m_resultPanel; }
    ui::TDBGrid* resultGrid() const { return m_grid; }
    QTableView* resultView() const;
    QWidget* statusPanel() const { return m_status; }
    QProgressBar* progressBar() const { return m_progress; }
    QAction* comandoAction() const { return m_comando; }
    QAction* scriptAction() const { return m_script; }
    QAction* efectivarAction() const { return m_efectivar; }
    QAction* cancelarAction() const { return m_cancelar; }
    QAction* previewAction() const { return m_preview; }
    QAction* exportAction(int kind) const;
    // The console's work; null outside Execute unless prepared by a test.
    TSqlConsole* console() const { return m_console.get(); }
    // Starts a console on the company database without showing the window.
    void prepare();
    bool isRunning() const { return m_running; }
    // The last script failure (line, text and statement).
    const TSqlScriptFailure& scriptError() const { return m_scriptError; }

    // The output steps; tests put their own here.
    std::function<void(DataSet&)> previewGrid;
    // Names the export file; unset, the export's save dialog asks.
    std::function<QString(int kind)> chooseExportFile;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The company is about to change: the console's work on it goes now (rolled back).
    void companyClosing();
    void updateActions();
    void showResult(DataSet* rows);
    void hideResult();
    void settleTransaction();

    TMyDM& m_dm;
    std::unique_ptr<TSqlConsole> m_console;
    TSqlEditor* m_editor;
    TSqlEditorActions* m_editActions;
    QWidget* m_resultPanel;
    ui::TDBGrid* m_grid;
    QWidget* m_status;
    QProgressBar* m_progress;
    QAction* m_comando;
    QAction* m_script;
    QAction* m_efectivar;
    QAction* m_cancelar;
    QAction* m_preview;
    QMenu* m_exportMenu;
    bool m_running = false;
    TSqlScriptFailure m_scriptError;
};

} // namespace kv
