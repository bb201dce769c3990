// A construction company's first month on one works, posted as the program posts it: a
// budget in two versions (the second awarded), a supplier's budget, three measurement
// reports, the invoice and its receipt, material delivered to the works and a month of
// staff closed. The works' figures (the summary the works list and the works' record
// read) are checked against the month worked out by hand, every amount without VAT.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "SchemaProbe.h"
#include "TestSupport.h"

#include "works/pessoal/engine/FechoMesVencimentos.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Customer 11, supplier 21, works 5 of 200 m²; Ana (1) on 1 600 a month; the article BETAO
// a material (the head a new article starts under), AREIA too.
const char* const kMes =
    R"(EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;
INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, '11', 'Dono da Obra');
INSERT INTO FORNECEDORES (ID, PK, NOME) VALUES (21, '21', 'Betões SA');
INSERT INTO OBRAS (ID, NOME, CLIENTE_ID, AREA_CONSTRUCAO) VALUES (5, 'Moradia', 11, 200);
INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('BETAO', 'Betão C25', 0);
INSERT INTO ARTIGOS (CODIGO, NOME, TIPO_ARTIGO) VALUES ('AREIA', 'Areia', 0);
INSERT INTO PESSOAL (ID, PK, NOME, PATRONO_ID, SALARIO, TIPO_SALARIO) VALUES (1, '1', 'Ana', 21, 1600, 'MES');
)"
    // The budget: version A (10 000 + VAT) not awarded, version B (9 000 + VAT) awarded;
    // the supplier's budget for the materials, 6 000 without VAT.
    R"(INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, FECHADO, ADJUDICADO, FORCAR_PRECO,
  ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, MOEDA_ID, CAMBIO, T_IVA, T_IVA_BASE, TOTAL, TOTAL_BASE)
  VALUES ('OR', 'A', 2026, 1, 'A', '2026-03-02', 1, 0, 0, 1, 0, 11, 5, 'EUR', 1, 2300, 2300, 12300, 12300);
INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, FECHADO, ADJUDICADO, FORCAR_PRECO,
  ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, MOEDA_ID, CAMBIO, T_IVA, T_IVA_BASE, TOTAL, TOTAL_BASE)
  VALUES ('OR', 'A', 2026, 1, 'B', '2026-03-03', 1, 1, 0, 1, 0, 11, 5, 'EUR', 1, 2070, 2070, 11070, 11070);
INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, FECHADO, ADJUDICADO, FORCAR_PRECO,
  ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, MOEDA_ID, CAMBIO, T_IVA, T_IVA_BASE, TOTAL, TOTAL_BASE)
  VALUES ('ORF', 'A', 2026, 1, 'A', '2026-03-03', 1, 1, 0, 1, 1, 21, 5, 'EUR', 1, 1380, 1380, 7380, 7380);
)"
    // Three measurement reports of the customer.
    R"(INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ORC_OK, DESTINO, ENTIDADE_ID, OBRA_ID,
  MOEDA_ID, CAMBIO, TOTAL, TOTAL_BASE)
  VALUES ('AUT', 'A', 2026, 1, '2026-03-10', 1, 0, 0, 11, 5, 'EUR', 1, 2000, 2000);
INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ORC_OK, DESTINO, ENTIDADE_ID, OBRA_ID,
  MOEDA_ID, CAMBIO, TOTAL, TOTAL_BASE)
  VALUES ('AUT', 'A', 2026, 2, '2026-03-20', 1, 0, 0, 11, 5, 'EUR', 1, 1500, 1500);
INSERT INTO MEDICOES (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ORC_OK, DESTINO, ENTIDADE_ID, OBRA_ID,
  MOEDA_ID, CAMBIO, TOTAL, TOTAL_BASE)
  VALUES ('AUT', 'A', 2026, 3, '2026-03-30', 1, 0, 0, 11, 5, 'EUR', 1, 756.85, 756.85);
)"
    // The invoice of what was measured: 4 256,85 + 23 % = 5 235,93; its receipt, in full.
    R"(INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, MOEDA_ID,
  CAMBIO, T_IVA, TOTAL, T_IVA_BASE, TOTAL_BASE)
  VALUES ('FT', 'A', 2026, 1, '2026-03-31', 1, 0, 11, 5, 'EUR', 1, 979.08, 5235.93, 979.08, 5235.93);
INSERT INTO LIQUIDACOES_CLI (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, ENTIDADE_ID, MOEDA_ID, CAMBIO,
  TOTAL, TOTAL_BASE, ILIQUIDO, ILIQUIDO_BASE)
  VALUES ('RE', 'A', 2026, 1, '2026-03-31', 1, 11, 'EUR', 1, 5235.93, 5235.93, 5235.93, 5235.93);
INSERT INTO LIQUIDACOES_CLI_DETALHE (TIPO_DOC, SERIE, ANO, NUMERO, ORDEM, ENTIDADE_ID, OBRA_ID,
  REF_TIPO_DOC, REF_SERIE, REF_ANO, REF_NUMERO, REF_VALOR, REF_VALOR_BASE, REF_IMPOSTO, REF_IMPOSTO_BASE,
  LIQUIDADO, LIQUIDADO_BASE)
  VALUES ('RE', 'A', 2026, 1, 1, 11, 5, 'FT', 'A', 2026, 1, 5235.93, 5235.93, 979.08, 979.08, 5235.93, 5235.93);
)"
    // Material sent to the works: 1 873,20 at cost, no VAT.
    R"(INSERT INTO DOC_STOCKS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, OBRA_ID, MOEDA_ID, CAMBIO,
  TOTAL, TOTAL_BASE) VALUES ('MSO', 'A', 2026, 1, '2026-03-12', 1, 0, 5, 'EUR', 1, 1873.20, 1873.20);
