/*
 * Describes the customers' and suppliers' current account ledgers for the analysis window, and
 * turns a ledger row into the key of the document behind it. One function builds both
 * descriptions, the side choosing the names, tables and a few columns, so a change to the common
 * part reaches both. The shared columns are laid down first and each side's own are then inserted
 * after a named one. The key is read through a function that answers a field by name, so it does
 * not depend on what holds the row.
 */
#include "invoicing/engine/ContasCorrentes.h"

#include "invoicing/InvoicingSql.h"

namespace {

// Only fills in a description and returns it by value; no data is read here.
TAnaliseMembro Ledger(bool clientes) {
    TAnaliseMembro m;
    m.chave = clientes ? QStringLiteral("TCCorrentesCliForm") : QStringLiteral("TCCorrentesForForm");
    m.categoria = clientes ? 60100 : 60200;
    m.titulo = clientes ? QStringLiteral("CONTAS CORRENTES DE CLIENTES")
                        : QStringLiteral("CONTAS CORRENTES DE FORNECEDORES");
    m.query = clientes ? QStringLiteral("CCORRENTES_CLI") : QStringLiteral("CCORRENTES_FOR");
    // The address is kept, not a copy, so the statements must outlive the description.
    m.sql = &InvoicingStatements();
    m.dadosRelatorio = QStringLiteral("DBListCC");
    m.tabela = clientes ? QStringLiteral("CONTAS_CORRENTES_CLI") : QStringLiteral("CONTAS_CORRENTES_FOR");
    m.colunaChave = QStringLiteral("ID");
    m.preview = QStringLiteral("OBS");
    m.destino = clientes ? 0 : 1;
    m.colunaEntidade = QStringLiteral("ENTIDADE_ID");
    m.accoes = AccaoEntidade | AccaoObra | AccaoDocumento | AccaoPreVisualizar;
    // Each band's title is written once, so all the columns of a band carry exactly the same text.
    const QString id = QString::fromUtf8("IDENTIFICAÇÃO"), fin = QString::fromUtf8("INFORMAÇÃO FINANCEIRA"),
                  div = QStringLiteral("DIVERSOS"), lig = QString::fromUtf8("LIGAÇÃO"),
                  sis = QStringLiteral("SISTEMA");
    const QString dinheiro = QStringLiteral("#,##0.00");
    using R = TRodape;
    // Field and look-up names are plain identifiers, while captions hold accents and must be read
    // as UTF-8; "DÉBITO" taken as Latin-1 would show wrong letters. The last three arguments can
    // be left out only from the end, so a column with a format but no look-up passes "" for it, as
    // the money columns do.
    const auto col = [](const char* campo, const char* legenda, const QString& banda, R rodape, int largura,
                        bool visivel = true, const char* lookup = "", const QString& formato = {}) {
        return TAnaliseColuna{QString::fromLatin1(campo),
                              QString::fromUtf8(legenda),
                              banda,
                              rodape,
                              largura,
                              visivel,
                              QString::fromLatin1(lookup),
                              formato};
    };
    // The order here is the order of the list, and hidden columns are part of it. Three entries
    // depend on the side: DOCUMENTO is counted for suppliers only, RETENCAO_MOEDA is summed for
    // customers only, and LIQUIDACAO sits under DIVERSOS for customers and under the financial
    // band for suppliers.
    m.colunas = {
        col("OBRA_ID", "OBRA", id, R::Nenhum, 60),
        col("NOME_OBRA", "NOME DA OBRA", id, R::Nenhum, 150),
        col("DATA", "DATA", id, R::Nenhum, 85),
        col("TIPO_DOC", "TIPO", id, R::Nenhum, 55),
        col("DOCUMENTO", "DOCUMENTO", id, clientes ? R::Nenhum : R::Contagem, 90),
        col("DATA_VENCIMENTO", "VENCIMENTO", id, R::Nenhum, 85),
        col("NOME_DO_DOCUMENTO", "NOME DO DOCUMENTO", id, R::Nenhum, 160),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70, false),
        col("DESIGNACAO", "DESIGNAÇÃO", id, R::Nenhum, 160, false),
        col("SERIE", "SÉRIE", id, R::Nenhum, 50, false),
        col("NOME", "NOME", id, R::Nenhum, 160, false),
        col("REFERENCIA", "REFERÊNCIA", id, R::Nenhum, 90, false),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", id, R::Nenhum, 120, false),
        col("FILIAL", "FILIAL", id, R::Nenhum, 50, false),
        col("IMPOSTO", "IMPOSTO", fin, R::Soma, 90, true, "", dinheiro),
        col("TOTAL_LIQUIDADO", "LIQUIDADO", fin, R::Soma, 90, true, "", dinheiro),
        col("SALDO", "SALDO", fin, R::Soma, 90, true, "", dinheiro),
        col("SALDADO", "SALDADO", fin, R::Nenhum, 60, true, "EditRepository_SimNao"),
        col("DEBITO", "DÉBITO", fin, R::Soma, 95, true, "", dinheiro),
        col("CREDITO", "CRÉDITO", fin, R::Soma, 95, true, "", dinheiro),
        col("TOTAL", "TOTAL", fin, R::Soma, 95, false, "", dinheiro),
        col("TIPOVALOR", "TIPO VALOR", fin, R::Nenhum, 90, false, "EditRepository_TipoCC"),
        col("MOEDA", "MOEDA", fin, R::Nenhum, 50, false),
        col("CAMBIO", "CÂMBIO", fin, R::Nenhum, 70, false),
        col("TOTAL_MOEDA", "TOTAL MOEDA", fin, R::Soma, 95, false, "", dinheiro),
        col("IMPOSTO_MOEDA", "IMPOSTO MOEDA", fin, R::Soma, 95, false, "", dinheiro),
        col("DATA_LIQUIDACAO", "DATA LIQUIDAÇÃO", fin, R::Nenhum, 85, false),
        col("DEBITO_MOEDA", "DÉBITO MOEDA", fin, R::Nenhum, 95, false, "", dinheiro),
        col("CREDITO_MOEDA", "CRÉDITO MOEDA", fin, R::Nenhum, 95, false, "", dinheiro),
        col("RETENCAO", "RETENÇÃO", fin, R::Soma, 90, false, "", dinheiro),
        col("RETENCAO_MOEDA", "RETENÇÃO MOEDA", fin, clientes ? R::Soma : R::Nenhum, 90, false, "", dinheiro),
        col("PRESTACAO", "PRESTAÇÃO", fin, R::Nenhum, 60, false),
        col("LIQUIDADO_PROVISORIO", "LIQUIDADO PROVISÓRIO", fin, R::Soma, 95, false, "", dinheiro),
        col("SALDO_PROVISORIO", "SALDO PROVISÓRIO", fin, R::Soma, 95, false, "", dinheiro),
        col("SALDADO_PROVISORIO", "SALDADO PROVISÓRIO", fin, R::Nenhum, 60, false, "EditRepository_SimNao"),
        col("TOTAL_LIQUIDADO_MOEDA", "LIQUIDADO MOEDA", fin, R::Soma, 95, false, "", dinheiro),
        col("LIQUIDADO_PROVISORIO_MOEDA", "LIQUIDADO PROVISÓRIO MOEDA", fin, R::Soma, 95, false, "",
            dinheiro),
        col("RUBRICA_ID", "RÚBRICA", div, R::Nenhum, 80),
        col("NOME_RUBRICA", "NOME DA RÚBRICA", div, R::Nenhum, 150),
        col("ANO", "ANO", div, R::Nenhum, 50),
        col("MES", "MÊS", div, R::Nenhum, 80, true, "EditRepository_Meses"),
        col("SEMANA", "SEMANA", div, R::Nenhum, 55),
        col("OBS", "OBSERVAÇÃO", div, R::Nenhum, 150),
        col("ATRASO", "ATRASO", div, R::Media, 60, true, "", QStringLiteral("#0.00")),
        col("IDADE", "IDADE", div, R::Nenhum, 60),
        col("REGIAO_ID", "REGIÃO", div, R::Nenhum, 60),
        col("NOME_DA_REGIAO", "NOME DA REGIÃO", div, R::Nenhum, 120),
        col("ANO_VENCIMENTO", "ANO VENCIMENTO", div, R::Nenhum, 60),
        col("MES_VENCIMENTO", "MÊS VENCIMENTO", div, R::Nenhum, 80, true, "EditRepository_Meses"),
        col("SEMANA_VENCIMENTO", "SEMANA VENCIMENTO", div, R::Nenhum, 60),
        col("LIQUIDACAO", "LIQUIDAÇÃO", clientes ? div : fin, R::Nenhum, 70, false),
        col("REF_DOCUMENTO", "CATEGORIA", lig, R::Nenhum, 60, false),
        col("REF_DOC_NUMERO", "NÚMERO", lig, R::Nenhum, 60, false),
        col("REF_DOC_TIPO_DOC", "TIPO", lig, R::Nenhum, 50, false),
        col("REF_DOC_ANO", "ANO", lig, R::Nenhum, 50, false),
        col("REF_DOC_SERIE", "SÉRIE", lig, R::Nenhum, 50, false),
        col("REF_DOC_FILIAL", "FILIAL", lig, R::Nenhum, 50, false),
        col("OPERADOR", "OPERADOR", sis, R::Nenhum, 90),
        col("ID", "ID", sis, R::Nenhum, 60, false),
        col("GUID", "GUID", sis, R::Nenhum, 200, false),
    };
    // Inserts columns after the first one with the given field, so it must run once the list above
    // is filled. If no column has that field nothing is inserted and nothing is told: renaming
    // SEMANA_VENCIMENTO or CREDITO above without changing the calls below would lose the side's
    // own columns.
    const auto depois = [&m](const char* campo, std::initializer_list<TAnaliseColuna> novas) {
        for (int i = 0; i < m.colunas.size(); ++i)
            if (m.colunas[i].campo == QLatin1String(campo)) {
                int k = i + 1;
                // Moving the position on keeps the given order: after a column at index 5, the two
                // new ones land at 6 and 7.
                for (const TAnaliseColuna& c : novas) m.colunas.insert(k++, c);
                // Leaves at once, because the list has just grown under the loop.
                return;
            }
    };
    // Customers get the salesperson after the due week; suppliers get the approval for payment and
    // its date after the credit.
    if (clientes)
        depois("SEMANA_VENCIMENTO", {col("VENDEDOR_ID", "VENDEDOR", div, R::Nenhum, 60),
                                     col("NOME_DO_VENDEDOR", "NOME DO VENDEDOR", div, R::Nenhum, 120)});
    else
        depois("CREDITO",
               {col("APROVADO_PAGAR", "APROVADO PAGAR", fin, R::Nenhum, 70, true, "EditRepository_SimNao"),
                col("DATA_APROVACAO", "DATA APROVAÇÃO", fin, R::Nenhum, 85)});
    return m;
}
} // namespace

