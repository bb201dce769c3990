#pragma once

#include "core/companies/engine/DefGeralSettings.h"
#include "core/forms/windows/ContentForm.h"
#include "core/rights/engine/Acessos.h"
#include "platform/ui/Lookups.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeView;
class QTreeWidget;
class TMyDM;

namespace kv {
class FibDataSet;
namespace db {
class Query;
class Transaction;
} // namespace db
namespace ui {
class TDataBinder;
class TLookupComboBox;
} // namespace ui
} // namespace kv

// "Selecção de Directório": a folder tree under " Localização "; the folder on " Ok ",
// which refuses a folder that does not exist, else nothing.
class TSelectDirForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDirForm(const QString& startDir = {}, QWidget* parent = nullptr);
    // The chosen folder, or an empty text.
    QString Execute();
    QLineEdit* locationEdit() const { return m_location; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* exitButton() const { return m_exit; }
    QTreeView* tree() const { return m_tree; }

    void accept() override;

private:
    QFileSystemModel* m_model;
    QTreeView* m_tree;
    QLineEdit* m_location;
    QPushButton* m_ok;
    QPushButton* m_exit;
};

// "Definições Gerais da Empresa": the branch's settings and the counters.
class TDefGeralForm : public TContentForm {
    Q_OBJECT
public:
    explicit TDefGeralForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TDefGeralForm() override;

    // Right Acede 90210, the lookups, the row and the counters, then the window modally;
    // everything is closed again at the end. True when the window was shown.
    bool Execute();
    // The opening without showing the window (Execute runs it).
    bool OpenData();
    void CloseData();

    TDefGeralSettings& Settings() { return *m_settings; }
    kv::ui::TDataBinder* Binder() const { return m_binder; }
    QPushButton* alterarButton() const { return m_alterar; }
    QPushButton* guardarButton() const { return m_guardar; }
    QPushButton* cancelarButton() const { return m_cancelar; }
    QPushButton* sairButton() const { return m_sair; }
    QTableWidget* countersGrid() const { return m_counters; }
    QSpinBox* spinBox(const QString& field) const;
    QLineEdit* lineEdit(const QString& field) const;
    QTreeWidget* rubricasTree() const { return m_rubricas; }

    // The folder chooser of the folder fields; tests put their own answer here.
    std::function<QString(QWidget* parent, const QString& start)> chooseFolder;
    // "..." of a folder field (PASTA_ARQUIVO_PDF, ANEXOS_PASTA).
    void ChooseFolderFor(const QString& field);
    // "X" of the rubric and salary document-type boxes.
    void ClearField(const QString& field);
    // The rubric of the tree's focused node into VENCIMENTOS_RUBRICA_ID.
    void PickRubrica();

    void AlterarClick();
    void GuardarClick();
    void CancelarClick();

    // Closing asks while the settings or the counters are changed and not saved.
    bool HasUnsavedChanges() override;
    void DiscardChanges() override;

private:
    void build();
    QWidget* pageDiversos();
    QWidget* pageUserFields();
    QWidget* pageBarcodes();
    QWidget* pageCopias();
    QSpinBox* spin(const QString& field, int min, int max);
    kv::ui::TLookupComboBox* combo(const QString& field, const kv::LookupList& list);
    QWidget* folderBox(const QString& field);
    void fillCounters();
    void counterEdited(int row, int column);
    void updateStates();
    void showRubricaText();

    TMyDM& m_dm;
    TDefGeralSettings* m_settings;
    kv::ui::TDataBinder* m_binder;
    QPushButton* m_alterar = nullptr;
    QPushButton* m_guardar = nullptr;
    QPushButton* m_cancelar = nullptr;
    QPushButton* m_sair = nullptr;
    QTableWidget* m_counters = nullptr;
    QTreeWidget* m_rubricas = nullptr;
    QLineEdit* m_rubricaText = nullptr;
    QHash<QString, QSpinBox*> m_spins;
    QHash<QString, kv::ui::TLookupComboBox*> m_combos;
    // What can be changed only while editing.
    QList<QWidget*> m_editPages;
    bool m_fillingCounters = false;
};

// Registers the settings window under its command's opener key.
void RegisterDefGeralForm();
