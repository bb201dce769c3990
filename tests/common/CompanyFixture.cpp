#include "CompanyFixture.h"

#include "core/common/engine/FibDataSets.h"
#include "platform/data/FibDataSet.h"

namespace kvtest {

void CompanyFixture::openCompany(const QString& companyScript, const QString& extraSettings) {
    if (!companyScript.isEmpty()) SystemFixture::exec(sys.company(), companyScript);
    writeSettings(home, sys, extraSettings);
    dm = std::make_unique<TMyDM>();
    ASSERT_TRUE(dm->InitializeDataModule({}, home.path())) << shown();
    ASSERT_TRUE(dm->InitEmpresa(SystemFixture::companyName())) << shown();
}

kv::FibDataSet* CompanyFixture::select(const QString& sql) {
    return select(db(), sql);
}

kv::FibDataSet* CompanyFixture::select(kv::db::Database& database, const QString& sql) {
    kv::FibDataSet* ds = kv::NewFIBDataSet(&owner, database);
    ds->setSelectSql(sql);
    return ds;
}

kv::FibDataSet* CompanyFixture::updatable(const QString& sql, const QString& table) {
    kv::FibDataSet* ds = select(sql);
    ds->setUpdateTableName(table);
    ds->prepareFields();
    ds->generateModifySql();
    return ds;
}

} // namespace kvtest
