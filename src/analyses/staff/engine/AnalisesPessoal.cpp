/*
 * Describes the staff, equipment, production and voucher analyses as data: each builder fills a
 * TAnaliseMembro with a key, a category, a statement name and its columns, chart groups or pivot
 * fields, and runs no query itself. Base sets the common part, banda turns short strings into list
 * columns, and Escolha, Grupo and FiltrosClassificacao shorten the chart and pivot definitions.
 * AnalisesPessoal gathers the members and adjusts the column widths of the lists, while
 * PivotVencimentos is handed out alone. Fields are tied to the statements by name, so a renamed
 * result field must be renamed in each member that uses it.
 */
#include "analyses/staff/engine/AnalisesPessoal.h"

#include "analyses/AnalysesSql.h"
#include "analyses/common/engine/ColunasAnalise.h"

using namespace colunas;
using namespace kv::pivot;

namespace pessoal_analises_int {

// Lookup names for the marks d and t of banda, handed to ColunaAnalise as the column's lookup.
const char* const kDias = "EditRepository_Dias";
const char* const kCustos = "EditRepository_CustosEquipamentos";

// Starts a member with what the builders share; they then set the rest. The title is read as UTF-8
// because it may hold accents, the statement name as Latin-1, so it should stay plain ASCII. The
// row key starts as ID, and a list keyed otherwise must replace it, as FinanPessoal does.
TAnaliseMembro Base(const QString& chave, int categoria, const char* titulo, const char* query) {
    TAnaliseMembro m;
    m.chave = chave;
    m.categoria = categoria;
    m.titulo = QString::fromUtf8(titulo);
    m.query = QLatin1String(query);
    // A pointer to the shared statements, not a copy: the members point to the same set, and
    // PivotVencimentos clears it.
    m.sql = &AnalysesStatements();
    m.colunaChave = QStringLiteral("ID");
    return m;
}

// A band's columns written as "CAMPO|LEGENDA|marcas": the caption defaults to the field's
// name in words; marks: h hidden, s sum, c count, a average (the last three to the cent
// but the count), m month name, d day of the week, t cost kind, v a check box.
void banda(QVector<TAnaliseColuna>& out, const char* nomeBanda, std::initializer_list<const char*> colunas) {
    const QString b = QString::fromUtf8(nomeBanda);
    for (const char* texto : colunas) {
        // value() answers an empty string for a part that is not there, so "ID" alone is enough
        // and "OBS||h" has marks without a caption. "MES|MÊS|mc" gives field MES, caption MÊS, a
        // count in the footer and month names.
        const QStringList partes = QString::fromUtf8(texto).split(QLatin1Char('|'));
        const QString campo = partes.value(0);
        QString legenda = partes.value(1);
        // replace() changes the string it is called on, so it works on a copy: "VALOR_HORA" gives
        // the caption "VALOR HORA" while the field keeps its underscore.
        if (legenda.isEmpty()) legenda = QString(campo).replace(QLatin1Char('_'), QLatin1Char(' '));
        const QString marcas = partes.value(2);
        TRodape rodape = TRodape::Nenhum;
        QString formato;
        // The marks may stand in any order, since each is searched for. A column has one footer:
        // if several of these marks were given, the last test to match would win, so "sa" averages
        // and "sac" counts.
        if (marcas.contains(QLatin1Char('s'))) rodape = TRodape::Soma;
        if (marcas.contains(QLatin1Char('a'))) rodape = TRodape::Media;
        if (marcas.contains(QLatin1Char('c'))) rodape = TRodape::Contagem;
        if (rodape == TRodape::Soma || rodape == TRodape::Media) formato = kDinheiro;
        // One lookup per column, the first match in the order m, d, t, v. Without any of them the
        // name stays empty.
        const char* lookup = marcas.contains(QLatin1Char('m'))   ? kMeses
                             : marcas.contains(QLatin1Char('d')) ? kDias
                             : marcas.contains(QLatin1Char('t')) ? kCustos
                             : marcas.contains(QLatin1Char('v')) ? kVisto
                                                                 : "";
        // The field and caption are passed empty here and set just below, because they are strings
        // built from the parts and not literals. The 80 is a starting width; AnalisesPessoal later
        // hands the columns to AjustarLarguras.
        TAnaliseColuna c =
            ColunaAnalise("", "", b, rodape, 80, !marcas.contains(QLatin1Char('h')), lookup, formato);
        c.campo = campo;
        c.legenda = legenda;
        out << c;
    }
}

// Takes its key from the caller because the same list is registered twice, once in its own window
// and once embedded. What is changed here changes both.
TAnaliseMembro ListagemPessoal(const QString& chave) {
    TAnaliseMembro m = Base(chave, 70501, "LISTAGEM DE PESSOAL", "LISTAGEM_PESSOAL");
    m.dadosRelatorio = QStringLiteral("DBListPessoal");
    m.tabela = QStringLiteral("PESSOAL");
    m.preview = QStringLiteral("OBS");
    // These three settings belong together: the action, the kind of card it opens and the column
    // that holds the card's key. Here a row is the person, so the key is ID; in HorasPessoal a row
    // is an hours record and the person is in PESSOAL_ID.
    m.accoes = AccaoEntidade;
    m.fichaEntidade = QStringLiteral("PESSOAL");
    m.colunaEntidade = QStringLiteral("ID");
    banda(m.colunas, "Identificação",
          {"ID", "NOME", "MORADA", "CODPOSTAL|COD.POSTAL", "LOCALIDADE", "DISTRITO", "PAIS", "NIF", "NSS",
           "BI", "NACIONALIDADE_ID", "NOME_NACIONALIDADE|NOME DA NACIONALIDADE"});
    // Captions are written out where the field name will not do, mostly for accents: DATA_ADMISSAO
    // needs "DATA ADMISSÃO", while VALOR_HORA reads well without one. An empty middle part, as in
    // "INACTIVO||v", keeps the default caption and still gives marks.
    banda(m.colunas, "Diversos",
          {"TELEFONE1",
           "TELEFONE2",
           "PROFISSAO_ID|PROFISSÃO ID",
           "NOME_PROFISSAO|NOME DA PROFISSÃO",
           "PATRONO_ID",
           "NOME_ENTIDADE_PATRONAL|NOME DA ENTIDADE PATRONAL",
           "CATEGORIA_ID",
           "DEPARTAMENTO_ID",
           "NOME_DEPARTAMENTO|NOME DO DEPARTAMENTO",
           "VALOR_HORA",
           "DATA_ADMISSAO|DATA ADMISSÃO",
           "TIPO_CONTRATO_ID",
           "NOME_TIPO_CONTRATO",
           "DATA_CESSACAO|DATA CESSAÇÃO",
           "MOTIVO_CESSACAO_ID|MOTIVO CESSAÇÃO ID",
           "NOME_MOTIVO_CESSACAO|NOME MOTIVO CESSAÇÃO",
           "INACTIVO||v",
           "OBS",
           "SALARIO|SALÁRIO",
           "TIPO_SALARIO|TIPO SALÁRIO",
           "NOME_UNIDADE_TRABALHO|NOME TIPO SALÁRIO",
           "ID_CONTABILIDADE",
           "SEXO_ID",
           "NOME_SEXO",
           "ESTADO_CIVIL_ID",
           "NOME_ESTADO_CIVIL",
           "HABILITACOES_ID|HABILITAÇÕES ID",
           "NOME_HABILITACOES|NOME HABILITAÇÕES",
           "QUALIFICACAO_ID|QUALIFICAÇÃO ID",
           "NOME_QUALIFICACAO|NOME QUALIFICAÇÃO"});
    banda(m.colunas, "Info. Bancária",
          {"BK_BANCO_ID|BANCO", "BK_NIB|NIB", "BK_IBAN|IBAN", "BK_CONTA|Nº CONTA", "BK_CONTACTO|CONTACTO",
           "BK_TELEFONE|TELEFONE", "BK_DIVERSOS|DIVERSOS", "BK_BALCAO|BALCAO"});
    return m;
}

// Appends the columns of the hours list to c, band by band, in the order they are written. Years,
// months and the person and work numbers get a count in the footer, since adding them up would
// mean nothing.
void ColunasHorasPessoal(QVector<TAnaliseColuna>& c) {
    banda(c, "DATA",
          {"ANO||c", "MES|MÊS|mc", "SEMANA", "DATA", "DIA_MES|DIA do MÊS", "DIA_SEMANA|DIA da SEMANA|d"});
    // Quantities and totals are summed, while rates and factors are averaged: two rows at 10 and
    // 20 an hour should show 15 and not 30. Both kinds get the money format from banda.
    banda(c, "MOVIMENTO",
          {"UNIDADES||s", "UNIDADE_ID|TIPO DE UNIDADE", "NOME_UNIDADE|DESIGNAÇÃO DA UNIDADE", "HORAS||s",
           "VALOR_HORA|VALOR/HORA|a", "FACTOR_QTD|FACTOR QTD.|a", "FACTOR_VALOR||a",
           "VALOR_UNIDADE|VALOR/UNIDADE|a", "VALOR_TOTAL||s", "OBRA_MOV_OK|LANÇADO?|v"});
    banda(c, "FUNCIONÁRIO",
          {"PESSOAL_ID|ID DO FUNCIONÁRIO|c",
           "NOME_PESSOAL|NOME FUNCIONÁRIO",
           "PATRONO_ID|ENTIDADE PATRONAL",
           "NOME_ENTIDADE_PATRONAL|NOME DA ENTIDADE PATRONAL",
           "OBS",
           "DEPARTAMENTO_ID|DEPARTAMENTO",
           "NOME_DEPARTAMENTO|NOME DO DEPARTAMENTO",
           "PROFISSAO_ID|PROFISSÃO",
           "NOME_PROFISSAO|NOME DA PROFISSÃO",
           "QUALIFICACAO_ID|QUALIFICAÇÃO",
           "NOME_QUALIFICACAO|NOME DA QUALIFICAÇÃO",
           "CATEGORIA_ID|CATEGORIA",
           "NOME_CATEGORIA|NOME DA CATEGORIA",
           "HABILITACOES_ID|HABILITAÇÕES",
           "NOME_HABILITACOES|NOME DA HABILITAÇÕES",
           "NACIONALIDADE_ID|NACIONALIDADE",
           "NOME_NACIONALIDADE|NOME DA NACIONALIDADE",
           "ESTADO_CIVIL_ID|ESTADO CIVIL",
           "NOME_ESTADO_CIVIL|NOME DO ESTADO CIVIL",
           "INACTIVO|INACTIVO?|v"});
    banda(c, "OBRA",
          {"OBRA_ID|ID DA OBRA|c", "NOME_OBRA|NOME DA OBRA", "NUM_OBRA|NUMERO DA OBRA", "ESTADO",
           "NOME_ESTADO_OBRA|NOME DO ESTADO DA OBRA", "OBRA_CONCLUIDA|OBRA CONCLUÍDA?|v",
           "OBRA_INACTIVA|OBRA INACTIVA?|v"});
    banda(c, "SISTEMA", {"LASTCHANGE", "OPERADOR", "ID", "GUID"});
}

TAnaliseMembro HorasPessoal() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseHorasPessoalForm"), 70510,
                            "LISTAGEM DE HORAS DE PESSOAL", "LISTAGEM_HORAS_PESSOAL");
    m.dadosRelatorio = QStringLiteral("DBListHorasPessoal");
    m.tabela = QStringLiteral("PESSOAL_HORAS");
    m.preview = QStringLiteral("OBS");
    // The actions are flags joined with |, so the hours list offers the work as well as the
    // person. Its ID column names the hours record, which is why the entity column below is
    // PESSOAL_ID.
    m.accoes = AccaoEntidade | AccaoObra;
    m.fichaEntidade = QStringLiteral("PESSOAL");
    m.colunaEntidade = QStringLiteral("PESSOAL_ID");
    ColunasHorasPessoal(m.colunas);
    return m;
}

