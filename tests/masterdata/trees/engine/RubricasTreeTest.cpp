/*
 * Tests TRubricasTree, which loads a table of dotted codes such as 000.00 as a tree, takes edits
 * in memory and writes them back in one save. Each test fills the table by SQL or starts with it
 * empty, loads a kind, changes nodes and compares the stored rows after SaveTree. Codes for new
 * nodes are given out during the save, so a level with no code left can show up there as well as
 * in AddNode. A failed save must leave both the table and the pending edits as they were. Messages
 * are collected in texts, which tests compare or clear.
 */
#include "masterdata/trees/engine/RubricasTree.h"
#include "MessageLog.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// The fixture is also the message log, so texts and shown() can be used directly in the tests.
struct RubricasTreeTest : ::testing::Test, kvtest::MessageLog {
    kvtest::SystemFixture sys;

    void exec(const QString& script) { kvtest::SystemFixture::exec(sys.company(), script); }

    // "ID|TEXTO_COMPLETO|NIVEL|TIPO|PARENT_ID" per row, in code order.
    QStringList rows(const QString& table = QStringLiteral("TAB_FAMILIAS")) {
        QStringList out;
        // Reads in a transaction of its own, so the work of a save counts once it has been
        // committed.
        db::Transaction tr(sys.company(), db::TransactionOptions::reading());
        db::Query q(tr,
                    QStringLiteral("SELECT ID, TEXTO_COMPLETO, NIVEL, TIPO, PARENT_ID FROM %1 ORDER BY ID")
                        .arg(table));
        q.execute();
        while (q.next())
            out << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString());
        return out;
    }

    // A null parent adds at the top level. AddNode returns null when the level is full and the
    // result is used unchecked here, so call this just where there is room.
    static TRubricaNode* add(TRubricasTree& tree, TRubricaNode* parent, const QString& texto) {
        TRubricaNode* n = tree.AddNode(parent);
        tree.SetTexto(*n, texto);
        return n;
    }
    // The index is the position among the siblings, not the number in the code, and it shifts when
    // an earlier sibling is deleted. The tree keeps ownership of the node.
    static TRubricaNode* child(TRubricaNode& parent, int index) { return parent.Children().at(index).get(); }
};

TEST_F(RubricasTreeTest, EveryKindOpensItsTable) {
    // Kinds run from 1 to 6, and kind 2 alone shows the phase. The numbers on either side give a
    // null pointer, which callers have to check for.
    for (int kind = 1; kind <= 6; ++kind) {
        TRubricasTree tree(sys.company());
        EXPECT_NO_THROW(tree.Load(kind)) << kind;
        EXPECT_EQ(tree.Kind().showFase, kind == 2);
    }
    EXPECT_EQ(RubricasKind(0), nullptr);
    EXPECT_EQ(RubricasKind(7), nullptr);
}

TEST_F(RubricasTreeTest, CodesOnAnEmptyTableAndTheRowsWritten) {
    TRubricasTree tree(sys.company());
    // Kind 3 works on TAB_FAMILIAS, the table rows() reads by default.
    tree.Load(3);
    TRubricaNode* obra = add(tree, nullptr, QStringLiteral("Obra"));
    add(tree, obra, QStringLiteral("Betão"));
    ASSERT_TRUE(tree.SaveTree()) << shown();
    // Each level adds a dot and two digits to the parent's code, and the full text joins the names
    // with two colons. NIVEL counts from 0, and TIPO is 1 for a node with children and 0 for a
    // leaf.
    EXPECT_EQ(rows(), (QStringList{"000|Obra|0|1|", "000.00|Obra::Betão|1|0|000"}));

    add(tree, nullptr, QStringLiteral("Loja"));
    ASSERT_TRUE(tree.SaveTree()) << shown();
    EXPECT_EQ(rows().last(), QStringLiteral("001|Loja|0|0|"));
    EXPECT_EQ(tree.LastSaveStatements(), 1); // only the new row
    EXPECT_FALSE(tree.IsChanged());

    // Read back, the same tree.
    TRubricasTree again(sys.company());
    again.Load(3);
    ASSERT_EQ(again.Root().Children().size(), 2u);
    EXPECT_EQ(child(*child(again.Root(), 0), 0)->TextoCompleto, QStringLiteral("Obra::Betão"));
}

