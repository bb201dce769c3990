/*
 * Runs the grid, pivot and tree export dialogs through to the file on disk, with a function in
 * place of the save dialog. GridFixture installs a chooser that records each request in asked and
 * returns answer, and a sink that collects messages. A test sets answer, calls the dialog with a
 * kind number, then reads the file, asked and messages; an empty answer stands for a cancel. The
 * grid service takes its file name from the request instead, so that test expects the chooser
 * unused.
 */
#include "analyses/export/windows/GridExportDlg.h"
#include "TestSupport.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridExportService.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ui;

namespace {

QString readText(const QString& name) {
    // A file that cannot be opened reads as an empty text, which then fails the comparison.
    // fromUtf8 drops a leading byte-order mark, so the expected texts here carry none.
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A grid over a few rows: a look-up column, a renamed, a moved and a hidden column.
struct GridFixture {
    MemTable t;
    TDBGrid grid;
    QStringList messages;
    // Declared after messages, which its function writes to, so the sink is gone before the list
    // is destroyed.
    ScopedMessageSink sink{[this](MessageKind, const QString&, const QString& text) {
        messages << text;
        return 0;
    }};
    QVector<TExportFileDialogSpec> asked;
    QString answer;
    TExportFileChooser previous;

    GridFixture() {
        LookupList estados;
        // The registry is shared by the whole program, hence a list name of the tests' own; each
        // fixture sets the same two entries again.
        estados.add(0, QStringLiteral("ABERTA"));
        estados.add(1, QStringLiteral("FECHADA"));
        LookupRegistry::instance().set(QStringLiteral("EstadosTeste"), estados);
        t.addField("ID", FieldType::Integer);
        t.addField("NOME", FieldType::String, 40);
        t.addField("ESTADO", FieldType::Integer);
        t.addField("VALOR", FieldType::Float).setDisplayFormat("#,##0.00");
        t.addField("OBS", FieldType::String, 40);
        t.open();
        // The rows are chosen for what they show: quotes that must be doubled, both look-up
        // values, and 20, which the format must fill out to two decimals.
        const struct {
            int id;
            const char* nome;
            int estado;
            double valor;
        } rows[] = {{1, "Ponte", 0, 150.5}, {2, "Escola \"Nova\"", 1, 20}};
        for (const auto& r : rows) {
            t.append();
            t.setValue("ID", r.id);
            t.setValue("NOME", QString::fromUtf8(r.nome));
            t.setValue("ESTADO", r.estado);
            t.setValue("VALOR", r.valor);
            t.setValue("OBS", "x");
            t.post();
        }
        grid.setDataSet(&t);
        grid.setColumnLookup("ESTADO", "EstadosTeste");
        grid.setColumnCaption("NOME", "Designação");
        grid.setColumnVisible("OBS", false);
        // With VALOR at position 1 and OBS hidden, the columns shown are ID, VALOR, NOME and
        // ESTADO, in that order.
        grid.moveColumn("VALOR", 1);
        // The chooser captures this fixture, so it must not outlive it; the one it replaces is
        // kept for the destructor.
        previous = SetExportFileChooser([this](const TExportFileDialogSpec& spec, QWidget*) {
            asked << spec;
            return answer;
        });
    }
    // Without this, a later export would call into a destroyed fixture.
    ~GridFixture() { SetExportFileChooser(previous); }
};

} // namespace

TEST(ExportDialogs, GridWritesItsVisibleColumnsAsShown) {
    GridFixture f;
    kvtest::TempDir dir;
    f.answer = dir.file("obras.txt");
    EXPECT_TRUE(ExportGridDialog(&f.grid, 0));
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0].filter, "Ficheiros de Texto (*.txt)");
    EXPECT_EQ(f.asked[0].defaultSuffix, "txt");
    // The text follows the grid as seen: NOME under its caption "Designação", 150.5 as 150,50
    // through the display format, and state 0 as ABERTA through the look-up. Quotes inside a value
    // are doubled.
    EXPECT_EQ(readText(f.answer), "\"ID\",\"VALOR\",\"Designação\",\"ESTADO\"\r\n"
                                  "\"1\",\"150,50\",\"Ponte\",\"ABERTA\"\r\n"
                                  "\"2\",\"20,00\",\"Escola \"\"Nova\"\"\",\"FECHADA\"\r\n");
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ExportDialogs, SimpleXmlLeavesOutColumnsHiddenFromCustomisation) {
    GridFixture f;
    kvtest::TempDir dir;
    // ID stays visible in the grid and is barred from customisation only; that alone must keep it
    // out of this kind.
    f.grid.setColumnCustomizable("ID", false);
    f.answer = dir.file("obras.txt");
    EXPECT_TRUE(ExportGridDialog(&f.grid, 4));
    // The name chosen ends in .txt, but this kind writes .xml: the ending is replaced and no file
    // appears under the first name.
    EXPECT_FALSE(QFile::exists(f.answer));
    const QString xml = readText(dir.file("obras.xml"));
    EXPECT_FALSE(xml.contains("NOME=\"ID\""));
    EXPECT_TRUE(xml.contains("<COLUNA NOME=\"ESTADO\">ABERTA</COLUNA>"));
}

