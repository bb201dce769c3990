#include "output/windows/OutputWindows.h"

#include "output/saft/windows/SaftForm.h"

void RegisterOutput() {
    RegisterSaft();
}
