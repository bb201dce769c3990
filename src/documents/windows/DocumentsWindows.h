#pragma once

// Puts the document windows' commands in the registries.
void RegisterDocumentsWindows();
