#pragma once

// The whole program as a new user meets it: every subsystem registered, a new company
// open, a user with full access and the main window shown at 1366x768. Modal windows
// are looked at and closed as they show; questions are answered "Não", except the ones
// about leaving unsaved work, answered "Sim" so that every window can be closed again.

#include "CompanyFixture.h"
#include "core/shell/windows/MainDlg.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;

namespace program_walk {

// What one window showed: its class and title, the visible signs of a feature left out
// ("não disponível" labels, the kit's unavailable page) and whether it had anything to
// work with.
struct TLook {
    QString className;
    QString title;
    QStringList unavailable;
    bool empty = false;
    QString shot; // the screenshot's file, when screenshots are asked for
};

// A message text that says a feature is not there.
bool SaysUnavailable(const QString& text);
// Shows each page of each tab control in the window once (pages made on first show are
// made), collecting the unavailable marks seen on every page.
QStringList UnavailableMarks(QWidget* window);
// No field, list, grid, editor or chart shows in the window.
bool LooksEmpty(QWidget* window);
// A file name for the screenshot of `what` (no path), or empty.
QString ScreenshotFile(const QString& what);

struct ProgramFixture : kvtest::CompanyFixture {
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TMainForm> main;
    // The modal windows and pop-up menus seen since the last clear, in order.
    QList<TLook> modals;
    QStringList asked; // every message since the last clear
    // The name screenshots of modal windows are saved under.
    QString shotName;

    // Looks at the window (unavailable marks, emptiness, screenshot under `name`).
    TLook look(QWidget* window, const QString& name);
    // Forgets the windows and messages seen: the next command's are looked at anew, the
    // same kept window too.
    void startCommand();

private:
    std::unique_ptr<kv::ScopedMessageSink> m_sink;
    std::unique_ptr<QTimer> m_watch;
    bool m_watching = false;
    QPointer<QWidget> m_looking; // the modal window being looked at
    QList<QPointer<QWidget>> m_closing;
    void watchModals();
};

} // namespace program_walk