TAnaliseMembro FinanPessoal() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseFinanPessoalForm"), 70511,
                            "LISTAGEM FINANCEIRA DE PESSOAL", "LISTAGEM_FINANCEIRA_PESSOAL");
    m.dadosRelatorio = QStringLiteral("DBListPessoal");
    m.tabela = QStringLiteral("PESSOAL_INFO");
    // Replaces the ID set by Base, which is not among this list's columns. The same field is the
    // row's key and the key of the person's card.
    m.colunaChave = QStringLiteral("PESSOAL_ID");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    m.fichaEntidade = QStringLiteral("PESSOAL");
    m.colunaEntidade = QStringLiteral("PESSOAL_ID");
    m.outrasOcultas = true;
    banda(m.colunas, "IDENTIFICAÇÃO",
          {"PESSOAL_ID|ID|c", "NOME_PESSOAL|NOME", "ANO||c", "MES|MÊS|mc", "NIF", "NSS", "BI",
           "ID_CONTABILIDADE"});
    // The amounts are summed, but the hourly rate is averaged. SALARIO and the two factors have no
    // mark and so no footer here, although the hours list averages the factors.
    banda(m.colunas, "FINANCEIRA",
          {"SALARIO|SALÁRIO", "UNIDADE_ID", "NOME_UNIDADE_TRABALHO", "FACTOR_QTD|FACTOR QTD.", "FACTOR_VALOR",
           "VALOR_HORA|VALOR/HORA|a", "VALES||s", "PREMIOS|PRÉMIOS|s", "DESCONTOS||s", "DEDUCOES|DEDUÇÕES|s",
           "NUMERO_HORAS||s", "TOTAL_HORAS||s", "A_RECEBER||s"});
    // Hidden columns are still defined, with caption and band, so they are described like the
    // visible ones.
    banda(m.colunas, "DIVERSOS",
          {"OPERADOR||h", "OBS||h", "PATRONO_ID|ENTIDADE ID|h", "NOME_ENTIDADE_PATRONAL|ENTIDADE PATRONAL|h",
           "PROFISSAO_ID||h", "NOME_PROFISSAO|NOME PROFISSÃO|h"});
    return m;
}

