// The spreadsheet tool: its workbook, the document operations, the cell-text box and
// what the ribbon shows of the selection. The commands and their places are in
// SpreadSheetMainForm_Ribbon.cpp.
#include "output/spreadsheet/windows/SpreadSheetMainForm.h"

#include "output/spreadsheet/engine/SheetFiles.h"
#include "output/spreadsheet/windows/SheetGrid.h"
#include "output/spreadsheet/windows/SheetModifyDialog.h"
#include "output/spreadsheet/windows/SheetPrinter.h"
#include "platform/data/Messages.h"
#include "platform/ui/CellFormatDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

using kv::CellRange;

namespace sheet_form_int {

// "Aviso" with "OK" and "Cancelar"; an installed message sink answers in its place.
bool warningOkCancel(QWidget* parent, const QString& text) {
    // With a sink installed no box opens, and an answer other than AnswerOk counts as a cancel.
    if (const kv::MessageSink& sink = kv::currentMessageSink())
        return sink(kv::MessageKind::Warning, QStringLiteral("Aviso"), text) == kv::AnswerOk;
    // The box starts with no buttons, so the two added below carry these captions and not the ones
    // Qt would supply.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Aviso"), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.addButton(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
    box.setDefaultButton(QMessageBox::Ok);
    // Escape, or closing the box by its frame, ends as "Cancelar".
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() && box.standardButton(box.clickedButton()) == QMessageBox::Ok;
}

} // namespace sheet_form_int

// Builds the form from the inside out: workbook, engines, grid and boxes, then commands, then the
// ribbon and menus that place those commands, and last the signals. RefreshCommands and
// RefreshFromSelection use the actions and font boxes without creating them, so the first refresh,
// inside NewSheet, has to wait until the end.
TSpreadSheetMainForm::TSpreadSheetMainForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("SpreadSheetMainForm"));
    HelpContext = kMenuId;
    // One sheet has to exist before the grid is given the editor, which it shows at sheet index 0.
    m_book.sheets.resize(1);
    m_book.sheets[0].name = QStringLiteral("Folha1");
    // The calculator works on m_book and the editor on the calculator. The header declares the
    // three members in that order, so they are destroyed in the reverse one and neither engine
    // outlives what it was built on.
    m_calc = std::make_unique<kv::SheetCalc>(m_book);
    m_editor = std::make_unique<kv::SheetEditor>(*m_calc);

    SpreadBook = new TSheetGrid;
    SpreadBook->setObjectName(QStringLiteral("SpreadBook"));
    QFont tahoma(QStringLiteral("Tahoma"));
    SpreadBook->setFont(tahoma);
    SpreadBook->SetEditor(m_editor.get(), 0);
    SheetTabs = new QTabBar;
    SheetTabs->setObjectName(QStringLiteral("SheetTabs"));
    SheetTabs->setShape(QTabBar::RoundedSouth);
    SheetTabs->setDrawBase(false);
    SheetTabs->setExpanding(false);

    edtReferencia = new QLineEdit;
    edtReferencia->setObjectName(QStringLiteral("edtReferencia"));
    edtReferencia->setReadOnly(true);
    edtReferencia->setMaximumWidth(110);
    edtTexto = new QLineEdit;
    edtTexto->setObjectName(QStringLiteral("edtTexto"));

    // The commands come first because the ribbon and the pop-up menu take their QAction pointers;
    // the pop-up also needs SpreadBook, made above.
    buildCommands();
    buildRibbon();
    buildPopup();

    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(2, 2, 2, 2);
    barra->addWidget(edtReferencia);
    barra->addWidget(new QLabel(QStringLiteral("Texto = ")));
    barra->addWidget(edtTexto, 1);
    BodyLayout()->addLayout(barra);
    BodyLayout()->addWidget(SpreadBook, 1);
    BodyLayout()->addWidget(SheetTabs);

    connect(SpreadBook, &TSheetGrid::Changed, this, [this] { RefreshFromSelection(); });
    connect(SpreadBook, &TSheetGrid::Refused, this, [this](const QString& m) { Refused(m); });
    // fillTabs blocks this signal while it rebuilds the tabs, so selectSheet runs for a tab change
    // made outside a refill.
    connect(SheetTabs, &QTabBar::currentChanged, this, [this](int index) { selectSheet(index); });
    // textEdited comes from the user's typing and not from setText, so the text
    // RefreshFromSelection puts in the box does not return as an edit.
    connect(edtTexto, &QLineEdit::textEdited, this, [this](const QString& t) { textTyped(t); });
    // editingFinished comes with Enter and with the loss of focus; textDone tells by m_textTyping
    // whether something was typed.
    connect(edtTexto, &QLineEdit::editingFinished, this, [this] { textDone(); });
    // Cut, copy and paste follow the focus.
    connect(qApp, &QApplication::focusChanged, this, [this] { RefreshCommands(); });

    // A cancelled dialog gives an empty path, which OpenSpreadSheet and SaveSpreadSheetAs take as
    // nothing to do.
    ChooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(), kv::OpenWorkbookFilter());
    };
    ChooseSaveFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Guardar"), QString(), kv::SaveWorkbookFilter());
    };
    ShowPreview = [this](const kv::Workbook& book, int sheet) { TSheetPrinter::Preview(this, book, sheet); };

    // NewSheet is virtual, but during construction the call reaches this class's version even when
    // the object is a derived window.
    NewSheet(QString());
    resize(1100, 700);
}

