/*
 * Prepares a company for a test: its script is run, the settings are written, and the data module
 * is started on them. Logging in and granting rights write rows through that module's main
 * database, so openCompany has to succeed first. The remaining helpers build data sets that belong
 * to the fixture's owner.
 */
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

void CompanyFixture::logIn(int userId, const QString& name, bool fullAccess) {
    // MATCHING on USER_ID makes a repeated login update the same user.
    SystemFixture::exec(dm->MainDatabase(),
                        QStringLiteral("UPDATE OR INSERT INTO USERS (USER_ID, NOME, ACEDE_BACKOFFICE) "
                                       "VALUES (%1, '%2', 1) MATCHING (USER_ID);")
                            .arg(userId)
                            .arg(name));
    dm->UserID = userId;
    dm->UserAcessoTotal = fullAccess;
}

// rights is the text of an SQL SET list. The row is made anew with zeros, so "ACEDE = 1, ALTERA =
// 1" leaves CRIA at 0 whatever was granted before.
void CompanyFixture::grant(int userId, int menu, const QString& rights) {
    SystemFixture::exec(
        dm->MainDatabase(),
        QStringLiteral(
            "DELETE FROM USER_ACESSOS WHERE USER_ID = %1 AND MENU_ID = %2;"
            "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA) "
            "VALUES (%1, %2, 0, 0, 0, 0, 0, 0);"
            "UPDATE USER_ACESSOS SET %3 WHERE USER_ID = %1 AND MENU_ID = %2;")
            .arg(userId)
            .arg(menu)
            .arg(rights));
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
