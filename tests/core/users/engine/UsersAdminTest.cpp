/*
 * Exercises the users engine without opening a window: encrypting mail passwords, building and
 * saving the rights tree, and making, checking, changing and deleting users and groups. Tests that
 * need rows run on UsersFixture, make their groups and users through it, call TUsersAdmin and then
 * read the USERS, USER_ACESSOS and USER_EMPRESAS tables directly, so that what was stored is
 * judged and not just what a call returned. Rights go from the CommandRegistry into a
 * TAcessosTree, from there to one row per id node, and back. Options follow a fixed order: Read,
 * Edit, set values, Post. Changes to the logged-in user's row must also reach the session fields
 * in dm.
 */
#include "core/users/engine/UsersAdmin.h"
#include "SystemFixture.h"
#include "UsersFixture.h"
#include "core/rights/engine/AcessosTree.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/Passwords.h"
#include "core/shell/engine/Commands.h"
#include "core/users/engine/MailPasswords.h"
#include "platform/data/Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

// --- mail passwords --------------------------------------------------------------------

TEST(MailPasswords, EncryptedUnderAnOwnerOnlyKeyAndReadBack) {
    kvtest::TempDir dir;
    // No step of the test writes a key here, so the class itself has to create one before it can
    // encrypt.
    const QString keyFile = dir.file(QStringLiteral("defs/mail.key"));
    TMailPasswords a(keyFile);
    const QString stored = a.Encrypt(QStringLiteral("pâssword-ç"));
    EXPECT_TRUE(TMailPasswords::IsEncrypted(stored));
    // The search uses the plain ASCII tail of the word, so the answer does not depend on how the
    // accented letters are encoded.
    EXPECT_FALSE(stored.contains(QStringLiteral("ssword")));
    EXPECT_NE(stored, a.Encrypt(QStringLiteral("pâssword-ç"))) << "a fresh nonce every time";
    // The mask removes the owner's read and write bits, which Qt reports both as Owner and as
    // User. Whatever is left must be empty, so a group, other or execute bit fails the test.
    EXPECT_EQ(QFileInfo(keyFile).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    // Another reader of the same key file reads it; an old clear value reads as it is.
    TMailPasswords b(keyFile);
    EXPECT_EQ(b.Decrypt(stored), QStringLiteral("pâssword-ç"));
    EXPECT_EQ(b.Decrypt(QStringLiteral("antiga")), QStringLiteral("antiga"));
    EXPECT_EQ(a.Encrypt(QString()), QString());
    // Another installation's key, or a changed text, reads nothing.
    TMailPasswords other(dir.file(QStringLiteral("other.key")));
    // Decrypt answers nullopt when it cannot read a text, which a caller can tell apart from a
    // password that is empty.
    EXPECT_EQ(other.Decrypt(stored), std::nullopt);
    // The prefix "aesgcm1:" is 8 characters long, so mid(8) leaves the base64 part. The change is
    // made on the decoded bytes and encoded again: the text stays well-formed base64 and just one
    // bit of its content differs, so it is the authentication of AES-GCM that has to refuse it.
    QByteArray raw = QByteArray::fromBase64(stored.mid(8).toLatin1());
    raw[14] = char(raw[14] ^ 0x01);
    const QString tampered = QStringLiteral("aesgcm1:") + QString::fromLatin1(raw.toBase64());
    EXPECT_EQ(b.Decrypt(tampered), std::nullopt);
    // The prefix decides how a text is treated. "antiga" has none and comes back as clear text,
    // while this one has it and must give nullopt when its body cannot be used, not fall back to
    // being read as a clear password.
    EXPECT_EQ(b.Decrypt(QStringLiteral("aesgcm1:não-base64")), std::nullopt);
}

// A key file of five bytes is no usable key. Encrypt must throw and leave the file alone: writing
// a new key over it would make the passwords already stored under the old one unreadable for good,
// even if the file could still be restored from a copy.
TEST(MailPasswords, DamagedKeyFileIsNeverReplaced) {
    kvtest::TempDir dir;
    const QString keyFile = dir.file(QStringLiteral("mail.key"));
    QFile f(keyFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    // Closing flushes the five bytes to disk, so that TMailPasswords finds the damaged file and
    // not an empty one.
    f.close();
    TMailPasswords p(keyFile);
    EXPECT_THROW(p.Encrypt(QStringLiteral("x")), MailPasswordError);
    QFile again(keyFile);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("short"));
}

// Reading a clear password has a side effect: the value is returned and its column is rewritten in
// encrypted form. The sweep EncryptClearMailPasswords then takes care of the columns nobody has
// read yet.
TEST_F(UsersFixture, ClearMailPasswordsAreRewrittenWhenRead) {
    exec(QStringLiteral("UPDATE USERS SET MAIL_SMTP_PASSWORD = 'clara', MAIL_POP_PASSWORD = 'outra' "
                        "WHERE USER_ID = :U"),
         {{"U", adminUser}});
    EXPECT_EQ(ReadMailPassword(*dm, adminUser, MailServer::Smtp), QStringLiteral("clara"));
    const QString smtp = column(adminUser, QStringLiteral("MAIL_SMTP_PASSWORD")).toString();
    EXPECT_TRUE(TMailPasswords::IsEncrypted(smtp));
    // The second read starts from the encrypted column and must give the same word as the first,
    // which started from clear text.
    EXPECT_EQ(ReadMailPassword(*dm, adminUser, MailServer::Smtp), QStringLiteral("clara"));
    // The read above already converted the SMTP column, so the POP one is what remains and the
    // result is 1. The SMTP text is then compared letter by letter: as each encryption uses a
    // fresh nonce, encrypting it a second time would show up as a different text.
    EXPECT_EQ(EncryptClearMailPasswords(*dm), 1);
    EXPECT_EQ(column(adminUser, QStringLiteral("MAIL_SMTP_PASSWORD")).toString(), smtp);
    EXPECT_TRUE(
        TMailPasswords::IsEncrypted(column(adminUser, QStringLiteral("MAIL_POP_PASSWORD")).toString()));
    EXPECT_EQ(ReadMailPassword(*dm, adminUser, MailServer::Pop), QStringLiteral("outra"));
    // No user has this id, and the answer is nullopt, not an empty password.
    EXPECT_EQ(ReadMailPassword(*dm, 987654, MailServer::Pop), std::nullopt);
}

// --- rights tree -----------------------------------------------------------------------

TEST(AcessosTree, OneNodePerCheckedIdUnderMenuHeadings) {
    const CommandRegistry& registry = CommandRegistry::instance();
    TAcessosTree tree;
    tree.Build(registry);
    // Walks the nodes by index and sorts them into two kinds: a heading, which must have children
    // or it would be an empty branch, and an id node, whose id is collected.
    QList<int> ids;
    for (int i = 0; i < tree.count(); ++i) {
        const TAcessosTree::Node& n = tree.node(i);
        if (n.isHeading()) {
            EXPECT_FALSE(n.children.isEmpty()) << n.caption.toStdString();
        } else {
            ids << n.id;
        }
    }
    QList<int> expected;
    for (const TRightEntry& e : registry.allRightIds()) expected << e.id;
    // Both comparisons are needed. The sets show that the same ids are present but hide repeats;
    // the sizes catch an id that got two nodes. With ids 1, 2, 2 against 1, 2 the sets agree and
    // the sizes, 3 and 2, do not.
    EXPECT_EQ(ids.size(), expected.size());
    EXPECT_EQ(QSet<int>(ids.begin(), ids.end()), QSet<int>(expected.begin(), expected.end()));
    // Every id some command checks can be found.
    for (const TCommand& c : Commands()) {
        // A command with no positive checked right has nothing to grant, so it is not looked up in
        // the tree.
        if (c.checkedRight() > 0) {
            EXPECT_GE(tree.FindId(c.checkedRight()), 0) << c.key;
        }
    }
    // Zero is not a right id. FindId has to answer -1 for it and not hand back some heading, which
    // has no id of its own.
    EXPECT_EQ(tree.FindId(0), -1);
    // The classic menus head the tree in menu-bar order.
    QStringList roots;
    for (int r : tree.roots()) roots << tree.node(r).caption;
    EXPECT_EQ(roots.first(), QStringLiteral("Ficheiros"));
    EXPECT_LT(roots.indexOf(QStringLiteral("Movimentos")), roots.indexOf(QStringLiteral("Sistema")));
    const int users = tree.FindId(TUsersAdmin::kMenuId);
    ASSERT_GE(users, 0);
    EXPECT_EQ(tree.node(users).caption, QStringLiteral("Gestão de Utilizadores"));
    // A node keeps its parent as an index into the same tree, so it has to go through node() once
    // more to reach the caption.
    EXPECT_EQ(tree.node(tree.node(users).parent).caption, QStringLiteral("Sistema"));
    // A shared menu that carries a checked id is the node of its items.
    const int tabelas = tree.FindId(10700);
    ASSERT_GE(tabelas, 0);
    // Such a node is both things at once: it has its own ticks and row, and it also holds
    // children. Code that walks the tree must not assume that a node with children is a heading.
    EXPECT_GE(tree.node(tabelas).children.size(), 1);
    // Building again gives the same tree.
    TAcessosTree again;
    again.Build(registry);
    EXPECT_EQ(again.count(), tree.count());
}

TEST(AcessosTree, TicksByColumnRowAndBranch) {
    TAcessosTree tree;
    tree.Build(CommandRegistry::instance());
    // Headings have no id to search by, so this one is reached as the parent of a command known to
    // lie under it.
    const int sistema = tree.node(tree.FindId(TUsersAdmin::kMenuId)).parent;
    tree.SetFlag(sistema, TAcessosTree::Acede, true);
    EXPECT_FALSE(tree.Flag(sistema, TAcessosTree::Acede)) << "headings take no ticks";
    tree.SetColumn(TAcessosTree::Imprime, true);
    for (int i : tree.IdNodesChildrenFirst()) EXPECT_TRUE(tree.Flag(i, TAcessosTree::Imprime));
    // On a heading SetRow works on the branch: the heading itself takes no tick, but its children
    // get every flag. On an id node, as further down, it sets that node's own flags.
    tree.SetRow(sistema, true);
    for (int c : tree.node(sistema).children)
        for (int f = 0; f < TAcessosTree::kFlags; ++f) EXPECT_TRUE(tree.Flag(c, f));
    const int clientes = tree.FindId(10200);
    // This node lies outside the branch just ticked, so it has Imprime from the column and still
    // lacks Cria. Clearing its row must then take Imprime away as well.
    EXPECT_FALSE(tree.Flag(clientes, TAcessosTree::Cria));
    tree.SetRow(clientes, false);
    EXPECT_FALSE(tree.Flag(clientes, TAcessosTree::Imprime));
    tree.ClearFlags();
    // Goes over all nodes, headings included, and all flags, since ClearFlags must leave nothing
    // behind that a later load could mistake for a right of the next user.
    for (int i = 0; i < tree.count(); ++i)
        for (int f = 0; f < TAcessosTree::kFlags; ++f) EXPECT_FALSE(tree.Flag(i, f));
}

// Saving writes a row for every id node, ticked or not, and leaves rows whose MENU_ID has no node
// in the tree as they are. Loading does the opposite: it clears the tree first and then sets what
// the user's rows say.
TEST_F(UsersFixture, SavingRightsWritesOneRowPerIdNodeAndLoadsThemBack) {
    const int grupo = newGroup(QStringLiteral("Obras"));
    const int user = newUser(QStringLiteral("joana"), grupo);
    ASSERT_EQ(count(QStringLiteral("USER_ACESSOS"), user), 0);
    // A row for an id no command checks stays as it is.
    exec(QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE) VALUES (:U, 12345, 1)"),
         {{"U", user}});
    TAcessosTree tree;
    tree.Build(CommandRegistry::instance());
    const int clientes = tree.FindId(10200);
    tree.SetFlag(clientes, TAcessosTree::Acede, true);
    tree.SetFlag(clientes, TAcessosTree::Exporta, true);
    admin->SaveAcessos(tree, user);
    const int idNodes = int(tree.IdNodesChildrenFirst().size());
    // The extra one is the row for 12345 inserted above, which SaveAcessos neither deletes nor
    // counts as its own.
    EXPECT_EQ(count(QStringLiteral("USER_ACESSOS"), user), idNodes + 1);
    // Packs three columns into one number: ACEDE 1, EXPORTA 1 and CRIA 0 give 1 + 10 + 0 = 11. A
    // NULL in any of them would make the whole sum NULL, read as 0, so the unticked CRIA must have
    // been stored as 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACEDE + 10 * EXPORTA + 100 * CRIA FROM USER_ACESSOS "
                                    "WHERE USER_ID = :U AND MENU_ID = 10200"),
                     {{"U", user}})
                  .toInt(),
              11);
    // Saving again changes the rows, adds none.
    tree.SetFlag(clientes, TAcessosTree::Exporta, false);
    admin->SaveAcessos(tree, user);
    EXPECT_EQ(count(QStringLiteral("USER_ACESSOS"), user), idNodes + 1);
    // Loading clears what another user had ticked and reads this user's rows.
    TAcessosTree other;
    other.Build(CommandRegistry::instance());
    // Ticks left over from somebody else. Loading has to remove them, or they would be saved as
    // this user's rights later. The index clientes comes from the first tree and fits this one
    // because both are built from the same registry.
    other.SetColumn(TAcessosTree::Cria, true);
    admin->LoadAcessos(other, user);
    EXPECT_TRUE(other.Flag(clientes, TAcessosTree::Acede));
    EXPECT_FALSE(other.Flag(clientes, TAcessosTree::Exporta));
    EXPECT_FALSE(other.Flag(clientes, TAcessosTree::Cria));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ACEDE FROM USER_ACESSOS WHERE USER_ID = :U AND MENU_ID = 12345"),
                     {{"U", user}})
                  .toInt(),
              1);
}

