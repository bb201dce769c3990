#pragma once

// The arithmetic of a measurement report line: what is left of a budget line before the
// report, what the report measures (quantity, value and percentage, each derived from
// the one typed) and what is left after it. Pure functions on plain values; the document
// (AutosMedicao.h) reads a memory line into TMedicaoLinha, calls them and writes back.
//
// R(d, x) is RoundToDecimals(d, x); Q, P and T are the type's quantity, price and total
// decimals. Ratios go through CalcRacio, so a budget line of quantity or total 0
// measures without dividing by zero.

#include <optional>
#include <vector>

struct TMedicaoDecimais {
    int Q = 2; // quantities
    int P = 2; // prices and values
    int T = 2; // the report's total
};

struct TMedicaoLinha {
    // The budget line.
    double QtdTotal = 0, Total = 0;
    // Left before this report, measured by it, left after it; accumulated before and after.
    double SaldoAntQtd = 0, SaldoAntValor = 0, SaldoAntPercent = 0;
    double MedicaoQtd = 0, MedicaoValor = 0, MedicaoPercent = 0;
    double SaldoDepQtd = 0, SaldoDepValor = 0, SaldoDepPercent = 0;
    double AcumAntQtd = 0, AcumAntValor = 0, AcumAntPercent = 0;
    double AcumDepQtd = 0, AcumDepValor = 0, AcumDepPercent = 0;
};

// What the budget's control says is still to measure of a line (each null when the line
// has no control row yet).
struct TMedicaoPendente {
    std::optional<double> Qtd, Valor, Percent;
};

// A line copied from a budget: left before = the control's pending figures, else the
// whole line and 100 %; nothing measured; accumulated before and after = what was
// measured before (unrounded); left after 0 until the line is recalculated.
void MedicaoInicial(TMedicaoLinha& l, const TMedicaoPendente& pendente);

// Value from the measured quantity: R(P, quantity × total / budget quantity); measuring
// the whole quantity left takes the whole value left.
void MedicaoCalcularValor(TMedicaoLinha& l, const TMedicaoDecimais& d);
// Quantity from the measured value: R(Q, budget quantity × value / total); the whole
// value left takes the whole quantity left.
void MedicaoCalcularQtdValor(TMedicaoLinha& l, const TMedicaoDecimais& d);
// Quantity from the measured percentage: R(Q, budget quantity × percentage / 100); the
// whole percentage left takes the whole quantity left.
void MedicaoCalcularQtdPercent(TMedicaoLinha& l, const TMedicaoDecimais& d);
// Percentage from the measured quantity: R(2, quantity / budget quantity × 100); the whole
// quantity left takes the whole percentage left.
void MedicaoCalcularPercent(TMedicaoLinha& l, const TMedicaoDecimais& d);
// Left after and accumulated after from left before and measured: quantities to Q,
// values to P, percentages to 2.
void MedicaoCalcularSaldos(TMedicaoLinha& l, const TMedicaoDecimais& d);

// The user typed one measured figure: the other two follow it, then the balances.
enum class TMedicaoCampo { Qtd, Valor, Percent };
void MedicaoMedir(TMedicaoLinha& l, TMedicaoCampo campo, const TMedicaoDecimais& d);

// Why a measured line cannot be taken: the rule the closing applies too (the database's
// MEDICAO_FORA_DO_SALDO), so that what is accepted while typing is closed. What was left
// before the report is compared as it is, unrounded (a line of 12.5 takes 12 in a type
// without decimals, not 13); a quantity the type's decimals cannot hold is beyond it;
// neither figure may take back more than was measured before. The percentage follows the
// quantity and is not checked.
enum class TMedicaoFora { Nada, QtdAcima, ValorAcima, QtdCasas, QtdAbaixo, ValorAbaixo };
TMedicaoFora MedicaoForaDoSaldo(const TMedicaoLinha& l, int decimaisQtd);

// A value typed whose quantity had to be rounded: the budget's unit value times the
// quantity no longer gives the value (which stays as typed).
bool MedicaoQtdArredondada(const TMedicaoLinha& l);

// The report's total: Σ measured values, R(T, …).
double MedicaoTotal(const std::vector<double>& valoresMedidos, int decimaisTotal);