INSERT INTO DOC_STOCKS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, QTD, PRECO, TOTAL,
  TOTAL_BASE, TEM_LINHAS, READ_ONLY, IS_REFERENCIA, TEM_LOTES, TEM_SERIES, TEM_GRELHAS)
  VALUES ('MSO', 'A', 2026, 1, 1, 'BETAO', 'BETAO', 12, 120.10, 1441.20, 1441.20, 0, 0, 0, 0, 0, 0);
INSERT INTO DOC_STOCKS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, QTD, PRECO, TOTAL,
  TOTAL_BASE, TEM_LINHAS, READ_ONLY, IS_REFERENCIA, TEM_LOTES, TEM_SERIES, TEM_GRELHAS)
  VALUES ('MSO', 'A', 2026, 1, 2, 'AREIA', 'AREIA', 24, 18, 432, 432, 0, 0, 0, 0, 0, 0);
)"
    // Ana's month: 160 hours on the works.
    R"(INSERT INTO PESSOAL_HORAS (PESSOAL_ID, OBRA_ID, PATRONO_ID, DATA, ANO, MES, HORAS, UNIDADES, UNIDADE_ID,
  FACTOR_QTD, FACTOR_VALOR) VALUES (1, 5, 21, '2026-03-16', 2026, 3, 160, 160, 'H', 1, 1);
)";

struct MesDaObra : kvtest::CompanyFixture {
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kMes))); }
    QString posta(const QString& sql) { return kvtest::runSql(db(), sql); }
};

} // namespace

TEST_F(MesDaObra, TheWorksFiguresAgreeWithTheMonthWorkedOutByHand) {
    // Everything posted as the commands post it: the award, the reports, the invoice and
    // its receipt, the delivery; the staff at the month's closing.
    const char* const postings[] = {
        "EXECUTE PROCEDURE SAVE_ORCAMENTO_EM_OBRA 1, 2026, 'A', 'OR', 'B'",
        "EXECUTE PROCEDURE SAVE_ORCAMENTO_EM_OBRA 1, 2026, 'A', 'ORF', 'A'",
        "EXECUTE PROCEDURE SAVE_MEDICAO_EM_OBRA 'AUT', 1, 2026, 'A'",
        "EXECUTE PROCEDURE SAVE_MEDICAO_EM_OBRA 'AUT', 2, 2026, 'A'",
        "EXECUTE PROCEDURE SAVE_MEDICAO_EM_OBRA 'AUT', 3, 2026, 'A'",
        "EXECUTE PROCEDURE SAVE_DOCUMENTO_EM_OBRA 'FT', 1, 2026, 'A'",
        "EXECUTE PROCEDURE SAVE_RECEBIMENTO_EM_OBRA 'RE', 1, 2026, 'A'",
        "EXECUTE PROCEDURE SAVE_DOC_STOCK_EM_OBRA 1, 2026, 'MSO', 'A'",
    };
    for (const char* p : postings) EXPECT_EQ(posta(QString::fromLatin1(p)), QStringLiteral("1")) << p;
    TFechoMesOpcoes o;
    o.banco = false;
    o.dataObra = QDate(2026, 3, 31);
    o.descricaoObra = QStringLiteral("Mão de obra de Março");
    o.numDocObra = QStringLiteral("V2603");
    o.tipoDoc = QStringLiteral("VFA");
    QString msg;
    ASSERT_EQ(TFechoMesVencimentos(*dm).Fechar(2026, 3, {{1, "Ana"}}, o, &msg),
              TFechoMesVencimentos::Resultado::Fechado)
        << msg.toStdString();

    // By hand, without VAT: costs 1 873,20 of materials + 1 600,00 of labour; revenue
    // 4 256,85 invoiced and as much received; 9 000 sold and 6 000 bought by budget.
    const struct {
        const char* coluna;
        double valor;
    } colunas[] = {
        {"TDEBITOS", 3473.20},
        {"TCREDITOS", 0},
        {"SALDO", 3473.20},
        {"TFACTURADO", 4256.85},
        {"SALDO_FACTURADO", 783.65},
        {"TRECEBIDO", 4256.85},
        {"SALDO_RECEBIDO", 0},
        {"TORCAMENTOS_CLI", 9000},
        {"TORCAMENTOS_FOR", 6000},
        {"TMEDICOES_CLI", 4256.85},
        {"SALDO_MEDIDO_CLI", 4743.15},
        {"AREA", 200},
        {"CUSTO_M2", 17.366},
        {"C_MATERIAIS", 1873.20},
        {"C_MAO_OBRA", 1600},
        {"C_EQUIPAMENTOS", 0},
        {"C_SUB_EMPREITADAS", 0},
        {"C_OUTROS", 0},
        {"C_MATERIAIS_P", 53.933},
        {"C_MAO_OBRA_P", 46.067},
    };
    for (const auto& c : colunas) {
        const double v =
            kvtest::scalar(
                db(),
                QStringLiteral("SELECT %1 FROM OBRAS_INFO WHERE OBRA_ID = 5").arg(QLatin1String(c.coluna)))
                .toDouble();
        EXPECT_NEAR(v, c.valor, 0.001) << c.coluna;
    }
    // The receipt keeps the money as received, with the VAT in it apart.
    EXPECT_EQ(kvtest::rows(
                  db(), QStringLiteral("SELECT CAST(TOTAL AS NUMERIC(18,2)) || '|' || CAST(VALOR AS "
                                       "NUMERIC(18,2)) || '|' || CAST(IMPOSTO_VALOR AS NUMERIC(18,2)) FROM "
                                       "OBRAS_MOVIMENTOS WHERE REF2TIPO = 12")),
              QStringList{QStringLiteral("-5235.93|-4256.85|-979.08")});
}
