#include "platform/data/NamedSql.h"
#include "platform/data/DataSet.h"

#include <gtest/gtest.h>

using kv::NamedSql;

// Statements by name from several files: comments before the first name are left out, a
// statement runs to the next name, and a faulty file says where.
TEST(NamedSql, StatementsRunFromTheirNameToTheNext) {
    const NamedSql sql(
        {"-- What this file holds.\n\n-- name: A.Um\nSELECT 1\n  FROM X\n\n"
         "-- name: A.Dois\n-- a comment of the statement\nDELETE FROM X WHERE ID = :ID\n",
         "-- name: B.Um\nUPDATE Y SET Z = 1\n-- name: A.Um\nSELECT 2 FROM X\n-- name: B.Vazia\n\n"});
    EXPECT_EQ(sql(QStringLiteral("A.Dois")),
              QStringLiteral("-- a comment of the statement\nDELETE FROM X WHERE ID = :ID"));
    EXPECT_EQ(sql(QStringLiteral("B.Um")), QStringLiteral("UPDATE Y SET Z = 1"));
    EXPECT_EQ(sql.names(), QStringList({"A.Dois", "A.Um", "B.Um", "B.Vazia"}));
    EXPECT_EQ(sql.problems(), QStringList({"A.Um: repetida", "B.Vazia: vazia"}));
    EXPECT_TRUE(sql.contains(QStringLiteral("A.Um")));
    try {
        sql(QStringLiteral("A.Tres"));
        ADD_FAILURE() << "an unknown name gave a statement";
    } catch (const kv::DataSetError& e) {
        EXPECT_STREQ(e.what(), "Instrução SQL desconhecida: A.Tres");
    }
}
