#include "invoicing/engine/CabecalhoDoc.h"

#include "invoicing/engine/CamposLinha.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/DataSet.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using kv::camposlinha::Num;
using kv::camposlinha::Set;
using kv::camposlinha::Txt;

QString AplicarEntidadeAoCabecalho(kv::DataSet& master, const kv::DataSet& entidade,
                                   const kv::DataSet* cfgGeral) {
    const double retencao = Num(&entidade, "RETENCAO");
    if (retencao > 0) {
        Set(&master, "IRS_TAXA", retencao);
        Set(&master, "IRS_DEDUZIR", 1);
    }
    QString moeda = Txt(&entidade, "MOEDA_ID");
    if (moeda.isEmpty() && cfgGeral) moeda = Txt(cfgGeral, "MOEDA_ID");
    if (moeda.isEmpty()) moeda = QStringLiteral("EUR");
    Set(&master, "MOEDA_ID", moeda);
    return moeda;
}

QVariant DescontoFinanceiroDaCondicao(kv::db::Database& db, const QVariant& condicao, bool clientes) {
    if (condicao.isNull()) return {};
    kv::db::Transaction tr(db, kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, InvoicingSql("DocFact.CondicaoPagamento"));
    q.setParam(QStringLiteral("ID"), condicao);
    q.execute();
    QVariant desconto;
    if (q.next())
        desconto = q.value(clientes ? QStringLiteral("DESCONTO_VENDA") : QStringLiteral("DESCONTO_COMPRA"));
    tr.commit();
    return desconto;
}
