/*
 * Drives the data grid from both ends and checks that data set, widgets and SQL agree: a key,
 * click or model write goes in at the grid and is read back from the data set, or a data set
 * change is read back from the view. The smaller tests share Sample, an in-memory table of four
 * rows, declared before the grid so that the table outlives the grid pointing at it. BigGridTest
 * puts the same grid over a database table of a million rows, where filters, sorts and summaries
 * have to reach the select and displayRowCount shows how few rows were read. The lookup, style and
 * field catalogue entries are reached through instance() and so are shared by the whole process,
 * which is why tests register them under names of their own.
 */
#include "TestSupport.h"
#include "core/forms/windows/ContentForm.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/PlainDateTime.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Lookups.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/data/Messages.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::ui;

namespace {

using Col = TGridSortState::Column;

// Key presses carrying text, accents included.
void typeText(QWidget* w, const QString& text) {
    // The key code is Qt::Key_A for whatever character is sent, so the event's text alone says
    // what was typed. sendEvent delivers at once, so the caller can check the effect on the next
    // line.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

// A memory table with a few typed rows.
struct Sample {
    // Left public so that a test can move the cursor, edit rows or, after closing the table, add
    // fields.
    MemTable t;
    Sample() {
        // The fields are declared while the table is still closed; open() then works with the full
        // list.
        t.addField("ID", FieldType::Integer);
        t.addField("NOME", FieldType::String, 40);
        t.addField("VALOR", FieldType::Float);
        t.addField("TIPO", FieldType::Integer);
        t.open();
        // The values are chosen for the checks below: "Beta" and "Betão" share their first three
        // letters for the incremental search, -4 is a minimum below zero, and VALOR adds up to
        // 38.5.
        const struct {
            int id;
            const char* nome;
            double valor;
            int tipo;
        } rows[] = {{1, "Alfa", 10.5, 0}, {2, "Beta", 2, 1}, {3, "Betão", -4, 2}, {4, "Gama", 30, 1}};
        for (const auto& r : rows) {
            // One append and one post per row, so that each row is stored before the next begins.
            t.append();
            t.setValue("ID", r.id);
            t.setValue("NOME", QString::fromUtf8(r.nome));
            t.setValue("VALOR", r.valor);
            t.setValue("TIPO", r.tipo);
            t.post();
        }
        // Appending leaves the cursor on the last row; tests that edit without moving first count
        // on being on "Alfa".
        t.first();
    }
};

} // namespace

// A field's clicks go descending, ascending, then out of the sort. A plain click drops the other
// fields, while one with Shift keeps them and their order.
TEST(GridSort, HeaderClicksCycleAndShiftAdds) {
    // The clicks of a case are played on one fresh state and the outcome is compared once, at the
    // end.
    struct Case {
        QVector<QPair<QString, bool>> clicks; // field, shift
        QVector<Col> expected;
    };
    // Traced for the sixth case: NOME enters descending, VALOR joins behind it descending, and the
    // second Shift click on NOME turns it ascending while it stays first.
    const Case cases[] = {
        {{{"NOME", false}}, {{"NOME", Qt::DescendingOrder}}},
        {{{"NOME", false}, {"NOME", false}}, {{"NOME", Qt::AscendingOrder}}},
        {{{"NOME", false}, {"NOME", false}, {"NOME", false}}, {}},
        {{{"NOME", false}, {"VALOR", false}}, {{"VALOR", Qt::DescendingOrder}}},
        {{{"NOME", false}, {"VALOR", true}}, {{"NOME", Qt::DescendingOrder}, {"VALOR", Qt::DescendingOrder}}},
        {{{"NOME", false}, {"VALOR", true}, {"NOME", true}},
         {{"NOME", Qt::AscendingOrder}, {"VALOR", Qt::DescendingOrder}}},
        // Without Shift the others go, the clicked one keeps cycling.
        {{{"NOME", false}, {"VALOR", true}, {"VALOR", false}}, {{"VALOR", Qt::AscendingOrder}}},
    };
    for (const Case& c : cases) {
        TGridSortState s;
        for (const auto& [field, shift] : c.clicks) s.click(field, shift);
        EXPECT_EQ(s.columns(), c.expected);
    }
}

// Checks how a cell's text is read by the field's type: text without an operator means a prefix
// for strings and equality for numbers and dates, a % turns it into a pattern, and a leading
// comparison sign is taken off before the rest is converted.
TEST(GridFilterRow, TypedTextBecomesCriteria) {
    Sample s;
    MemTable& t = s.t;
    // The table is closed to take two more fields, as the sample has no dates. Only the field
    // definitions matter here, not the rows.
    t.close();
    t.addField("DATA", FieldType::Date);
    t.addField("MOMENTO", FieldType::DateTime);
    t.open();
    struct Case {
        QString field, text;
        std::vector<FilterCriteriaItem> items;
    };
    // A day typed for a date with time becomes a half-open range, from midnight of 1 March up to
    // but without midnight of 2 March, so that any time within the day matches.
    const QDateTime day = db::plainDateTime(QDate(2024, 3, 1));
    const Case cases[] = {
        {"NOME", "", {}},
        {"NOME", "ab", {{"NOME", FilterOperator::BeginsWith, "ab"}}},
        {"NOME", "a%b", {{"NOME", FilterOperator::Like, "a%b"}}},
        {"NOME", "<>O'Brien", {{"NOME", FilterOperator::NotEqual, "O'Brien"}}},
        {"VALOR", "10,5", {{"VALOR", FilterOperator::Equal, 10.5}}},
        {"VALOR", ">= 2", {{"VALOR", FilterOperator::GreaterEqual, 2.0}}},
        {"ID", "<3", {{"ID", FilterOperator::Less, 3}}},
        {"DATA", "01-03-2024", {{"DATA", FilterOperator::Equal, QDate(2024, 3, 1)}}},
        {"MOMENTO",
         "2024-03-01",
         {{"MOMENTO", FilterOperator::GreaterEqual, day}, {"MOMENTO", FilterOperator::Less, day.addDays(1)}}},
    };
    // Whole item lists are compared, so field, operator and the converted value all have to agree,
    // and an empty text has to give no item at all.
    for (const Case& c : cases)
        EXPECT_EQ(FilterRowItems(t.fieldByName(c.field), c.text), c.items) << c.text.toStdString();
    // Text that does not convert throws instead of giving a criterion. Only the first pair names
    // its type; the other braces are converted to it.
    for (const auto& [field, text] : {std::pair{"ID", "12x"}, {"VALOR", "abc"}, {"DATA", "32-13-2024"}})
        EXPECT_THROW(FilterRowItems(t.fieldByName(field), text), FilterCriteriaError) << text;
}

// Checks the summary values by themselves first, and then the footer that shows them and follows
// the table.
TEST(GridFooter, SummariesOverEveryRow) {
    Sample s;
    struct Case {
        GridSummary kind;
        QVariant value;
    };
    const int valor = s.t.fieldIndex("VALOR");
    // Worked from the sample: 10.5 + 2 - 4 + 30 = 38.5, and divided by 4 rows that is 9.625. No
    // summary gives an invalid QVariant, not a zero.
    const Case cases[] = {{GridSummary::Sum, 38.5},      {GridSummary::Count, 4},
                          {GridSummary::Average, 9.625}, {GridSummary::Min, -4.0},
                          {GridSummary::Max, 30.0},      {GridSummary::None, QVariant()}};
    for (const Case& c : cases) EXPECT_EQ(ComputeSummary(s.t, valor, c.kind), c.value) << int(c.kind);

    TDBGrid grid;
    grid.setDataSet(&s.t);
    s.t.fieldByName("VALOR").setDisplayFormat("#,##0.00");
    grid.setFooterSummary("VALOR", GridSummary::Sum);
    EXPECT_FALSE(grid.footer()->isHidden());
    const QString before = grid.footerText("VALOR");
    // Only the whole part of 38.5 is looked for, so the check does not depend on the decimal
    // separator.
    EXPECT_TRUE(before.contains("38")) << before.toStdString();
    // A change of the rows shows at once.
    s.t.edit();
    // The cursor is on the first row, so 10.5 becomes 100.5 and the sum goes from 38.5 to 128.5.
    s.t.setValue("VALOR", 100.5);
    s.t.post();
    EXPECT_TRUE(grid.footerText("VALOR").contains("128")) << grid.footerText("VALOR").toStdString();
    // A column without a summary has an empty footer text even while the footer itself is shown.
    EXPECT_TRUE(grid.footerText("NOME").isEmpty());
}

// Checks that cursor and current cell move each other, and that the search keeps just the letters
// that still lead to a row.
TEST(Grid, FollowsTheCursorAndSearchesIncrementally) {
    Sample s;
    TDBGrid grid;
    grid.setDataSet(&s.t);
    grid.setIncSearch(true);
    // The column has to be NOME as well as the row right, because the search below looks in the
    // current column.
    grid.view()->setCurrentIndex(grid.styleModel()->index(2, grid.columnOf("NOME")));
    EXPECT_EQ(s.t.value("ID").toInt(), 3); // the view moves the data set
    s.t.first();
    EXPECT_EQ(grid.view()->currentIndex().row(), 0); // and the data set the view

    // Lower case finds "Beta": the search ignores case, and of the two rows starting with these
    // letters the earlier one is taken.
    typeText(grid.view(), "bet");
    EXPECT_EQ(s.t.value("NOME").toString(), "Beta");
    EXPECT_EQ(grid.incSearchText(), "bet");
    // The ã rules out "Beta" and moves on to "Betão". The x would make "betãx", which no row
    // starts with, so the text stays "betã" and the cursor stays put.
    typeText(grid.view(), QString::fromUtf8("ãx")); // x matches nothing: kept out
    EXPECT_EQ(s.t.value("NOME").toString(), QString::fromUtf8("Betão"));
    EXPECT_EQ(grid.incSearchText(), QString::fromUtf8("betã"));
    EXPECT_EQ(grid.view()->currentIndex().row(), 2);
    QTest::keyClick(grid.view(), Qt::Key_Escape);
    EXPECT_TRUE(grid.incSearchText().isEmpty());
}

// Checks three things laid over the raw values: a list that turns a code into a text, a named
// style chosen cell by cell, and a caption in place of the field name.
TEST(Grid, LookupColumnsStylesAndCaptions) {
    Sample s;
    // List and style are registered by name before the grid refers to them. They stay registered
    // after the test, so the names carry its prefix.
    LookupRegistry::instance().set("GridTest_Tipo", {{0, "Zero"}, {1, "Um"}, {2, "Dois"}});
    GridStyles::instance().set("GridTest_Red", {QColor(Qt::red), QColor(Qt::white), true, false});
    TDBGrid grid;
    grid.setDataSet(&s.t);
    grid.setColumnLookup("TIPO", "GridTest_Tipo");
    grid.setColumnCaption("NOME", "Nome");
    // The hook is asked per cell and returns the name of a registered style; an empty name leaves
    // the cell plain, as row 0 shows below.
    grid.styleModel()->cellStyle = [](int row, const QString& field) {
        return row == 1 && field == "VALOR" ? QString("GridTest_Red") : QString();
    };
    // The lookup works through a delegate set on its column, so the cast also proves that
    // setColumnLookup installed one of the right class.
    auto* delegate =
        qobject_cast<TLookupDelegate*>(grid.view()->itemDelegateForColumn(grid.columnOf("TIPO")));
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    const QModelIndex tipo = grid.styleModel()->index(1, grid.columnOf("TIPO"));
    EXPECT_EQ(delegate->listName(), "GridTest_Tipo");
    // The model still gives the code, 1; turning it into "Um" is left to the delegate and its
    // editor.
    EXPECT_EQ(grid.styleModel()->index(1, grid.columnOf("TIPO")).data(Qt::EditRole).toInt(), 1);
    QWidget* editor = delegate->createEditor(grid.view(), option, tipo);
    delegate->setEditorData(editor, tipo);
    EXPECT_EQ(static_cast<QComboBox*>(editor)->currentText(), "Um");
    // The editor was made by calling the delegate directly, so the view does not know of it and
    // the test has to delete it.
    delete editor;
    EXPECT_EQ(grid.styleModel()->headerData(grid.columnOf("NOME"), Qt::Horizontal, Qt::DisplayRole), "Nome");
    const QModelIndex red = grid.styleModel()->index(1, grid.columnOf("VALOR"));
    EXPECT_EQ(red.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(red.data(Qt::FontRole).value<QFont>().bold());
    // A cell without a style must answer with an invalid value, not with some default colour, or
    // the view would paint a background over its own.
    EXPECT_FALSE(grid.styleModel()->index(0, grid.columnOf("VALOR")).data(Qt::BackgroundRole).isValid());
}

// The header keeps the captions' measure across reopenings, and measures again when a
// caption, the font or the filter row changes its height.
TEST(Grid, HeaderHeightFollowsCaptionsFontAndFilterRow) {
    Sample s;
    TDBGrid grid;
    grid.resize(600, 300);
    grid.setDataSet(&s.t);
    // The size hint is measured, not the actual height, since the grid is not shown here and has
    // not been laid out.
    const auto altura = [&grid] { return grid.header()->sizeHint().height(); };
    const int uma = altura();
    ASSERT_GT(uma, 0);
    // Closing and opening again makes the grid see its columns anew, which must not change the
    // height.
    const auto reabrir = [&s] {
        s.t.close();
        s.t.open();
    };
    QFont maior = grid.font();
    maior.setPointSizeF(maior.pointSizeF() * 3);
    // A step is an action and the way the height must compare with the one just before it.
    struct Passo {
        const char* nome;
        std::function<void()> fazer;
        char comparado; // '=' the same height as before the step, '>' taller
    };
    const Passo passos[] = {
        {"reopened over the same columns", reabrir, '='},
        {"a caption of two lines", [&grid] { grid.setColumnCaption("NOME", "Nome\ncompleto"); }, '>'},
        {"reopened with that caption", reabrir, '='},
        {"a larger font", [&grid, maior] { grid.setGridFont(maior); }, '>'},
        {"the filter row shown", [&grid] { grid.setFilterRowVisible(true); }, '>'},
        {"reopened with the filter row", reabrir, '='},
    };
    int antes = uma;
    // The steps build on each other and their order matters: caption, font and filter row stay in
    // force, so '=' after a reopening means the taller header was kept.
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        p.fazer();
        const int agora = altura();
        if (p.comparado == '=')
            EXPECT_EQ(agora, antes);
        else
            EXPECT_GT(agora, antes);
        antes = agora;
    }
}

// Edited in place, a number keeps the decimals its column shows and a text stops at its
// column's length; a bound editor stops there too.
// What the view does with the fields it does not list decides what shows and in what
// order; a listed field the data set lacks is passed over.
TEST(GridView, TheOtherFieldsAndTheOrder) {
    using Others = TGridView::Others;
    // The view lists VALOR before NOME, the reverse of the table, so the order on screen tells
    // which of the two was followed: the first two cases keep the view's order, the last the
    // table's. TIPO is the one field not listed.
    const struct {
        Others others;
        QStringList shown; // visible columns in on-screen order
    } cases[] = {
        {Others::Hidden, {"VALOR", "NOME"}},
        {Others::ShownAfter, {"VALOR", "NOME", "TIPO"}},
        {Others::ShownInPlace, {"NOME", "VALOR", "TIPO"}},
    };
    for (const auto& c : cases) {
        Sample s;
        TDBGrid grid;
        TGridView view{.others = c.others};
        // ID is listed but not visible, so it is absent from all three expected lists. The last
        // entry names a field the table lacks.
        view.columns = {
            {.field = "VALOR", .caption = "Valor", .band = "Contas", .summary = GridSummary::Sum},
            {.field = "NOME", .caption = "Designação", .band = "Dados", .width = 180},
            {.field = "ID", .band = "Dados", .visible = false},
            {.field = "NAO_EXISTE", .caption = "Nada"},
        };
        AssignView(grid, view, &s.t);
        QStringList shown;
        for (const QString& f : grid.columnsInViewOrder())
            if (grid.isColumnVisible(f)) shown << f;
        EXPECT_EQ(shown, c.shown) << int(c.others);
        EXPECT_EQ(grid.columnCaption("NOME"), "Designação");
        EXPECT_EQ(grid.columnWidth("NOME"), 180);
        // Bands come in the order in which the columns first name them, and a hidden column still
        // belongs to its band: ID is in "Dados". The unknown field adds no band.
        ASSERT_EQ(grid.bands().size(), 2);
        EXPECT_EQ(grid.bands()[0].caption, "Contas");
        EXPECT_EQ(grid.bands()[1].fields, QStringList({"NOME", "ID"}));
        // The summary given in the view reaches the footer without a separate call.
        EXPECT_TRUE(grid.footerText("VALOR").contains("38")) << grid.footerText("VALOR").toStdString();
        EXPECT_EQ(grid.columnOf("NAO_EXISTE"), -1);
    }
}

// A number cell is typed as text: what the column shows of it is kept (decimals as its
// format or scale says), and what is no number (letters, an exponent beyond the field's
// bounds) is refused with the field's message, the cell keeping its value.
TEST(Grid, NumberCellsKeepTheColumnsDecimalsAndRefuseWhatIsNoNumber) {
    Sample s;
    s.t.fieldByName("VALOR").setDisplayLabel(QStringLiteral("Valor"));
    TDBGrid grid;
    grid.setDataSet(&s.t);
    QStringList mensagens;
    // Takes the messages that would otherwise open a box and wait for a click, and answers Ok. It
    // works for as long as the object lives, so it is declared before any value is refused.
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        mensagens << text;
        return int(QMessageBox::Ok);
    });
    const QString limites = QStringLiteral(
        "O valor de \"Valor\" está fora dos limites (de -1 000 000 000 000 000 a 1 000 000 000 000 000).");
    const QString invalido = QStringLiteral("O valor de \"Valor\" não é um número válido.");
    // The value that has to be in the row afterwards, and the message expected, empty when the
    // input is accepted. A refused case expects 10.5, the value put there before typing.
    const struct {
        const char* format;
        const char* typed;
        double stored;
        QString refused;
    } cases[] = {
        {"", "1,0853", 1.0853, {}},
        {"0.000000", "1,0853", 1.0853, {}},
        {"#,##0.00", "1,0853", 1.09, {}},
        {"#,##0.00", "1 234,5", 1234.5, {}},
        {"#,##0.00", "-3", -3, {}},
        {"#,##0.00", "1e20", 10.5, limites},
        {"#,##0.00", "abc", 10.5, QStringLiteral("Valor inválido em \"Valor\": abc")},
        {"#,##0.00", "1e400", 10.5, limites},
        {"#,##0.00", "nan", 10.5, invalido},
    };
    // Index and delegate are taken once and serve all cases, because only the value and its format
    // change between them.
    const QModelIndex valor = grid.styleModel()->index(0, grid.columnOf("VALOR"));
    QAbstractItemDelegate* delegate = grid.view()->itemDelegateForIndex(valor);
    ASSERT_NE(delegate, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        s.t.fieldByName("VALOR").setDisplayFormat(QString::fromLatin1(c.format));
        // Each case starts from 10.5 again; otherwise a refused value could not be told from one
        // left by the case before.
        s.t.edit();
        s.t.setValue("VALOR", 10.5);
        s.t.post();
        mensagens.clear();
        QWidget* editor = delegate->createEditor(grid.view(), QStyleOptionViewItem(), valor);
        auto* number = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(number, nullptr);
        delegate->setEditorData(editor, valor);
        // The editor opens with "10,5" under any of the formats, "0.000000" included: it shows the
        // value without padded zeros.
        EXPECT_EQ(number->text(), QStringLiteral("10,5"));
        number->clear();
        QTest::keyClicks(number, QString::fromUtf8(c.typed));
        // The editor takes whatever is typed, letters too. The refusal comes in setModelData,
        // which is what makes the messages below possible.
        EXPECT_EQ(number->text(), QString::fromUtf8(c.typed));
        delegate->setModelData(editor, grid.styleModel(), valor);
        // Read by row number from the table. With "#,##0.00" the typed 1,0853 is stored as 1.09,
        // while the format with six decimals keeps all four.
        EXPECT_DOUBLE_EQ(s.t.rowValue(0, s.t.fieldIndex("VALOR")).toDouble(), c.stored);
        EXPECT_EQ(mensagens, c.refused.isEmpty() ? QStringList() : QStringList{c.refused});
        delete editor;
    }
    const QModelIndex nome = grid.styleModel()->index(0, grid.columnOf("NOME"));
    QWidget* editor =
        grid.view()->itemDelegateForIndex(nome)->createEditor(grid.view(), QStyleOptionViewItem(), nome);
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    // 40 is the length the sample gives NOME; the limit comes from the field and not from the
    // grid.
    EXPECT_EQ(static_cast<QLineEdit*>(editor)->maxLength(), 40);
    delete editor;

    TDataBinder binder;
    binder.setDataSet(&s.t);
    QLineEdit bound;
    binder.bind(&bound, "NOME");
    EXPECT_EQ(bound.maxLength(), 40);
}

