#include "SystemFixture.h"
#include "SharedInstallation.h"
#include "core/CoreSql.h"
#include "documents/DocumentsSql.h"
#include "masterdata/MasterdataSql.h"

#include <gtest/gtest.h>

// Every named statement of the core, the documents and the master data prepares on a new
// installation (on the database it belongs to: the company's, the general one or the
// system one): a renamed column fails here, not in front of the user. A statement whose
// tables its user names (@@NAME%default@) prepares with its defaults.
TEST(NamedStatements, EveryOnePreparesOnANewInstallation) {
    kvtest::SystemFixture& f = kvtest::sharedInstallation(); // only read
    int prepared = 0;
    for (const kv::NamedSql* set : {&CoreStatements(), &DocumentsStatements(), &MasterdataStatements()})
        EXPECT_EQ(kvtest::UnpreparedStatements(f, *set, prepared), QStringList());
    EXPECT_GT(prepared, 70);
}