QVector<TAnaliseMembro> LedgersContasCorrentes() {
    // Customers come first, and both descriptions are built anew at each call.
    return {Ledger(true), Ledger(false)};
}

// Prefers the document the movement is linked to and falls back on the movement's own fields. The
// choice is made for each part separately: a row with REF_DOC_NUMERO 15, a null REF_DOC_ANO and
// ANO 2024 gives number 15 of 2024.
TDocKey ChaveDoMovimento(const std::function<QVariant(const QString&)>& valor) {
    const auto parte = [&](const char* ligacao, const char* propria) {
        // Only a null falls back; an empty text or a zero in the link field is taken as it is.
        const QVariant v = valor(QString::fromLatin1(ligacao));
        return v.isNull() ? valor(QString::fromLatin1(propria)) : v;
    };
    TDocKey k;
    k.TipoDoc = parte("REF_DOC_TIPO_DOC", "TIPO_DOC").toString();
    bool numero = false;
    // The number goes through text because DOCUMENTO may hold more than digits: " 12 " gives 12,
    // while "12/A" is not a number and leaves 0.
    k.Numero = parte("REF_DOC_NUMERO", "DOCUMENTO").toString().trimmed().toInt(&numero);
    if (!numero) k.Numero = 0;
    // A year that is null in both fields becomes 0.
    k.Ano = parte("REF_DOC_ANO", "ANO").toInt();
    k.Serie = parte("REF_DOC_SERIE", "SERIE").toString();
    return k;
}
