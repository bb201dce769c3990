// The works' summary: its figures over the postings (the view), the percentages,
// deviations and differentials the summary page shows, and the costs per rubric.
#include "CompanyFixture.h"

#include "masterdata/MasterdataSql.h"
#include "masterdata/entities/engine/FichaObras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Resumo is fed from a table in memory, so the arithmetic is tested without the view that normally
// supplies these fields.
TEST(FichaObrasResumo, PercentagesDeviationsAndDifferentials) {
    MemTable t;
    for (const char* f : {"TFACTURADO", "TRECEBIDO", "SALDO", "SALDO_RECEBIDO", "DESVIO_CUSTO",
                          "DESVIO_VENDA", "TORCAMENTOS_FOR", "C_MATERIAIS", "C_OUTROS", "C_MATERIAIS_P",
                          "C_OUTROS_P", "OC_MATERIAIS", "OC_MATERIAIS_P"})
        t.addField(QLatin1String(f), FieldType::Float);
    t.open();
    // The first four numbers are the fields put in the row; the last three are the percentages
    // expected from them.
    struct Caso {
        const char* nome;
        double facturado, recebido, saldo, saldoRecebido;
        double resultado, recebidoP, saldoReceber;
    };
    // For the normal work, (200 - 80) / 200 gives 60, 50 / 200 gives 25 and 150 / 200 gives 75. An
    // invoiced value between 0 and 1 is divided as if it were 1: received 0.1 becomes 10, and 1
    // less the cost of 0.2 becomes 80. With nothing invoiced all three are 0. The percentage still
    // to receive is also 0 when nothing was received or there are no costs, even with 200 of 200
    // outstanding.
    const Caso casos[] = {
        {"nada facturado", 0, 0, 500, 0, 0, 0, 0},
        {"facturado abaixo de 1", 0.5, 0.1, 0.2, 0.4, 80, 10, 40},
        {"obra normal", 200, 50, 80, 150, 60, 25, 75},
        {"nada recebido", 200, 0, 100, 200, 50, 0, 0},
        {"sem custos", 200, 50, 0, 150, 100, 25, 0},
    };
    for (const Caso& c : casos) {
        // Each case gets its own posted row, which stays current for Resumo to read.
        t.append();
        t.setValue(QStringLiteral("TFACTURADO"), c.facturado);
        t.setValue(QStringLiteral("TRECEBIDO"), c.recebido);
        t.setValue(QStringLiteral("SALDO"), c.saldo);
        t.setValue(QStringLiteral("SALDO_RECEBIDO"), c.saldoRecebido);
        t.post();
        const TFichaObras::TResumo r = TFichaObras::Resumo(t);
        EXPECT_NEAR(r.resultadoP, c.resultado, 1e-9) << c.nome;
        EXPECT_NEAR(r.recebidoP, c.recebidoP, 1e-9) << c.nome;
        EXPECT_NEAR(r.saldoReceberP, c.saldoReceber, 1e-9) << c.nome;
    }
    // The text has a decimal comma, two places and a blank before the sign.
    EXPECT_EQ(TFichaObras::Percentagem(0), QStringLiteral("0,00 %"));
    EXPECT_EQ(TFichaObras::Percentagem(60), QStringLiteral("60,00 %"));

    // Categories above the total and percentages above 100 leave negative differentials.
    t.edit();
    // The row being edited is the last case's. The categories add up to 90 + 30 = 120 against a
    // cost of 100, hence -20; the percentages give 100 - 120 = -20 as well.
    t.setValue(QStringLiteral("SALDO"), 100);
    t.setValue(QStringLiteral("C_MATERIAIS"), 90);
    t.setValue(QStringLiteral("C_OUTROS"), 30);
    t.setValue(QStringLiteral("C_MATERIAIS_P"), 90);
    t.setValue(QStringLiteral("C_OUTROS_P"), 30);
    // Of the 50 budgeted, 40 is spread over categories, which leaves 10; 100 - 80 leaves 20 per
    // cent.
    t.setValue(QStringLiteral("TORCAMENTOS_FOR"), 50);
    t.setValue(QStringLiteral("OC_MATERIAIS"), 40);
    t.setValue(QStringLiteral("OC_MATERIAIS_P"), 80);
    // The two deviations warn in opposite directions: a cost deviation turns red above zero, a
    // sales deviation below it. Zero, tried further down, is red for neither.
    t.setValue(QStringLiteral("DESVIO_CUSTO"), 5);
    t.setValue(QStringLiteral("DESVIO_VENDA"), -1);
    t.post();
    const TFichaObras::TResumo r = TFichaObras::Resumo(t);
    EXPECT_DOUBLE_EQ(r.diferencialCustos, -20);
    EXPECT_DOUBLE_EQ(r.diferencialCustosP, -20);
    EXPECT_DOUBLE_EQ(r.diferencialOrcado, 10);
    EXPECT_DOUBLE_EQ(r.diferencialOrcadoP, 20);
    EXPECT_TRUE(r.desvioCustoVermelho);
    EXPECT_TRUE(r.desvioVendaVermelho);
    t.edit();
    t.setValue(QStringLiteral("DESVIO_CUSTO"), 0);
    t.setValue(QStringLiteral("DESVIO_VENDA"), 0);
    t.post();
    EXPECT_FALSE(TFichaObras::Resumo(t).desvioCustoVermelho);
    EXPECT_FALSE(TFichaObras::Resumo(t).desvioVendaVermelho);
}

