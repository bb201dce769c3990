// The checks before an invoicing document is stored.
#include "invoicing/engine/ValidarDocumento.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "platform/data/FibDataSet.h"

#include <QLocale>
#include <cmath>

using kv::docfields::ValueOf;

namespace {

// Column names in this file are plain ASCII literals, so the Latin-1 conversion loses nothing.
QVariant Valor(kv::DataSet* ds, const char* coluna) {
    return ValueOf(ds, QString::fromLatin1(coluna));
}

// Reads a yes/no column and answers false when the table is null, closed or empty. A missing type
// or user row therefore counts as "flag not set": an exemption such as IGNORA_BLOQUEIO_CC is then
// not granted, and a zero total is refused because DOC_ATZ reads as false.
bool Flag(kv::DataSet* ds, const char* coluna) {
    return ds && ds->active() && !ds->isEmpty() && Valor(ds, coluna).toBool();
}

// The largest amount the database's rounding (NUMERIC(18,8)) takes, which every posting
// of the document goes through.
constexpr double kMaximoArredondavel = 92233720368.0;

// A total that is not a number, or one the postings could not round, would be signed
// and then never posted.
void ValidarTotais(kv::DataSet* m, QStringList& falhas) {
    for (const char* coluna : {"TOTAL", "TOTAL_BASE"}) {
        // A master without one of the two columns is judged on the other alone.
        if (!kv::docfields::Has(m, QString::fromLatin1(coluna))) continue;
        const double total = Valor(m, coluna).toDouble();
        // This test has to come before the size test: comparing NaN with the limit gives false, so
        // a NaN total would pass the check below unnoticed.
        if (!std::isfinite(total)) {
            falhas << QString::fromUtf8("- O total do documento não é um número válido!");
            // Leaving at the first bad total gives one message even when TOTAL and TOTAL_BASE both
            // fail.
            return;
        }
        if (std::fabs(total) > kMaximoArredondavel) {
            falhas << QString::fromUtf8("- O total do documento excede o valor máximo permitido (%1)!")
                          .arg(QLocale().toString(kMaximoArredondavel, 'f', 2));
            return;
        }
    }
}

} // namespace

// Collects failures instead of stopping at the first, so the order of the blocks below is the
// order of the messages. The totals and the customers' date limits are checked on any save; the
// zero total, the supplier's number, the blocked account and the entity matter only when Fechar is
// set.
QStringList ValidarDocumento(TDocumento& doc, const TValidarDocumento& o) {
    QStringList falhas;
    kv::FibDataSet* m = doc.TblDocMaster();
    kv::DataSet* tipo = doc.TblTipoDoc();
    if (!m || !m->isEditing())
        falhas << QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
    // The later checks read the master's values, so they need it open. A null master has already
    // earned the message above.
    if (!m || !m->active()) return falhas;
    ValidarTotais(m, falhas);

    const bool autoCC = Flag(tipo, "AUTO_CC");
    // A null TIPO_CC converts to 0, which satisfies both the supplier test (below 3) and the
    // customer test (equal to 0).
    const int tipoCC = Valor(tipo, "TIPO_CC").toInt();

    // The comparison with zero is exact: a total of 0.01 passes, and so does a credit of -5. A
    // type with DOC_ATZ set may close at zero.
    if (o.Fechar && Valor(m, "TOTAL").toDouble() == 0 && !Flag(tipo, "DOC_ATZ"))
        falhas << QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    if (o.Fechar) falhas << doc.IrregularidadesDebito();

    // Suppliers' side: types 0, 1 and 2 that post to the current account need the supplier's own
    // number. A blank number is reported at once and the search for a duplicate is skipped, so one
    // document gives one of the two messages, not both.
    if (o.Fechar && !o.Clientes && autoCC && tipoCC < 3) {
        const QString origem = Valor(m, "NUMERO_ORIGEM").toString().trimmed();
        if (origem.isEmpty()) {
            falhas << QString::fromUtf8(
                "- É necessário indicar o número de documento de origem do fornecedor!");
        } else if (doc.CheckDocOrigemExiste(Valor(m, "ENTIDADE_ID").toLongLong(), Valor(m, "OBRA_ID"),
                                            Valor(m, "TIPO_DOC").toString(), origem,
                                            Valor(m, "DATA_ORIGEM").toDateTime())) {
            falhas << QString::fromUtf8(
                "- O numero do documento do fornecedor já está lançado em conta corrente!");
        }
    }

    // Either the type or the user can lift the block. Otherwise it applies to a document whose
    // stock delta is -1, or one that posts to the account with TIPO_CC 0. A type with delta 0 and
    // AUTO_CC off is not checked, even for a blocked customer.
    if (o.Fechar && o.Clientes && !Flag(tipo, "IGNORA_BLOQUEIO_CC") &&
        !Flag(doc.TblUsers(), "IGNORA_BLOQUEIO_CC") &&
        (doc.Doc_StkDelta() == -1 || (autoCC && tipoCC == 0))) {
        const QVariant entidade = Valor(m, "ENTIDADE_ID");
        // The entity's block as stored now, not as it was when it was chosen.
        if (!entidade.isNull() && doc.LocateEntidade(entidade.toLongLong()) && doc.IsEntidadeIndicada() &&
            Flag(doc.TblEntidades(), "CC_BLOQUEADA"))
            falhas << QString::fromUtf8("- O cliente indicado tem a conta corrente bloqueada!");
    }

    if (o.Clientes) {
        const QDate data = Valor(m, "DATA").toDate();
        // Without a valid date the year comes from Hoje, so that the queries below have one to
        // work with. The two comparisons still require a valid date, so an empty one adds no
        // message here.
        const int ano = data.isValid() ? data.year() : o.Hoje.year();
        const QString tipoDoc = Valor(m, "TIPO_DOC").toString();
        const QString serie = Valor(m, "SERIE").toString();
        // A document being inserted is looked up by year, type and series; one being changed also
        // passes its NUMERO.
        const QDateTime minimo =
            m->state() == kv::DataSetState::Insert
                ? doc.GetMinAllowedDateValue(ano, tipoDoc, serie)
                : doc.GetMinAllowedDateValue(ano, Valor(m, "NUMERO").toInt(), tipoDoc, serie);
        // The minimum's time of day is dropped: with a minimum of 10 March 18:00, a document dated
        // 10 March passes and one dated 9 March fails.
        if (data.isValid() && minimo.isValid() && data < minimo.date())
            falhas << QString::fromUtf8("- A data do documento não pode ser inferior a: ") +
                          QLocale().toString(minimo.date(), QLocale::ShortFormat);
        // With Hoje on the 10th, a date on the 13th still passes and the 14th is refused.
        if (data.isValid() && data > o.Hoje.addDays(3))
            falhas << QString::fromUtf8("- A data do documento não pode ser superior à data do sistema!");
    }

    if (o.Fechar) {
        const QVariant entidade = Valor(m, "ENTIDADE_ID");
        // A null entity is accepted when a name was typed in its place. A negative id is refused
        // whatever the name says.
        if ((!entidade.isNull() && entidade.toLongLong() < 0) ||
            (entidade.isNull() && Valor(m, "ENTIDADE_NOME").toString().trimmed().isEmpty()))
            falhas << QString::fromUtf8("- É necessário indicar uma entidade!");
        // The document's own checks get the list last, after the messages gathered above.
        doc.AddIrregularidades(falhas);
    }
    return falhas;
}