// Builds one choice of the hours chart: one statement, one grouping field and the single series
// HORAS. The caption serves as the chart's title too, and the axis text serves as the group's
// caption. The financial chart has several series and is built by hand.
TEscolhaGrafico Escolha(const char* legenda, const char* query, const char* categoria, const char* eixo,
                        bool fora) {
    TEscolhaGrafico e;
    e.legenda = QString::fromUtf8(legenda);
    e.titulo = e.legenda;
    e.query = QLatin1String(query);
    TGrupoGrafico g{QLatin1String(categoria), QString::fromUtf8(eixo)};
    // Year-months are ordered by a field of their own, so a statement grouped by ANO_MES must also
    // return ANO_MES_ORDEM. The other categories get no order field. qstrcmp compares the text; ==
    // on the two pointers would not.
    if (qstrcmp(categoria, "ANO_MES") == 0) g.ordem = QStringLiteral("ANO_MES_ORDEM");
    e.grupos = {g};
    e.series = {serie("HORAS", "HORAS")};
    e.eixoCategorias = g.legenda;
    e.eixoValores = QString::fromUtf8("Nº de Horas");
    e.rotulosFora = fora;
    return e;
}

// Offers the hours by month, by person and by work, each from a statement of its own. The
// statement given to Base is that of the first choice, GRAFICO_HORAS_MESES, and the two must stay
// the same if the choices are reordered.
TAnaliseMembro GraficoHorasPessoal() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseGraficaHorasPessoalForm"), 70520,
                            "Análise Gráfica de Horas de Pessoal", "GRAFICO_HORAS_MESES");
    m.rotulosValores = true;
    m.escolhas = {Escolha("GRÁFICO DE HORAS POR MESES", "GRAFICO_HORAS_MESES", "ANO_MES", "Meses", false),
                  Escolha("GRÁFICO DE HORAS POR PESSOAL", "GRAFICO_HORAS_PESSOAL", "PESSOAL_ID",
                          "Nº do Funcionário", true),
                  Escolha("GRÁFICO DE HORAS POR OBRA", "GRAFICO_HORAS_OBRAS", "OBRA_ID", "Obras", true)};
    // The member itself starts with the groups and series of the first choice, matching the
    // statement given to Base. front() needs at least one choice, so the copies come after the
    // list is filled.
    m.grupos = m.escolhas.front().grupos;
    m.series = m.escolhas.front().series;
    return m;
}

// Has one choice with eight series, so it is filled here and not through Escolha. It shares
// category 70520 with the hours chart, and the two are told apart by their keys.
TAnaliseMembro GraficoFinanPessoal() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseGraficaFinanPessoalForm"), 70520,
                            "Análise Gráfica Financeira de Pessoal", "GRAFICO_FINAN_MESES");
    m.rotulosValores = true;
    TEscolhaGrafico e;
    e.legenda = QString::fromUtf8("GRÁFICO FINANCEIRO POR MESES");
    e.titulo = e.legenda;
    e.query = QStringLiteral("GRAFICO_FINAN_MESES");
    TGrupoGrafico g{QStringLiteral("ANO_MES"), QStringLiteral("Meses")};
    // The same rule as in Escolha: the months take their order from a companion field, which the
    // statement must return.
    g.ordem = QStringLiteral("ANO_MES_ORDEM");
    e.grupos = {g};
    // The select names these fields with blanks.
    e.series = {serie("VALOR HORA MÉDIO", "VALOR HORA MÉDIO"),
                serie("NUMERO HORAS", "NUMERO HORAS"),
                serie("TOTAL HORAS", "TOTAL HORAS"),
                serie("VALES", "VALES"),
                serie("PREMIOS", "PREMIOS"),
                serie("DESCONTOS", "DESCONTOS"),
                serie("DEDUCOES", "DEDUCOES"),
                serie("A RECEBER", "A RECEBER")};
    // An hourly rate is averaged and not added up. The index relies on VALOR HORA MÉDIO being the
    // first series above: a series put before it would take over the average.
    e.series[0].resumo = kv::GridSummary::Average;
    e.eixoCategorias = QStringLiteral("Meses");
    e.eixoValores = QStringLiteral("Valor");
    e.rotulosFora = true;
    m.escolhas = {e};
    // Copied after the average is set; done earlier, the member's own series would miss it.
    m.grupos = e.grupos;
    m.series = e.series;
    return m;
}

// Adds two filter fields for each of the seven classifications, fourteen in all: the code and the
// name. ESTADO_CIVIL gives ESTADO_CIVIL_ID with the caption "ESTADO CIVIL" and NOME_ESTADO_CIVIL
// with its own name as caption. This works as long as the statement names its fields by the same
// pattern.
void FiltrosClassificacao(TCampos& p) {
    const TArea f = TArea::Filtro;
    for (const char* par : {"CATEGORIA", "DEPARTAMENTO", "PROFISSAO", "QUALIFICACAO", "HABILITACOES",
                            "NACIONALIDADE", "ESTADO_CIVIL"}) {
        // These arrays own the text behind the constData pointers passed to dim, and they end with
        // each pass of the loop. Taking constData straight from the joined expression and keeping
        // it would leave a dangling pointer.
        const QByteArray id = QByteArray(par) + "_ID", nome = QByteArray("NOME_") + par;
        const QByteArray legendaId = QByteArray(par).replace('_', ' ');
        p.dim(id.constData(), legendaId.constData(), f);
        p.dim(nome.constData(), nome.constData(), f);
    }
}

// A pivot over the same statement as the HorasPessoal list, so a change to LISTAGEM_HORAS_PESSOAL
// touches both. People start in the rows and quarters in the columns; the other dimensions start
// in the filter area.
TAnaliseMembro PivotHorasPessoal() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnalisePivotHorasPessoalForm"), 70530,
                            "Análise Dinâmica de Horas de Pessoal", "LISTAGEM_HORAS_PESSOAL");
    // A mask with one bit per area: an area whose number is 2 has bit 4. The filter area is added
    // to the usual measure areas for HORAS, VALOR_HORA and UNIDADES, while VALOR_TOTAL keeps the
    // default of val.
    const unsigned quantia = kMedida | (1u << unsigned(TArea::Filtro));
    TCampos p;
    p.dim("NOME_PESSOAL", "NOME DO FUNCIONÁRIO", TArea::Linha);
    // The quarter is worked out from DATA by the grouping, so a date in May falls in the second
    // one. DATA is also added below as a field of its own, for filtering by day.
    p.dim("TRIMESTRE", "TRIMESTRE", TArea::Coluna, TAgrupamento::Trimestre, "DATA");
    p.val("HORAS", "HORAS", false, TResumo::Soma, quantia);
    p.val("VALOR_TOTAL", "VALOR TOTAL");
    const TArea f = TArea::Filtro;
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("NOME_OBRA", "NOME DA OBRA", f);
    p.dim("NUM_OBRA", "NUM. OBRA", f);
    p.dim("DATA", "DATA", f);
    p.dim("ANO", "ANO", f);
    p.dim("MES", "MÊS", f);
    p.dim("SEMANA", "SEMANA", f);
    // Grouped from DATA like the quarter, under a name of its own: the list's day column is
    // DIA_SEMANA and is a field of the statement.
    p.dim("DIA_DA_SEMANA", "DIA DA SEMANA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("DIA_MES", "DIA DO MÊS", f);
    p.dim("OBRA_MOV_OK", "MOVIMENTO OK?", f);
    p.dim("OPERADOR", "OPERADOR", f);
    p.dim("INACTIVO", "INACTIVO?", f);
    p.dim("OBRA_INACTIVA", "OBRA INACTIVA?", f);
    p.dim("OBRA_CONCLUIDA", "OBRA CONCLUÍDA?", f);
    p.dim("ESTADO", "ESTADO", f);
    p.dim("NOME_ESTADO_OBRA", "NOME ESTADO OBRA", f);
    p.dim("PESSOAL_ID", "FUNCIONÁRIO", f);
    p.dim("PATRONO_ID", "ENTIDADE PATRONAL", f);
    p.dim("NOME_ENTIDADE_PATRONAL", "NOME ENTIDADE PATRONAL", f);
    FiltrosClassificacao(p);
    p.dim("UNIDADE_ID", "UNIDADE", f);
    p.dim("NOME_UNIDADE", "NOME UNIDADE", f);
    // Averaged, as in the footer of the list, because the sum of hourly rates has no meaning.
    p.val("VALOR_HORA", "VALOR/HORA", true, TResumo::Media, quantia);
    p.val("UNIDADES", "UNIDADES", true, TResumo::Soma, quantia);
    // The factors are dimensions here, to filter by, although the list averages them as numbers.
    p.dim("FACTOR_QTD", "FACTOR QTD.", f);
    p.dim("FACTOR_VALOR", "FACTOR VALOR", f);
    // The fields are collected in p and copied once, so a field added to p after this line would
    // not reach the member.
    m.camposPivot = p.campos;
    return m;
}

