/*
 * Builds the grid layouts for stock per warehouse and for stock movements. Each function returns a
 * fresh TGridView by value and touches no data set, so the caller has to assign it to a grid.
 * Columns are added first and adjusted afterwards by field name, and that order matters because
 * the adjustments look up columns already in the view.
 */
#include "masterdata/articles/windows/StockGridViews.h"

#include "platform/ui/DBGrid.h"

#include <initializer_list>
#include <utility>

using kv::ui::TGridView;

namespace {

// Quantity columns of the stock rows, summed in the footer.
constexpr const char* kStockQtds[] = {"STOCK",        "QTD_RESERVADA", "QTD_DISPONIVEL",
                                      "QTD_PREVISTA", "QTD_ENC_CLI",   "QTD_ENC_FOR",
                                      "QTD_ENC_OBRA", "TE_QTD",        "TS_QTD"};

// Appends the columns in the order listed, all under one band. Captions are decoded as UTF-8
// because they contain accented letters; field names are plain Latin-1.
void add(TGridView& view, const QString& band,
         std::initializer_list<std::pair<const char*, const char*>> list) {
    for (const auto& [field, caption] : list)
        view.add({.field = QLatin1String(field), .caption = QString::fromUtf8(caption), .band = band});
}

} // namespace

TGridView VistaStocksArmazens() {
    // Stocks: the banded view of the number's rows per warehouse.
    TGridView stocks{.others = TGridView::Others::Hidden};
    add(stocks, QStringLiteral("IDENTIFICAÇÃO"),
        {{"ARMAZEM_ID", "Armazém"}, {"NOME_ARMAZEM", "Nome"}, {"LOCALIZACAO", "Localização"}});
    add(stocks, QStringLiteral("MOVIMENTO"),
        {{"STOCK", "Stock"},
         {"PRECO_CUSTO", "Preço de Custo"},
         {"QTD_RESERVADA", "Reservado"},
         {"QTD_DISPONIVEL", "Disponível"},
         {"QTD_PREVISTA", "Previsto"}});
    add(stocks, QStringLiteral("ENCOMENDAS"),
        {{"QTD_ENC_CLI", "Enc. Clientes"},
         {"QTD_ENC_FOR", "Enc. Fornecedores"},
         {"QTD_ENC_OBRA", "Enc. Obras"}});
    // Combines four prefixes with six fields into 24 columns, grouped by band. "PE_" with "DATA",
    // for example, gives PE_DATA, captioned "Data" under "PRIMEIRA ENTRADA".
    for (const auto& [prefix, band] :
         {std::pair{"PE_", "PRIMEIRA ENTRADA"}, std::pair{"PS_", "PRIMEIRA SAÍDA"},
          std::pair{"UE_", "ÚLTIMA ENTRADA"}, std::pair{"US_", "ÚLTIMA SAÍDA"}})
        for (const auto& [field, caption] :
             {std::pair{"DATA", "Data"}, std::pair{"TIPO", "Tipo"}, std::pair{"SERIE", "Série"},
              std::pair{"NUMERO", "Número"}, std::pair{"QTD", "Qtd."}, std::pair{"VALOR", "Valor"}})
            stocks.add({.field = QLatin1String(prefix) + QLatin1String(field),
                        .caption = QString::fromUtf8(caption),
                        .band = QString::fromUtf8(band)});
    add(stocks, QStringLiteral("DIVERSOS"),
        {{"TE_QTD", "Total Entradas"},
         {"TE_VALOR", "Valor Entradas"},
         {"TS_QTD", "Total Saídas"},
         {"TS_VALOR", "Valor Saídas"},
         {"ESTADO_ID", "Estado"},
         {"OPERADOR", "Operador"}});
    stocks.add({.field = "ID", .visible = false});
    stocks.add({.field = "LASTCHANGE", .visible = false});
    // The result of column() is used without a check, so each name in kStockQtds must have been
    // added above; a name put in that list needs its column here too.
    for (const char* q : kStockQtds) stocks.column(QLatin1String(q))->summary = kv::ui::GridSummary::Sum;
    stocks.column(QStringLiteral("QTD_ENC_FOR"))->width = 130;
    return stocks;
}

TGridView VistaMovimentosStock() {

    TGridView movimentos{.others = TGridView::Others::Hidden};
    // An empty band: the movements are a flat list without band headings.
    add(movimentos, {},
        {{"DATA", "Data"},
         {"TIPO_DOC", "Tipo"},
         {"SERIE", "Série"},
         {"ANO", "Ano"},
         {"NUMERO", "Número"},
         {"LINHA", "Linha"},
         {"ARMAZEM_ID", "Armazém"},
         {"NOME", "Entidade"},
         {"QTD", "Qtd."},
         {"UN_ID", "Unidade"},
         {"QTD_TOTAL", "Qtd. Total"},
         {"STOCK_ANTERIOR", "Stock Anterior"},
         {"STOCK_POSTERIOR", "Stock Posterior"},
         {"PRECO", "Preço"},
         {"PRECO_LIQUIDO", "Preço Líquido"},
         {"OPERADOR", "Operador"}});
    for (const char* hidden : {"ID", "DESTINO", "ENTIDADE_ID", "STK_DELTA"})
        movimentos.add({.field = QLatin1String(hidden), .visible = false});
    // Only the moved quantities are summed. The stock before and after each movement is a running
    // balance, so adding it up over the rows would mean nothing.
    for (const char* q : {"QTD", "QTD_TOTAL"})
        movimentos.column(QLatin1String(q))->summary = kv::ui::GridSummary::Sum;
    return movimentos;
}