// A new node takes one more than the highest sibling, gaps left as they are.
TEST_F(RubricasTreeTest, NewNodeFollowsTheHighestSibling) {
    struct Case {
        QStringList rows;
        int parent; // index of the top node to add under; -1 for the top level
        QString expected;
    } cases[] = {
        {{"000", "001", "002", "003"}, -1, "004"},
        {{"000", "003"}, -1, "004"},
        {{"000", "000.00", "000.05"}, 0, "000.06"},
        {{"007", "007.98"}, 0, "007.99"},
    };
    for (const Case& c : cases) {
        // The cases share one database, so each starts by emptying the table.
        QString script = QStringLiteral("DELETE FROM TAB_FAMILIAS;");
        for (const QString& id : c.rows)
            script += QStringLiteral("INSERT INTO TAB_FAMILIAS (ID) VALUES ('%1');").arg(id);
        exec(script);
        TRubricasTree tree(sys.company());
        tree.Load(3);
        TRubricaNode* n =
            add(tree, c.parent < 0 ? nullptr : child(tree.Root(), c.parent), QStringLiteral("Novo"));
        ASSERT_TRUE(tree.SaveTree()) << shown();
        // The node gets its code during SaveTree, so it is read afterwards. With 000.00 and 000.05
        // present the next is 000.06, where counting the children would give 000.02; 007.98 leads
        // to 007.99, the last code of its level.
        EXPECT_EQ(n->Id, c.expected) << c.rows.join(' ').toStdString();
    }
}

TEST_F(RubricasTreeTest, RenamingATopNodeRewritesItsDescendantsOnly) {
    exec(QStringLiteral("INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('000', 'A', 'A');"
                        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO, NIVEL, PARENT_ID) "
                        "VALUES ('000.00', 'B', 'A::B', 1, '000');"
                        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO, NIVEL, PARENT_ID) "
                        "VALUES ('000.00.00', 'C', 'A::B::C', 2, '000.00');"
                        "INSERT INTO TAB_FAMILIAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('001', 'D', 'D');"));
    TRubricasTree tree(sys.company());
    tree.Load(3);
    // The stored TIPO of the parents is 0: the first save sets it.
    ASSERT_TRUE(tree.SaveTree());
    tree.SetTexto(*child(tree.Root(), 0), QStringLiteral("Novo"));
    // A rename counts as an edit and not as an insert, though it also changes the full text of the
    // nodes below.
    EXPECT_TRUE(tree.PendingChanges().edits);
    EXPECT_FALSE(tree.PendingChanges().inserts);
    ASSERT_TRUE(tree.SaveTree()) << shown();
    EXPECT_EQ(rows(), (QStringList{"000|Novo|0|1|", "000.00|Novo::B|1|1|000",
                                   "000.00.00|Novo::B::C|2|0|000.00", "001|D|0|0|"}));
    // One statement each for 000, 000.00 and 000.00.00, whose full texts all begin with the new
    // name; 001 is not written.
    EXPECT_EQ(tree.LastSaveStatements(), 3);
}

TEST_F(RubricasTreeTest, OnlyLeavesGoAndTheirRowsOnlyWhenSaved) {
    exec(QStringLiteral("INSERT INTO TAB_FAMILIAS (ID, TEXTO) VALUES ('000', 'A');"
                        "INSERT INTO TAB_FAMILIAS (ID, TEXTO) VALUES ('000.00', 'B');"));
    TRubricasTree tree(sys.company());
    tree.Load(3);
    TRubricaNode* top = child(tree.Root(), 0);
    // A node with children is refused, and so is the root. Its child has to go first.
    EXPECT_FALSE(tree.DeleteNode(top));
    EXPECT_FALSE(tree.DeleteNode(&tree.Root()));
    EXPECT_TRUE(tree.DeleteNode(child(*top, 0)));
    EXPECT_TRUE(tree.PendingChanges().deletions);
    EXPECT_EQ(rows().size(), 2); // not written yet: leaving now keeps the row

    ASSERT_TRUE(tree.SaveTree()) << shown();
    // The save also fills in the full text, which the inserted row did not have.
    EXPECT_EQ(rows(), QStringList{"000|A|0|0|"});
    EXPECT_TRUE(top->Children().empty());
}