TEST(ExportDialogs, CancelNoGridAndUnknownKindWriteNothing) {
    GridFixture f;
    kvtest::TempDir dir;
    f.answer.clear(); // the user cancels
    // The five kinds each ask for a file once and stop at the empty answer.
    for (int kind = 0; kind <= 4; ++kind) EXPECT_FALSE(ExportGridDialog(&f.grid, kind));
    EXPECT_EQ(f.asked.size(), 5);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    f.answer = dir.file("a.txt");
    // A missing grid and kinds outside 0 to 4 are refused before the user is asked, so the count
    // of requests stays at 5 even though a usable answer is now set.
    EXPECT_FALSE(ExportGridDialog(nullptr, 0));
    EXPECT_FALSE(ExportGridDialog(&f.grid, 5));
    EXPECT_FALSE(ExportGridDialog(&f.grid, -1));
    EXPECT_EQ(f.asked.size(), 5);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(ExportDialogs, AnUnwritableTargetIsToldInPortuguese) {
    GridFixture f;
    kvtest::TempDir dir;
    // The folder sem-pasta does not exist, so the file cannot be created there.
    f.answer = dir.file("sem-pasta/obras.html");
    EXPECT_FALSE(ExportGridDialog(&f.grid, 1));
    ASSERT_EQ(f.messages.size(), 1);
    // The start alone is compared, which leaves room for a reason after the first sentence.
    EXPECT_TRUE(f.messages[0].startsWith("Não foi possível gravar o ficheiro \"" + f.answer + "\"."))
        << f.messages[0].toStdString();
}

TEST(ExportDialogs, SpreadsheetIsWrittenAsXlsx) {
    GridFixture f;
    kvtest::TempDir dir;
    // Three endings: .xls becomes .xlsx, .XLSX is kept as typed, and a name without an ending gets
    // .xlsx.
    for (const char* name : {"a.xls", "b.XLSX", "c"}) {
        f.answer = dir.file(name);
        EXPECT_TRUE(ExportGridDialog(&f.grid, 2));
    }
    EXPECT_EQ(f.asked.last().filter, "Ficheiros de Excel 2007 (*.xlsx)");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.xlsx", "b.XLSX", "c.xlsx"}));
    QFile x(dir.file("a.xlsx"));
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // An .xlsx is a zip archive, and zip files begin with the letters PK.
    EXPECT_EQ(x.read(2), "PK");
}

TEST(ExportDialogs, PivotAndTreeListKinds) {
    GridFixture f;
    kvtest::TempDir dir;

    QStandardItemModel pivotModel(2, 2);
    pivotModel.setHorizontalHeaderLabels({"OBRA", "TOTAL"});
    pivotModel.setItem(0, 0, new QStandardItem("Ponte"));
    pivotModel.setItem(0, 1, new QStandardItem);
    // The total is set as a number, not as text, so the export has to write the decimal comma
    // itself: 12.5 becomes 12,5.
    pivotModel.item(0, 1)->setData(12.5, Qt::EditRole);
    pivotModel.setItem(1, 0, new QStandardItem("Total"));
    pivotModel.setItem(1, 1, new QStandardItem);
    pivotModel.item(1, 1)->setData(12.5, Qt::EditRole);
    QTableView pivot;
    pivot.setModel(&pivotModel);
    f.answer = dir.file("pivot.txt");
    EXPECT_TRUE(ExportPivotGridDialog(&pivot, 0));
    // A pivot's text is separated by tabs and has no quotes, unlike the grid's.
    EXPECT_EQ(readText(f.answer), "OBRA\tTOTAL\r\nPonte\t12,5\r\nTotal\t12,5\r\n");
    const int asked = int(f.asked.size());
    f.answer = dir.file("pivot-simples.xml");
    // Refused before the chooser is asked, as the unchanged count below shows.
    EXPECT_FALSE(ExportPivotGridDialog(&pivot, 4)); // a pivot has no simple XML
    EXPECT_EQ(f.asked.size(), asked);
    EXPECT_FALSE(QFile::exists(f.answer));

    QTreeWidget tree;
    tree.setHeaderLabels({"CODIGO", "NOME"});
    // Giving an item its parent in the constructor hands it over to the tree, which deletes it.
    auto* top = new QTreeWidgetItem(&tree, {"1", "Materiais"});
    new QTreeWidgetItem(top, {"1.1", "Betão"});
    new QTreeWidgetItem(&tree, {"2", "Mão de obra"});
    f.answer = dir.file("arvore.xml");
    EXPECT_TRUE(ExportTreeListDialog(&tree, 4)); // written as the grid's XML
    const QString xml = readText(f.answer);
    EXPECT_TRUE(xml.contains("<registo nivel=\"1\">")) << xml.toStdString();
    // Two top entries and one child make three records. LINHAS is the root of the simple XML, so
    // its absence shows that kind 4 fell back to the other format.
    EXPECT_EQ(xml.count("<registo"), 3);
    EXPECT_FALSE(xml.contains("<LINHAS>"));
}

TEST(ExportDialogs, TheGridServiceReachesTheDialogs) {
    GridFixture f;
    kvtest::TempDir dir;
    // A fatal check: the service can export only once an exporter is registered with it.
    ASSERT_TRUE(GridExportService::Available());
    TGridExportRequest request;
    request.grid = &f.grid;
    request.kind = 3;
    // The request brings its own way to name the file and is told the kind. The fixture's chooser
    // must then stay unused, which the empty asked confirms.
    request.chooseFile = [&](int kind) {
        EXPECT_EQ(kind, 3);
        return dir.file("g.xml");
    };
    EXPECT_TRUE(GridExportService::Export(request));
    EXPECT_TRUE(readText(dir.file("g.xml")).contains("<campo nome=\"NOME\" titulo=\"Designação\""));
    EXPECT_TRUE(f.asked.isEmpty());
}

TEST(ExportDialogs, Screenshot) {
    // The save dialog as the user meets it, for a look by eye.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    const TExportFileDialogSpec spec = ExportFileDialogSpec(TGridExportKind::Excel, TExportSource::Grid);
    const std::unique_ptr<QFileDialog> owned = ExportFileDialog(spec, nullptr);
    QFileDialog& dialog = *owned;
    // grab paints Qt's own widgets, so a native system dialog would not show in the picture.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(QDir::tempPath());
    dialog.resize(760, 420);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(out + "/export-save-dialog.png"));
}
