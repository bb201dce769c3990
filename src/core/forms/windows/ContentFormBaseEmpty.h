#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/RecordWindowSetup.h"

#include <memory>

class QAction;
class QMenu;
class QPushButton;

namespace kv {
class FibDataSet;
class MemTable;
namespace db {
class Transaction;
}
namespace ui {
class TDataBinder;
class TDataSetActions;
class TRibbonGroup;
} // namespace ui
} // namespace kv

// The base of simple modal editing windows: "Guardar Dados e &Sair" and "Sair" close
// with OK, "Sair sem Guardar" with Cancel; the caller commits or rolls back the
// window's work by the result (CommitWork / RollbackWork). The main data set's
// insert, change and delete are guarded by the window's rights; inserts append.
class TContentFormBaseEmptyForm : public TContentForm {
    Q_OBJECT
public:
    explicit TContentFormBaseEmptyForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TContentFormBaseEmptyForm() override;

    kv::FibDataSet* ibtPrincipal = nullptr;
    // For batch editing in memory.
    kv::MemTable* kmtPrincipal = nullptr;
    kv::db::Transaction& ReadTransaction() { return m_setup->ReadTransaction(); }
    kv::db::Transaction& UpdateTransaction() { return m_setup->UpdateTransaction(); }
    kv::ui::TDataBinder* Binder() const { return m_setup->binder; }
    kv::ui::TDataSetActions* alPrincipal = nullptr;
    // Detail-data-set buttons of the "Edição" bar (hidden until a subclass shows the bar).
    kv::ui::TDataSetActions* alEdicao = nullptr;

    kv::ui::TRibbonGroup* barRegisto = nullptr;
    kv::ui::TRibbonGroup* barNavegacao = nullptr;
    kv::ui::TRibbonGroup* barSistema = nullptr;
    kv::ui::TRibbonGroup* barEdicao = nullptr;
    QMenu* mnuContexto = nullptr;
    QAction* actGuardarSair = nullptr;
    QAction* actSairSemGuardar = nullptr;
    QPushButton* btnSair = nullptr;

    // Virtual operations, in slot order.
    virtual bool OpenFiles() { return true; }
    virtual void CloseFiles() {}

    // Commit, or roll back, the window's read and update transactions when active.
    void CommitWork();
    void RollbackWork();

private:
    std::unique_ptr<TRecordWindowSetup> m_setup;
};
