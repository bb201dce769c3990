#pragma once

// Puts the works', staff's and equipment's commands and windows in the registries;
// called once by the program's main.
void RegisterWorks();
