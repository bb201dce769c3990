/*
 * Checks how a filter stored in FILTROS reaches a data set: who may apply it, what state a refusal
 * leaves behind, and how a control leads to the data set behind it. The fixture builds a three-row
 * table and two users; addFilter() commits a filter row, ApplySavedFilter() finds it by ID, and
 * ids() lists the rows that remain. Messages are collected in shown, so a refusal with an error
 * box can be told from a call that silently does nothing. The last test goes through the data
 * module and the installed applier, as the menus do.
 */
#include "core/common/engine/SavedFilters.h"
#include "SystemFixture.h"
#include "core/forms/windows/SavedFilterApplier.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/MessageBoxes.h"

#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

const QString kSelect = QStringLiteral("SELECT T.ID, T.NOME, T.ZONA FROM TESTE_ZONAS T ORDER BY T.ID");

// Moves the cursor through the whole data set and leaves it at the end. The order of the result is
// that of the SELECT.
QList<int> ids(DataSet& ds) {
    QList<int> out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.value("ID").toInt();
    return out;
}

FilterCriteria zona(const QVariant& value) {
    FilterCriteria c;
    c.root.addItem("ZONA", FilterOperator::Equal, value);
    return c;
}

class SavedFiltersTest : public ::testing::Test {
protected:
    // Both keys are repeated as literals in the USERS rows of SetUp(), so they have to change
    // together.
    static constexpr int kAna = 101;
    static constexpr int kRui = 102;

    void SetUp() override {
        // The COMMIT in the script ends the transaction that creates the table, because the
        // inserts can use the table only once it is committed. Each zone fills its CHAR(3)
        // exactly, so no padding blurs the comparisons.
        kvtest::SystemFixture::exec(
            sys.general(),
            QStringLiteral(
                "CREATE TABLE TESTE_ZONAS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), ZONA CHAR(3));"
                "COMMIT;"
                "INSERT INTO TESTE_ZONAS VALUES (1, 'Ana', 'NOR');"
                "INSERT INTO TESTE_ZONAS VALUES (2, 'Abel', 'SUL');"
                "INSERT INTO TESTE_ZONAS VALUES (3, 'Bruno', 'NOR');"
                "INSERT INTO USERS (USER_ID, NOME) VALUES (101, 'ANA');"
                "INSERT INTO USERS (USER_ID, NOME) VALUES (102, 'RUI');"));
        ds = std::make_unique<FibDataSet>(sys.general());
        ds->setSelectSql(kSelect);
    }

    // A FILTROS row; returns its ID.
    int addFilter(const QString& nome, const QByteArray& dados, const QString& filtro, int tipo,
                  const QVariant& user, bool privado) {
        // The row gets its own committed transaction, so that code reading FILTROS through another
        // transaction can see it.
        Transaction tr(sys.general());
        Query q(tr,
                QStringLiteral("INSERT INTO FILTROS (CATEGORIA, NOME, FILTRO, DADOS, TIPO, USER_ID, PRIVADO) "
                               "VALUES (5, :NOME, :FILTRO, :DADOS, :TIPO, :USER_ID, :PRIVADO) RETURNING ID"));
        q.setParam("NOME", nome);
        // Empty text and empty criteria are stored as NULL, which is how a case says that the row
        // lacks that part.
        q.setParam("FILTRO", filtro.isEmpty() ? QVariant() : QVariant(filtro));
        q.setParam("DADOS", dados.isEmpty() ? QVariant() : QVariant(dados));
        q.setParam("TIPO", tipo);
        q.setParam("USER_ID", user);
        q.setParam("PRIVADO", privado ? 1 : 0);
        q.execute();
        // RETURNING delivers the new key with execute() itself, so there is no next() here. It is
        // read while the transaction is still open.
        const int id = q.value(0).toInt();
        tr.commit();
        return id;
    }

