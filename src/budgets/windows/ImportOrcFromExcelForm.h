#pragma once

// "Importar Linhas de Excel" of the budget editor: the spreadsheet import window over the
// budget's lines, its rows marked to open chapters or add description and summary, and
// its settings window with the chapter prefix.

#include "budgets/engine/OrcImportar.h"
#include "core/forms/windows/ImportFromExcelConfigForm.h"
#include "core/forms/windows/ImportFromExcelForm.h"

#include <QPointer>

class QLineEdit;
class TDocBaseForm;
class TOrcamento;

class TImportOrcFromExcelConfigForm : public TImportFromExcelConfigForm {
    Q_OBJECT
public:
    explicit TImportOrcFromExcelConfigForm(TMyDM& dm, QWidget* parent = nullptr);
    // Always the mode "create"; the rows are the budget's targets.
    bool Execute(const kv::Sheet* ASpreadBook, TImportFromExcelSettings* ASettings);
    // "Prefixo do Capítulo:" travels in user1C.
    void StoreExtraSettings(TImportFromExcelSettings& s) override;
    void LoadExtraSettings(const TImportFromExcelSettings& s) override;
    void FillTargetRows() override;

    QLineEdit* tePrefixoCapitulo = nullptr;
};

class TImportOrcFromExcelForm : public TImportFromExcelForm {
    Q_OBJECT
public:
    explicit TImportOrcFromExcelForm(TMyDM& dm, QWidget* parent = nullptr);

    // A run over the budget's lines, shown modally; the editor resolves each code as if
    // typed. Refused (false) for a budget that is not being changed, or that its editor
    // shows read-only. True when a line was imported (the editor then recalculates).
    bool Execute(TOrcamento* AOrcamento, TDocBaseForm* ADocForm);

    TOrcamento* fOrcamento = nullptr;
    QPointer<TDocBaseForm> fDocForm;

    TSpreadsheetImport& Import() override { return m_linhas; }
    // No summary: the lines show what came in.
    void ImportRows() override;
    bool EditImportSettings() override;

protected:
    QString SettingsWindowName() const override { return QStringLiteral("ImportOrcFromExcelConfigForm"); }

private:
    TImportOrcLinhas m_linhas;
    int m_importadas = 0;
};
