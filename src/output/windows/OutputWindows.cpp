#include "output/windows/OutputWindows.h"

void RegisterOutput() {
    // The audit file's export dialog and the report windows register here as they come.
}
