/*
 * Collects the reasons an order cannot be stored, as message lines. It returns early for a header
 * not in edit and for a plain save; the closing checks all run, so one pass shows what is wrong
 * together.
 */
#include "stock/engine/ValidarEncomenda.h"

#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"

QStringList ValidarEncomenda(TDocumento& doc, bool AFechar) {
    QStringList falhas;
    kv::FibDataSet* m = doc.TblDocMaster();
    if (!m || !m->active() || !m->isEditing()) {
        falhas << QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
        return falhas;
    }
    if (!AFechar) return falhas;
    kv::DataSet* tipo = doc.TblTipoDoc();
    // A type table that is missing or closed counts as zero not allowed.
    const bool aceitaZero = tipo && tipo->active() && tipo->value(QStringLiteral("DOC_ATZ")).toBool();
    if (m->value(QStringLiteral("TOTAL")).toDouble() == 0 && !aceitaZero)
        falhas << QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    const QVariant entidade = m->value(QStringLiteral("ENTIDADE_ID"));
    if (entidade.isNull() || entidade.toLongLong() < 0)
        falhas << QString::fromUtf8("- É necessário indicar uma entidade!");
    QString texto;
    if (!doc.IsDocPriceOk(texto)) falhas << texto;
    // Emptied so that the price check's text cannot pass for the grid check's.
    texto.clear();
    if (!doc.IsDocGrelhasOk(texto)) falhas << texto;
    return falhas;
}
