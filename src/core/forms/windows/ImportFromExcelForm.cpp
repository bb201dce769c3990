/*
 * Holds spreadsheet sheets in a grid with a tab for each, and imports the one on show into the
 * data set given to Execute. The sheet on show lives in m_model with its marks; its entry in
 * m_sheets and m_sheetMarks is out of date until SelectSheet writes it back, so code that needs
 * the current cells reads m_model->Sheet(). Cells refer to styles kept in m_styles, which is
 * replaced before setSheets whenever a file is loaded or the grid is emptied. Ribbon actions run
 * through runAction, so an exception from one does not reach Qt's event loop.
 */
#include "core/forms/windows/ImportFromExcelForm.h"

#include "core/forms/windows/ImportFromExcelConfigForm.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/data/Spreadsheet.h"
#include "platform/ui/CellFormatDialog.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <climits>

namespace {

// One chooser for the whole program, built on first use. It is returned by reference so that
// SetFileChooser can replace it in place.
TImportFromExcelForm::FileChooser& chooser() {
    static TImportFromExcelForm::FileChooser c = [](QWidget* parent, bool save) {
        if (save) {
            QString name = QFileDialog::getSaveFileName(
                parent, QStringLiteral("Guardar"), kv::SaveFolderFor(QStringLiteral("csv")),
                QStringLiteral("Texto separado por vírgulas (*.csv)"));
            // A cancelled dialog must stay an empty name, so the suffix goes only on a chosen one:
            // "dados" becomes "dados.csv", while "dados.CSV" is kept.
            if (!name.isEmpty() && !name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
                name += QLatin1String(".csv");
            kv::RememberSaveFolder(QStringLiteral("csv"), name);
            return name;
        }
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Abrir"), QString(),
                                            kv::Workbook::FileFilter());
    };
    return c;
}

} // namespace

// The ribbon comes first because the view takes over the cut, copy and paste actions; setSheets
// comes last because it needs the model and the tab bar.
TImportFromExcelForm::TImportFromExcelForm(TMyDM& dm, QWidget* parent)
    : TContentFormBaseEmptyForm(dm, parent) {
    setObjectName(QStringLiteral("ImportFromExcelForm"));
    setWindowTitle(QStringLiteral("Importar dados de ficheiro Excel"));
    barRegisto->hide();
    actGuardarSair->setVisible(false);
    actSairSemGuardar->setVisible(false);
    btnSair->hide();
    // Its own "Sair" group closes the ribbon; the base's holds nothing else it uses.
    barSistema->hide();

    // Makes an action whose slot runs inside runAction, and returns it so that the caller can add
    // a shortcut or hide it.
    auto add = [this](kv::ui::TRibbonGroup* bar, const QString& caption, bool large, auto slot) {
        auto* a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, [this, slot] { runAction(slot); });
        large ? bar->addLargeButton(a) : bar->addSmallButton(a);
        return a;
    };
    kv::ui::TRibbonGroup* ficheiro = AddBar(QStringLiteral("Ficheiro"));
    add(ficheiro, QStringLiteral("Novo"), true, [this] { Novo(); });
    add(ficheiro, QStringLiteral("Abrir"), true, [this] { OpenSpreadSheetFile(); });
    add(ficheiro, QStringLiteral("Guardar"), true, [this] {
        // SetFileChooser may have installed an empty function; calling it would throw, so it
        // counts as a cancelled dialog.
        const QString name = chooser() ? chooser()(this, true) : QString();
        if (!name.isEmpty()) SaveFile(name);
    });
    kv::ui::TRibbonGroup* importacao = AddBar(QStringLiteral("Importação"));
    add(importacao, QStringLiteral("Definições"), true, [this] { EditImportSettings(); });
    add(importacao, QStringLiteral("Importar"), true, [this] { ImportRows(); });
    kv::ui::TRibbonGroup* edicao = AddBar(QStringLiteral("Edição"));
    QAction* cut = add(edicao, QStringLiteral("Cortar"), false, [this] { CopySelection(true); });
    QAction* copy = add(edicao, QStringLiteral("Copiar"), false, [this] { CopySelection(false); });
    QAction* paste = add(edicao, QStringLiteral("Colar"), false, [this] { PasteAtCurrent(); });
    cut->setShortcut(QKeySequence::Cut);
    copy->setShortcut(QKeySequence::Copy);
    paste->setShortcut(QKeySequence::Paste);
    // With this context the keys work only while the focus is in a widget that holds the actions,
    // which is why they are also added to the view below.
    for (QAction* a : {cut, copy, paste}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    add(edicao, QStringLiteral("Formatar Células"), false, [this] { FormatCells(); });
    add(edicao, QStringLiteral("Converter Fórmulas em Valores"), false,
        [this] { ConvertFormulasToValues(); });
    kv::ui::TRibbonGroup* marcas = AddBar(QStringLiteral("Marcar Linhas"));
    // The marks only the line imports read stay hidden until a window shows them.
    const std::pair<int, const char*> marks[] = {
        {imCapitulo, "Estilo 1"},    {imSubCapitulo, "Estilo 2"}, {imIgnorar, "Ignorar linha"},
        {imSoDescricao, "Estilo 4"}, {imSoSumario, "Estilo 5"},   {imNenhuma, "Limpar"},
    };
    for (const auto& [mark, caption] : marks) {
        // A plain copy, since C++17 does not let a lambda capture a structured binding portably.
        const int m = mark;
        QAction* a = add(marcas, QString::fromUtf8(caption), false, [this, m] { MarkCurrentRows(m); });
        a->setVisible(m == imIgnorar || m == imNenhuma);
        m_markActions.insert(m, a);
    }
    add(AddBar(QStringLiteral("Sistema")), QStringLiteral("Sair"), true, [this] { reject(); });

    m_model = new TSpreadsheetModel(this);
    // The model gets the address of the member, which stays the same when LoadFile or Novo assigns
    // a new workbook to it.
    m_model->SetStyleBook(&m_styles);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("SpreadSheet"));
    m_view->setModel(m_model);
    m_view->horizontalHeader()->setDefaultSectionSize(90);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->addActions({cut, copy, paste});
    BodyLayout()->insertWidget(0, m_view, 1);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("SheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->setDocumentMode(true);
    BodyLayout()->insertWidget(1, m_tabs);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) { SelectSheet(i); });
    setSheets({kv::Sheet()});
    resize(900, 600);
}

