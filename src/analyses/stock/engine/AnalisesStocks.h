#pragma once

// The stock analyses as members: stock by warehouse with its totals and out-of-stock
// variants, the stock movements, and the warehouse entries and exits by document, line,
// colour/size cell, serial number and lot.

#include "core/analysis/engine/AnaliseMembros.h"

// The nine, in the order of their commands.
QVector<TAnaliseMembro> AnalisesStocks();
// Whether a member's list captions the article user fields as the company named them.
bool LegendasDeArtigo(const QString& chave);
