/*
 * Carries a spreadsheet between a record's blob field and the inherited spreadsheet window.
 * Loading turns the field's bytes into a workbook, hands it to the calculator and redraws; saving
 * packs the workbook and writes it back through the field's data set. The editor's modified flag
 * links the two: it tells whether the record still has to take something, so exporting to a file
 * must not disturb it.
 */
#include "output/spreadsheet/windows/EmbeddedFolhaCalculoForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "output/spreadsheet/engine/SheetFiles.h"
#include "output/spreadsheet/windows/SheetGrid.h"
#include "platform/data/DataSet.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

TEmbeddedFolhaCalculoForm::TEmbeddedFolhaCalculoForm(TMyDM& dm, QWidget* parent) : TSpreadSheetMainForm(dm, parent) {
    setObjectName(QStringLiteral("EmbeddedFolhaCalculoForm"));
    cxOfficeGizmo1 = new QLabel(kCaption, this);
    cxOfficeGizmo1->setObjectName(QStringLiteral("cxOfficeGizmo1"));
    cxOfficeGizmo1->setFixedHeight(40);
    QFont big = cxOfficeGizmo1->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    cxOfficeGizmo1->setFont(big);
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) outer->insertWidget(0, cxOfficeGizmo1);
    resize(790, 480);
}

void TEmbeddedFolhaCalculoForm::Dock(QWidget* page) {
    // Reparenting with Qt::Widget turns the window into a plain child. Qt hides a widget whose
    // parent changes, hence the show() at the end.
    setParent(page, Qt::Widget);
    if (!page->layout()) new QVBoxLayout(page);
    page->layout()->addWidget(this);
    cxOfficeGizmo1->hide();
    actFechar->setVisible(false);
    show();
}

void TEmbeddedFolhaCalculoForm::OpenSpreadSheet() {
    TSpreadSheetMainForm::OpenSpreadSheet();
    SpreadBook->viewport()->update();
}

void TEmbeddedFolhaCalculoForm::SaveSpreadSheetAs() {
    // The base class may clear the flag once the file is written. Putting it back keeps
    // SaveToDataSet from skipping an edit the record has not taken.
    const bool changed = Editor().modified();
    TSpreadSheetMainForm::SaveSpreadSheetAs();
    Editor().setModified(changed);
}

bool TEmbeddedFolhaCalculoForm::IsModified() {
    return true;
}

void TEmbeddedFolhaCalculoForm::NewSheet(const QString& name) {
    TSpreadSheetMainForm::NewSheet(name);
}

bool TEmbeddedFolhaCalculoForm::LoadFromDataSet(kv::Field* field) {
    if (!field || !field->dataSet().active()) return false;
    const QByteArray bytes = field->isNull() ? QByteArray() : field->value().toByteArray();
    // A null or empty field counts as a successful load of a blank sheet; false is kept for a
    // missing field or an inactive data set.
    if (bytes.isEmpty()) {
        NewSheet(QString());
        return true;
    }
    // Throws "Formato de dados inválido" before the sheet on screen changes.
    kv::Workbook book = kv::WorkbookFromBlob(bytes, DataModule().TempDir);
    // The new workbook must be in place before rebuild(), and both before the window shows it.
    Calc().workbook() = std::move(book);
    Calc().rebuild();
    ShowLoadedWorkbook();
    return true;
}

bool TEmbeddedFolhaCalculoForm::SaveToDataSet(kv::Field* field) {
    if (!field || !ChangedSinceLoaded() || !field->dataSet().active()) return false;
    kv::DataSet& ds = field->dataSet();
    const QByteArray bytes = kv::WorkbookToBlob(Book(), DataModule().TempDir);
    // A record already being edited stays in edit for its caller to post; one opened here is also
    // posted here.
    const bool putInEdit = !ds.isEditing();
    if (putInEdit) ds.edit();
    field->setValue(bytes);
    if (putInEdit) ds.post();
    // Cleared after the write, so an exception on the way leaves the sheet marked as changed.
    Editor().setModified(false);
    RefreshCommands();
    return true;
}

bool TEmbeddedFolhaCalculoForm::ChangedSinceLoaded() const {
    return const_cast<TEmbeddedFolhaCalculoForm*>(this)->Editor().modified();
}

bool TEmbeddedFolhaCalculoForm::ClipboardEnabled() const {
    const QWidget* focus = QApplication::focusWidget();
    // The second test covers child widgets of the grid, such as the input box of a cell being
    // edited.
    return focus && (focus == SpreadBook || SpreadBook->isAncestorOf(focus));
}

void RegisterSpreadsheet() {
    RegisterWindow<TSpreadSheetMainForm>(QStringLiteral("TSpreadSheetMainForm"), TWindowLifetime::PerRun, true);
    SetEmbeddedSheetMaker([](QWidget* page) -> QWidget* {
        TMyDM* dm = CurrentDataModule();
        // Without a data module there is no form. Without a page the form comes back undocked and
        // without a parent.
        if (!dm) return nullptr;
        auto* form = new TEmbeddedFolhaCalculoForm(*dm);
        if (page) form->Dock(page);
        return form;
    });
}
