#include "TestSupport.h"

#include <gtest/gtest.h>

// A general database of the version before the agenda, brought up by the upgrade script;
// then the users of an event follow its RESOURCES.
TEST(AgendaEsquema, UpgradeScriptAddsTheAgendaAndItsUsersFollowResources) {
    kvtest::ScratchDatabase s;
    const QString pasta = QStringLiteral(KV_TEST_DB_DIR);
    for (const char* f :
         {"/general/010_tables.sql", "/general/020_triggers.sql", "/general/030_procedures.sql",
          "/updates/general/2027-01-04_A.sql", "/updates/general/2027-01-04_B.sql"})
        s.exec(QString::fromUtf8(kvtest::readFile(pasta + QLatin1String(f))));
    s.exec(QStringLiteral("INSERT INTO USERS (USER_ID, NOME) VALUES (1, 'GRUPO');\n"
                          "INSERT INTO USERS (USER_ID, NOME, GRUPO) VALUES (2, 'ANA', 1);\n"
                          "INSERT INTO USERS (USER_ID, NOME, GRUPO) VALUES (3, 'RUI', 1);\n"));
    auto utilizadores = [&](const QString& resources) {
        s.exec(QStringLiteral("DELETE FROM USER_AGENDA;\n"
                              "INSERT INTO USER_AGENDA (USER_ID, TITULO, RESOURCES) VALUES (2, 'E', %1);\n")
                   .arg(resources));
        return kvtest::scalar(s.db(), QStringLiteral("SELECT LIST(EU.USER_ID, ',') FROM (SELECT USER_ID FROM "
                                                     "USER_AGENDA_USERS ORDER BY USER_ID) EU"))
            .toString();
    };
    struct Caso {
        const char* resources;
        const char* users;
    };
    const Caso casos[] = {
        {"'3'", "3"},        {"'2,3'", "2,3"}, {"' 3 , 2 ,3'", "2,3"}, // blanks and repeats
        {"'3,999,x,'", "3"}, // unknown users and other text name nobody
        {"NULL", "2"},       // no users: the owner
        {"''", "2"},         {"'999'", "2"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(utilizadores(QString::fromLatin1(c.resources)), QLatin1String(c.users)) << c.resources;
    // Changing the users follows; deleting the event takes them.
    s.exec(QStringLiteral("UPDATE USER_AGENDA SET RESOURCES = '3';\n"));
    EXPECT_EQ(
        kvtest::scalar(s.db(), QStringLiteral("SELECT LIST(USER_ID) FROM USER_AGENDA_USERS")).toString(),
        QStringLiteral("3"));
    s.exec(QStringLiteral("DELETE FROM USER_AGENDA;\n"));
    EXPECT_EQ(kvtest::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM USER_AGENDA_USERS")).toInt(), 0);
    // One UID per owner; events without one are many.
    s.exec(QStringLiteral("INSERT INTO USER_AGENDA (USER_ID, TITULO) VALUES (2, 'A');\n"
                          "INSERT INTO USER_AGENDA (USER_ID, TITULO) VALUES (2, 'B');\n"
                          "INSERT INTO USER_AGENDA (USER_ID, SYNC_ID) VALUES (2, 'u');\n"
                          "INSERT INTO USER_AGENDA (USER_ID, SYNC_ID) VALUES (3, 'u');\n"));
    EXPECT_ANY_THROW(s.exec(QStringLiteral("INSERT INTO USER_AGENDA (USER_ID, SYNC_ID) VALUES (2, 'u');\n")));
    // A task inserted without its key takes one; the percentage stays within 0…100.
    s.exec(QStringLiteral("INSERT INTO USER_TAREFAS (USER_ID, ASSUNTO) VALUES (2, 'T');\n"));
    EXPECT_GT(kvtest::scalar(s.db(), QStringLiteral("SELECT TAREFA_ID FROM USER_TAREFAS")).toInt(), 0);
    EXPECT_ANY_THROW(s.exec(QStringLiteral("UPDATE USER_TAREFAS SET PER_COMPLETO = 101;\n")));
}
