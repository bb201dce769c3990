// The document's operations on its size/colour grid rows.
#include "documents/engine/DocClass.h"
#include "documents/engine/Grelhas.h"

void TDocumento::ConverteDocRefsEmGrelhas() {
    ConverterRefsEmGrelhas(*this);
}
