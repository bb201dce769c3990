/*
 * Creates budget versions by copying stored rows and awards or launches them through stored
 * procedures. Each writing operation runs its steps inside one runWithRetry call, so they stand or
 * fall together, and passes its result out through a variable of the caller. The functions share
 * the version key, bound by Chave for queries and by Procedimento for procedures, which use
 * different parameter names.
 */
#include "budgets/engine/OrcVersoes.h"

#include "budgets/BudgetsSql.h"
#include "platform/db/Db.h"
#include "platform/db/StoredProc.h"
#include "platform/db/UnitOfWork.h"

using namespace kv;

// Only the first character counts, after trimming and upper-casing: "b " gives "C", "0" sorts
// below "A" and gives "A", and "Z" gives an empty string, which callers must take as the limit.
QString ProximaVersao(const QString& maior) {
    const QString m = maior.trimmed().toUpper();
    if (m.isEmpty()) return QStringLiteral("A");
    const QChar c = m.at(0);
    if (c < QLatin1Char('A')) return QStringLiteral("A");
    if (c >= QLatin1Char('Z')) return {};
    return QString(QChar(c.unicode() + 1));
}

namespace orc_versoes_int {

// Without comVersao the key covers the whole budget, as the search for its highest version needs.
void Chave(db::Query& q, const TChaveVersao& v, bool comVersao) {
    q.setParam(QStringLiteral("TIPO_DOC"), v.tipo);
    q.setParam(QStringLiteral("SERIE"), v.serie);
    q.setParam(QStringLiteral("ANO"), v.ano);
    q.setParam(QStringLiteral("NUMERO"), v.numero);
    if (comVersao) q.setParam(QStringLiteral("VERSAO"), v.versao);
}

// Thrown to leave the unit of work when the letters run out; as it is not a DbError,
// CriarNovaVersao can tell the limit from a database failure.
struct LimiteAtingido {};

} // namespace orc_versoes_int

using namespace orc_versoes_int;

TNovaVersao CriarNovaVersao(db::Database& base, const TChaveVersao& origem, const QString& operador,
                            const QDate& hoje, const QDateTime& agora) {
    TNovaVersao r;
    try {
        db::runWithRetry(base, [&](db::Transaction& tr) {
            db::Query maior(tr, BudgetsSql("OrcVersoes.MaiorVersao"));
            Chave(maior, origem, false);
            maior.execute();
            QString nova = ProximaVersao(maior.next() ? maior.value(0).toString() : QString());
            maior.close();
            // The unique key refuses a letter another user took meanwhile: the next one.
            for (;;) {
                // This also ends the loop: each refusal moves one letter on, and after "Z"
                // ProximaVersao returns an empty string.
                if (nova.isEmpty()) throw LimiteAtingido{};
                db::Query mestre(tr, BudgetsSql("OrcVersoes.CopiarMestre"));
                Chave(mestre, origem, true);
                mestre.setParam(QStringLiteral("NOVA"), nova);
                mestre.setParam(QStringLiteral("HOJE"), hoje);
                mestre.setParam(QStringLiteral("AGORA"), agora);
                mestre.setParam(QStringLiteral("OPERADOR"), operador);
                try {
                    mestre.execute();
                    break;
                } catch (const db::DbError& e) {
                    // Only a taken key leads to another letter; any other database error leaves
                    // the unit and is reported as Falhou.
                    if (e.kind() != db::ErrorKind::UniqueViolation) throw;
                    nova = ProximaVersao(nova);
                }
            }
            // The detail rows are copied after the master because only then is the letter in NOVA
            // settled.
            for (const char* nome :
                 {"OrcVersoes.CopiarLinhas", "OrcVersoes.CopiarCustos", "OrcVersoes.CopiarIvas"}) {
                db::Query q(tr, BudgetsSql(nome));
                Chave(q, origem, true);
                q.setParam(QStringLiteral("NOVA"), nova);
                q.execute();
            }
            r.versao = nova;
        });
        // Reached only once the whole unit has succeeded. The handlers below clear versao because
        // the unit may have set it before failing.
        r.resultado = TNovaVersao::Resultado::Criada;
    } catch (const LimiteAtingido&) {
        r.resultado = TNovaVersao::Resultado::Limite;
        r.versao.clear();
    } catch (const db::DbError& e) {
        r.resultado = TNovaVersao::Resultado::Falhou;
        r.versao.clear();
        r.erro = db::userMessage(e);
    }
    return r;
}

namespace orc_versoes_int {

// Runs inside the caller's transaction, so several calls can share one unit. A null RESULTADO
// reads as 0.
int Procedimento(db::Transaction& tr, const QString& nome, const TChaveVersao& v,
                 const QList<std::pair<QString, QVariant>>& extra = {}) {
    db::StoredProc sp(tr, nome);
    sp.setParam(QStringLiteral("TIPO"), v.tipo);
    sp.setParam(QStringLiteral("NUMERO"), v.numero);
    sp.setParam(QStringLiteral("ANO"), v.ano);
    sp.setParam(QStringLiteral("SERIE"), v.serie);
    sp.setParam(QStringLiteral("VERSAO"), v.versao);
    for (const auto& [p, valor] : extra) sp.setParam(p, valor);
    sp.execute();
    return sp.output(QStringLiteral("RESULTADO")).toInt();
}

} // namespace orc_versoes_int

int AdjudicarOrcamento(db::Database& base, const TChaveVersao& v, const QDate& data,
                       const QString& utilizador, bool lancar) {
    int r = 0;
    db::runWithRetry(base, [&](db::Transaction& tr) {
        r = Procedimento(tr, QStringLiteral("ADJUDICAR_ORCAMENTO"), v,
                         {{QStringLiteral("DATA"), data}, {QStringLiteral("USERNAME"), utilizador}});
        // The answer stays the award's; the launch's own RESULTADO is not passed on. An exception
        // in the launch takes the award back with it, since both share the transaction.
        if (lancar && (r == 1 || r == 2)) Procedimento(tr, QStringLiteral("SAVE_ORCAMENTO_EM_OBRA"), v);
    });
    return r;
}

// Reads in a transaction of its own, so the answer may be out of date by the time an award is
// made.
QString OutraVersaoAdjudicada(db::Database& base, const TChaveVersao& v) {
    db::Transaction tr(base, db::TransactionOptions::reading());
    db::Query q(tr, BudgetsSql("OrcVersoes.OutraAdjudicada"));
    Chave(q, v, true);
    q.execute();
    const QString versao = q.next() ? q.value(0).toString().trimmed() : QString();
    q.close();
    tr.commit();
    return versao;
}

int LancarOrcamentoEmObra(db::Database& base, const TChaveVersao& v) {
    int r = 0;
    db::runWithRetry(base, [&](db::Transaction& tr) {
        r = Procedimento(tr, QStringLiteral("SAVE_ORCAMENTO_EM_OBRA"), v);
    });
    return r;
}
