// The spreadsheet tool offscreen: the command and its right, the file commands, the
// insert and delete dialog, the print area, the cell-text box and what the ribbon shows.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/spreadsheet/engine/SheetFiles.h"
#include "output/spreadsheet/windows/SheetGrid.h"
#include "output/spreadsheet/windows/SheetModifyDialog.h"
#include "output/spreadsheet/windows/SpreadSheetMainForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/ui/CellFormatDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

namespace {

// Drives the spreadsheet window through its actions, as a user would, and checks the workbook
// behind it, the captions and the messages shown. SetUp opens a company with full rights to the
// window and runs Execute; the tests then write with type, move with select and read with sheet.
// File choice and preview go through replaceable hooks on the form, modal dialogs are answered by
// handlers set before the action that opens them, and message boxes take the fixture's answer and
// leave their words in texts and kinds.
struct SpreadSheetFormTest : CompanyUserFixture {
    QTemporaryDir dir;
    std::unique_ptr<TSpreadSheetMainForm> form;

    void SetUp() override {
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(QString(), TSpreadSheetMainForm::kMenuId, kAllRights));
        form = std::make_unique<TSpreadSheetMainForm>(*dm);
        form->resize(1100, 700);
        // Execute and the events after it come before each test body, so the sheet and the ribbon
        // are ready when the first action is triggered.
        form->Execute();
        QApplication::processEvents();
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The form was built on the fixture's dm and is destroyed before the base TearDown.
        form.reset();
        CompanyUserFixture::TearDown();
    }
    // Gives a reference into the form's book, so call it again after an action that adds, removes
    // or replaces sheets instead of keeping the result.
    const Sheet& sheet(int i = 0) { return form->Book().sheets[i]; }
    // Left-out ends mean a single cell: select(4, 4) is E5, while select(0, 0, 2, 1) is A1:B3.
    // Events run afterwards so that the ribbon and the text boxes follow the new selection.
    void select(int row, int column, int bottom = -1, int right = -1) {
        form->SpreadBook->SelectRange({row, column, bottom < 0 ? row : bottom, right < 0 ? column : right});
        QApplication::processEvents();
    }
    // Writes through the editor on the active sheet, past the grid and the cell-text box, and so
    // refreshes the grid itself.
    void type(int row, int column, const QString& text) {
        form->Editor().setText(form->ActiveSheet(), row, column, text);
        form->SpreadBook->Refresh();
    }
    QString path(const char* name) { return dir.filePath(QLatin1String(name)); }
    // Shows the widget before grabbing it and writes a file only when KV_SCREENSHOT_DIR is set.
    static void screenshotOf(QWidget* w, const QString& name) {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty()) return;
        w->show();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(SpreadSheetFormTest, TheCommandOpensTheTabOnlyWithItsRight) {
    TMainForm main(*dm);
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("FolhaCalculo"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->rightId, TSpreadSheetMainForm::kMenuId);
    main.show();
    // A right to print alone is not enough to open the window. The check below accepts both no
    // window and a hidden one.
    grant(QStringLiteral("IMPRIME = 1"));
    main.RunCommand(*command, QString());
    auto* janela = qobject_cast<TSpreadSheetMainForm*>(RegisteredWindow(QStringLiteral("TSpreadSheetMainForm")));
    EXPECT_FALSE(janela && janela->isVisible());
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Opção não autorizada!"))) << shown();
    grant(kAllRights);
    main.RunCommand(*command, QString());
    // Looked up again, since the first call may have found no window.
    janela = qobject_cast<TSpreadSheetMainForm*>(RegisteredWindow(QStringLiteral("TSpreadSheetMainForm")));
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->SheetTabs->tabText(0), QStringLiteral("Folha1"));
    // A new book has no file name, so nothing follows the dash; once saved or opened, the path
    // stands there.
    EXPECT_EQ(janela->windowTitle(), QString::fromUtf8("Folha de Cálculo - "));
}

