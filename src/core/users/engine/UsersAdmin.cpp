/*
 * Manages the rows of USERS, where groups and users live in the same table and a null GRUPO marks
 * a group. Name, password and group go through CheckIdentity and then SaveIdentity; the other
 * columns travel in a TUserRecord that Read fills, the caller changes and Post writes back. New
 * users, and users who import on request, take over the access rights, companies and settings of
 * their group through copyGroup. Writes run in a transaction of their own that is committed at the
 * end, and helpers that receive a Transaction leave the commit to their caller. When the row
 * belongs to the logged-in user, the session data in m_dm is refreshed after the commit.
 */
#include "core/users/engine/UsersAdmin.h"

#include "core/CoreSql.h"

#include "core/rights/engine/AcessosTree.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/Passwords.h"
#include "platform/db/Db.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>

using namespace kv;
using namespace kv::db;

namespace {

const QString kUserId = QStringLiteral("USER_ID");
const QString kGrupo = QStringLiteral("GRUPO");
const QString kNome = QStringLiteral("NOME");
const QString kChave = QStringLiteral("CHAVE");
const QString kSmtpPort = QStringLiteral("MAIL_SMTP_PORT");
const QString kPopPort = QStringLiteral("MAIL_POP_PORT");

// Columns the record never gives out nor takes.
bool isHidden(const QString& column) {
    // Read leaves these out of the record's column list, and setValue and changedColumns work from
    // that list, so the ordinary path of Post cannot touch them. The mail passwords have their own
    // path there; CHAVE is written by SaveIdentity.
    return column == kChave || column == MailPasswordColumn(MailServer::Smtp) ||
           column == MailPasswordColumn(MailServer::Pop);
}

// Each entry pairs a column name with its question. ACESSO_TOTAL and PODE_MUDAR_PASSWORD are also
// read by name in Post and ImportGroupDefs, so a renamed column has to change there too.
constexpr TUserOption kAccessOptions[] = {
    {"ACESSO_TOTAL", "Tem acesso total a todos os menus do programa?"},
    {"DOC_PAP", "Pode alterar preço nos documentos?"},
    {"DOC_PFD", "Pode fazer descontos nos documentos?"},
    {"DOC_PAI", "Pode alterar IVA nos documentos?"},
    {"DOC_PAA", "Pode alterar armazém nos documentos?"},
    {"STK_PAP", "Pode alterar preços na ficha de produtos?"},
    {"STK_MSN", "Pode movimentar stocks a negativo?"},
    {"DOC_VAC", "Pode fazer vendas abaixo do preço de custo?"},
    {"CLI_BCC", "Pode bloquear Facturação de clientes?"},
    {"ALTERA_SERIE", "Pode alterar a SERIE predefinida?"},
    {"DOC_LUCRO", "Pode ver lucros nos documentos?"},
    {"PODE_MUDAR_PASSWORD", "Pode mudar a palavra chave?"},
    {"DOC_ALTERA_CAMBIO", "Pode alterar câmbio nos documentos?"},
    {"CONSULTA_DOC_OUTRA_SERIE", "Pode consultar documentos de qualquer SERIE?"},
    {"ALERTA_AVENCAS", "Alerta para Facturação de Avenças?"},
    {"STK_PRECO_CUSTO", "Pode ver preços de custo?"},
    {"STK_PRECO_VENDA", "Pode ver preços de venda?"},
    {"IGNORA_BLOQUEIO_CC", "Ignora verificação de bloqueio de Conta Corrente?"},
};

constexpr TUserOption kOtherOptions[] = {
    {"ACEDE_BACKOFFICE", "Tem acesso ao BackOffice?"},
    {"ACEDE_POS", "Tem acesso ao FrontOffice POS?"},
    {"POS_FECHA_CAIXA", "Pode fazer Fecho de Caixa?"},
    {"POS_EMITE_VALES", "Pode emitir Vales e Cheques Oferta?"},
    {"POS_PAGA_VALES", "Pode liquidar Vales?"},
    {"POS_MOVIMENTA_CAIXA", "Pode fazer movimentos de caixa?"},
    {"POS_CFA", "Pode consultar Fechos de Caixa?"},
    {"POS_PAG", "Pode abrir a Gaveta?"},
};

// Null counts as no, and any number other than 0 as yes.
bool asBool(const QVariant& v) {
    return !v.isNull() && v.toInt() != 0;
}

// Both copy procedures are called through here, so they must share the parameter names DE_USER and
// PARA_USER.
void callCopy(Transaction& tr, const QString& procedure, int from, int to) {
    StoredProc sp(tr, procedure);
    sp.setParam(QStringLiteral("DE_USER"), from);
    sp.setParam(QStringLiteral("PARA_USER"), to);
    sp.execute();
}

} // namespace

