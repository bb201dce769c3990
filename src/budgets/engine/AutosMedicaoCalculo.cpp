/*
 * Works out one measured line of a report: given a quantity, value or percentage, it derives the
 * other two and then the balances and accumulated figures. MedicaoInicial fills the line from what
 * is still pending, MedicaoMedir runs the conversions in the order the typed figure needs, and
 * MedicaoForaDoSaldo tells whether the result fits the balance. The functions share no state
 * beyond the TMedicaoLinha passed in, so the balances before must be set first.
 */
#include "budgets/engine/AutosMedicaoCalculo.h"

#include "core/common/engine/Numbers.h"
#include "documents/engine/DocUtils.h"

#include <cmath>

using kv::RoundToDecimals;

namespace {

// The figure typed is what is left of the line, to its decimals. Zero never is: typing 0
// on a line whose quantity is 0 must not measure its whole value.
bool TudoOQueResta(double medido, double saldo, int decimais) {
    const double m = RoundToDecimals(decimais, medido);
    // Both sides are rounded to the same decimals, so the exact comparison is not upset by
    // leftovers of double arithmetic.
    return m != 0 && m == RoundToDecimals(decimais, saldo);
}

} // namespace

// Each pending figure falls back on its own to the full quantity, total or 100% when it has no
// value. The balances after start at 0, and stay so until MedicaoCalcularSaldos runs.
void MedicaoInicial(TMedicaoLinha& l, const TMedicaoPendente& p) {
    l.SaldoAntQtd = p.Qtd.value_or(l.QtdTotal);
    l.SaldoAntValor = p.Valor.value_or(l.Total);
    l.SaldoAntPercent = p.Percent.value_or(100.0);
    l.MedicaoQtd = l.MedicaoValor = l.MedicaoPercent = 0;
    l.SaldoDepQtd = l.SaldoDepValor = l.SaldoDepPercent = 0;
    l.AcumAntQtd = l.QtdTotal - l.SaldoAntQtd;
    l.AcumAntValor = l.Total - l.SaldoAntValor;
    l.AcumAntPercent = 100.0 - l.SaldoAntPercent;
    l.AcumDepQtd = l.AcumAntQtd;
    l.AcumDepValor = l.AcumAntValor;
    l.AcumDepPercent = l.AcumAntPercent;
}

void MedicaoCalcularValor(TMedicaoLinha& l, const TMedicaoDecimais& d) {
    // Otherwise three thirds of 1,000.00 measure 999.99 and a cent is left for ever.
    if (TudoOQueResta(l.MedicaoQtd, l.SaldoAntQtd, d.Q)) {
        // With 3 units for 1,000.00 and two decimals, two measures of 1 take 333.33 each and the
        // last takes the remaining 333.34.
        l.MedicaoValor = RoundToDecimals(d.P, l.SaldoAntValor);
        return;
    }
    l.MedicaoValor = RoundToDecimals(d.P, l.MedicaoQtd * CalcRacio(l.Total, l.QtdTotal));
}

void MedicaoCalcularQtdValor(TMedicaoLinha& l, const TMedicaoDecimais& d) {
    if (TudoOQueResta(l.MedicaoValor, l.SaldoAntValor, d.P)) {
        l.MedicaoQtd = RoundToDecimals(d.Q, l.SaldoAntQtd);
        return;
    }
    l.MedicaoQtd = RoundToDecimals(d.Q, l.QtdTotal * CalcRacio(l.MedicaoValor, l.Total));
}

void MedicaoCalcularQtdPercent(TMedicaoLinha& l, const TMedicaoDecimais& d) {
    if (TudoOQueResta(l.MedicaoPercent, l.SaldoAntPercent, 2)) {
        l.MedicaoQtd = RoundToDecimals(d.Q, l.SaldoAntQtd);
        return;
    }
    l.MedicaoQtd = RoundToDecimals(d.Q, l.QtdTotal * (l.MedicaoPercent / 100.0));
}

