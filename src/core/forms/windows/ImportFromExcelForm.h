#pragma once

#include "core/common/engine/ImportFromExcel.h"
#include "core/forms/windows/ContentFormBaseEmpty.h"
#include "platform/data/Spreadsheet.h"

#include <functional>

class QTabBar;
class QTableView;
class TSpreadsheetModel;

namespace kv {
class DataSet;
} // namespace kv

// "Importar dados de ficheiro Excel": the spreadsheet opened or typed in a grid, rows
// marked to be skipped, the import settings, and the import of the rows into a data set
// (the record windows' lists; subclasses import into tables of their own).
class TImportFromExcelForm : public TContentFormBaseEmptyForm {
    Q_OBJECT
public:
    explicit TImportFromExcelForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TImportFromExcelForm() override;

    // False at once without a data set; else a run with fresh settings into ADataSet,
    // shown modally. The rows imported are in the data set when it returns; the answer
    // is whether the window closed with OK, which "Sair" never does.
    bool Execute(kv::DataSet* ADataSet);

    kv::DataSet* fDataSet = nullptr;
    // The run: its settings and the counts of the last import.
    virtual TSpreadsheetImport& Import() { return m_import; }
    TImportFromExcelSettings& Settings() { return Import().Settings; }
    int RecordCount() { return Import().RecordCount; }
    int ErrorCount() { return Import().ErrorCount; }

    TSpreadsheetModel* SheetModel() const { return m_model; }
    QTableView* SheetView() const { return m_view; }
    QAction* RowMarkAction(int mark) const;

    // ---- virtual operations, in slot order
    // Asks for a file and loads it; false when none was chosen or it could not be read.
    virtual bool OpenSpreadSheetFile();
    virtual void ImportRows();
    // The settings window over the sheet, the data set and the settings; true on "Aceitar".
    virtual bool EditImportSettings();

    // The file's sheets as tabs under the grid, the first in the grid, marks cleared. An
    // unreadable file is reported ("Ficheiro inválido: …") and the grid keeps what it had.
    bool LoadFile(const QString& fileName);
    // The sheets' tabs; the chosen one is in the grid, and it is the one imported. Each
    // sheet keeps its edits and marks while another is shown.
    QTabBar* SheetTabs() const { return m_tabs; }
    void SelectSheet(int index);
    // "Guardar": the sheet as ";"-separated text.
    bool SaveFile(const QString& fileName);
    void Novo();
    void MarkCurrentRows(int mark);
    void CopySelection(bool cut);
    void PasteAtCurrent();
    // Each selected cell takes the text it shows.
    void ConvertFormulasToValues();
    // "Formatar Células": the cell-format dialog (without lines, which this grid does not
    // draw) over the selection, from its first cell's style.
    void FormatCells();

    // The file dialogs; tests put their own. `save` is true for "Guardar".
    using FileChooser = std::function<QString(QWidget* parent, bool save)>;
    static FileChooser SetFileChooser(FileChooser chooser);

protected:
    // The five marks shown (the base shows only "Ignorar linha" and "Limpar"), with the
    // captions given for the marks 4, 3, 2, 5 and 45, in that order.
    void ShowAllRowMarks(const QStringList& captions);
    // Files with content beyond `rows` rows are refused as they are read, with `refusal`
    // as the message (the imports whose lines are bounded).
    void LimitFileRows(int rows, const QString& refusal);
    // The settings window's component name, after which its models file is named.
    virtual QString SettingsWindowName() const { return QStringLiteral("ImportFromExcelConfigForm"); }

private:
    void runAction(const std::function<void()>& f);
    void setSheets(const QVector<kv::Sheet>& sheets);

    TSpreadsheetImport m_import;
    TSpreadsheetModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QTabBar* m_tabs = nullptr;
    // The sheets not in the grid, with their marks; the one in the grid is the model's.
    QVector<kv::Sheet> m_sheets;
    // The styles the sheets' cells name: the file's, and those the format dialog adds.
    kv::Workbook m_styles;
    QVector<QHash<int, int>> m_sheetMarks;
    int m_current = 0;
    QHash<int, QAction*> m_markActions;
    int m_maxRows = 0;
    QString m_rowsRefusal;
};
