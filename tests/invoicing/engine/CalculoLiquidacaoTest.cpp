// The settling arithmetic without a window: open items loaded into lines, toggles,
// partial and automatic amounts, the discount, the tax of the part settled, an advance
// and the amount a new method proposes.
#include "invoicing/engine/CalculoLiquidacao.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

struct Aberto {
    const char* documento;
    double total, saldo;
    double retencao = 0;
    double imposto = 0;
    const char* moeda = "EUR";
    QDate data = QDate(2026, 3, 1);
};

// The open-items query's rows.
struct Abertos {
    MemTable t;
    explicit Abertos(const QVector<Aberto>& linhas) {
        for (const char* f : {"DOCUMENTO", "TIPO_DOC", "SERIE", "MOEDA"})
            t.addField(QString::fromLatin1(f), FieldType::String, 30);
        for (const char* f :
             {"TOTAL", "SALDO_PROVISORIO", "RETENCAO", "IMPOSTO", "CAMBIO", "TOTAL_MOEDA", "IMPOSTO_MOEDA"})
            t.addField(QString::fromLatin1(f), FieldType::Float);
        for (const char* f : {"ID", "TIPOVALOR", "PRESTACAO", "ANO"})
            t.addField(QString::fromLatin1(f), FieldType::Integer);
        t.addField(QStringLiteral("DATA"), FieldType::Date);
        t.open();
        int id = 1;
        for (const Aberto& a : linhas) {
            t.append();
            t.setValue(QStringLiteral("ID"), id++);
            t.setValue(QStringLiteral("DOCUMENTO"), QString::fromLatin1(a.documento));
            t.setValue(QStringLiteral("TIPO_DOC"), QStringLiteral("FT"));
            t.setValue(QStringLiteral("MOEDA"), QString::fromLatin1(a.moeda));
            t.setValue(QStringLiteral("TOTAL"), a.total);
            t.setValue(QStringLiteral("TOTAL_MOEDA"), a.total);
            t.setValue(QStringLiteral("SALDO_PROVISORIO"), a.saldo);
            t.setValue(QStringLiteral("RETENCAO"), a.retencao);
            t.setValue(QStringLiteral("IMPOSTO"), a.imposto);
            t.setValue(QStringLiteral("IMPOSTO_MOEDA"), a.imposto);
            t.setValue(QStringLiteral("CAMBIO"), 1.0);
            t.setValue(QStringLiteral("DATA"), a.data);
            t.post();
        }
    }
};

TCalculoLiquidacao Calculo(const QVector<Aberto>& linhas, bool pagamentos = false,
                           const QString& moeda = "EUR") {
    TCalculoLiquidacao c(pagamentos, 2, moeda,
                         [](const QString& m, const QDate&) { return m == "USD" ? 1.1 : 1.0; });
    if (moeda == QLatin1String("USD")) c.Cabecalho.cambio = 1.1;
    Abertos a(linhas);
    c.Carregar(a.t);
    return c;
}