TSpreadSheetMainForm::~TSpreadSheetMainForm() {
    // The grid shows the workbook: it goes before the engines, and the focus it leaves
    // is not followed any more.
    disconnect(qApp, nullptr, this, nullptr);
    // Deleted here by hand, because as a child widget it would go in the base destructor, after
    // m_editor and m_book are gone. The null pointer then makes ActiveSheet, FIsEditorMode and the
    // refresh methods take their early way out.
    delete SpreadBook;
    SpreadBook = nullptr;
}

// ---------------------------------------------------------------- document operations

void TSpreadSheetMainForm::Execute() {
    if (m_book.sheets.isEmpty()) NewSheet(QString());
    show();
    raise();
}

// The flag lives in the editor: a load, a new workbook or a successful save clears it. The
// "Guardar" command asks here first and does nothing when the answer is false.
bool TSpreadSheetMainForm::IsModified() {
    return m_editor->modified();
}

// Replaces the workbook's contents in place, so the references held by the engines and the grid
// stay good. The rebuild comes after the new sheet is there, and ShowLoadedWorkbook then drops the
// undo steps that belonged to the old contents.
void TSpreadSheetMainForm::NewSheet(const QString& name) {
    SetCaptionName(name);
    m_calc->workbook() = kv::Workbook();
    m_book.sheets.resize(1);
    m_book.sheets[0].name = QStringLiteral("Folha1");
    m_calc->rebuild();
    ShowLoadedWorkbook();
}

void TSpreadSheetMainForm::OpenSpreadSheet() {
    const QString file = ChooseOpenFile ? ChooseOpenFile() : QString();
    if (file.isEmpty()) return;
    // The address of the sheet array serves as a mark: if it differs after an error, the load had
    // already replaced the sheets.
    const auto before = m_book.sheets.constData();
    try {
        kv::OpenWorkbookFile(file, *m_calc);
    } catch (const kv::SpreadsheetError& e) {
        // A companion that failed leaves the workbook read; a file that is no workbook
        // leaves what was shown.
        if (m_book.sheets.constData() != before) {
            // The sheets were replaced before the error, so they are shown as a loaded workbook
            // and the error is reported afterwards.
            SetCaptionName(file);
            ShowLoadedWorkbook();
        }
        kv::ReportError(QString::fromUtf8(e.what()));
        return;
    }
    SetCaptionName(file);
    ShowLoadedWorkbook();
}