// Like ListagemPessoal it takes its key from the caller, because it is registered twice with the
// same contents. A row is the equipment itself, so ID serves both as row key and as the key of its
// card.
TAnaliseMembro ListagemEquipamentos(const QString& chave) {
    TAnaliseMembro m = Base(chave, 70551, "LISTAGEM DE EQUIPAMENTOS", "LISTAGEM_EQUIPAMENTOS");
    m.dadosRelatorio = QStringLiteral("DBListEquipamentos");
    // Also the report module's general query.
    m.outrosDadosRelatorio = {QStringLiteral("DBReportsQuery")};
    m.tabela = QStringLiteral("EQUIPAMENTOS");
    m.preview = QStringLiteral("OBS1");
    m.accoes = AccaoEntidade;
    m.fichaEntidade = QStringLiteral("EQUIPAMENTOS");
    m.colunaEntidade = QStringLiteral("ID");
    banda(m.colunas, "IDENTIFICAÇÃO",
          {"ID", "NOME", "IDENTIFICACAO", "NUMERO_SERIE|NÚMERO de SÉRIE", "TIPO_ID|TIPO",
           "NOME_TIPO_EQUIPAMENTO|NOME do TIPO de EQUIPAMENTO", "ACTIVIDADE_ID|ACTIVIDADE",
           "NOME_ACTIVIDADE|NOME da ACTIVIDADE", "INACTIVO|INACTIVO?|v", "MARCA", "MODELO"});
    // Three working units, each with a code, a name and a price, written as three sets of the same
    // columns. The prices have no footer, since prices of different units cannot be added.
    banda(m.colunas, "FINANCEIRO",
          {"LANCA_CUSTO|LANÇA CUSTO?|v", "UNIDADE1_ID|UNIDADE 1", "NOME_UNIDADE_TRABALHO1|NOME UNIDADE 1",
           "PRECO_UN1|PREÇO UN. 1", "UNIDADE2_ID|UNIDADE 2", "NOME_UNIDADE_TRABALHO2|NOME UNIDADE 2",
           "PRECO_UN2|PREÇO UN. 2", "UNIDADE3_ID|UNIDADE 3", "NOME_UNIDADE_TRABALHO3|NOME UNIDADE 3",
           "PRECO_UN3|PREÇO UN. 3", "RUBRICA_ID|RÚBRICA", "NOME_RUBRICA|NOME da RÚBRICA"});
    banda(m.colunas, "DIVERSOS",
          {"FORNECEDOR_ID|FORNECEDOR", "NOME_FORNECEDOR|NOME do FORNECEDOR",
           "TIPO_AQUISICAO_ID|TIPO de AQUISIÇÃO", "OBS1|OBSERVAÇÃO 1", "DATA_AQUISICAO|DATA AQUISIÇÃO",
           "DATA_CESSACAO|DATA CESSAÇÃO", "ARTIGO_ID|ARTIGO ASSOCIADO",
           "NOME_ARTIGO|NOME DO ARTIGO ASSOCIADO", "LOCALIZACAO|LOCALIZAÇÃO", "CONTADOR",
           "TIPO_CONTADOR_ID|TIPO de CONTADOR", "NOME_UNIDADE_CONTADOR|NOME do TIPO de CONTADOR",
           "OBS2|OBSERVAÇÃO 2"});
    // No captions are given, so the user fields show under their own names, which have no
    // underscore to replace.
    banda(m.colunas, "CAMPOS DO UTILIZADOR",
          {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1D", "USER2D", "USER3D", "USER1N",
           "USER2N", "USER3N"});
    return m;
}

// The usage list shares LISTAGEM_HORAS_EQUIPAMENTOS with GraficoHorasEquipamentos and
// PivotHorasEquipamentos, so a field renamed in that statement must be renamed in all three. Its
// ID names the usage record, and the equipment's card is opened through EQUIPAMENTO_ID.
TAnaliseMembro HorasEquipamentos() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseHorasEquipamentosForm"), 70560,
                            "LISTAGEM DE UTILIZAÇÃO DE EQUIPAMENTOS", "LISTAGEM_HORAS_EQUIPAMENTOS");
    m.dadosRelatorio = QStringLiteral("DBListHorasEquipamentos");
    m.tabela = QStringLiteral("EQUIPAMENTOS_HORAS");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    m.fichaEntidade = QStringLiteral("EQUIPAMENTOS");
    m.colunaEntidade = QStringLiteral("EQUIPAMENTO_ID");
    banda(m.colunas, "MOVIMENTO",
          {"DATA", "ANO||c", "MES|MÊS|mc", "SEMANA", "DIA_SEMANA|DIA DA SEMANA|d", "QTD||s",
           "UNIDADE_ID|UNIDADE", "NOME_UNIDADE|NOME DA UNIDADE", "VALOR_UN|VALOR UN.|s", "VALOR_TOTAL||s",
           "OBRA_MOV_OK|LANÇADO?|v"});
    banda(m.colunas, "EQUIPAMENTO",
          {"EQUIPAMENTO_ID|EQUIPAMENTO", "NOME_EQUIPAMENTO|NOME DO EQUIPAMENTO", "TIPO_ID|TIPO",
           "NOME_TIPO_EQUIPAMENTO|NOME DO TIPO DE EQUIPAMENTO", "ACTIVIDADE_ID|ACTIVIDADE",
           "NOME_ACTIVIDADE|NOME DA ACTIVIDADE", "RUBRICA_ID|RÚBRICA", "NOME_RUBRICA|NOME DA RÚBRICA",
           "MARCA", "INACTIVO|INACTIVO?|v"});
    banda(m.colunas, "OBRA",
          {"OBRA_ID|ID DA OBRA|c", "NOME_OBRA|NOME DA OBRA", "NUM_OBRA|NUM. OBRA", "ESTADO",
           "NOME_ESTADO_OBRA|NOME DO ESTADO DA OBRA", "OBRA_INACTIVA|OBRA INACTIVA?|v",
           "OBRA_CONCLUIDA|OBRA CONCLUÍDA?|v"});
    banda(m.colunas, "SISTEMA", {"OBS", "OPERADOR", "LASTCHANGE", "GUID", "ID"});
    return m;
}

