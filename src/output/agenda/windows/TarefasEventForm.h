#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TMyDM;

namespace kv {
class DataSet;
class FibDataSet;
namespace ui {
class TDataBinder;
class TLookupComboBox;
} // namespace ui
} // namespace kv

// "Editor de Tarefas": one task, new on the task list's data set or an existing one on
// the editor's own; everything it shows, check boxes included, is saved on "OK" and
// dropped on "Cancelar".
class TTarefasEventForm : public QDialog {
    Q_OBJECT
public:
    explicit TTarefasEventForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TTarefasEventForm() override;

    // Appends a task of the current user, dated today, to the list; true on "OK" (saved).
    bool ExecNew(kv::DataSet& lista);
    // The task of that id in the editor's own data set, then the list read again; false
    // when there is no such task or on "Cancelar".
    bool ExecEdit(int tarefaId, kv::FibDataSet& lista);

    kv::FibDataSet* ibtTarefa = nullptr;
    QLineEdit* edAssunto = nullptr;
    QCheckBox* cbPrivado = nullptr;
    QCheckBox* cbConcluido = nullptr;
    QDateEdit* edDataInicio = nullptr;
    QDateEdit* edDataConclusao = nullptr;
    kv::ui::TLookupComboBox* cbPrioridade = nullptr;
    kv::ui::TLookupComboBox* cbEstado = nullptr;
    QSpinBox* edPercentagem = nullptr;
    QPlainTextEdit* edNota = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelarBtn = nullptr;

private:
    // Shows the record, runs the dialog, saves or drops it.
    bool Run(kv::DataSet& ds);

    TMyDM& m_dm;
    kv::ui::TDataBinder* m_binder = nullptr;
};

// The one editor of the run, made on first use.
TTarefasEventForm* CreateTarefasEventForm(TMyDM& dm, QWidget* parent = nullptr);
