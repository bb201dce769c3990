/*
 * Registers the document windows' commands, currently those of RegisterReOpenDocs alone.
 */
#include "documents/windows/DocumentsWindows.h"

#include "documents/invoicing/windows/ReOpenDocsForm.h"

void RegisterDocumentsWindows() {
    RegisterReOpenDocs();
}
