#include "documents/windows/DocGridViews.h"

using kv::ui::GridSummary;
using kv::ui::TGridView;
using kv::ui::TGridViewColumn;

namespace {

TGridView LinhasComerciais() {
    TGridView v;
    v.keyField = QStringLiteral("Linha");
    v.others = TGridView::Others::Hidden;
    auto col = [&](const char* field, const char* caption, int width, bool readOnly = false,
                   GridSummary summary = GridSummary::None) {
        TGridViewColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.readOnly = readOnly;
        c.summary = summary;
        v.add(c);
    };
    col("Codigo", "Código", 110);
    col("Descricao", "Descrição", 300);
    col("Qtd", "Qtd.", 70);
    col("Un", "Un.", 45);
    col("Preco", "Preço", 80);
    col("Desconto_1", "Desc. 1 %", 70);
    col("Desconto_2", "Desc. 2 %", 70);
    col("Taxa_Iva", "IVA %", 55, true);
    col("Total", "Total", 90, true, GridSummary::Sum);
    // Cost and profit: the editors show them only to who may see them.
    col("Custo_Un", "Custo Un.", 80, true);
    col("Custo_Total", "Custo Total", 90, true, GridSummary::Sum);
    col("Lucro_Valor", "Lucro €", 80, true, GridSummary::Sum);
    col("Lucro_Per", "Lucro %", 65, true);
    return v;
}

} // namespace

const TGridView& GridViewDocLinhas(TTipoDocumento) {
    static const TGridView comerciais = LinhasComerciais();
    return comerciais;
}
