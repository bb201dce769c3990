#pragma once

#include "core/forms/windows/ContentForm.h"

class QPushButton;

namespace kv {
class MemTable;
namespace ui {
class TDBGrid;
class TDataSetActions;
} // namespace ui
} // namespace kv

// The base of the batch-entry windows: rows typed into a memory table through a grid,
// written together when the user leaves with "Guardar Dados e &Sair". A subclass
// defines the table's fields and columns and writes the rows in SaveData; when that
// fails the window stays open with its rows. Leaving without saving asks first when
// there are rows. The rows are dropped when the window closes.
class TContentFormBaseSimpleGridForm : public TContentForm {
    Q_OBJECT
public:
    explicit TContentFormBaseSimpleGridForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TContentFormBaseSimpleGridForm() override;

    kv::MemTable* kmtPrincipal = nullptr;
    kv::ui::TDBGrid* DataGrid = nullptr;
    kv::ui::TDataSetActions* DataSetActions = nullptr;
    QPushButton* btnSaveClose = nullptr;
    QPushButton* btnCancelClose = nullptr;

    // Opens the table, shows the window modally; true when it closed with the rows saved.
    bool Execute();
    bool HasUnsavedChanges() override;
    QString DiscardQuestion() const override;

public slots:
    void done(int result) override;

protected:
    // Writes the rows; false keeps the window open (the failure was reported).
    virtual bool SaveData() = 0;
    // The table was opened for a new run of the window.
    virtual void AfterOpen() {}
    // "&Inserir": a row at the end.
    void ClientesInsertExecute();
};
