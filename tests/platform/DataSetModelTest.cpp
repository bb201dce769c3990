/*
 * Exercises the Qt item model that shows a data set, checking that changes made on either side
 * reach the other. The fixture puts a three-row memory table under the model and attaches Qt's own
 * model tester, whose complaints go through a message handler into a shared list that must be
 * empty at the end. The tests edit cells through the model, change the table behind its back, and
 * count the signals sent while controls are disabled. The last test uses a database table of a
 * million rows to check that rows are fetched in batches as a view needs them.
 */
#include "TestSupport.h"

#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Collects what Qt's model tester reports, so that a test can insist on silence.
class ModelTesterLog {
public:
    // Empties the list left by an earlier test before the handler goes in. While an instance
    // lives, Qt's messages come to the handler below, which keeps those of the model tester and
    // drops the rest.
    ModelTesterLog() {
        messages().clear();
        m_previous = qInstallMessageHandler(&ModelTesterLog::handler);
    }
    // Puts the former handler back, so instances must end in the reverse order of their creation.
    ~ModelTesterLog() { qInstallMessageHandler(m_previous); }
    // Static because Qt takes a plain function as handler, which has no object to write to.
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    // The category may be null, so it is tested before it is read. Debug messages are left out
    // because they are no failures.
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (type != QtDebugMsg && ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest"))
            messages() << msg;
    }
    QtMessageHandler m_previous;
};

// Member order matters: the tester is destroyed first, then the model, then the table they read,
// and the log last, so nothing outlives what it points to.
class DataSetModelTest : public ::testing::Test {
protected:
    // The rows go in before the model is attached, so each test starts with a model that already
    // has three rows in the order they were added: Cimento, Tijolo, Areia.
    void SetUp() override {
        t.addField("ID", FieldType::AutoInc);
        t.addField("NOME", FieldType::String, 40).setDisplayLabel("Nome");
        t.addField("PRECO", FieldType::Float).setDisplayFormat("#,##0.00");
        t.addField("ACTIVO", FieldType::Boolean);
        t.addIndex("NOME", "NOME");
        t.open();
        for (const auto& [nome, preco] :
             {std::pair{"Cimento", 12.5}, std::pair{"Tijolo", 0.3}, std::pair{"Areia", 20.0}}) {
            t.append();
            t.setValue("NOME", nome);
            t.setValue("PRECO", preco);
            t.setValue("ACTIVO", true);
            t.post();
        }
        model.setDataSet(&t);
        // Warning mode writes failures to the log instead of aborting, which lets the log collect
        // them and the test report them by text.
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    // Comparing the joined messages with an empty text, rather than counting them, makes a failure
    // print what the tester said.
    void TearDown() override { EXPECT_EQ(ModelTesterLog::messages().join("\n").toStdString(), ""); }

    // Reads the display text of a cell, finding the column by field name so that tests don't
    // depend on column numbers.
    QString cell(int row, const char* field) const {
        return model.data(model.index(row, model.columnOf(field))).toString();
    }

    ModelTesterLog log;
    MemTable t;
    DataSetModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

// Follows a cell edit through the model: accepted, refused by its value, refused by the post, and
// forbidden by a read-only field.
TEST_F(DataSetModelTest, ShowsTheRowsAndEditsThroughPost) {
    QTableView view;
    view.setModel(&model);
    view.show();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Nome");
    EXPECT_EQ(cell(0, "NOME"), "Cimento");
    // The display format gives two decimals, with a comma as the decimal sign.
    EXPECT_EQ(cell(0, "PRECO"), "12,50");
    EXPECT_EQ(model.data(model.index(0, model.columnOf("ACTIVO")), Qt::CheckStateRole).toInt(), Qt::Checked);

    int posts = 0;
    t.beforePost = [&](DataSet&) { ++posts; };
    EXPECT_TRUE(model.setData(model.index(1, model.columnOf("PRECO")), "0,35"));
    // One setData call does the whole edit: it ends in exactly one post and leaves the table
    // browsing, not editing.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_DOUBLE_EQ(t.rowValue(1, t.fieldIndex("PRECO")).toDouble(), 0.35);
    EXPECT_EQ(cell(1, "PRECO"), "0,35");

    // A refused value leaves the row as it was and says why.
    QSignalSpy failed(&model, &DataSetModel::editFailed);
    // The refusal must also end the edit it began; otherwise the table would stay in Edit with the
    // next change landing in it.
    EXPECT_FALSE(model.setData(model.index(1, model.columnOf("PRECO")), "abc"));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(model.lastError().isEmpty());
    EXPECT_EQ(t.state(), DataSetState::Browse);
    EXPECT_EQ(cell(1, "PRECO"), "0,35");

    // A refused post too.
    t.beforePost = [](DataSet&) { throw DataSetError("Recusado"); };
    EXPECT_FALSE(model.setData(model.index(0, model.columnOf("NOME")), "Outro"));
    EXPECT_EQ(model.lastError(), "Recusado");
    EXPECT_EQ(cell(0, "NOME"), "Cimento");
    // Takes the refusing handler away, so later posts in this test would go through.
    t.beforePost = nullptr;

    t.fieldByName("PRECO").setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, model.columnOf("PRECO"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, model.columnOf("NOME"))) & Qt::ItemIsEditable);
}

