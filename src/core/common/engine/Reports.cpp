/*
 * Reads and adds report file names in the general database through named statements with bound
 * values. The overloads without a database take it, and for reading also the user, from the
 * current data module, then hand over to the full ones.
 */
#include "core/common/engine/Reports.h"

#include "core/CoreSql.h"

#include "core/session/engine/MainModule.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using namespace kv::db;

void LoadReportList(kv::db::Database& general, int userId, QStringList& list, int tipo, bool clear) {
    // With clear false the names found are added after those already in the list.
    if (clear) list.clear();
    Transaction tr(general, TransactionOptions::reading());
    Query q(tr, CoreSql("Reports.SelectReports"));
    q.setParam(QStringLiteral("TIPO"), tipo);
    q.setParam(QStringLiteral("USER_ID"), userId);
    q.execute();
    while (q.next()) list << q.value(0).toString();
}

void LoadReportList(QStringList& list, int tipo, bool clear) {
    TMyDM* dm = CurrentDataModule();
    // Without a data module the list is left as it was, even when clear is true.
    if (!dm) return;
    LoadReportList(dm->MainDatabase(), dm->UserID, list, tipo, clear);
}

void RegisterReportFile(kv::db::Database& general, int tipo, const QString& ficheiro) {
    Transaction tr(general, TransactionOptions::writing());
    Query q(tr, CoreSql("Reports.InsertReports"));
    q.setParam(QStringLiteral("TIPO"), tipo);
    q.setParam(QStringLiteral("FICHEIRO"), ficheiro);
    q.execute();
    // The new row is committed here, so it does not depend on a transaction of the caller.
    tr.commit();
}

void RegisterReportFile(int tipo, const QString& ficheiro) {
    TMyDM* dm = CurrentDataModule();
    if (!dm) return;
    RegisterReportFile(dm->MainDatabase(), tipo, ficheiro);
}
