#pragma once

// The output subsystem's windows, registered with the program.
void RegisterOutput();
