#include "stock/engine/ValidarMovimentoStock.h"

#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"

QStringList ValidarMovimentoStock(TDocumento& doc, bool AFechar, bool ATotalLivre) {
    QStringList falhas;
    kv::FibDataSet* m = doc.TblDocMaster();
    if (!m || !m->active() || !m->isEditing()) {
        falhas << QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
        return falhas;
    }
    if (!AFechar) return falhas;
    kv::DataSet* tipo = doc.TblTipoDoc();
    const bool aceitaZero =
        ATotalLivre || (tipo && tipo->active() && tipo->value(QStringLiteral("DOC_ATZ")).toBool());
    if (m->value(QStringLiteral("TOTAL")).toDouble() == 0 && !aceitaZero)
        falhas << QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    QString texto;
    if (!doc.IsDocStockOk(texto)) falhas << texto;
    texto.clear();
    if (!doc.IsDocPriceOk(texto)) falhas << texto;
    texto.clear();
    if (!doc.IsDocGrelhasOk(texto)) falhas << texto;
    QStringList varias;
    if (!doc.IsDocNumSeriesOk(varias)) falhas << varias;
    varias.clear();
    if (!doc.IsDocLotesOk(varias)) falhas << varias;
    falhas.removeAll(QString());
    return falhas;
}
