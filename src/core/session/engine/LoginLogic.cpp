#include "core/session/engine/LoginLogic.h"

#include "core/CoreSql.h"
#include "core/session/engine/MainModule.h"
#include "core/session/engine/Passwords.h"
#include "platform/data/MyIniFile.h"
#include "platform/db/Db.h"

#include <QDateTime>

using namespace kv;
using namespace kv::db;

// --- logic -----------------------------------------------------------------------------

qint64 TLoginLogic::now() const {
    return nowMs ? nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QVector<TLoginLogic::User> TLoginLogic::LoginList() {
    QVector<User> out;
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
    Query q(tr, CoreSql("LoginDlg.SelectUsers"));
    q.execute();
    while (q.next()) out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

int TLoginLogic::PreselectedUser(const QVector<User>& list) {
    if (list.isEmpty()) return -1;
    const TMyIniFile ini(m_dm.GetMachineIniFile());
    bool ok = false;
    const int last = ini.ReadString(QStringLiteral("0"), QStringLiteral("LastUser")).toInt(&ok);
    if (ok)
        for (const User& u : list)
            if (u.id == last) return last;
    return list.front().id;
}

void TLoginLogic::RememberUser(int userId) {
    if (userId < 0) return;
    TMyIniFile ini(m_dm.GetMachineIniFile());
    ini.WriteString(QStringLiteral("0"), QStringLiteral("LastUser"), QString::number(userId));
    ini.UpdateFile();
}

int TLoginLogic::SecondsToWait() const {
    const qint64 left = m_blockedUntil - now();
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

TLoginLogic::Result TLoginLogic::TryLogin(int userId, const QString& password) {
    if (SecondsToWait() > 0) return Result::MustWait;
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    Query q(tr, CoreSql("LoginDlg.SelectUsers2"));
    q.setParam(QStringLiteral("ID"), userId);
    q.execute();
    if (!q.next()) return Result::NoUser;
    const QString stored = q.value(2).toString();
    if (PasswordMissing(stored)) return Result::NoPassword;
    const PasswordCheck check = CheckPassword(password, stored);
    if (check == PasswordCheck::Wrong) {
        ++m_failures;
        m_blockedUntil = now() + 1000LL * LoginDelaySeconds(m_failures);
        return Result::WrongPassword;
    }
    m_failures = 0;
    m_dm.UserID = q.value(0).toInt();
    m_dm.SetUserName(q.value(1).toString());
    m_dm.UserAcessoTotal = q.value(3).toInt() != 0;
    m_dm.PODE_MUDAR_PASSWORD = q.value(4).toInt() != 0;
    q.close();
    if (check == PasswordCheck::RightLegacy) {
        // The old form can be turned back into the password: it is replaced at once.
        Query upd(tr, CoreSql("LoginDlg.UpdateUsers"));
        upd.setParam(QStringLiteral("CHAVE"), HashPassword(password));
        upd.setParam(QStringLiteral("ID"), userId);
        upd.execute();
    }
    tr.commit();
    return Result::Entered;
}

void TLoginLogic::SetPassword(int userId, const QString& password) {
    Transaction tr(m_dm.MainDatabase(), TransactionOptions::writing());
    Query upd(tr, CoreSql("LoginDlg.UpdateUsers2"));
    upd.setParam(QStringLiteral("CHAVE"), HashPassword(password));
    upd.setParam(QStringLiteral("ID"), userId);
    upd.execute();
    tr.commit();
}
