/*
 * Answers whether the current user may do one kind of operation under a menu id, from the data
 * module's full-access flag or else from one column of the user's USER_ACESSOS row. One shared
 * checker serves the current data module.
 */
#include "core/rights/engine/Acessos.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/Messages.h"

#include <memory>

using namespace kv::db;

bool TUserAcessos::Check(int contextId, bool silent, int kind) {
    if (m_dm.UserAcessoTotal) return true;
    // In the order of Kind, whose value is the index: kElimina = 2 reads ELIMINA.
    static const char* const columns[] = {"ACEDE", "CRIA", "ELIMINA", "ALTERA", "IMPRIME", "EXPORTA"};
    bool allowed = false;
    try {
        // A kind outside 0 to 5 reads nothing and is refused.
        if (kind >= 0 && kind <= 5) {
            ++m_reads;
            Transaction tr(m_dm.MainDatabase(), TransactionOptions::reading());
            Query q(
                tr,
                QStringLiteral(
                    "SELECT UA.%1 FROM USER_ACESSOS UA WHERE UA.USER_ID = :USER_ID AND UA.MENU_ID = :MENU_ID")
                    .arg(QLatin1String(columns[kind])));
            q.setParam(QStringLiteral("USER_ID"), m_dm.UserID);
            q.setParam(QStringLiteral("MENU_ID"), contextId);
            q.execute();
            // A missing row or a NULL flag refuses.
            allowed = q.next() && !q.value(0).isNull() && q.value(0).toInt() != 0;
        }
    } catch (const DbError&) {
        // A failed read is told like a refusal, then passed on to the caller.
        if (!silent) kv::ReportWarning(QStringLiteral("Opção não autorizada!"));
        throw;
    }
    if (!allowed && !silent) kv::ReportWarning(QStringLiteral("Opção não autorizada!"));
    return allowed;
}

TUserAcessos& UserAcessos() {
    static std::unique_ptr<TUserAcessos> checker;
    static TMyDM* owner = nullptr;
    TMyDM* dm = CurrentDataModule();
    // Another data module gets a new checker, with its count of reads back at 0; references to the
    // old one end here.
    if (!checker || owner != dm) {
        checker = std::make_unique<TUserAcessos>(*dm);
        owner = dm;
    }
    return *checker;
}
