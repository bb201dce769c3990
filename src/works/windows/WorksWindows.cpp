#include "works/windows/WorksWindows.h"

// The works registers, the staff's and the equipment's windows register here as they
// come.
void RegisterWorks() {}
