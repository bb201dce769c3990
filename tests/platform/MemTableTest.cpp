/*
 * Checks that an in-memory table keeps its rows, cursor, indexes, filters, events and field list
 * consistent while a caller edits it. The tests share a fixture whose table is built and opened
 * afresh for each test. Rows go in by append, setValue and post, and walk reads them back as text,
 * so one list comparison shows both order and content. Fields can be added only to a closed table,
 * so tests that need others close it, change the list and open it again. Later tests hold the
 * one-step row calls to the results of plain setValue.
 */
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

using namespace kv;

namespace {

// The grid rows of a document: LINHA numbered by the table, CODIGO, ORDEM, QTD.
class MemTableTest : public ::testing::Test {
protected:
    // The order of these calls fixes the field positions that later tests count on: LINHA 0,
    // CODIGO 1, ORDEM 2, QTD 3. Each index is named after its own field list, and open comes last
    // because fields are refused once the table is open.
    void SetUp() override {
        t.addField("LINHA", FieldType::AutoInc);
        t.addField("CODIGO", FieldType::String, 20);
        t.addField("ORDEM", FieldType::Integer);
        t.addField("QTD", FieldType::Float);
        t.addIndex("LINHA;ORDEM", "LINHA;ORDEM");
        t.addIndex("CODIGO;LINHA", "CODIGO;LINHA");
        t.open();
    }

    // LINHA is not set because the table numbers it. The cursor is left on the row just posted,
    // which callers use to read that row's number straight away.
    void add(const QString& codigo, int ordem, double qtd) {
        t.append();
        t.setValue("CODIGO", codigo);
        t.setValue("ORDEM", ordem);
        t.setValue("QTD", qtd);
        t.post();
    }

    // Gives LINHA 1 to 5 with the codes B, A, B, A, C. The repeated codes make the second field of
    // an index matter, and ORDEM differs from LINHA so that the two cannot be confused.
    void addRows() {
        add("B", 2, 1);
        add("A", 1, 2);
        add("B", 1, 3);
        add("A", 3, 4);
        add("C", 1, 5);
    }

    // Reads the rows in the data set's current order and through its filter, one text per row with
    // values joined by a slash. It moves the cursor and leaves it at the end, so a caller that
    // needs a certain row must locate it again.
    static QStringList walk(DataSet& ds, const QString& fields) {
        QStringList out;
        const QStringList names = fields.split(';');
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList row;
            for (const QString& n : names) row << ds.value(n).toString();
            out << row.join('/');
        }
        return out;
    }

    MemTable t;
};

} // namespace