// Asks for a path, writes the workbook and marks it unmodified. An error thrown by the save skips
// both the flag and the caption, so the workbook still counts as modified.
void TSpreadSheetMainForm::SaveSpreadSheetAs() {
    const QString file = ChooseSaveFile ? ChooseSaveFile() : QString();
    if (file.isEmpty()) return;
    try {
        const QString written = kv::SaveWorkbookFile(m_book, file);
        m_editor->setModified(false);
        // The caption takes the name the save answers, which need not be the one chosen in the
        // dialog.
        SetCaptionName(written);
    } catch (const kv::SpreadsheetError& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
    RefreshCommands();
}

void TSpreadSheetMainForm::SetCaptionName(const QString& name) {
    setWindowTitle(kCaption + QStringLiteral(" - ") + name);
}

// The common end of NewSheet and OpenSpreadSheet: makes sure there is a sheet, forgets the
// history, and shows the active sheet with A1 selected.
void TSpreadSheetMainForm::ShowLoadedWorkbook() {
    // Without a sheet the upper bound of the clamp below would be -1, under its lower bound 0,
    // which std::clamp does not allow.
    if (m_book.sheets.isEmpty()) {
        m_book.sheets.resize(1);
        m_book.sheets[0].name = QStringLiteral("Folha1");
        m_calc->rebuild();
    }
    m_editor->clearHistory();
    m_editor->setModified(false);
    // The active index may come from a file. With 3 sheets, 7 becomes 2 and -1 becomes 0.
    m_book.activeSheet = std::clamp(m_book.activeSheet, 0, int(m_book.sheets.size()) - 1);
    fillTabs();
    SpreadBook->SetSheetIndex(m_book.activeSheet);
    SpreadBook->SelectRange({0, 0, 0, 0});
    RefreshFromSelection();
}

// ---------------------------------------------------------------- sheets

void TSpreadSheetMainForm::fillTabs() {
    // Removing and adding tabs changes the current one; unblocked, each such change would reach
    // selectSheet and move the grid to another sheet.
    const QSignalBlocker quiet(SheetTabs);
    while (SheetTabs->count() > 0) SheetTabs->removeTab(0);
    // as_const keeps the loop from detaching the shared Qt container, which would copy the sheets.
    for (const kv::Sheet& s : std::as_const(m_book.sheets)) SheetTabs->addTab(s.name);
    SheetTabs->setCurrentIndex(ActiveSheet());
}

int TSpreadSheetMainForm::ActiveSheet() const {
    // The destructor sets SpreadBook to null, and then the answer is 0.
    return SpreadBook ? SpreadBook->SheetIndex() : 0;
}

void TSpreadSheetMainForm::selectSheet(int index) {
    // An emptied tab bar reports -1, and a tab for the sheet already shown needs no work; both end
    // here.
    if (index < 0 || index >= m_book.sheets.size() || index == SpreadBook->SheetIndex()) return;
    m_book.activeSheet = index;
    SpreadBook->SetSheetIndex(index);
    RefreshFromSelection();
}

void TSpreadSheetMainForm::deleteSheet() {
    if (!kv::AskConfirm(QStringLiteral("Quer mesmo eliminar esta folha?"))) return;
    Change([&] { m_editor->deleteSheet(ActiveSheet()); });
    // AfterChange refills the tabs when their number differs; this refill also puts the current
    // tab on the grid's sheet in the other cases.
    fillTabs();
    RefreshFromSelection();
}

// ---------------------------------------------------------------- changes

void TSpreadSheetMainForm::AfterChange() {
    // Reached after a refused change too, since Change catches the error first. A sheet added or
    // deleted shows as a difference in the counts. The checked buttons and the text box are left
    // to RefreshFromSelection.
    if (SheetTabs->count() != m_book.sheets.size()) fillTabs();
    RefreshCommands();
}

void TSpreadSheetMainForm::Refused(const QString& message) {
    kv::ReportWarning(message);
}

CellRange TSpreadSheetMainForm::selection() const {
    return SpreadBook->Selection();
}

// Opens the cell-format dialog on the top-left cell's style and applies the answer to the whole
// selection. Range and sheet are read before the dialog opens, so the change goes to the cells it
// was opened for.
void TSpreadSheetMainForm::FormatarCelulas() {
    const CellRange r = selection();
    const int s = ActiveSheet();
    if (!r.isValid() || s < 0 || s >= m_book.sheets.size()) return;
    const kv::Sheet& sheet = m_book.sheets[s];
    kv::ui::TCellFormatDialog::Options options;
    // A1 alone gives false; A1:B1 or A1:A2 gives true.
    options.manyCells = r.top != r.bottom || r.left != r.right;
    kv::ui::TCellFormatDialog dialog(m_book.style(sheet.style(r.top, r.left)), sheet.cell(r.top, r.left),
                                     options, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const kv::CellFormatChange change = dialog.Change();
    Change([&] { m_editor->formatCells(s, r, change, QStringLiteral("Formatar células")); });
}

// The common way for the font, size, colour, style and alignment commands. The guard is needed
// because RefreshFromSelection sets the font box, whose currentFontChanged signal leads here;
// without it, moving the selection would write a font into the cells.
void TSpreadSheetMainForm::format(const kv::FontChange& change, const QString& description) {
    if (FIsUpdate) return;
    Change([&] { m_editor->format(ActiveSheet(), selection(), change, description); });
}

void TSpreadSheetMainForm::Summary(int tag) {
    // A tag outside the five functions is brought to the nearest one before the cast: 7 becomes 4,
    // -1 becomes 0.
    const auto function = static_cast<kv::SummaryFunction>(std::clamp(tag, 0, 4));
    Change([&] { m_editor->summary(ActiveSheet(), selection(), function); });
}

void TSpreadSheetMainForm::Borders(int tag) {
    Change([&] { m_editor->setBorders(ActiveSheet(), selection(), tag); });
}

void TSpreadSheetMainForm::DefinePrintArea() {
    const CellRange r = selection();
    // One cell is often just where the cursor stands, so it needs a confirmation; "Cancelar"
    // returns before the print area is touched.
    if (r.top == r.bottom && r.left == r.right &&
        !sheet_form_int::warningOkCancel(this, QString::fromUtf8(
            "Seleccionou uma única célula como área de impressão.\r\n\r\nSe estiver correcto, clique em "
            "OK.\r\ncaso contrário, clique em Cancelar e defina a área de impressão novamente.")))
        return;
    Change([&] { m_editor->setPrintArea(ActiveSheet(), r); });
}

// An empty kind means the user is to be asked which cells move; the row and column commands pass
// theirs and skip the dialog.
void TSpreadSheetMainForm::insertOrDelete(bool insert, std::optional<kv::ModifyKind> kind) {
    if (!kind)
        kind = TSheetModifyDialog::Ask(this, insert ? TSheetModifyDialog::Insert : TSheetModifyDialog::Delete);
    // Still empty after the question: the dialog gave no choice, so nothing changes.
    if (!kind) return;
    Change([&] {
        if (insert)
            m_editor->insert(ActiveSheet(), selection(), *kind);
        else
            m_editor->remove(ActiveSheet(), selection(), *kind);
    });
}

// ---------------------------------------------------------------- the cell-text box

void TSpreadSheetMainForm::textTyped(const QString& text) {
    if (FIsUpdate) return;
    const CellRange r = selection();
    // Set before the change, so that a refresh it brings about leaves the box alone;
    // RefreshFromSelection would otherwise replace the text under the user's cursor.
    m_textTyping = true;
    // Kept as typed while the box is being written in; read when it is left.
    Change([&] { m_editor->setText(ActiveSheet(), r.top, r.left, text, false); });
}

void TSpreadSheetMainForm::textDone() {
    // Leaving the box without having typed also ends here, and must not write the cell again.
    if (!m_textTyping) return;
    // Cleared before the focus moves: setFocus below takes it from the box, which can send
    // editingFinished once more, and that second call then stops at the test above.
    m_textTyping = false;
    const CellRange r = selection();
    const QString text = edtTexto->text();
    Change([&] { m_editor->setText(ActiveSheet(), r.top, r.left, text, true); });
    SpreadBook->setFocus();
    // The box now shows the text the workbook gives for the cell, also when the typed text was
    // refused.
    RefreshFromSelection();
}

// Takes the size from the box's text, so a typed value works like a listed one. " 12 " gives 12;
// an empty text, "abc" or "0" leaves the cells as they are.
void TSpreadSheetMainForm::applySize() {
    bool whole = false;
    const int size = FontSize->currentText().trimmed().toInt(&whole);
    if (!whole || size <= 0) return;
    kv::FontChange change;
    change.size = size;
    format(change, QStringLiteral("Tamanho"));
}

// ---------------------------------------------------------------- what the ribbon shows

bool TSpreadSheetMainForm::FIsEditorMode() const {
    return SpreadBook && SpreadBook->IsEditingInPlace();
}

bool TSpreadSheetMainForm::ClipboardEnabled() const {
    // The three commands act on the grid's cells, so they are off while the text box has the
    // focus. focusChanged brings RefreshCommands here again when that changes.
    return !edtTexto->hasFocus();
}

void TSpreadSheetMainForm::SetReadOnly(bool readOnly) {
    m_editor->setReadOnly(readOnly);
    edtTexto->setReadOnly(readOnly);
    RefreshCommands();
}

void TSpreadSheetMainForm::RefreshCommands() {
    // The focus can change while there is no grid.
    if (!SpreadBook) return;
    const bool editing = FIsEditorMode();
    const bool escrita = !m_editor->readOnly();
    actDesfazer->setEnabled(m_editor->canUndo() && !editing && escrita);
    actRefazer->setEnabled(m_editor->canRedo() && escrita);
    for (QAction* a : {actEsquerda, actCentro, actDireita, actNegrito, actItalico, actSublinhado, actRasurado,
                       actUnir, actSeparar, actOrdenarAZ, actOrdenarZA})
        a->setEnabled(!editing && escrita);
    const bool clipboard = ClipboardEnabled();
    // Copying changes nothing, so it stays on in a read-only workbook, unlike cut and paste below.
    actCopiar->setEnabled(clipboard);
    for (QAction* a : {actCortar, actColar}) a->setEnabled(clipboard && escrita);
    // A workbook only to be looked at: nothing that would change it (or replace it).
    for (QAction* a :
         {actNovo, actAbrir, actDefinirArea, actLimparArea, actConfigurarPagina, actLimites, actSoma,
          actInserirCelulas, actInserirLinhas, actInserirColunas, actInserirFolha, actEliminarCelulas,
          actEliminarLinhas, actEliminarColunas, actEliminarFolha, actFormatarCelulas, actConverter})
        a->setEnabled(escrita);
    // The casts give the list a single element type, which the loop needs in order to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(FontName), static_cast<QWidget*>(FontSize),
                       static_cast<QWidget*>(FontColor), static_cast<QWidget*>(btnLimites)})
        if (w) w->setEnabled(escrita);
}