QStringList MailEncryptionCaptions() {
    return {QStringLiteral("Sem encriptação"), QStringLiteral("Encriptação SSL"),
            QStringLiteral("Encriptação TLS")};
}

// Only SSL has ports of its own; TLS shares those of an unencrypted connection. For example, SMTP
// gives 465 with SSL and 25 with TLS.
int MailPortFor(MailServer server, int encryption) {
    if (server == MailServer::Smtp) return encryption == meSSL ? 465 : 25;
    return encryption == meSSL ? 995 : 110;
}

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const TUserOption> UserAccessOptions() {
    return kAccessOptions;
}
std::span<const TUserOption> UserOtherOptions() {
    return kOtherOptions;
}

// --- record ---------------------------------------------------------------------------

void TUserRecord::setValue(const QString& column, const QVariant& value) {
    // Column names are kept in upper case by Read, so any spelling of the name finds its column. A
    // record that Read found no row for has no columns, and every call on it throws.
    const QString c = column.toUpper();
    if (!m_columns.contains(c) || c == kUserId)
        throw std::invalid_argument("USERS has no editable column " + c.toStdString());
    m_values.insert(c, value);
}

QStringList TUserRecord::changedColumns() const {
    QStringList out;
    for (const QString& c : m_columns) {
        const QVariant a = m_original.value(c);
        const QVariant b = m_values.value(c);
        // Null and a real value are told apart first: null changed to 0 is a change, while two
        // nulls are equal whatever type they carry.
        if (a.isNull() != b.isNull() || (!a.isNull() && a != b)) out << c;
    }
    return out;
}

bool TUserRecord::hasMailPassword(MailServer server) const {
    // A password typed in this edit wins over the stored one. Typing an empty text therefore
    // answers false at once, although the column still holds the old value until Post.
    const std::optional<QString>& typed = server == MailServer::Smtp ? m_newSmtp : m_newPop;
    if (typed) return !typed->isEmpty();
    return !(server == MailServer::Smtp ? m_storedSmtp : m_storedPop).isEmpty();
}

// An empty text is not the same as no call at all: Post encrypts it to an empty value and so
// clears the column, while an untouched password is left out of the update.
void TUserRecord::setMailPassword(MailServer server, const QString& plain) {
    (server == MailServer::Smtp ? m_newSmtp : m_newPop) = plain;
}

// --- admin ----------------------------------------------------------------------------

TUsersAdmin::TUsersAdmin(TMyDM& dm) : m_dm(dm), m_mail(TMailPasswords::DefaultKeyFile(dm)) {}

QVector<TUsersAdmin::Entry> TUsersAdmin::Entries() {
    QVector<Entry> out;
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    Query q(tr, CoreSql("UsersAdmin.SelectUsers"));
    q.execute();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), q.isNull(2) ? -1 : q.value(2).toInt()});
    // Groups come first, and because the partition is stable, both halves keep the order the query
    // gave them.
    std::stable_partition(out.begin(), out.end(), [](const Entry& e) { return e.isGroup(); });
    return out;
}

