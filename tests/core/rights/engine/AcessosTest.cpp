/*
 * Runs the menu rights check against the fixture's general database and compares each answer with
 * the messages it shows. The rows are inserted first, then the user is chosen through the data
 * module's fields. A message sink gathers the texts, so that loud and silent checks can be told
 * apart.
 */
#include "core/rights/engine/Acessos.h"
#include "SystemFixture.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(Acessos, RightsPerUserAndKind) {
    kvtest::SystemFixture sys;
    kvtest::TempDir home;
    kvtest::writeSettings(home, sys);
    QStringList shown;
    ScopedMessageSink sink([&](MessageKind, const QString&, const QString& text) {
        shown << text;
        return int(kv::AnswerOk);
    });
    TMyDM dm;
    ASSERT_TRUE(dm.InitializeDataModule({}, home.path()));
    kvtest::SystemFixture::exec(
        sys.general(),
        QStringLiteral(
            "INSERT INTO USERS (USER_ID, NOME, GRUPO, ACEDE_BACKOFFICE) VALUES (50, 'RUI', 1, 1);"
            "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA, ELIMINA, ALTERA, IMPRIME, EXPORTA) "
            "VALUES (50, 10200, 1, 0, NULL, 1, 1, 0);"
            "INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE) VALUES (1, 10200, 0);"));
    // Built before the user fields are set, so the checks have to read them from dm when they are
    // called.
    TUserAcessos acessos(dm);

    dm.UserAcessoTotal = true;
    dm.UserID = 1;
    // No USER_ACESSOS row was inserted for menu 99999, so true can come only from UserAcessoTotal.
    EXPECT_TRUE(acessos.Elimina(99999));
    EXPECT_EQ(acessos.reads(), 0); // full access reads nothing

    dm.UserAcessoTotal = false;
    dm.UserID = 50;
    struct Case {
        int kind, menu;
        bool allowed;
    };
    const Case cases[] = {
        {TUserAcessos::kAcede, 10200, true},    {TUserAcessos::kCria, 10200, false},
        {TUserAcessos::kElimina, 10200, false}, // NULL flag
        {TUserAcessos::kAltera, 10200, true},   {TUserAcessos::kImprime, 10200, true},
        {TUserAcessos::kExporta, 10200, false}, {TUserAcessos::kAcede, 10100, false}, // no row
        {TUserAcessos::kAcede, 0, false},       {9, 10200, false},                    // unknown kind
    };
    // Each case runs twice: with false a refusal shows exactly one message, with true it shows
    // none.
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_EQ(acessos.Check(c.menu, false, c.kind), c.allowed) << c.kind << " " << c.menu;
        EXPECT_EQ(shown, c.allowed ? QStringList() : QStringList{QStringLiteral("Opção não autorizada!")});
        shown.clear();
        EXPECT_EQ(acessos.Check(c.menu, true, c.kind), c.allowed);
        EXPECT_TRUE(shown.isEmpty()); // silent
    }
    // Only the user's own rows count, and changes apply at the next check.
    kvtest::SystemFixture::exec(
        sys.general(),
        QStringLiteral("UPDATE USER_ACESSOS SET CRIA = 1 WHERE USER_ID = 50 AND MENU_ID = 10200;"));
    // The same check gave false in the table above, so an answer kept from then would fail here.
    EXPECT_TRUE(acessos.Cria(10200, true));
}
