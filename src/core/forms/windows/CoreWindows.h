#pragma once

// Puts the core's windows into the program: message boxes behind the engines' reports,
// the attachment dialogs, the grids' services, and the core's window openers.
// src/app/main.cpp calls it once before anything is shown; tests of windows too.
void RegisterCoreWindows();