// --- users and groups ------------------------------------------------------------------

TEST_F(UsersFixture, UserMadeInAGroupStartsWithTheGroupsRightsCompaniesAndOptions) {
    // Names are stored in upper case whatever was typed. A NULL in GRUPO is what marks a row of
    // USERS as a group; a user has the id of its group there.
    const int grupo = newGroup(QStringLiteral("comerciais"));
    EXPECT_EQ(column(grupo, QStringLiteral("NOME")), QStringLiteral("COMERCIAIS"));
    EXPECT_TRUE(column(grupo, QStringLiteral("GRUPO")).isNull());
    // The group is given options, rights and a company before the user is made, because they are
    // copied at that moment. The columns cover different types, a flag, a text and a time, so that
    // each kind is seen to survive the copy.
    exec(QStringLiteral(
             "UPDATE USERS SET DOC_PFD = 1, ACEDE_BACKOFFICE = 1, MAIL_SMTP_SERVER = 'smtp.obra.pt', "
             "DAYBEGINS = '08:30:00' WHERE USER_ID = :G"),
         {{"G", grupo}});
    exec(QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE, CRIA) VALUES (:G, 10200, 1, 1)"),
         {{"G", grupo}});
    ASSERT_TRUE(admin->AddCompany(grupo, companyId()));

    const int user = newUser(QStringLiteral("rui"), grupo, QStringLiteral("chave-do-rui"));
    EXPECT_EQ(column(user, QStringLiteral("NOME")), QStringLiteral("RUI"));
    EXPECT_EQ(column(user, QStringLiteral("GRUPO")).toInt(), grupo);
    // The stored text is checked through CheckPassword, since the column is not expected to hold
    // the password as typed.
    EXPECT_EQ(CheckPassword(QStringLiteral("chave-do-rui"), column(user, QStringLiteral("CHAVE")).toString()),
              PasswordCheck::Right);
    EXPECT_EQ(column(user, QStringLiteral("DOC_PFD")).toInt(), 1);
    EXPECT_EQ(column(user, QStringLiteral("ACEDE_BACKOFFICE")).toInt(), 1);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_SERVER")), QStringLiteral("smtp.obra.pt"));
    EXPECT_EQ(column(user, QStringLiteral("DAYBEGINS")).toTime(), QTime(8, 30));
    EXPECT_EQ(scalar(QStringLiteral("SELECT CRIA FROM USER_ACESSOS WHERE USER_ID = :U AND MENU_ID = 10200"),
                     {{"U", user}})
                  .toInt(),
              1);
    ASSERT_EQ(admin->Companies(user).size(), 1);
    EXPECT_EQ(admin->Companies(user).first().id, companyId());

    // The tree of the window: groups first, then users, each by name.
    const QVector<TUsersAdmin::Entry> entries = admin->Entries();
    QStringList names;
    for (const auto& e : entries) names << e.nome;
    EXPECT_EQ(names, QStringList({"ADMINISTRADORES", "COMERCIAIS", "ADMINISTRADOR", "RUI"}));

    // Importing the group's settings again brings back a changed option.
    exec(QStringLiteral("UPDATE USERS SET DOC_PFD = 0 WHERE USER_ID = :U"), {{"U", user}});
    // Importing copies options but not identity: DOC_PFD goes from 0 back to the group's 1, while
    // the name stays RUI. A group has no group to copy from, so for its own row the call returns
    // false.
    EXPECT_TRUE(admin->ImportGroupDefs(user));
    EXPECT_EQ(column(user, QStringLiteral("DOC_PFD")).toInt(), 1);
    EXPECT_EQ(column(user, QStringLiteral("NOME")), QStringLiteral("RUI"));
    EXPECT_FALSE(admin->ImportGroupDefs(grupo));
}

