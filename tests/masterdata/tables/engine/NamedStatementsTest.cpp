#include "SystemFixture.h"
#include "core/CoreSql.h"
#include "documents/DocumentsSql.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <gtest/gtest.h>

using namespace kv::db;

// Every named statement of the core, the documents and the master data prepares on a new
// installation (on the database it belongs to: the company's, the general one or the
// system one): a renamed column fails here, not in front of the user. A statement whose
// tables its user names (@@NAME%default@) prepares with its defaults.
TEST(NamedStatements, EveryOnePreparesOnANewInstallation) {
    kvtest::SystemFixture f;
    int prepared = 0;
    for (const kv::NamedSql* set : {&CoreStatements(), &DocumentsStatements(), &MasterdataStatements()}) {
        EXPECT_EQ(set->problems(), QStringList());
        for (const QString& name : set->names()) {
            QStringList errors;
            bool ok = false;
            for (Database* db : {&f.company(), &f.general(), &f.system()}) {
                Transaction tr(*db, TransactionOptions::reading());
                try {
                    Query q(tr, kv::expandMacros((*set)(name), {}));
                    q.prepare();
                    ok = true;
                    break;
                } catch (const DbError& e) {
                    errors << e.message();
                }
            }
            EXPECT_TRUE(ok) << name.toStdString() << ": " << errors.join(" | ").toStdString();
            prepared += ok;
        }
    }
    EXPECT_GT(prepared, 70);
}
