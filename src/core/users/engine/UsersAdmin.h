#pragma once

#include "core/users/engine/MailPasswords.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>
#include <optional>
#include <span>

class TMyDM;
class TAcessosTree;

namespace kv::db {
class Transaction;
}

// The encryption of a mail server (MAIL_SMTP_SSL, MAIL_POP_SSL).
enum TMailEncryption { meNenhuma = 0, meSSL = 1, meTLS = 2 };
// "Sem encriptação", "Encriptação SSL", "Encriptação TLS", by value.
QStringList MailEncryptionCaptions();
// The port that goes with an encryption: SSL 465 for sending and 995 for reception,
// anything else 25 and 110.
int MailPortFor(kv::MailServer server, int encryption);

// A check box of the options tab: its column and its caption.
struct TUserOption {
    const char* column;
    const char* caption;
};
std::span<const TUserOption> UserAccessOptions(); // box " Opções de Acesso "
std::span<const TUserOption> UserOtherOptions();  // box " Outros "

// One USERS row as the users window shows and edits it: every column of the table by
// name, except the password (CHAVE) and the mail passwords, which are never given out:
// of those only whether one is stored is known, and a typed mail password replaces the
// stored one when the row is posted. Only the columns that changed are written.
class TUserRecord {
public:
    int id() const { return m_id; }
    bool isValid() const { return m_id >= 0; }
    bool isGroup() const { return m_original.value(QStringLiteral("GRUPO")).isNull(); }
    bool editing() const { return m_editing; }
    bool modified() const { return !changedColumns().isEmpty() || m_newSmtp || m_newPop || m_smtpCopied; }

    QStringList columns() const { return m_columns; }
    QVariant value(const QString& column) const { return m_values.value(column.toUpper()); }
    // Columns of the table only, and none of the passwords.
    void setValue(const QString& column, const QVariant& value);
    QStringList changedColumns() const;

    bool hasMailPassword(kv::MailServer server) const;
    // The typed password, in clear until the row is posted; empty removes it.
    void setMailPassword(kv::MailServer server, const QString& plain);

private:
    friend class TUsersAdmin;
    int m_id = -1;
    bool m_editing = false;
    QStringList m_columns;
    QVariantMap m_original;
    QVariantMap m_values;
    // Stored (encrypted) texts of the mail passwords and the ones typed since.
    QString m_storedSmtp, m_storedPop;
    std::optional<QString> m_newSmtp, m_newPop;
    // The reception password was copied into the sending one as it is stored.
    bool m_smtpCopied = false;
};

// What the users window does, without the window: users and groups of USERS, their
// options, companies (USER_EMPRESAS) and rights (USER_ACESSOS) in the general database.
// Every change is committed at once; a database failure reaches the caller as DbError.
class TUsersAdmin {
public:
    static constexpr int kMenuId = 90300;

    explicit TUsersAdmin(TMyDM& dm);

    struct Entry {
        int id = -1;
        QString nome;
        int grupo = -1; // -1: a group
        bool isGroup() const { return grupo < 0; }
    };
    // Groups by name, then the users by name.
    QVector<Entry> Entries();
    QVector<Entry> Groups();
    std::optional<Entry> Find(int id);

    // --- name, group and password (the small dialogs)
    struct Identity {
        int id = -1;    // -1: a new row
        QString nome;   // stored in upper case
        int grupo = -1; // -1: a group
        // False: the stored password stays as it is.
        bool passwordTyped = false;
        QString password;
        QString confirmation;
    };
    // The message that stops the row being saved, or an empty text.
    QString CheckIdentity(const Identity& row);
    // Saves after CheckIdentity; a user's password goes in as a salted hash, a group has
    // none. A new user in a group starts with the group's options, rights and companies
    // (all in one transaction). Answers the row's USER_ID.
    int SaveIdentity(const Identity& row);

    // --- the options tab
    // The row as stored; an invalid record when there is none.
    TUserRecord Read(int id);
    // Entering edit and posting both put the default ports in place of a port of 0.
    void Edit(TUserRecord& record);
    // Writes the changed columns (typed mail passwords encrypted) and reads the row back;
    // for the logged-in user, full access and the may-change-password option apply at once.
    void Post(TUserRecord& record);
    // The row as stored again.
    void Cancel(TUserRecord& record);
    static void ApplyPortDefaults(TUserRecord& record);
    // The encryption of a server, with the port that goes with it.
    static void SetEncryption(TUserRecord& record, kv::MailServer server, int encryption);
    // "Copiar Dados de Servidor de Recepção": server, user name and password of reception
    // into the sending fields.
    static void CopyReceptionToSending(TUserRecord& record);

    // --- companies a user may open
    struct Company {
        int id = -1;
        QString nome;
    };
    // By company name.
    QVector<Company> Companies(int userId);
    // False when the pair is already there (or the user or company is not).
    bool AddCompany(int userId, int empresaId);
    void RemoveCompany(int userId, int empresaId);

    // --- rights
    void LoadAcessos(TAcessosTree& tree, int userId);
    void SaveAcessos(const TAcessosTree& tree, int userId);

    // --- the group's settings on a user
    // CopyGroupDefs: every column of the group's row onto the user's, except USER_ID,
    // GRUPO, NOME and CHAVE. In the caller's transaction.
    void CopyGroupDefs(kv::db::Transaction& tr, int grupoId, int userId);
    // "Importar definições do grupo": options, companies and rights of the user's group,
    // in one transaction. False for a group or a row that is gone.
    bool ImportGroupDefs(int userId);

    // --- deleting
    enum class Refusal { None, NotFound, WrongKind, HasUsers, CurrentUser };
    // A group may go when it has no users.
    Refusal CheckDeleteGroup(int id);
    // A user may go unless it is the one logged in.
    Refusal CheckDeleteUser(int id);
    // Deletes the row after the check above; the database takes its rights and companies
    // with it. False when refused.
    bool DeleteGroup(int id);
    bool DeleteUser(int id);

    kv::TMailPasswords& MailPasswords() { return m_mail; }

private:
    Refusal checkDeleteGroup(kv::db::Transaction& tr, int id);
    Refusal checkDeleteUser(kv::db::Transaction& tr, int id);
    std::optional<Entry> find(kv::db::Transaction& tr, int id);
    void copyGroup(kv::db::Transaction& tr, int grupoId, int userId);

    TMyDM& m_dm;
    kv::TMailPasswords m_mail;
};