// Shares LISTAGEM_CUSTOS_EQUIPAMENTOS with GraficoCustosEquipamentos and PivotCustosEquipamentos;
// the fields those two use must stay in the statement even if they leave this list.
TAnaliseMembro CustosEquipamentos() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseCustosEquipamentosForm"), 70561,
                            "LISTAGEM DE CUSTOS DE EQUIPAMENTOS", "LISTAGEM_CUSTOS_EQUIPAMENTOS");
    m.dadosRelatorio = QStringLiteral("DBListCustosEquipamentos");
    m.tabela = QStringLiteral("EQUIPAMENTOS_CUSTOS");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    m.fichaEntidade = QStringLiteral("EQUIPAMENTOS");
    m.colunaEntidade = QStringLiteral("EQUIPAMENTO_ID");
    // The amounts appear twice, as entered and in the base currency, with the currency and rate
    // hidden. The base sums hold across rows of different currencies, and the chart and the pivot
    // take their amounts from the _BASE fields. Marks combine: "MES|MÊS|hmc" is hidden, shows
    // month names and has a count.
    banda(m.colunas, "MOVIMENTO",
          {"EQUIPAMENTO_ID|EQUIPAMENTO",
           "NOME_EQUIPAMENTO|NOME DO EQUIPAMENTO",
           "DATA",
           "ANO||hc",
           "MES|MÊS|hmc",
           "SEMANA||h",
           "DIA_SEMANA|DIA DA SEMANA|hd",
           "DOCUMENTO||c",
           "DESCRICAO|DESCRIÇÃO",
           "TIPO_CUSTO_ID|TIPO de CUSTO|t",
           "QTD|QTD.|s",
           "VALOR||s",
           "DESCONTO||s",
           "IMPOSTO_TAXA|IMPOSTO %",
           "IMPOSTO_VALOR|IMPOSTO $|s",
           "TOTAL||s",
           "MOEDA_ID|MOEDA|h",
           "CAMBIO||h",
           "VALOR_BASE|VALOR (BASE)|s",
           "DESCONTO_BASE|DESCONTO (BASE)|s",
           "IMPOSTO_VALOR_BASE|IMPOSTO $ (BASE)|s",
           "TOTAL_BASE|TOTAL (BASE)|s"});
    banda(m.colunas, "EQUIPAMENTO",
          {"TIPO_ID|TIPO", "NOME_TIPO_EQUIPAMENTO|NOME do TIPO de EQUIPAMENTO", "ACTIVIDADE_ID|ACTIVIDADE",
           "NOME_ACTIVIDADE|NOME da ACTIVIDADE", "MARCA", "INACTIVO|INACTIVO?|v",
           "IDENTIFICACAO|IDENTIFICAÇÃO", "NUMERO_SERIE|NUMERO de SÉRIE"});
    banda(m.colunas, "DIVERSOS",
          {"RUBRICA_ID|RÚBRICA", "NOME_RUBRICA|NOME DA RÚBRICA", "SERIE|SÉRIE|h",
           "NOME_SERIE|NOME da SÉRIE|h", "FORNECEDOR_PK|FORNECEDOR", "NOME_FORNECEDOR|NOME do FORNECEDOR",
           "CONTADOR", "OK|LANÇADO?|v"});
    banda(m.colunas, "SISTEMA", {"OBS", "OPERADOR", "GUID||h", "ID", "LASTCHANGE||h"});
    return m;
}

// Adds to grupo() the way a coded value is turned into a name, for fields such as DIA_SEMANA and
// TIPO_CUSTO_ID whose numbers say little on an axis. It differs from grupo by its capital letter
// alone, so take care which one is called.
TGrupoGrafico Grupo(const char* campo, const char* legenda, TGrupoGrafico::Nomes nomes, bool oculto = false) {
    TGrupoGrafico g = grupo(campo, legenda, oculto);
    g.nomes = nomes;
    return g;
}

// Charts the rows of the usage list itself, with no statement of its own, in contrast to the hours
// chart of the staff. The grouping is therefore left to the chart, which can group by any of the
// seventeen fields given here.
TAnaliseMembro GraficoHorasEquipamentos() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseGraficaHorasEquipamentosForm"), 70570,
                            "Análise Gráfica de Utilização de Equipamentos", "LISTAGEM_HORAS_EQUIPAMENTOS");
    using N = TGrupoGrafico::Nomes;
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE UTILIZAÇÃO DE EQUIPAMENTOS");
    m.rotulosValores = true;
    m.grupos = {grupo("ANO", "ANO"), grupo("MES", "MÊS"), Grupo("DIA_SEMANA", "DIA", N::DiaSemana)};
    // These fourteen groups are passed as hidden and come after the three visible ones, in the
    // order written. A visible group belongs in the list above, because the loop hides whatever it
    // adds.
    for (const auto& [campo, legenda] : std::initializer_list<std::pair<const char*, const char*>>{
             {"EQUIPAMENTO_ID", "EQUIPAMENTO"},
             {"OBRA_ID", "OBRA"},
             {"SEMANA", "SEMANA"},
             {"RUBRICA_ID", "RÚBRICA"},
             {"UNIDADE_ID", "UNIDADE"},
             {"MARCA", "MARCA"},
             {"NOME_EQUIPAMENTO", "NOME_EQUIPAMENTO"},
             {"NOME_ACTIVIDADE", "NOME_ACTIVIDADE"},
             {"NOME_ESTADO_OBRA", "NOME_ESTADO_OBRA"},
             {"NOME_OBRA", "NOME_OBRA"},
             {"NOME_RUBRICA", "NOME_RUBRICA"},
             {"NOME_TIPO_EQUIPAMENTO", "NOME_TIPO_EQUIPAMENTO"},
             {"NOME_UNIDADE", "NOME_UNIDADE"},
             {"NUM_OBRA", "NUM. OBRA"}})
        m.grupos << grupo(campo, legenda, true);
    m.series = {serie("QTD", "QUANTIDADE"), serie("VALOR_TOTAL", "VALOR TOTAL"),
                serie("VALOR_UN", "VALOR UNITÁRIO")};
    return m;
}