// Replaces the sheets and drops their marks. There is at least one sheet afterwards, an empty list
// giving one blank sheet, so m_sheets[m_current] is valid. m_styles must already hold the styles
// of the new sheets.
void TImportFromExcelForm::setSheets(const QVector<kv::Sheet>& sheets) {
    m_sheets = sheets;
    if (m_sheets.isEmpty()) m_sheets << kv::Sheet();
    m_sheetMarks = QVector<QHash<int, int>>(m_sheets.size());
    m_current = 0;
    // Removing tabs can move the current index and call SelectSheet, which would store the old
    // grid over a new sheet: with the third tab current, removing the first moves the index to 1
    // while m_current is already 0.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0) m_tabs->removeTab(0);
    for (int i = 0; i < m_sheets.size(); ++i) {
        const QString name = m_sheets[i].name.trimmed();
        // Tab numbers start at 1, so an unnamed second sheet shows "Folha2".
        m_tabs->addTab(name.isEmpty() ? QStringLiteral("Folha%1").arg(i + 1) : name);
    }
    m_tabs->setCurrentIndex(0);
    m_model->SetSheet(m_sheets.first());
}

void TImportFromExcelForm::SelectSheet(int index) {
    // Also covers the -1 that QTabBar reports when it has no current tab.
    if (index < 0 || index >= m_sheets.size()) return;
    if (index != m_current) {
        // The grid's edits and marks are saved under the old index before SetSheet replaces them;
        // in another order they would be lost or land on the wrong sheet.
        m_sheets[m_current] = m_model->Sheet();
        m_sheetMarks[m_current] = m_model->Marks();
        m_current = index;
        m_model->SetSheet(m_sheets[index], m_sheetMarks[index]);
    }
    // True only when the call did not come from the tab bar; the blocked signal keeps this from
    // entering SelectSheet again.
    if (m_tabs->currentIndex() != index) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
}

TImportFromExcelForm::~TImportFromExcelForm() = default;

QAction* TImportFromExcelForm::RowMarkAction(int mark) const {
    return m_markActions.value(mark);
}

