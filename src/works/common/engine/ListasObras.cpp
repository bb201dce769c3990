/*
 * Reads the cost rubrics and publishes them in the shared look-up registry under fixed names,
 * which the two list functions return to their callers. Each call reads the database again and
 * builds new lists before setting them. RubricaPaiObras gives the tree its levels from the codes
 * alone.
 */
#include "works/common/engine/ListasObras.h"

#include "core/session/engine/MainModule.h"
#include "platform/data/LookupLists.h"
#include "platform/db/Db.h"
#include "works/WorksSql.h"

namespace kv {

QString RubricaPaiObras(const QString& codigo) {
    // The code up to its last dot: "001.00.03" → "001.00" (its last three characters
    // less), and "002.001" → "002" as well.
    const int ponto = codigo.lastIndexOf(QLatin1Char('.'));
    // A code with no dot (-1) or with its only dot in front (0) has no parent.
    return ponto > 0 ? codigo.left(ponto) : QString();
}

QString ListaRubricasObras(TMyDM& dm) {
    LookupList lista, nomes;
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("ListasObras.Rubricas"));
    q.execute();
    while (q.next()) {
        // Column 0 is the code and key, 1 the text shown after it, 2 the full name kept in the
        // second list.
        lista.add(q.value(0), q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
        nomes.add(q.value(0), q.value(2).toString());
    }
    q.close();
    tr.commit();
    LookupRegistry::instance().set(QStringLiteral("OBRAS_RUBRICAS_NOMES"), nomes);
    LookupRegistry::instance().set(QStringLiteral("OBRAS_RUBRICAS"), lista);
    return QStringLiteral("OBRAS_RUBRICAS");
}

QString ListaRubricasEquipamentos(TMyDM& dm) {
    LookupList lista;
    db::Transaction tr(dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("ListasObras.RubricasEquipamentos"));
    q.execute();
    while (q.next()) lista.add(q.value(0), q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString());
    q.close();
    tr.commit();
    LookupRegistry::instance().set(QStringLiteral("EQUIPAMENTOS_RUBRICAS"), lista);
    return QStringLiteral("EQUIPAMENTOS_RUBRICAS");
}

} // namespace kv
