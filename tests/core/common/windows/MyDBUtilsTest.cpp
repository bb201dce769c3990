/*
 * Checks the data-set helpers: building statements and clauses, copying fields and parameters
 * between records, ordering and filtering live data sets, and filling a tree. Cases that need no
 * server build a MemTable by hand and open it before use. The others create a ScratchDatabase, so
 * that parameter types, column origins and rows come from Firebird itself. Steps inside a case
 * often build on the state the previous ones left, so moving one changes what the later
 * expectations see.
 */
#include "TestSupport.h"
#include "core/forms/windows/GridUtils.h"

#include "core/common/engine/DataSetConditions.h"
#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "core/common/engine/RecordSql.h"
#include "platform/data/MemTable.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// The COMMIT has to come between the table and its rows, because Firebird lets a new table be used
// only once its creation is committed. By ID the names run Carla, Ana, Bruno, which differs from
// their alphabetical order, so a sort by name shows. Two rows share NOR, so a filter on ZONA keeps
// some rows and drops one.
const char* kSchema = R"(
CREATE TABLE ENTIDADES (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(10), NOME VARCHAR(40), ZONA CHAR(3));
COMMIT;
INSERT INTO ENTIDADES VALUES (1, 'C1', 'Carla', 'NOR');
INSERT INTO ENTIDADES VALUES (2, 'C2', 'Ana', 'SUL');
INSERT INTO ENTIDADES VALUES (3, 'C3', 'Bruno', 'NOR');
)";

// Moves the cursor from the first row to the end and leaves it there. The list follows the order
// and filter in force, so comparing it checks both at once.
QStringList names(DataSet& ds) {
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.value("NOME").toString();
    return out;
}

// ID, CODIGO and NOME, the last two marked for statements (tag 1).
void artigos(MemTable& t) {
    t.addField("ID", FieldType::Integer);
    t.addField("CODIGO", FieldType::String, 20).setTag(1);
    t.addField("NOME", FieldType::String, 60).setTag(1);
}

} // namespace

TEST(MyDBUtils, BuildDMLSQL) {
    MemTable t;
    artigos(t);
    // OCULTO is hidden and untagged, while LINHA and CALC are tagged. Their absence from the
    // statements below shows that a tag alone does not let an auto-increment or calculated field
    // in.
    t.addField("OCULTO", FieldType::Integer).setVisible(false);
    t.addField("LINHA", FieldType::AutoInc).setTag(1);
    t.addCalculatedField("CALC", FieldType::Integer).setTag(1);
    t.open();
    const QStringList ex{"ID"};
    EXPECT_EQ(BuildDMLSQL("ARTIGOS", t, true, false, false, false, ex),
              "INSERT INTO ARTIGOS (CODIGO,NOME) VALUES (:CODIGO,:NOME)");
    // Positional parameters take the field's index in the table, not its place in the statement.
    // ID is left out but still holds index 0, so CODIGO becomes P1 and NOME P2.
    EXPECT_EQ(BuildDMLSQL("ARTIGOS", t, false, false, false, true, ex),
              "UPDATE ARTIGOS SET CODIGO=:P1,NOME=:P2");
    // Without a table name only the tail of the statement comes back, ready to follow an opening
    // written elsewhere.
    EXPECT_EQ(BuildDMLSQL("", t, true, false, false, false, ex), "(CODIGO,NOME) VALUES (:CODIGO,:NOME)");
    EXPECT_EQ(BuildDMLSQL("", t, false, false, false, false, ex), "SET CODIGO=:CODIGO,NOME=:NOME");
    // All fields: the tag no longer matters, the auto-increment and calculated still do.
    EXPECT_EQ(BuildDMLSQL("T", t, true, false, true, false, {}),
              "INSERT INTO T (ID,CODIGO,NOME,OCULTO) VALUES (:ID,:CODIGO,:NOME,:OCULTO)");
    // The fourth argument drops the hidden OCULTO even though all fields are asked for. The
    // lower-case "id" does not take ID out here.
    EXPECT_EQ(BuildDMLSQL("T", t, true, true, true, false, {"id"}),
              "INSERT INTO T (ID,CODIGO,NOME) VALUES (:ID,:CODIGO,:NOME)");

    // A name with a space must be quoted as a column and could not serve as a parameter name, so
    // this case uses the positional form. The only field has index 0, which gives P0.
    MemTable blank;
    blank.addField("NOME COMPLETO", FieldType::String, 60).setTag(1);
    blank.open();
    EXPECT_EQ(BuildDMLSQL("T", blank, false, false, false, true, {}), "UPDATE T SET \"NOME COMPLETO\"=:P0");
}