TAnaliseMembro GraficoCustosEquipamentos() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseGraficaCustosEquipamentosForm"), 70571,
                            "Análise Gráfica de Custos de Equipamentos", "LISTAGEM_CUSTOS_EQUIPAMENTOS");
    using N = TGrupoGrafico::Nomes;
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE CUSTOS DE EQUIPAMENTOS");
    // Year, month and cost kind are visible; the day of the week is hidden here, while the usage
    // chart shows it. The cost kind and the day go through Grupo because they are stored as
    // numbers and need names.
    m.grupos = {grupo("ANO", "ANO"), grupo("MES", "MÊS"),
                Grupo("TIPO_CUSTO_ID", "TIPO de CUSTO", N::TipoCusto),
                Grupo("DIA_SEMANA", "DIA", N::DiaSemana, true)};
    for (const auto& [campo, legenda] : std::initializer_list<std::pair<const char*, const char*>>{
             {"EQUIPAMENTO_ID", "EQUIPAMENTO_ID"},
             {"SEMANA", "SEMANA"},
             {"RUBRICA_ID", "RUBRICA_ID"},
             {"MARCA", "MARCA"},
             {"NOME_EQUIPAMENTO", "NOME_EQUIPAMENTO"},
             {"NOME_ACTIVIDADE", "NOME_ACTIVIDADE"},
             {"NOME_RUBRICA", "NOME_RUBRICA"},
             {"NOME_TIPO_EQUIPAMENTO", "NOME_TIPO_EQUIPAMENTO"},
             {"FORNECEDOR_PK", "FORNECEDOR"},
             {"SERIE", "SÉRIE"}})
        m.grupos << grupo(campo, legenda, true);
    // The amounts are the _BASE ones, so that costs entered in different currencies can be added
    // in one series.
    m.series = {serie("QTD", "QUANTIDADE"), serie("TOTAL_BASE", "TOTAL"),
                serie("IMPOSTO_VALOR_BASE", "IMPOSTO")};
    return m;
}

// A pivot over the rows of the usage list, with equipment in the rows and quarters in the columns.
// The measures are the same three fields as the series of GraficoHorasEquipamentos.
TAnaliseMembro PivotHorasEquipamentos() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnalisePivotHorasEquipamentosForm"), 70580,
                            "Análise Dinâmica de Utilização de Equipamentos", "LISTAGEM_HORAS_EQUIPAMENTOS");
    TCampos p;
    p.dim("NOME_EQUIPAMENTO", "NOME_EQUIPAMENTO", TArea::Linha);
    p.dim("TRIMESTRE", "TRIMESTRE", TArea::Coluna, TAgrupamento::Trimestre, "DATA");
    p.val("QTD", "QTD.");
    p.val("VALOR_UN", "VALOR UN.");
    p.val("VALOR_TOTAL", "VALOR TOTAL");
    const TArea f = TArea::Filtro;
    p.dim("EQUIPAMENTO_ID", "EQUIPAMENTO", f);
    p.dim("OBRA_ID", "OBRA", f);
    p.dim("NOME_OBRA", "NOME_OBRA", f);
    p.dim("NUM_OBRA", "NUM. OBRA", f);
    p.dim("DATA", "DATA", f);
    p.dim("ANO", "ANO", f);
    p.dim("MES", "MÊS", f);
    p.dim("SEMANA", "SEMANA", f);
    // Under the name DIA this holds the day of the week grouped from DATA, not the day of the
    // month. In PivotVencimentos DIA is a plain field and the weekday is called DIA_SEMANA.
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("OBRA_MOV_OK", "MOVIMENTO OK?", f);
    p.dim("UNIDADE_ID", "UNIDADE", f);
    p.dim("NOME_UNIDADE", "NOME_UNIDADE", f);
    p.dim("OPERADOR", "OPERADOR", f);
    p.dim("TIPO_ID", "TIPO", f);
    p.dim("NOME_TIPO_EQUIPAMENTO", "NOME_TIPO_EQUIPAMENTO", f);
    p.dim("ACTIVIDADE_ID", "ACTIVIDADE", f);
    p.dim("NOME_ACTIVIDADE", "NOME_ACTIVIDADE", f);
    p.dim("RUBRICA_ID", "RÚBRICA", f);
    p.dim("NOME_RUBRICA", "NOME_RUBRICA", f);
    p.dim("MARCA", "MARCA", f);
    p.dim("INACTIVO", "INACTIVO?", f);
    p.dim("OBRA_INACTIVA", "OBRA_INACTIVA", f);
    p.dim("OBRA_CONCLUIDA", "OBRA_CONCLUIDA", f);
    p.dim("ESTADO", "ESTADO", f);
    p.dim("NOME_ESTADO_OBRA", "NOME_ESTADO_OBRA", f);
    m.camposPivot = p.campos;
    return m;
}

TAnaliseMembro PivotCustosEquipamentos() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnalisePivotCustosEquipamentosForm"), 70581,
                            "Análise Dinâmica de Custos de Equipamentos", "LISTAGEM_CUSTOS_EQUIPAMENTOS");
    TCampos p;
    p.dim("NOME_EQUIPAMENTO", "NOME_EQUIPAMENTO", TArea::Linha);
    p.dim("TRIMESTRE", "TRIMESTRE", TArea::Coluna, TAgrupamento::Trimestre, "DATA");
    p.val("QTD", "QTD.");
    // The amounts of this pivot are the base-currency ones, as in the chart, so a cell that mixes
    // currencies still adds up.
    p.val("TOTAL_BASE", "TOTAL (BASE)");
    p.val("IMPOSTO_VALOR_BASE", "IMPOSTO $ (BASE)", true);
    p.val("VALOR_BASE", "VALOR (BASE)", true);
    p.val("DESCONTO_BASE", "DESCONTO (BASE)", true);
    const TArea f = TArea::Filtro;
    // The cost kind as its number, as stored.
    p.dim("TIPO_CUSTO_ID", "TIPO de CUSTO", f);
    p.dim("EQUIPAMENTO_ID", "EQUIPAMENTO", f);
    // DATA stays a field of its own although TRIMESTRE and DIA are grouped from it: those answer
    // by quarter and weekday, this one by date.
    p.dim("DATA", "DATA", f);
    p.dim("ANO", "ANO", f);
    p.dim("MES", "MÊS", f);
    p.dim("SEMANA", "SEMANA", f);
    p.dim("DIA", "DIA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("DOCUMENTO", "DOCUMENTO", f);
    p.dim("TIPO_ID", "TIPO", f);
    p.dim("NOME_TIPO_EQUIPAMENTO", "NOME_TIPO_EQUIPAMENTO", f);
    p.dim("ACTIVIDADE_ID", "ACTIVIDADE", f);
    p.dim("NOME_ACTIVIDADE", "NOME_ACTIVIDADE", f);
    p.dim("RUBRICA_ID", "RÚBRICA", f);
    p.dim("NOME_RUBRICA", "NOME_RUBRICA", f);
    p.dim("MARCA", "MARCA", f);
    p.dim("FORNECEDOR_PK", "FORNECEDOR", f);
    p.dim("NOME_FORNECEDOR", "NOME_FORNECEDOR", f);
    p.dim("SERIE", "SÉRIE", f);
    p.dim("OK", "LANÇADO?", f);
    p.dim("OPERADOR", "OPERADOR", f);
    m.camposPivot = p.campos;
    return m;
}

