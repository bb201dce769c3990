/*
 * Exports a grid, a pivot or a tree: asks for a file name, collects the rows into an export table
 * and hands that to the writer for the chosen kind. The three dialog functions differ only in the
 * source they name and in the table builder they pass to runExport, which does the rest. The
 * builder runs after a file is chosen, so a cancelled dialog reads no rows, and it runs inside the
 * try block, so a failed read is reported like a failed write. A file chooser shared by the whole
 * program can replace the save dialog.
 */
#include "analyses/export/windows/GridExportDlg.h"

#include "analyses/export/engine/GridXMLExport.h"
#include "core/analysis/windows/PivotModel.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridExportService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

namespace kv {

namespace {

// Holds the replacement chooser, empty until one is set. It is returned by reference so that
// SetExportFileChooser can change it in place.
TExportFileChooser& chooser() {
    static TExportFileChooser c;
    return c;
}

// The folder the last export went to in this run.
QString askFile(const TExportFileDialogSpec& spec, QWidget* parent) {
    if (chooser()) return chooser()(spec, parent);
    const std::unique_ptr<QFileDialog> dialog = ExportFileDialog(spec, parent);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().constFirst();
}

// Sorts a value into an export type by its stored type alone: a 64-bit integer is Integer, while a
// string holding "12" is Text, as is whatever has no case here.
TExportValueType typeOfVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TExportValueType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TExportValueType::Number;
    case QMetaType::QDate:
        return TExportValueType::Date;
    case QMetaType::QTime:
        return TExportValueType::Time;
    case QMetaType::QDateTime:
        return TExportValueType::DateTime;
    case QMetaType::Bool:
        return TExportValueType::Boolean;
    default:
        return TExportValueType::Text;
    }
}

// The text a view shows for a cell: through its delegate when it is a styled one.
QString shownText(const QAbstractItemView& view, const QModelIndex& index) {
    const QVariant display = index.data(Qt::DisplayRole);
    if (display.isNull()) return {};
    // displayText is where a styled delegate turns a value into its text, so a delegate that
    // overrides it has its formatting exported too. Other delegates fall back to the plain string
    // form of the value.
    if (auto* styled = qobject_cast<QStyledItemDelegate*>(view.itemDelegateForIndex(index)))
        return styled->displayText(display, QLocale());
    return display.toString();
}

// Adds the rows under parent depth first, each row before its children, with level counting the
// depth from 0. sections, table.columns and typed run in parallel: entry k of each describes the
// same exported column.
void addModelRows(const QAbstractItemView& view, const QModelIndex& parent, const QVector<int>& sections,
                  int level, TMemoryExportTable& table, QVector<bool>& typed) {
    // A model may load its rows in batches, and rowCount tells only of those loaded so far, so
    // everything is fetched before counting.
    QAbstractItemModel* model = view.model();
    while (model->canFetchMore(parent)) model->fetchMore(parent);
    const int rows = model->rowCount(parent);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> values;
        QStringList texts;
        for (int k = 0; k < sections.size(); ++k) {
            const QModelIndex index = model->index(r, sections[k], parent);
            // The edit role gives the underlying value, such as a number, where the display role
            // may give only formatted text; the latter serves for models without an edit value.
            QVariant v = index.data(Qt::EditRole);
            if (!v.isValid()) v = index.data(Qt::DisplayRole);
            // The first non-null value decides the column's type. A column holding null, 5 and "x"
            // in that order becomes Integer. typed is passed by reference through the recursion,
            // so a child row can settle a type its parents left open.
            if (!typed[k] && !v.isNull() && v.isValid()) {
                table.columns[k].type = typeOfVariant(v);
                typed[k] = true;
            }
            values << v;
            texts << shownText(view, index);
        }
        table.addRow(values, texts, level);
        // Children hang under a row's column 0 by Qt convention, even when that column is hidden
        // or moved. hasChildren may be true before any child is loaded; the nested call fetches
        // them.
        const QModelIndex first = model->index(r, 0, parent);
        if (model->hasChildren(first)) addModelRows(view, first, sections, level + 1, table, typed);
    }
}

