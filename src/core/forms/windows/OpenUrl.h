#pragma once

// Web and mail addresses opened with the desktop's programs.

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

// Opens a web or mail address with the desktop's program. Null, empty, refused
// addresses and a failing launch show `failureMessage` ("Não foi possível chamar o
// programa de acesso à Internet!" by default) and answer false.
bool OpenURL(const QVariant& url, const QString& failureMessage = {});
// The launcher OpenURL uses (QDesktopServices by default); tests put their own. Returns
// the previous one.
using UrlLauncher = std::function<bool(const QUrl&)>;
UrlLauncher SetUrlLauncher(UrlLauncher launcher);
