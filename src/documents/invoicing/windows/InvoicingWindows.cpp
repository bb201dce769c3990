#include "documents/invoicing/windows/InvoicingWindows.h"

#include "documents/invoicing/windows/ReOpenDocsForm.h"

void RegisterInvoicing() {
    RegisterReOpenDocs();
}
