#pragma once

#include "core/forms/windows/ImportFromExcelForm.h"
#include "masterdata/articles/engine/GrelhasReferencias.h"

// "Importação de Grelhas de Excel": the spreadsheet import into the import table of the
// grid references, written to the articles' references after the rows were read.
class TImportGrelhasFromExcelForm : public TImportFromExcelForm {
    Q_OBJECT
public:
    explicit TImportGrelhasFromExcelForm(TMyDM& dm, QWidget* parent = nullptr);

    // True when the window closed with OK. Refused without the right to create and to
    // change articles.
    bool Execute();

    TSpreadsheetImport& Import() override { return m_grelhas; }
    TImportGrelhas& Grelhas() { return m_grelhas; }

protected:
    QString SettingsWindowName() const override { return QStringLiteral("ImportGrelhasFromExcelConfigForm"); }

private:
    TImportGrelhas m_grelhas;
};
