#include "core/session/StartUp.h"
#include "core/windows/CoreWindows.h"

int main(int argc, char** argv) {
    // Each subsystem puts its commands, windows and editors in the registries.
    RegisterCoreWindows();
    return RunKelvamar(argc, argv);
}
