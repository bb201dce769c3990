#pragma once

// Puts the stock subsystem's commands and document editors in the registries; called
// once by the program's main.
void RegisterStock();
