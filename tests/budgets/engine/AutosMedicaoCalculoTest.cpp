// The arithmetic of a measurement report line, without a database: a figure typed, the
// other two derived, the balances and accumulated figures after; the line that finishes a
// budget line leaves nothing; a budget line of quantity 0 measures without dividing by it.
#include "budgets/engine/AutosMedicaoCalculo.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* nome;
    double qtdTotal, total;
    // Left before (negative: the whole line, nothing measured yet).
    double saldoQtd, saldoValor, saldoPercent;
    int q, p;
    TMedicaoCampo campo;
    double digitado;
    // Measured quantity, value, percentage; left after; accumulated after.
    double qtd, valor, percent;
    double depQtd, depValor, depPercent;
    double acumQtd, acumValor, acumPercent;
};

TMedicaoLinha Linha(const Caso& c) {
    TMedicaoLinha l;
    l.QtdTotal = c.qtdTotal;
    l.Total = c.total;
    if (c.saldoQtd < 0)
        MedicaoInicial(l, {});
    else
        MedicaoInicial(l, {c.saldoQtd, c.saldoValor, c.saldoPercent});
    switch (c.campo) {
    case TMedicaoCampo::Qtd:
        l.MedicaoQtd = c.digitado;
        break;
    case TMedicaoCampo::Valor:
        l.MedicaoValor = c.digitado;
        break;
    case TMedicaoCampo::Percent:
        l.MedicaoPercent = c.digitado;
        break;
    }
    MedicaoMedir(l, c.campo, {c.q, c.p, 2});
    return l;
}

