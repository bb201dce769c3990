#pragma once

#include <QString>

class QWidget;
class TMyDM;

// "Relatórios Livres": previews the template of that bare name in the reports folder
// with the default variables, its own queries run on the open company read-only.
// A name that is a path, a missing or broken template: a message and no preview.
bool PreviewFreeReport(TMyDM& dm, const QString& file, QWidget* parent = nullptr);

// Puts the opener of the main window's free-report list into the command registry.
void RegisterFreeReports();
