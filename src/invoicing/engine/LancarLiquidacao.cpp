/*
 * Runs the stored procedures that post a settlement into the current account or the bank, and
 * finds the exchange rate the bank posting may need. Both postings work in the caller's
 * transaction and neither commits, so their effect stands or falls with the caller's unit.
 * CambioDaContaLiquidacao is meant to be asked first, its value then passed on as `cambioConta`.
 */
#include "invoicing/engine/LancarLiquidacao.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/InvoicingSql.h"
#include "platform/db/Db.h"
#include "platform/db/DbError.h"

#include <QDebug>

using namespace kv;

namespace {

template <typename Q> void Chave(Q& q, const TDocItem& d) {
    q.setParam(QStringLiteral("TIPO_DOC"), d.Tipo);
    q.setParam(QStringLiteral("SERIE"), d.Serie);
    q.setParam(QStringLiteral("ANO"), d.Ano);
    q.setParam(QStringLiteral("NUMERO"), d.Numero);
}

} // namespace

int LancarLiquidacaoEmCC(db::Transaction& tr, TTipoEntidade lado, const TDocItem& chave, const QDate& data) {
    db::StoredProc sp(tr, lado == teFornecedor ? QStringLiteral("SAVE_PAGAMENTO_EM_CC_FOR")
                                               : QStringLiteral("SAVE_RECEBIMENTO_EM_CC_CLI"));
    Chave(sp, chave);
    // The null carries the date type, so the parameter stays a date even without a value.
    sp.setParam(QStringLiteral("ADATA"),
                data.isValid() ? QVariant(data) : QVariant(QMetaType(QMetaType::QDate)));
    sp.execute();
    return sp.output(QStringLiteral("RESULTADO")).toInt();
}

int LancarLiquidacaoEmBancos(db::Transaction& tr, TTipoEntidade lado, const TDocItem& chave,
                             const QVariant& cambioConta) {
    db::StoredProc sp(tr, lado == teFornecedor ? QStringLiteral("SAVE_PAGAMENTO_EM_BANCOS")
                                               : QStringLiteral("SAVE_RECEBIMENTO_EM_BANCOS"));
    Chave(sp, chave);
    sp.setParam(QStringLiteral("CAMBIO_CONTA"), cambioConta);
    sp.execute();
    return sp.output(QStringLiteral("RESULTADO")).toInt();
}

std::optional<QVariant> CambioDaContaLiquidacao(TMyDM& dm, db::Database& base, const QString& pk,
                                                const QString& moeda, const QDate& data, QString& erro) {
    // A filled optional holding this null means "no rate needed"; an empty optional means failure.
    // Callers must test the optional first, then the value inside it.
    const QVariant nenhum(QMetaType(QMetaType::Double));
    if (pk.trimmed().isEmpty()) return nenhum;
    QString moedaConta, moedaBase;
    try {
        db::Transaction tr(base, db::TransactionOptions::reading());
        db::Query q(tr, InvoicingSql("Liquidacoes.MoedaDaConta"));
        q.setParam(QStringLiteral("PK"), pk.trimmed());
        q.execute();
        // An account that does not exist is the posting's to refuse.
        if (!q.next()) return nenhum;
        moedaConta = q.value(0).toString().trimmed();
        moedaBase = q.value(1).toString().trimmed();
        q.close();
        tr.commit();
    } catch (const db::DbError& e) {
        qWarning().noquote() << e.message();
        erro = db::userMessage(e);
        return std::nullopt;
    }
    // With an account in USD, a settlement in GBP and EUR as base, the USD rate is looked up; if
    // the settlement were in USD, the null would be returned.
    if (!ContaPrecisaDeCambio(moedaConta, moeda, moedaBase)) return nenhum;
    const std::optional<double> taxa = dm.GetCambio(moedaConta, data);
    // A rate of zero or less counts as no rate at all, so it never reaches the posting.
    if (!taxa || *taxa <= 0) {
        erro = SemCambioDaMoeda(moedaConta, data);
        return std::nullopt;
    }
    return QVariant(*taxa);
}
