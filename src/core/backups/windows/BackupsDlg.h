#pragma once

#include "core/backups/engine/Backups.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace kv {

// The backups window: ticks the objects, names the destination folder (and in restore
// mode the archive of each object), runs BackupsEngine, shows its log and ends with
// a message saying whether every object was done.
class TBackupsForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Backup, Restore };
    // Columns of the objects tree.
    enum Column { ColName = 0, ColTick = 1, ColFile = 2, ColEmpresaId = 3 };

    explicit TBackupsForm(BackupsContext context, QWidget* parent = nullptr);

    // Right 90110 / 90120, then the window, modally.
    void ExecBackup();
    void ExecRestore();
    // The common opening without showing the window: caption, buttons, destination, tree.
    void prepare(Mode mode);

    Mode mode() const { return m_mode; }
    bool isRunning() const { return m_running; }
    QTreeWidget* tree() const { return m_tree; }
    QTreeWidgetItem* generalItem() const { return m_general; }
    QTreeWidgetItem* reportsItem() const { return m_reports; }
    QTreeWidgetItem* companiesItem() const { return m_companies; }
    // The archive box of an object row in restore mode (null in backup mode).
    QLineEdit* archiveEdit(QTreeWidgetItem* item) const;
    QLineEdit* destinationEdit() const { return m_dest; }
    QPlainTextEdit* logView() const { return m_log; }

    // The file dialogs; tests put their own answer here.
    std::function<QString(const QString& startDir)> chooseArchive;
    std::function<QString(const QString& startDir)> chooseFolder;

public slots:
    void doBackup();
    void doRestore();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildTree();
    QTreeWidgetItem* addObject(QTreeWidgetItem* parent, const QString& name, const QString& file);
    BackupsSelection selection() const;
    void run(const std::function<bool(BackupsEngine&, const BackupsSelection&, const QString&)>& work);
    void setRunning(bool running);

    BackupsEngine m_engine;
    Mode m_mode = Mode::Backup;
    bool m_running = false;
    QTabWidget* m_tabs;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_general = nullptr;
    QTreeWidgetItem* m_reports = nullptr;
    QTreeWidgetItem* m_companies = nullptr;
    QLabel* m_destLabel;
    QLineEdit* m_dest;
    QToolButton* m_destButton;
    QPlainTextEdit* m_log;
    QPushButton* m_backup;
    QPushButton* m_restore;
    QPushButton* m_close;
};

} // namespace kv