TEST_F(MemTableTest, WalksRowsInIndexOrder) {
    addRows();
    EXPECT_EQ(walk(t, "LINHA;CODIGO"), (QStringList{"1/B", "2/A", "3/B", "4/A", "5/C"}));
    // With this index the codes come first and LINHA settles ties, so the two A rows come as 2, 4
    // and the two B rows as 1, 3.
    t.setIndexName("CODIGO;LINHA");
    EXPECT_EQ(walk(t, "CODIGO;LINHA"), (QStringList{"A/2", "A/4", "B/1", "B/3", "C/5"}));
    // Rows added and changed later keep their place in the active index.
    add("A", 9, 6);
    EXPECT_EQ(t.value("LINHA").toInt(), 6);
    // Positions count from zero: the new row A/6 sorts after A/2 and A/4, so it stands at 2
    // although it was added last.
    EXPECT_EQ(t.recNo(), 2);
    ASSERT_TRUE(t.locate("LINHA", 1));
    t.edit();
    t.setValue("CODIGO", "0");
    t.post();
    // "0" sorts before "A", so posting moves the row from the B group to the top, and the cursor
    // goes with it.
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_EQ(walk(t, "CODIGO;LINHA"), (QStringList{"0/1", "A/2", "A/4", "A/6", "B/3", "C/5"}));
    t.setIndexName("LINHA;ORDEM");
    EXPECT_EQ(walk(t, "LINHA"), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // An empty name goes back to natural order, while a name that was not added as an index
    // throws.
    t.setIndexName(QString());
    EXPECT_EQ(t.recordCount(), 6);
    EXPECT_THROW(t.setIndexName("NAO_HA"), DataSetError);
}

TEST_F(MemTableTest, InsertGoesBeforeTheCurrentRowInNaturalOrder) {
    addRows();
    // Position 2 is the third row, the second B. The inserted row takes that position and pushes
    // this B down to 3.
    t.setRecNo(2);
    t.insert();
    t.setValue("CODIGO", "N");
    t.post();
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_EQ(walk(t, "CODIGO"), (QStringList{"B", "A", "N", "B", "A", "C"}));
}

TEST_F(MemTableTest, AttachedViewHasItsOwnCursorIndexAndFilter) {
    addRows();
    // The table's cursor is parked on row 3 so that the walk through the view can be shown not to
    // move it.
    ASSERT_TRUE(t.locate("LINHA", 3));
    const Bookmark mark = t.bookmark();

    MemTable view;
    // The view declares no fields of its own: it shows the table's rows and fields, and adds its
    // own index, filter and cursor.
    view.attachTo(&t);
    view.addIndex("CODIGO;LINHA", "CODIGO;LINHA");
    view.setIndexName("CODIGO;LINHA");
    view.setFilter(fieldsEqual("CODIGO", "A"));
    view.setFiltered(true);
    view.open();
    EXPECT_EQ(walk(view, "LINHA"), (QStringList{"2", "4"}));
    EXPECT_EQ(t.value("LINHA").toInt(), 3); // the table's cursor stays put
    EXPECT_EQ(t.bookmark(), mark);

    // Rows added through the table show in the view when they pass its filter.
    add("A", 7, 7);
    // Z fails the view's filter but is still a row of the table, which is why the table counts 6
    // rows after the delete below: 5 + 2 - 1.
    add("Z", 7, 8);
    EXPECT_EQ(walk(view, "LINHA"), (QStringList{"2", "4", "6"}));

    // A delete through the view is gone from the table.
    ASSERT_TRUE(view.locate("LINHA", 4));
    view.deleteRecord();
    EXPECT_EQ(walk(view, "LINHA"), (QStringList{"2", "6"}));
    // The two adds moved the table's cursor. The bookmark still finds row 3 after another row was
    // deleted through the view.
    ASSERT_TRUE(t.gotoBookmark(mark));
    EXPECT_FALSE(t.locate("LINHA", 4));
    EXPECT_EQ(t.recordCount(), 6);

    // An edit through the view that leaves the filter takes the row out of the view only.
    view.first();
    // The view's first row is LINHA 2. With its code changed to D it fails the filter, which
    // leaves LINHA 6 alone in the view.
    view.edit();
    view.setValue("CODIGO", "D");
    view.post();
    EXPECT_EQ(walk(view, "LINHA"), (QStringList{"6"}));
    EXPECT_TRUE(t.locate("CODIGO", "D"));

    // Emptying the table empties every view.
    t.emptyTable();
    EXPECT_TRUE(view.isEmpty());
    // Closing the table closes its views.
    t.close();
    EXPECT_FALSE(view.active());
}

TEST_F(MemTableTest, EventsFireInOrder) {
    QStringList events;
    // The returned handler holds the list by reference but the name by value, since log's
    // parameter is gone by the time an event fires.
    auto log = [&](const char* name) { return [&events, name](DataSet&) { events << name; }; };
    t.beforeInsert = log("BeforeInsert");
    t.onNewRecord = log("OnNewRecord");
    t.afterInsert = log("AfterInsert");
    t.beforePost = log("BeforePost");
    t.afterPost = log("AfterPost");
    t.beforeEdit = log("BeforeEdit");
    t.afterEdit = log("AfterEdit");
    t.beforeDelete = log("BeforeDelete");
    t.afterDelete = log("AfterDelete");
    t.beforeCancel = log("BeforeCancel");
    t.afterCancel = log("AfterCancel");
    t.onFieldChange = [&](Field& f) { events << "Change " + f.name(); };
    // A change calls the field's own handler first and then the table's, as the expected list
    // below shows. The automatic LINHA raises no change event.
    t.fieldByName("QTD").onChange = [&](Field&) { events << "QTD.OnChange"; };

    t.append();
    EXPECT_EQ(events, (QStringList{"BeforeInsert", "OnNewRecord", "AfterInsert"}));
    events.clear();
    t.setValue("QTD", 1);
    t.post();
    EXPECT_EQ(events, (QStringList{"QTD.OnChange", "Change QTD", "BeforePost", "AfterPost"}));
    events.clear();
    t.edit();
    // The cancel ends the edit but leaves the row in place, so the delete that follows has a row
    // to work on.
    t.cancel();
    t.deleteRecord();
    EXPECT_EQ(events, (QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeDelete",
                                   "AfterDelete"}));
}

TEST_F(MemTableTest, SeveralHandlersListenInTheOrderAdded) {
    QStringList calls;
    t.beforePost.add([&](DataSet&) { calls << "engine"; });
    // add returns a number that names this handler, which remove takes below to drop it without
    // touching the others.
    const int editor = t.beforePost.add([&](DataSet&) { calls << "editor"; });
    // A handler that adds another while running: the new one waits for the next post.
    t.beforePost.add([&](DataSet& ds) {
        calls << "window";
        ds.beforePost.add([&](DataSet&) { calls << "late"; });
    });
    t.append();
    t.setValue("QTD", 1);
    t.post();
    EXPECT_EQ(calls, (QStringList{"engine", "editor", "window"}));

    calls.clear();
    t.beforePost.remove(editor);
    t.edit();
    t.setValue("QTD", 2);
    t.post();
    // The second post runs the "late" handler added during the first. "window" adds another one
    // meanwhile, but that one has to wait as well, so "late" appears once and not twice.
    EXPECT_EQ(calls, (QStringList{"engine", "window", "late"}));

    // The engine's refusal stops the post before the later handlers run.
    calls.clear();
    // Assigning replaces the whole list of handlers, unlike add, so "engine", "window" and the
    // late ones are gone and "only" stands alone in front of "never".
    t.beforePost = [&](DataSet&) {
        calls << "only";
        throw Abort();
    };
    t.beforePost.add([&](DataSet&) { calls << "never"; });
    t.edit();
    t.setValue("QTD", 3);
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(calls, (QStringList{"only"}));
}

TEST_F(MemTableTest, ScrollEventsFollowTheCursor) {
    addRows();
    int scrolls = 0;
    // The handler is set after the rows are in, so their posts are not counted. The first three
    // moves then give 3.
    t.afterScroll = [&](DataSet&) { ++scrolls; };
    t.first();
    t.next();
    t.next();
    EXPECT_EQ(scrolls, 3);
    t.last();
    t.next(); // at the end already: no move
    EXPECT_EQ(scrolls, 4);
    EXPECT_TRUE(t.eof());
    t.first();
    // Already on the first row, so prior moves nothing and fires no scroll, but it does set bof.
    // The count of 5 comes from the last and first calls since the count of 3.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(scrolls, 5);
    EXPECT_EQ(t.moveBy(3), 3);
    EXPECT_EQ(t.recNo(), 3);
    // moveBy returns the distance really moved: from position 3 there are just three rows to go
    // back, so -10 gives -3.
    EXPECT_EQ(t.moveBy(-10), -3);
}