QVector<TUsersAdmin::Entry> TUsersAdmin::Groups() {
    QVector<Entry> out = Entries();
    out.erase(std::remove_if(out.begin(), out.end(), [](const Entry& e) { return !e.isGroup(); }), out.end());
    return out;
}

// Takes the caller's transaction so that a check and the write that depends on it share one; the
// public Find opens its own. A null GRUPO is returned as -1.
std::optional<TUsersAdmin::Entry> TUsersAdmin::find(Transaction& tr, int id) {
    Query q(tr, CoreSql("UsersAdmin.SelectUsers2"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    if (!q.next()) return std::nullopt;
    return Entry{q.value(0).toInt(), q.value(1).toString(), q.isNull(2) ? -1 : q.value(2).toInt()};
}

std::optional<TUsersAdmin::Entry> TUsersAdmin::Find(int id) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    return find(tr, id);
}

// Answers the message to show, or an empty text when the row may be saved. A negative id means a
// new row, and a negative grupo on a new row means a group. The checks stop at the first failure:
// name, existence, duplicate name, then password and group for users.
QString TUsersAdmin::CheckIdentity(const Identity& row) {
    if (row.nome.trimmed().isEmpty()) return QStringLiteral("O nome não pode ficar vazio!");
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    std::optional<Entry> existing;
    if (row.id >= 0) {
        existing = find(tr, row.id);
        if (!existing) return QStringLiteral("Este registo já não existe!");
    }
    {
        // Names pick the user at login: two rows may not differ only in case.
        Query q(tr, CoreSql("UsersAdmin.SelectUsers3"));
        q.setParam(QStringLiteral("NOME"), row.nome.trimmed().toUpper());
        q.setParam(QStringLiteral("ID"), row.id);
        q.execute();
        if (q.next())
            return (q.value(0).isNull() ? QStringLiteral("Já existe um grupo com o nome %1!")
                                        : QStringLiteral("Já existe um utilizador com o nome %1!"))
                .arg(row.nome.trimmed().toUpper());
    }
    // A row keeps its kind: a group stays a group.
    if (existing ? existing->isGroup() : row.grupo < 0) return {};
    // Stays empty for a new user, so PasswordMissing is then asked about an empty text.
    QString stored;
    if (existing) {
        Query q(tr, CoreSql("UsersAdmin.SelectUsers4"));
        q.setParam(QStringLiteral("ID"), row.id);
        q.execute();
        if (q.next()) stored = q.value(0).toString();
    }
    const bool needsPassword = row.passwordTyped || PasswordMissing(stored);
    if (needsPassword) {
        if (row.password.isEmpty()) return QStringLiteral("Indique a palavra chave!");
        if (row.confirmation.isEmpty()) return QStringLiteral("Confirme a palavra chave!");
        if (row.password != row.confirmation)
            return QStringLiteral("A confirmação não é igual à palavra chave!");
    }
    if (existing && row.grupo == row.id)
        return QStringLiteral("O grupo indicado não pode apontar para si próprio!");
    // The group must exist and be a group itself, so a user cannot be placed under another user
    // and groups do not nest.
    const std::optional<Entry> group = row.grupo >= 0 ? find(tr, row.grupo) : std::nullopt;
    if (!group || !group->isGroup()) return QStringLiteral("Indique o grupo do utilizador!");
    return {};
}

// Of the checks in CheckIdentity only the existence of the row is repeated here, so call that
// first. The name is trimmed and put in upper case, the same form in which CheckIdentity compares
// it.
int TUsersAdmin::SaveIdentity(const Identity& row) {
    const QString nome = row.nome.trimmed().toUpper();
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    int id = row.id;
    if (id < 0) {
        id = int(generatorNext(tr, QStringLiteral("GEN_USERS_ID")));
        Query q(tr, CoreSql("UsersAdmin.InsertUsers"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("NOME"), nome);
        // A group has no password and gets an empty one; for a user the hash is stored, not the
        // text.
        q.setParam(QStringLiteral("CHAVE"), row.grupo < 0 ? QString() : HashPassword(row.password));
        q.setParam(QStringLiteral("GRUPO"), row.grupo < 0 ? QVariant() : QVariant(row.grupo));
        q.execute();
        // Must follow the insert, because CopyGroupDefs updates the new user's row. All of it is
        // in one transaction, so a failed copy does not leave a committed user without the group's
        // settings.
        if (row.grupo >= 0) copyGroup(tr, row.grupo, id);
    } else {
        const std::optional<Entry> existing = find(tr, id);
        if (!existing) throw DbError(ErrorKind::Other, QStringLiteral("Este registo já não existe!"));
        // The stored kind decides, not row.grupo: for a group just the name is written, and a
        // grupo or password in the row is ignored.
        if (existing->isGroup()) {
            Query q(tr, CoreSql("UsersAdmin.UpdateUsers"));
            q.setParam(QStringLiteral("NOME"), nome);
            q.setParam(QStringLiteral("ID"), id);
            q.execute();
        } else {
            // Two statements, because a password that was not typed must stay as it is. CHAVE is
            // bound just for the one that sets it.
            Query q(tr, row.passwordTyped ? CoreSql("UsersAdmin.UpdateUsers2")
                                          : CoreSql("UsersAdmin.UpdateUsers3"));
            q.setParam(QStringLiteral("NOME"), nome);
            q.setParam(QStringLiteral("GRUPO"), row.grupo);
            if (row.passwordTyped) q.setParam(QStringLiteral("CHAVE"), HashPassword(row.password));
            q.setParam(QStringLiteral("ID"), id);
            q.execute();
        }
    }
    scope.commit();
    // Done after the commit, so a failed save does not change the name of the session.
    if (id == m_dm.UserID) m_dm.SetUserName(nome);
    return id;
}

// --- options --------------------------------------------------------------------------

TUserRecord TUsersAdmin::Read(int id) {
    TUserRecord r;
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    Query q(tr, CoreSql("UsersAdmin.SelectUsers5"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    if (!q.next()) return r;
    for (int i = 0; i < q.columnCount(); ++i) {
        const QString c = q.column(i).name.toUpper();
        // The stored mail passwords are set aside, still encrypted, before isHidden drops their
        // columns. hasMailPassword and CopyReceptionToSending need them.
        if (c == MailPasswordColumn(MailServer::Smtp))
            r.m_storedSmtp = q.value(i).toString();
        else if (c == MailPasswordColumn(MailServer::Pop))
            r.m_storedPop = q.value(i).toString();
        if (isHidden(c)) continue;
        r.m_columns << c;
        r.m_original.insert(c, q.value(i));
    }
    // Both maps start out equal, so a record just read has no changed columns.
    r.m_values = r.m_original;
    r.m_id = id;
    return r;
}

// A port that is null or 0 becomes 110 for POP and 25 for SMTP; one already set is kept. Filling
// it in goes through setValue, so it counts as a change and Post will write it.
void TUsersAdmin::ApplyPortDefaults(TUserRecord& record) {
    if (record.value(kPopPort).toInt() == 0)
        record.setValue(kPopPort, MailPortFor(MailServer::Pop, meNenhuma));
    if (record.value(kSmtpPort).toInt() == 0)
        record.setValue(kSmtpPort, MailPortFor(MailServer::Smtp, meNenhuma));
}

// The port is overwritten whatever it held, so a port of the user's own has to be set after this
// call. Choosing SSL for POP, for example, turns 2110 into 995.
void TUsersAdmin::SetEncryption(TUserRecord& record, MailServer server, int encryption) {
    const bool smtp = server == MailServer::Smtp;
    record.setValue(smtp ? QStringLiteral("MAIL_SMTP_SSL") : QStringLiteral("MAIL_POP_SSL"), encryption);
    record.setValue(smtp ? kSmtpPort : kPopPort, MailPortFor(server, encryption));
}

// Copies server, user name and password; port and encryption of the sending side stay as they are.
// Nothing is written until Post.
void TUsersAdmin::CopyReceptionToSending(TUserRecord& record) {
    record.setValue(QStringLiteral("MAIL_SMTP_SERVER"), record.value(QStringLiteral("MAIL_POP_SERVER")));
    record.setValue(QStringLiteral("MAIL_SMTP_USERNAME"), record.value(QStringLiteral("MAIL_POP_USERNAME")));
    if (record.m_newPop) {
        // Post encrypts the typed password once for each column, so the two stored texts differ
        // although the password is the same.
        record.m_newSmtp = record.m_newPop;
    } else {
        // Same key for both columns: the stored text moves as it is.
        record.m_newSmtp.reset();
        record.m_storedSmtp = record.m_storedPop;
        // Tells Post to write the copied text; without it the SMTP column would be left alone, as
        // nothing was typed. hasMailPassword sees the copy at once through m_storedSmtp.
        record.m_smtpCopied = true;
    }
}

void TUsersAdmin::Edit(TUserRecord& record) {
    if (!record.isValid()) return;
    record.m_editing = true;
    ApplyPortDefaults(record);
}

// Drops all pending changes, typed passwords included, by replacing the whole record with what the
// database holds now.
void TUsersAdmin::Cancel(TUserRecord& record) {
    if (record.isValid()) record = Read(record.id());
}

// Writes just what changed, in one UPDATE built from the changed columns, and then reads the
// record again. Passwords are encrypted before the transaction opens, so a key file that cannot be
// used stops the save with nothing written.
void TUsersAdmin::Post(TUserRecord& record) {
    if (!record.isValid()) return;
    // Repeated here although Edit has done it, since a port may have been emptied during the edit.
    ApplyPortDefaults(record);
    QStringList sets;
    QVariantMap params;
    for (const QString& c : record.changedColumns()) {
        // Names come from the table's own columns; checked all the same.
        if (!isPlainIdentifier(c)) continue;
        // Each parameter carries the name of its column, as in "DOC_PAP = :DOC_PAP", so that
        // params can be bound by key further down.
        sets << c + QStringLiteral(" = :") + c;
        params.insert(c, record.m_values.value(c));
    }
    // A typed password goes before a copied one; with neither, the column stays out of the UPDATE.
    // Copied text is already in its stored form and must not be encrypted again.
    const auto password = [&](MailServer server, const std::optional<QString>& typed, bool copied,
                              const QString& stored) {
        const QString c = MailPasswordColumn(server);
        if (typed) {
            // The limit below is reached at 155 bytes of UTF-8: 12 + 155 + 16 = 183 bytes make 244
            // characters of base64, 252 with the mark. One byte more makes 256.
            const QString encrypted = m_mail.Encrypt(*typed);
            // The column holds 255 characters; the database would refuse a longer text.
            if (encrypted.size() > 255)
                throw MailPasswordError(QStringLiteral("A palavra chave de email é demasiado longa."));
            params.insert(c, encrypted);
        } else if (copied) {
            params.insert(c, stored);
        } else {
            return;
        }
        sets << c + QStringLiteral(" = :") + c;
    };
    password(MailServer::Smtp, record.m_newSmtp, record.m_smtpCopied, record.m_storedSmtp);
    password(MailServer::Pop, record.m_newPop, false, record.m_storedPop);
    if (!sets.isEmpty()) {
        Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
        TransactionScope scope(tr);
        // The key has a parameter name of its own, so it cannot collide with one named after a
        // column.
        Query q(tr, QStringLiteral("UPDATE USERS SET %1 WHERE USER_ID = :KEY_USER_ID").arg(sets.join(", ")));
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.setParam(QStringLiteral("KEY_USER_ID"), record.id());
        q.execute();
        // No row matched, so the user was deleted since the record was read. Throwing here skips
        // the commit.
        if (q.rowsAffected() == 0)
            throw DbError(ErrorKind::Other, QStringLiteral("Este registo já não existe!"));
        scope.commit();
    }
    const int id = record.id();
    // Reading again makes the saved values the new original, so a second Post does not write the
    // same changes, and clears the typed passwords and the copy mark.
    record = Read(id);
    // Rights changed on one's own row take effect in the running session without a new login.
    if (id == m_dm.UserID && record.isValid()) {
        m_dm.UserAcessoTotal = asBool(record.value(QStringLiteral("ACESSO_TOTAL")));
        m_dm.PODE_MUDAR_PASSWORD = asBool(record.value(QStringLiteral("PODE_MUDAR_PASSWORD")));
    }
}

// --- companies ------------------------------------------------------------------------

QVector<TUsersAdmin::Company> TUsersAdmin::Companies(int userId) {
    QVector<Company> out;
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    Query q(tr, CoreSql("UsersAdmin.SelectUserEmpresas"));
    q.setParam(QStringLiteral("USER_ID"), userId);
    q.execute();
    while (q.next()) out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

// False when the company is already linked to the user, with nothing written, or when the
// procedure reports a RESULTADO other than 1.
bool TUsersAdmin::AddCompany(int userId, int empresaId) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    Query q(tr, CoreSql("UsersAdmin.SelectUserEmpresas2"));
    q.setParam(QStringLiteral("U"), userId);
    q.setParam(QStringLiteral("E"), empresaId);
    q.execute();
    if (q.next()) return false;
    q.close();
    StoredProc sp(tr, QStringLiteral("USER_EMPRESAS_IU"));
    sp.setParam(QStringLiteral("USER_ID"), userId);
    sp.setParam(QStringLiteral("EMPRESA_ID"), empresaId);
    sp.execute();
    const bool done = sp.output(QStringLiteral("RESULTADO")).toInt() == 1;
    scope.commit();
    return done;
}

// Removing a link that does not exist is no error: the number of deleted rows is not looked at.
void TUsersAdmin::RemoveCompany(int userId, int empresaId) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    Query q(tr, CoreSql("UsersAdmin.DeleteUserEmpresas"));
    q.setParam(QStringLiteral("U"), userId);
    q.setParam(QStringLiteral("E"), empresaId);
    q.execute();
    scope.commit();
}

// --- rights ---------------------------------------------------------------------------

void TUsersAdmin::LoadAcessos(TAcessosTree& tree, int userId) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    tree.Load(tr, userId);
}

// The tree does the writing; the single transaction around it means the rights are committed
// together or not at all.
void TUsersAdmin::SaveAcessos(const TAcessosTree& tree, int userId) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    tree.Save(tr, userId);
    scope.commit();
}

// --- group settings -------------------------------------------------------------------

void TUsersAdmin::CopyGroupDefs(Transaction& tr, int grupoId, int userId) {
    Query group(tr, CoreSql("UsersAdmin.SelectUsers6"));
    group.setParam(QStringLiteral("ID"), grupoId);
    group.execute();
    if (!group.next()) return;
    // What makes the user a separate row: id, group, name and login password. The mail password
    // columns are not in this set; if the query returns them, their encrypted text can be copied
    // as it is, because one key serves all rows.
    static const QSet<QString> kept{kUserId, kGrupo, kNome, kChave};
    QStringList sets;
    QVariantMap params;
    for (int i = 0; i < group.columnCount(); ++i) {
        const QString c = group.column(i).name.toUpper();
        if (kept.contains(c) || !isPlainIdentifier(c)) continue;
        sets << c + QStringLiteral(" = :") + c;
        params.insert(c, group.value(i));
    }
    group.close();
    Query upd(tr, QStringLiteral("UPDATE USERS SET %1 WHERE USER_ID = :KEY_USER_ID").arg(sets.join(", ")));
    for (auto it = params.cbegin(); it != params.cend(); ++it) upd.setParam(it.key(), it.value());
    upd.setParam(QStringLiteral("KEY_USER_ID"), userId);
    upd.execute();
}

// Access rights and companies are copied by stored procedures, the columns of USERS by
// CopyGroupDefs. Nothing is committed here; SaveIdentity and ImportGroupDefs do that once all
// three have succeeded.
void TUsersAdmin::copyGroup(Transaction& tr, int grupoId, int userId) {
    callCopy(tr, QStringLiteral("COPY_USER_ACESSOS"), grupoId, userId);
    callCopy(tr, QStringLiteral("COPY_USER_EMPRESAS"), grupoId, userId);
    CopyGroupDefs(tr, grupoId, userId);
}

bool TUsersAdmin::ImportGroupDefs(int userId) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    const std::optional<Entry> user = find(tr, userId);
    // A group has no group to import from, so it is refused like an id that does not exist.
    if (!user || user->isGroup()) return false;
    copyGroup(tr, user->grupo, userId);
    scope.commit();
    if (userId == m_dm.UserID) {
        // Read opens a transaction of its own, so it has to come after the commit to see the
        // imported values.
        const TUserRecord r = Read(userId);
        m_dm.UserAcessoTotal = asBool(r.value(QStringLiteral("ACESSO_TOTAL")));
        m_dm.PODE_MUDAR_PASSWORD = asBool(r.value(QStringLiteral("PODE_MUDAR_PASSWORD")));
    }
    return true;
}