TEST_F(SpreadSheetFormTest, SaveAsksANameOnlyAfterAChangeAndOpenKeepsWhatWasShownOnABadFile) {
    int perguntas = 0;
    const QString destino = path("contas.xlsx");
    // Stands in for the file dialog and counts how often a name is asked for.
    form->ChooseSaveFile = [&] {
        ++perguntas;
        return destino;
    };
    // An untouched book is not saved at all: no question and no file.
    form->actGuardar->trigger();
    EXPECT_EQ(perguntas, 0);
    EXPECT_FALSE(QFileInfo::exists(destino));

    type(0, 0, QStringLiteral("42"));
    form->actGuardar->trigger();
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(QFileInfo::exists(destino));
    // Saving leaves a second file beside the workbook, with the same base name and the ending
    // .xli.
    EXPECT_TRUE(QFileInfo::exists(path("contas.xli")));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Folha de Cálculo - ") + destino);
    EXPECT_FALSE(form->IsModified());

    QFile texto(path("notas.xlsx"));
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    // The ending is that of a workbook but the content is plain text, so the refusal has to come
    // from reading the file.
    texto.write("isto não é um livro");
    texto.close();
    form->ChooseOpenFile = [&] { return texto.fileName(); };
    form->actAbrir->trigger();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Ficheiro inválido: ") + texto.fileName()});
    // The failed opening must leave the book and the title alone; a form emptied before reading
    // would lose the 42.
    EXPECT_EQ(sheet().cell(0, 0), SheetCell(42.0));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Folha de Cálculo - ") + destino);

    // The saved workbook opens again with its name.
    form->NewSheet(QString());
    form->ChooseOpenFile = [&] { return destino; };
    form->actAbrir->trigger();
    EXPECT_EQ(sheet().cell(0, 0), SheetCell(42.0));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Folha de Cálculo - ") + destino);
    EXPECT_FALSE(form->IsModified());
}

