#pragma once

// "Importar Linhas de Excel" of the document editors: the spreadsheet import window over
// the lines of the editor's document, with the settings windows of the document lines
// and of the stock-document and inventory lines (each its own targets and models).

#include "core/forms/windows/ImportFromExcelConfigForm.h"
#include "core/forms/windows/ImportFromExcelForm.h"
#include "documents/engine/ImportLinhasExcel.h"

#include <QPointer>
#include <functional>

class TDocBaseForm;
class TDocumento;

class TImportDocFromExcelConfigForm : public TImportFromExcelConfigForm {
    Q_OBJECT
public:
    explicit TImportDocFromExcelConfigForm(TMyDM& dm, QWidget* parent = nullptr);
    // Always the mode "create"; the rows are the fixed targets.
    bool Execute(const kv::Sheet* ASpreadBook, TImportFromExcelSettings* ASettings);
    void FillTargetRows() override;

protected:
    TImportDocFromExcelConfigForm(TMyDM& dm, QWidget* parent, const QString& name,
                                  const QStringList& targets);

private:
    QStringList m_targets;
};

class TImportInvFromExcelConfigForm : public TImportDocFromExcelConfigForm {
    Q_OBJECT
public:
    explicit TImportInvFromExcelConfigForm(TMyDM& dm, QWidget* parent = nullptr);
};

// A line import run from its window over a document: each code resolved by the editor
// as if typed, the wait cursor shown while `importar` runs; its answer.
bool ImportarComEditor(TImportDocLinhas& linhas, TDocumento* documento, TDocBaseForm* editor,
                       const std::function<bool()>& importar);

class TImportDocFromExcelForm : public TImportFromExcelForm {
    Q_OBJECT
public:
    explicit TImportDocFromExcelForm(TMyDM& dm, QWidget* parent = nullptr);

    // A run over the document's lines, shown modally; the editor resolves each code as
    // if typed. True when a line was imported (the editor then recalculates); false at
    // once without a document.
    bool Execute(TDocumento* ADocumento, TDocBaseForm* ADocForm);

    TDocumento* fDocumento = nullptr;
    QPointer<TDocBaseForm> fDocForm;

    TSpreadsheetImport& Import() override { return m_linhas; }
    void ImportRows() override;
    bool EditImportSettings() override;

protected:
    QString SettingsWindowName() const override { return QStringLiteral("ImportDocFromExcelConfigForm"); }

private:
    TImportDocLinhas m_linhas;
    int m_importadas = 0;
};

class TImportInvFromExcelForm : public TImportDocFromExcelForm {
    Q_OBJECT
public:
    explicit TImportInvFromExcelForm(TMyDM& dm, QWidget* parent = nullptr);
    bool EditImportSettings() override;

protected:
    QString SettingsWindowName() const override { return QStringLiteral("ImportInvFromExcelConfigForm"); }
};
