/*
 * Posts a settlement into its entity's current account or its bank account. Both postings go the
 * same way: check the user's right, read the settlement's state again by its document key, test
 * that state, then run the posting through Executar. The read ends its own transaction before the
 * posting's begins, so another user may post in between; the number the posting function returns
 * then tells Lancado from JaLancado.
 */
#include "analyses/settlements/engine/LancamentosLiquidacoes.h"

#include "analyses/AnalysesSql.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/LancarLiquidacao.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/UnitOfWork.h"

using namespace kv;

namespace {

// Runs a posting in a writing unit of work of its own (repeated on lock conflicts),
// committed; a failure is rolled back and shown, also when the same kind of failure was
// shown just before.
TResultadoLancamento Executar(TMyDM& dm, const std::function<int(db::Transaction&)>& lancar) {
    // Set from inside the lambda: a repeated attempt overwrites it, so the last run's answer is
    // the one that counts.
    int resultado = 0;
    try {
        db::runWithRetry(dm.WorkDatabase(), [&](db::Transaction& tr) { resultado = lancar(tr); });
    } catch (const db::DbError& e) {
        dm.ClearFIBError();
        dm.RecordFIBError(e);
        return TResultadoLancamento::Falhou;
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8(e.what()));
        return TResultadoLancamento::Falhou;
    }
    return resultado == 1 ? TResultadoLancamento::Lancado : TResultadoLancamento::JaLancado;
}

// The settlement as it is now; a failure to read it is shown and answers none.
bool Ler(TMyDM& dm, TTipoEntidade lado, const TDocItem& chave, TEstadoLiquidacao& estado) {
    try {
        estado = LerEstadoLiquidacao(dm.WorkDatabase(), lado, chave);
        return estado.existe;
    } catch (const db::DbError& e) {
        dm.ClearFIBError();
        dm.RecordFIBError(e);
        return false;
    }
}

} // namespace

TEstadoLiquidacao LerEstadoLiquidacao(db::Database& base, TTipoEntidade lado, const TDocItem& chave) {
    TEstadoLiquidacao e;
    db::Transaction tr(base, db::TransactionOptions::reading());
    // Both statements must return the same seven columns in the same order, as they are read by
    // position below.
    db::Query q(tr, AnalysesSql(lado == teFornecedor ? "AnaliseLiquidacoes.EstadoFor"
                                                     : "AnaliseLiquidacoes.EstadoCli"));
    q.setParam(QStringLiteral("TIPO_DOC"), chave.Tipo);
    q.setParam(QStringLiteral("SERIE"), chave.Serie);
    q.setParam(QStringLiteral("ANO"), chave.Ano);
    q.setParam(QStringLiteral("NUMERO"), chave.Numero);
    q.execute();
    if (q.next()) {
        e.existe = true;
        // toInt would turn a null state into 0; -1 keeps it apart, and it fails the callers' test
        // for 1.
        e.estado = q.value(0).isNull() ? -1 : q.value(0).toInt();
        e.ccOk = q.value(1).toInt() != 0;
        e.cbOk = q.value(2).toInt() != 0;
        // Trimmed so that a key of blanks counts as no bank account.
        e.cbPk = q.value(3).toString().trimmed();
        e.data = q.value(4).toDate();
        e.moeda = q.value(5).toString().trimmed();
        e.tipoCC = q.value(6);
    }
    q.close();
    tr.commit();
    return e;
}

int DireitoDeLancamento(TTipoEntidade lado) {
    return lado == teFornecedor ? 60500 : 60400;
}

TResultadoLancamento LancarLiquidacaoNaContaCorrente(TMyDM& dm, TTipoEntidade lado, const TDocItem& chave,
                                                     const std::function<int(QDate&)>& perguntarData) {
    if (!TUserAcessos(dm).Altera(DireitoDeLancamento(lado))) return TResultadoLancamento::Nada;
    TEstadoLiquidacao e;
    // A failed read, already shown by Ler, ends here as Nada and not as Falhou.
    if (!Ler(dm, lado, chave, e)) return TResultadoLancamento::Nada;
    // Null is tested first because its toInt is 0, which lies inside the accepted range: types 0,
    // 1 and 2 pass, -1 and 3 do not.
    const bool movimenta = !e.tipoCC.isNull() && e.tipoCC.toInt() >= 0 && e.tipoCC.toInt() <= 2;
    if (e.ccOk || e.estado != 1 || !movimenta) return TResultadoLancamento::Nada;
    QDate data = QDate::currentDate();
    if (perguntarData) {
        const int opcao = perguntarData(data);
        if (opcao < 0) return TResultadoLancamento::Cancelado;
        // Option 1 replaces whatever the callback left in data; options such as 0 keep it.
        if (opcao == 1) data = e.data;
    }
    return Executar(dm, [&](db::Transaction& tr) { return LancarLiquidacaoEmCC(tr, lado, chave, data); });
}

TResultadoLancamento LancarLiquidacaoNaContaBancaria(TMyDM& dm, TTipoEntidade lado, const TDocItem& chave) {
    if (!TUserAcessos(dm).Altera(DireitoDeLancamento(lado))) return TResultadoLancamento::Nada;
    TEstadoLiquidacao e;
    if (!Ler(dm, lado, chave, e)) return TResultadoLancamento::Nada;
    if (e.cbOk || e.cbPk.isEmpty() || e.estado != 1) return TResultadoLancamento::Nada;
    QString erro;
    // Found before the unit of work starts, so a missing rate leaves nothing to roll back. An
    // empty optional is the failure; a value, even a null one, goes on to the posting.
    const std::optional<QVariant> cambio =
        CambioDaContaLiquidacao(dm, dm.WorkDatabase(), e.cbPk, e.moeda, e.data, erro);
    if (!cambio) {
        ReportError(erro);
        return TResultadoLancamento::Falhou;
    }
    return Executar(dm,
                    [&](db::Transaction& tr) { return LancarLiquidacaoEmBancos(tr, lado, chave, *cambio); });
}
