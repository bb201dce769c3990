/*
 * Checks a stock document before it is stored and returns its failures as text, empty meaning it
 * may go on. ValidarMovimentoStock does the header checks, adds what LinhasRecusadasStock finds in
 * the lines, then asks the document for its stock, price, grid, serial-number and batch checks.
 * LinhasRecusadasStock stands on its own because productions use it too.
 */
#include "stock/engine/ValidarMovimentoStock.h"

#include "documents/engine/DocClass.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "stock/engine/ArmazensExistentes.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/MovimentoStock.h"

namespace {

// Brings a warehouse value to one form: null, blank, 0 and text that is no number give null, while
// "3" gives the int 3. Thus a header and a line can be compared with ==, and null means no
// warehouse named.
QVariant Armazem(const QVariant& v) {
    if (v.isNull() || v.toString().trimmed().isEmpty() || v.toInt() == 0) return {};
    return v.toInt();
}

} // namespace

QStringList LinhasRecusadasStock(TDocumento& doc) {
    QStringList falhas;
    kv::FibDataSet* m = doc.TblDocMaster();
    kv::MemTable* l = doc.TblMemDocLinhas();
    if (!m || !m->active()) return falhas;
    TArmazensExistentes armazens(m->database());
    const QVariant origem = Armazem(m->value(QStringLiteral("ARMAZEM_ID")));
    if (!origem.isNull() && !armazens.Existe(origem))
        falhas << QStringLiteral("- ") + TextoArmazemInexistente(origem);
    if (!l || !l->active()) return falhas;
    const auto* mov = dynamic_cast<const TMovimentoStock*>(&doc);
    const bool transferencia = mov && mov->ModoArmazens();
    const bool contagem = dynamic_cast<const TInventarios*>(&doc) != nullptr;
    // Looked up once, as the loop reads rows by index and leaves the table's current row alone. A
    // missing column gives -1, which each use below tests.
    const int cLinha = l->fieldIndex(QStringLiteral("Linha")),
              cArmazem = l->fieldIndex(QStringLiteral("Armazem")),
              cArtigo = l->fieldIndex(QStringLiteral("REF_ARTIGO")),
              cQtd = l->fieldIndex(QStringLiteral("Qtd"));
    if (cArmazem < 0) return falhas;
    for (int r = 0, n = l->recordCount(); r < n; ++r) {
        // A row without an article is no line yet and is not checked.
        if (cArtigo >= 0 && l->rowValue(r, cArtigo).toString().trimmed().isEmpty()) continue;
        const QString linha =
            QStringLiteral("- Linha %1: ").arg(cLinha >= 0 ? l->rowValue(r, cLinha).toInt() : r + 1);
        const QVariant armazem = Armazem(l->rowValue(r, cArmazem));
        // A line without a warehouse passes here. The first two refusals exclude each other, but a
        // negative count is tested apart, so one line may give two messages.
        if (!armazem.isNull() && !armazens.Existe(armazem))
            falhas << linha + TextoArmazemInexistente(armazem);
        else if (transferencia && !armazem.isNull() && armazem == origem)
            falhas << linha + TextoArmazemDestinoIgual();
        if (contagem && cQtd >= 0 && l->rowValue(r, cQtd).toDouble() < 0)
            falhas << linha + QString::fromUtf8("A quantidade contada não pode ser negativa.");
    }
    return falhas;
}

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
    falhas << LinhasRecusadasStock(doc);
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
    // Entries without text are dropped, so each one left has something to show.
    falhas.removeAll(QString());
    return falhas;
}