    // The table name is pasted into the SQL, so pass constants only. COUNT(*) gives one row even
    // for an empty table, so -1 cannot be mistaken for a count.
    int count(const QString& table) {
        Transaction tr(sys.general(), TransactionOptions::reading());
        Query q(tr, QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.execute();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // Members are destroyed in reverse order: the sink goes before the list it writes to, and the
    // data set before the database it reads from.
    kvtest::SystemFixture sys;
    std::unique_ptr<FibDataSet> ds;
    QStringList shown;
    ScopedMessageSink sink{[this](MessageKind kind, const QString&, const QString& text) {
        shown << (kind == MessageKind::Error ? QStringLiteral("erro:") : QString()) + text;
        return int(QMessageBox::Cancel);
    }};
};

} // namespace

TEST_F(SavedFiltersTest, AppliesWhatTheRowAllowsAndRefusesTheRest) {
    FilterCriteria unknownColumn;
    unknownColumn.root.addItem("CIDADE", FilterOperator::Equal, "Lisboa");
    // The quote would end a literal if the value were pasted into the SQL. As a parameter it is
    // just a zone that no row has, so the filter applies and yields no rows.
    FilterCriteria injection = zona("x'; DROP TABLE TESTE_ZONAS; --");
    injection.caseInsensitive = true;
    const QByteArray nor = zona("NOR").toData();
    const QString sul = QStringLiteral("T.ZONA = 'SUL'");
    const QVariant nobody;

    struct Case {
        const char* name;
        int id;
        bool applied;
        QList<int> rows; // after applying (unchanged ones keep the previous filter: none)
    };
    // Criteria apply when shared, or private to the caller; free text needs type 0, privacy and
    // the caller's own key. F10 has usable text beside its damaged criteria and is still refused:
    // there is no falling back from one to the other.
    const std::vector<Case> cases = {
        {"shared criteria", addFilter("F1", nor, "", 1, kRui, false), true, {1, 3}},
        {"criteria of nobody's", addFilter("F2", nor, "", 2, nobody, false), true, {1, 3}},
        {"own private criteria", addFilter("F3", nor, "", 1, kAna, true), true, {1, 3}},
        {"another user's private criteria", addFilter("F4", nor, "", 1, kRui, true), false, {1, 2, 3}},
        {"criteria of type 0 without text", addFilter("F5", nor, "", 0, kRui, false), false, {1, 2, 3}},
        {"own private free text", addFilter("F6", {}, sul, 0, kAna, true), true, {2}},
        {"shared free text", addFilter("F7", {}, sul, 0, kAna, false), false, {1, 2, 3}},
        {"another user's private free text", addFilter("F8", {}, sul, 0, kRui, true), false, {1, 2, 3}},
        {"own free text the server refuses",
         addFilter("F9", {}, "T.ZONA = = 1", 0, kAna, true),
         false,
         {1, 2, 3}},
        {"damaged criteria", addFilter("F10", "{not a filter", sul, 1, kAna, true), false, {1, 2, 3}},
        {"criteria naming a column the list lacks",
         addFilter("F11", unknownColumn.toData(), "", 1, kRui, false),
         false,
         {1, 2, 3}},
        {"a value that is SQL", addFilter("F12", injection.toData(), "", 1, kRui, false), true, {}},
        {"nothing to apply", addFilter("F13", {}, "", 1, kAna, true), false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new data set for each case, since a filter left by the case before would narrow the
        // rows of this one.
        ds = std::make_unique<FibDataSet>(sys.general());
        ds->setSelectSql(kSelect);
        ds->open();
        // A refusal has to give back exactly this SQL, also for F9, whose text fails only when the
        // server parses it.
        const QString plain = ds->effectiveSelectSql();
        shown.clear();
        FilterCriteria applied;
        EXPECT_EQ(ApplySavedFilter(sys.general(), kAna, c.id, ds.get(), &applied), c.applied);
        EXPECT_EQ(shown, c.applied ? QStringList() : QStringList{"erro:Filtro inválido!"});
        EXPECT_TRUE(ds->active());
        // Controls left disabled after a failure would keep the bound grids from following the
        // data set.
        EXPECT_FALSE(ds->controlsDisabled());
        EXPECT_EQ(ids(*ds), c.rows);
        if (!c.applied) {
            EXPECT_EQ(ds->effectiveSelectSql(), plain);
        }
    }
    // The DROP TABLE inside F12's value was never run as a statement.
    EXPECT_EQ(count("TESTE_ZONAS"), 3);
}

TEST_F(SavedFiltersTest, StoredCriteriaComeBackAndNothingLingers) {
    FilterCriteria nor = zona("NOR");
    const int id = addFilter("Norte", nor.toData(), "", 1, kAna, false);
    ds->open();
    FilterCriteria applied;
    ASSERT_TRUE(ApplySavedFilter(sys.general(), kAna, id, ds.get(), &applied));
    EXPECT_TRUE(applied == nor);
    // Applying again replaces the condition held under kGridFilterCondition instead of adding a
    // second one, so the count below stays at 1. The last argument may be left out.
    ASSERT_TRUE(ApplySavedFilter(sys.general(), kAna, id, ds.get()));
    EXPECT_EQ(ds->conditions().size(), 1);
    EXPECT_EQ(ds->condition(kGridFilterCondition)->params.value("CXFILTER_1"), "NOR");
    EXPECT_EQ(ids(*ds), (QList<int>{1, 3}));

    const std::optional<TSavedFilter> row = LoadSavedFilter(sys.general(), id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nome, "Norte");
    EXPECT_EQ(row->categoria, 5);
    EXPECT_EQ(row->userId.toInt(), kAna);
    EXPECT_FALSE(row->privado);

    // No such row, or no data set: nothing happens, nothing is shown.
    shown.clear();
    EXPECT_FALSE(ApplySavedFilter(sys.general(), kAna, 99999, ds.get()));
    EXPECT_FALSE(ApplySavedFilter(sys.general(), kAna, id, nullptr));
    MemTable mem;
    // A MemTable is a data set to ControllerDataSet(), yet a saved filter is turned down for it
    // without a message.
    EXPECT_FALSE(ApplySavedFilter(sys.general(), kAna, id, &mem));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(LoadSavedFilter(sys.general(), 99999));
    EXPECT_EQ(ids(*ds), (QList<int>{1, 3}));
}

TEST_F(SavedFiltersTest, ControllersLeadToTheirDataSet) {
    DataSetModel model(ds.get());
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    QTableView view;
    view.setModel(&proxy);
    QWidget grid;
    // The grid owns this view. ControllerDataSet() has to look among a widget's children to reach
    // the model.
    auto* inner = new QTableView(&grid);
    inner->setModel(&model);
    QWidget empty;
    MemTable mem;

    EXPECT_EQ(ControllerDataSet(ds.get()), ds.get());
    EXPECT_EQ(ControllerDataSet(&mem), &mem);
    EXPECT_EQ(ControllerDataSet(&model), ds.get());
    EXPECT_EQ(ControllerDataSet(&proxy), ds.get());
    EXPECT_EQ(ControllerDataSet(&view), ds.get());
    EXPECT_EQ(ControllerDataSet(&grid), ds.get());
    EXPECT_EQ(ControllerDataSet(&empty), nullptr);
    EXPECT_EQ(ControllerDataSet(nullptr), nullptr);
}

TEST_F(SavedFiltersTest, TheMenusApplyThroughTheDataModule) {
    kvtest::TempDir home;
    // The settings must be in the folder before InitializeDataModule() is pointed at it.
    kvtest::writeSettings(home, sys);
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, home.path())) << shown.join(" | ").toStdString();
    dm.UserID = kAna;
    const int own = addFilter("Sul", {}, QStringLiteral("T.ZONA = 'SUL'"), 0, kAna, true);
    const int shared = addFilter("Norte", zona("NOR").toData(), "", 1, kRui, false);

    FibDataSet list(dm.MainDatabase());
    list.setSelectSql(kSelect);
    list.open();
    DataSetModel model(&list);
    // The applier belongs to no object here, so the previous one is kept and put back at the end.
    // Use only EXPECT in between: a failing ASSERT would return early and leave this one installed
    // for later tests.
    const SavedFilterApplier previous = SetSavedFilterApplier({});
    InstallSavedFilterApplier();
    shown.clear();
    EXPECT_TRUE(::ApplySavedFilter(own, &model));
    EXPECT_EQ(ids(list), QList<int>{2});
    // Criteria do not replace a free text applied earlier; the two conditions add up.
    EXPECT_TRUE(::ApplySavedFilter(shared, &model));
    EXPECT_EQ(ids(list), QList<int>{}); // SUL and NOR together
    EXPECT_FALSE(::ApplySavedFilter(shared, nullptr));
    // The user is taken from the data module at each call, not when the applier is installed.
    dm.UserID = kRui;
    EXPECT_FALSE(::ApplySavedFilter(own, &model));
    // Exactly one message: the call without a controller above added none.
    EXPECT_EQ(shown, QStringList{"erro:Filtro inválido!"});
    SetSavedFilterApplier(previous);
}
