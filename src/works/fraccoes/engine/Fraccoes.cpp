/*
 * Decides how payments look, groups units for the chart and answers two questions from the
 * database, all in free functions that keep no state between calls. The current day is passed in
 * where it matters, so the same input gives the same result. Both chart functions go through
 * Agrupar, which counts the keys and calls back for each one's name and colour. LerPendentes and
 * VerificarCliente each run one named statement in a reading transaction of their own.
 */
#include "works/fraccoes/engine/Fraccoes.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "works/WorksSql.h"

#include <QMap>

#include <functional>

namespace kv {

namespace fraccoes_int {

// Null counts as not ticked; otherwise any number but 0 is a tick.
bool Marcado(const QVariant& v) {
    return !v.isNull() && v.isValid() && v.toInt() != 0;
}

// The categories in the order of their keys, the one without a key first.
QVector<TCategoriaGrafico> Agrupar(const QVector<QVariant>& chaves, const QString& semChave,
                                   const std::function<void(TCategoriaGrafico&)>& completar) {
    QVector<TCategoriaGrafico> out;
    int sem = 0;
    // A QMap is walked in ascending key order, which gives the slices theirs: the keys 3, null, 1,
    // 3 come out as null (1 unit), 1 (1 unit), 3 (2 units).
    QMap<qint64, int> contagem;
    for (const QVariant& k : chaves) {
        if (k.isNull() || !k.isValid())
            ++sem;
        else
            ++contagem[k.toLongLong()];
    }
    // Added only when some unit has no key, and not passed to completar, so it keeps semChave as
    // its text and has no colour.
    if (sem > 0) out.append({.chave = QVariant(), .texto = semChave, .unidades = sem, .cor = QVariant()});
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it) {
        // The key's number is the text until completar finds a better one.
        TCategoriaGrafico c{.chave = it.key(), .texto = QString::number(it.key()), .unidades = it.value(),
                            .cor = QVariant()};
        completar(c);
        out.append(c);
    }
    return out;
}

} // namespace fraccoes_int

using namespace fraccoes_int;

TEstiloPagamento EstiloPagamento(const QVariant& data, const QVariant& recebido, const QVariant& realcado,
                                 const QDate& hoje) {
    // Tested first, so a highlighted line stays so even when it is also overdue.
    if (Marcado(realcado)) return TEstiloPagamento::Realcado;
    if (recebido.isNull() || !recebido.isValid() || data.isNull() || !data.isValid())
        return TEstiloPagamento::Normal;
    // The day itself counts: unreceived and due on the 10th, a line is overdue from the 10th on,
    // but still Normal on the 9th.
    if (recebido.toInt() == 0 && data.toDate() <= hoje) return TEstiloPagamento::Atrasado;
    return TEstiloPagamento::Normal;
}

QVariant DataRecebido(bool recebido, const QDate& hoje) {
    return recebido ? QVariant(hoje) : QVariant();
}

QVector<TPendente> LerPendentes(db::Database& db, const QDate& hoje) {
    QVector<TPendente> out;
    db::Transaction tr(db, db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("Fraccoes.Pendentes"));
    q.setParam(QStringLiteral("HOJE"), hoje);
    q.execute();
    // The columns are read by position, so their order in the statement has to match the fields
    // below.
    while (q.next())
        out.append({.obraId = q.value(0).toLongLong(),
                    .fraccaoId = q.value(1).toLongLong(),
                    .numero = q.value(2).toInt(),
                    .valor = q.value(3).toDouble(),
                    .nomeObra = q.value(4).toString(),
                    .fraccao = q.value(5).toString(),
                    .nomeCliente = q.value(6).toString()});
    q.close();
    tr.commit();
    return out;
}

QVector<TCategoriaGrafico> CategoriasPorEstado(const QVector<QVariant>& estadosDasFraccoes,
                                               const QVector<TEstadoFraccao>& estados) {
    // Each slice its own state's colour (found by the state's id, not by its place).
    return Agrupar(estadosDasFraccoes, QStringLiteral("Sem Estado"), [&](TCategoriaGrafico& c) {
        // A state missing from the list keeps its number as text and no colour: an unknown 7 is
        // shown as "7".
        for (const TEstadoFraccao& e : estados)
            if (e.id == c.chave.toInt()) {
                c.texto = e.designacao;
                c.cor = e.corFundo;
                return;
            }
    });
}

QVector<TCategoriaGrafico> CategoriasPorTipologia(const QVector<QVariant>& tipologiasDasFraccoes,
                                                  const QHash<int, QString>& nomes) {
    return Agrupar(tipologiasDasFraccoes, QStringLiteral("Sem Tipologia"), [&](TCategoriaGrafico& c) {
        // An id without a name falls back to the text already there, its number.
        c.texto = nomes.value(c.chave.toInt(), c.texto);
    });
}

QString VerificarCliente(db::Database& db, const QVariant& clienteId) {
    // No buyer is allowed, and is settled without going to the database.
    if (clienteId.isNull() || !clienteId.isValid() || clienteId.toString().trimmed().isEmpty()) return {};
    const QString erro = QStringLiteral("O campo \"CLIENTE\" deve apontar para um cliente existente!");
    bool numero = false;
    // " 12 " is read as 12, while "12a" is refused here before any query runs.
    const qint64 id = clienteId.toString().trimmed().toLongLong(&numero);
    if (!numero) return erro;
    db::Transaction tr(db, db::TransactionOptions::reading());
    db::Query q(tr, WorksSql("Fraccoes.Cliente"));
    q.setParam(QStringLiteral("ID"), id);
    q.execute();
    const bool existe = q.next();
    q.close();
    tr.commit();
    return existe ? QString() : erro;
}

} // namespace kv
