/*
 * Turns typed text into a QUrl of an accepted kind, or an invalid one. The text is first sorted by
 * what stands before its colon, then the parsed result is checked again by scheme.
 */
#include "core/common/engine/Urls.h"

#include <QRegularExpression>

QUrl SafeUrl(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(t);
    QUrl url;
    if (m.hasMatch()) {
        const QString s = m.captured(1).toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https") && s != QLatin1String("mailto")) {
            // "host:port/path" is a bare host, not a scheme.
            static const QRegularExpression hostPort(QStringLiteral("^[A-Za-z0-9.-]+:\\d+(/|$)"));
            if (!hostPort.match(t).hasMatch()) return {};
            url = QUrl(QStringLiteral("https://") + t, QUrl::StrictMode);
        } else {
            url = QUrl(t, QUrl::StrictMode);
        }
    } else {
        // A bare host name (and path): no blanks, no backslashes.
        if (t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char('\\'))) return {};
        url = QUrl(QStringLiteral("https://") + t, QUrl::StrictMode);
    }
    if (!url.isValid()) return {};
    const QString s = url.scheme().toLower();
    // A mail address has no host; it sits in the path, so the "@" is looked for there.
    if (s == QLatin1String("mailto")) return url.path().contains(QLatin1Char('@')) ? url : QUrl();
    if ((s == QLatin1String("http") || s == QLatin1String("https")) && !url.host().isEmpty()) return url;
    return {};
}

QUrl WebUrl(const QString& text) {
    const QUrl url = SafeUrl(text.trimmed());
    const QString scheme = url.scheme().toLower();
    // SafeUrl also lets mailto through, which is no web page, so the scheme is tested once more.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return {};
    return url;
}
