/*
 * Describes the works analyses as plain data: lists with columns, one chart and the pivots. Base
 * fills in what they share, a builder adds the columns, series or pivot fields, and AnalisesObras
 * gathers the results in one vector. Nothing is queried here: a member names its statement, and
 * the field names given to its columns tie it to what that statement returns. The movement members
 * come from the rows of kTipos, whose order is shared with the two arrays of pivot captions and
 * keys.
 */
#include "analyses/works/engine/AnalisesObras.h"

#include "analyses/AnalysesSql.h"
#include "analyses/common/engine/ColunasAnalise.h"

using namespace colunas;
using namespace kv::pivot;

namespace analises_obras {

// These go in the same argument of col as kVisto and kMeses. Both movement lists use the pair, so
// that a TIPOVALOR or TIPOMOV code is shown alike in the two.
const char* const kTipoValor = "EditRepository_TipoValor";
const char* const kTipoMov = "EditRepository_TipoMov";

// An amount read to the cent without a footer: the works list sums nothing.
TAnaliseColuna quantia(const char* campo, const char* legenda, const QString& banda, bool visivel = true) {
    // Width and format are fixed here, so areas and percentages such as AREA and MATERIAIS_P look
    // the same as money. Only the visibility is left to the caller, as for TPAGO, which starts
    // hidden.
    return col(campo, legenda, banda, R::Nenhum, 95, visivel, "", kDinheiro);
}

// Fills the part common to lists, chart and pivots. The title is decoded as UTF-8 because it
// carries accents, while the query is a plain statement name. Both are copied into strings of the
// member, so the pointers need to be valid only during the call.
TAnaliseMembro Base(const QString& chave, int categoria, const char* titulo, const char* query) {
    TAnaliseMembro m;
    m.chave = chave;
    m.categoria = categoria;
    m.titulo = QString::fromUtf8(titulo);
    m.query = QLatin1String(query);
    // The address is kept, not a copy, so the statements must outlive the members that point to
    // them.
    m.sql = &AnalysesStatements();
    return m;
}

// Takes the key as a parameter because AnalisesObras builds this list twice, once for each key.
// Whatever is changed here therefore changes in both windows.
TAnaliseMembro ListagemObras(const QString& chave) {
    TAnaliseMembro m = Base(chave, 70310, "LISTAGEM DE OBRAS", "LISTAGEM_OBRAS");
    m.dadosRelatorio = QStringLiteral("DBListObras");
    m.tabela = QStringLiteral("OBRAS");
    m.colunaChave = QStringLiteral("ID");
    m.preview = QStringLiteral("OBS");
    // A row of this list is itself a work, so its ID serves as the row's key and as the work's
    // number. The client is found through CLIENTE_ID, the column named next.
    m.colunaObra = QStringLiteral("ID");
    m.colunaEntidade = QStringLiteral("CLIENTE_ID");
    m.destino = 0;
    m.accoes = AccaoObra | AccaoEntidade;
    // The same select feeds the works pivot, which reads more than the list shows.
    m.outrasOcultas = true;
    // A column joins a band by the band's text. Naming each text once keeps the columns of a band
    // together; a caption typed differently in one column would start another band.
    const QString id = QString::fromUtf8("IDENTIFICAÇÃO"), fin = QStringLiteral("FINANCEIRA"),
                  div = QStringLiteral("DIVERSOS");
    // The vector order is the order of the columns. A final false, as on TPAGO or ARTIGO_PREDIAL,
    // makes a column start hidden. These names must stay those of the select, whatever the caption
    // says: TDEBITOS is shown as DÉBITOS.
    m.colunas = {
        col("ID", "ID", id, R::Nenhum, 60),
        col("NOME", "NOME", id, R::Nenhum, 200),
        col("NUM_OBRA", "NÚMERO OBRA", id, R::Nenhum, 95),
        col("LOCALIZACAO", "LOCALIZAÇÃO", id, R::Nenhum, 180),
        col("CONCELHO", "CONCELHO", id, R::Nenhum, 110),
        col("FREGUESIA", "FREGUESIA", id, R::Nenhum, 110),
        col("ESTADO", "ESTADO", id, R::Nenhum, 60),
        col("NOME_DO_ESTADO", "NOME DO ESTADO", id, R::Nenhum, 120),
        col("TIPO_OBRA", "TIPO OBRA", id, R::Nenhum, 75),
        col("NOME_TIPO_OBRA", "NOME DO TIPO DE OBRA", id, R::Nenhum, 165),
        col("INACTIVO", "INACTIVA?", id, R::Nenhum, 70, true, kVisto),
        col("CONCLUIDA", "CONCLUIDA?", id, R::Nenhum, 80, true, kVisto),
        col("CLIENTE_ID", "CLIENTE", id, R::Nenhum, 70),
        col("NOME_CLIENTE", "NOME do CLIENTE", id, R::Nenhum, 200),
        col("OBRA_ID", "OBRA_ID", id, R::Nenhum, 60),
        quantia("TDEBITOS", "DÉBITOS", fin),
        quantia("TCREDITOS", "CRÉDITOS", fin),
        quantia("SALDO", "SALDO", fin),
        quantia("TFACTURADO", "FACTURADO", fin),
        quantia("SALDO_FACTURADO", "SALDO_FACTURADO", fin),
        quantia("TRECEBIDO", "RECEBIDO", fin),
        quantia("SALDO_RECEBIDO", "SALDO_RECEBIDO", fin),
        quantia("AREA", "ÁREA TOTAL", fin),
        quantia("CUSTO_M2", "CUSTO_M2", fin),
        quantia("TORCAMENTOS_CLI", "ORÇAMENTOS VENDA", fin),
        quantia("TORCAMENTOS_FOR", "ORÇAMENTOS COMPRA", fin),
        quantia("TPAGO", "TPAGO", fin, false),
        quantia("SALDO_PAGO", "SALDO_PAGO", fin, false),
        quantia("TMEDICOES_CLI", "MEDIÇÕES CLIENTES", fin),
        quantia("SALDO_MEDIDO_CLI", "SALDO MEDIÇÕES CLIENTES", fin),
        quantia("TMEDICOES_FOR", "MEDIÇÕES FORNECEDORES", fin),
        quantia("SALDO_MEDIDO_FOR", "SALDO MEDIÇÕES FORNECEDORES", fin),
        quantia("MATERIAIS", "TOTAL MATERIAIS", fin),
        quantia("MATERIAIS_P", "TOTAL MATERIAIS %", fin),
        quantia("MAO_OBRA", "TOTAL MÃO de OBRA", fin),
        quantia("MAO_OBRA_P", "TOTAL MÃO de OBRA %", fin),
        quantia("EQUIPAMENTOS", "TOTAL EQUIPAMENTOS", fin),
        quantia("EQUIPAMENTOS_P", "TOTAL EQUIPAMENTOS %", fin),
        quantia("SUB_EMPREITADAS", "TOTAL SUB-EMPREITADAS", fin),
        quantia("SUB_EMPREITADAS_P", "TOTAL SUB-EMPREITADAS %", fin),
        quantia("OUTROS", "TOTAL OUTROS", fin),
        quantia("OUTROS_P", "TOTAL OUTROS %", fin),
        col("NUM_PROCESSO", "PROCESSO", div, R::Nenhum, 90),
        col("NUM_LOTE", "LOTE", div, R::Nenhum, 70),
        col("NUM_ALVARA", "ALVARÁ", div, R::Nenhum, 90),
        col("DATA_ALVARA", "DATA ALVARÁ", div, R::Nenhum, 95),
        col("VALIDADE_ALVARA", "VALIDADE ALVARÁ", div, R::Nenhum, 120),
        col("REGISTO_PREDIAL", "REGISTO_PREDIAL", div, R::Nenhum, 120),
        col("ARTIGO_PREDIAL", "ARTIGO_PREDIAL", div, R::Nenhum, 120, false),
        quantia("AREA_TERRENO", "ÁREA TERRENO", div),
        quantia("AREA_CONSTRUCAO", "ÁREA CONSTRUÇÃO", div),
        col("FINANCAS", "FINANÇAS", div, R::Nenhum, 110),
        col("CONSERVATORIA", "CONSERVATÓRIA", div, R::Nenhum, 110),
        col("POSSE", "POSSE", div, R::Nenhum, 80),
        col("PROPRIETARIO", "PROPRIETÁRIO", div, R::Nenhum, 150),
        col("OBS", "OBSERVAÇÕES", div, R::Nenhum, 200),
        col("PREVISAO_INICIO", "PREVISÃO INÍCIO", div, R::Nenhum, 115),
        col("DATA_INICIO", "DATA INÍCIO", div, R::Nenhum, 95),
        col("PREVISAO_CONCLUSAO", "PREVISÃO CONCLUSÃO", div, R::Nenhum, 140),
        col("DATA_CONCLUSAO", "DATA CONCLUSÃO", div, R::Nenhum, 115),
        col("LICENCA_HABITACAO", "LICENCA_HABITACAO", div, R::Nenhum, 120, false),
    };
    return m;
}

// One kind of movement. AnalisesObras turns a row of this type into four members: a movement list,
// a list by article, and the pivot of each. The suffix is what ties the four to the right
// statement.
struct Tipo {
    const char* sufixo;   // of the command and the query ("" every kind)
    int lista, porArtigo; // categories
    const char* nome;     // of the movement list
    const char* nomeArtigos;
};
// The position of a row matters as much as its content: the pivots use it as an index into
// kLegendasPivots and kChavesPivots too. A row inserted, moved or removed here needs the same
// change in those arrays and in the loop count of AnalisesObras.
const Tipo kTipos[] = {
    {"0", 70322, 70323, "(CUSTOS)", "LISTAGEM DE MOVIMENTOS DE CUSTOS POR ARTIGOS"},
    {"1", 70324, 70325, "(RECEITAS)", "LISTAGEM DE MOVIMENTOS DE RECEITAS POR ARTIGOS"},
    {"2", 70326, 70327, "(ORÇAMENTOS COMPRA)", "LISTAGEM DE MOVIMENTOS DE ORÇAMENTOS (COMPRA) POR ARTIGOS"},
    {"3", 70328, 70329, "(ORÇAMENTOS VENDA)", "LISTAGEM DE MOVIMENTOS DE ORÇAMENTOS (VENDA) POR ARTIGOS"},
    {"", 70320, 70321, "(TUDO)", "LISTAGEM DE MOVIMENTOS POR ARTIGOS (TUDO)"},
};

// Builds the movement list of one kind. Suffix "1" gives the key
// EnsureHostedAnaliseMovimentos1ObrasForm, the statement ANALISE_MOVIMENTOS1 and a title ending in
// (RECEITAS). The row without a suffix gives ANALISE_MOVIMENTOS, the statement that the chart
// reads as well.
TAnaliseMembro Movimentos(const Tipo& t) {
    const QString chave =
        QStringLiteral("EnsureHostedAnaliseMovimentos%1ObrasForm").arg(QLatin1String(t.sufixo));
    // Title and query are joined as bytes and held in locals, because Base receives bare pointers
    // into them. The accents in the kind's name survive since Base decodes the joined bytes as
    // UTF-8.
    const QByteArray titulo = QByteArray("LISTAGEM DE MOVIMENTOS DE OBRAS ") + t.nome;
    const QByteArray query = QByteArray("ANALISE_MOVIMENTOS") + t.sufixo;
    TAnaliseMembro m = Base(chave, t.lista, titulo.constData(), query.constData());
    m.dadosRelatorio = QStringLiteral("DBListMovimentosObras");
    m.tabela = QStringLiteral("OBRAS_MOVIMENTOS");
    m.colunaChave = QStringLiteral("ID");
    m.preview = QStringLiteral("OBS");
    // The works action alone is offered here, although the rows also name an entity; the works
    // list offers both.
    m.accoes = AccaoObra;
    // The chart and pivots read the same select, with more than the list shows.
    m.outrasOcultas = true;
    const QString obra = QStringLiteral("OBRA"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  val = QStringLiteral("VALORES"), div = QStringLiteral("DIVERSOS");
    // DOCUMENTO carries a count in the footer. TIPOVALOR is the code, shown through kTipoValor,
    // while NOME_TIPOVALOR is the name that comes with the row; the chart and the pivots group by
    // that name, so the select has to keep both.
    m.colunas = {
        col("OBRA_ID", "OBRA ID", obra, R::Nenhum, 70),
        col("NOME_DA_OBRA", "NOME_DA_OBRA", obra, R::Nenhum, 180),
        col("FRACCAO_ID", "FRACCAO_ID", obra, R::Nenhum, 80, false),
        col("NUM_OBRA", "Nº DE OBRA", obra, R::Nenhum, 85),
        col("ESTADO", "ESTADO", obra, R::Nenhum, 60),
        col("NOME_DO_ESTADO", "NOME_DO_ESTADO", obra, R::Nenhum, 120),
        col("OBRA_INACTIVA", "OBRA INACTIVA?", obra, R::Nenhum, 105, true, kVisto),
        col("OBRA_CONCLUIDA", "OBRA CONCLUÍDA?", obra, R::Nenhum, 115, true, kVisto),
        col("DATA", "DATA", id, R::Nenhum, 85),
        col("ANO", "ANO", id, R::Nenhum, 50),
        col("MES", "MÊS", id, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", id, R::Nenhum, 60),
        col("TIPO_DOC", "TIPO DOC.", id, R::Nenhum, 75),
        col("NOME_DO_DOCUMENTO", "NOME_DO_DOCUMENTO", id, R::Nenhum, 150),
        col("SERIE", "SÉRIE", id, R::Nenhum, 50),
        col("NOME_DA_SERIE", "NOME DA SÉRIE", id, R::Nenhum, 120),
        col("DOCUMENTO", "DOCUMENTO", id, R::Contagem, 90),
        col("DESCRICAO", "DESCRIÇÃO", id, R::Nenhum, 200),
        col("ENTIDADE_ID", "ENTIDADE", id, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME_DA_ENTIDADE", id, R::Nenhum, 200),
        col("RUBRICA_ID", "RÚBRICA", id, R::Nenhum, 80),
        col("NOME_DA_RUBRICA", "NOME DA RÚBRICA", id, R::Nenhum, 150),
        valor("VALOR", "VALOR", val),
        valor("DESCONTO", "DESCONTO", val),
        valor("IMPOSTO_VALOR", "IMPOSTO", val),
        taxa("IMPOSTO_TAXA", "IMPOSTO %", val),
        valor("TOTAL", "TOTAL", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 55),
        col("CAMBIO", "CAMBIO", val, R::Nenhum, 80, true, "", kCambio),
        valor("VALOR_BASE", "VALOR_BASE", val),
        valor("DESCONTO_BASE", "DESCONTO_BASE", val),
        valor("IMPOSTO_VALOR_BASE", "IMPOSTO BASE", val),
        valor("TOTAL_BASE", "TOTAL_BASE", val),
        valor("TOTAL_M2", "TOTAL_M2", val),
        taxa("PER_TOTAL", "PER.% TOTAL", val),
        col("OBS", "OBS", div, R::Nenhum, 200),
        col("TIPOVALOR", "TIPO VALOR", div, R::Nenhum, 150, true, kTipoValor),
        col("TIPOMOV", "TIPO MOV.", div, R::Nenhum, 90, true, kTipoMov),
        col("REF2ORCAMENTO", "REF. ORCAMENTO", div, R::Nenhum, 110, false),
        col("REF2ORCAMENTO_ID", "REF. ORCAMENTO ID", div, R::Nenhum, 110, false),
        col("REF2TIPO", "REF2TIPO", div, R::Nenhum, 70, false),
        col("REF2ID", "REF2ID", div, R::Nenhum, 70, false),
        col("ID", "ID", div, R::Nenhum, 60),
        col("LASTCHANGE", "LASTCHANGE", div, R::Nenhum, 120),
        col("NOME_TIPOVALOR", "NOME_TIPOVALOR", div, R::Nenhum, 160),
    };
    return m;
}

// The same scheme as Movimentos, one level down: a row is an article line of a movement. Suffix
// "0" gives the key EnsureHostedAnaliseMovs0DetalheObrasForm. Note that the key says Movs where
// the movement list says Movimentos; openers find the window by this exact text.
TAnaliseMembro MovimentosPorArtigo(const Tipo& t) {
    const QString chave =
        QStringLiteral("EnsureHostedAnaliseMovs%1DetalheObrasForm").arg(QLatin1String(t.sufixo));
    // The suffix goes before _DETALHE, not after it: ANALISE_MOVIMENTOS0_DETALHE for costs, and
    // ANALISE_MOVIMENTOS_DETALHE for the row without a suffix.
    const QByteArray query = QByteArray("ANALISE_MOVIMENTOS") + t.sufixo + "_DETALHE";
    // nomeArtigos is the complete title, whereas nome is just the ending that Movimentos appends
    // to its own.
    TAnaliseMembro m = Base(chave, t.porArtigo, t.nomeArtigos, query.constData());
    m.dadosRelatorio = QStringLiteral("DBListMovimentosObrasDetalhe");
    m.tabela = QStringLiteral("OBRAS_MOVIMENTOS_DETALHE");
    m.colunaChave = QStringLiteral("ID");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoObra;
    // The pivot by article reads this statement too, with fields that have no column below, such
    // as TOTAL_M2 and PER_TOTAL; this setting covers those extra fields.
    m.outrasOcultas = true;
    const QString obra = QStringLiteral("OBRA"), id = QString::fromUtf8("IDENTIFICAÇÃO"),
                  det = QStringLiteral("DETALHE"), val = QStringLiteral("VALORES"),
                  div = QStringLiteral("DIVERSOS");
    // Quantities are summed in the footer, unlike the amounts made by quantia. The visibility has
    // no default, so each column has to state it; QTD is the one that starts visible.
    const auto qtd = [&det](const char* campo, const char* legenda, bool visivel) {
        return col(campo, legenda, det, R::Soma, 80, visivel, "", kDinheiro);
    };
    // Amounts in the document's currency start visible and their _BASE counterparts start hidden,
    // together with the exchange rate. IMPOSTO_TAXA has no footer, because a sum of tax rates
    // means nothing.
    m.colunas = {
        col("OBRA_ID", "OBRA ID", obra, R::Nenhum, 70),
        col("NOME_DA_OBRA", "NOME_DA_OBRA", obra, R::Nenhum, 180),
        col("FRACCAO_ID", "FRACCAO_ID", obra, R::Nenhum, 80, false),
        col("ESTADO", "ESTADO", obra, R::Nenhum, 60),
        col("NOME_DO_ESTADO", "NOME_DO_ESTADO", obra, R::Nenhum, 120),
        col("OBRA_INACTIVA", "OBRA INACTIVA?", obra, R::Nenhum, 105, true, kVisto),
        col("OBRA_CONCLUIDA", "OBRA CONCLUIDA?", obra, R::Nenhum, 115, true, kVisto),
        col("DATA", "DATA", id, R::Nenhum, 85),
        col("ANO", "ANO", id, R::Nenhum, 50),
        col("MES", "MÊS", id, R::Nenhum, 80, true, kMeses),
        col("SEMANA", "SEMANA", id, R::Nenhum, 60, false),
        col("TIPO_DOC", "TIPO DOC.", id, R::Nenhum, 75),
        col("SERIE", "SÉRIE", id, R::Nenhum, 50, false),
        col("DOCUMENTO", "DOCUMENTO", id, R::Contagem, 90),
        col("REFERENCIA", "REFERÊNCIA", id, R::Nenhum, 100, false),
        col("CODIGO", "ARTIGO", det, R::Nenhum, 100),
        col("DESIGNACAO", "DESIGNAÇÃO", det, R::Nenhum, 200),
        qtd("QTD", "QTD.", true),
        col("UNIDADE", "UNIDADE", det, R::Nenhum, 60),
        qtd("QTD_FACTOR", "FACTOR QTD.", false),
        qtd("QTD_A", "QTD. A", false),
        qtd("QTD_B", "QTD. B", false),
        qtd("QTD_C", "QTD. C", false),
        qtd("QTD_ABC", "QTD. A+B+C", false),
        qtd("QTD_TOTAL", "QTD. TOTAL", false),
        valor("PRECO", "PREÇO", val),
        valor("DESCONTO", "DESCONTO", val),
        valor("TOTAL", "TOTAL", val),
        col("IVA_ID", "ID IVA", val, R::Nenhum, 55),
        col("IMPOSTO_TAXA", "TAXA IVA %", val, R::Nenhum, 80, true, "", kDinheiro),
        valor("IMPOSTO_VALOR", "IMPOSTO", val),
        col("MOEDA_ID", "MOEDA", val, R::Nenhum, 55),
        col("CAMBIO", "CÂMBIO", val, R::Nenhum, 80, false, "", kCambio),
        valor("PRECO_BASE", "PREÇO BASE", val, false),
        valor("DESCONTO_BASE", "DESCONTO_BASE", val, false),
        valor("IMPOSTO_VALOR_BASE", "IMPOSTO BASE", val, false),
        valor("TOTAL_BASE", "TOTAL_BASE", val, false),
        col("ID", "ID", div, R::Nenhum, 60),
        col("PARENT_ID", "ID PAI", div, R::Nenhum, 60),
        col("REF2TIPO", "REF2TIPO", div, R::Nenhum, 70, false),
        col("REF2ID", "REF2ID", div, R::Nenhum, 70, false),
        col("ENTIDADE_ID", "ENTIDADE", div, R::Nenhum, 70),
        col("NOME_DA_ENTIDADE", "NOME_DA_ENTIDADE", div, R::Nenhum, 200),
        col("RUBRICA_ID", "RÚBRICA", div, R::Nenhum, 80),
        col("NOME_DA_RUBRICA", "NOME DA RÚBRICA", div, R::Nenhum, 150),
        col("TIPOVALOR", "TIPO VALOR", div, R::Nenhum, 150, true, kTipoValor),
        col("TIPOMOV", "TIPO MOV.", div, R::Nenhum, 90, true, kTipoMov),
        col("OBS", "OBS", div, R::Nenhum, 200),
        col("TIPO_ARTIGO", "TIPO_ARTIGO", div, R::Nenhum, 110, true, kTipoLinha),
    };
    return m;
}

// The chart has groups and series but no columns. It reads the statement without a suffix, so it
// covers every kind of movement, and splits them by NOME_TIPOVALOR when that group is chosen.
TAnaliseMembro Grafico() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseGraficaObrasMovimentosForm"), 70334,
                            "Análise Gráfica de Movimentos de Obras", "ANALISE_MOVIMENTOS");
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE MOVIMENTOS DE OBRA");
    m.grupos = {grupo("NOME_TIPOVALOR", "TIPO VALOR"),
                grupo("RUBRICA_ID", "RÚBRICA"),
                grupo("ANO", "ANO"),
                grupo("ENTIDADE_ID", "ENTIDADE", true),
                grupo("OBRA_ID", "OBRA", true),
                grupo("SERIE", "SÉRIE", true),
                grupo("TIPO_DOC", "TIPO DOC.", true),
                grupo("MES", "MÊS"),
                grupo("SEMANA", "SEMANA")};
    // The money series use the _BASE fields, so that documents in different currencies can be
    // added together. T_LIQUIDO_BASE has no column in the movement list, yet the select must
    // return it for this series.
    m.series = {serie("TOTAL_BASE", "TOTAL"),       serie("DESCONTO_BASE", "DESCONTO"),
                serie("VALOR_BASE", "VALOR"),       serie("IMPOSTO_VALOR_BASE", "IMPOSTO"),
                serie("T_LIQUIDO_BASE", "LIQUIDO"), serie("TOTAL_M2", "TOTAL M2")};
    return m;
}

// Works on the same statement as the works list, so a change to LISTAGEM_OBRAS has to suit both.
// NOME is the row field and the other dimensions begin as filters.
TAnaliseMembro PivotObras() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnalisePivotObrasForm"), 70336,
                            "Análise Dinâmica de Obras", "LISTAGEM_OBRAS");
    TCampos p;
    p.dim("NOME", "NOME", TArea::Linha);
    // Match these to the list by field, not by caption. SALDO is shown as SALDO in the list and as
    // CUSTO here, and SALDO_FACTURADO becomes RESULTADO.
    p.val("SALDO", "CUSTO");
    p.val("TFACTURADO", "FACTURADO");
    p.val("SALDO_FACTURADO", "RESULTADO");
    p.val("TRECEBIDO", "RECEBIDO");
    p.val("SALDO_RECEBIDO", "A RECEBER");
    p.val("DESVIO_CUSTO", "DESVIO CUSTO");
    p.val("DESVIO_VENDA", "DESVIO VENDA");
    // The type of the list is spelled out because nested braces alone give the loop nothing to
    // deduce it from.
    for (const auto& [campo, legenda] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TDEBITOS", "DÉBITOS"},
             {"TCREDITOS", "CRÉDITOS"},
             {"AREA", "ÀREA"},
             {"CUSTO_M2", "CUSTO M2"},
             {"TORCAMENTOS_CLI", "ORÇAMENTOS CLI."},
             {"TORCAMENTOS_FOR", "ORÇAMENTOS FOR."},
             {"TPAGO", "TPAGO"},
             {"SALDO_PAGO", "SALDO_PAGO"},
             {"TMEDICOES_CLI", "MEDIÇÕES CLI."},
             {"SALDO_MEDIDO_CLI", "SALDO MEDIÇÕES CLI."},
             {"TMEDICOES_FOR", "MEDIÇÕES FOR."},
             {"SALDO_MEDIDO_FOR", "SALDO_MEDIDO_FOR"},
             {"C_MATERIAIS", "C_MATERIAIS"},
             {"C_MAO_OBRA", "MÃO de OBRA"},
             {"C_EQUIPAMENTOS", "C_EQUIPAMENTOS"},
             {"C_SUB_EMPREITADAS", "SUB-EMPREITADAS"},
             {"C_OUTROS", "C_OUTROS"}})
        p.val(campo, legenda, true);
    // Percentages are averaged, and may filter too.
    for (const auto& [campo, legenda] : std::initializer_list<std::pair<const char*, const char*>>{
             {"C_MATERIAIS_P", "MATERIAIS %"},
             {"C_MAO_OBRA_P", "MÃO de OBRA %"},
             {"C_EQUIPAMENTOS_P", "EQUIPAMENTOS %"},
             {"C_SUB_EMPREITADAS_P", "SUB-EMPREITADAS %"},
             {"C_OUTROS_P", "OUTROS %"},
             {"RESULTADO_P", "RESULTADO %"},
             {"RECEBIDO_P", "RECEBIDO %"},
             {"A_RECEBER_P", "A RECEBER %"}})
        p.val(campo, legenda, true, TResumo::Media, kMedida | (1u << unsigned(TArea::Filtro)));
    // From here on the fields describe a work instead of measuring it, so they are dimensions
    // waiting in the filter area.
    const TArea f = TArea::Filtro;
    p.dim("LOCALIZACAO", "LOCALIZAÇÃO", f);
    p.dim("CONCELHO", "CONCELHO", f);
    p.dim("FREGUESIA", "FREGUESIA", f);
    p.dim("DISTRITO", "DISTRITO", f);
    p.dim("PAIS", "PAIS", f);
    p.dim("ESTADO", "ESTADO", f);
    p.dim("TIPO_OBRA", "TIPO OBRA", f);
    p.dim("CLIENTE_ID", "CLIENTE", f);
    p.dim("NOME_CLIENTE", "NOME do CLIENTE", f);
    p.dim("ID", "OBRA (ID)", f);
    for (const auto& [campo, legenda] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NUM_OBRA", "NUMERO OBRA"}, {"INACTIVO", "INACTIVA?"}, {"CONCLUIDA", "CONCLUIDA?"}}) {
        p.dim(campo, legenda, f);
        // areasPermitidas has one bit per area: an area whose value is n is the bit 1 << n, so a
        // value of 3 would give 8. With these two bits the field can filter or be put away, but
        // cannot become a row or a column. last() is the field just added, so this has to follow
        // its dim call directly.
        p.campos.last().areasPermitidas = (1u << unsigned(TArea::Filtro)) | (1u << unsigned(TArea::Nenhuma));
    }
    m.camposPivot = p.campos;
    return m;
}

