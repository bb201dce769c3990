#pragma once

#include "core/forms/windows/ContentForm.h"

#include <QDialog>
#include <memory>

class QListWidget;
class QMenu;
class QPushButton;
class QTreeWidget;
namespace kv {
class FibDataSet;
namespace db {
class Transaction;
}
} // namespace kv
namespace kv::ui {
class TDBGrid;
}

// "Relatório Encontrados": the template files of the reports folder, several chosen.
class TReportsDirForm : public QDialog {
    Q_OBJECT
public:
    explicit TReportsDirForm(QWidget* parent = nullptr);
    // The folder's "*.xml" by name; on "Aceitar" (also with nothing chosen) the chosen
    // ones are added to `lista` in the list's order and the answer is true.
    bool Execute(const QString& pastaRelatorios, QStringList& lista);
    QListWidget* Lista = nullptr;
    QPushButton* btnAceitar = nullptr;
    QPushButton* btnCancelar = nullptr;
};
TReportsDirForm* EnsureReportsDirForm();

// "Registo de Formulários": the templates registered under each report type, made
// exclusive to a user or common, and the template editor. Changes stay in the window's
// transaction until "Guardar Alterações"; closing takes back what was not saved.
class TReportsRegForm : public TContentForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 90250;

    explicit TReportsRegForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TReportsRegForm() override;

    bool Execute();
    // The templates of the focused type.
    void TipoFocado();
    int TipoActual() const;
    // "Registar Formulário": the picker, then a row per file chosen.
    int Registar();
    // "Remover Formulário", asked first; the file stays.
    bool Remover();
    // "Remover Exclusividade" (userId null) / "Atribuir a exclusividade a:".
    bool Exclusividade(const QVariant& userId);
    // "Guardar Alterações".
    bool Guardar();
    // "Novo Formulário" / "Editar Formulário" (the focused row's file).
    void NovoFormulario();
    void EditarFormulario();

    QTreeWidget* Tipos = nullptr;
    kv::ui::TDBGrid* Grid = nullptr;
    kv::FibDataSet* ibtReports = nullptr;
    QMenu* mnuExclusividade = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fechar();

    std::unique_ptr<kv::db::Transaction> m_tr;
};

void RegisterReportsReg();