TEST(MyDBUtils, SmallTextRoutines) {
    // Empty pieces between semicolons are skipped, so ";ID;;" gives the same as "ID". With no
    // names at all the result is empty, not a pair of brackets that would break a statement.
    EXPECT_EQ(KeyFieldsWhere("ID;ANO"), "(ID=:ID AND ANO=:ANO)");
    EXPECT_EQ(KeyFieldsWhere("ID"), "(ID=:ID)");
    EXPECT_EQ(KeyFieldsWhere(";ID;;"), "(ID=:ID)");
    EXPECT_EQ(KeyFieldsWhere(""), "");

    // Zero or a negative count gives a mask with no decimal part.
    const std::pair<int, const char*> masks[] = {{0, "#0"}, {2, "#0.00"}, {3, "#0.000"}, {-1, "#0"}};
    for (const auto& [n, mask] : masks) EXPECT_EQ(DecimalsFormatMask(n), mask);

    MemTable t;
    Field& f = t.addField("VALOR", FieldType::Float);
    // The display mask groups thousands and the edit mask does not, so text being edited carries
    // no group separators.
    SetFieldDecimals(&f, 3);
    EXPECT_EQ(f.displayFormat(), "#,##0.000");
    EXPECT_EQ(f.editFormat(), "#0.000");
    SetFieldDecimals(&f, 0);
    EXPECT_EQ(f.displayFormat(), "#,##0");
    SetFieldDecimals(nullptr, 2); // nothing happens

    const std::pair<FieldType, const char*> types[] = {
        {FieldType::Unknown, "Desconhecido"},
        {FieldType::FixedChar, "Texto"},
        {FieldType::LargeInt, "Inteiro"},
        {FieldType::Boolean, "Lógico"},
        {FieldType::BCD, "Numérico"},
        {FieldType::Date, "Data"},
        {FieldType::Time, "Hora"},
        {FieldType::TimeStamp, "Data/Hora"},
        {FieldType::VarBytes, "VarBytes"},
        {FieldType::AutoInc, "Inteiro Automático"},
        {FieldType::Blob, "Binário"},
        {FieldType::WideMemo, "Memorando"},
        {FieldType::Graphic, "Gráfico"},
        {FieldType::Guid, "GUID"},
    };
    for (const auto& [type, name] : types) EXPECT_EQ(FieldTypeName(type), QString::fromUtf8(name));
}

TEST(MyDBUtils, ExpandedWhereClauseWritesWholeParametersOnly) {
    kvtest::ScratchDatabase s; // the parameters' types come from the server
    s.exec("CREATE TABLE CC (ENTIDADE_ID INTEGER, X INTEGER, OBS VARCHAR(10), DATA DATE, NOME VARCHAR(20), Y "
           "INTEGER);");
    FibDataSet ds(s.db());
    // The statement is built to catch plain text replacement: :ID is the start of :ID2, and ':ID'
    // also stands inside a quoted literal. Replacing :ID by 5 everywhere would turn :ID2 into 52
    // and change the literal.
    ds.setSelectSql("SELECT * FROM CC C WHERE C.ENTIDADE_ID=:ID and C.X=:ID2 and C.OBS <> ':ID' "
                    "and C.DATA>=:D and C.NOME=:N ORDER BY C.DATA");
    ds.setParam("ID", 5);
    ds.setParam("ID2", 7);
    ds.setParam("D", QDate(2024, 3, 1));
    ds.setParam("N", "O'Neil");
    // Dates are written as quoted ISO text and the apostrophe in O'Neil is doubled, so the clause
    // is valid SQL by itself. The ORDER BY is cut off.
    EXPECT_EQ(ExpandedWhereClause(&ds),
              "C.ENTIDADE_ID=5 and C.X=7 and C.OBS <> ':ID' and C.DATA>='2024-03-01' and C.NOME='O''Neil'");
    // Named conditions stay out.
    ds.setCondition("SetFilter", "C.Y = 1");
    // The condition is applied before the check, so its absence from the clause does not come from
    // its still being pending.
    ds.applyConditions();
    EXPECT_FALSE(ExpandedWhereClause(&ds).contains("C.Y"));
    EXPECT_EQ(ExpandedWhereClause(nullptr), "");
}

