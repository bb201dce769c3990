// The grid editor view of a document line on the program grid, offscreen.
#include "documents/windows/GrelhasBandedView.h"
#include "CompanyUserFixture.h"
#include "core/common/engine/FibDataSets.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QTableView>
#include <QTest>

using namespace kv;
using namespace kv::ui;

namespace {

const char* kScript =
    "INSERT INTO TAB_GRELHAS (ID, CODIGO, DESIGNACAO) VALUES (1, 'COR', 'Cores');\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (1, 'COR', 'AZ', 'Azul', "
    "1);\n"
    "INSERT INTO TAB_GRELHAS_LINHAS (ID, CODIGO, MEDIDA, DESIGNACAO, ORDEM) VALUES (2, 'COR', 'VM', "
    "'Vermelho escuro', 2);\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, TEM_GRELHAS, GRELHAS_MEDIDA_HOR) VALUES ('L', 'Casaco', 1, 'COR');\n";

struct GrelhasViewTest : CompanyUserFixture {
    QObject owner;
    FibDataSet* artigos = nullptr;
    FibDataSet* medidas = nullptr;
    MemTable* mem = nullptr;

    void SetUp() override {
        openCompany(QString::fromLatin1(kScript), 1, QStringLiteral("ACEDE = 1"));
        // The datasets are created with owner as their parent, so the tests keep plain pointers to
        // them and delete none.
        artigos = NewFIBDataSet(&owner, dm->WorkDatabase());
        artigos->setSelectSql(QStringLiteral("SELECT * FROM ARTIGOS WHERE CODIGO = 'L'"));
        artigos->open();
        medidas = NewFIBDataSet(&owner, dm->WorkDatabase());
        // Only the statement is set: this dataset goes to SetTables still closed, unlike artigos.
        // ORDEM puts Azul before Vermelho escuro.
        medidas->setSelectSql(QStringLiteral("SELECT * FROM TAB_GRELHAS_LINHAS ORDER BY ORDEM"));
        mem = new MemTable(&owner);
        for (const char* f : {"CODIGO", "REFERENCIA", "HOR", "VER"})
            mem->addField(QString::fromLatin1(f), FieldType::String, 40);
        for (const char* f : {"LINHA", "ORDEM"}) mem->addField(QString::fromLatin1(f), FieldType::Integer);
        mem->addField(QStringLiteral("QTD"), FieldType::Float);
        mem->open();
    }

    // Posts three cells per colour, S, M and XL, with quantity 0. ORDEM runs on across the
    // colours, so with AZ and VM the first takes 0 to 2 and the second 3 to 5; the reference joins
    // article, colour and size, as in LAZS.
    void cells(const QStringList& cores, int linha) {
        int ordem = 0;
        for (const QString& cor : cores)
            for (const char* t : {"S", "M", "XL"}) {
                mem->append();
                mem->setValue("CODIGO", QStringLiteral("L"));
                mem->setValue("HOR", cor);
                mem->setValue("VER", QString::fromLatin1(t));
                mem->setValue("REFERENCIA", QStringLiteral("L") + cor + QString::fromLatin1(t));
                mem->setValue("LINHA", linha);
                mem->setValue("ORDEM", ordem++);
                mem->setValue("QTD", 0.0);
                mem->post();
            }
    }

    // Reads the captions from the model in column order, so a test compares names and positions at
    // once.
    static QStringList headers(TDBGrid& grid) {
        QStringList out;
        QAbstractItemModel* m = grid.view()->model();
        for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
        return out;
    }
};

} // namespace

