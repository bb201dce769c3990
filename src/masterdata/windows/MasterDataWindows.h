#pragma once

// Puts the windows and commands of the master data and reference tables in the
// registries; called once by the program's main.
void RegisterMasterData();