TEST(MyDBUtils, CopyRecordFieldsAndFillParams) {
    MemTable a, b;
    artigos(a);
    a.addField("PRECO", FieldType::Float);
    artigos(b);
    // PRECO has a value in the source but is calculated in the target, so the copy has nowhere to
    // write it and must still succeed.
    b.addCalculatedField("PRECO", FieldType::Float);
    a.open();
    b.open();
    a.append();
    a.setValue("ID", 7);
    a.setValue("CODIGO", "A1");
    a.setValue("NOME", "Areia");
    a.setValue("PRECO", 2.5);
    a.post();

    // ID is on the exclusion list, so the new record does not inherit the key 7 of its source.
    EXPECT_TRUE(CopyRecordFields(a, b, {"ID"}));
    EXPECT_EQ(b.state(), DataSetState::Insert); // left for the caller to post
    EXPECT_TRUE(b.fieldByName("ID").isNull());
    EXPECT_EQ(b.value("NOME").toString(), "Areia");
    b.post();

    kvtest::ScratchDatabase s;
    db::Transaction tr(s.db());
    // The casts are needed because the server cannot work out the type of a bare parameter in a
    // select list.
    db::Query q(tr, "SELECT CAST(:CODIGO AS VARCHAR(10)), CAST(:NOME AS VARCHAR(60)) FROM RDB$DATABASE");
    EXPECT_TRUE(FillParamsFromRecord(&q, &a, false));
    EXPECT_EQ(q.param("NOME").toString(), "Areia");
    // Positions count the fields of the record from zero: ID 0, CODIGO 1, NOME 2, PRECO 3. P1
    // therefore gets "A1" and P3 gets 2.5.
    db::Query byPos(tr, "SELECT CAST(:P1 AS VARCHAR(10)), CAST(:P3 AS DOUBLE PRECISION) FROM RDB$DATABASE");
    EXPECT_TRUE(FillParamsFromRecord(&byPos, &a, true));
    EXPECT_EQ(byPos.param("P1").toString(), "A1");
    EXPECT_DOUBLE_EQ(byPos.param("P3").toDouble(), 2.5);
    // No such field, a position that is not a number, one beyond the fields.
    db::Query missing(tr, "SELECT CAST(:ZONA AS VARCHAR(3)) FROM RDB$DATABASE");
    EXPECT_FALSE(FillParamsFromRecord(&missing, &a, false));
    // A parameter on the ignore list may lack a field without making the call fail.
    EXPECT_TRUE(FillParamsFromRecord(&missing, &a, false, {"ZONA"}));
    db::Query badPos(tr, "SELECT CAST(:PX AS INTEGER), CAST(:P9 AS INTEGER) FROM RDB$DATABASE");
    EXPECT_FALSE(FillParamsFromRecord(&badPos, &a, true));
    // Ignoring PX still leaves P9, which lies beyond the four fields, so the result stays false.
    EXPECT_FALSE(FillParamsFromRecord(&badPos, &a, true, {"PX"}));
    EXPECT_FALSE(FillParamsFromRecord(nullptr, &a, true));
}

