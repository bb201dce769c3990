// A chart's figures over rows of three years: columns by year, a year drilled into its
// months by their Portuguese names and back, the summaries of each series, and the
// captions of nulls and of numbers that are no month.
#include "core/analysis/engine/AgregacaoGrafico.h"

#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct AgregacaoGraficoTest : ::testing::Test {
    void SetUp() override {
        t.addField("ANO", FieldType::Integer);
        t.addField("MES", FieldType::Integer);
        t.addField("DEBITO", FieldType::Float);
        t.open();
        struct L {
            int ano, mes;
            double debito;
        };
        for (const L& l : std::initializer_list<L>{
                 {2024, 1, 10}, {2023, 5, 1}, {2024, 12, 20}, {2024, 1, 5}, {2025, 2, 7}, {2024, 13, 2}})
            adicionar(l.ano, l.mes, l.debito);
        t.append();
        t.setValue("ANO", 2024);
        t.setValue("DEBITO", 1);
        t.post();
    }
    void adicionar(int ano, int mes, double debito) {
        t.append();
        t.setValue("ANO", ano);
        t.setValue("MES", mes);
        t.setValue("DEBITO", debito);
        t.post();
    }
    static QStringList legendas(const QVector<TCategoriaGrafico>& cs) {
        QStringList out;
        for (const TCategoriaGrafico& c : cs) out << c.legenda;
        return out;
    }
    MemTable t;
};

TEST_F(AgregacaoGraficoTest, YearsDrillIntoTheirMonthsAndBack) {
    TAgregacaoGrafico g({{QStringLiteral("ANO"), QStringLiteral("ANO")},
                         {QStringLiteral("MES"), QString::fromUtf8("MÊS"), TGrupoGrafico::Nomes::Mes}},
                        {{QStringLiteral("DEBITO"), QString::fromUtf8("DÉBITOS")},
                         {QStringLiteral("DEBITO"), QStringLiteral("MOVIMENTOS"), GridSummary::Count}});
    const QVector<TCategoriaGrafico> anos = g.Categorias(t);
    EXPECT_EQ(legendas(anos), QStringList({"2023", "2024", "2025"}));
    EXPECT_DOUBLE_EQ(anos[1].valores[0], 38);
    EXPECT_DOUBLE_EQ(anos[1].valores[1], 5);
    EXPECT_FALSE(g.Voltar());

    ASSERT_TRUE(g.Entrar(anos[1].valor));
    EXPECT_EQ(g.Caminho(), QStringLiteral("2024"));
    const QVector<TCategoriaGrafico> meses = g.Categorias(t);
    // A null month has no name; a number that is no month reads as it is.
    EXPECT_EQ(legendas(meses), QStringList({"", "Janeiro", "Dezembro", "13"}));
    EXPECT_DOUBLE_EQ(meses[1].valores[0], 15);
    EXPECT_EQ(meses[1].linhas, 2);
    EXPECT_FALSE(g.Entrar(meses[1].valor)); // the last data group

    ASSERT_TRUE(g.Voltar());
    EXPECT_EQ(legendas(g.Categorias(t)), QStringList({"2023", "2024", "2025"}));
}

} // namespace