// The table is changed directly here and the model is read after each step; the tester listens
// meanwhile for missing or wrong row signals.
TEST_F(DataSetModelTest, FollowsInsertsPostsAndDeletes) {
    t.setIndexName("NOME"); // Areia, Cimento, Tijolo
    EXPECT_EQ(cell(0, "NOME"), "Areia");
    // The row being inserted counts as a row of the model before it is posted, and stands at the
    // end until the post moves it to its place in the index.
    t.append();
    EXPECT_EQ(model.rowCount(), 4);
    t.setValue("NOME", "Brita");
    EXPECT_EQ(cell(3, "NOME"), "Brita"); // the row being inserted
    t.post();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cell(1, "NOME"), "Brita"); // in index order once posted

    t.last();
    t.insert();
    EXPECT_EQ(model.rowCount(), 5);
    // Cancelling takes the provisional row away again, from 5 back to 4.
    t.cancel();
    EXPECT_EQ(model.rowCount(), 4);

    t.first();
    t.edit();
    // The edited row keeps its place while unposted, even though Zinco sorts last; the post then
    // moves it from row 0 to row 3.
    t.setValue("NOME", "Zinco");
    EXPECT_EQ(cell(0, "NOME"), "Zinco"); // unposted edit shows
    t.post();
    EXPECT_EQ(cell(3, "NOME"), "Zinco");

    // A delete through an attached view reaches the table's model.
    MemTable other;
    // The second table works on the first one's rows with a cursor of its own, so its delete must
    // be signalled by the first one's model too.
    other.attachTo(&t);
    other.open();
    ASSERT_TRUE(other.locate("NOME", "Tijolo"));
    other.deleteRecord();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(2, "NOME"), "Zinco");
}

// The edit is given by row number, but posting the pending insert shifts the rows. Before it they
// read Areia, Cimento, Tijolo and the new Brita; after it Tijolo has moved from row 2 to row 3,
// and it is still Tijolo that must become Telha.
TEST_F(DataSetModelTest, AnEditElsewhereFirstPostsTheInsertThenEditsTheRightRow) {
    t.setIndexName("NOME"); // Areia, Cimento, Tijolo
    t.append();
    t.setValue("NOME", "Brita");
    ASSERT_EQ(cell(2, "NOME"), "Tijolo");
    EXPECT_TRUE(model.setData(model.index(2, model.columnOf("NOME")), "Telha"));
    EXPECT_EQ(t.state(), DataSetState::Browse);
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r) names << cell(r, "NOME");
    EXPECT_EQ(names, (QStringList{"Areia", "Brita", "Cimento", "Telha"}));
}

// Counts every kind of change signal the model can send, during and after a block in which
// controls are disabled.
TEST_F(DataSetModelTest, DisabledControlsSendNothingThenOneReset) {
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    {
        // Lives to the end of the inner block; leaving the block enables the controls again and
        // brings the single reset.
        ControlsDisabled quiet(t);
        for (int i = 0; i < 5; ++i) {
            t.append();
            t.setValue("NOME", QString("Novo %1").arg(i));
            t.post();
        }
        t.first();
        t.deleteRecord();
        t.edit();
        t.setValue("PRECO", 1);
        t.post();
        EXPECT_EQ(resets.count() + inserts.count() + removes.count() + changes.count(), 0);
    }
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count() + removes.count() + changes.count(), 0);
    // 3 rows, plus 5 appended, less 1 deleted.
    EXPECT_EQ(model.rowCount(), 7);
}

// Stands outside the fixture, so it makes its own log, before the tester that writes to it.
TEST(DataSetModelFib, MillionRowsOpenWithTheFirstRowsOnly) {
    ModelTesterLog log;
    kvtest::ScratchDatabase s;
    // Filled on the server: a thousand numbers, then one insert of their cross product.
    // No index and a snapshot transaction keep the fill to a few seconds.
    db::Transaction fill(s.db(), {db::Isolation::Snapshot, false, -1});
    // N1000 holds 0 to 999, and A.N * 1000 + B.N then gives each number from 0 to 999999 once: 12
    // and 345 make 12345. The tables are committed before the block uses them, and the terminator
    // is changed so that the semicolons inside the block don't end the statement.
    db::ScriptRunner(fill).run("CREATE TABLE N1000 (N INTEGER);\n"
                               "CREATE TABLE GRANDE (ID INTEGER NOT NULL, NOME VARCHAR(40));\n"
                               "COMMIT;\n"
                               "SET TERM ^ ;\n"
                               "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                               "  WHILE (I < 1000) DO BEGIN INSERT INTO N1000 VALUES (:I); I = I + 1; END\n"
                               "  INSERT INTO GRANDE SELECT A.N * 1000 + B.N, 'Nome ' || (A.N * 1000 + B.N) "
                               "FROM N1000 A CROSS JOIN N1000 B;\n"
                               "END^\n"
                               "SET TERM ; ^\n");
    // The data set reads in another transaction, which sees the rows once they are committed.
    fill.commit();

    FibDataSet ds(s.db());
    ds.setSelectSql("SELECT ID, NOME FROM GRANDE");
    ds.open();
    DataSetModel model(&ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QTableView view;
    view.resize(400, 300);
    view.setModel(&model);
    view.show();
    QApplication::processEvents();
    EXPECT_GT(model.rowCount(), 0);
    // A loose bound: a few batches may be needed to fill the view, but nothing near the whole
    // table.
    EXPECT_LE(model.rowCount(), 4 * model.fetchBatch());
    EXPECT_TRUE(model.canFetchMore({}));
    // The select has no order, so the test can't know which row comes third; it checks that the
    // name belongs to the key beside it.
    const QString id = model.data(model.index(2, 0)).toString();
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "Nome " + id);

    // Scrolling to the end asks for more, a batch at a time.
    const int before = model.rowCount();
    // Moving the scroll bar to its end makes the view ask the model for more rows, as a user's
    // scrolling does.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(model.rowCount(), before);
    EXPECT_LT(model.rowCount(), 100000);
    EXPECT_EQ(ModelTesterLog::messages().join("\n").toStdString(), "");
}