// Works 1 (no area): costs 60 + 20 of materials and labour, a credit of -10, invoiced 200,
// received 50 (posted negative), budgets and measurements; works 2 has nothing.
const char* kObras =
    "INSERT INTO OBRAS (ID, NOME, AREA_CONSTRUCAO) VALUES (1, 'Moradia', 0);\n"
    "INSERT INTO OBRAS (ID, NOME, AREA_CONSTRUCAO) VALUES (2, 'Armazém', 100);\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('01', 'Estrutura', 'Estrutura');\n"
    "INSERT INTO TAB_RUBRICAS (ID, TEXTO, TEXTO_COMPLETO) VALUES ('02', 'Acabamentos', 'Acabamentos');\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, TOTAL_BASE, VALOR_BASE) "
    "  VALUES (1, 1, 0, '2026-01-02', '01', 60, 60);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, TOTAL_BASE, VALOR_BASE) "
    "  VALUES (2, 1, 0, '2026-01-03', '02', 30, 30);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, RUBRICA_ID, TOTAL_BASE, VALOR_BASE) "
    "  VALUES (3, 1, 1, '2026-01-04', '02', -10, -10);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, TOTAL_BASE) VALUES (4, 1, 2, '2026-01-05', "
    "200);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, TOTAL_BASE) VALUES (5, 1, 3, '2026-01-06', "
    "-50);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, TOTAL_BASE, VALOR_BASE, DESCONTO_BASE) "
    "  VALUES (6, 1, 4, '2026-01-07', 120, 130, 10);\n"
    "INSERT INTO OBRAS_MOVIMENTOS (ID, OBRA_ID, TIPOVALOR, DATA, TOTAL_BASE, VALOR_BASE) "
    "  VALUES (7, 1, 6, '2026-01-08', 70, 70);\n"
    "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (ID, PARENT_ID, OBRA_ID, TIPOVALOR, TIPO_ARTIGO, TOTAL_BASE) "
    "  VALUES (1, 1, 1, 0, 0, 60);\n"
    "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (ID, PARENT_ID, OBRA_ID, TIPOVALOR, TIPO_ARTIGO, TOTAL_BASE) "
    "  VALUES (2, 2, 1, 0, 1, 30);\n"
    "INSERT INTO OBRAS_MOVIMENTOS_DETALHE (ID, PARENT_ID, OBRA_ID, TIPOVALOR, TIPO_ARTIGO, TOTAL_BASE) "
    "  VALUES (3, 3, 1, 1, 1, -10);\n";

struct FichaObrasInfo : kvtest::CompanyFixture {
    // The script holds accented text, so it is converted from UTF-8. The assertion ends the set-up
    // if the company can't be opened.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kObras))); }
};

// The view sorts postings by TIPOVALOR. In the script 0 is a cost, 1 a credit, 2 invoiced, 3
// received, 4 a budget and 6 a measurement.
TEST_F(FichaObrasInfo, TheSummaryAddsTheWorksPostingsByKind) {
    FibDataSet* i = select(QStringLiteral("SELECT * FROM OBRAS_INFO WHERE OBRA_ID = 1"));
    i->open();
    ASSERT_EQ(i->recordCount(), 1);
    // Costs 60 + 30 = 90 less the credit of 10 leave SALDO 80. From it come 200 - 80 = 120, 200 -
    // 50 = 150 and, for budgets against measurements, 120 - 70 = 50. The categories come from the
    // detail rows: materials 60, labour 30 - 10 = 20, so 75 and 25 per cent of 80. The receipt
    // posted as -50 shows as 50, and an area of 0 gives a cost per square metre of 0 instead of a
    // division error.
    const struct {
        const char* campo;
        double valor;
    } esperado[] = {{"TDEBITOS", 90},
                    {"TCREDITOS", -10},
                    {"SALDO", 80},
                    {"TFACTURADO", 200},
                    {"TRECEBIDO", 50},
                    {"SALDO_FACTURADO", 120},
                    {"SALDO_RECEBIDO", 150},
                    {"TORCAMENTOS_FOR", 120},
                    {"TMEDICOES_FOR", 70},
                    {"SALDO_MEDIDO_FOR", 50},
                    {"AREA", 0},
                    {"CUSTO_M2", 0},
                    {"C_MATERIAIS", 60},
                    {"C_MAO_OBRA", 20},
                    {"C_MATERIAIS_P", 75},
                    {"C_MAO_OBRA_P", 25},
                    {"TPAGO", 0},
                    {"SALDO_PAGO", 80}};
    for (const auto& e : esperado)
        EXPECT_NEAR(i->value(QLatin1String(e.campo)).toDouble(), e.valor, 1e-9) << e.campo;

    FibDataSet* vazia =
        select(QStringLiteral("SELECT SALDO, TFACTURADO, CUSTO_M2 FROM OBRAS_INFO WHERE OBRA_ID = 2"));
    vazia->open();
    // A work without postings still has its row in the view, with a zero balance, so the summary
    // page has something to show.
    ASSERT_EQ(vazia->recordCount(), 1);
    EXPECT_EQ(vazia->value(QStringLiteral("SALDO")).toDouble(), 0);

    // Per rubric: no area gives no value per square metre; the shares of the total cost.
    FibDataSet* r = select(MasterdataSql("FichaObras.CustosPorRubrica"));
    // The parameter carries the work's ID and has to be set before the query is opened.
    r->setParam(QStringLiteral("MAS_ID"), 1);
    r->open();
    // Two rubrics have costs: 01 with 60, and 02 with 30 - 10 = 20. The first therefore holds 60 /
    // 80 = 75 per cent, and the rows are expected in rubric order.
    ASSERT_EQ(r->recordCount(), 2);
    EXPECT_EQ(r->value(QStringLiteral("RUBRICA_ID")).toString(), QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("VALOR")).toDouble(), 60);
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("VALORM2")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(r->value(QStringLiteral("PERTOTAL")).toDouble(), 75);
}

} // namespace
