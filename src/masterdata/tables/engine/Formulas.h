#pragma once

// The quantity formulas of the formulas table: arithmetic over the quantities A, B and
// C with the evaluator's functions. The table checks a formula and the line dialog
// evaluates it through this one routine, so what the table accepts is what is computed.

#include <QString>
#include <optional>

struct TAvaliacaoFormula {
    bool ok = true;
    double valor = 0;
    int posicao = 0; // where the fault is, from 1; 0 when none
    // The formula is sound but its value is not a quantity a line can hold (a division
    // by zero, the root of a negative number, a number out of bounds): erro says so.
    bool valorInvalido = false;
    QString erro;
};

// The caption the formula's value goes under in a document line.
inline constexpr const char* kCaptionResultadoFormula = "Medida Total";

// Evaluates the formula; a quantity without a value is not defined, so a formula that
// uses it fails. An empty formula is 0. A value a float field would refuse is a failure
// too (ok false, valorInvalido, its message in erro).
TAvaliacaoFormula AvaliarFormula(const QString& formula, std::optional<double> a, std::optional<double> b,
                                 std::optional<double> c);