// CheckIdentity returns the message to show, or an empty string when the row may be saved. It
// writes nothing, so all cases can run against the same two rows, OBRAS and ANA.
TEST_F(UsersFixture, IdentityChecks) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    struct Case {
        const char* what;
        TUsersAdmin::Identity row;
        QString message;
    };
    const QString missing = QStringLiteral("Indique a palavra chave!");
    const QString confirm = QStringLiteral("Confirme a palavra chave!");
    const QString differ = QStringLiteral("A confirmação não é igual à palavra chave!");
    // The fields of a row are its id, name, group, whether a password was typed, the password and
    // its confirmation. An id of -1 stands for a new row and a group of -1 for a row that is
    // itself a group. Names are compared trimmed and in upper case, so " obras " meets OBRAS, and
    // users and groups share one set of names. The case "new user, no group" passes the id of a
    // user as the group, which is refused because that row is no group.
    const Case cases[] = {
        {"new user without password", {-1, "NOVO", grupo, true, "", ""}, missing},
        {"new user, boxes differ", {-1, "NOVO", grupo, true, "abc", "abd"}, differ},
        {"new user, not confirmed", {-1, "NOVO", grupo, true, "abc", ""}, confirm},
        {"a user's name in another case",
         {-1, "Ana", grupo, true, "abc", "abc"},
         "Já existe um utilizador com o nome ANA!"},
        {"a group's name", {-1, " obras ", -1, false, "", ""}, "Já existe um grupo com o nome OBRAS!"},
        {"renamed to another's name",
         {user, "obras", grupo, false, "", ""},
         "Já existe um grupo com o nome OBRAS!"},
        {"new user", {-1, "NOVO", grupo, true, "abc", "abc"}, ""},
        {"new user, no group", {-1, "NOVO", user, true, "abc", "abc"}, "Indique o grupo do utilizador!"},
        {"untouched password kept", {user, "ANA", grupo, false, "", ""}, ""},
        {"password typed twice", {user, "ANA", grupo, true, "nova", "nova"}, ""},
        {"typed, not confirmed", {user, "ANA", grupo, true, "nova", ""}, confirm},
        {"group pointing to itself",
         {user, "ANA", user, false, "", ""},
         "O grupo indicado não pode apontar para si próprio!"},
        {"a group needs no password", {grupo, "OBRAS", -1, false, "", ""}, ""},
        {"empty name", {grupo, "  ", -1, false, "", ""}, "O nome não pode ficar vazio!"},
        {"gone", {999999, "X", grupo, true, "a", "a"}, "Este registo já não existe!"},
    };
    for (const Case& c : cases) EXPECT_EQ(admin->CheckIdentity(c.row), c.message) << c.what;
    // A user whose stored password is empty must choose one.
    exec(QStringLiteral("UPDATE USERS SET CHAVE = '' WHERE USER_ID = :U"), {{"U", user}});
    // The same row passed as "untouched password kept" above. With CHAVE empty there is nothing to
    // keep, so leaving the boxes alone is no longer enough.
    EXPECT_EQ(admin->CheckIdentity({user, "ANA", grupo, false, "", ""}), missing);
}

