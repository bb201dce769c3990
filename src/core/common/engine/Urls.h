#pragma once

// Web and mail addresses typed or stored by users.

#include <QString>
#include <QUrl>

// The address a stored or typed link stands for: http, https and mailto only, a bare
// host name becoming https; an invalid QUrl for anything else.
QUrl SafeUrl(const QString& text);
// The same for a web page only (http or https); an invalid QUrl for anything else.
QUrl WebUrl(const QString& text);