TEST(MyDBUtils, OrderAndSetFilterReopenTheDataSet) {
    kvtest::ScratchDatabase s;
    s.exec(QString::fromUtf8(kSchema));
    // With no parent given, the unique_ptr is the sole owner. It is declared after the database,
    // so the data set is destroyed first.
    std::unique_ptr<FibDataSet> ds(NewFIBDataSet(nullptr, s.db()));
    ds->setSelectSql("SELECT E.ID, E.NOME, E.ZONA FROM ENTIDADES E ORDER BY E.ID");
    ds->open();
    EXPECT_EQ(ds->fieldByName("NOME").origin(), "E.NOME");

    // The plain field name is turned into its origin, which is why the clause reads E.NOME.
    EXPECT_TRUE(SetDataSetOrder(ds.get(), "NOME"));
    EXPECT_EQ(ds->orderClause(), "E.NOME");
    EXPECT_TRUE(ds->active());
    EXPECT_EQ(names(*ds), (QStringList{"Ana", "Bruno", "Carla"}));
    // A bad order puts the old one back, open.
    EXPECT_FALSE(SetDataSetOrder(ds.get(), "NAO_EXISTE"));
    EXPECT_EQ(ds->orderClause(), "E.NOME");
    EXPECT_TRUE(ds->active());
    EXPECT_EQ(names(*ds), (QStringList{"Ana", "Bruno", "Carla"}));
    // A list with a comma goes as written.
    EXPECT_TRUE(SetDataSetOrder(ds.get(), "ZONA DESC,NOME"));
    // SUL comes before NOR when descending, so Ana leads, and NOME then puts Bruno before Carla.
    EXPECT_EQ(names(*ds), (QStringList{"Ana", "Bruno", "Carla"}));
    EXPECT_FALSE(SetDataSetOrder(nullptr, "NOME"));

    int resets = 0;
    // As context object of the connection, this ends the connection when destroyed. It must stay
    // declared after resets, which the lambda holds by reference.
    QObject counting; // the data set outlives the counter
    QObject::connect(ds.get(), &DataSet::dataSetReset, &counting, [&] { ++resets; });
    ApplySetFilter(ds.get(), "E.ZONA = :Z", {{"Z", "NOR"}});
    EXPECT_EQ(resets, 1); // one reset for the close and open
    EXPECT_TRUE(ds->active());
    EXPECT_EQ(names(*ds), (QStringList{"Bruno", "Carla"}));
    // An empty text switches the condition off but keeps it in the data set, so all three rows
    // return and the condition can still be found.
    ApplySetFilter(ds.get(), "");
    EXPECT_EQ(ds->recordCount(), 3);
    ASSERT_NE(ds->condition("SetFilter"), nullptr);
    EXPECT_FALSE(ds->condition("SetFilter")->enabled);

    // Closed stays closed.
    ds->close();
    // On a closed data set the filter is only stored. The next open applies it and brings the
    // single row with ID 1.
    ApplySetFilter(ds.get(), "E.ID = 1");
    EXPECT_FALSE(ds->active());
    ds->open();
    EXPECT_EQ(names(*ds), QStringList{"Carla"});

    MemTable mem; // not a Firebird data set: left alone
    mem.addField("X", FieldType::Integer);
    ApplySetFilter(&mem, "X = 1");
    EXPECT_TRUE(SetDataSetOrder(&mem, "X"));
}