TEST_F(MemTableTest, AbortAndFailuresKeepTheEdit) {
    t.close();
    t.clearFields();
    // The last argument makes CODIGO required. The row below gets QTD alone, so the first post has
    // to fail.
    t.addField("CODIGO", FieldType::String, 10, true);
    t.addField("QTD", FieldType::Integer);
    t.open();
    t.append();
    t.setValue("QTD", 3);
    // A required field left empty.
    EXPECT_THROW(t.post(), DataSetError);
    // The failed post keeps the row in insert state with its values, so the caller can correct it
    // and post again.
    EXPECT_EQ(t.state(), DataSetState::Insert);
    // A value that is not a number.
    EXPECT_THROW(t.setValue("QTD", "abc"), DataSetError);
    // A refused value leaves the earlier one in place: QTD is still 3.
    EXPECT_EQ(t.value("QTD").toInt(), 3);
    // A handler that refuses the post.
    t.beforePost = [](DataSet&) { throw Abort(); };
    t.setValue("CODIGO", "X");
    EXPECT_THROW(t.post(), Abort);
    EXPECT_EQ(t.state(), DataSetState::Insert);
    // Assigning nullptr takes the refusing handler away, and the same pending row now posts
    // without being typed again.
    t.beforePost = nullptr;
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    // Values outside editing are refused.
    EXPECT_THROW(t.setValue("QTD", 1), DataSetError);
}

// Post asks for a value in the fields required by the field list it has now: a list
// rebuilt between two posts is the one checked, and turning the check off lets nulls in.
TEST_F(MemTableTest, RequiredFieldsFollowTheFieldList) {
    // The rows get CODIGO but not QTD, so a refusal should follow from qtdRequired together with
    // checkRequired. codigoRequired must not change the answer.
    struct Case {
        const char* name;
        bool codigoRequired;
        bool qtdRequired;
        bool checkRequired;
        bool refused; // a row with CODIGO only
    };
    const Case cases[] = {
        {"nothing required", false, false, true, false},
        {"the value given is required", true, false, true, false},
        {"the value left out is required", false, true, true, true},
        {"both required", true, true, true, true},
        {"check off", false, true, false, false},
    };
    // Every case on the same table, its fields rebuilt each time after a row was posted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.close();
        t.clearFields();
        // LINHA is required in every case and is not set by the test: the table's own number meets
        // the requirement.
        t.addField("LINHA", FieldType::AutoInc, 0, true);
        t.addField("CODIGO", FieldType::String, 10, c.codigoRequired);
        t.addField("QTD", FieldType::Float, 0, c.qtdRequired);
        t.setCheckRequired(c.checkRequired);
        t.open();
        t.append();
        t.setValue("CODIGO", "X");
        if (c.refused) {
            EXPECT_THROW(t.post(), DataSetError);
            EXPECT_EQ(t.state(), DataSetState::Insert);
            // Filling the missing field is enough for the same pending row to post, since the
            // refusal left it in insert state.
            t.setValue("QTD", 1.0);
        }
        t.post();
        // The count is 1 in each case because closing the table dropped the rows of the case
        // before.
        EXPECT_EQ(t.recordCount(), 1);
        // The same list posts a second row with the same answer.
        t.append();
        t.setValue("CODIGO", "Y");
        if (c.refused) {
            EXPECT_THROW(t.post(), DataSetError);
        }
        t.cancel();
    }
}

TEST_F(MemTableTest, BrowseModeCancelsUntouchedInsertsAndPostsChangedOnes) {
    addRows();
    t.append(); // nothing typed
    // Moving away from an inserted row that had nothing set drops it, so the count stays at 5
    // instead of gaining an empty row.
    t.first();
    EXPECT_EQ(t.recordCount(), 5);
    t.append();
    t.setValue("CODIGO", "Novo");
    t.first(); // moving posts it
    EXPECT_EQ(t.recordCount(), 6);
    EXPECT_TRUE(t.locate("CODIGO", "Novo"));
}

