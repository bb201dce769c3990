// A look-up list over a reference table is read when defined and again when the program
// stores a row of that table, on a connection other than the one that stored it.
#include "core/common/engine/TableLookups.h"
#include "CompanyFixture.h"
#include "core/common/engine/RegistoDados.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

class Unidades : public TRegistoDados {
public:
    explicit Unidades(TMyDM& dm) : TRegistoDados(dm, dm.WorkDatabase(), 10700) {
        m_ds = newDataSet("unidades");
        m_ds->setSelectSql("SELECT ID, UN_ID, DESIGNACAO FROM TAB_UNIDADES ORDER BY UN_ID");
        m_ds->setUpdateTableName("TAB_UNIDADES");
        m_ds->setKeyFields("ID");
        m_ds->setNeverWrittenFields("ID");
    }
};

struct TableLookupsTest : kvtest::CompanyFixture {};

TEST_F(TableLookupsTest, AListFollowsItsTable) {
    ASSERT_NO_FATAL_FAILURE(
        openCompany("INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('ZZ', 'Zeta');"));
    dm->UserAcessoTotal = true;
    TTableLookups& lookups = TTableLookups::Of(*dm);
    EXPECT_EQ(&lookups, &TTableLookups::Of(*dm));
    lookups.Define("TesteUnidades", "TAB_UNIDADES",
                   "SELECT UN_ID, DESIGNACAO FROM TAB_UNIDADES ORDER BY UN_ID", "UN_ID", "DESIGNACAO");
    const auto texts = [] {
        QStringList out;
        for (const LookupItem& i : LookupRegistry::instance().get("TesteUnidades").items()) out << i.text;
        return out;
    };
    ASSERT_TRUE(texts().contains("Zeta"));
    EXPECT_FALSE(texts().contains("Caixa"));

    Unidades u(*dm);
    u.Open();
    u.Dados().append();
    u.Dados().setValue("UN_ID", "CX");
    u.Dados().setValue("DESIGNACAO", "Caixa");
    u.Dados().post();
    EXPECT_TRUE(texts().contains("Caixa"));

    // Another table's change leaves the list as it is.
    exec("INSERT INTO TAB_UNIDADES (UN_ID, DESIGNACAO) VALUES ('QQ', 'Quilate');");
    lookups.TableChanged("TAB_MARCAS");
    EXPECT_FALSE(texts().contains("Quilate"));
    EXPECT_TRUE(lookups.Reload("TesteUnidades"));
    EXPECT_TRUE(texts().contains("Quilate"));
    u.Close();
}

} // namespace
