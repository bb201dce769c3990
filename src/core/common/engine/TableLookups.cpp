/*
 * Keeps the definitions of look-up lists and copies the rows of each into the look-up registry
 * under its upper-cased name. Defining a list, reloading it and reporting a changed table all end
 * in read, which hands the registry a list only once the select has been read to its end.
 */
#include "core/common/engine/TableLookups.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace kv {

TTableLookups::TTableLookups(TMyDM& dm) : QObject(&dm), m_dm(dm) {
    setObjectName(QStringLiteral("TableLookups"));
}

TTableLookups& TTableLookups::Of(TMyDM& dm) {
    // The object name set by the constructor is what finds the instance again; without it every
    // call would make another one.
    if (auto* found =
            dm.findChild<TTableLookups*>(QStringLiteral("TableLookups"), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TTableLookups(dm);
}

void TTableLookups::Define(const QString& name, const QString& table, const QString& sql, const QString& key,
                           const QString& text) {
    const Definicao d{name.toUpper(), table.toUpper(), sql, key, text};
    auto it =
        std::find_if(m_defs.begin(), m_defs.end(), [&](const Definicao& x) { return x.name == d.name; });
    if (it == m_defs.end())
        m_defs.append(d);
    else
        *it = d;
    // The definition stays even when this read fails, so a later Reload or TableChanged can still
    // fill the list.
    read(d);
}

bool TTableLookups::IsDefined(const QString& name) const {
    return std::any_of(m_defs.begin(), m_defs.end(),
                       [&](const Definicao& d) { return d.name == name.toUpper(); });
}

bool TTableLookups::Reload(const QString& name) {
    for (const Definicao& d : m_defs)
        if (d.name == name.toUpper()) return read(d);
    return false;
}

void TTableLookups::TableChanged(const QString& table) {
    for (const Definicao& d : m_defs)
        if (d.table == table.toUpper()) read(d);
}

bool TTableLookups::read(const Definicao& d) {
    LookupList list;
    try {
        // Its own short transaction: what another window just committed is seen.
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        db::Query q(tr, d.sql);
        q.execute();
        while (q.next()) list.add(q.value(d.key), q.value(d.text).toString());
        tr.commit();
    } catch (const db::DbError& e) {
        ReportError(db::userMessage(e));
        // Leaves before the registry is touched, so a failed read does not replace the list with a
        // partial one.
        return false;
    }
    LookupRegistry::instance().set(d.name, list);
    return true;
}

} // namespace kv
