// The look-up field row: "X" clears only a row being edited, "…" writes the picker's
// answer, "#" runs the table's window and the combo follows the list it changed, and
// "Abrir Ficha" opens the record of the value.
#include "platform/ui/LookupField.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"

#include <QToolButton>
#include <gtest/gtest.h>

using namespace kv;

namespace {

const QString kLista = QStringLiteral("TesteUnidades");

struct LookupFieldTest : ::testing::Test {
    MemTable t;
    ui::TDataBinder binder;
    QVariant pedido; // what the picker was shown
    QVariant ficha;  // what "Abrir Ficha" was given
    int tabelas = 0; // runs of the table's window

    void SetUp() override {
        LookupRegistry::instance().set(kLista, {{"UN", "Unidade"}, {"KG", "Quilo"}});
        t.addField("UNIDADE_ID", FieldType::String, 5);
        t.open();
        t.append();
        t.setValue("UNIDADE_ID", "UN");
        t.post();
        binder.setDataSet(&t);
    }

    TLookupField::Options options() {
        TLookupField::Options o;
        o.listName = kLista;
        o.pick = [this](const QVariant& current) {
            pedido = current;
            return QVariant("KG");
        };
        o.openTable = [this] {
            ++tabelas;
            // The table's window stored a row: its list is read again.
            LookupRegistry::instance().set(kLista, {{"UN", "Unidade"}, {"KG", "Quilo"}, {"CX", "Caixa"}});
        };
        o.openRecord = [this](const QVariant& key) { ficha = key; };
        return o;
    }
};

TEST_F(LookupFieldTest, ClearsOnlyARowBeingEdited) {
    TLookupField f(binder, "UNIDADE_ID", options());
    ASSERT_TRUE(f.Button("X"));
    f.Button("X")->click();
    EXPECT_EQ(t.value("UNIDADE_ID").toString(), "UN");
    EXPECT_EQ(t.state(), DataSetState::Browse);
    t.edit();
    f.Button("X")->click();
    EXPECT_TRUE(isNullValue(t.value("UNIDADE_ID")));
}

TEST_F(LookupFieldTest, PickerAndRecordButtonsWorkOnTheValue) {
    TLookupField f(binder, "UNIDADE_ID", options());
    f.Button("…")->click();
    EXPECT_EQ(pedido.toString(), "UN");
    EXPECT_EQ(t.state(), DataSetState::Edit);
    EXPECT_EQ(t.value("UNIDADE_ID").toString(), "KG");
    t.post();
    f.Button("Abrir Ficha")->click();
    EXPECT_EQ(ficha.toString(), "KG");
}

TEST_F(LookupFieldTest, TheTableButtonRunsItsWindowAndTheComboListsTheNewRow) {
    TLookupField f(binder, "UNIDADE_ID", options());
    EXPECT_EQ(f.Combo()->count(), 2);
    EXPECT_EQ(f.Combo()->currentText(), "Unidade");
    f.Button("#")->click();
    EXPECT_EQ(tabelas, 1);
    ASSERT_EQ(f.Combo()->count(), 3);
    EXPECT_EQ(f.Combo()->itemText(2), "Caixa");
    EXPECT_EQ(f.Combo()->currentText(), "Unidade"); // the value shown stays
}

TEST_F(LookupFieldTest, ButtonsNotAskedForAreNotThere) {
    TLookupField f(binder, "UNIDADE_ID", {.listName = kLista, .clear = false});
    for (const char* b : {"…", "X", "#", "Abrir Ficha"}) EXPECT_EQ(f.Button(b), nullptr) << b;
}

} // namespace