TEST(CalculoLiquidacao, OpenItemsLoadWithWithholdingCurrencyAndThePaymentsSign) {
    TCalculoLiquidacao c = Calculo({{"1", 1000, 1000, 100}, {"2", 900, 900, 1000}, {"3", 500, 0}});
    ASSERT_EQ(c.Linhas.size(), 2); // a settled one is not listed
    EXPECT_EQ(c.Linhas[0].saldo, 900);
    EXPECT_EQ(c.Linhas[1].saldo, 900);
    EXPECT_FALSE(c.Linhas[0].check);

    // A USD receipt of euro items: the balance at the rate of the item's date, read once.
    TCalculoLiquidacao usd = Calculo({{"4", 100, 100}, {"5", 50, 50}}, false, QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(usd.Linhas[0].saldoMoeda, 110);
    EXPECT_DOUBLE_EQ(usd.Linhas[0].cambio, 1.1);
    EXPECT_EQ(usd.LeiturasDeCambio(), 1);
    // A payment shows the supplier's credits as positive amounts to pay.
    TCalculoLiquidacao pag = Calculo({{"6", -300, -300}}, true);
    EXPECT_EQ(pag.Linhas[0].total, 300);
    EXPECT_EQ(pag.Linhas[0].saldo, 300);
    EXPECT_EQ(pag.Linhas[0].saldoMoeda, 300);
}

TEST(CalculoLiquidacao, SettlingByLinePartAndSpreadTable) {
    // Toggle, twice; every line, twice.
    TCalculoLiquidacao c = Calculo({{"1", 100, 100}, {"2", 80, 80}});
    c.Alternar(0);
    EXPECT_TRUE(c.Linhas[0].check);
    EXPECT_EQ(c.Cabecalho.total, 100);
    c.Alternar(0);
    EXPECT_FALSE(c.Linhas[0].check);
    EXPECT_EQ(c.Cabecalho.total, 0);
    c.Alternar(1);
    c.SeleccionarTodas();
    c.SeleccionarTodas();
    EXPECT_TRUE(c.Linhas[0].check == false && c.Linhas[1].check == true);

    struct Caso {
        const char* nome;
        double valor;
        double esperado;
    };
    // A part: never more than owed, and of the item's sign.
    for (const Caso& k : {Caso{"above", 500, 80}, Caso{"negative", -50, 50}}) {
        SCOPED_TRACE(k.nome);
        TCalculoLiquidacao p = Calculo({{"1", 300, 80}});
        EXPECT_FALSE(p.Parcial(0, k.valor)); // not selected
        p.Alternar(0);
        ASSERT_TRUE(p.Parcial(0, k.valor));
        EXPECT_EQ(p.Linhas[0].liquidadoMoeda, k.esperado);
        EXPECT_EQ(p.Cabecalho.iliquido, k.esperado);
    }
    // Spread from the oldest: 150 over 100 and 80; 300 over both, 120 left.
    TCalculoLiquidacao a = Calculo({{"1", 100, 100}, {"2", 80, 80}});
    EXPECT_EQ(a.Automatica(150), 0);
    EXPECT_EQ(a.Linhas[0].liquidado, 100);
    EXPECT_EQ(a.Linhas[1].liquidado, 50);
    TCalculoLiquidacao b = Calculo({{"1", 100, 100}, {"2", 80, 80}});
    EXPECT_EQ(b.Automatica(300), 120);
    EXPECT_EQ(b.Cabecalho.total, 180);
    TCalculoLiquidacao vazia = Calculo({});
    EXPECT_EQ(vazia.Automatica(300), 0);
    EXPECT_EQ(vazia.Cabecalho.total, 0);
}

TEST(CalculoLiquidacao, DiscountTaxAdvanceAndTheProposedMethod) {
    TCalculoLiquidacao c = Calculo({{"1", 1000, 1000}});
    c.Alternar(0);
    c.SetDescontoPercent(10);
    EXPECT_EQ(c.Cabecalho.totalDesconto, 100);
    EXPECT_EQ(c.Cabecalho.total, 900);
    c.SetDescontoValor(50);
    EXPECT_EQ(c.Cabecalho.desconto, 5);
    EXPECT_EQ(c.ValorProposto({600}), 350);
    c.SetDescontoValor(100);
    EXPECT_EQ(c.ValorProposto({600}), 300);
    TCalculoLiquidacao nada = Calculo({{"1", 1000, 1000}});
    nada.SetDescontoValor(50); // nothing settled: no percent
    EXPECT_EQ(nada.Cabecalho.desconto, 0);

    // The tax of what is settled, whatever the order: 230 and half of 46.
    for (bool primeiro : {true, false}) {
        SCOPED_TRACE(primeiro);
        TCalculoLiquidacao t = Calculo({{"1", 1230, 1230, 0, 230}, {"2", 246, 246, 0, 46}});
        if (primeiro) t.Alternar(0);
        t.Alternar(1);
        t.Parcial(1, 123);
        if (!primeiro) t.Alternar(0);
        EXPECT_DOUBLE_EQ(t.Cabecalho.imposto, 253);
    }
    // A whole USD balance settled: exactly the base balance.
    TCalculoLiquidacao usd = Calculo({{"1", 90.909091, 90.909091}}, false, QStringLiteral("USD"));
    usd.Alternar(0);
    EXPECT_EQ(usd.Linhas[0].liquidado, usd.Linhas[0].saldo);
    ASSERT_TRUE(usd.Parcial(0, 1000));
    EXPECT_EQ(usd.Linhas[0].liquidado, usd.Linhas[0].saldo);

    // An advance: no lines, the amount as the total, not provisional.
    c.Adiantamento(500);
    EXPECT_TRUE(c.Linhas.isEmpty());
    EXPECT_EQ(c.Cabecalho.total, 500);
    EXPECT_EQ(c.Cabecalho.iliquido, 0);
    EXPECT_FALSE(c.Cabecalho.provisorioPermitido);
}

// The discount is rounded as shown and the total is what is left of the items: the
// money and the discount add up to what is settled, to the cent, in both currencies.
TEST(CalculoLiquidacao, TheRoundedDiscountAndTheTotalAddUpToTheItems) {
    struct Caso {
        double valor, percent;
        double desconto, total;
    };
    const Caso casos[] = {{489.00, 2.5, 12.23, 476.77},
                          {1000.05, 10, 100.01, 900.04},
                          {12.30, 5, 0.62, 11.68},
                          {1000, 10, 100, 900}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.valor);
        TCalculoLiquidacao c = Calculo({{"1", k.valor, k.valor}});
        c.Alternar(0);
        c.SetDescontoPercent(k.percent);
        const TCabecalhoLiquidacao& h = c.Cabecalho;
        EXPECT_DOUBLE_EQ(h.totalDesconto, k.desconto);
        EXPECT_DOUBLE_EQ(h.total, k.total);
        EXPECT_DOUBLE_EQ(h.totalDescontoBase, k.desconto);
        EXPECT_DOUBLE_EQ(h.totalBase, k.total);
        EXPECT_NEAR(h.total + h.totalDesconto, h.iliquido, 1e-9);
        EXPECT_NEAR(h.totalBase + h.totalDescontoBase, h.iliquidoBase, 1e-9);
    }
}

} // namespace
