/*
 * Carries values that depend on the chosen entity, payment condition and date into a document's
 * header, and reads the company's names for its user fields. The functions keep no state between
 * calls: results go into the data set or document passed in, or back to the caller. A currency set
 * from the entity is later read from MOEDA_ID by the date step, which looks up its rate.
 */
#include "invoicing/engine/CabecalhoDoc.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/CamposLinha.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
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
    // The first non-empty source wins: an entity without currency in a company set to USD gives
    // USD, and with no configuration passed it gives EUR.
    QString moeda = Txt(&entidade, "MOEDA_ID");
    if (moeda.isEmpty() && cfgGeral) moeda = Txt(cfgGeral, "MOEDA_ID");
    if (moeda.isEmpty()) moeda = QStringLiteral("EUR");
    Set(&master, "MOEDA_ID", moeda);
    return moeda;
}

QVariant DescontoFinanceiroDaCondicao(kv::db::Database& db, const QVariant& condicao, bool clientes) {
    // No condition answers an invalid QVariant without touching the database; a condition that is
    // not found ends with the same value.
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

TCambioDaData AplicarDataAoCabecalho(TDocumento& doc, TMyDM& dm) {
    kv::FibDataSet* m = doc.TblDocMaster();
    // The steps below write to the header, so one that is closed or not being edited is left
    // alone.
    if (!m || !m->active() || !m->isEditing()) return TCambioDaData::Igual;
    doc.UpdateVencimento();
    QDate data = m->value(QStringLiteral("DATA")).toDate();
    // A supplier's document entered on 5 March with an origin date of 28 February takes the rate
    // of 28 February. Not every header has that field, hence the findField test before reading it.
    if (doc.TipoEntidade() != teCliente && m->findField(QStringLiteral("DATA_ORIGEM")) &&
        !m->value(QStringLiteral("DATA_ORIGEM")).isNull())
        data = m->value(QStringLiteral("DATA_ORIGEM")).toDate();
    QString moeda = Txt(m, "MOEDA_ID");
    if (moeda.isEmpty()) moeda = doc.Moeda();
    // The company's own currency is at 1 whatever the rate tables hold.
    const QString base = dm.cfgMOEDA_ID.isEmpty() ? QStringLiteral("EUR") : dm.cfgMOEDA_ID;
    const std::optional<double> cambio = moeda.compare(base, Qt::CaseInsensitive) == 0
                                             ? std::optional<double>(1.0)
                                             : dm.GetCambio(moeda, data);
    if (!cambio) {
        // Never taken as 1: the rate stays as it was until one is typed.
        kv::ReportWarning(QStringLiteral("Não existe câmbio da moeda %1 na data do documento.").arg(moeda));
        return TCambioDaData::EmFalta;
    }
    // A rate held as 0 counts as 1, unlike a missing one, which has already returned above.
    const double novo = *cambio == 0 ? 1.0 : *cambio;
    // An unchanged rate stops here, which spares the lines a recalculation.
    if (novo == doc.Cambio()) return TCambioDaData::Igual;
    // The rate goes in first because the lines are recalculated at it.
    doc.SetCambio(novo);
    doc.CalcularDocLinhas(true);
    return TCambioDaData::Alterado;
}

QHash<QString, QString> NomesCamposUtilizador(kv::DataSet* cfgGeral, const QString& prefixo) {
    QHash<QString, QString> r;
    if (!cfgGeral || !cfgGeral->active() || cfgGeral->isEmpty()) return r;
    for (const char* tipo : {"N", "D", "C"})
        for (int i = 1; i <= (tipo[0] == 'C' ? 6 : 3); ++i) {
            // The prefix serves only for the lookup and the key goes without it: D_USER1N is read
            // and stored as USER1N. N and D run from 1 to 3, C from 1 to 6; absent or blank names
            // are skipped.
            const QString campo = QStringLiteral("USER%1%2").arg(i).arg(QLatin1String(tipo));
            const kv::Field* f = cfgGeral->findField(prefixo + campo);
            const QString nome = f ? f->value().toString().trimmed() : QString();
            if (!nome.isEmpty()) r.insert(campo, nome);
        }
    return r;
}
