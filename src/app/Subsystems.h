#pragma once

// Every subsystem's commands, windows and editors into the registries, in the order the
// program needs them; the program's main and the program walk both start from here.
void RegisterSubsystems();