// Captions are matched by position. A shorter list renames only the first actions, but the five
// are shown regardless: two captions rename imCapitulo and imSubCapitulo.
void TImportFromExcelForm::ShowAllRowMarks(const QStringList& captions) {
    const int marks[] = {imCapitulo, imSubCapitulo, imIgnorar, imSoDescricao, imSoSumario};
    for (int i = 0; i < 5; ++i) {
        QAction* a = m_markActions.value(marks[i]);
        if (i < captions.size()) a->setText(captions[i]);
        a->setVisible(true);
    }
}

// An Abort ends the action without a message, while other standard exceptions are reported to the
// user.
void TImportFromExcelForm::runAction(const std::function<void()>& f) {
    try {
        f();
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// Hands back the chooser that was in place, so that the caller can restore it later.
TImportFromExcelForm::FileChooser TImportFromExcelForm::SetFileChooser(FileChooser c) {
    FileChooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

bool TImportFromExcelForm::Execute(kv::DataSet* ADataSet) {
    if (!ADataSet) return false;
    // Import() is virtual, so this resets the run of the subclass, and nothing from an earlier
    // call shows in the new one.
    Import().Settings = TImportFromExcelSettings();
    Import().RecordCount = Import().ErrorCount = 0;
    fDataSet = ADataSet;
    const bool ok = ShowModal() == QDialog::Accepted;
    // The pointer is held only while the window is open; once it is null, ImportRows does nothing.
    fDataSet = nullptr;
    return ok;
}

bool TImportFromExcelForm::OpenSpreadSheetFile() {
    const QString name = chooser() ? chooser()(this, false) : QString();
    return !name.isEmpty() && LoadFile(name);
}

// Counts from the next LoadFile; a sheet already in the grid is not checked. With an empty refusal
// the reader's own message is shown.
void TImportFromExcelForm::LimitFileRows(int rows, const QString& refusal) {
    m_maxRows = rows;
    m_rowsRefusal = refusal;
}

// The file is read into a local workbook, and the members change only after the read succeeds, so
// a failure leaves the grid, marks and styles as they were.
bool TImportFromExcelForm::LoadFile(const QString& fileName) {
    kv::Workbook book;
    QVector<kv::Sheet> sheets;
    try {
        kv::ui::WaitCursor wait;
        kv::WorkbookLimits limits;
        limits.maxRows = m_maxRows;
        book = kv::Workbook::Read(fileName, limits);
    } catch (const kv::SpreadsheetRowsError& e) {
        kv::ReportError(m_rowsRefusal.isEmpty() ? QString::fromUtf8(e.what()) : m_rowsRefusal);
        return false;
    } catch (const kv::SpreadsheetError& e) {
        kv::ReportError(
            QStringLiteral("Ficheiro inválido: %1\n%2").arg(fileName, QString::fromUtf8(e.what())));
        return false;
    } catch (const std::exception&) {
        // Whatever else a damaged file brings about, the program goes on.
        kv::ReportError(QStringLiteral("Ficheiro inválido: %1\nO ficheiro não pode ser lido.").arg(fileName));
        return false;
    }
    // The sheets move out first, so m_styles keeps the workbook without a second copy of them. It
    // is set before setSheets, because the new cells refer to its styles.
    book.sheets.swap(sheets);
    m_styles = std::move(book);
    setSheets(sheets);
    return true;
}

// Writes only the sheet in the grid, with its latest edits; the other tabs are not saved.
bool TImportFromExcelForm::SaveFile(const QString& fileName) {
    try {
        kv::Workbook::WriteCsv(m_model->Sheet(), fileName);
        return true;
    } catch (const kv::SpreadsheetError& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TImportFromExcelForm::Novo() {
    m_styles = kv::Workbook();
    setSheets({kv::Sheet()});
}

void TImportFromExcelForm::FormatCells() {
    QModelIndexList cells = m_view->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && m_view->currentIndex().isValid()) cells << m_view->currentIndex();
    if (cells.isEmpty()) return;
    // Qt gives the selection in no set order. Sorting by row, then column, makes the top left cell
    // the one the dialog starts from: of (2,0), (0,3) and (0,1), it is (0,1).
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    const kv::Sheet& sheet = m_model->Sheet();
    const QModelIndex first = cells.first();
    kv::ui::TCellFormatDialog::Options options;
    options.lines = false;
    kv::ui::TCellFormatDialog dialog(m_styles.style(sheet.style(first.row(), first.column())),
                                     sheet.cell(first.row(), first.column()), options, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const kv::CellFormatChange change = dialog.Change();
    if (change.isEmpty()) return;
    for (const QModelIndex& i : std::as_const(cells)) {
        // The change is applied over each cell's own style, not the first cell's, so cells that
        // differed before are not all given one style. addStyle returns what the cell then stores.
        kv::CellStyle style = m_styles.style(m_model->Sheet().style(i.row(), i.column()));
        kv::ApplyCellFormat(style, change);
        m_model->SetCellStyle(i.row(), i.column(), m_styles.addStyle(style));
    }
}

void TImportFromExcelForm::MarkCurrentRows(int mark) {
    // A set, so that a row with several selected cells is marked once: (3,0), (3,1) and (5,2) mark
    // rows 3 and 5. With no selection, the current cell's row is used.
    QSet<int> rows;
    for (const QModelIndex& i : m_view->selectionModel()->selectedIndexes()) rows.insert(i.row());
    if (rows.isEmpty() && m_view->currentIndex().isValid()) rows.insert(m_view->currentIndex().row());
    for (int r : rows) m_model->SetRowMark(r, mark);
}

void TImportFromExcelForm::CopySelection(bool cut) {
    const QModelIndexList sel = m_view->selectionModel()->selectedIndexes();
    if (sel.isEmpty()) return;
    // These start values make the first cell set all four bounds. The text covers the rectangle
    // around the selection, including cells between that are not selected: (1,1) and (2,3) give
    // two lines of three cells. A cut empties only the selected ones.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QModelIndex& i : sel) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
    }
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList cells;
        for (int c = left; c <= right; ++c) cells << m_model->Sheet().text(r, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    if (cut)
        for (const QModelIndex& i : sel) m_model->SetText(i.row(), i.column(), QString());
}

void TImportFromExcelForm::PasteAtCurrent() {
    const QModelIndex at = m_view->currentIndex();
    if (!at.isValid()) return;
    QString text = QApplication::clipboard()->text();
    if (text.isEmpty()) return;
    // Tabs between cells, as spreadsheets copy them.
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n'))) {
        // Text with no tab or line break goes whole into the current cell.
        m_model->SetText(at.row(), at.column(), text);
        return;
    }
    // "\r\n" is tried before "\n", so no carriage return stays at the end of a line's last cell.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n")));
    for (int r = 0; r < lines.size(); ++r) {
        // A final line break leaves an empty last entry, which would otherwise blank a cell below
        // the block. "A\tB\nC\n" pasted at (4,2) sets (4,2), (4,3) and (5,2), and row 6 is
        // untouched.
        if (r == lines.size() - 1 && lines[r].isEmpty()) break;
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) m_model->SetText(at.row() + r, at.column() + c, cells[c]);
    }
}

void TImportFromExcelForm::ConvertFormulasToValues() {
    for (const QModelIndex& i : m_view->selectionModel()->selectedIndexes()) {
        const QString shown = m_model->Sheet().text(i.row(), i.column());
        // Writing the shown text back replaces the cell's content; cells that show nothing are
        // left as they are.
        if (!shown.isEmpty()) m_model->SetText(i.row(), i.column(), shown);
    }
}

bool TImportFromExcelForm::EditImportSettings() {
    TImportFromExcelConfigForm form(DataModule(), this);
    // Must come before Execute, because the window's models file is named after its object name.
    form.setObjectName(SettingsWindowName());
    return form.Execute(&m_model->Sheet(), fDataSet, &Settings());
}

void TImportFromExcelForm::ImportRows() {
    if (!fDataSet) return;
    bool done = false;
    {
        // The inner block ends the wait cursor before the result message opens.
        kv::ui::WaitCursor wait;
        // Only the sheet in the grid is imported, with its own marks. A false answer shows no
        // result message.
        done = Import().ImportRows(m_model->Sheet(), m_model->Marks(), fDataSet);
    }
    if (done)
        kv::DeliverMessage(kv::MessageKind::Info, QStringLiteral("Resultado da Importação"),
                           TSpreadsheetImport::ResultText(RecordCount(), ErrorCount(), Import().Erros));
}
