/*
 * Runs each select on the one query the object owns, bound to the read transaction, and passes it
 * to a callback that takes the rows before the query is closed. The callback must not run another
 * select through the same object, as that would close the query it is reading.
 */
#include "masterdata/entities/engine/DataLayerBase.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using namespace kv::db;

TDataBase::TDataBase(Database& ADatabase, Transaction& AReadTransaction, Transaction& AWriteTransaction)
    : fDatabase(ADatabase), fReadTransaction(AReadTransaction), fWriteTransaction(AWriteTransaction),
      fSelectQuery(std::make_unique<Query>(AReadTransaction)) {}

TDataBase::~TDataBase() {
    fSelectQuery->close();
}

void TDataBase::RunSelect(const QString& sql, const QVariantMap& params,
                          const std::function<void(Query&)>& read) {
    Query& q = *fSelectQuery;
    q.close();
    // Declared before the transaction is started, so a failure there or in a later step still
    // closes the query.
    struct Closer {
        Query& q;
        ~Closer() { q.close(); }
    } closer{q};
    fReadTransaction.ensureStarted();
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it) q.setParam(it.key(), it.value());
    q.execute();
    read(q);
}

QString TDataBase::SelectFirstText(const QString& sql, const QVariantMap& params) {
    QString text;
    RunSelect(sql, params, [&](Query& q) {
        if (q.next() && !q.isNull(0)) text = q.value(0).toString();
    });
    return text;
}
