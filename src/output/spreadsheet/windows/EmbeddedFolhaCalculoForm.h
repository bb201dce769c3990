#pragma once

// The spreadsheet kept in a record (its blob column FOLHA_CALCULO): the spreadsheet tool
// on a page of the record's window. The blob holds exactly the bytes of the file the tool
// writes; "&Guardar" exports the sheet to a file at any time and never touches the blob.

#include "core/forms/windows/EmbeddedSheet.h"
#include "output/spreadsheet/windows/SpreadSheetMainForm.h"

class QLabel;

class TEmbeddedFolhaCalculoForm : public TSpreadSheetMainForm, public TEmbeddedSheet {
    Q_OBJECT
public:
    explicit TEmbeddedFolhaCalculoForm(TMyDM& dm, QWidget* parent = nullptr);

    // Fills the page: no frame, no header band, no "&Fechar".
    void Dock(QWidget* page);

    // The header band "Folha de Cálculo", hidden while docked.
    QLabel* cxOfficeGizmo1 = nullptr;

    void OpenSpreadSheet() override;
    // Exporting to a file keeps what the record has still to take.
    void SaveSpreadSheetAs() override;
    // Always: "&Guardar" always asks for a file.
    bool IsModified() override;
    void NewSheet(const QString& name) override;

    bool LoadFromDataSet(kv::Field* field) override;
    bool SaveToDataSet(kv::Field* field) override;
    bool ChangedSinceLoaded() const override;
    void SetReadOnly(bool readOnly) override { TSpreadSheetMainForm::SetReadOnly(readOnly); }

protected:
    // Only while the sheet has the focus.
    bool ClipboardEnabled() const override;
};

// The spreadsheet tool under "FolhaCalculo" and the maker of the records' sheets.
void RegisterSpreadsheet();