TEST_F(SpreadSheetFormTest, TheModifyDialogShowsTheCaptionsOfItsModeAndCancelsOnEscape) {
    struct Caso {
        TSheetModifyDialog::Mode mode;
        QStringList captions;
    };
    for (const Caso& c :
         {Caso{TSheetModifyDialog::Insert,
               {"Inserir", "Deslocar células para a direita", "Deslocar células para baixo", "Linha completa",
                "Coluna completa"}},
          Caso{TSheetModifyDialog::Delete,
               {"Eliminar", "Deslocar células para a esquerda", "Deslocar células para cima", "Linha completa",
                "Coluna completa"}}}) {
        TSheetModifyDialog d(c.mode, form.get());
        EXPECT_EQ(d.windowTitle(), c.captions[0]);
        EXPECT_EQ(d.findChild<QGroupBox*>()->title(), c.captions[0]);
        const auto options = d.findChildren<QRadioButton*>();
        ASSERT_EQ(options.size(), 4);
        // The captions list starts with the title, so option i is at i + 1.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(options[i]->text(), c.captions[i + 1]);
        EXPECT_TRUE(options[0]->isChecked());
        QStringList buttons;
        for (QPushButton* b : d.findChildren<QPushButton*>()) buttons << b->text();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ok"), QStringLiteral("Cancelar")}));
    }

    // "Linha completa" inserts a row; Escape leaves the sheet as it was.
    type(0, 0, QStringLiteral("cima"));
    type(1, 0, QStringLiteral("baixo"));
    select(1, 0);
    // The handler is set before the trigger because the action blocks while the dialog is open.
    // Button 2, counted from zero, is "Linha completa".
    kvtest::onModal<TSheetModifyDialog>([](TSheetModifyDialog* d) {
        d->findChildren<QRadioButton*>()[2]->setChecked(true);
        d->accept();
    });
    form->actInserirCelulas->trigger();
    EXPECT_EQ(sheet().cell(1, 0), SheetCell());
    // The new row went in at the selected row 2, so "baixo" moved from A2 to A3 and left A2 empty.
    EXPECT_EQ(sheet().cell(2, 0), SheetCell(QStringLiteral("baixo")));
    // With the selection still on A2, an accepted deletion would have disturbed "baixo" in A3;
    // Escape keeps it there.
    kvtest::onModal<TSheetModifyDialog>([](TSheetModifyDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    form->actEliminarCelulas->trigger();
    EXPECT_EQ(sheet().cell(2, 0), SheetCell(QStringLiteral("baixo")));
}

TEST_F(SpreadSheetFormTest, DeletingASheetAsksFirstAndNoKeepsIt) {
    form->actInserirFolha->trigger();
    ASSERT_EQ(form->Book().sheets.size(), 2);
    EXPECT_EQ(form->SheetTabs->tabText(1), QStringLiteral("Folha2"));
    // Set before the trigger: the message box is answered at once with this value.
    answer = kv::AnswerNo;
    form->actEliminarFolha->trigger();
    // The exact list also shows that inserting the sheet raised no message.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar esta folha?")});
    EXPECT_EQ(form->Book().sheets.size(), 2);
    answer = kv::AnswerYes;
    form->actEliminarFolha->trigger();
    EXPECT_EQ(form->Book().sheets.size(), 1);
    EXPECT_EQ(form->SheetTabs->count(), 1);
}

TEST_F(SpreadSheetFormTest, ASingleCellPrintAreaAsksAndThePreviewHasLetterPages) {
    select(0, 0, 2, 1);
    form->actDefinirArea->trigger();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(sheet().printArea, (CellRange{0, 0, 2, 1}));

    // E5 alone. Cancel has to keep the earlier A1:B3, and OK replaces it with the single cell.
    select(4, 4);
    answer = kv::AnswerCancel;
    form->actDefinirArea->trigger();
    // An assertion and not an expectation, because texts[0] is read next and needs a message to be
    // there.
    ASSERT_EQ(kinds, QList<MessageKind>{MessageKind::Warning});
    EXPECT_EQ(texts[0], QString::fromUtf8("Seleccionou uma única célula como área de impressão.\r\n\r\nSe estiver "
                                          "correcto, clique em OK.\r\ncaso contrário, clique em Cancelar e "
                                          "defina a área de impressão novamente."));
    EXPECT_EQ(sheet().printArea, (CellRange{0, 0, 2, 1}));
    answer = kv::AnswerOk;
    form->actDefinirArea->trigger();
    EXPECT_EQ(sheet().printArea, (CellRange{4, 4, 4, 4}));

    int paginas = 0;
    PageSetup pagina;
    // Takes the place of the preview window: it gets the book and the index of the sheet, which is
    // enough to read the page set-up that would be shown.
    form->ShowPreview = [&](const Workbook& book, int s) {
        ++paginas;
        pagina = book.sheets[s].page;
    };
    form->actPreVisualizar->trigger();
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(pagina.paperSize, 1); // Letter
    // Margins are in millimetres: 12.7 is half an inch and 6.35 a quarter.
    EXPECT_DOUBLE_EQ(pagina.marginLeft, 12.7);
    EXPECT_DOUBLE_EQ(pagina.marginHeader, 6.35);
}

TEST_F(SpreadSheetFormTest, TheTextBoxStoresTheTextAndEnterMakesTheFormula) {
    select(0, 0);
    form->edtTexto->setFocus();
    QTest::keyClicks(form->edtTexto, QStringLiteral("=1+1"));
    // Each key goes to the cell at once, but as plain text: a half-typed formula is not read, so
    // no error can come up while typing.
    EXPECT_EQ(sheet().cell(0, 0), SheetCell(QStringLiteral("=1+1")));
    EXPECT_TRUE(sheet().formula(0, 0).isEmpty());
    // Cut, copy and paste are left alone while the box has the focus.
    EXPECT_FALSE(form->actCopiar->isEnabled());
    // Return turns the stored text into a formula, whose value is 2, and hands the focus back to
    // the grid.
    QTest::keyClick(form->edtTexto, Qt::Key_Return);
    EXPECT_FALSE(sheet().formula(0, 0).isEmpty());
    EXPECT_EQ(sheet().cell(0, 0), SheetCell(2.0));
    // Offscreen there may be no focus widget at all, which is accepted too.
    EXPECT_TRUE(form->SpreadBook->hasFocus() || QApplication::focusWidget() == nullptr);
    // The box keeps showing the formula while the cell holds its result.
    EXPECT_EQ(form->edtTexto->text(), QStringLiteral("=1+1"));
    // One step, undone at once.
    form->actDesfazer->trigger();
    EXPECT_EQ(sheet().cell(0, 0), SheetCell());
}

TEST_F(SpreadSheetFormTest, TheRibbonFollowsTheSelectionAndTheOptions) {
    type(0, 0, QStringLiteral("negrito"));
    select(0, 0);
    form->actNegrito->trigger();
    // The button shows the state of the selected cell, so it goes up on plain B2 and down again on
    // A1.
    select(1, 1);
    EXPECT_FALSE(form->actNegrito->isChecked());
    select(0, 0);
    EXPECT_TRUE(form->actNegrito->isChecked());
    // A cell holds the number of a style; the book turns that number into the style itself.
    EXPECT_TRUE(form->Book().style(sheet().style(0, 0)).bold);

    form->actGrelha->trigger();
    // The choice is kept in the sheet's own view settings as well as applied to the grid.
    EXPECT_FALSE(sheet().view.showGrid);
    EXPECT_FALSE(form->SpreadBook->showGrid());

    // Manual recalculation waits for F9; turning automatic on again recalculates at once.
    type(0, 1, QStringLiteral("1"));
    type(0, 2, QStringLiteral("=B1*10"));
    form->actRecalculoAutomatico->trigger();
    ASSERT_FALSE(form->Book().autoRecalc);
    // C1 holds 1 * 10 = 10 and stays there while B1 becomes 2, until recalculation gives 20. With
    // B1 at 3, switching automatic on gives 30 without F9.
    type(0, 1, QStringLiteral("2"));
    EXPECT_EQ(sheet().cell(0, 2), SheetCell(10.0));
    EXPECT_EQ(form->actRecalcular->shortcut(), QKeySequence(Qt::Key_F9));
    form->actRecalcular->trigger();
    EXPECT_EQ(sheet().cell(0, 2), SheetCell(20.0));
    type(0, 1, QStringLiteral("3"));
    form->actRecalculoAutomatico->trigger();
    EXPECT_EQ(sheet().cell(0, 2), SheetCell(30.0));

    select(1, 2, 2, 3);
    // Rows 1 to 2 and columns 2 to 3 counted from zero are C2:D3; with numbered columns the same
    // range reads row first, R2C3:R3C4.
    EXPECT_EQ(form->edtReferencia->text(), QStringLiteral("C2:D3"));
    form->actNumerosColunas->trigger();
    EXPECT_EQ(form->edtReferencia->text(), QStringLiteral("R2C3:R3C4"));
}

// "Formatar Células...": the number format, the lines, the alignment and the fill of the
// selection, in one step, shown by the grid and the cell-text box in the sheet's form.
TEST_F(SpreadSheetFormTest, FormatCellsSetsNumbersLinesAlignmentAndFill) {
    // Numbers are typed with a decimal comma, so this is 1234.5, and A2 below becomes 1234.5 * 2.5
    // = 3086.25.
    type(0, 0, QStringLiteral("1234,5"));
    type(0, 1, QStringLiteral("0,125"));
    type(1, 0, QStringLiteral("=A1*2,5"));
    select(0, 0, 1, 0);
    kvtest::onModal<ui::TCellFormatDialog>([&](ui::TCellFormatDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Formatar Células"));
        QStringList paginas;
        for (int i = 0; i < d->Paginas->count(); ++i) paginas << d->Paginas->tabText(i);
        EXPECT_EQ(paginas, (QStringList{QStringLiteral("Número"), QStringLiteral("Alinhamento"),
                                        QStringLiteral("Tipo de Letra"), QStringLiteral("Limites"),
                                        QStringLiteral("Preenchimento")}));
        d->cbCategoria->setCurrentIndex(int(NumberCategory::Currency));
        // A combo box emits activated for a user's choice but not for setCurrentIndex, so the
        // signal is sent by hand for the dialog to react.
        emit d->cbCategoria->activated(int(NumberCategory::Currency));
        d->edCasas->setValue(2);
        // The sample uses the selected cell's value, 1234.5, with the two decimals just set.
        EXPECT_EQ(d->lblExemplo->text(), QStringLiteral("1.234,50 €"));
        d->cbHorizontal->setCurrentIndex(int(HAlign::Right));
        emit d->cbHorizontal->activated(int(HAlign::Right));
        // The outline comes first and the double line second, so the bottom edge ends up double
        // while the other edges stay thin.
        d->btnContorno->click();
        d->cbLinhas[3]->setCurrentIndex(4); // a double line below
        d->SetFillColor(QColor(255, 255, 204));
        screenshotOf(d, QStringLiteral("formatar-celulas"));
        d->Paginas->setCurrentIndex(3);
        screenshotOf(d, QStringLiteral("formatar-celulas-limites"));
        d->accept();
    });
    form->actFormatarCelulas->trigger();
    const CellStyle& a1 = form->Book().style(sheet().style(0, 0));
    EXPECT_EQ(a1.numberFormat, QStringLiteral("#,##0.00 €"));
    EXPECT_EQ(a1.align, HAlign::Right);
    // The colour is stored with alpha on top: 255, 255, 204 becomes FF FF FF CC.
    EXPECT_EQ(a1.fill, 0xFFFFFFCCu);
    // Lines are kept as the left and top of cells. The right edge of A1:A2 is therefore the left
    // of column B, and its bottom edge the top of A3, both outside the selection.
    EXPECT_EQ(a1.left, LineStyle::Thin);
    EXPECT_EQ(a1.top, LineStyle::Thin);
    EXPECT_EQ(form->Book().style(sheet().style(1, 1)).left, LineStyle::Thin) << "the right edge";
    EXPECT_EQ(form->Book().style(sheet().style(2, 0)).top, LineStyle::Double) << "the bottom edge";
    EXPECT_EQ(form->Book().style(sheet().style(1, 0)).top, LineStyle::None) << "no line between the cells";
    // B1 was not selected and must not take the new format.
    EXPECT_EQ(form->Book().style(sheet().style(0, 1)).numberFormat, QStringLiteral("General"));
    // The grid shows the values in their format; the formula keeps the sheet's form.
    QAbstractItemModel* m = form->SpreadBook->model();
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("1.234,50 €"));
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("3.086,25 €"));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
              int(Qt::AlignRight));
    select(1, 0);
    EXPECT_EQ(form->edtTexto->text(), QStringLiteral("=A1*2,5"));
    // A percentage with one decimal, on another cell; then the whole change is one step.
    select(0, 1);
    kvtest::onModal<ui::TCellFormatDialog>([&](ui::TCellFormatDialog* d) {
        // The lines between cells need at least two cells, and the selection is now B1 alone.
        EXPECT_FALSE(d->cbLinhas[4]->isEnabled()) << "one cell has no lines between cells";
        d->cbCategoria->setCurrentIndex(int(NumberCategory::Percent));
        emit d->cbCategoria->activated(int(NumberCategory::Percent));
        d->edCasas->setValue(1);
        d->accept();
    });
    form->actFormatarCelulas->trigger();
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("12,5%"));
    // One undo takes back the whole dialog, so 12,5% is shown as 0,125 again; the value itself was
    // never touched.
    form->actDesfazer->trigger();
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("0,125"));
    // Cancelled, nothing changes.
    kvtest::onModal<ui::TCellFormatDialog>([&](ui::TCellFormatDialog* d) {
        d->cbCategoria->setCurrentIndex(int(NumberCategory::Date));
        emit d->cbCategoria->activated(int(NumberCategory::Date));
        // The date category was already chosen in the dialog, so this shows that nothing reaches
        // the cell before accept.
        d->reject();
    });
    form->actFormatarCelulas->trigger();
    EXPECT_EQ(form->Book().style(sheet().style(0, 1)).numberFormat, QStringLiteral("General"));
}

TEST_F(SpreadSheetFormTest, Screenshot) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    // Without a target folder there is nothing to check, so the test is reported as skipped and
    // not as passed.
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    const char* linhas[][3] = {{"Material", "Qtd", "Valor"}, {"Cimento", "12", "8,5"}, {"Areia", "30", "2,25"},
                               {"Tijolo", "400", "0,32"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) type(r, c, QString::fromUtf8(linhas[r][c]));
    // One arg call fills both %1 markers: r = 1 gives =B2*C2, that is 12 * 8,5 = 102 for the first
    // material.
    for (int r = 1; r < 4; ++r) type(r, 3, QStringLiteral("=B%1*C%1").arg(r + 1));
    type(0, 3, QStringLiteral("Total"));
    select(1, 3, 3, 3);
    form->Summary(0);
    select(0, 0, 0, 3);
    form->actNegrito->trigger();
    form->Borders(8);
    // Moves the selection off the formatted cells, so that its highlight does not cover them in
    // the picture.
    select(4, 3);
    form->resize(1366, 768);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/folha-calculo.png")));
}

} // namespace
