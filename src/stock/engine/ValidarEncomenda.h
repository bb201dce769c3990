#pragma once

// The checks an order passes before it is stored: one "- …" line per failure, in a
// fixed order, so that the editor shows them together and a test reads them without a
// window.

#include <QStringList>

class TDocumento;

// The lines of every check the order's master fails for a save (AFechar false) or a
// closing save; empty when it may be stored. A plain save only needs the header in
// edit; closing also needs a total (unless the type allows zero, DOC_ATZ), an entity,
// and the prices and size/colour grids the engine accepts.
QStringList ValidarEncomenda(TDocumento& doc, bool AFechar);
