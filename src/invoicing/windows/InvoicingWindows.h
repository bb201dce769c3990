#pragma once

// Puts the invoicing windows' commands and document editors in the registries; called
// once by the program's main.
void RegisterInvoicing();