// Lists the productions from ANALISE_PRODUCOES, which GraficoProducoes reads as well. Besides the
// entity it offers the article and the document, to open or preview. The entity of a row is its
// customer, found through CLIENTE_PK, and the action gets a caption that says so.
TAnaliseMembro Producoes() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureAnaliseProducoesForm"), 70450, "LISTAGEM DE PRODUÇÕES",
                            "ANALISE_PRODUCOES");
    m.dadosRelatorio = QStringLiteral("DBListProducoes");
    m.tabela = QStringLiteral("PRODUCOES");
    m.preview = QStringLiteral("OBS1");
    // Set to false here and in ValesCheques, the two members whose keys start with EnsureAnalise
    // and not with EnsureHostedAnalise.
    m.hospedada = false;
    m.accoes = AccaoEntidade | AccaoArtigo | AccaoDocumento | AccaoPreVisualizar;
    m.fichaEntidade = QStringLiteral("CLIENTES");
    m.colunaEntidade = QStringLiteral("CLIENTE_PK");
    m.legendaEntidade = QStringLiteral("Abrir ficha do Cliente");
    banda(m.colunas, "DOCUMENTO",
          {"TIPO_DOC|TIPO DOC.", "NOME_DOCUMENTO|NOME DO DOCUMENTO", "SERIE|SÉRIE|h",
           "NOME_SERIE|NOME DA SÉRIE|h", "NUMERO|NÚMERO", "DATA", "HORA||h", "ANO", "MES|MÊS|m", "SEMANA||h",
           "DATA_ABERTURA|DATA de ABERTURA", "DATA_FECHO|DATA de FECHO", "DURACAO|DURAÇÃO",
           "REFERENCIA|REFERÊNCIA|h"});
    // Added one by one because banda has no mark for these two lookups. They follow the DOCUMENTO
    // columns at once and repeat the band's name, so they stay with that band; if the band is
    // renamed above, it must be renamed here.
    m.colunas << col("ESTADO", "ESTADO", QStringLiteral("DOCUMENTO"), R::Nenhum, 80, true, kEstado)
              << col("TIPO_STK", "TIPO STOCK", QStringLiteral("DOCUMENTO"), R::Nenhum, 80, true, kTipoStock);
    // The factor and the A, B and C quantities are hidden but keep their sum, so their footer is
    // defined should they be shown. QTD and TOTAL are visible and summed.
    banda(m.colunas, "ARTIGO",
          {"ARMAZEM_ID|ARMAZÉM",
           "NOME_ARMAZEM|NOME DO ARMAZÉM",
           "REF_ARTIGO|CÓDIGO",
           "NOME_ARTIGO|NOME DO ARTIGO",
           "QTD|QTD.|s",
           "UNIDADE",
           "QTD_FACTOR|QTD. FACTOR|hs",
           "QTD_A||hs",
           "QTD_B||hs",
           "QTD_C||hs",
           "QTD_ABC||hs",
           "QTD_TOTAL|QTD. TOTAL|hs",
           "TOTAL||s",
           "FAMILIA_ID|1ª FAMÍLIA",
           "NOME_FAMILIA|NOME DA 1ª FAMÍLIA",
           "SUB_FAMILIA_ID|2ª FAMÍLIA",
           "NOME_SUB_FAMILIA|NOME DA 2ª FAMÍLIA",
           "MARCA_PK|MARCA",
           "NOME_MARCA|NOME DA MARCA",
           "CODIGO|CÓDIGO|h",
           "IS_REFERENCIA|É REFERÊNCIA?|hv",
           "HOR||h",
           "VER||h"});
    banda(m.colunas, "IDENTIFICAÇÃO DO CLIENTE",
          {"CLIENTE_PK|CLIENTE", "NOME_CLIENTE|NOME DO CLIENTE", "REGIAO_ID|REGIÃO",
           "NOME_REGIAO|NOME DA REGIÃO"});
    // CUSTO_ARTIGOS and CUSTO_MAO_OBRA have no footer, while TOTAL_BASE is summed: it is in the
    // base currency, so rows with different currencies can be added.
    banda(m.colunas, "VALORES",
          {"CUSTO_ARTIGOS", "CUSTO_MAO_OBRA|CUSTO MÃO DE OBRA", "TOTAL_BASE||s", "MOEDA_ID|MOEDA|h",
           "CAMBIO|CÂMBIO|h", "CUSTO_ARTIGOS_BASE||h", "CUSTO_MAO_OBRA_BASE|CUSTO MÃO DE OBRA BASE|h"});
    banda(m.colunas, "TAXAS",
          {"T_ECO_VALOR|ECO VALOR TOTAL|s", "T_ECO_VALOR_BASE||hs", "T_ECO_REEE|ECO REEE TOTAL|s",
           "T_ECO_REEE_BASE||hs", "T_DIREITOS_AUTOR|DIREITOS AUTOR TOTAL|s", "T_DIREITOS_AUTOR_BASE||hs"});
    banda(m.colunas, "DIVERSOS",
          {"LINHAS", "TAREFAS", "TECNICO_PK|TÉCNICO", "NOME_TECNICO|NOME DO TÉCNICO", "OBS1|OBSERVAÇÃO 1",
           "TEM_SERIES|TEM Nºs de SÉRIE?|v", "TEM_GRELHAS|TEM GRELHAS?|v", "TEM_LOTES|TEM LOTES?|v",
           "OBS2|OBSERVAÇÃO 2"});
    banda(m.colunas, "SISTEMA", {"DATA_REGISTO||h", "ID", "OPERADOR"});
    return m;
}

TAnaliseMembro GraficoProducoes() {
    TAnaliseMembro m = Base(QStringLiteral("EnsureHostedAnaliseGraficaProducoesForm"), 70460,
                            "Análise Gráfica de Produções", "ANALISE_PRODUCOES");
    m.tituloGrafico = QString::fromUtf8("GRÁFICO DE PRODUÇÕES");
    m.rotulosValores = true;
    // Four groups are visible and eight hidden. Region, family, brand, customer, series and
    // document type are grouped by their names, so two codes with the same name may fall together;
    // the article is grouped by its code.
    m.grupos = {grupo("REF_ARTIGO", "ARTIGO"),
                grupo("NOME_TECNICO", "TÉCNICO"),
                grupo("ANO", "ANO"),
                grupo("MES", "MÊS"),
                grupo("NOME_REGIAO", "REGIÃO", true),
                grupo("NOME_FAMILIA", "FAMÍLIA", true),
                grupo("NOME_SUB_FAMILIA", "SUB-FAMÍLIA", true),
                grupo("NOME_MARCA", "MARCA", true),
                grupo("NOME_CLIENTE", "CLIENTE", true),
                grupo("NOME_SERIE", "SÉRIE", true),
                grupo("NOME_DOCUMENTO", "TIPO DOC.", true),
                grupo("SEMANA", "SEMANA", true)};
    // The series are taken from the _BASE fields, whatever currency a production was entered in.
    // The list keeps several of these columns hidden, but the statement must go on returning them
    // for this chart.
    m.series = {serie("TOTAL_BASE", "TOTAL"),
                serie("CUSTO_ARTIGOS_BASE", "CUSTO ARTIGOS"),
                serie("CUSTO_MAO_OBRA_BASE", "CUSTO MÃO OBRA"),
                serie("T_DIREITOS_AUTOR_BASE", "DIREITOS AUTOR", true),
                serie("T_ECO_REEE_BASE", "ECO REEE", true),
                serie("T_ECO_VALOR_BASE", "ECO VALOR", true)};
    return m;
}

