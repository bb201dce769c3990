#pragma once

// Several percentage discounts applied one after another, as one.

#include <QList>
#include <QString>

// The combined discount in percent: what is left of 1 after each discount in turn,
// taken from 1. None gives 0; 100 gives 100 whatever follows.
double DescontoCombinado(const QList<double>& descontos);
// A percentage with two decimals, the locale's separator and "%" ("14,50%").
QString TextoPercentagem(double percentagem);
// A discount as its list shows it: a blank before the first, "+" before the others,
// the percentage padded on the left to 11 characters.
QString TextoDesconto(double percentagem, bool primeiro);