// --- deleting -------------------------------------------------------------------------

TUsersAdmin::Refusal TUsersAdmin::checkDeleteGroup(Transaction& tr, int id) {
    const std::optional<Entry> e = find(tr, id);
    if (!e) return Refusal::NotFound;
    if (!e->isGroup()) return Refusal::WrongKind;
    Query q(tr, CoreSql("UsersAdmin.SelectUsers7"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    return q.next() ? Refusal::HasUsers : Refusal::None;
}

TUsersAdmin::Refusal TUsersAdmin::checkDeleteUser(Transaction& tr, int id) {
    const std::optional<Entry> e = find(tr, id);
    if (!e) return Refusal::NotFound;
    if (e->isGroup()) return Refusal::WrongKind;
    // The logged-in user cannot delete their own row, as the session still works with it.
    return id == m_dm.UserID ? Refusal::CurrentUser : Refusal::None;
}

// For asking beforehand, for example to explain a refusal. The answer may be out of date by the
// time of the deletion, so DeleteGroup checks again itself.
TUsersAdmin::Refusal TUsersAdmin::CheckDeleteGroup(int id) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    return checkDeleteGroup(tr, id);
}

TUsersAdmin::Refusal TUsersAdmin::CheckDeleteUser(int id) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    return checkDeleteUser(tr, id);
}

bool TUsersAdmin::DeleteGroup(int id) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    // Checked in the same transaction that deletes. A refusal leaves before the commit and is
    // reported just as false; the reason comes from CheckDeleteGroup.
    if (checkDeleteGroup(tr, id) != Refusal::None) return false;
    Query q(tr, CoreSql("UsersAdmin.DeleteUsers"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    scope.commit();
    return true;
}

bool TUsersAdmin::DeleteUser(int id) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    TransactionScope scope(tr);
    // The same pattern as in DeleteGroup: a group's id, an unknown id or the current user's own id
    // ends here with nothing deleted.
    if (checkDeleteUser(tr, id) != Refusal::None) return false;
    Query q(tr, CoreSql("UsersAdmin.DeleteUsers2"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    scope.commit();
    return true;
}
