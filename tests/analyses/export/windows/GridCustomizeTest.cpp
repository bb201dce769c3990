/*
 * Drives the column chooser and the auto-fit functions on a real grid over a small memory table. A
 * chooser test calls Fill first, which ties the form to the grid and loads its list, then acts on
 * the form's items, menu, combo or boxes and reads the outcome from the grid, because changes go
 * there at once with no accept step. The auto-fit test uses no form, but its grid must be shown
 * and events processed before widths are read, since they come from the layout.
 */
#include "analyses/export/windows/GridCustomizeForm.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ui;

namespace {

// A grid of five 100-pixel columns; ID is hidden from customisation.
struct Grid {
    // The table is declared before the grid so that the grid, which points to it, is destroyed
    // first.
    MemTable t;
    TDBGrid grid;
    Grid() {
        for (const char* f : {"ID", "NOME", "VALOR", "DATA", "OBS"}) t.addField(f, FieldType::String, 20);
        t.open();
        t.append();
        t.setValue("NOME", "Ponte");
        t.post();
        grid.setDataSet(&t);
        // Five columns of 100 pixels make a natural width of 500, the figure the auto-fit test
        // works around.
        for (const char* f : {"ID", "NOME", "VALOR", "DATA", "OBS"}) grid.setColumnWidth(f, 100);
        grid.setColumnCustomizable("ID", false);
    }
    // Gives field names and includes ID, so the expected orders start with ID although the chooser
    // does not list it.
    QStringList order() const { return grid.columnsInViewOrder(); }
};

// Reads the captions shown in the first column, not the field names. After a rename the list says
// "Valor (€)" where order() still says VALOR.
QStringList listed(const TcxGridCustomizeForm& form) {
    QStringList out;
    for (int i = 0; i < form.list()->topLevelItemCount(); ++i) out << form.list()->topLevelItem(i)->text(0);
    return out;
}

void focusRow(TcxGridCustomizeForm& form, int row) {
    form.list()->setCurrentItem(form.list()->topLevelItem(row));
}

} // namespace

TEST(ColumnChooser, ChangesReachTheGridAtOnceAndTheLayoutKeepsThem) {
    Grid g;
    TcxGridCustomizeForm form;
    form.Fill(&g.grid);
    EXPECT_EQ(form.windowTitle(), "Personalização de Colunas");
    EXPECT_EQ(listed(form), (QStringList{"NOME", "VALOR", "DATA", "OBS"}));

    QTreeWidgetItem* valor = form.list()->topLevelItem(1);
    valor->setText(TcxGridCustomizeForm::ColCaption, "Valor (€)");
    EXPECT_EQ(g.grid.columnCaption("VALOR"), "Valor (€)");
    valor->setData(TcxGridCustomizeForm::ColWidth, Qt::EditRole, 140);
    EXPECT_EQ(g.grid.columnWidth("VALOR"), 140);
    valor->setData(TcxGridCustomizeForm::ColWidth, Qt::EditRole, "largo"); // not a width: put back
    EXPECT_EQ(g.grid.columnWidth("VALOR"), 140);
    EXPECT_EQ(valor->data(TcxGridCustomizeForm::ColWidth, Qt::EditRole).toInt(), 140);
    form.list()->topLevelItem(3)->setCheckState(TcxGridCustomizeForm::ColVisible, Qt::Unchecked);
    EXPECT_FALSE(g.grid.isColumnVisible("OBS"));

    // "Mover para baixo": NOME goes after VALOR and keeps the focus.
    focusRow(form, 0);
    // Rows of the list and positions in the grid differ by one here, since the unlisted ID keeps
    // the first position. Moving row 0 down must swap NOME with VALOR and leave ID in front.
    form.MoveDown();
    EXPECT_EQ(listed(form), (QStringList{"Valor (€)", "NOME", "DATA", "OBS"}));
    EXPECT_EQ(g.order(), (QStringList{"ID", "VALOR", "NOME", "DATA", "OBS"}));
    EXPECT_EQ(form.list()->currentItem()->text(0), "NOME");
    // "Mover para cima" on DATA.
    focusRow(form, 2);
    form.MoveUp();
    EXPECT_EQ(g.order(), (QStringList{"ID", "VALOR", "DATA", "NOME", "OBS"}));

    // A fresh grid given the saved layout shows the same.
    TMyIniFile ini;
    g.grid.SaveLayout(ini, "Vista");
    // The second grid starts with plain captions, widths of 100 and all columns visible, so what
    // matches below can come only from the saved layout.
    Grid other;
    other.grid.RestoreLayout(ini, "Vista");
    EXPECT_EQ(other.order(), (QStringList{"ID", "VALOR", "DATA", "NOME", "OBS"}));
    EXPECT_EQ(other.grid.columnCaption("VALOR"), "Valor (€)");
    EXPECT_EQ(other.grid.columnWidth("VALOR"), 140);
    EXPECT_FALSE(other.grid.isColumnVisible("OBS"));
    EXPECT_TRUE(other.grid.isColumnVisible("NOME"));
}

