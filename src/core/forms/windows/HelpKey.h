#pragma once

class QObject;
class QWidget;

// The help context of a widget: the menu id of the content window it stands in, or a
// "HelpContext" property of its own or of a parent; 0 (the contents) when none has one.
int HelpContextOf(const QWidget* widget);

// F1 in any window of the program opens the help at the context of the widget that has
// the focus. Lives as long as `owner`.
void InstallHelpKey(QObject* owner);