// Answers null for views other than tables and trees; callers then use the model's own column
// order and a width of 0.
const QHeaderView* headerOf(const QAbstractItemView& view) {
    if (auto* table = qobject_cast<const QTableView*>(&view)) return table->horizontalHeader();
    if (auto* tree = qobject_cast<const QTreeView*>(&view)) return tree->header();
    return nullptr;
}

// Shows progress when the export takes a while; its "Cancelar" stops it.
class ExportProgress {
public:
    // Below 5000 rows no dialog is made and callback() answers an empty function. From there on
    // the dialog still stays hidden unless the work is expected to last beyond half a second.
    ExportProgress(QWidget* parent, int rows) {
        if (rows < 5000) return;
        m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("A exportar..."),
                                                     QStringLiteral("Cancelar"), 0, rows, parent);
        m_dialog->setWindowTitle(QStringLiteral("Exportar"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(500);
    }
    // The function keeps a pointer to this object, so the object must outlive the writer's call.
    // It answers false once the user has cancelled.
    TExportProgress callback() {
        if (!m_dialog) return {};
        return [this](int done, int) {
            m_dialog->setValue(done);
            // The writer runs on the interface's own thread, so pending events are handled here to
            // let the dialog repaint and a click on "Cancelar" be noticed.
            QApplication::processEvents();
            return !m_dialog->wasCanceled();
        };
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

// The writers' side of the three dialogs.
bool runExport(TExportSource source, int kindNumber, const TExportDialogOptions& options,
               const std::function<std::unique_ptr<TExportTable>()>& makeTable) {
    // The kind arrives as a plain number, so its range is checked before the cast to the enum.
    if (kindNumber < 0 || kindNumber > 4) return false;
    TGridExportKind kind = TGridExportKind(kindNumber);
    if (source == TExportSource::Pivot && kind == TGridExportKind::XmlSimples) return false;
    if (source == TExportSource::TreeList && kind == TGridExportKind::XmlSimples) kind = TGridExportKind::Xml;

    // The file dialog follows the kind after the change above, while options.chooseFile receives
    // the number as requested: for a tree asked for kind 4, the dialog is that of Xml and the
    // function gets 4.
    const TExportFileDialogSpec spec = ExportFileDialogSpec(kind, source);
    const QString chosen =
        options.chooseFile ? options.chooseFile(kindNumber) : askFile(spec, options.parent);
    if (chosen.isEmpty()) return false;
    // Stored as soon as a file is chosen, even if the export then fails or is cancelled, under the
    // same key that ExportFileDialogSpec reads.
    kv::RememberSaveFolder(QStringLiteral("exportacao"), chosen);

    std::unique_ptr<TExportTable> table;
    TExportResult result;
    try {
        table = makeTable();
        // A title set by the table builder wins; the one from the options only fills a gap.
        if (table->title.isEmpty()) table->title = options.title;
        ExportProgress progress(options.parent, table->rowCount());
        TTextExportOptions text;
        // Grids keep the default text options; pivots and trees are written with tabs between the
        // values and no quotes around them.
        if (source != TExportSource::Grid) {
            text.separator = QLatin1Char('\t');
            text.quoteValues = false;
        }
        switch (kind) {
        case TGridExportKind::Text:
            result = WriteTextExport(*table, chosen, text, progress.callback());
            break;
        case TGridExportKind::Html:
            result = WriteHtmlExport(*table, chosen, progress.callback());
            break;
        case TGridExportKind::Excel:
            result = WriteXlsxExport(*table, ExcelExportFileName(chosen), progress.callback());
            break;
        case TGridExportKind::Xml:
            result = WriteXmlExport(*table, chosen, progress.callback());
            break;
        case TGridExportKind::XmlSimples:
            result = TcxGridXMLExport().Export(*table, chosen, progress.callback());
            break;
        }
    } catch (const std::exception& e) {
        // Reading the rows failed (the database went away): nothing was written.
        result.error = exportdetail::CannotWriteText(chosen, QString::fromLocal8Bit(e.what()));
    }
    // A cancelled export stays silent but still answers false, so the result alone does not tell a
    // caller whether an error was shown.
    if (!result.ok && !result.cancelled) ReportError(result.error);
    return result.ok;
}

} // namespace

// Chooses caption, filter and suffix by kind; the source has no influence. The folder is read
// first and repeated in each braced list because assigning the list replaces the whole spec.
TExportFileDialogSpec ExportFileDialogSpec(TGridExportKind kind, TExportSource) {
    TExportFileDialogSpec spec;
    spec.folder = kv::SaveFolderFor(QStringLiteral("exportacao"));
    switch (kind) {
    case TGridExportKind::Text:
        spec = {QStringLiteral("Exportar para TXT"), QStringLiteral("Ficheiros de Texto (*.txt)"),
                QStringLiteral("txt"), spec.folder};
        break;
    case TGridExportKind::Html:
        spec = {QStringLiteral("Exportar para HTML"), QStringLiteral("Ficheiros HTML (*.html)"),
                QStringLiteral("html"), spec.folder};
        break;
    case TGridExportKind::Excel:
        // Only the current spreadsheet format is written, for grids, pivots and trees.
        spec = {QStringLiteral("Exportar para Excel"), QStringLiteral("Ficheiros de Excel 2007 (*.xlsx)"),
                QStringLiteral("xlsx"), spec.folder};
        break;
    case TGridExportKind::Xml:
    case TGridExportKind::XmlSimples:
        spec = {kind == TGridExportKind::Xml ? QStringLiteral("Exportar para XML")
                                             : QStringLiteral("Exportar para XML (Simples)"),
                QStringLiteral("Ficheiros XML (*.xml)"), QStringLiteral("xml"), spec.folder};
        break;
    }
    return spec;
}

std::unique_ptr<QFileDialog> ExportFileDialog(const TExportFileDialogSpec& spec, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, spec.caption, spec.folder, spec.filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without an extension: "lista" becomes "lista.txt" for the
    // text export.
    dialog->setDefaultSuffix(spec.defaultSuffix);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Procurar em:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Nome do ficheiro:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Tipo de ficheiro:"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Guardar"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    return dialog;
}

// Hands back the former chooser so that a caller can put it back later. Setting an empty function
// brings the save dialog back into use.
TExportFileChooser SetExportFileChooser(TExportFileChooser c) {
    TExportFileChooser previous = std::move(chooser());
    chooser() = std::move(c);
    return previous;
}

// Takes the columns from the grid and the rows from its data set. A grid without a data set gives
// a table with the title and no columns.
std::unique_ptr<TExportTable> GridExportTable(const ui::TDBGrid& grid, const QString& title,
                                              bool onlyCustomizable) {
    DataSet* ds = grid.dataSet();
    if (!ds) {
        auto empty = std::make_unique<TMemoryExportTable>();
        empty->title = title;
        return empty;
    }
    auto table = std::make_unique<TDataSetExportTable>(*ds);
    table->title = title;
    for (const QString& field : grid.columnsInViewOrder()) {
        if (!grid.isColumnVisible(field) || (onlyCustomizable && !grid.isColumnCustomizable(field))) continue;
        const int fieldIndex = ds->fieldIndex(field);
        // A grid column whose field the data set does not have is left out, as there is nothing to
        // read for it.
        if (fieldIndex < 0) continue;
        table->addField(fieldIndex, grid.columnCaption(field), grid.columnWidth(field));
        if (const QString list = grid.columnLookup(field); !list.isEmpty()) {
            // Applies to the column just added, hence the last index. The list name is captured by
            // value because the function is called after this loop has ended; the list itself is
            // looked up at each call.
            table->setColumnText(int(table->columns.size()) - 1, [list](const QVariant& v) {
                return LookupRegistry::instance().get(list).textOf(v);
            });
        }
    }
    return table;
}

// Walks the header in on-screen order and notes the model column behind each position. With
// columns 0, 1, 2, the last dragged to the front and 1 hidden, sections becomes 2, 0. A view
// without a model gives a table with only its title.
std::unique_ptr<TExportTable> ViewExportTable(const QAbstractItemView& view, const QString& title) {
    auto table = std::make_unique<TMemoryExportTable>();
    table->title = title;
    QAbstractItemModel* model = view.model();
    if (!model) return table;
    const QHeaderView* header = headerOf(view);
    QVector<int> sections;
    const int count = header ? header->count() : model->columnCount();
    for (int v = 0; v < count; ++v) {
        const int logical = header ? header->logicalIndex(v) : v;
        if (header && header->isSectionHidden(logical)) continue;
        sections << logical;
        TExportColumn column;
        column.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        column.width = header ? header->sectionSize(logical) : 0;
        table->columns << column;
    }
    QVector<bool> typed(sections.size(), false);
    // Starting from the view's root index keeps the export to the branch the view shows when it is
    // rooted below the top of the model.
    addModelRows(view, view.rootIndex(), sections, 0, *table, typed);
    return table;
}

bool ExportGridDialog(const ui::TDBGrid* grid, int kind, const TExportDialogOptions& options) {
    if (!grid) return false;
    // The builder captures by reference, which holds because runExport calls it before returning
    // and does not keep it.
    return runExport(TExportSource::Grid, kind, options, [&] {
        // Columns hidden from customisation stay out of the simple XML.
        return GridExportTable(*grid, options.title, kind == int(TGridExportKind::XmlSimples));
    });
}

// Reads the pivot model's data rows directly instead of the cells on screen. The cast looks at the
// view's own model, so one placed behind a proxy model is exported as shown.
std::unique_ptr<TExportTable> PivotExportTable(const QAbstractItemView& view, const QString& title) {
    const auto* pivot = qobject_cast<const TPivotModel*>(view.model());
    if (!pivot) return ViewExportTable(view, title);
    auto table = std::make_unique<TMemoryExportTable>();
    table->title = title;
    const QHeaderView* header = headerOf(view);
    const QVector<TPivotModel::TColunaDados> colunas = pivot->ColunasDados();
    for (int c = 0; c < colunas.size(); ++c) {
        TExportColumn column;
        column.name = colunas[c].nome;
        column.caption = colunas[c].legenda;
        column.width = header ? header->sectionSize(c) : 0;
        // A mask marks a column as figures; without one it is text, and its values are written in
        // their plain string form below.
        column.type = colunas[c].formato.isEmpty() ? TExportValueType::Text : TExportValueType::Number;
        column.displayFormat = colunas[c].formato;
        table->columns << column;
    }
    // Figures are always written the Portuguese way, whatever the program's default locale: 12.5
    // under the mask "0.00" becomes "12,50".
    const QLocale pt(QLocale::Portuguese, QLocale::Portugal);
    for (int r = 0; r < pivot->LinhasDados(); ++r) {
        QVector<QVariant> values;
        QStringList texts;
        for (int c = 0; c < colunas.size(); ++c) {
            const QVariant v = pivot->ValorDados(r, c);
            values << v;
            // A null figure gets an empty text instead of a zero, and still takes its place so
            // that values and texts stay aligned with the columns.
            if (v.isNull() || colunas[c].formato.isEmpty()) {
                texts << v.toString();
                continue;
            }
            // The number of decimals is the count of characters after the mask's point: "#,##0.00"
            // has 8 characters with the point at index 5, so 8 - 5 - 1 = 2. A mask without a point
            // gives none.
            const int ponto = int(colunas[c].formato.indexOf(QLatin1Char('.')));
            texts << pt.toString(v.toDouble(), 'f', ponto < 0 ? 0 : int(colunas[c].formato.size()) - ponto - 1);
        }
        table->addRow(values, texts);
    }
    return table;
}

// No view answers false before any dialog opens, as in the other two dialog functions.
bool ExportPivotGridDialog(const QAbstractItemView* pivot, int kind, const TExportDialogOptions& options) {
    if (!pivot) return false;
    return runExport(TExportSource::Pivot, kind, options,
                     [&] { return PivotExportTable(*pivot, options.title); });
}

bool ExportTreeListDialog(const QAbstractItemView* tree, int kind, const TExportDialogOptions& options) {
    if (!tree) return false;
    return runExport(TExportSource::TreeList, kind, options,
                     [&] { return ViewExportTable(*tree, options.title); });
}

// Runs the export for the first source that is set, in the order grid, pivot, tree, and ignores
// the others. A request with none answers false.
bool RunGridExportRequest(const ui::TGridExportRequest& request) {
    TExportDialogOptions options;
    options.title = request.title;
    options.parent = request.parent;
    options.chooseFile = request.chooseFile;
    if (request.grid) return ExportGridDialog(request.grid, request.kind, options);
    if (request.pivot) return ExportPivotGridDialog(request.pivot, request.kind, options);
    if (request.tree) return ExportTreeListDialog(request.tree, request.kind, options);
    return false;
}

} // namespace kv