TEST(MyDBUtils, FibDataSetHelpers) {
    kvtest::ScratchDatabase s;
    s.exec(QString::fromUtf8(kSchema));
    db::Transaction rd(s.db(), db::TransactionOptions::reading());
    // Declared after the database and the transaction, the owner is destroyed before them and
    // takes both data sets along.
    QObject owner;
    FibDataSet* a = NewFIBDataSet(&owner, s.db(), &rd);
    EXPECT_EQ(a->parent(), &owner);
    EXPECT_TRUE(a->autoCommit());
    EXPECT_EQ(&a->readTransaction(), &rd);
    a->setSelectSql("SELECT E.ID, E.NOME AS NOME_ENT FROM ENTIDADES E");
    a->setInsertSql("INSERT INTO ENTIDADES (ID) VALUES (:ID)");
    a->setDeleteSql("DELETE FROM ENTIDADES WHERE ID = :OLD_ID");
    // The clone shares the parent and the read transaction but starts with no statements.
    // CopyDataSetSQL then brings the select and insert texts, and the delete text stays empty.
    FibDataSet* b = CloneFIBDataSet(*a);
    EXPECT_EQ(b->parent(), &owner);
    EXPECT_EQ(b->assignedReadTransaction(), &rd);
    EXPECT_TRUE(b->selectSql().isEmpty());
    CopyDataSetSQL(a, b);
    EXPECT_EQ(b->selectSql(), a->selectSql());
    EXPECT_EQ(b->insertSql(), a->insertSql());
    EXPECT_TRUE(b->deleteSql().isEmpty());
    CopyDataSetSQL(a, a); // nothing happens

    // The fields are made from the statement without opening the data set. The name is the alias
    // NOME_ENT, while the origin keeps the real column.
    CreateFieldsWithOrigin(*b);
    ASSERT_EQ(b->fieldCount(), 2);
    EXPECT_EQ(b->field(1).name(), "NOME_ENT");
    EXPECT_EQ(b->field(1).origin(), "E.NOME");
    EXPECT_FALSE(b->active());
}

TEST(MyDBUtils, FillTreeListFromDataSet) {
    MemTable t;
    t.addField("ID", FieldType::String, 20);
    t.addField("Texto", FieldType::String, 40);
    t.addField("Texto_Completo", FieldType::String, 100);
    t.addField("Fase", FieldType::Integer);
    t.open();
    // The order matters: 001.03 comes after rows of other branches, so its parent cannot be taken
    // from the row before, and 003.01 has no row 003 to hang from.
    const char* rows[][2] = {{"001", "Obra"},       {"001.01", "Fundações"}, {"001.01.01", "Sapatas"},
                             {"001.02", "Paredes"}, {"002", "Acabamentos"},  {"003.01", "Órfão"},
                             {"001.03", "Telhado"}};
    int fase = 0;
    for (const auto& r : rows) {
        t.append();
        t.setValue("ID", r[0]);
        t.setValue("Texto", QString::fromUtf8(r[1]));
        t.setValue("Texto_Completo", QStringLiteral("Completo ") + r[0]);
        t.setValue("Fase", ++fase);
        t.post();
    }
    QTreeWidget tree;
    tree.setColumnCount(4);
    // An old item is left in the tree on purpose. If filling did not clear it, there would be four
    // top-level items instead of three.
    new QTreeWidgetItem(&tree, QStringList{"velho"});
    FillTreeListFromDataSet(&tree, t);

    ASSERT_EQ(tree.topLevelItemCount(), 3);
    QTreeWidgetItem* obra = tree.topLevelItem(0);
    EXPECT_EQ(obra->text(1), "001");
    ASSERT_EQ(obra->childCount(), 3);
    EXPECT_EQ(obra->child(0)->text(0), QString::fromUtf8("Fundações"));
    ASSERT_EQ(obra->child(0)->childCount(), 1);
    EXPECT_EQ(obra->child(0)->child(0)->text(1), "001.01.01");
    EXPECT_EQ(obra->child(0)->child(0)->text(2), "Completo 001.01.01");
    EXPECT_EQ(obra->child(1)->text(1), "001.02");
    EXPECT_EQ(obra->child(2)->text(1), "001.03"); // found by code, not the previous row
    EXPECT_EQ(tree.topLevelItem(1)->text(1), "002");
    // The orphan stands on its own instead of overwriting the row before it.
    EXPECT_EQ(tree.topLevelItem(2)->text(1), "003.01");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "Acabamentos");
    // Fase has no fixed column of its own and lands after the first three. The orphan was the
    // sixth row appended, hence 6.
    EXPECT_EQ(tree.topLevelItem(2)->data(3, Qt::DisplayRole).toInt(), 6);
    // Updates must be on again after the fill, or the tree would stop repainting.
    EXPECT_TRUE(tree.updatesEnabled());
}