TEST_F(MemTableTest, LocateUsesIndexesAndOptions) {
    addRows();
    // A lower-case code, LINHA 6, beside the upper-case A rows shows whether locate tells the two
    // apart.
    add("a", 5, 9);
    struct Case {
        const char* fields;
        QVariant values;
        LocateOptions options;
        int linha; // 0: not found
    };
    // One field takes a plain value, several take a list in the same order as the fields. A with 3
    // finds nothing because row 3 holds B, and the text "2" matches the numeric LINHA 2.
    const Case cases[] = {
        {"CODIGO;LINHA", QVariantList{"A", 4}, {}, 4}, // over the index
        {"CODIGO", "a", {}, 6},                        // case matters
        {"CODIGO", "C", {}, 5},                        // index prefix
        {"CODIGO", "c", LocateOption::CaseInsensitive, 5},
        {"ORDEM;QTD", QVariantList{1, 3}, {}, 3}, // no index
        {"CODIGO;LINHA", QVariantList{"A", 3}, {}, 0},
        {"LINHA", "2", {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Starting on row 1 makes a failed search visible: the cursor must still be on LINHA 1
        // afterwards.
        t.first();
        EXPECT_EQ(t.locate(c.fields, c.values, c.options), c.linha != 0);
        EXPECT_EQ(t.value("LINHA").toInt(), c.linha ? c.linha : 1);
    }
    // Two fields with a single value are refused with an exception, not matched on the first field
    // alone.
    EXPECT_THROW(t.locate("CODIGO;LINHA", "A"), DataSetError);
    // Row 1 is also a B but has ORDEM 2, so both values are needed to reach row 3 and its QTD of
    // 3.
    EXPECT_EQ(t.lookup("CODIGO;ORDEM", QVariantList{"B", 1}, "QTD").toDouble(), 3.0);
}

TEST_F(MemTableTest, SuspendedIndexesAreRebuilt) {
    t.setIndexName("CODIGO;LINHA");
    addRows();
    t.suspendIndexes();
    add("A", 0, 0);
    // The CODIGO index is still chosen, and by it this A row would come third. While suspended,
    // the new row just goes to the end.
    EXPECT_EQ(walk(t, "LINHA").last(), "6"); // added at the end while suspended
    t.resumeIndexes();
    EXPECT_EQ(walk(t, "CODIGO;LINHA"), (QStringList{"A/2", "A/4", "A/6", "B/1", "B/3", "C/5"}));
}

TEST_F(MemTableTest, BookmarksSurviveOtherChanges) {
    addRows();
    // Position 3 is the row with LINHA 4. The delete and the change of index below both alter
    // positions, so the bookmark must name the row and not its place.
    t.setRecNo(3);
    const Bookmark b = t.bookmark();
    t.first();
    t.deleteRecord();
    t.setIndexName("CODIGO;LINHA");
    ASSERT_TRUE(t.gotoBookmark(b));
    EXPECT_EQ(t.value("LINHA").toInt(), 4);
    t.deleteRecord();
    // Once its own row is deleted the bookmark is no longer valid, and going to it returns false
    // without throwing.
    EXPECT_FALSE(t.bookmarkValid(b));
    EXPECT_FALSE(t.gotoBookmark(b));
}

TEST_F(MemTableTest, CalculatedAndLookupFields) {
    MemTable artigos;
    artigos.addField("CODIGO", FieldType::String, 20);
    artigos.addField("NOME", FieldType::String, 40);
    artigos.open();
    for (const auto& [c, n] : {std::pair{"A", "Areia"}, std::pair{"B", "Brita"}}) {
        artigos.append();
        artigos.setValue("CODIGO", c);
        artigos.setValue("NOME", n);
        artigos.post();
    }

    t.close();
    t.addCalculatedField("DOBRO", FieldType::Float);
    // The arguments after the size name the local key, the other table, its key and the field to
    // bring back. Row 1 has code B, so NOME reads "Brita".
    t.addLookupField("NOME", FieldType::String, 40, "CODIGO", &artigos, "CODIGO", "NOME");
    int calcs = 0;
    t.onCalcFields = [&](DataSet& ds) {
        ++calcs;
        // Setting DOBRO works here, inside the calculation handler. The same call from outside is
        // refused further down, even while the row is being edited.
        ds.setValue("DOBRO", ds.value("QTD").toDouble() * 2);
    };
    t.open();
    addRows();
    t.first();
    EXPECT_EQ(t.value("NOME").toString(), "Brita");
    EXPECT_DOUBLE_EQ(t.value("DOBRO").toDouble(), 2.0);
    // Taken after DOBRO was read once, so an unchanged count shows that the second read reuses the
    // result.
    const int before = calcs;
    t.value("DOBRO");
    EXPECT_EQ(calcs, before); // computed once per version of the row
    t.edit();
    t.setValue("QTD", 10);
    EXPECT_DOUBLE_EQ(t.value("DOBRO").toDouble(), 20.0); // recalculated while editing
    EXPECT_THROW(t.setValue("DOBRO", 1), DataSetError);
    t.post();
    EXPECT_DOUBLE_EQ(t.rowValue(0, t.fieldIndex("DOBRO")).toDouble(), 20.0);
    // A filter may read calculated fields.
    t.setFilter([](const RowRef& r) { return r.value("DOBRO").toDouble() > 5; });
    t.setFiltered(true);
    // DOBRO is now 20, 4, 6, 8 and 10 for rows 1 to 5, so a limit of 5 hides row 2 alone.
    EXPECT_EQ(walk(t, "LINHA"), (QStringList{"1", "3", "4", "5"}));
}

TEST_F(MemTableTest, EmptyAndCloseRestartTheNumbering) {
    addRows();
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    add("X", 1, 1);
    // Emptying the table restarts its numbering, so this row gets 1 and not 6.
    EXPECT_EQ(t.value("LINHA").toInt(), 1);
    t.close();
    t.open();
    EXPECT_TRUE(t.isEmpty());
    // A number set by hand moves the counter past it.
    t.append();
    t.setValue("LINHA", 40);
    t.post();
    add("Y", 1, 1);
    // The row numbered by hand holds 40, so the next automatic number is 41 and cannot collide
    // with it.
    EXPECT_EQ(t.value("LINHA").toInt(), 41);
}

// Empty means no row shown and none being inserted.
TEST_F(MemTableTest, EmptinessCountsTheRowsShownAndTheOneBeingInserted) {
    EXPECT_TRUE(t.isEmpty());
    t.append();
    // The row being inserted counts before it is posted, even with no value set. Cancelling it
    // makes the table empty again.
    EXPECT_FALSE(t.isEmpty());
    t.cancel();
    EXPECT_TRUE(t.isEmpty());
    addRows();
    EXPECT_FALSE(t.isEmpty());
    t.setFilter(fieldsEqual("CODIGO", "Z"));
    // Five rows are still stored, but none has code Z. A new row counts although it does not pass
    // the filter.
    t.setFiltered(true);
    EXPECT_TRUE(t.isEmpty());
    t.append();
    EXPECT_FALSE(t.isEmpty());
    t.cancel();
    EXPECT_TRUE(t.isEmpty());
    // The filter is still switched on, so the new condition takes effect at once and shows the C
    // row.
    t.setFilter(fieldsEqual("CODIGO", "C"));
    EXPECT_FALSE(t.isEmpty());
    t.clearFilter();
    EXPECT_FALSE(t.isEmpty());
    t.close();
    // Asking a closed table is allowed and gives true.
    EXPECT_TRUE(t.isEmpty());
}

// The numbered field is wherever the current field list has it, or nowhere: the same
// number of fields made again with it elsewhere, then without it.
TEST_F(MemTableTest, TheNumberedFieldFollowsTheFieldList) {
    addRows();
    // The numbered field moves from position 0 in the fixture to 3, then to none, then back to 0.
    // The field count stays at four, so a table that noticed just a changed count would keep the
    // old position.
    const struct {
        const char* numbered; // null: none
        const char* fields[4];
    } lists[] = {
        {"N", {"CODIGO", "ORDEM", "QTD", "N"}},
        {nullptr, {"CODIGO", "ORDEM", "QTD", "N"}},
        {"N", {"N", "CODIGO", "ORDEM", "QTD"}},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.numbered ? "numbered" : "none");
        t.close();
        t.clearFields();
        for (const char* f : l.fields)
            t.addField(f,
                       l.numbered && qstrcmp(f, l.numbered) == 0 ? FieldType::AutoInc : FieldType::Integer);
        t.open();
        // Numbering restarts when the table is closed, so under each list the rows must get 1 and
        // 2, the same as the loop variable.
        for (int row = 1; row <= 2; ++row) {
            t.append();
            t.setValue("ORDEM", row);
            t.post();
            EXPECT_EQ(t.value("N"), l.numbered ? QVariant(row) : QVariant());
            // CODIGO is not set here, and in the first list it stands at position 0, where the
            // fixture had its numbered field. A number written to the old position would show up
            // in it.
            EXPECT_TRUE(t.value("CODIGO").isNull());
        }
    }
}

TEST_F(MemTableTest, DisabledControlsHoldTheSignalsUntilEnabled) {
    addRows();
    int resets = 0, others = 0;
    // The counters live in this test; the table outlives it and signals on closing.
    QObject counting;
    QObject::connect(&t, &DataSet::dataSetReset, &counting, [&] { ++resets; });
    QObject::connect(&t, &DataSet::rowsInserted, &counting, [&] { ++others; });
    QObject::connect(&t, &DataSet::rowChanged, &counting, [&] { ++others; });
    QObject::connect(&t, &DataSet::currentRowChanged, &counting, [&] { ++others; });
    t.disableControls();
    // The calls nest: two disables need two enables, so the first enableControls below must still
    // send nothing.
    t.disableControls();
    add("Q", 1, 1);
    t.first();
    t.enableControls();
    EXPECT_EQ(resets + others, 0);
    t.enableControls();
    // The held changes arrive as a single reset in place of separate row and cursor signals, so a
    // listener has to reread everything.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(others, 0);
    t.enableControls(); // unbalanced: ignored
    EXPECT_FALSE(t.controlsDisabled());
}

TEST_F(MemTableTest, StructureChangesNeedAClosedTable) {
    EXPECT_THROW(t.addField("X", FieldType::Integer), DataSetError);
    t.close();
    // Field names ignore case, so "codigo" clashes with CODIGO. The next line is refused because
    // the table already has its one AutoInc field.
    EXPECT_THROW(t.addField("codigo", FieldType::Integer), DataSetError);
    EXPECT_THROW(t.addField("OUTRO", FieldType::AutoInc), DataSetError);
    MemTable view;
    view.attachTo(&t);
    // The view is not open, yet it refuses the field: its structure is the table's, whose four
    // fields it reports.
    EXPECT_THROW(view.addField("Y", FieldType::Integer), DataSetError);
    EXPECT_EQ(view.fieldCount(), 4);
    // The view already draws on this table, so attaching the table to the view would close a
    // circle.
    EXPECT_THROW(t.attachTo(&view), DataSetError);
}

// Names are remembered by where their text lies: a buffer that now holds another name, a
// string changed after it was asked for, or a new field list must not find the old field.
TEST_F(MemTableTest, FieldsAreFoundByNameWhereverTheNameLies) {
    // Built at run time, so its text lies somewhere other than a literal's. It is kept until the
    // end to be asked again after the field list changes.
    const QString lido = QString::fromLatin1("ORDEM");
    // The lookups run while this array is built, in the order written, so each "again" entry
    // really is a repeat of an earlier lookup. -1 means that no field has the name.
    const struct {
        const char* caso;
        int achado;
        int esperado;
    } casos[] = {
        {"literal", t.fieldIndex("QTD"), 3},
        {"literal again", t.fieldIndex("QTD"), 3},
        {"other case", t.fieldIndex("qtd"), 3},
        {"string literal", t.fieldIndex(QStringLiteral("CODIGO")), 1},
        {"string built", t.fieldIndex(lido), 2},
        {"string built again", t.fieldIndex(lido), 2},
        {"missing", t.fieldIndex("NADA"), -1},
        {"missing again", t.fieldIndex(QStringLiteral("NADA")), -1},
    };
    for (const auto& c : casos) EXPECT_EQ(c.achado, c.esperado) << c.caso;

    char nome[16] = "CODIGO";
    EXPECT_EQ(t.fieldIndex(nome), 1);
    // The same buffer, and so the same address, now holds another name. A lookup that trusted the
    // address alone would still answer 1.
    std::snprintf(nome, sizeof nome, "QTD");
    EXPECT_EQ(t.fieldIndex(nome), 3);
    std::snprintf(nome, sizeof nome, "NADA");
    EXPECT_EQ(t.findField(nome), nullptr);

    QString mudado = QString::fromLatin1("LINHA");
    EXPECT_EQ(t.fieldIndex(mudado), 0);
    // The text becomes XINHA, which is no field, so the answer remembered for LINHA must not come
    // back.
    mudado[0] = QLatin1Char('X');
    EXPECT_EQ(t.fieldIndex(mudado), -1);

    // The new list moves QTD from 3 to 0, leaves CODIGO at 1 and drops ORDEM, so one remembered
    // answer is stale, one still holds and one must become -1.
    t.close();
    t.clearFields();
    t.addField("QTD", FieldType::Float);
    t.addField("CODIGO", FieldType::String, 20);
    t.open();
    EXPECT_EQ(t.fieldIndex("QTD"), 0);
    EXPECT_EQ(t.fieldIndex(QStringLiteral("CODIGO")), 1);
    EXPECT_EQ(t.fieldIndex(lido), -1);
    EXPECT_EQ(&t.fieldByName("codigo"), t.findField("CODIGO"));
}

TEST_F(MemTableTest, ARowAppendedInOneStepRunsTheRowsEventsOnce) {
    QStringList events;
    auto log = [&](const char* name) { return [&events, name](DataSet&) { events << name; }; };
    t.beforeInsert = log("BeforeInsert");
    // The handler supplies defaults: ORDEM 9 stays because the appended row gives no ORDEM, while
    // QTD 1 is overridden by the row's own value.
    t.onNewRecord = [&](DataSet& ds) {
        events << "OnNewRecord";
        ds.setValue("ORDEM", 9);
        ds.setValue("QTD", 1.0);
    };
    t.afterInsert = log("AfterInsert");
    t.beforePost = [&](DataSet& ds) { events << "BeforePost " + ds.value("CODIGO").toString(); };
    t.afterPost = log("AfterPost");
    t.onFieldChange = [&](Field& f) { events << "Change " + f.name(); };
    addRows();
    events.clear();

    const int codigo = t.fieldIndex("CODIGO"), qtd = t.fieldIndex("QTD");
    // A default the row is given wins; one it is not given stays; the last of a field wins.
    t.appendRecord({{codigo, QStringLiteral("A")}, {qtd, 7}, {qtd, QStringLiteral("2,5")}});
    EXPECT_EQ(events, (QStringList{"BeforeInsert", "OnNewRecord", "Change ORDEM", "Change QTD", "AfterInsert",
                                   "BeforePost A", "AfterPost"}))
        << "the new-record handler's own values are typed as before; the row's are not, one by one";
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.value("LINHA").toInt(), 6);
    EXPECT_EQ(t.value("ORDEM").toInt(), 9);
    // The value given last was the text "2,5". It is stored as a double, with the comma read as
    // the decimal sign, just as a typed value would be.
    EXPECT_EQ(t.value("QTD").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(t.value("QTD").toDouble(), 2.5);
    // Kept in index order as any posted row.
    t.setIndexName("CODIGO;LINHA");
    EXPECT_EQ(walk(t, "CODIGO;LINHA"), (QStringList{"A/2", "A/4", "A/6", "B/1", "B/3", "C/5"}));
}

TEST_F(MemTableTest, ARowAppendedInOneStepIsRefusedWholeAsSetValueRefusesIt) {
    addRows();
    const int codigo = t.fieldIndex("CODIGO"), ordem = t.fieldIndex("ORDEM"), qtd = t.fieldIndex("QTD");
    // campo and valor repeat the one pair in valores that should be refused, so that setValue can
    // be asked about it alone.
    struct Caso {
        const char* nome;
        MemTable::FieldValues valores;
        int campo;
        QVariant valor;
    };
    const Caso casos[] = {
        {"text into a whole number", {{codigo, QStringLiteral("Z")}, {ordem, QStringLiteral("x")}}, ordem,
         QStringLiteral("x")},
        {"a number out of range", {{codigo, QStringLiteral("Z")}, {qtd, 1e300}}, qtd, 1e300},
        {"not a number", {{qtd, std::numeric_limits<double>::quiet_NaN()}}, qtd,
         std::numeric_limits<double>::quiet_NaN()},
        {"no such field", {{codigo, QStringLiteral("Z")}, {99, 1}}, 99, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The message setValue gives for the same value.
        QString esperada;
        // This trial row exists to collect setValue's message and is cancelled before the real
        // call, so it does not add to the count of 5.
        t.append();
        try {
            t.setValue(c.campo, c.valor);
        } catch (const DataSetError& e) {
            esperada = e.message();
        }
        t.cancel();
        // If setValue had accepted the value there would be no message to compare with, so the
        // case stops the test here.
        ASSERT_FALSE(esperada.isEmpty());
        try {
            t.appendRecord(c.valores);
            ADD_FAILURE() << "accepted";
        } catch (const DataSetError& e) {
            EXPECT_EQ(e.message(), esperada);
        }
        // Unlike a failed post, which keeps the insert open, a failed appendRecord goes back to
        // browsing with no pending row.
        EXPECT_EQ(t.state(), DataSetState::Browse);
        EXPECT_EQ(t.recordCount(), 5);
    }
    // A handler's refusal leaves no row either, and reaches the caller.
    t.beforePost = [](DataSet& ds) {
        if (ds.value("CODIGO").toString() == "Z") throw std::runtime_error("Z");
    };
    // The handler's exception arrives with its own type and is not turned into a DataSetError.
    EXPECT_THROW(t.appendRecord({{codigo, QStringLiteral("Z")}}), std::runtime_error);
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(t.recordCount(), 5);
}

TEST_F(MemTableTest, NewRowsStartWithTheValuesSetForThemUntilCleared) {
    addRows();
    const int linha = t.fieldIndex("LINHA"), codigo = t.fieldIndex("CODIGO"), ordem = t.fieldIndex("ORDEM"),
              qtd = t.fieldIndex("QTD");
    QStringList vistos;
    // Notes what the row holds when the new-record handler runs, to show that the preset values
    // are in place by then.
    t.onNewRecord = [&](DataSet& ds) {
        vistos << ds.value("CODIGO").toString() + "/" + ds.value("QTD").toString();
    };
    t.setNewRecordValues({{codigo, QStringLiteral("N")}, {qtd, QStringLiteral("2,5")}});
    for (int i = 0; i < 2; ++i) {
        t.append();
        // Five rows exist, so the two new ones get 6 and 7.
        EXPECT_EQ(t.value("LINHA").toInt(), 6 + i) << "the table still numbers its rows";
        EXPECT_EQ(t.value("QTD").typeId(), QMetaType::Double) << "converted once, when set";
        t.setValue(ordem, i);
        t.post();
    }
    EXPECT_EQ(vistos, (QStringList{"N/2.5", "N/2.5"})) << "there before the new-record handlers run";
    EXPECT_EQ(t.value("ORDEM").toInt(), 1) << "the row's own values go on as before";

    // A list refused as setValue refuses its values leaves the one in force.
    struct Caso {
        const char* nome;
        MemTable::FieldValues valores;
    };
    // setValue accepts a LINHA given by hand, but a preset for it is refused: the same number
    // would go into every new row.
    const Caso casos[] = {
        {"text into a whole number", {{codigo, QStringLiteral("Z")}, {ordem, QStringLiteral("x")}}},
        {"the table's own numbering", {{linha, 40}}},
        {"no such field", {{99, 1}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_THROW(t.setNewRecordValues(c.valores), DataSetError);
        t.append();
        // N and not Z shows that the refused list was dropped whole, including the CODIGO value in
        // it that was good by itself.
        EXPECT_EQ(t.value("CODIGO").toString(), "N");
        t.cancel();
    }

    // Cleared, or the table closed, new rows start empty again.
    t.setNewRecordValues({});
    t.append();
    EXPECT_TRUE(t.value("CODIGO").isNull());
    t.cancel();
    t.setNewRecordValues({{codigo, QStringLiteral("N")}});
    // Closing drops the preset values too, so code that reopens the table has to set them again.
    t.close();
    t.open();
    t.append();
    EXPECT_TRUE(t.value("CODIGO").isNull());
    t.cancel();
}

TEST_F(MemTableTest, ValuesSetInOneStepEqualThoseSetOneByOne) {
    t.close();
    t.addField("ATIVO", FieldType::Boolean);
    t.addField("GRANDE", FieldType::LargeInt);
    t.addField("DIA", FieldType::Date);
    t.addCalculatedField("DOBRO", FieldType::Float);
    int calcs = 0;
    t.onCalcFields = [&](DataSet& ds) {
        ++calcs;
        ds.setValue("DOBRO", ds.value("QTD").toDouble() * 2);
    };
    t.open();
    // Upper-casing is a rule of the field and not of the call, so both ways of setting "abc" must
    // follow it.
    t.fieldByName("CODIGO").setUpperCase(true);
    // The values cover what conversion could treat differently on the two routes: nulls, a
    // fraction into a whole number, padded text, negative zero, a dot for thousands with a decimal
    // comma, and a number beyond 32 bits.
    const QVariant valores[][2] = {
        {"CODIGO", QStringLiteral("abc")}, {"CODIGO", QVariant()},        {"ORDEM", 3},
        {"ORDEM", 2.6},                   {"ORDEM", QStringLiteral(" 4 ")}, {"QTD", 0.0},
        {"QTD", -0.0},                    {"QTD", 3},                     {"QTD", QStringLiteral("1.234,5")},
        {"QTD", QVariant(QMetaType::fromType<double>())},                 {"ATIVO", true},
        {"ATIVO", 1},                     {"ATIVO", QStringLiteral("Sim")}, {"GRANDE", qlonglong(1) << 40},
        {"GRANDE", 5},                    {"DIA", QStringLiteral("2027-01-31")},
    };
    for (const auto& [campo, valor] : valores) {
        SCOPED_TRACE(campo.toString().toStdString() + " = " + valor.toString().toStdString());
        const int i = t.fieldIndex(campo.toString());
        t.append();
        t.setValue(i, valor);
        // The result of setValue is the yardstick. The row is cancelled so that setValues starts
        // from a fresh one.
        const QVariant umAUm = t.value(i);
        t.cancel();
        t.append();
        t.setValues({{i, valor}});
        // The type is compared separately because variants holding 3 and 3.0 compare as equal.
        EXPECT_EQ(t.value(i).typeId(), umAUm.typeId());
        EXPECT_EQ(t.value(i), umAUm);
        if (umAUm.typeId() == QMetaType::Double) {
            // -0.0 equals 0.0 in a comparison, so the sign is checked by itself: a negative zero
            // must be stored as a plain one.
            EXPECT_FALSE(std::signbit(t.value(i).toDouble()));
        }
        t.cancel();
    }
    // The calculated fields follow once for the step, and only a row being edited takes values.
    t.append();
    // Reset here because append may have calculated already. The two values that follow must cost
    // one calculation, not two, and QTD 4 gives 8.
    calcs = 0;
    t.setValues({{t.fieldIndex("QTD"), 4}, {t.fieldIndex("ORDEM"), 1}});
    EXPECT_EQ(calcs, 1);
    EXPECT_DOUBLE_EQ(t.value("DOBRO").toDouble(), 8);
    t.cancel();
    // The cancel has ended the insert, so there is no row in editing to take the value.
    EXPECT_THROW(t.setValues({{t.fieldIndex("QTD"), 1}}), DataSetError);
}

// A row copied from another data set's row by field pairs takes what the values read out
// one by one give: the browsed row's stored values, the edit buffer of a row being edited,
// calculated values; then the values given, the last of a field winning; refused whole.
TEST_F(MemTableTest, ValuesCopiedFromAnotherRowByPositionEqualThoseReadOut) {
    MemTable s;
    s.addField("COD", FieldType::String, 20);
    s.addField("N", FieldType::Float);
    s.addField("TEXTO", FieldType::String, 20);
    s.addCalculatedField("METADE", FieldType::Float);
    s.onCalcFields = [](DataSet& ds) { ds.setValue("METADE", ds.value("N").toDouble() / 2); };
    s.open();
    // The first row's text " 7 " converts to a number, while the second row's "x" does not and
    // serves the refusal at the end.
    for (const auto& [cod, n, texto] : {std::tuple{"X", 3, " 7 "}, std::tuple{"Y", 5, "x"}}) {
        s.append();
        s.setValue("COD", QString::fromLatin1(cod));
        s.setValue("N", n);
        s.setValue("TEXTO", QString::fromLatin1(texto));
        s.post();
    }
    const int codigo = t.fieldIndex("CODIGO"), ordem = t.fieldIndex("ORDEM"), qtd = t.fieldIndex("QTD");
    const int cod = s.fieldIndex("COD"), n = s.fieldIndex("N"), texto = s.fieldIndex("TEXTO"),
              metade = s.fieldIndex("METADE");
    struct Caso {
        const char* nome;
        bool editando;
        // Each pair is a field position in the source followed by one in the target. The given
        // valores are applied after the pairs.
        MemTable::FieldPairs pares;
        MemTable::FieldValues valores;
        QString codigo;
        QVariant ordem, qtd;
    };
    // From the row X, 3, " 7 ": METADE gives 3 / 2 = 1.5, the given 9 wins over the copied 3, and
    // the edit case yields E and 11 though the source row was not posted. An empty entry expects a
    // null.
    const Caso casos[] = {
        {"stored values, converted", false, {{cod, codigo}, {n, ordem}, {texto, qtd}}, {}, "X", 3, 7.0},
        {"a calculated value", false, {{metade, qtd}}, {}, "", {}, 1.5},
        {"the given value wins", false, {{cod, codigo}, {n, qtd}}, {{qtd, 9}}, "X", {}, 9.0},
        {"the edit buffer", true, {{cod, codigo}, {n, qtd}}, {}, "E", {}, 11.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        s.first();
        if (c.editando) {
            s.edit();
            s.setValue("COD", QStringLiteral("E"));
            s.setValue("N", 11);
        }
        const int antes = t.recordCount();
        t.appendRecord(s, c.pares, c.valores);
        EXPECT_EQ(t.recordCount(), antes + 1);
        EXPECT_EQ(t.value(codigo).toString(), c.codigo);
        EXPECT_EQ(t.value(ordem), c.ordem);
        EXPECT_EQ(t.value(qtd), c.qtd);
        // Drops E and 11 again, so the source keeps its stored row.
        if (c.editando) s.cancel();
    }
    // A value the field refuses leaves no row, with setValue's message.
    s.last();
    t.append();
    QString esperada;
    try {
        t.setValue(ordem, s.value(texto));
    } catch (const DataSetError& e) {
        esperada = e.message();
    }
    t.cancel();
    ASSERT_FALSE(esperada.isEmpty());
    const int antes = t.recordCount();
    try {
        // The CODIGO pair is good by itself, but the refused ORDEM must leave no half-filled row
        // behind: the count and the browse state are as before.
        t.appendRecord(s, {{cod, codigo}, {texto, ordem}});
        ADD_FAILURE() << "accepted";
    } catch (const DataSetError& e) {
        EXPECT_EQ(e.message(), esperada);
    }
    EXPECT_EQ(t.recordCount(), antes);
    EXPECT_EQ(t.state(), DataSetState::Browse);
}