TEST(AutosMedicaoCalculo, UmaFiguraDigitadaDaAsOutrasESaldos) {
    using C = TMedicaoCampo;
    const Caso casos[] = {
        {"10 / 250.00, quantidade 5", 10, 250, -1, 0, 0, 2, 2, C::Qtd, 5, 5, 125, 50, 5, 125, 50, 5, 125, 50},
        {"10 / 250.00, valor 100.00", 10, 250, -1, 0, 0, 2, 2, C::Valor, 100, 4, 100, 40, 6, 150, 60, 4, 100,
         40},
        // 1.5 rounds to 2 units; the value follows the rounded quantity, the percentage
        // stays as typed; the accumulated value keeps its cents with 0 quantity decimals.
        {"3 / 1,000.00 sem decimais, 50 %", 3, 1000, -1, 0, 0, 0, 2, C::Percent, 50, 2, 666.67, 50, 1, 333.33,
         50, 2, 666.67, 50},
        // What is left of a line, measured, leaves nothing: not a cent for ever.
        {"o último terço, pela quantidade", 3, 1000, 1, 333.34, 33.34, 2, 2, C::Qtd, 1, 1, 333.34, 33.34, 0,
         0, 0, 3, 1000, 100},
        {"o último terço, pela percentagem", 3, 1000, 1, 333.34, 33.34, 2, 2, C::Percent, 33.34, 1, 333.34,
         33.34, 0, 0, 0, 3, 1000, 100},
        {"o último terço, pelo valor", 3, 1000, 1, 333.34, 33.34, 2, 2, C::Valor, 333.34, 1, 333.34, 33.34, 0,
         0, 0, 3, 1000, 100},
        {"um terço do que resta não é o resto", 3, 1000, 2, 666.67, 66.67, 2, 2, C::Qtd, 1, 1, 333.33, 33.33,
         1, 333.34, 33.34, 2, 666.66, 66.66},
        {"o sétimo de 7 × 100.00", 7, 100, 1, 14.26, 14.26, 2, 2, C::Qtd, 1, 1, 14.26, 14.26, 0, 0, 0, 7, 100,
         100},
        {"o sexto de 7 × 100.00", 7, 100, 2, 28.55, 28.55, 2, 2, C::Qtd, 1, 1, 14.29, 14.29, 1, 14.26, 14.26,
         6, 85.74, 85.74},
        // 1.5 x 1.15 is 1.725 on paper, a cent up (the double holds 1.7249999...).
        {"10 / 11.50, quantidade 1.5", 10, 11.5, -1, 0, 0, 2, 2, C::Qtd, 1.5, 1.5, 1.73, 15, 8.5, 9.77, 85,
         1.5, 1.73, 15},
        // The zero-safe ratio: a line of quantity 0 measures the value typed as units.
        {"quantidade 0 / 50.00, quantidade 2", 0, 50, -1, 0, 0, 2, 2, C::Qtd, 2, 2, 2, 100, -2, 48, 0, 2, 2,
         100},
        {"quantidade 0 / 50.00, valor 10", 0, 50, -1, 0, 0, 2, 2, C::Valor, 10, 0, 10, 0, 0, 40, 100, 0, 10,
         0},
        // Zero is never "all that is left", even where the quantity left is 0.
        {"quantidade 0 / 50.00, quantidade 0", 0, 50, -1, 0, 0, 2, 2, C::Qtd, 0, 0, 0, 0, 0, 50, 100, 0, 0,
         0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TMedicaoLinha l = Linha(c);
        EXPECT_DOUBLE_EQ(l.MedicaoQtd, c.qtd);
        EXPECT_DOUBLE_EQ(l.MedicaoValor, c.valor);
        EXPECT_DOUBLE_EQ(l.MedicaoPercent, c.percent);
        EXPECT_DOUBLE_EQ(l.SaldoDepQtd, c.depQtd);
        EXPECT_DOUBLE_EQ(l.SaldoDepValor, c.depValor);
        EXPECT_DOUBLE_EQ(l.SaldoDepPercent, c.depPercent);
        EXPECT_DOUBLE_EQ(l.AcumDepQtd, c.acumQtd);
        EXPECT_DOUBLE_EQ(l.AcumDepValor, c.acumValor);
        EXPECT_DOUBLE_EQ(l.AcumDepPercent, c.acumPercent);
    }
}

// Seven reports of one unit of a 7-unit line at 100.00, each starting from what the one
// before left: the last one takes the 14.26 left, and the line ends at exactly 0.
TEST(AutosMedicaoCalculo, SeteAutosDeUmaUnidadeFecham) {
    TMedicaoPendente pendente;
    for (int k = 1; k <= 7; ++k) {
        SCOPED_TRACE(k);
        TMedicaoLinha l;
        l.QtdTotal = 7;
        l.Total = 100;
        MedicaoInicial(l, pendente);
        l.MedicaoQtd = 1;
        MedicaoMedir(l, TMedicaoCampo::Qtd, {2, 2, 2});
        EXPECT_DOUBLE_EQ(l.MedicaoValor, k < 7 ? 14.29 : 14.26);
        pendente = {l.SaldoDepQtd, l.SaldoDepValor, l.SaldoDepPercent};
        if (k < 7) {
            EXPECT_NEAR(l.SaldoDepValor, 100 - 14.29 * k, 1e-9);
        }
    }
    EXPECT_EQ(*pendente.Qtd, 0);
    EXPECT_EQ(*pendente.Valor, 0);
    EXPECT_EQ(*pendente.Percent, 0);
}

TEST(AutosMedicaoCalculo, LinhaCopiadaDoOrcamento) {
    struct C {
        const char* nome;
        TMedicaoPendente pendente;
        double saldoQtd, saldoValor, saldoPercent, acumQtd, acumValor, acumPercent;
    };
    const C casos[] = {
        {"sem controlo", {}, 10, 250, 100, 0, 0, 0},
        {"controlo sem percentagem", {4, 100, std::nullopt}, 4, 100, 100, 6, 150, 0},
        {"controlo inteiro", {4, 100, 40}, 4, 100, 40, 6, 150, 60},
    };
    for (const C& c : casos) {
        SCOPED_TRACE(c.nome);
        TMedicaoLinha l;
        l.QtdTotal = 10;
        l.Total = 250;
        l.MedicaoQtd = 3; // what the memory line had is cleared
        MedicaoInicial(l, c.pendente);
        EXPECT_DOUBLE_EQ(l.SaldoAntQtd, c.saldoQtd);
        EXPECT_DOUBLE_EQ(l.SaldoAntValor, c.saldoValor);
        EXPECT_DOUBLE_EQ(l.SaldoAntPercent, c.saldoPercent);
        EXPECT_DOUBLE_EQ(l.AcumAntQtd, c.acumQtd);
        EXPECT_DOUBLE_EQ(l.AcumDepValor, c.acumValor);
        EXPECT_DOUBLE_EQ(l.AcumDepPercent, c.acumPercent);
        EXPECT_DOUBLE_EQ(l.MedicaoQtd, 0);
        EXPECT_DOUBLE_EQ(l.SaldoDepQtd, 0);
        // Recalculated with nothing measured, what is left after is what was left before.
        MedicaoCalcularSaldos(l, {2, 2, 2});
        EXPECT_DOUBLE_EQ(l.SaldoDepQtd, c.saldoQtd);
        EXPECT_DOUBLE_EQ(l.SaldoDepValor, c.saldoValor);
        EXPECT_DOUBLE_EQ(l.SaldoDepPercent, c.saldoPercent);
    }
}

TEST(AutosMedicaoCalculo, TotalAosDecimaisDoTotal) {
    EXPECT_DOUBLE_EQ(MedicaoTotal({0.1, 0.2, 14.29}, 2), 14.59);
    EXPECT_DOUBLE_EQ(MedicaoTotal({333.335}, 2), 333.34);
    EXPECT_DOUBLE_EQ(MedicaoTotal({1.4, 1.4}, 0), 3);
    EXPECT_DOUBLE_EQ(MedicaoTotal({}, 2), 0);
}

} // namespace