// Rows edited as a data-aware grid does: a typed cell leaves the row in edit until the
// row is left; Esc drops it; Down on the last row appends one, on its first editable
// cell; the cell's keys reach the window first; an editable button column is typed in.
TEST(Grid, RowsAreEditedUntilLeftAndDownAppends) {
    Sample s;
    TDBGrid grid;
    grid.setDataSet(&s.t);
    // With ID closed to typing, NOME is the first editable cell, which is where an appended row
    // has to begin.
    grid.setColumnReadOnly("ID");
    grid.setColumnButtons("NOME", {QStringLiteral("…")}, true);
    grid.setRowEditing(true);
    grid.setAppendAllowed(true);
    grid.setReadOnly(false);
    QTableView* v = grid.view();
    QAbstractItemModel* m = grid.styleModel();

    // Writing a cell opens the row for editing but does not post it; that is left to the change of
    // row two lines on.
    ASSERT_TRUE(m->setData(m->index(0, grid.columnOf("VALOR")), 11.0));
    EXPECT_EQ(s.t.state(), DataSetState::Edit);
    v->setCurrentIndex(m->index(1, grid.columnOf("VALOR")));
    EXPECT_EQ(s.t.state(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(s.t.rowValue(0, s.t.fieldIndex("VALOR")).toDouble(), 11.0);

    // The same write on the row that is now current, dropped with Esc this time: VALOR has to be
    // back at 2.0 and not at 99.
    ASSERT_TRUE(m->setData(m->index(1, grid.columnOf("VALOR")), 99.0));
    QTest::keyClick(v, Qt::Key_Escape);
    EXPECT_EQ(s.t.state(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(s.t.rowValue(1, s.t.fieldIndex("VALOR")).toDouble(), 2.0);

    // From the second row of four, Down is a plain move. It appends only from the last row, index
    // 3, as the next presses show.
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(s.t.state(), DataSetState::Browse); // not the last row yet
    v->setCurrentIndex(m->index(3, grid.columnOf("VALOR")));
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(s.t.state(), DataSetState::Insert);
    EXPECT_EQ(grid.focusedField(), QStringLiteral("NOME"));
    // Left empty, the new row goes again.
    v->setCurrentIndex(m->index(0, grid.columnOf("NOME")));
    // Nothing was typed into the appended row, so leaving it discards it and the count is 4 once
    // more.
    EXPECT_EQ(s.t.recordCount(), 4);

    QStringList teclas;
    // Sees a key before the editor does; returning true, as for F4, marks it as dealt with. The
    // list records field and key, so it shows that the hook was called once and for which cell.
    grid.editKeyDown = [&](const QString& campo, QKeyEvent* e) {
        teclas << campo + QLatin1Char(':') + QKeySequence(e->key()).toString();
        return e->key() == Qt::Key_F4;
    };
    v->edit(v->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(grid.currentEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid.editingText(), QStringLiteral("Alfa"));
    QTest::keyClick(editor, Qt::Key_F4);
    // Sets the text without sending keys, so the hook adds nothing to its list here.
    grid.setEditingText(QStringLiteral("Alfa2"));
    grid.commitEditor();
    EXPECT_EQ(grid.currentEditor(), nullptr);
    EXPECT_EQ(teclas, QStringList{"NOME:F4"});
    EXPECT_EQ(s.t.value("NOME").toString(), QStringLiteral("Alfa2"));
    // Committing the cell closes the editor and stores its value in the row, yet the row itself
    // stays in edit until it is left.
    EXPECT_EQ(s.t.state(), DataSetState::Edit);

    // Enter writes the cell and moves on to the next one.
    grid.focusField("VALOR");
    v->edit(v->currentIndex());
    ASSERT_NE(grid.currentEditor(), nullptr);
    grid.setEditingText(QStringLiteral("7"));
    QTest::keyClick(grid.currentEditor(), Qt::Key_Return);
    // The view closes the editor after the key, and the move follows that.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // TIPO follows VALOR in the table, so this is the next cell of the same row.
    EXPECT_EQ(grid.focusedField(), QStringLiteral("TIPO"));
    EXPECT_DOUBLE_EQ(s.t.value("VALOR").toDouble(), 7.0);
}

// Down on the last row while its cell is being typed: the text goes into that row, posted,
// before the next row opens; a value the field refuses is said and the row stays.
TEST(Grid, DownOnTheLastRowWritesTheOpenCellFirst) {
    Sample s;
    s.t.fieldByName("VALOR").setDisplayLabel(QStringLiteral("Valor"));
    TDBGrid grid;
    grid.setDataSet(&s.t);
    grid.setRowEditing(true);
    grid.setAppendAllowed(true);
    QTableView* v = grid.view();
    QAbstractItemModel* m = grid.styleModel();
    QStringList mensagens;
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        mensagens << text;
        return int(QMessageBox::Ok);
    });
    // Types into a cell and presses Down inside its editor. It returns false when no editor
    // opened, so that the caller stops there instead of sending a key to a null widget.
    auto escrever = [&](const char* campo, const QString& texto) {
        grid.focusField(QString::fromLatin1(campo));
        v->edit(v->currentIndex());
        QWidget* e = grid.currentEditor();
        if (!e) return false;
        grid.setEditingText(texto);
        QTest::keyClick(e, Qt::Key_Down);
        return true;
    };
    v->setCurrentIndex(m->index(3, grid.columnOf("NOME")));
    // Row 3, "Gama", is the last one. Down has to do three things in this order: write the text,
    // post the row, open a new one.
    ASSERT_TRUE(escrever("NOME", QStringLiteral("Delta")));
    EXPECT_EQ(s.t.state(), DataSetState::Insert);
    EXPECT_EQ(s.t.rowValue(3, s.t.fieldIndex("NOME")).toString(), QStringLiteral("Delta"));
    // The new row typed in: posted, and another one opened.
    ASSERT_TRUE(escrever("NOME", QString::fromUtf8("Épsilon")));
    EXPECT_EQ(s.t.state(), DataSetState::Insert);
    // Four sample rows and "Épsilon" make 5; the row just opened is not counted until it is
    // posted.
    EXPECT_EQ(s.t.recordCount(), 5);
    EXPECT_EQ(s.t.rowValue(4, s.t.fieldIndex("NOME")).toString(), QString::fromUtf8("Épsilon"));
    EXPECT_TRUE(mensagens.isEmpty());
    // A number the field refuses: said, and the row being typed stays the current one.
    ASSERT_TRUE(escrever("VALOR", QStringLiteral("1e20")));
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("O valor de \"Valor\" está fora dos limites (de -1 000 000 000 "
                                                    "000 000 a 1 000 000 000 000 000).")});
    EXPECT_EQ(s.t.state(), DataSetState::Insert);
    // The refused number left nothing in the row, and with the count still at 5 no further row was
    // posted or opened.
    EXPECT_TRUE(s.t.value("VALOR").isNull());
    EXPECT_EQ(s.t.recordCount(), 5);
}

// Takes width, position and visibility of columns from one grid to another by way of text.
TEST(Grid, LayoutTravelsAsIniText) {
    Sample s;
    TDBGrid grid;
    grid.setDataSet(&s.t);
    QHeaderView* h = grid.view()->horizontalHeader();
    h->resizeSection(grid.columnOf("NOME"), 177);
    // moveSection works with positions on screen, not with column numbers, so the column is
    // translated first.
    h->moveSection(h->visualIndex(grid.columnOf("VALOR")), 0);
    grid.setColumnVisible("TIPO", false);
    const QString text = grid.LayoutText();
    EXPECT_TRUE(TMyIniFile::FromString(text).SectionExists("Columns"));

    // A second grid over the same table starts with the default layout, so whatever matches below
    // came out of the text.
    TDBGrid other;
    other.setDataSet(&s.t);
    other.RestoreLayoutText(text);
    QHeaderView* h2 = other.view()->horizontalHeader();
    EXPECT_EQ(h2->sectionSize(other.columnOf("NOME")), 177);
    EXPECT_EQ(h2->visualIndex(other.columnOf("VALOR")), 0);
    EXPECT_FALSE(other.isColumnVisible("TIPO"));
    EXPECT_TRUE(other.isColumnVisible("NOME"));
    // Damaged or foreign text changes nothing.
    TDBGrid third;
    third.setDataSet(&s.t);
    // NOME is given three values that are not numbers, and OUTRO is no column of this grid. A
    // column that has not moved has its own number as its position on screen.
    third.RestoreLayoutText("[Columns]\nNOME=x,y,z\nOUTRO=1,2,1\n");
    EXPECT_EQ(third.view()->horizontalHeader()->visualIndex(third.columnOf("NOME")), third.columnOf("NOME"));
}

// The grid over a million rows: filtering and sorting run in the database.
class BigGridTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the services are in place when the grids
    // below filter and sort.
    static void SetUpTestSuite() { InstallGridServices(); }
    void SetUp() override {
        // The function builds the database at the path it is handed, and the test works on the
        // file in its own directory.
        kvtest::templateCopy(QStringLiteral("grid_million"), dir.file("big.fdb"), [](const QString& path) {
            db::Database d;
            d.create(kvtest::localParams(path));
            {
                // The table is committed in a transaction of its own, because Firebird lets
                // statements use a new table only once its creation is committed.
                db::Transaction tr(d);
                db::Query(tr, "CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), VALOR "
                              "DOUBLE PRECISION)")
                    .execute();
                tr.commit();
            }
            db::Transaction tr(d);
            // The loop runs inside the server, so a million rows cost one statement. As 1000003 is
            // prime, the products leave a different remainder for each ID: 1 gives 7919, and 127
            // gives 1005713 - 1000003 = 5710. VALOR therefore has no duplicates and its order
            // differs from that of ID.
            db::Query(
                tr, "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000000) DO BEGIN "
                    "INSERT INTO BIG VALUES (:I, 'Nome ' || :I, MOD(:I * 7919, 1000003)); I = I + 1; END END")
                .execute();
            tr.commit();
            // The building connection is let go before the file is used any further.
            d.detach();
        });
        database.attach(kvtest::localParams(dir.file("big.fdb")));
        ds = std::make_unique<FibDataSet>(database);
        ds->setSelectSql("SELECT B.ID, B.NOME, B.VALOR FROM BIG B ORDER BY B.ID");
    }
    // Members are destroyed in reverse order: first the data set, then the connection it uses, and
    // last the directory that holds the file. Keep this order when adding members.
    kvtest::TempDir dir;
    db::Database database;
    std::unique_ptr<FibDataSet> ds;
};