TEST_F(UsersFixture, UntouchedPasswordKeepsTheStoredChave) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    const QString chave = column(user, QStringLiteral("CHAVE")).toString();
    // The false says that no password was typed. The empty texts after it must then be ignored and
    // not stored as a new, empty password.
    admin->SaveIdentity({user, "ana maria", grupo, false, "", ""});
    EXPECT_EQ(column(user, QStringLiteral("CHAVE")).toString(), chave);
    EXPECT_EQ(column(user, QStringLiteral("NOME")), QStringLiteral("ANA MARIA"));
    admin->SaveIdentity({user, "ANA MARIA", grupo, true, "outra", "outra"});
    EXPECT_EQ(CheckPassword(QStringLiteral("outra"), column(user, QStringLiteral("CHAVE")).toString()),
              PasswordCheck::Right);
    // A group keeps no password.
    exec(QStringLiteral("UPDATE USERS SET CHAVE = 'x', USERNAME = 'y' WHERE USER_ID = :G"), {{"G", grupo}});
    // A password is passed and flagged as typed, yet for a group it must be dropped. CHAVE and
    // USERNAME were filled beforehand so that their clearing can be seen.
    admin->SaveIdentity({grupo, "OBRAS", -1, true, "ignorada", "ignorada"});
    EXPECT_EQ(column(grupo, QStringLiteral("CHAVE")).toString(), QString());
    EXPECT_TRUE(column(grupo, QStringLiteral("USERNAME")).isNull());
    EXPECT_TRUE(column(grupo, QStringLiteral("GRUPO")).isNull());
}