// Adds the filters that the movement pivots and the pivots by article have in common. They are
// appended to what the caller has already put in p, so the place of the call decides where they
// stand among the fields. A field added here has to exist in the statements of both pivots.
void FiltrosMovimentos(TCampos& p) {
    const TArea f = TArea::Filtro;
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("FRACCAO_ID", "FRACÇÃO", f);
    p.dim("DATA", "DATA", f);
    p.dim("TIPO_DOC", "TIPO DOC.", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("ENTIDADE_ID", "ENTIDADE", f);
    p.dim("RUBRICA_ID", "RÚBRICA", f);
    p.dim("MOEDA_ID", "MOEDA", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("ESTADO", "ESTADO", f);
    p.dim("OBRA_INACTIVA", "OBRA INACTIVA?", f);
    p.dim("OBRA_CONCLUIDA", "OBRA CONCLUÍDA", f);
    p.dim("NOME_DA_ENTIDADE", "NOME ENTIDADE", f);
    p.dim("NOME_DO_ESTADO", "NOME ESTADO", f);
    p.dim("NOME_DO_DOCUMENTO", "NOME DOCUMENTO", f);
    p.dim("NOME_DA_SERIE", "NOME SÉRIE", f);
    // DIA is not read from a column of that name: it is the weekday worked out from DATA. DATA is
    // also offered as a filter of its own, which is why the derived field needs another name.
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
}

// Parallel to kTipos. The last entry is empty because the pivot of every kind has no ending in its
// title, where the list says (TUDO).
const char* const kLegendasPivots[5] = {"(Custos)", "(Receitas)", "(Orçamentos Compra)", "(Orçamentos Venda)",
                                        ""};
// Also parallel to kTipos, but the digits are not its suffixes. Index 2 has suffix "2" and key
// part Orcamentos0, so that pivot opens under Orcamentos0 and reads ANALISE_MOVIMENTOS2.
const char* const kChavesPivots[5] = {"Custos", "Receitas", "Orcamentos0", "Orcamentos1", ""};

// k must be from 0 to 4, as it picks the same position in three arrays. With k = 3 the key is
// EnsureHostedAnalisePivotObrasMovimentosOrcamentos1Form, the statement ANALISE_MOVIMENTOS3 and
// the title ends in (Orçamentos Venda).
TAnaliseMembro PivotMovimentos(int k) {
    const Tipo& t = kTipos[k];
    QByteArray legenda = "Análise Dinâmica de Movimentos de Obras";
    // The space is added together with the ending, so the title for k = 4 does not finish with a
    // stray blank.
    if (*kLegendasPivots[k]) legenda += QByteArray(" ") + kLegendasPivots[k];
    const QByteArray query = QByteArray("ANALISE_MOVIMENTOS") + t.sufixo;
    // The five movement pivots share category 70336 with the works pivot, while each list has a
    // category of its own. The key is therefore what tells these members apart.
    TAnaliseMembro m = Base(
        QStringLiteral("EnsureHostedAnalisePivotObrasMovimentos%1Form").arg(QLatin1String(kChavesPivots[k])),
        70336, legenda.constData(), query.constData());
    TCampos p;
    p.dim("NOME_DA_OBRA", "NOME DA OBRA", TArea::Linha);
    p.dim("NOME_TIPOVALOR", "NOME TIPO VALOR", TArea::Linha);
    // Month and quarter are worked out from DATA by the pivot. The name MES_DATA keeps the derived
    // month distinct from the MES column that the movement list shows.
    p.dim("MES_DATA", "MÊS", TArea::Linha, TAgrupamento::Mes, "DATA");
    p.dim("NOME_DA_RUBRICA", "NOME RÚBRICA", TArea::Linha);
    p.dim("ANO", "ANO", TArea::Coluna);
    p.dim("TRIMESTRE", "TRIMESTRE", TArea::Coluna, TAgrupamento::Trimestre, "DATA");
    p.val("VALOR_BASE", "VALOR $");
    p.val("DESCONTO_BASE", "DESCONTO $");
    p.val("IMPOSTO_VALOR_BASE", "IMPOSTO $");
    p.val("TOTAL_BASE", "TOTAL $");
    p.val("TOTAL_M2", "TOTAL $ M2", true);
    // A share of the total is averaged because adding shares misleads: two rows of 20 and 40 read
    // 30, not 60.
    p.val("PER_TOTAL", "% TOTAL", true, TResumo::Media);
    FiltrosMovimentos(p);
    m.camposPivot = p.campos;
    return m;
}

// k has the same range and meaning as in PivotMovimentos. This pivot starts simpler, with works as
// rows and years as columns; quarter, month and rubric, which open as columns or rows there, are
// filters here.
TAnaliseMembro PivotMovimentosPorArtigo(int k) {
    const Tipo& t = kTipos[k];
    QByteArray legenda = "Análise Dinâmica de Movimentos de Obras por Artigos";
    if (*kLegendasPivots[k]) legenda += QByteArray(" ") + kLegendasPivots[k];
    const QByteArray query = QByteArray("ANALISE_MOVIMENTOS") + t.sufixo + "_DETALHE";
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnalisePivotObrasMovimentos%1DetalheForm")
                                .arg(QLatin1String(kChavesPivots[k])),
                            70337, legenda.constData(), query.constData());
    TCampos p;
    p.dim("NOME_DA_OBRA", "NOME DA OBRA", TArea::Linha);
    p.dim("ANO", "ANO", TArea::Coluna);
    p.val("QTD_TOTAL", "QTD.");
    p.val("TOTAL_BASE", "TOTAL $");
    p.val("PRECO_BASE", "PREÇO $", true);
    p.val("DESCONTO_BASE", "DESCONTO $", true);
    p.val("IMPOSTO_VALOR_BASE", "IMPOSTO $", true);
    p.val("TOTAL_M2", "TOTAL $ M2", true);
    p.val("PER_TOTAL", "% TOTAL", true, TResumo::Media);
    // The shared filters come first, then those that need an article line, such as CODIGO and
    // UNIDADE, which the movement pivots do not have.
    FiltrosMovimentos(p);
    const TArea f = TArea::Filtro;
    p.dim("TRIMESTRE", "TRIMESTRE", f, TAgrupamento::Trimestre, "DATA");
    p.dim("MES_DATA", "MÊS", f, TAgrupamento::Mes, "DATA");
    p.dim("CODIGO", "CÓDIGO", f);
    p.dim("DESIGNACAO", "DESIGNAÇÃO", f);
    p.dim("UNIDADE", "UNIDADE", f);
    p.dim("IVA_ID", "IVA ID", f);
    p.dim("IMPOSTO_TAXA", "IMPOSTO %", f);
    p.dim("TIPOVALOR", "TIPO VALOR", f);
    p.dim("TIPOMOV", "TIPO MOV.", f);
    p.dim("TIPO_ARTIGO", "TIPO ARTIGO", f);
    p.dim("REF2TIPO", "REF2TIPO", f);
    p.dim("NOME_DA_RUBRICA", "NOME RÚBRICA", f);
    m.camposPivot = p.campos;
    return m;
}

} // namespace analises_obras

// Builds the members anew at each call: two works lists, ten movement lists, the chart, the works
// pivot and ten movement pivots, 24 in total.
QVector<TAnaliseMembro> AnalisesObras() {
    // The in-line list is the same rows under a key of its own: a window and a filter apart.
    QVector<TAnaliseMembro> out{analises_obras::ListagemObras(obras::kListagem),
                                analises_obras::ListagemObras(obras::kListagemEmbutida)};
    for (const analises_obras::Tipo& t : analises_obras::kTipos)
        out << analises_obras::Movimentos(t) << analises_obras::MovimentosPorArtigo(t);
    out << analises_obras::Grafico() << analises_obras::PivotObras();
    // Done by reference, so the widths change in the vector itself, and before the movement pivots
    // are added, as those have no columns to adjust.
    for (TAnaliseMembro& m : out) AjustarLarguras(m.colunas);
    // The bound is the number of rows in kTipos and has to grow with it; a kind added there
    // without this change would get its lists but not its pivots.
    for (int k = 0; k < 5; ++k)
        out << analises_obras::PivotMovimentos(k) << analises_obras::PivotMovimentosPorArtigo(k);
    return out;
}