TAnaliseMembro ValesCheques() {
    // Shares the staff list's category: its saved filters, views and report list.
    TAnaliseMembro m = Base(QStringLiteral("EnsureAnaliseValesChequesForm"), 70501,
                            "LISTAGEM DE VALES E CHEQUES DO POS", "ANALISE_VALES_CHEQUES");
    m.dadosRelatorio = QStringLiteral("DBListValesCheques");
    m.tabela = QStringLiteral("POS_VALES_CHEQUES");
    // No actions and no entity card are set for this list, so the members' defaults apply to its
    // rows.
    m.hospedada = false;
    banda(m.colunas, "DOCUMENTO",
          {"TIPO_DOC|TIPO DOC.",
           "NOME_DOCUMENTO|NOME do DOCUMENTO",
           "SERIE|SÉRIE|h",
           "NOME_SERIE|NOME da SÉRIE|h",
           "FILIAL||h",
           "NOME_FILIAL|NOME da FILIAL|h",
           "NUMERO|NÚMERO",
           "DATA",
           "ANO||h",
           "MES|MÊS|hm",
           "SEMANA||h",
           "VALOR",
           "MOEDA||h",
           "CAMBIO||h",
           "VALOR_BASE|VALOR (BASE)|h",
           "VALIDADE",
           "SEM_VALIDADE|SEM VALIDADE?|v",
           "LIQUIDADO|LIQUIDADO?|v",
           "DATA_LIQUIDADO|DATA LIQUIDAÇÃO",
           "CODIGO_BARRAS|CÓDIGO de BARRAS"});
    banda(m.colunas, "DIVERSOS",
          {"TERMINAL_PK|TERMINAL", "NOME_TERMINAL|NOME do TERMINAL", "CAIXA_PK|CAIXA",
           "NOME_CAIXA|NOME da CAIXA", "CAIXA_SESSAO|SESSÃO de CAIXA", "CAIXA_DELTA|TIPO de VALOR|h",
           "VENDEDOR_PK|VENDEDOR", "NOME_VENDEDOR|NOME do VENDEDOR"});
    // This band and the next repeat captions such as TIPO DOC., NÚMERO and ANO for different
    // documents: the REF_ fields name the linked one, the PAGO_ fields the one that settled it.
    // The band title is what tells them apart on screen, so the two sets should not be merged.
    banda(m.colunas, "LIGAÇÃO",
          {"REF_TIPO_DOC|TIPO DOC.", "NOME_DOCUMENTO_LIGADO|NOME do DOCUMENTO", "REF_NUMERO|NÚMERO",
           "REF_ANO|ANO", "REF_SERIE|SÉRIE|h", "NOME_SERIE_LIGADO|NOME da SÉRIE", "REF_FILIAL|FILIAL",
           "NOME_FILIAL_LIGADO|NOME da FILIAL"});
    banda(m.colunas, "LIQUIDAÇÃO",
          {"PAGO_TIPO_DOC|TIPO DOC.", "NOME_DOCUMENTO_PAGO|NOME do DOCUMENTO", "PAGO_NUMERO|NÚMERO",
           "PAGO_ANO|ANO", "PAGO_SERIE|SÉRIE|h", "NOME_SERIE_PAGO|NOME da SÉRIE", "PAGO_FILIAL|FILIAL",
           "NOME_FILIAL_PAGO|NOME da FILIAL", "PAGO_CAIXA_PK|CAIXA", "NOME_CAIXA_PAGO|NOME da CAIXA",
           "PAGO_CAIXA_SESSAO|SESSÃO de CAIXA", "PAGO_TERMINAL_PK|TERMINAL",
           "NOME_TERMINAL_PAGO|NOME do TERMINAL", "PAGO_PAGAMENTO_ID|PAGAMENTO",
           "NOME_FORMA_PAGAMENTO|NOME da FORMA de PAGAMENTO"});
    banda(m.colunas, "SISTEMA", {"ID", "DATA_REGISTO|DATA de REGISTO", "OPERADOR", "LASTCHANGE"});
    return m;
}

} // namespace pessoal_analises_int

// Describes the salary pivot, which AnalisesPessoal does not include, so whoever needs it must ask
// for it here. It gives the fields and their areas: people in the rows, works in the columns,
// hours and total value as measures.
TAnaliseMembro PivotVencimentos() {
    using namespace pessoal_analises_int;
    TAnaliseMembro m =
        Base(pessoal_analises::kPivotVencimentos, 40300, "ANÁLISE DINÂMICA DE VENCIMENTOS", "");
    // Undoes the pointer set by Base: no statement belongs to this pivot, so its rows must come
    // from elsewhere, with fields named as below.
    m.sql = nullptr;
    TCampos p;
    p.dim("PESSOAL_NOME_ID", "FUNCIONÁRIO", TArea::Linha);
    p.dim("OBRA_NOME_ID", "OBRA", TArea::Coluna);
    p.val("HORAS", "HORAS");
    p.val("VALOR_TOTAL", "VALOR TOTAL");
    const TArea f = TArea::Filtro;
    p.dim("DIA", "DIA", f);
    p.dim("DATA", "DATA", f);
    // The weekday is grouped from DATA, so the rows need no such field but must carry DATA.
    p.dim("DIA_SEMANA", "DIA DA SEMANA", f, TAgrupamento::DiaSemana, "DATA");
    p.dim("UNIDADE_ID", "UNIDADE", f);
    m.camposPivot = p.campos;
    return m;
}

// Builds the members anew on each call and returns them by value: ten lists first, then eight
// charts and pivots. A new builder must be added here to be part of the set.
QVector<TAnaliseMembro> AnalisesPessoal() {
    using namespace pessoal_analises_int;
    using namespace pessoal_analises;
    // The in-line lists are the same rows under keys of their own: a window and a filter apart.
    QVector<TAnaliseMembro> out{ListagemPessoal(kListagemPessoal),
                                ListagemPessoal(kListagemPessoalEmbutida),
                                HorasPessoal(),
                                FinanPessoal(),
                                ListagemEquipamentos(kListagemEquipamentos),
                                ListagemEquipamentos(kListagemEquipamentosEmbutida),
                                HorasEquipamentos(),
                                CustosEquipamentos(),
                                Producoes(),
                                ValesCheques()};
    // Changes the columns in place, which is why the loop takes a reference that is not const. It
    // runs before the charts and pivots are added, as those define no columns; a list added after
    // this line would keep banda's starting width of 80.
    for (TAnaliseMembro& m : out) AjustarLarguras(m.colunas);
    out << GraficoHorasPessoal() << GraficoFinanPessoal() << PivotHorasPessoal() << GraficoHorasEquipamentos()
        << PivotHorasEquipamentos() << GraficoCustosEquipamentos() << PivotCustosEquipamentos()
        << GraficoProducoes();
    return out;
}