// Follows one grid through opening, searching, filtering, sorting and storing its layout, and
// checks along the way that the work goes into the select instead of into reading rows.
TEST_F(BigGridTest, FiltersAndSortsOnTheServer) {
    TDBGrid grid;
    grid.resize(600, 400);
    grid.setDataSet(ds.get());
    ds->open();
    grid.setFilterRowVisible(true);
    grid.setIncSearch(true);
    grid.show();
    QApplication::processEvents();
    // Opened and painted without reading the table; no footer sum, so no summary reads it.
    const int opened = ds->displayRowCount();
    EXPECT_LT(opened, 1000);
    EXPECT_TRUE(grid.footer()->isHidden());
    EXPECT_TRUE(grid.footerText("VALOR").isEmpty());
    // Asking for the footer text must not read rows either.
    EXPECT_EQ(ds->displayRowCount(), opened);

    // Incremental search looks through the rows read and a bounded step more, never to the end.
    grid.view()->setFocus();
    grid.view()->setCurrentIndex(grid.styleModel()->index(0, grid.columnOf("NOME")));
    // While typing, "Nome 1" fits the first row already; the last 0 moves the search on to ID 10.
    QTest::keyClicks(grid.view(), "Nome 10");
    EXPECT_EQ(ds->value("ID").toInt(), 10);
    EXPECT_EQ(grid.incSearchText(), "Nome 10");
    QTest::keyClick(grid.view(), Qt::Key_Escape);
    // No name starts with Z, so none of the three letters is kept and the cursor stays on ID 10.
    QTest::keyClicks(grid.view(), "Zzz");
    EXPECT_TRUE(grid.incSearchText().isEmpty());
    EXPECT_EQ(ds->value("ID").toInt(), 10);
    // Three keys were pressed in vain, and each may read at most one step ahead.
    EXPECT_LE(ds->displayRowCount(), opened + 3 * TDBGrid::kIncSearchReadAhead);
    QTest::keyClick(grid.view(), Qt::Key_Escape);

    // Typed into the filter row: a prefix on the server, the value bound, not written.
    QLineEdit* nome = grid.header()->editor(grid.columnOf("NOME"));
    ASSERT_NE(nome, nullptr);
    QTest::keyClicks(nome, "Nome 99999");
    EXPECT_TRUE(grid.filterError().isEmpty()) << grid.filterError().toStdString();
    // The typed digits must not appear in the SQL text; the colon checked next shows the parameter
    // that carries them.
    EXPECT_FALSE(ds->effectiveSelectSql().contains("99999"));
    EXPECT_TRUE(ds->effectiveSelectSql().contains(":")) << ds->effectiveSelectSql().toStdString();
    EXPECT_EQ(ds->recordCount(), 11); // 99999 and 999990..999999
    ds->first();
    EXPECT_TRUE(ds->value("NOME").toString().startsWith("Nome 99999"));

    // A quote in the value is only a value.
    grid.setFilterText("NOME", "Nome 1'; DELETE FROM BIG; --");
    // No name equals or starts with this text, so the result is empty, and as the text went in as
    // a value the select does not contain it.
    EXPECT_EQ(ds->recordCount(), 0);
    EXPECT_FALSE(ds->effectiveSelectSql().contains("DELETE"));

    // Numbers with a comparison; a wrong number marks the cell and filters by the rest.
    grid.setFilterText("NOME", "");
    grid.setFilterText("ID", "<= 5");
    EXPECT_EQ(ds->recordCount(), 5);
    grid.setFilterText("VALOR", "12x");
    EXPECT_FALSE(grid.filterError().isEmpty());
    // The condition on ID still holds while VALOR cannot be read: 5 rows, not none and not the
    // whole table.
    EXPECT_EQ(ds->recordCount(), 5);

    // Header clicks: descending, ascending, back to the select's own order.
    grid.setFilterText("VALOR", "");
    grid.setFilterText("ID", "");
    const int valor = grid.columnOf("VALOR");
    // A real click at a point inside the section, to cover the way from mouse to sort; the later
    // clicks call headerClicked directly.
    QTest::mouseClick(grid.header()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.header()->sectionViewportPosition(valor) + 10, 5));
    EXPECT_TRUE(ds->effectiveSelectSql().contains("ORDER BY B.VALOR DESC"));
    ds->first();
    // The largest remainder of a division by 1000003, found at once because the server sorts.
    EXPECT_EQ(ds->value("VALOR").toDouble(), 1000002.0);
    EXPECT_TRUE(grid.styleModel()->headerData(valor, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    grid.headerClicked(valor, false);
    ds->first();
    EXPECT_EQ(ds->value("VALOR").toDouble(), 1.0);
    grid.headerClicked(grid.columnOf("NOME"), true);
    EXPECT_TRUE(ds->effectiveSelectSql().contains("ORDER BY B.VALOR, B.NOME DESC"));
    // With two fields in the sort, the caption carries the field's place in it: VALOR comes first.
    EXPECT_TRUE(
        grid.styleModel()->headerData(valor, Qt::Horizontal, Qt::DisplayRole).toString().startsWith("1: "));
    grid.headerClicked(grid.columnOf("NOME"), false); // VALOR goes, NOME ascending
    EXPECT_EQ(grid.sortState().columns(), (QVector<Col>{{"NOME", Qt::AscendingOrder}}));
    grid.headerClicked(grid.columnOf("NOME"), false);
    EXPECT_TRUE(grid.sortState().isEmpty());
    // With no sort field left, the order written in the select itself is back.
    EXPECT_TRUE(ds->effectiveSelectSql().contains("ORDER BY B.ID"));
    ds->first();
    EXPECT_EQ(ds->value("ID").toInt(), 1);

    // The layout goes to a file and comes back on another grid over the same rows.
    QHeaderView* h = grid.view()->horizontalHeader();
    h->resizeSection(grid.columnOf("NOME"), 233);
    h->moveSection(h->visualIndex(grid.columnOf("VALOR")), 0);
    grid.setColumnVisible("ID", false);
    const QString file = dir.file("layout.ini");
    {
        // The block ends the writing object, after UpdateFile has put the text on disk, before the
        // file is read again below.
        TMyIniFile ini(file);
        grid.SaveLayout(ini, "gridBig");
        ini.UpdateFile();
    }
    TDBGrid restored;
    restored.setDataSet(ds.get());
    restored.RestoreLayout(TMyIniFile(file), "gridBig");
    QHeaderView* h2 = restored.view()->horizontalHeader();
    EXPECT_EQ(h2->sectionSize(restored.columnOf("NOME")), 233);
    EXPECT_EQ(h2->visualIndex(restored.columnOf("VALOR")), 0);
    EXPECT_FALSE(restored.isColumnVisible("ID"));
    // After all the filters, sorts and a second grid, the rows read are still a small part of the
    // million.
    EXPECT_LT(ds->displayRowCount(), 10000);
}

// Compares the footer with the same figures asked for in plain SQL, to show that the grid's filter
// reaches the summaries.
TEST_F(BigGridTest, FooterSummariesComeFromTheServerWithTheGridsCondition) {
    TDBGrid grid;
    grid.setDataSet(ds.get());
    ds->open();
    ds->fieldByName("VALOR").setDisplayFormat("0");
    grid.setFooterSummary("VALOR", GridSummary::Sum);
    grid.setFooterSummary("ID", GridSummary::Count);
    grid.setFilterText("ID", "<= 1000");
    ASSERT_TRUE(grid.filterError().isEmpty()) << grid.filterError().toStdString();

    // A separate reading transaction, so that the comparison does not depend on anything the data
    // set holds.
    db::Transaction tr(database, db::TransactionOptions::reading());
    db::Query q(tr, "SELECT SUM(VALOR), AVG(VALOR), MIN(VALOR), MAX(VALOR) FROM BIG WHERE ID <= 1000");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(grid.footerText("ID"), "1000");
    // The format "0" shows no decimals, so the expected sum is written without any as well.
    EXPECT_EQ(grid.footerText("VALOR"), QString::number(q.value(0).toDouble(), 'f', 0));
    const int valor = ds->fieldIndex("VALOR");
    const QVector<QVariant> values = ComputeSummaries(
        *ds, {{valor, GridSummary::Average}, {valor, GridSummary::Min}, {valor, GridSummary::Max}});
    // The results come in the order they were asked for. The query has the sum in its first
    // column, hence i + 1.
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(values[i].toDouble(), q.value(i + 1).toDouble()) << i;
    // None of it read the rows.
    EXPECT_LT(ds->displayRowCount(), 1000);
    // Rows remain to be fetched, which proves that the figures were not added up from rows already
    // read.
    EXPECT_TRUE(ds->canFetchMore());
}

// A condition that only limits the rows read (the last page of a register) stays out of
// the summaries, which may run over a cheaper select of the same rows.
TEST_F(BigGridTest, APageConditionLimitsTheRowsReadButNotTheSummaries) {
    // The first condition stands for the page and the second for a filter, so that one has to be
    // left out of the summaries and the other kept.
    ds->setCondition("Pagina", "B.ID > :PAG_ID", true, {{"PAG_ID", 999990}});
    ds->setConditionInSummaries("Pagina", false);
    ds->setCondition("Filtro", "B.ID > 500000", true);
    ds->applyConditions();
    ds->open();
    // Both conditions apply to the rows: above 500000 and above 999990 leaves 999991 to 1000000,
    // which is 10.
    EXPECT_EQ(ds->recordCount(), 10);
    const int id = ds->fieldIndex("ID");
    const int valor = ds->fieldIndex("VALOR");
    db::Transaction tr(database, db::TransactionOptions::reading());
    // The expected figures use the filter alone, so they cover 500000 rows and not the 10 of the
    // page.
    db::Query q(tr, "SELECT COUNT(*), SUM(VALOR) FROM BIG WHERE ID > 500000");
    q.execute();
    ASSERT_TRUE(q.next());
    // The second select puts a null of the same type in place of NOME but keeps the column names
    // and the alias B, which the condition texts use.
    for (const char* soma : {"", "SELECT B.ID, CAST(NULL AS VARCHAR(40)) AS NOME, B.VALOR FROM BIG B ORDER BY B.ID"}) {
        ds->setSummarySelectSql(QString::fromLatin1(soma));
        const QVector<QVariant> v = ComputeSummaries(*ds, {{id, GridSummary::Count}, {valor, GridSummary::Sum}});
        EXPECT_EQ(v[0].toInt(), q.value(0).toInt()) << soma;
        EXPECT_DOUBLE_EQ(v[1].toDouble(), q.value(1).toDouble()) << soma;
    }
}

// What the field catalogue says of a table reaches every data set over it, and the grids
// and record pages that show it, unless they say otherwise.
TEST(FieldCatalogueTest, DataSetsGridsAndPagesTakeItsDefaults) {
    kvtest::TempDir dir;
    db::Database d;
    d.create(kvtest::localParams(dir.file("catalogo.fdb")));
    {
        // Committed before the data set looks at the table, as its fields can only be read once
        // the table exists for other transactions.
        db::Transaction tr(d);
        db::Query(tr, "CREATE TABLE CAT_T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), TIPO INTEGER, "
                      "COD VARCHAR(5), OBS BLOB SUB_TYPE TEXT, VALOR DOUBLE PRECISION)")
            .execute();
        tr.commit();
    }
    // Registered under the table's name before the data set prepares its fields, since that is
    // where the defaults are picked up. Each field sets only what it needs and leaves the rest at
    // its default.
    FieldCatalogue::instance().set("CAT_T", {{"NOME", {.caption = "Designação", .upperCase = true}},
                                             {"TIPO", {.caption = "Tipo", .lookup = "CatTipos"}},
                                             {"COD", {.caption = "Código", .readOnly = true}},
                                             {"OBS", {.visible = false}},
                                             {"VALOR", {.displayFormat = "#,##0.00"}}});
    FibDataSet ds(d);
    ds.setSelectSql("SELECT ID, NOME, TIPO, COD, OBS, VALOR FROM CAT_T");
    ds.setUpdateTableName("CAT_T");
    ds.prepareFields();
    ds.generateModifySql();
    // The data set comes first in the chain: the grid and the page below get these settings
    // through its fields.
    EXPECT_EQ(ds.fieldByName("NOME").displayLabel(), "Designação");
    EXPECT_EQ(ds.fieldByName("VALOR").displayFormat(), "#,##0.00");
    EXPECT_FALSE(ds.fieldByName("OBS").visible());

    // The grid: caption and look-up from the catalogue, a caption of the view wins.
    TDBGrid grid;
    TGridView view{.others = TGridView::Others::ShownInPlace};
    // Only TIPO is listed, with a caption of its own. Its lookup is not given here and still has
    // to come from the catalogue, so the view overrides setting by setting and not field by field.
    view.columns = {{.field = "TIPO", .caption = "Espécie"}};
    AssignView(grid, view, &ds);
    EXPECT_EQ(grid.columnCaption("NOME"), "Designação");
    EXPECT_EQ(grid.columnCaption("TIPO"), "Espécie");
    EXPECT_EQ(grid.columnLookup("TIPO"), "CatTipos");
    // A field the catalogue hides gets no column at all, unlike one hidden by a view, which keeps
    // its column.
    EXPECT_EQ(grid.columnOf("OBS"), -1);
    EXPECT_TRUE(grid.styleModel()->readOnlyColumns.contains("COD"));

    // A record page: the caption beside the editor, and the code shown but not typed.
    QWidget page;
    TDataBinder binder;
    binder.setDataSet(&ds);
    TRecordLayout layout(&page, binder, 2);
    // No caption is passed for either editor, so the one checked below comes from the catalogue;
    // the layout adds the colon.
    QLineEdit* nome = layout.text("NOME", {});
    QLineEdit* cod = layout.text("COD", {});
    EXPECT_EQ(layout.captionOf(nome)->text(), "Designação:");
    EXPECT_TRUE(cod->isReadOnly());

    // Upper case whoever writes the name.
    ds.open();
    ds.append();
    ds.setValue("ID", 1);
    // The conversion happens in the data set when the value is set, so it holds for code as well
    // as for typing.
    ds.setValue("NOME", "tijolo");
    EXPECT_EQ(ds.value("NOME").toString(), "TIJOLO");
    // The row is dropped without being posted. Then the data set is closed and its reading
    // transaction ended, so that nothing is still using the connection when it is detached.
    ds.cancel();
    ds.close();
    ds.readTransaction().commit();
    d.detach();
}