// Copies the state of the top-left cell, the sheet's view and the workbook into the ribbon and the
// two boxes. FIsUpdate is up meanwhile, so signals from the boxes are not taken for commands and a
// nested call returns at once.
void TSpreadSheetMainForm::RefreshFromSelection() {
    if (!SpreadBook || FIsUpdate) return;
    FIsUpdate = true;
    // Lowers the flag on whichever way out is taken, the early return below included; left up, it
    // would block further formatting and refreshes.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{FIsUpdate};
    const int s = ActiveSheet();
    if (s >= m_book.sheets.size()) return;
    const kv::Sheet& sheet = m_book.sheets[s];
    const CellRange r = selection();
    const kv::CellStyle& st = m_book.style(sheet.style(r.top, r.left));
    // Fill and Justify have no button of their own and show as left; General checks none of the
    // three. setChecked does not emit triggered, so no command runs from here.
    actEsquerda->setChecked(st.align == kv::HAlign::Left || st.align == kv::HAlign::Fill ||
                            st.align == kv::HAlign::Justify);
    actCentro->setChecked(st.align == kv::HAlign::Center);
    actDireita->setChecked(st.align == kv::HAlign::Right);
    actNegrito->setChecked(st.bold);
    actItalico->setChecked(st.italic);
    actSublinhado->setChecked(st.underline);
    actRasurado->setChecked(st.strikeOut);
    const kv::RefStyle refs = sheet.view.r1c1 ? kv::RefStyle::R1C1 : kv::RefStyle::A1;
    if (!m_textTyping) edtTexto->setText(m_calc->inputText(s, r.top, r.left, refs, kv::FormulaSyntax::Local));
    FontName->setCurrentFont(QFont(st.fontName));
    // Sets the text and not an index, so a size missing from the list, such as 13, shows as well.
    FontSize->setEditText(QString::number(st.fontSize));
    // The palette's colour, else black.
    int cor = 0;
    // The mask drops the top byte, which the colour command sets: 0xFFFF0000 is looked up as
    // 0xFF0000.
    for (int i = 0; i < FontColor->count(); ++i)
        if (FontColor->itemData(i).toUInt() == (st.color & 0xFFFFFF)) {
            cor = i;
            break;
        }
    FontColor->setCurrentIndex(cor);
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // form is not yet shown.
    actBarraFolhas->setChecked(!SheetTabs->isHidden());
    actGrelha->setChecked(sheet.view.showGrid);
    actTitulos->setChecked(sheet.view.showHeaders);
    actFormulas->setChecked(sheet.view.showFormulas);
    actNumerosColunas->setChecked(sheet.view.r1c1);
    actRecalculoAutomatico->setChecked(m_book.autoRecalc);
    // Rows and columns count from 0 inside and from 1 in the name: row 0, column 2 is "R1C3".
    const auto name = [&](int row, int column) {
        return sheet.view.r1c1 ? QStringLiteral("R%1C%2").arg(row + 1).arg(column + 1)
                               : kv::CellName(row, column);
    };
    QString ref = name(r.top, r.left);
    // Rows 0 to 2 of columns 0 and 1 give "R1C1:R3C2".
    if (r.bottom != r.top || r.right != r.left) ref += QLatin1Char(':') + name(r.bottom, r.right);
    edtReferencia->setText(ref);
    // Undo and redo come here without passing through AfterChange, so the tabs are compared here
    // too.
    if (SheetTabs->count() != m_book.sheets.size()) fillTabs();
    RefreshCommands();
}

bool TSpreadSheetMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (FontSize && watched == FontSize->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter applies the typed size and is consumed, so the combo box does not handle the
            // key as well.
            applySize();
            SpreadBook->setFocus();
            return true;
        }
        // Only digits go in.
        const QString t = key->text();
        return t.isEmpty() || !t.at(0).isDigit();
    }
    return TContentForm::eventFilter(watched, event);
}