// Six cells become two rows: columns 0 and 1 name the colour, 2 to 4 hold the sizes and 5 the
// row's total.
TEST_F(GrelhasViewTest, ColoursBySizesWithTotalsAndTheTypedCellInTheSums) {
    cells({"AZ", "VM"}, 1);
    TGrelhasBandedView view(*dm);
    view.SetTables(mem, artigos, medidas, nullptr);
    view.Load(QStringLiteral("L"), 1, -1, false);
    TDBGrid& g = *view.Grid();
    EXPECT_EQ(headers(g), QStringList({"Cor", "Nome", "S", "M", "XL", "Total"}));
    EXPECT_EQ(g.bandCaption(TGrelhas::kCor), QStringLiteral("Cores"));
    // SizeField counts from 0, so 2 is XL; the footer check further down uses 1 for M.
    EXPECT_EQ(g.bandCaption(view.SizeField(2)), QStringLiteral("Tamanhos"));
    EXPECT_EQ(g.bandCaption(TGrelhas::kTotal), QStringLiteral("Totais"));
    QAbstractItemModel* m = g.view()->model();
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("Vermelho escuro"));
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 5)) & Qt::ItemIsEditable);

    // Row 1, column 3 is VM in size M. The sums below depend on this edit, so a refusal ends the
    // test here.
    ASSERT_TRUE(m->flags(m->index(1, 3)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(m->index(1, 3), 2));
    // The typed 2 appears in its row's total, in the grand total and in the footers of M and
    // Total, while the AZ row stays at 0.
    EXPECT_EQ(m->index(1, 5).data().toInt(), 2);
    EXPECT_EQ(m->index(0, 5).data().toInt(), 0);
    EXPECT_EQ(view.TotalGeral(), 2);
    EXPECT_EQ(g.footerText(TGrelhas::kTotal), QStringLiteral("2"));
    EXPECT_EQ(g.footerText(view.SizeField(1)), QStringLiteral("2"));

    // A double click on a size cell names the colour and the size.
    QString chosen;
    view.NotifyEvent = [&](TGrelhasBandedView& v) {
        chosen = v.FocusedRowCaption() + v.FocusedCellCaption();
    };
    g.resize(500, 200);
    g.show();
    QApplication::processEvents();
    // The two caption calls take no index, so the cell is made current before the signal is
    // emitted by hand.
    g.view()->setCurrentIndex(m->index(1, 4));
    emit g.view()->doubleClicked(m->index(1, 4));
    EXPECT_EQ(chosen, QStringLiteral("VMXL"));
    // Emptied first, or the VMXL of the previous click would still be there when the name column
    // is tried.
    chosen.clear();
    emit g.view()->doubleClicked(m->index(1, 1));
    EXPECT_TRUE(chosen.isEmpty());

    // Read only: no cell edits.
    view.Load(QStringLiteral("L"), 1, -1, true);
    // The model pointer was taken before this second Load, so the check also needs the grid to
    // have kept the same model.
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
}

// With one colour the row totals repeat what the size columns show, yet the column has to stay.
TEST_F(GrelhasViewTest, ASingleColourKeepsItsTotalColumn) {
    cells({"AZ"}, 1);
    TGrelhasBandedView view(*dm);
    view.SetTables(mem, artigos, medidas, nullptr);
    view.Load(QStringLiteral("L"), 1, -1, false);
    EXPECT_EQ(headers(*view.Grid()), QStringList({"Cor", "Nome", "S", "M", "XL", "Total"}));
    EXPECT_EQ(view.RowCount(), 1);
}

// The grid is on screen when the view is cleared, so it may read its dataset at that moment. Clear
// must leave the grid with no dataset, and a later Load must bind it again with its one row.
TEST_F(GrelhasViewTest, EmptiedWhileShownTheGridLetsGoFirst) {
    cells({"AZ"}, 1);
    TGrelhasBandedView view(*dm);
    view.SetTables(mem, artigos, medidas, nullptr);
    view.Load(QStringLiteral("L"), 1, -1, false);
    view.Grid()->resize(400, 150);
    view.Grid()->show();
    QApplication::processEvents();
    ASSERT_NO_THROW(view.Clear());
    EXPECT_EQ(view.Grid()->dataSet(), nullptr);
    view.Load(QStringLiteral("L"), 1, -1, false);
    EXPECT_EQ(view.Grid()->view()->model()->rowCount(), 1);
}

TEST_F(GrelhasViewTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    cells({"AZ", "VM"}, 1);
    TGrelhasBandedView view(*dm);
    view.SetTables(mem, artigos, medidas, nullptr);
    view.Load(QStringLiteral("L"), 1, -1, false);
    QAbstractItemModel* m = view.Grid()->view()->model();
    // Quantities 3 for AZ in S and 2 for VM in M, so that the picture has totals to show.
    m->setData(m->index(0, 2), 3);
    m->setData(m->index(1, 3), 2);
    view.Grid()->resize(480, 200);
    view.Grid()->show();
    QApplication::processEvents();
    EXPECT_TRUE(view.Grid()->grab().save(out + "/grelhas-view.png"));
}
