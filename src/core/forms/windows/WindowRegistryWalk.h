#pragma once

// For checks that walk every window of the program: what the registries hold, and new
// windows made from them as their openers make them, but neither run nor kept (the
// caller owns them).

#include <QStringList>

class QWidget;
class TMyDM;

// Every key a window is registered under, sorted.
QStringList RegisteredWindowKeys();
QWidget* MakeRegisteredWindow(const QString& key, TMyDM& dm, QWidget* parent);
// Every kind with a record window, sorted.
QStringList RecordWindowKinds();
QWidget* MakeRecordWindow(const QString& kind, TMyDM& dm, QWidget* parent);
