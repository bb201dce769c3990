/*
 * Asks the database whether other records still refer to a row, and turns the answer into a text
 * for the user. One statement lists the table's key fields, a second runs for each key with the
 * row's value, and the first text found ends the search. The throwing variant warns with that text
 * and stops the caller by exception.
 */
#include "core/common/engine/Referencias.h"

#include "core/CoreSql.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>

namespace kv {

QString RecusaEliminar(db::Database& base, const QString& table, const DataSet& ds) {
    if (table.trimmed().isEmpty() || !ds.active() || ds.isEmpty()) return {};
    const QString tabela = table.trimmed().toUpper();
    db::Transaction tr(base, db::TransactionOptions::reading());
    QStringList chaves;
    {
        db::Query q(tr, CoreSql("Referencias.Chaves"));
        q.setParam(QStringLiteral("TABELA"), tabela);
        q.execute();
        while (q.next()) chaves << q.value(0).toString().trimmed();
    }
    QString mensagem;
    for (const QString& chave : std::as_const(chaves)) {
        // A key the data set does not carry cannot be checked from this row, so it is passed over.
        if (!ds.findField(chave)) continue;
        const QVariant valor = ds.value(chave);
        // A row without a value in this key has nothing to be looked up by.
        if (valor.isNull() || valor.toString().isEmpty()) continue;
        db::Query q(tr, CoreSql("Referencias.Registo"));
        q.setParam(QStringLiteral("TABELA"), tabela);
        q.setParam(QStringLiteral("CHAVE"), chave);
        q.setParam(QStringLiteral("VALOR"), valor.toString());
        q.execute();
        if (q.next() && !q.value(0).isNull()) {
            mensagem = q.value(0).toString();
            break;
        }
    }
    tr.commit();
    return mensagem;
}

void RecusarSeReferido(db::Database& base, const QString& table, const DataSet& ds) {
    const QString recusa = RecusaEliminar(base, table, ds);
    if (recusa.isEmpty()) return;
    ReportWarning(recusa);
    throw Abort();
}

} // namespace kv
