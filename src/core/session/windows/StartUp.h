#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QMainWindow;
class TMyDM;

// The road from the program's start to its main window: data module, general
// database upgrade, login, company, main window. Each step that fails ends the run.
struct TStartUp {
    // Replaceable steps (tests drive them); the defaults show the program's windows.
    std::function<bool(TMyDM&)> upgradeGeneral;
    std::function<bool(TMyDM&)> login;
    std::function<bool(TMyDM&)> chooseCompany;
    std::function<std::unique_ptr<QMainWindow>(TMyDM&)> createMainWindow;

    // Runs the road; the main window when the program goes on, else null (the reason
    // was already shown).
    std::unique_ptr<QMainWindow> Run(TMyDM& dm, const QStringList& args, const QString& homeDir = {});
};

// The whole program: start-up, message loop, shut-down. Answers the exit code.
int RunKelvamar(int argc, char** argv);