TEST_F(RubricasTreeTest, AFullLevelIsRefused) {
    QString script;
    script += QStringLiteral("INSERT INTO TAB_FAMILIAS (ID) VALUES ('000');");
    // Codes 000.00 to 000.99, padded to two digits: 5 becomes 05.
    for (int i = 0; i < 100; ++i)
        script += QStringLiteral("INSERT INTO TAB_FAMILIAS (ID) VALUES ('000.%1');")
                      .arg(i, 2, 10, QLatin1Char('0'));
    script += QStringLiteral("INSERT INTO TAB_FAMILIAS (ID) VALUES ('001');"
                             "INSERT INTO TAB_FAMILIAS (ID) VALUES ('001.99');");
    exec(script);
    TRubricasTree tree(sys.company());
    tree.Load(3);
    // A hundred children: no 101st.
    EXPECT_EQ(tree.AddNode(child(tree.Root(), 0)), nullptr);
    EXPECT_EQ(texts, QStringList{TRubricasTree::LevelFullMessage()});

    // One child numbered 99: the next has no code left, and the save writes nothing.
    texts.clear();
    // An unrelated deletion, pending when the save fails, to show that it is not written either.
    tree.DeleteNode(child(*child(tree.Root(), 0), 0));
    // AddNode accepts this one because 001 has a single child. The next code would be 100, which
    // does not fit in two digits, and that comes out at the save.
    add(tree, child(tree.Root(), 1), QStringLiteral("Novo"));
    EXPECT_FALSE(tree.SaveTree());
    EXPECT_EQ(texts, QStringList{TRubricasTree::LevelFullMessage()});
    // All rows are still there: 000 with its 100 children, and 001 with its one.
    EXPECT_EQ(rows().size(), 103);
    EXPECT_TRUE(tree.IsChanged());
}

TEST_F(RubricasTreeTest, AFailedSaveRollsBackEverythingAndKeepsTheEdits) {
    exec(QStringLiteral("INSERT INTO TAB_FAMILIAS (ID, TEXTO) VALUES ('000', 'A');"
                        "INSERT INTO TAB_FAMILIAS (ID, TEXTO) VALUES ('00X', 'B');"
                        "INSERT INTO TAB_FAMILIAS (ID, TEXTO) VALUES ('002', 'C');"));
    TRubricasTree tree(sys.company());
    tree.Load(3);
    // Loaded in code order, where digits come before letters: 000, 002, 00X. Index 1 is therefore
    // 002.
    tree.DeleteNode(child(tree.Root(), 1)); // 002
    tree.SetTexto(*child(tree.Root(), 0), QStringLiteral("A2"));
    add(tree, nullptr, QStringLiteral("Novo"));
    EXPECT_FALSE(tree.SaveTree());
    EXPECT_EQ(texts, QStringList{QStringLiteral("Ocorreu um erro ao guardar dados.")});
    // The deletion of 002 is undone as well. The second column is empty because the rows were
    // inserted without a full text and the failed save did not leave one.
    EXPECT_EQ(rows(), (QStringList{"000||0|0|", "002||0|0|", "00X||0|0|"}));
    EXPECT_TRUE(tree.IsChanged());

    // With the bad code gone the same edits go through.
    tree.DeleteNode(child(tree.Root(), 1)); // 00X
    ASSERT_TRUE(tree.SaveTree()) << shown();
    // The pending deletion of 002 is carried out too, so the highest remaining code is 000 and the
    // new node gets 001.
    EXPECT_EQ(rows(), (QStringList{"000|A2|0|0|", "001|Novo|0|0|"}));
}

TEST_F(RubricasTreeTest, LoadPlacesRowsUnderTheirParentOrAtTheTop) {
    // The rows are inserted without a level or a parent, so their place has to come from the code.
    // There is no 005 for 005.01 to hang under.
    exec(QStringLiteral("INSERT INTO TAB_RUBRICAS (ID, TEXTO, FASE) VALUES ('000', 'A', 3);"
                        "INSERT INTO TAB_RUBRICAS (ID, TEXTO) VALUES ('000.00', 'B');"
                        "INSERT INTO TAB_RUBRICAS (ID, TEXTO) VALUES ('000.00.00', 'C');"
                        "INSERT INTO TAB_RUBRICAS (ID, TEXTO) VALUES ('000.01', 'D');"
                        "INSERT INTO TAB_RUBRICAS (ID, TEXTO) VALUES ('005.01', 'orfao');"));
    TRubricasTree tree(sys.company());
    tree.Load(2);
    ASSERT_EQ(tree.Root().Children().size(), 2u);
    TRubricaNode* a = child(tree.Root(), 0);
    EXPECT_EQ(a->Fase, 3);
    ASSERT_EQ(a->Children().size(), 2u);
    EXPECT_EQ(child(*a, 1)->Texto, QStringLiteral("D"));
    // Depth counts from 0 at the top, so 000.00.00 is at 2.
    EXPECT_EQ(child(*child(*a, 0), 0)->Depth(), 2);
    // A row without its parent goes to the top level and keeps its code, so it is not lost from
    // the tree.
    EXPECT_EQ(child(tree.Root(), 1)->Id, QStringLiteral("005.01"));
    // The five rows, orphan included; the root is not counted.
    EXPECT_EQ(tree.NodeCount(), 5);
}

} // namespace