// Each refusal is asked for with a Check method and, for two of them, also tried with the Delete
// itself, which must refuse on its own and not rely on the caller having checked.
TEST_F(UsersFixture, DeleteRules) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int vazio = newGroup(QStringLiteral("VAZIO"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    exec(QStringLiteral("INSERT INTO USER_ACESSOS (USER_ID, MENU_ID, ACEDE) VALUES (:U, 10200, 1)"),
         {{"U", user}});
    ASSERT_TRUE(admin->AddCompany(user, companyId()));

    using R = TUsersAdmin::Refusal;
    EXPECT_EQ(admin->CheckDeleteGroup(grupo), R::HasUsers);
    EXPECT_FALSE(admin->DeleteGroup(grupo));
    EXPECT_EQ(admin->CheckDeleteGroup(user), R::WrongKind);
    EXPECT_EQ(admin->CheckDeleteUser(grupo), R::WrongKind);
    EXPECT_EQ(admin->CheckDeleteUser(adminUser), R::CurrentUser);
    EXPECT_FALSE(admin->DeleteUser(adminUser));
    EXPECT_EQ(admin->CheckDeleteUser(424242), R::NotFound);

    EXPECT_TRUE(admin->DeleteUser(user));
    EXPECT_FALSE(admin->Find(user));
    // The rights and company rows of a user go with it; left behind, they would belong to an id
    // that no longer exists.
    EXPECT_EQ(count(QStringLiteral("USER_ACESSOS"), user), 0);
    EXPECT_EQ(count(QStringLiteral("USER_EMPRESAS"), user), 0);
    // The same group was refused with HasUsers before. Its last user is gone, so the answer
    // changes to None without anything being done to the group.
    EXPECT_EQ(admin->CheckDeleteGroup(grupo), R::None);
    EXPECT_TRUE(admin->DeleteGroup(grupo));
    EXPECT_TRUE(admin->DeleteGroup(vazio));
    EXPECT_FALSE(admin->Find(vazio));
}

TEST_F(UsersFixture, CompaniesAreAddedOnceAndRemoved) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int empresa = companyId();
    EXPECT_TRUE(admin->AddCompany(grupo, empresa));
    // False means nothing was added, either because the pair exists or because the company does
    // not. The list therefore still has one entry after three calls.
    EXPECT_FALSE(admin->AddCompany(grupo, empresa));
    EXPECT_FALSE(admin->AddCompany(grupo, 98765)) << "no such company";
    EXPECT_EQ(admin->Companies(grupo).size(), 1);
    EXPECT_EQ(admin->Companies(grupo).first().nome, kvtest::SystemFixture::companyName());
    admin->RemoveCompany(grupo, empresa);
    EXPECT_TRUE(admin->Companies(grupo).isEmpty());
}

