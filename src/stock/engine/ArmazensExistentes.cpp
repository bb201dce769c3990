/*
 * Checks warehouse numbers against a set of ids held in memory and words the refusals. Existe
 * loads the set through Ler on first use and reloads it on each miss.
 */
#include "stock/engine/ArmazensExistentes.h"

#include "platform/db/Db.h"
#include "stock/StockSql.h"

using namespace kv;

void TArmazensExistentes::Ler() {
    QSet<int> ids;
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    db::Query q(tr, StockSql("Armazens.Existentes"));
    q.execute();
    while (q.next()) ids.insert(q.value(0).toInt());
    tr.commit();
    // Replaced only after the commit: if a step above throws, the previous set and m_lidos stay as
    // they were.
    m_ids = std::move(ids);
    m_lidos = true;
}

bool TArmazensExistentes::Existe(const QVariant& armazem) {
    if (armazem.isNull() || !armazem.isValid()) return false;
    bool numero = false;
    const int id = armazem.toInt(&numero);
    if (!numero || id <= 0) return false;
    if (!m_lidos) Ler();
    if (m_ids.contains(id)) return true;
    Ler();
    return m_ids.contains(id);
}

QString TextoArmazemInexistente(const QVariant& armazem) {
    return QString::fromUtf8("O armazém %1 não existe!").arg(armazem.toString().trimmed());
}

QString TextoArmazemDestinoIgual() {
    return QString::fromUtf8("O armazém de destino tem de ser diferente do de origem.");
}