// The rule that holds a measured line to what is left, the closing's as well as the
// entry's: quantity and value against what was left unrounded, the percentage free.
TEST(AutosMedicaoCalculo, OQueSeMedeCabeNoQueResta) {
    using C = TMedicaoCampo;
    using F = TMedicaoFora;
    struct Fora {
        const char* nome;
        double qtdTotal, total, saldoQtd, saldoValor, saldoPercent;
        int q;
        C campo;
        double digitado;
        F esperado;
    };
    const Fora casos[] = {
        // Three reports of 2 on 300 left 97.99 %: the last 293.99 rounds to 98.00 %.
        {"293.99 dos 294 que restam", 300, 3000, 294, 2940, 97.99, 2, C::Qtd, 293.99, F::Nada},
        {"os 294 todos", 300, 3000, 294, 2940, 97.99, 2, C::Qtd, 294, F::Nada},
        {"294.01", 300, 3000, 294, 2940, 97.99, 2, C::Qtd, 294.01, F::QtdAcima},
        // A line of 12.5 in a type without decimals: 12 fits, 13 is half a unit too many.
        {"12 de 12.5 sem decimais", 12.5, 125, -1, 0, 0, 0, C::Qtd, 12, F::Nada},
        {"13 de 12.5 sem decimais", 12.5, 125, -1, 0, 0, 0, C::Qtd, 13, F::QtdAcima},
        // The whole value left asks for 12.5 units, which the type rounds to 13.
        {"o valor todo de 12.5 sem decimais", 12.5, 125, -1, 0, 0, 0, C::Valor, 125, F::QtdAcima},
        {"um valor acima", 10, 250, -1, 0, 0, 2, C::Valor, 250.01, F::ValorAcima},
        {"100 % de uma linha a meio", 10, 250, 4, 100, 40, 2, C::Percent, 100, F::QtdAcima},
        // Taking back: down to what was measured, not below.
        {"menos 6 de 6 medidos", 10, 250, 4, 100, 40, 2, C::Qtd, -6, F::Nada},
        {"menos 7 de 6 medidos", 10, 250, 4, 100, 40, 2, C::Qtd, -7, F::QtdAbaixo},
    };
    for (const Fora& c : casos) {
        SCOPED_TRACE(c.nome);
        TMedicaoLinha l;
        l.QtdTotal = c.qtdTotal;
        l.Total = c.total;
        if (c.saldoQtd < 0)
            MedicaoInicial(l, {});
        else
            MedicaoInicial(l, {c.saldoQtd, c.saldoValor, c.saldoPercent});
        (c.campo == C::Qtd ? l.MedicaoQtd : c.campo == C::Valor ? l.MedicaoValor : l.MedicaoPercent) = c.digitado;
        MedicaoMedir(l, c.campo, {c.q, 2, 2});
        EXPECT_EQ(MedicaoForaDoSaldo(l, c.q), c.esperado);
    }
    // A quantity with more decimals than the type holds is beyond what is left too.
    TMedicaoLinha l;
    l.QtdTotal = 10;
    l.Total = 100;
    MedicaoInicial(l, {});
    l.MedicaoQtd = 1.005;
    l.MedicaoValor = 10.05;
    EXPECT_EQ(MedicaoForaDoSaldo(l, 2), F::QtdCasas);
}

// A value typed whose quantity had to be rounded: 60.00 at 5.76 a unit is 10.4166… units.
TEST(AutosMedicaoCalculo, UmValorDigitadoFicaMesmoComAQuantidadeArredondada) {
    TMedicaoLinha l;
    l.QtdTotal = 100;
    l.Total = 576;
    MedicaoInicial(l, {});
    l.MedicaoValor = 60;
    MedicaoMedir(l, TMedicaoCampo::Valor, {2, 2, 2});
    EXPECT_DOUBLE_EQ(l.MedicaoValor, 60);
    EXPECT_DOUBLE_EQ(l.MedicaoQtd, 10.42);
    EXPECT_TRUE(MedicaoQtdArredondada(l));
    l.MedicaoValor = 57.6;
    MedicaoMedir(l, TMedicaoCampo::Valor, {2, 2, 2});
    EXPECT_DOUBLE_EQ(l.MedicaoQtd, 10);
    EXPECT_FALSE(MedicaoQtdArredondada(l));
}
