/*
 * Runs a batch-entry dialog over a memory table that the grid and the record actions share.
 * Execute opens the table afresh and shows the window; both buttons end in done(), which calls the
 * subclass's SaveData on acceptance and closes only if that succeeds. The rows therefore stay in
 * the table until the modal loop is over, and Execute closes it on the way out.
 */
#include "core/forms/windows/ContentFormBaseSimpleGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>

TContentFormBaseSimpleGridForm::TContentFormBaseSimpleGridForm(TMyDM& dm, QWidget* parent)
    : TContentForm(dm, parent) {
    kmtPrincipal = new kv::MemTable(this);
    kmtPrincipal->setObjectName(QStringLiteral("kmtPrincipal"));

    DataSetActions = new kv::ui::TDataSetActions(this);
    DataSetActions->setDataSet(kmtPrincipal);
    WireRecordActions(DataSetActions, nullptr);
    AddRegistoBar(DataSetActions);

    DataGrid = new kv::ui::TDBGrid;
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setDataSet(kmtPrincipal);
    // Rows keep the order they were typed in: no sorting by the headers.
    DataGrid->header()->setSectionsClickable(false);
    // With every edit trigger on, a click or a key press opens the cell's editor, and Tab moves
    // from cell to cell, so rows can be typed without a separate edit command.
    DataGrid->view()->setEditTriggers(QAbstractItemView::AllEditTriggers);
    DataGrid->view()->setTabKeyNavigation(true);
    BodyLayout()->addWidget(DataGrid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSaveClose = new QPushButton(QStringLiteral("Guardar Dados e &Sair"));
    btnSaveClose->setObjectName(QStringLiteral("btnSaveClose"));
    btnCancelClose = new QPushButton(QStringLiteral("Sair sem Guardar"));
    btnCancelClose->setObjectName(QStringLiteral("btnCancelClose"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them and end the dialog while rows are being typed.
    btnCancelClose->setAutoDefault(false);
    btnSaveClose->setAutoDefault(false);
    connect(btnSaveClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelClose, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btnSaveClose);
    buttons->addWidget(btnCancelClose);
    BodyLayout()->addLayout(buttons);
}

TContentFormBaseSimpleGridForm::~TContentFormBaseSimpleGridForm() = default;

bool TContentFormBaseSimpleGridForm::Execute() {
    // Closing first makes a table left open start over, so AfterOpen meets a newly opened one on
    // each run.
    kmtPrincipal->close();
    kmtPrincipal->open();
    AfterOpen();
    // Rows not saved go with the window, also after a failure.
    const auto closeRows = qScopeGuard([this] { kmtPrincipal->close(); });
    return ShowModal() == QDialog::Accepted;
}

void TContentFormBaseSimpleGridForm::ClientesInsertExecute() {
    if (kmtPrincipal->active()) DataSetActions->run(kv::ui::TDataSetActions::Insert);
}

// QDialog's accept() and reject() both arrive here. On acceptance `saved` stays false if SaveData
// returns false or throws, and the early return skips the base call, so the dialog stays open. Any
// other result closes without calling SaveData.
void TContentFormBaseSimpleGridForm::done(int result) {
    if (result == QDialog::Accepted) {
        bool saved = false;
        try {
            saved = SaveData();
        } catch (const kv::Abort&) {
            // Stopped by a handler that has told the user why.
        } catch (const std::exception& e) {
            ReportActionError(e);
        }
        if (!saved) return;
    }
    TContentForm::done(result);
}

// The rows typed are written only on "Guardar Dados e Sair": any of them would be lost.
bool TContentFormBaseSimpleGridForm::HasUnsavedChanges() {
    // A row still being edited counts on its own, before the table is asked whether it is empty.
    // An open table with no rows and nothing in edit gives false, as does a closed one.
    return kmtPrincipal->active() && (kmtPrincipal->isEditing() || !kmtPrincipal->isEmpty());
}

QString TContentFormBaseSimpleGridForm::DiscardQuestion() const {
    return QStringLiteral("Quer sair sem guardar os dados?");
}
