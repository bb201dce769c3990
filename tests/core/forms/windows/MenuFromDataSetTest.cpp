/*
 * Builds a menu from the rows of a data set and checks that each button leads back to its row's
 * key through the list's names.
 */
#include "core/forms/windows/MenuButtons.h"
#include "platform/data/MemTable.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

TEST(MenuFromDataSet, OneButtonPerRowWithItsKey) {
    kv::MemTable contas;
    contas.addField("PK", kv::FieldType::String, 38);
    contas.addField("DESIGNACAO", kv::FieldType::String, 60);
    contas.addField("NUMERO", kv::FieldType::String, 30);
    contas.open();
    for (const auto& r :
         {QStringList{"{A}", "Banco A & Filhos", "123"}, QStringList{"{B}", "Banco B", "456"}}) {
        contas.append();
        contas.setValue("PK", r[0]);
        contas.setValue("DESIGNACAO", r[1]);
        contas.setValue("NUMERO", r[2]);
        contas.post();
    }
    TMenuButtonList list;
    QMenu links;
    QString clicked;
    BuildMenuFromDataSet(
        list, &links, &contas, [&](QAction* b) { clicked = list.nameOf(b); }, 76, 73,
        QStringLiteral("NUMERO"), QStringLiteral("DESIGNACAO"), QStringLiteral("PK"));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.names, (QStringList{"{A}", "{B}"}));
    // The text comes from DESIGNACAO. Qt takes a single "&" in an action's text as a shortcut
    // marker, so it is doubled to be shown.
    EXPECT_EQ(list.buttons[0]->text(), QStringLiteral("Banco A && Filhos"));
    EXPECT_TRUE(contas.active()); // left open, as it was found
    // The callback gets only the action; nameOf turns it into the key, so the second button gives
    // "{B}".
    list.buttons[1]->trigger();
    EXPECT_EQ(clicked, QStringLiteral("{B}"));
    FreeListObjects(list);
    EXPECT_EQ(list.count(), 0);
    // Without a menu to fill, the call answers false and leaves the list empty.
    EXPECT_FALSE(BuildMenuFromDataSet(list, nullptr, &contas, {}, 0, 0, {}, {}, {}));
    EXPECT_EQ(list.count(), 0);
}
