/*
 * Describes the entity lists as data: each TAnaliseMembro holds a key, a title, a query name, the
 * actions of its rows and its columns grouped in bands. Membro fills what the lists share, Banda
 * and its relatives append columns from short text definitions, and one function per list puts
 * them together. ListagensEntidades returns the main lists; ListagensFichas returns the lists of
 * contacts, annotations and attachments, most of them built from a table of subjects. Column order
 * is the order of the calls, and some settings find their column by its position, so they must
 * directly follow the call that added it.
 */
#include "analyses/listings/engine/ListagensEntidades.h"

#include "analyses/AnalysesSql.h"
#include "core/session/engine/MainModule.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QRegularExpression>

using namespace kv;
using namespace kv::db;

namespace {

using Colunas = QVector<TAnaliseColuna>;

// Wide enough for the caption; names and texts wider.
int Largura(const QString& campo, const QString& legenda) {
    // NOME_TEL is left out because NOME_TEL1TIPO and its like hold a short telephone type, not a
    // name; by the NOME_ prefix alone they would get 200.
    if (campo == QLatin1String("NOME") ||
        (campo.startsWith(QLatin1String("NOME_")) && !campo.startsWith(QLatin1String("NOME_TEL"))) ||
        campo == QLatin1String("MORADA") || campo == QLatin1String("OBS") ||
        campo == QLatin1String("DESCRICAO"))
        return 200;
    // Eight units a character and 16 over, but not less than 70: "CÓD. POSTAL" has 11 characters
    // and gets 104, while "NIF" would get 40 and is raised to 70.
    return std::max<int>(70, int(legenda.size()) * 8 + 16);
}

// A band's columns, each "CAMPO" (its caption the field's name), "CAMPO=LEGENDA", and
// with a leading '~' available but not shown.
void Banda(Colunas& out, const QString& banda, std::initializer_list<const char*> defs) {
    // Appends to whatever is already there, so a second call with the same band name carries that
    // band on.
    for (const char* def : defs) {
        QString s = QString::fromUtf8(def);
        const bool oculta = s.startsWith(QLatin1Char('~'));
        // The mark goes before the split, or it would end up in the field's name: "~TIPO_MERCADO"
        // must give the field TIPO_MERCADO.
        if (oculta) s.remove(0, 1);
        // Only the first '=' separates, and the caption takes all that follows it.
        const qsizetype igual = s.indexOf(QLatin1Char('='));
        TAnaliseColuna c;
        c.campo = igual < 0 ? s : s.left(igual);
        c.legenda = igual < 0 ? s : s.mid(igual + 1);
        c.banda = banda;
        c.visivel = !oculta;
        c.largura = Largura(c.campo, c.legenda);
        out << c;
    }
}

// The field's name in words, as the articles list captions its columns:
// PRECO_COMPRA "PREÇO COMPRA", CODIGO_BARRAS1 "CÓDIGO BARRAS 1".
QString EmPalavras(const QString& campo) {
    // Whole words only, looked up after the split at '_' and after a trailing number is cut off. A
    // word that is not here is used as it stands, so a new field with an accented word needs an
    // entry.
    static const QHash<QString, QString> acentos{{"CODIGO", "CÓDIGO"},
                                                 {"PRECO", "PREÇO"},
                                                 {"DESCRICAO", "DESCRIÇÃO"},
                                                 {"COMPOSICAO", "COMPOSIÇÃO"},
                                                 {"LIQUIDO", "LÍQUIDO"},
                                                 {"ULTIMO", "ÚLTIMO"},
                                                 {"MAXIMO", "MÁXIMO"},
                                                 {"MINIMO", "MÍNIMO"},
                                                 {"GENERO", "GÉNERO"},
                                                 {"FAMILIA", "FAMÍLIA"},
                                                 {"SUBFAMILIA", "SUBFAMÍLIA"},
                                                 {"MULTIPLOS", "MÚLTIPLOS"},
                                                 {"FORMULA", "FÓRMULA"},
                                                 {"BALANCA", "BALANÇA"},
                                                 {"BOTOES", "BOTÕES"},
                                                 {"RAPIDOS", "RÁPIDOS"},
                                                 {"NUMSERIES", "Nº SÉRIE"},
                                                 {"MARGEM", "MARGEM"},
                                                 {"CARACTERISTICAS", "CARACTERÍSTICAS"}};
    QStringList palavras;
    // Capitals followed by digits up to the end of the word. "1ST" and "USER1C" do not match and
    // stay whole.
    static const QRegularExpression digitos(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    for (const QString& p : campo.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = digitos.match(p);
        // UNIDADE1_FACTOR splits into UNIDADE1 and FACTOR; the first gives the root UNIDADE and
        // the number 1, so the caption is "UNIDADE 1 FACTOR". Words that begin with USER keep
        // their number attached.
        const QString raiz = m.hasMatch() && !p.startsWith(QLatin1String("USER")) ? m.captured(1) : p;
        palavras << acentos.value(raiz, raiz);
        // The root differs from the word only when a number was cut off, so captured(2) is read
        // only after a match.
        if (raiz != p) palavras << m.captured(2);
    }
    return palavras.join(QLatin1Char(' '));
}

// Every column of the articles list in words, but those the list names otherwise.
void BandaArtigos(Colunas& out, const QString& banda, std::initializer_list<const char*> defs) {
    // Only the columns added by this call are reworded. Those before it, such as the user fields
    // captioned by their own names, must keep their captions.
    const qsizetype antes = out.size();
    Banda(out, banda, defs);
    for (qsizetype i = antes; i < out.size(); ++i)
        if (out[i].legenda == out[i].campo) {
            // A caption equal to the field's name is taken as one not given; "CLASSE_SAFT=CLASSE"
            // therefore keeps CLASSE.
            out[i].legenda = EmPalavras(out[i].campo);
            // Banda measured the old caption. PRECO_VENDA1 has 12 characters and got 112; "PREÇO
            // VENDA 1" has 13 and needs 120.
            out[i].largura = Largura(out[i].campo, out[i].legenda);
        }
}

// The common start of every list here. The title is read as UTF-8 for its accents, and both texts
// are copied into the member, so callers may pass temporary buffers. Lists that need another key
// column or more settings change the member afterwards.
TAnaliseMembro Membro(const QString& chave, int categoria, const char* titulo, const char* query) {
    TAnaliseMembro m;
    m.chave = chave;
    m.categoria = categoria;
    m.titulo = QString::fromUtf8(titulo);
    m.query = QString::fromLatin1(query);
    // Only the address is kept: the member points to the statements and does not hold a copy.
    m.sql = &AnalysesStatements();
    // The usual key; Clientes replaces it with PK.
    m.colunaChave = QStringLiteral("ID");
    return m;
}

// Three columns for each of five telephones: the type's code, hidden, then the type's name and the
// number. They are built without Banda and get no width here; the closing pass of
// ListagensEntidades gives them one.
void Telefones(Colunas& c, const QString& banda) {
    for (int i = 1; i <= 5; ++i) {
        TAnaliseColuna tipo{QStringLiteral("TELEFONE%1_TIPO").arg(i),
                            QStringLiteral("TELEFONE%1_TIPO").arg(i), banda};
        tipo.visivel = false;
        c << tipo
          << TAnaliseColuna{QStringLiteral("TIPO_TELEFONE%1_NOME").arg(i),
                            QStringLiteral("TELEFONE %1 (NOME)").arg(i), banda}
          << TAnaliseColuna{QStringLiteral("TELEFONE%1").arg(i), QStringLiteral("TELEFONE %1").arg(i), banda};
    }
}

// Twelve columns, or nineteen with artigos, which adds the three T fields, a name for each and
// USER_CLASSE. The captions are the bare field names, and LegendasCamposUtilizador gives the
// branch's own wording under those same names, so the two must agree on them.
void CamposUtilizador(Colunas& c, const QString& banda, bool artigos = false) {
    for (int i = 1; i <= 6; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1C").arg(i), QStringLiteral("USER%1C").arg(i), banda};
    for (int i = 1; i <= 3; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1D").arg(i), QStringLiteral("USER%1D").arg(i), banda};
    for (int i = 1; i <= 3; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1N").arg(i), QStringLiteral("USER%1N").arg(i), banda};
    if (!artigos) return;
    for (int i = 1; i <= 3; ++i)
        c << TAnaliseColuna{QStringLiteral("USER%1T").arg(i), QStringLiteral("USER%1T").arg(i), banda}
          << TAnaliseColuna{QStringLiteral("NOME_USER%1T").arg(i), QStringLiteral("NOME_USER%1T").arg(i),
                            banda};
    // LegendasCamposUtilizador looks for no wording for this one, so it has a readable caption
    // from the start.
    c << TAnaliseColuna{QStringLiteral("USER_CLASSE"), QStringLiteral("USER CLASSE"), banda};
}

// Called once for each key of the customers list, so both copies have the same query, columns and
// actions. Rows are identified by PK, while the record is opened by ID; both fields must therefore
// stay among the columns, even if hidden.
TAnaliseMembro Clientes(const QString& chave) {
    TAnaliseMembro m = Membro(chave, 70101, "LISTAGEM DE CLIENTES", "LISTAGEM_CLIENTES");
    m.dadosRelatorio = QStringLiteral("DBListClientes");
    m.tabela = QStringLiteral("CLIENTES");
    m.colunaChave = QStringLiteral("PK");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    // The record opens by the row's integer id, whatever key the list shows.
    m.colunaEntidade = QStringLiteral("ID");
    // Its names of codes are look-ups: those of hidden columns are not made.
    m.soColunasVistas = true;
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("Identificação"),
          {"ID", "~FILIAL", "~PK", "NOME", "MORADA", "CODPOSTAL=CÓD. POSTAL", "LOCALIDADE", "DISTRITO",
           "PAIS=PAÍS", "NIF", "INACTIVO=INACTIVO?"});
    // The telephones come first in the Contactos band, and the next call continues it under the
    // same name.
    Telefones(c, QStringLiteral("Contactos"));
    Banda(c, QStringLiteral("Contactos"), {"CONTACTO", "EMAIL", "WEB"});
    Banda(c, QStringLiteral("Comercial"),
          {"DESCONTO=DESCONTO %",
           "RETENCAO=RETENÇÃO %",
           "~TIPO_MERCADO",
           "ACTIVIDADE_ID=ACTIVIDADE",
           "NOME_ACTIVIDADE=NOME da ACTIVIDADE",
           "COND_PAG_ID=COND. PAGAMENTO",
           "NOME_CONDICAO_PAGAMENTO=NOME da CONDIÇÃO de PAGAMENTO",
           "FORMA_PAG_ID=FORMA PAGAMENTO",
           "NOME_FORMA_PAGAMENTO=NOME da FORMA de PAGAMENTO",
           "REGIAO_ID=REGIÃO",
           "NOME_REGIAO=NOME da REGIÃO",
           "IDIOMA_ID=IDIOMA",
           "NOME_IDIOMA=NOME do IDIOMA",
           "PRECO_VENDA=PREÇO VENDA",
           "VENDEDOR_ID=VENDEDOR",
           "NOME_VENDEDOR=NOME do VENDEDOR",
           "MOEDA_ID=MOEDA",
           "EXPEDICAO_ID=EXPEDIÇÃO",
           "ISENTO_IVA=ISENTO IVA?",
           "ISENTO_TAXAS=ISENTO TAXAS?"});
    // The order matters to the line after this call: CC_PLAFOND must remain the first of exactly
    // four columns.
    Banda(c, QStringLiteral("Conta Corrente"),
          {"CC_PLAFOND=PLAFOND", "CC_BLOQUEADA=BLOQUEADA ?", "CC_TIPO_BLOQUEIO=TIPO de BLOQUEIO",
           "CC_BLOQUEIO_DIAS=BLOQUEIO (DIAS)"});
    // Counted from the end: four columns were just added, so size - 4 is CC_PLAFOND. A column
    // added to that band, or another band put in between, would move the sum to a different field.
    c[c.size() - 4].rodape = TRodape::Soma; // the customers' credit limits together
    Banda(c, QStringLiteral("Diversos"),
          {"LIGADOA_ID=LIGADO AO CLIENTE", "TIPO", "NOME_TIPO=NOME do TIPO", "BI", "BI_DATA=BI. DATA",
           "BI_ARQUIVO=BI. ARQUIVO", "ANIVERSARIO=ANIVERSÁRIO", "~RECEBE_DOC_EMAIL", "OBS=OBSERVAÇÕES"});
    // Some captions repeat those of the Contactos band, such as CONTACTO; the fields differ by
    // their BK_ prefix and the band tells the user which is meant.
    Banda(c, QString::fromUtf8("Informação Bancária"),
          {"BK_BANCO_ID=BANCO ID", "NOME_BANCO=NOME do BANCO", "BK_NIB=NIB", "BK_IBAN=IBAN",
           "BK_CONTA=Nº da CONTA", "BK_CONTACTO=CONTACTO", "BK_TELEFONE=TELEFONE", "BK_DIVERSOS=DIVERSOS",
           "BK_BALCAO=BALCÃO"});
    CamposUtilizador(c, QStringLiteral("Campos do Utilizador"));
    Banda(c, QStringLiteral("Sistema"), {"LASTCHANGE", "DATA_REGISTO=DATA de REGISTO"});
    return m;
}

// Built like Clientes, with three differences to keep in mind: the key column stays ID, as Membro
// set it, destino is 1, and the credit limit stands under Diversos without a sum.
TAnaliseMembro Fornecedores(const QString& chave) {
    TAnaliseMembro m = Membro(chave, 70151, "LISTAGEM DE FORNECEDORES", "LISTAGEM_FORNECEDORES");
    m.dadosRelatorio = QStringLiteral("DBListFornecedores");
    m.tabela = QStringLiteral("FORNECEDORES");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoEntidade;
    // The supplier lists carry 1 here, as do the suppliers' contacts, annotations and attachments
    // below; the customer lists do not.
    m.destino = 1;
    m.colunaEntidade = QStringLiteral("ID");
    m.soColunasVistas = true;
    Colunas& c = m.colunas;
    // The text key is what the list shows as the supplier's number; the id stays out of sight.
    Banda(c, QString::fromUtf8("Identificação"),
          {"~ID", "PK=ID", "~FILIAL", "NUM_CLIENTE=Nº de CLIENTE", "NOME", "MORADA", "CODPOSTAL=CÓD. POSTAL",
           "LOCALIDADE", "DISTRITO", "PAIS=PAÍS", "NIF", "INACTIVO=INACTIVO?"});
    Telefones(c, QStringLiteral("Contactos"));
    Banda(c, QStringLiteral("Contactos"), {"CONTACTO", "EMAIL", "WEB"});
    Banda(c, QStringLiteral("Comercial"),
          {"DESCONTO=DESCONTO %", "RETENCAO=RETENÇÃO %", "~TIPO_MERCADO", "ACTIVIDADE_ID=ACTIVIDADE",
           "NOME_ACTIVIDADE=NOME da ACTIVIDADE", "COND_PAG_ID=COND. PAGAMENTO",
           "NOME_CONDICAO_PAGAMENTO=NOME da CONDIÇÃO de PAGAMENTO", "FORMA_PAG_ID=FORMA PAGAMENTO",
           "NOME_FORMA_PAGAMENTO=NOME da FORMA de PAGAMENTO", "REGIAO_ID=REGIÃO",
           "NOME_REGIAO=NOME da REGIÃO", "IDIOMA_ID=IDIOMA", "NOME_IDIOMA=NOME do IDIOMA",
           "PRECO_VENDA=PREÇO VENDA", "MOEDA_ID=MOEDA", "EXPEDICAO_ID=EXPEDIÇÃO (ID)"});
    // Two links are possible here, to another supplier and to a customer, so the captions name the
    // kind of record that each id belongs to.
    Banda(c, QStringLiteral("Diversos"),
          {"CC_PLAFOND=PLAFOND", "LIGADOA_ID=LIGADO AO FORNECEDOR (ID)",
           "LIGADOA_CLI_ID=LIGADO AO CLIENTE (ID)", "TIPO", "NOME_TIPO=NOME do TIPO", "~RECEBE_DOC_EMAIL",
           "OBS=OBSERVAÇÕES", "ALVARA_OBS=ALVARA", "SEGURO_OBS=SEGURO"});
    Banda(c, QString::fromUtf8("Informação Bancária"),
          {"BK_BANCO_ID=BANCO ID", "NOME_BANCO=NOME do BANCO", "BK_NIB=NIB", "BK_IBAN=IBAN",
           "BK_CONTA=Nº da CONTA", "BK_CONTACTO=CONTACTO", "BK_TELEFONE=TELEFONE", "BK_DIVERSOS=DIVERSOS",
           "BK_BALCAO=BALCÃO"});
    CamposUtilizador(c, QStringLiteral("Campos do Utilizador"));
    Banda(c, QStringLiteral("Sistema"), {"LASTCHANGE", "DATA_REGISTO=DATA de REGISTO"});
    return m;
}

// The columns go through BandaArtigos, which turns field names into captions, so a definition
// needs its own text only where the words of the field would not do. The user fields are the
// exception and keep their names. Footers are set at the end, by field name.
TAnaliseMembro Artigos(const QString& chave) {
    TAnaliseMembro m = Membro(chave, 70401, "LISTAGEM DE ARTIGOS", "LISTAGEM_ARTIGOS");
    m.dadosRelatorio = QStringLiteral("DBListArtigos");
    m.tabela = QStringLiteral("ARTIGOS");
    m.preview = QStringLiteral("OBS");
    m.accoes = AccaoArtigo;
    Colunas& c = m.colunas;
    BandaArtigos(c, QString::fromUtf8("IDENTIFICAÇÃO"),
                 {"CODIGO", "NOME", "STOCK", "CODIGO_ALTERNATIVO", "CODIGO_BARRAS1", "CODIGO_BARRAS2",
                  "CLASSE_SAFT=CLASSE", "~TIPO_ARTIGO", "ARTIGO_ASSOCIADO", "ARTIGO_SUBSTITUTO", "INACTIVO",
                  "~CODIGO_ADUANEIRO"});
    BandaArtigos(c, QString::fromUtf8("PREÇOS DE COMPRA"),
                 {"PRECO_COMPRA", "DESCONTO1", "DESCONTO2", "DESCONTO3", "PRECO_COMPRA_LIQUIDO",
                  "DATA_PRECO_COMPRA", "PRECO_CUSTO", "DATA_PRECO_CUSTO", "PC_ULTIMO", "DATA_PC_ULTIMO",
                  "PC_MAIS_ALTO", "DATA_PC_MAIS_ALTO", "PC_MAIS_BAIXO", "DATA_PC_MAIS_BAIXO"});
    // These captions come from the names alone: MARGEM_LUCRO1 becomes "MARGEM LUCRO 1", and
    // DESCONTO1_VENDA becomes "DESCONTO 1 VENDA".
    BandaArtigos(c, QString::fromUtf8("PREÇOS DE VENDA"),
                 {"PRECO_VENDA1", "PRECO_VENDA2", "PRECO_VENDA3", "PRECO_VENDA4", "PRECO_VENDA5",
                  "MARGEM_LUCRO1", "MARGEM_LUCRO2", "MARGEM_LUCRO3", "MARGEM_LUCRO4", "MARGEM_LUCRO5",
                  "DESCONTO1_VENDA", "DESCONTO2_VENDA", "DESCONTO3_VENDA", "DESCONTO_MAXIMO"});
    BandaArtigos(c, QStringLiteral("IMPOSTOS/TAXAS"),
                 {"~ECO_VALOR", "~ECO_VALOR_ID", "~ECO_REEE", "~ECO_REEE_ID", "~DIREITOS_AUTOR",
                  "~DIREITOS_AUTOR_ID", "IVA_COMPRA_ID", "NOME_IVA_COMPRA", "IVA_VENDA_ID",
                  "NOME_IVA_VENDA"});
    // The two family levels are given their captions outright, while their name columns are worded
    // from the field: NOME_SUBFAMILIA becomes "NOME SUBFAMÍLIA".
    BandaArtigos(c, QStringLiteral("DIVERSOS"),
                 {"DESCRICAO", "CATEGORIA_ID", "NOME_CATEGORIA", "MARCA_PK", "NOME_MARCA",
                  "FAMILIA_ID=1ª FAMÍLIA", "NOME_FAMILIA", "SUB_FAMILIA_ID=2ª FAMÍLIA", "NOME_SUBFAMILIA",
                  "GENERO_PK", "NOME_GENERO", "WEB_FABRICANTE", "WEB_INTERNO"});
    BandaArtigos(c, QString::fromUtf8("CARACTERÍSTICAS"),
                 {"PESO", "VOLUME", "LARGURA", "COMPRIMENTO", "ALTURA", "TEM_GRELHAS", "TEM_NUMSERIES",
                  "~CUSTO_NUMSERIES", "~AUTO_NUMSERIES", "GARANTIA_VENDA", "GARANTIA_COMPRA", "TEM_LOTES",
                  "MOSTRAR_ONLINE", "GRELHAS_MEDIDA_HOR", "GRELHAS_MEDIDA_VER", "COMPOSICAO_ID",
                  "NOME_COMPOSICAO"});
    BandaArtigos(c, QString::fromUtf8("LOGÍSTICA"),
                 {"TIPO_QTD",
                  "UNIDADE_ID",
                  "UNIDADE_COMPRA_ID",
                  "UNIDADE_VENDA_ID",
                  "MOVIMENTA_STOCK",
                  "UNIDADE1",
                  "UNIDADE1_FACTOR",
                  "UNIDADE2",
                  "UNIDADE2_FACTOR",
                  "UNIDADE3",
                  "UNIDADE3_FACTOR",
                  "FORMULA_ID",
                  "~QTD_A",
                  "~QTD_B",
                  "~QTD_C",
                  "FORNECEDOR_ID",
                  "NOME_FORNECEDOR",
                  "STOCK_MINIMO",
                  "STOCK_MAXIMO",
                  "FACTURAR_QTD_MINIMA",
                  "FACTURAR_MULTIPLOS",
                  "PRAZO_COMPRA",
                  "PRAZO_VENDA",
                  "TIPO_COMPOSTO"});
    // The flag adds the T fields and USER_CLASSE, which the other lists using this function do not
    // have.
    CamposUtilizador(c, QStringLiteral("CAMPOS DO UTILIZADOR"), true);
    BandaArtigos(c, QStringLiteral("PONTO DE VENDA"),
                 {"POS_UTILIZAR", "POS_NOME", "POS_PEDE_QTD", "POS_PEDE_PRECO", "POS_USA_BALANCA",
                  "POS_IMAGEM", "POS_MOVIMENTA_PONTOS", "POS_TIPO_VALOR_PONTOS", "POS_VALOR_PONTOS",
                  "POS_BOTOES_RAPIDOS", "POS_ARTIGO_SUGERIDO", "POS_GERA_CHEQUE"});
    BandaArtigos(
        c, QStringLiteral("SISTEMA"),
        {"OBS", "~FOTO", "DATA_REGISTO", "OPERADOR", "NOME_1ST_CHAR=1ª LETRA do NOME", "ID", "LASTCHANGE"});
    // Prices, discounts and margins are averaged: a sum of unit prices or of rates is no
    // figure (the first two sale prices too).
    static const QStringList medias{"MARGEM_LUCRO1", "MARGEM_LUCRO2",        "MARGEM_LUCRO3", "MARGEM_LUCRO4",
                                    "MARGEM_LUCRO5", "PRECO_COMPRA",         "DESCONTO1",     "DESCONTO2",
                                    "DESCONTO3",     "PRECO_COMPRA_LIQUIDO", "PRECO_CUSTO",   "PRECO_VENDA1",
                                    "PRECO_VENDA2",  "PRECO_VENDA3",         "PRECO_VENDA4",  "PRECO_VENDA5"};
    // Runs after the last band so that it sees every column, wherever it stands.
    for (TAnaliseColuna& col : c)
        if (medias.contains(col.campo)) {
            // The match is on the whole name: DESCONTO1 is averaged, but DESCONTO1_VENDA and
            // PC_ULTIMO are not in the list and keep their default footer and format.
            col.rodape = TRodape::Media;
            col.formato = QStringLiteral("#,##0.00");
        }
    return m;
}

// Has a single key, so it takes no argument. It has the same category as the customers list,
// 70101, which means a category does not identify a list.
TAnaliseMembro Vendedores() {
    TAnaliseMembro m = Membro(listagens::kVendedores, 70101, "LISTAGEM DE VENDEDORES", "LISTAGEM_VENDEDORES");
    m.dadosRelatorio = QStringLiteral("DBListVendedores");
    m.tabela = QStringLiteral("VENDEDORES");
    m.accoes = AccaoEntidade;
    m.colunaEntidade = QStringLiteral("ID");
    Colunas& c = m.colunas;
    // Banda does not reword names, so a field without '=' is captioned exactly as it is written,
    // underscores included.
    Banda(c, QString::fromUtf8("Identificação"),
          {"ID", "NOME", "MORADA", "CODPOSTAL=COD.POSTAL", "LOCALIDADE", "DISTRITO", "PAIS", "NIF", "NSS",
           "BI", "NACIONALIDADE_ID", "NOME_NACIONALIDADE"});
    // Two plain telephone columns stand here instead of the five groups of Telefones, which would
    // add fields for types and their names.
    Banda(c, QStringLiteral("Diversos"),
          {"TELEFONE1",
           "TELEFONE2",
           "PROFISSAO_ID",
           "NOME_PROFISSAO",
           "PATRONO_ID",
           "NOME_ENTIDADE_PATRONAL",
           "CATEGORIA_ID",
           "DEPARTAMENTO_ID",
           "NOME_DEPARTAMENTO",
           "VALOR_HORA",
           "DATA_ADMISSAO",
           "TIPO_CONTRATO_ID",
           "NOME_TIPO_CONTRATO",
           "DATA_CESSACAO",
           "MOTIVO_CESSACAO_ID",
           "NOME_MOTIVO_CESSACAO",
           "INACTIVO",
           "OBS",
           "SALARIO=SALÁRIO",
           "TIPO_SALARIO=TIPO SALÁRIO",
           "NOME_UNIDADE_TRABALHO=NOME TIPO SALÁRIO",
           "ID_CONTABILIDADE",
           "SEXO_ID",
           "NOME_SEXO",
           "ESTADO_CIVIL_ID",
           "NOME_ESTADO_CIVIL",
           "HABILITACOES_ID",
           "NOME_HABILITACOES",
           "QUALIFICACAO_ID",
           "NOME_QUALIFICACAO"});
    Banda(c, QString::fromUtf8("Info. Bancária"),
          {"BK_BANCO_ID=BANCO", "BK_NIB", "BK_IBAN", "BK_CONTA=Nº CONTA", "BK_CONTACTO", "BK_TELEFONE",
           "BK_DIVERSOS", "BK_BALCAO=BALCAO"});
    return m;
}

// The one list of this group that sets hospedada to false. It gives no row action and no entity
// column either.
TAnaliseMembro Seguros() {
    TAnaliseMembro m = Membro(listagens::kSeguros, 71151, "LISTAGEM DE SEGUROS", "LISTAGEM_SEGUROS");
    m.dadosRelatorio = QStringLiteral("DBListSeguros");
    m.tabela = QStringLiteral("SEGUROS");
    m.hospedada = false;
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("APÓLICE"),
          {"ID", "APOLICE", "SEGURADORA_ID=SEGURADORA", "NOME_SEGURADORA=NOME DA SEGURADORA", "RAMO_ID=RAMO",
           "NOME_RAMO=NOME DO RAMO", "INACTIVO=INACTIVO?"});
    Banda(c, QStringLiteral("OBJECTO SEGURO"),
          {"OBJECTO_TIPO=TIPO DE OBJECTO", "OBJECTO=NOME DO OBJECTO", "EQUIPAMENTO_ID=EQUIPAMENTO",
           "NOME_EQUIPAMENTO=NOME DO EQUIPAMENTO", "PESSOAL_ID=PESSOA", "NOME_PESSOAL=NOME DA PESSOA",
           "OBRA_ID", "NOME_OBRA=NOME DA OBRA"});
    Banda(c, QString::fromUtf8("PRÉMIO"), {"PREMIO", "CAPITAL"});
    // VENCIDO and ALERTA are brought along hidden: they carry the two values that EstiloSeguro
    // turns into a row's style, so dropping them as unseen would take the colours away.
    Banda(c, QStringLiteral("AGENDAMENTO"),
          {"DATA_INICIO=DATA INÍCIO", "DATA_VENCIMENTO=DATA DE VENCIMENTO", "ALARME=ALARME?",
           "ALARME_DATA=DATA DO ALARME", "PERIODICIDADE", "~VENCIDO=VENCIDO?", "~ALERTA=ALERTA?"});
    CamposUtilizador(c, QStringLiteral("CAMPOS DO UTILIZADOR"));
    Banda(c, QStringLiteral("SISTEMA"), {"DATA_REGISTO=DATA DE REGISTO", "LASTCHANGE", "OBS"});
    return m;
}

// Each row is a card, with the data of the customer holding it in the second band. No table and no
// row action are set, and the key is the card row's own ID, not the customer's PK.
TAnaliseMembro Cartoes() {
    TAnaliseMembro m =
        Membro(listagens::kCartoes, 70103, "LISTAGEM DE CARTÕES DE CLIENTES", "LISTAGEM_CLI_CARTOES");
    m.dadosRelatorio = QStringLiteral("DBListClientesCartoes");
    Colunas& c = m.colunas;
    Banda(c, QString::fromUtf8("Identificação do Cartão"),
          {"NOME_CARTAO=NOME NO CARTÃO", "OBS", "NUMERO_CARTAO=NUMERO DO CARTÃO",
           "DATA_REGISTO=DATA DE REGISTO", "DATA_VALIDADE=DATA DE VALIDADE", "SEM_VALIDADE=SEM VALIDADE?",
           "PONTOS_INICIAIS", "PONTOS_REGISTADOS", "PONTOS_DEDUZIDOS",
           "PONTOS_DISPONIVEIS=PONTOS DISPONÍVEIS"});
    Banda(c, QString::fromUtf8("Identificação da Ficha"),
          {"PK=Nº de CLIENTE", "NOME_CLIENTE=NOME DA ENTIDADE", "INACTIVO=INACTIVO?", "TIPO",
           "NOME_TIPO_ENTIDADE=NOME DO TIPO", "REGIAO_ID=REGIÃO ID", "NOME_REGIAO=NOME DA REGIÃO",
           "ACTIVIDADE_ID", "NOME_ACTIVIDADE=NOME DA ACTIVIDADE", "CODPOSTAL=CÓDIGO POSTAL", "LOCALIDADE",
           "DISTRITO", "PAIS=PAÍS", "NIF"});
    Banda(c, QStringLiteral("Sistema"), {"ID"});
    return m;
}

} // namespace

// Nine lists, built anew at each call and returned by value, so a caller may change its copy
// without touching another's.
QVector<TAnaliseMembro> ListagensEntidades() {
    // The in-line lists are the same rows under keys of their own: a window, a filter
    // and rows apart from the tab's.
    QVector<TAnaliseMembro> membros{Clientes(listagens::kClientes),
                                    Clientes(listagens::kClientesEmbutida),
                                    Fornecedores(listagens::kFornecedores),
                                    Fornecedores(listagens::kFornecedoresEmbutida),
                                    Artigos(listagens::kArtigos),
                                    Artigos(listagens::kArtigosEmbutida),
                                    Vendedores(),
                                    Seguros(),
                                    Cartoes()};
    // Banda has already given its columns at least 70, so this reaches those of Telefones and
    // CamposUtilizador. "TELEFONE 1 (NOME)" has 17 characters and gets 152; NOME_USER1T gets 200
    // for its prefix. Both loops go by reference, or the widths would be set on copies.
    for (TAnaliseMembro& m : membros)
        for (TAnaliseColuna& c : m.colunas)
            if (c.largura == 0) c.largura = Largura(c.campo, c.legenda);
    return membros;
}

// Chooses between two query names for the articles list; without stock it is the name that Artigos
// already puts in its member.
QString QueryListagemArtigos(const QVariant& stkListaStock) {
    // Only the value 1 asks for stock. A null or invalid value, 0, 2 or a text that is not a
    // number all give the plain list.
    const bool stock = !stkListaStock.isNull() && stkListaStock.isValid() && stkListaStock.toInt() == 1;
    return stock ? QStringLiteral("LISTAGEM_ARTIGOS_STOCK") : QStringLiteral("LISTAGEM_ARTIGOS");
}

// Takes the settings as a map from column name to value and returns captions by list column. A
// field whose setting is missing or blank is left out of the result, so whoever applies it can
// leave the caption already there.
QHash<QString, QString> LegendasCamposUtilizador(const QHash<QString, QVariant>& definicoes) {
    QHash<QString, QString> out;
    // Looks up the setting "A_" plus the column and stores it trimmed. It also returns the text,
    // because a T field's wording is needed a second time for its name column.
    const auto legenda = [&](const QString& coluna) {
        const QString texto = definicoes.value(QStringLiteral("A_") + coluna).toString().trimmed();
        if (!texto.isEmpty()) out.insert(coluna, texto);
        return texto;
    };
    for (int i = 1; i <= 3; ++i) {
        const QString t = legenda(QStringLiteral("USER%1T").arg(i));
        // With A_USER2T set to " Cor ", USER2T becomes "Cor" and NOME_USER2T becomes "NOME de
        // Cor". Without the test, a blank setting would leave a bare "NOME de ".
        if (!t.isEmpty()) out.insert(QStringLiteral("NOME_USER%1T").arg(i), QStringLiteral("NOME de ") + t);
        legenda(QStringLiteral("USER%1N").arg(i));
        legenda(QStringLiteral("USER%1D").arg(i));
    }
    // Apart from the loop above because there are six C fields but only three of each other kind.
    for (int i = 1; i <= 6; ++i) legenda(QStringLiteral("USER%1C").arg(i));
    return out;
}

// Reads the branch's settings and leaves the wording to the overload above, which needs no
// database. One row is used; without a row the map is empty and so is the result.
QHash<QString, QString> LegendasCamposUtilizador(TMyDM& dm) {
    QHash<QString, QVariant> definicoes;
    Transaction tr(dm.WorkDatabase(), TransactionOptions::reading());
    Query q(tr, AnalysesSql("Listagens.LegendasUtilizador"));
    q.setParam(QStringLiteral("FILIAL"), dm.Filial());
    q.execute();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i) definicoes.insert(q.column(i).name.toUpper(), q.value(i));
    return LegendasCamposUtilizador(definicoes);
}

// The alert is tested first, so a policy with both flags at 1 is shown as an alert. Null counts as
// not set, and with neither flag the empty string means no special style.
QString EstiloSeguro(const QVariant& vencido, const QVariant& alerta) {
    if (!alerta.isNull() && alerta.toInt() == 1) return QStringLiteral("cxStyleVermelho");
    if (!vencido.isNull() && vencido.toInt() == 1) return QStringLiteral("cxStyleRealce");
    return {};
}

// ---- contacts, annotations and attachments

namespace {

using Defs = std::initializer_list<const char*>;

// Starts a contacts list with the contact's own columns. With departamento it shows the department
// and ends with OBS; without it, the contact's function, and no OBS. The choice affects the
// caller's preview, which names OBS by default.
void Contacto(Colunas& c, bool departamento) {
    const QString banda = QString::fromUtf8("Identificação do Contacto");
    if (departamento)
        Banda(c, banda, {"DEPARTAMENTO_ID=DEPARTAMENTO", "NOME_DEPARTAMENTO=NOME DO DEPARTAMENTO"});
    else
        Banda(c, banda, {"PROFISSAO_ID=FUNÇÃO ID", "NOME_PROFISSAO=NOME DA FUNÇÃO"});
    Banda(c, banda,
          {"NOME=NOME DO CONTACTO", "EMAIL", "IMS", "NOME_TEL1TIPO=TEL1. TIPO", "TELEFONE1=TELEFONE 1",
           "NOME_TEL2TIPO=TEL2. TIPO", "TELEFONE2=TELEFONE 2", "NOME_TEL3TIPO=TEL3. TIPO",
           "TELEFONE3=TELEFONE 3", "NOME_TEL4TIPO=TEL4. TIPO", "TELEFONE4=TELEFONE 4"});
    // Kept apart so that OBS comes after the telephones, as the last column of this call.
    if (departamento) Banda(c, banda, {"OBS"});
}

// What the three contacts lists share on top of Membro. The preview assumes an OBS column, which
// Contacto adds only with departamento.
TAnaliseMembro Contactos(const char* chave, int categoria, const char* titulo, const char* query) {
    TAnaliseMembro m = Membro(QString::fromLatin1(chave), categoria, titulo, query);
    m.dadosRelatorio = QStringLiteral("DBListFichaContactos");
    m.preview = QStringLiteral("OBS");
    return m;
}

// Builds the customers', suppliers' and works' contacts. The first two share the classification
// columns and open the owner's record, each by its own id column; the works' list has other owner
// columns and no action.
QVector<TAnaliseMembro> ListasContactos() {
    const QString ficha = QString::fromUtf8("Identificação da Ficha");
    // One definition for both owners, so a change here alters the customers' and the suppliers'
    // list together.
    const Defs classificacao = {"INACTIVO=INACTIVO?",
                                "TIPO",
                                "NOME_TIPO_ENTIDADE=NOME DO TIPO",
                                "REGIAO_ID=REGIÃO ID",
                                "NOME_REGIAO=NOME DA REGIÃO",
                                "ACTIVIDADE_ID",
                                "NOME_ACTIVIDADE=NOME DA ACTIVIDADE"};
    TAnaliseMembro cli = Contactos("EnsureHostedAnaliseCliContactosForm", 70102,
                                   "LISTAGEM DE CONTACTOS DE CLIENTES", "LISTAGEM_CLI_CONTACTOS");
    cli.accoes = AccaoEntidade;
    // The row's ID is the contact's, so the action must be given the owner's id instead. That is
    // why CLIENTE_ID is among the columns below, though hidden.
    cli.colunaEntidade = QStringLiteral("CLIENTE_ID");
    Contacto(cli.colunas, true);
    Banda(cli.colunas, QString::fromUtf8("Identificação do Contacto"),
          {"BI=BI (NÚMERO)", "BI_DATA=BI (DATA)", "BI_ARQUIVO=BI (ARQUIVO)", "NIF", "MORADA"});
    Banda(cli.colunas, ficha, {"CLIENTE_PK=ID do CLIENTE", "NOME_CLIENTE=NOME DO CLIENTE"});
    Banda(cli.colunas, ficha, classificacao);
    Banda(cli.colunas, ficha, {"VENDEDOR_ID", "NOME_VENDEDOR=NOME DO VENDEDOR", "~CLIENTE_ID"});

    TAnaliseMembro forn = Contactos("EnsureHostedAnaliseForContactosForm", 70152,
                                    "LISTAGEM DE CONTACTOS DE FORNECEDORES", "LISTAGEM_FOR_CONTACTOS");
    forn.accoes = AccaoEntidade;
    forn.destino = 1;
    // Same arrangement as for customers: the hidden FORNECEDOR_ID carries the id of the record to
    // open.
    forn.colunaEntidade = QStringLiteral("FORNECEDOR_ID");
    Contacto(forn.colunas, true);
    Banda(forn.colunas, ficha, {"PARENT_PK=Nº DO FORNECEDOR", "NOME_FORNECEDOR=NOME DO FORNECEDOR"});
    Banda(forn.colunas, ficha, classificacao);
    Banda(forn.colunas, ficha, {"~VENDEDOR_ID", "~NOME_VENDEDOR=NOME DO VENDEDOR", "~FORNECEDOR_ID"});

    TAnaliseMembro obras = Contactos("EnsureHostedAnaliseObrasContactosForm", 70312,
                                     "LISTAGEM DE REPONSÁVEIS DE OBRAS", "LISTAGEM_OBRAS_CONTACTOS");
    // Contacto is called without departamento and adds no OBS, so the preview set by Contactos
    // would name a column this list lacks.
    obras.preview.clear();
    Contacto(obras.colunas, false);
    Banda(obras.colunas, QString::fromUtf8("Identificação do Contacto"),
          {"FRACCAO_ID=FRACÇÃO ID", "USER_ID=UTILIZADOR"});
    // last() is USER_ID, just added. This must stay right after that call, since any later band
    // would put another column at the end.
    obras.colunas.last().lookup = listagens::kUtilizadores;
    Banda(obras.colunas, ficha,
          {"OBRA_ID=ID DA OBRA", "NOME_OBRA=NOME DA OBRA", "OBRA_INACTIVA=INACTIVA?",
           "OBRA_CONCLUIDA=CONCLUÍDA?", "TIPO_OBRA=TIPO DE OBRA", "NOME_TIPO=NOME DO TIPO", "ESTADO",
           "NOME_ESTADO=NOME DO ESTADO", "NUM_OBRA=Nº DE OBRA"});

    // The vector holds copies: from here on, changes must be made to out, as the next loop does,
    // and not to cli, forn or obras.
    QVector<TAnaliseMembro> out{cli, forn, obras};
    for (TAnaliseMembro& m : out) Banda(m.colunas, QStringLiteral("Sistema"), {"ID", "LASTCHANGE"});
    return out;
}

// A subject's annotations and attachments lists: what differs between them.
struct Sujeito {
    // NotasOuAnexos also compares this text to choose the owner's key column, so a changed suffix
    // needs the same change there.
    const char* sufixo;     // of the opener keys: "Cli" → EnsureHostedAnaliseCliAnotacoesForm
    const char* query;      // LISTAGEM_<query>_ANOTACOES, LISTAGEM_<query>_ANEXOS
    const char* titulo;     // LISTAGEM DE ANOTAÇÕES DE <titulo>
    const char* banda;      // the owner's band
    int categoriaAnotacoes; // the categories are the commands' (several shared)
    int categoriaAnexos;
    // Used for the attachments list only; the annotations list leaves its table of attachments
    // unset.
    const char* tabelaAnexos;
    // A Defs refers to its strings without owning them. The kDono constants below live as long as
    // the program, so copying them into a subject is enough.
    Defs donoAnotacoes; // the owner's columns in each list
    Defs donoAnexos;
    // From here on the fields have defaults, so a row of the table may end early: a subject
    // without actions, entity column or destination simply leaves them out.
    int accoesAnotacoes = 0;
    int accoesAnexos = 0;
    // Copied into a member only when that list has AccaoEntidade among its actions.
    const char* colunaEntidade = "";
    int destino = 0;
};

// Closes with the hidden CLIENTE_ID, the entity column of the "Cli" subject; without it the row
// would not carry the id its action opens.
const Defs kDonoCliente = {"NOME_CLIENTE=NOME DO CLIENTE",
                           "INACTIVO=INACTIVO?",
                           "TIPO",
                           "NOME_TIPO_ENTIDADE=NOME DO TIPO",
                           "REGIAO_ID=REGIÃO ID",
                           "NOME_REGIAO=NOME DA REGIÃO",
                           "ACTIVIDADE_ID",
                           "NOME_ACTIVIDADE=NOME DA ACTIVIDADE",
                           "~CLIENTE_ID"};
// Mirrors the customer's columns with the supplier's name and id; FORNECEDOR_ID is hidden and
// serves the action of the attachments list.
const Defs kDonoFornecedor = {"NOME_FORNECEDOR=NOME DO FORNECEDOR",
                              "INACTIVO=INACTIVO?",
                              "TIPO",
                              "NOME_TIPO_ENTIDADE=NOME DO TIPO",
                              "REGIAO_ID=REGIÃO ID",
                              "NOME_REGIAO=NOME DA REGIÃO",
                              "ACTIVIDADE_ID",
                              "NOME_ACTIVIDADE=NOME DA ACTIVIDADE",
                              "~FORNECEDOR_ID"};
// Begins with the owner's key, unlike the other owners, whose key NotasOuAnexos adds. Its USER_ID
// receives the users look-up there too.
const Defs kDonoContacto = {"PARENT_ID=Nº DO CONTACTO",
                            "NOME_CONTACTO",
                            "INACTIVO=INACTIVO?",
                            "REGIAO_ID=REGIÃO ID",
                            "NOME_REGIAO=NOME DA REGIÃO",
                            "ACTIVIDADE_ID",
                            "NOME_ACTIVIDADE=NOME DA ACTIVIDADE",
                            "USER_ID=UTILIZADOR",
                            "DEPARTAMENTO_ID",
                            "NOME_DEPARTAMENTO",
                            "CARGO_ID",
                            "NOME_CARGO",
                            "CATEGORIA_ID",
                            "NOME_CATEGORIA",
                            "SITUACAO_ID=SITUAÇÃO",
                            "NOME_SITUACAO"};
// The article's code is already shown as the owner's key under the caption CÓDIGO, so the CODIGO
// field itself comes last and hidden.
const Defs kDonoArtigo = {"NOME_ARTIGO",    "INACTIVO=INACTIVO?", "MARCA_PK",       "NOME_MARCA",
                          "FAMILIA_ID",     "NOME_FAMILIA",       "SUB_FAMILIA_ID", "NOME_SUBFAMILIA",
                          "CATEGORIA_ID",   "TIPO_ARTIGO",        "TIPO_COMPOSTO",  "CODIGO_BARRAS1",
                          "CODIGO_BARRAS2", "CODIGO_ALTERNATIVO", "~CODIGO"};
// Has no USER_ID: for works, NotasOuAnexos puts the user in the band of the note or attachment
// instead.
const Defs kDonoObra = {"NOME_OBRA",
                        "NUM_OBRA",
                        "OBRA_INACTIVA=INACTIVA?",
                        "CONCLUIDA=CONCLUÍDA?",
                        "TIPO_OBRA",
                        "NOME_TIPO",
                        "ESTADO",
                        "NOME_ESTADO",
                        "FRACCAO_ID"};
const Defs kDonoPessoal = {"NOME_PESSOAL=NOME DO PESSOAL", "INACTIVO=INACTIVO?",
                           "DEPARTAMENTO_ID=DEPARTAMENTO", "NOME_DEPARTAMENTO=NOME DO DEPARTAMENTO",
                           "CATEGORIA_ID=CATEGORIA",       "NOME_CATEGORIA=NOME DA CATEGORIA",
                           "PROFISSAO_ID=PROFISSÃO",       "NOME_PROFISSAO=NOME DA PROFISSÃO"};
const Defs kDonoEquipamento = {
    "NOME_EQUIPAMENTO", "INACTIVO=INACTIVO?", "EQUIPAMENTO_TIPO_ID=TIPO_ID",
    "NOME_TIPO",        "ACTIVIDADE_ID",      "NOME_ACTIVIDADE=NOME DA ACTIVIDADE"};
// The hidden VENDEDOR_ID is what the attachments list opens the salesperson by; the annotations
// list has the column but no action.
const Defs kDonoVendedor = {
    "NOME_VENDEDOR", "INACTIVO=INACTIVO?", "REGIAO_ID=REGIÃO ID", "NOME_REGIAO=NOME DA REGIÃO",
    "CATEGORIA_ID",  "NOME_CATEGORIA",     "~VENDEDOR_ID"};

// Fills the columns of one list in a fixed order: the note or file itself, the owner's key, the
// owner's data, then who wrote it and the system fields. The two kinds differ in the third column,
// in the look-up of types and in the name of the owner's key.
void NotasOuAnexos(TAnaliseMembro& m, const Sujeito& s, bool anexos) {
    Colunas& c = m.colunas;
    const QString anotacao =
        anexos ? QString::fromUtf8("Identificação do Anexo") : QString::fromUtf8("Identificação da Anotação");
    Banda(c, anotacao, {"DATA", "HORA", anexos ? "FICHEIRO" : "OBS", "TIPO_ID=TIPO", "DESCRICAO=DESCRIÇÃO"});
    // Second from the end is TIPO_ID, as DESCRICAO was added after it. The look-up must be set
    // before another band is appended.
    c[c.size() - 2].lookup =
        anexos ? QStringLiteral("EditRepository_Anexos") : QStringLiteral("EditRepository_Anotacoes");
    const QString dono = QString::fromUtf8(s.banda);
    // "Contactos" matches no branch below, because kDonoContacto brings its own PARENT_ID; a
    // branch for it would show the key twice.
    const QString sufixo = QString::fromLatin1(s.sufixo);
    // The owner's key: as its table names it.
    if (sufixo == QLatin1String("Cli"))
        Banda(c, dono, {"PARENT_PK=Nº DO CLIENTE"});
    else if (sufixo == QLatin1String("For"))
        Banda(c, dono, {"PARENT_PK=Nº DO FORNECEDOR"});
    else if (sufixo == QLatin1String("Vendedores"))
        Banda(c, dono, {"PARENT_PK=Nº DO VENDEDOR"});
    else if (sufixo == QLatin1String("Stk"))
        Banda(c, dono, {anexos ? "PARENT_PK=CÓDIGO" : "ARTIGO_ID=CÓDIGO"});
    else if (sufixo == QLatin1String("Obras"))
        Banda(c, dono, {anexos ? "PARENT_ID=ID DA OBRA" : "OBRA_ID=ID DA OBRA"});
    else if (sufixo == QLatin1String("Pessoal"))
        Banda(c, dono, {anexos ? "PARENT_ID=Nº DO PESSOAL" : "PESSOAL_ID=Nº DO PESSOAL"});
    else if (sufixo == QLatin1String("Equipamentos"))
        Banda(c, dono, {anexos ? "PARENT_ID=Nº DO EQUIPAMENTO" : "EQUIPAMENTO_ID=Nº DO EQUIPAMENTO"});
    // Comes after the key, so the owner's number stands before its name and data in the same band.
    Banda(c, dono, anexos ? s.donoAnexos : s.donoAnotacoes);
    if (sufixo == QLatin1String("Obras")) {
        // The works' notes say who does them and whether they are done.
        if (anexos)
            Banda(c, anotacao, {"~USER_ID=UTILIZADOR"});
        else
            Banda(c, anotacao, {"EXECUTADO=EXECUTADO?", "USER_ID=UTILIZADOR"});
        // Either branch ends with USER_ID, so last() is right in both; a column added after it
        // would receive the users look-up by mistake.
        c.last().lookup = listagens::kUtilizadores;
    }
    // Finds USER_ID by name because an owner's definition may have it in the middle, as
    // kDonoContacto does, where last() would not reach it.
    for (TAnaliseColuna& col : c)
        if (col.campo == QLatin1String("USER_ID")) col.lookup = listagens::kUtilizadores;
    Banda(c, QStringLiteral("Utilizador"),
          {"CRIADO_POR=CRIADO POR", "CRIADO_EM=CRIADO EM", "ALTERADO_POR=ALTERADO POR",
           "ALTERADO_EM=ALTERADO EM"});
    Banda(c, QStringLiteral("Sistema"), {"ID", "LASTCHANGE"});
}

// Makes sixteen lists from eight subjects, for each one the annotations and then the attachments.
// Key, title and query name are composed from the subject's texts, so a new subject is one more
// row here and, if needed, a branch for its key in NotasOuAnexos.
QVector<TAnaliseMembro> ListasNotasAnexos() {
    // Values go by position, in the order of Sujeito's fields. "For" writes 0 for the annotations'
    // actions only to reach the later fields: its attachments have an action, and its destination
    // is 1.
    const Sujeito sujeitos[] = {
        {"Contactos", "CONTACTOS", "CONTACTOS", "Identificação do Contacto", 70103, 70104, "CONTACTOS_ANEXOS",
         kDonoContacto, kDonoContacto},
        {"Cli", "CLI", "CLIENTES", "Identificação do Cliente", 70103, 70104, "CLIENTES_ANEXOS", kDonoCliente,
         kDonoCliente, AccaoEntidade, AccaoEntidade, "CLIENTE_ID"},
        {"For", "FOR", "FORNECEDORES", "Identificação do Fornecedor", 70153, 70154, "FORNECEDORES_ANEXOS",
         kDonoFornecedor, kDonoFornecedor, 0, AccaoEntidade, "FORNECEDOR_ID", 1},
        {"Stk", "STK", "ARTIGOS", "Identificação do Artigo", 70405, 70406, "ARTIGOS_ANEXOS", kDonoArtigo,
         kDonoArtigo, AccaoArtigo, AccaoArtigo},
        {"Obras", "OBRAS", "OBRAS", "Identificação da Obra", 70311, 70313, "OBRAS_ANEXOS", kDonoObra,
         kDonoObra},
        {"Pessoal", "PESSOAL", "PESSOAL", "Identificação do Pessoal", 70502, 70503, "PESSOAL_ANEXOS",
         kDonoPessoal, kDonoPessoal},
        {"Equipamentos", "EQUIPAMENTOS", "EQUIPAMENTOS", "Identificação do Equipamento", 70552, 70553,
         "EQUIPAMENTOS_ANEXOS", kDonoEquipamento, kDonoEquipamento},
        {"Vendedores", "VENDEDORES", "VENDEDORES", "Identificação do Vendedor", 70103, 70104,
         "VENDEDORES_ANEXOS", kDonoVendedor, kDonoVendedor, 0, AccaoEntidade, "VENDEDOR_ID"},
    };
    QVector<TAnaliseMembro> out;
    for (const Sujeito& s : sujeitos)
        for (const bool anexos : {false, true}) {
            const QString tipo = anexos ? QStringLiteral("Anexos") : QStringLiteral("Anotacoes");
            // "Cli" gives EnsureHostedAnaliseCliAnotacoesForm and
            // EnsureHostedAnaliseCliAnexosForm. The keys differ between all sixteen lists, while
            // customers, contacts and salespeople share their categories.
            const QString chave =
                QStringLiteral("EnsureHostedAnalise%1%2Form").arg(QLatin1String(s.sufixo), tipo);
            // A named variable, because Membro is handed a pointer into it; the buffer has to last
            // until that call has copied the text.
            const QByteArray titulo =
                (anexos ? QByteArray("LISTAGEM DE ANEXOS DE ") : QByteArray("LISTAGEM DE ANOTAÇÕES DE ")) +
                s.titulo;
            // For "Stk" this gives LISTAGEM_STK_ANOTACOES and LISTAGEM_STK_ANEXOS. The composed
            // names must match those of the statements.
            const QByteArray query = QByteArray("LISTAGEM_") + s.query + (anexos ? "_ANEXOS" : "_ANOTACOES");
            TAnaliseMembro m = Membro(chave, anexos ? s.categoriaAnexos : s.categoriaAnotacoes,
                                      titulo.constData(), query.constData());
            m.dadosRelatorio = anexos ? QStringLiteral("DBListFichaAnexos") : QStringLiteral("DBListFichaAnotacoes");
            // Both previews name the third column that NotasOuAnexos adds for the same kind, so
            // the two choices must change together.
            m.preview = anexos ? QStringLiteral("FICHEIRO") : QStringLiteral("OBS");
            m.accoes = anexos ? s.accoesAnexos : s.accoesAnotacoes;
            // A test of one bit in a set of actions. The suppliers' annotations have none, so they
            // get no entity column although their subject names one.
            if (m.accoes & AccaoEntidade) m.colunaEntidade = QString::fromLatin1(s.colunaEntidade);
            m.destino = s.destino;
            // Taken from the fixed table above and not from a row's data, which is what
            // AbrirAnexoDaListagem expects of its table name.
            if (anexos) m.tabelaAnexos = QString::fromLatin1(s.tabelaAnexos);
            NotasOuAnexos(m, s, anexos);
            out << m;
        }
    return out;
}

} // namespace

// Nineteen lists: the three of contacts first, then the sixteen of annotations and attachments in
// the order of the subjects' table. As in ListagensEntidades, a column still without a width gets
// one here before the lists are handed out.
QVector<TAnaliseMembro> ListagensFichas() {
    QVector<TAnaliseMembro> membros = ListasContactos() + ListasNotasAnexos();
    for (TAnaliseMembro& m : membros)
        for (TAnaliseColuna& c : m.colunas)
            if (c.largura == 0) c.largura = Largura(c.campo, c.legenda);
    return membros;
}
