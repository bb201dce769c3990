#pragma once

#include "core/forms/windows/ContentForm.h"

class QTabWidget;
class TContentBaseForm;
namespace kv {
class TRegistoDados;
}
namespace kv::ui {
class TDBGrid;
class TDataBinder;
class TDataSetActions;
class TRecordLayout;
} // namespace kv::ui

// A modal window over one special reference table: the bars "Registo", "Navegação" and
// "Sistema", a record page with its editors and a page listing every row. The table's
// object holds the data and its rules.
class TTabelaEspecialForm : public TContentForm {
    Q_OBJECT
public:
    // Right Acede on the table's menu id, then the window modally over the open table,
    // which is closed again when it closes. False when it was not shown.
    bool Execute();
    ~TTabelaEspecialForm() override;

    kv::TRegistoDados& Tabela() const { return *m_tabela; }
    kv::ui::TDataBinder* Binder() const { return m_binder; }
    kv::ui::TDataSetActions* Actions() const { return m_actions; }
    // Null for a panel over the grid.
    QTabWidget* Pages() const { return m_pages; }
    QWidget* RecordPage() const { return m_recordPage; }
    kv::ui::TDBGrid* ListGrid() const { return m_list; }

protected:
    // `tabela` is owned by the window; the record page is captioned `recordPage`, the
    // list `listPage`. Without a list caption the record page is a panel over an
    // editable grid (no pages).
    TTabelaEspecialForm(TMyDM& dm, kv::TRegistoDados* tabela, const QString& caption,
                        const QString& recordPage, const QString& listPage, QWidget* parent);
    // After the table opened: the list's columns and the editors' states.
    virtual void Opened() {}

private:
    kv::TRegistoDados* m_tabela;
    kv::ui::TDataBinder* m_binder;
    kv::ui::TDataSetActions* m_actions;
    QTabWidget* m_pages = nullptr;
    QWidget* m_recordPage;
    kv::ui::TDBGrid* m_list;
};

// A record window of a reference table has no context menu nor external folder: their
// buttons go.
void HideContextAndFolderButtons(TContentBaseForm& form);