TEST(ColumnChooser, EndsOfTheListAndMarkAll) {
    Grid g;
    TcxGridCustomizeForm form;
    form.Fill(&g.grid);
    const QStringList before = g.order();
    focusRow(form, 3);
    form.MoveDown(); // the last row stays
    focusRow(form, 0);
    form.MoveUp(); // so does the first
    EXPECT_EQ(g.order(), before);
    EXPECT_EQ(listed(form), (QStringList{"NOME", "VALOR", "DATA", "OBS"}));

    // A fatal check, because entries 0 and 1 are used by index right after it.
    ASSERT_EQ(form.visibleMenu()->actions().size(), 2);
    EXPECT_EQ(form.visibleMenu()->actions()[1]->text(), "Desmarcar Todos");
    form.visibleMenu()->actions()[1]->trigger();
    for (const char* f : {"NOME", "VALOR", "DATA", "OBS"}) EXPECT_FALSE(g.grid.isColumnVisible(f)) << f;
    EXPECT_TRUE(g.grid.isColumnVisible("ID")); // not listed, not touched
    form.visibleMenu()->actions()[0]->trigger();
    for (const char* f : {"NOME", "VALOR", "DATA", "OBS"}) EXPECT_TRUE(g.grid.isColumnVisible(f)) << f;
}

TEST(ColumnChooser, PreviewColumnAndAutoSwitches) {
    Grid g;
    g.grid.setPreviewColumn("OBS");
    TcxGridCustomizeForm form;
    form.Fill(&g.grid);
    // Every listed column, then the preview column once more, chosen.
    ASSERT_EQ(form.previewCombo()->count(), 5);
    EXPECT_EQ(form.previewCombo()->currentIndex(), 4);
    EXPECT_EQ(form.previewCombo()->currentText(), "OBS");
    // Qt sends activated when a user picks an entry, not when code sets the index, so the test
    // emits it itself. Index 1 is VALOR.
    form.previewCombo()->activated(1);
    EXPECT_EQ(g.grid.previewColumn(), "VALOR");
    form.ClearPreview();
    EXPECT_TRUE(g.grid.previewColumn().isEmpty());
    // Index -1 is a combo box with nothing chosen: clearing must empty the form's choice as well
    // as the grid's.
    EXPECT_EQ(form.previewCombo()->currentIndex(), -1);

    form.autoWidthBox()->setChecked(true);
    EXPECT_TRUE(g.grid.columnAutoWidth());
    form.autoHeightBox()->setChecked(true);
    EXPECT_TRUE(g.grid.cellAutoHeight());
    // A second Fill reads the switches back from the grid, so the boxes must show what was just
    // set.
    form.Fill(&g.grid);
    EXPECT_TRUE(form.autoWidthBox()->isChecked());
    EXPECT_TRUE(form.autoHeightBox()->isChecked());
}

TEST(AutoFit, AutoWidthExactlyWhenTheColumnsFit) {
    Grid g;
    // 300 pixels cannot hold columns of 500, so the first fit must leave auto width off and the
    // widths alone.
    g.grid.resize(300, 200);
    g.grid.show();
    QApplication::processEvents();
    ASSERT_EQ(g.grid.columnsNaturalWidth(), 500);
    AutoFitTableViewColumns(&g.grid);
    EXPECT_FALSE(g.grid.columnAutoWidth());
    EXPECT_EQ(g.grid.view()->horizontalHeader()->sectionSize(1), 100);

    // Widened to exactly the columns' width: stretched to fill, and the columns keep
    // their own widths for the next fit.
    const int frame = g.grid.width() - g.grid.clientWidth();
    g.grid.resize(500 + frame, 200);
    QApplication::processEvents();
    ASSERT_EQ(g.grid.clientWidth(), 500);
    AutoFitBandedViewColumns(&g.grid);
    EXPECT_TRUE(g.grid.columnAutoWidth());
    // Stretched to 800 the sections add up to the client width, while the natural width stays 500.
    // If stretching overwrote it, the next fit would compare with 800 and the columns could not
    // shrink back.
    g.grid.resize(800 + frame, 200);
    QApplication::processEvents();
    int total = 0;
    for (int c = 0; c < 5; ++c) total += g.grid.view()->horizontalHeader()->sectionSize(c);
    EXPECT_EQ(total, g.grid.clientWidth());
    EXPECT_EQ(g.grid.columnsNaturalWidth(), 500);

    // One pixel short of 500 is the other side of the limit: auto width goes off and the sections
    // return to their own 100.
    g.grid.resize(499 + frame, 200);
    QApplication::processEvents();
    AutoFitTableViewColumns(&g.grid);
    EXPECT_FALSE(g.grid.columnAutoWidth());
    EXPECT_EQ(g.grid.view()->horizontalHeader()->sectionSize(2), 100);

    AutoFitTableViewColumns(nullptr); // nothing happens
}

TEST(ColumnChooser, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    Grid g;
    g.grid.setColumnCaption("VALOR", "VALOR TOTAL (€)");
    g.grid.setColumnVisible("DATA", false);
    TcxGridCustomizeForm form;
    form.Fill(&g.grid);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.grab().save(out + "/column-chooser.png"));
}