// --- options ---------------------------------------------------------------------------

TEST(UsersOptions, PortsFollowTheEncryption) {
    struct Case {
        MailServer server;
        int encryption;
        int port;
    };
    // Only SSL moves to a port of its own. TLS keeps the port of the unencrypted connection, 25 or
    // 110.
    const Case cases[] = {
        {MailServer::Smtp, meNenhuma, 25}, {MailServer::Smtp, meSSL, 465}, {MailServer::Smtp, meTLS, 25},
        {MailServer::Pop, meNenhuma, 110}, {MailServer::Pop, meSSL, 995},  {MailServer::Pop, meTLS, 110},
    };
    for (const Case& c : cases) EXPECT_EQ(MailPortFor(c.server, c.encryption), c.port) << c.encryption;
    EXPECT_EQ(MailEncryptionCaptions().value(meSSL), QStringLiteral("Encriptação SSL"));
}

TEST_F(UsersFixture, PostWritesOnlyChangedColumnsWithDefaultPortsAndEncryptedPasswords) {
    const int grupo = newGroup(QStringLiteral("OBRAS"));
    const int user = newUser(QStringLiteral("ANA"), grupo);
    // The record leaves out the columns with rules of their own. Passwords cannot be read from it,
    // and setValue throws for CHAVE and USER_ID, so a generic editor cannot overwrite a hash or a
    // key by accident.
    TUserRecord r = admin->Read(user);
    ASSERT_TRUE(r.isValid());
    EXPECT_FALSE(r.columns().contains(QStringLiteral("CHAVE")));
    EXPECT_FALSE(r.columns().contains(QStringLiteral("MAIL_SMTP_PASSWORD")));
    EXPECT_THROW(r.setValue(QStringLiteral("CHAVE"), QStringLiteral("x")), std::invalid_argument);
    EXPECT_THROW(r.setValue(QStringLiteral("USER_ID"), 5), std::invalid_argument);

    admin->Edit(r);
    // Going into edit fills the ports of a user that had no mail settings, here with those for no
    // encryption.
    EXPECT_EQ(r.value(QStringLiteral("MAIL_POP_PORT")).toInt(), 110);
    EXPECT_EQ(r.value(QStringLiteral("MAIL_SMTP_PORT")).toInt(), 25);
    TUsersAdmin::SetEncryption(r, MailServer::Pop, meSSL);
    EXPECT_EQ(r.value(QStringLiteral("MAIL_POP_PORT")).toInt(), 995);
    r.setValue(QStringLiteral("MAIL_POP_SERVER"), QStringLiteral("pop.obra.pt"));
    r.setValue(QStringLiteral("MAIL_POP_USERNAME"), QStringLiteral("ana"));
    r.setMailPassword(MailServer::Pop, QStringLiteral("correio"));
    // Copies server and password from POP to SMTP but not the port: POP was moved to 995 by SSL,
    // while SMTP is still stored with 25.
    admin->CopyReceptionToSending(r);
    r.setValue(QStringLiteral("DOC_PAP"), 1);
    // Meanwhile another window changes a column this one did not touch.
    exec(QStringLiteral("UPDATE USERS SET OBS = 'da agenda' WHERE USER_ID = :U"), {{"U", user}});
    admin->Post(r);

    EXPECT_EQ(column(user, QStringLiteral("OBS")).toString(), QStringLiteral("da agenda"));
    EXPECT_EQ(column(user, QStringLiteral("DOC_PAP")).toInt(), 1);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_POP_PORT")).toInt(), 995);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_PORT")).toInt(), 25);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_SERVER")), QStringLiteral("pop.obra.pt"));
    const QString pop = column(user, QStringLiteral("MAIL_POP_PASSWORD")).toString();
    EXPECT_TRUE(TMailPasswords::IsEncrypted(pop));
    EXPECT_EQ(ReadMailPassword(*dm, user, MailServer::Pop), QStringLiteral("correio"));
    EXPECT_EQ(ReadMailPassword(*dm, user, MailServer::Smtp), QStringLiteral("correio"));
    EXPECT_FALSE(r.editing());
    EXPECT_TRUE(r.hasMailPassword(MailServer::Smtp));
    EXPECT_FALSE(r.modified());

    // Copying a stored reception password moves it as it is; an untouched password stays.
    TUserRecord again = admin->Read(user);
    admin->Edit(again);
    // An empty text set explicitly removes the stored password, unlike a password that was never
    // set in the edit, which stays.
    again.setMailPassword(MailServer::Smtp, QString());
    admin->Post(again);
    EXPECT_FALSE(again.hasMailPassword(MailServer::Smtp));
    admin->Edit(again);
    admin->CopyReceptionToSending(again);
    admin->Post(again);
    // Compared as stored text, not as decrypted words: equality shows that the encrypted value
    // itself was copied, as a new encryption would have given a different one.
    EXPECT_EQ(column(user, QStringLiteral("MAIL_SMTP_PASSWORD")).toString(), pop);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_POP_PASSWORD")).toString(), pop);
    // A password too long for its column is refused before anything is written.
    admin->Edit(again);
    // The stored text is longer than the typed one. Base64 turns three bytes into four characters,
    // so 120 bytes alone would need 160, and the prefix adds 8 more. The change to DOC_PAP in the
    // same Post must not be written either.
    again.setMailPassword(MailServer::Pop, QString(120, QChar(0xE7)));
    again.setValue(QStringLiteral("DOC_PAP"), 0);
    EXPECT_THROW(admin->Post(again), MailPasswordError);
    EXPECT_EQ(column(user, QStringLiteral("MAIL_POP_PASSWORD")).toString(), pop);
    EXPECT_EQ(column(user, QStringLiteral("DOC_PAP")).toInt(), 1);
}

// The session keeps its own copies of some rights of the logged-in user. Post and ImportGroupDefs
// must refresh them when the row is that user's, or the change would not count until the next
// login.
TEST_F(UsersFixture, FullAccessOfTheLoggedInUserAppliesAtOnce) {
    TUserRecord me = admin->Read(adminUser);
    admin->Edit(me);
    me.setValue(QStringLiteral("ACESSO_TOTAL"), 0);
    me.setValue(QStringLiteral("PODE_MUDAR_PASSWORD"), 0);
    admin->Post(me);
    EXPECT_FALSE(dm->UserAcessoTotal);
    EXPECT_FALSE(dm->PODE_MUDAR_PASSWORD);
    // Another user's row leaves the session alone.
    const int user = newUser(QStringLiteral("ANA"), adminGroup);
    TUserRecord other = admin->Read(user);
    admin->Edit(other);
    other.setValue(QStringLiteral("ACESSO_TOTAL"), 1);
    admin->Post(other);
    EXPECT_FALSE(dm->UserAcessoTotal);
    // The group's settings imported on the logged-in user apply at once too.
    EXPECT_TRUE(admin->ImportGroupDefs(adminUser));
    EXPECT_TRUE(dm->UserAcessoTotal);
}
