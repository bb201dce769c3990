/*
 * Checks a production before it is stored and returns its failures as text. A closing save goes
 * from the header's own fields to the component lines, then to the warehouse checks shared with
 * the stock documents, and last to the checks the document makes itself.
 */
#include "stock/engine/ValidarProducao.h"

#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "stock/engine/Producao.h"
#include "stock/engine/ValidarMovimentoStock.h"

QStringList ValidarProducao(TProducao& doc, bool AFechar, const QString& AProdutoMostrado) {
    QStringList falhas;
    kv::FibDataSet* m = doc.TblDocMaster();
    if (!m || !m->active() || !m->isEditing()) {
        falhas << QString::fromUtf8("- Não pode gravar um documento que não está em modo de edição!");
        return falhas;
    }
    if (!AFechar) return falhas;
    kv::DataSet* tipo = doc.TblTipoDoc();
    const bool aceitaZero = tipo && tipo->active() && tipo->value(QStringLiteral("DOC_ATZ")).toBool();
    if (m->value(QStringLiteral("TOTAL")).toDouble() == 0 && !aceitaZero)
        falhas << QString::fromUtf8("- Não pode fazer este documento com valor igual a zero!");
    if (m->value(QStringLiteral("ARMAZEM_ID")).isNull())
        falhas << QString::fromUtf8("- Não pode fechar este documento sem indicar um armazem!");
    // The code must be present in the header and also match the one on screen. Both sides are
    // trimmed, so "A1 " and "A1" agree; two blank codes agree as well, and then only the
    // missing-article message is given.
    const QVariant codigo = m->value(QStringLiteral("CODIGO"));
    if (codigo.isNull() || m->value(QStringLiteral("REF_ARTIGO")).isNull() || codigo.toString().trimmed().isEmpty())
        falhas << QString::fromUtf8("- Não pode fechar este documento sem indicar um artigo a produzir!");
    if (codigo.toString().trimmed() != AProdutoMostrado.trimmed())
        falhas << QString::fromUtf8("- O artigo a produzir não está atribuido correctamente!");
    // Unit costs divide by the total quantity: a production of nothing cannot be posted.
    if (m->value(QStringLiteral("QTD_TOTAL")).toDouble() == 0)
        falhas << QString::fromUtf8(
            "- Não pode fechar este documento com a quantidade a produzir igual a zero!");
    kv::MemTable* l = doc.TblMemDocLinhas();
    bool temComponentes = false;
    if (l && l->active()) {
        // The search moves the table's current row, so the bookmark puts it back where the user
        // left it. One line with a code is enough to stop; an empty, missing or closed table
        // leaves temComponentes false and is refused below.
        const kv::Bookmark b = l->bookmark();
        for (l->first(); !l->eof() && !temComponentes; l->next())
            temComponentes = !l->value(QStringLiteral("Codigo")).toString().trimmed().isEmpty();
        l->gotoBookmark(b);
    }
    if (!temComponentes)
        falhas << QString::fromUtf8("- Não pode fechar este documento sem indicar artigos para movimentar!");
    // Neither the product nor a component goes to or from a warehouse that does not exist.
    falhas << LinhasRecusadasStock(doc);
    QString texto;
    if (!doc.IsDocStockOk(texto)) falhas << texto;
    texto.clear();
    if (!doc.IsDocGrelhasOk(texto)) falhas << texto;
    // This check fills a list, not a single text, as several lines may fail it.
    QStringList varias;
    if (!doc.IsDocNumSeriesOk(varias)) falhas << varias;
    falhas.removeAll(QString());
    return falhas;
}
