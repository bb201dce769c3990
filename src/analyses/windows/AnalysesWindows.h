#pragma once

// Puts the analyses' services in place: the grid export every grid reaches through
// the platform's export service, the column chooser, and the analysis members.
void RegisterAnalyses();
