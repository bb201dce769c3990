#include "app/Subsystems.h"
#include "core/session/windows/StartUp.h"

int main(int argc, char** argv) {
    // Each subsystem puts its commands, windows and editors in the registries.
    RegisterSubsystems();
    return RunKelvamar(argc, argv);
}
