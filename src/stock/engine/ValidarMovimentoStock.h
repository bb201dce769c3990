#pragma once

// The checks a stock-movement document passes before it is stored: one "- …" line per
// failure (a serial-number or lot check may give several), in a fixed order, so that the
// editor shows them together and a test reads them without a window.

#include <QStringList>

class TDocumento;

// Empty when the document may be stored. A plain save only needs the header in edit;
// closing also needs a total (unless the type allows zero, DOC_ATZ), lines the posting
// takes (LinhasRecusadasStock), the stock, prices and size/colour grids the engine
// accepts, and the lines' serial numbers and lots. An inventory may close with a total
// of zero (ATotalLivre).
QStringList ValidarMovimentoStock(TDocumento& doc, bool AFechar, bool ATotalLivre = false);

// What the stock posting would refuse, one "- Linha N: …" each: a warehouse that does not
// exist (the header's too), a transfer's line to the warehouse its goods leave from, a
// count below zero.
QStringList LinhasRecusadasStock(TDocumento& doc);
