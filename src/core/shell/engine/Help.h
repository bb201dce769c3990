#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace kv {

// The help is a set of HTML pages beside one help file (HelpFileSetting): the help file
// is its contents, and the page of a help context (a window's menu id) is named after
// the context, "<id>.html", in the help file's folder.

// The page to open for a context: its own page when there is one, else the contents.
// Empty when the help file does not exist (no help installed).
QString HelpPage(const QString& helpFile, int context);

// Opens a page of help; the windows side installs the desktop's opener, tests their own.
using HelpOpener = std::function<bool(const QUrl& page)>;
HelpOpener SetHelpOpener(HelpOpener opener); // returns the previous one

// Opens the help of the run's data module at the context's page (0: the contents).
// Says so, and answers false, when no help is installed or the page cannot be opened.
bool ShowHelp(int context = 0);

} // namespace kv