void MedicaoCalcularPercent(TMedicaoLinha& l, const TMedicaoDecimais& d) {
    if (TudoOQueResta(l.MedicaoQtd, l.SaldoAntQtd, d.Q)) {
        l.MedicaoPercent = RoundToDecimals(2, l.SaldoAntPercent);
        return;
    }
    l.MedicaoPercent = RoundToDecimals(2, CalcRacio(l.MedicaoQtd, l.QtdTotal) * 100.0);
}

// Needs all three measured figures settled. The accumulated figures come from the rounded balances
// after, so the two add up to the line's total.
void MedicaoCalcularSaldos(TMedicaoLinha& l, const TMedicaoDecimais& d) {
    l.SaldoDepQtd = RoundToDecimals(d.Q, l.SaldoAntQtd - l.MedicaoQtd);
    l.SaldoDepValor = RoundToDecimals(d.P, l.SaldoAntValor - l.MedicaoValor);
    l.SaldoDepPercent = RoundToDecimals(2, l.SaldoAntPercent - l.MedicaoPercent);
    l.AcumDepQtd = RoundToDecimals(d.Q, l.QtdTotal - l.SaldoDepQtd);
    // A value and a percentage keep their own decimals, whatever the quantity's.
    l.AcumDepValor = RoundToDecimals(d.P, l.Total - l.SaldoDepValor);
    l.AcumDepPercent = RoundToDecimals(2, 100.0 - l.SaldoDepPercent);
}

void MedicaoMedir(TMedicaoLinha& l, TMedicaoCampo campo, const TMedicaoDecimais& d) {
    switch (campo) {
    case TMedicaoCampo::Qtd:
        MedicaoCalcularValor(l, d);
        MedicaoCalcularPercent(l, d);
        break;
    // The typed value is kept and the percentage follows the rounded quantity: 40 of 100 on 3
    // units without decimals gives quantity 1 and 33.33%.
    case TMedicaoCampo::Valor:
        MedicaoCalcularQtdValor(l, d);
        MedicaoCalcularPercent(l, d);
        break;
    case TMedicaoCampo::Percent:
        // The percentage stays as typed; the value goes through the rounded quantity.
        MedicaoCalcularQtdPercent(l, d);
        MedicaoCalcularValor(l, d);
        break;
    }
    MedicaoCalcularSaldos(l, d);
}

namespace {
// Below the finest decimal a type has (6): what double arithmetic leaves over.
constexpr double kFolga = 1e-7;
} // namespace

TMedicaoFora MedicaoForaDoSaldo(const TMedicaoLinha& l, int decimaisQtd) {
    const double medidoQtd = l.QtdTotal - l.SaldoAntQtd, medidoValor = l.Total - l.SaldoAntValor;
    if (std::abs(l.MedicaoQtd - RoundToDecimals(decimaisQtd, l.MedicaoQtd)) > kFolga) return TMedicaoFora::QtdCasas;
    if (l.MedicaoQtd - l.SaldoAntQtd > kFolga) return TMedicaoFora::QtdAcima;
    if (l.MedicaoValor - l.SaldoAntValor > kFolga) return TMedicaoFora::ValorAcima;
    // A negative measure may take back no more than was measured before: with 10 in total and 4
    // left, the quantity may go from -6 to 4.
    if (medidoQtd + l.MedicaoQtd < -kFolga) return TMedicaoFora::QtdAbaixo;
    if (medidoValor + l.MedicaoValor < -kFolga) return TMedicaoFora::ValorAbaixo;
    return TMedicaoFora::Nada;
}

bool MedicaoQtdArredondada(const TMedicaoLinha& l) {
    if (l.Total == 0 || l.QtdTotal == 0) return false;
    return std::abs(l.QtdTotal * l.MedicaoValor / l.Total - l.MedicaoQtd) > kFolga;
}

// Rounds once, after adding; an empty list gives 0.
double MedicaoTotal(const std::vector<double>& valoresMedidos, int decimaisTotal) {
    double total = 0;
    for (double v : valoresMedidos) total += v;
    return RoundToDecimals(decimaisTotal, total);
}
