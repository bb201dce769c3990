#pragma once

// The stock analyses as members: stock by warehouse with its totals and out-of-stock
// variants, the stock movements, and the warehouse entries and exits by document, line,
// colour/size cell, serial number and lot; and, for the colour/size references, the
// serial numbers and the lots, the list of the items themselves, their stock by
// warehouse (with totals for references and lots) and their movements.

#include "core/analysis/engine/AnaliseMembros.h"

// The members, those of the articles first.
QVector<TAnaliseMembro> AnalisesStocks();
// Whether a member's list captions the article user fields as the company named them.
bool LegendasDeArtigo(const QString& chave);
