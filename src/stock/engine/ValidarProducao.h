#pragma once

// The checks a production order passes before it is stored: one "- …" line per failure
// (the serial-number check may give several), in a fixed order, so that the editor shows
// them together and a test reads them without a window.

#include <QString>
#include <QStringList>

class TProducao;

// Empty when the production may be stored. A plain save only needs the header in edit;
// closing also needs a total (unless the type allows zero, DOC_ATZ), a warehouse, the
// product (AProdutoMostrado: the code the window's product box shows, which must be the
// header's), a quantity to make, component lines, and the stock, size/colour grids and
// serial numbers the engine accepts.
QStringList ValidarProducao(TProducao& doc, bool AFechar, const QString& AProdutoMostrado);
