/*
 * Reads the machine's host name and brings the program's version text to exactly four numbers,
 * filling the absent ones with zeros.
 */
#include "core/common/engine/Environment.h"

#include "core/session/engine/CoreVersion.h"

#include <QStringList>
#include <QSysInfo>

namespace kv {

QString GetComputerNameUpper() {
    const QString host = QSysInfo::machineHostName();
    return host.section(QLatin1Char('.'), 0, 0).left(15).toUpper();
}

QString GetAppVersion() {
    const QStringList parts = QString::fromLatin1(kvVersion()).split(QLatin1Char('.'));
    QStringList numbers;
    for (const QString& p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        // A part that is not a whole number, or a fifth part, makes the answer empty rather than a
        // shortened version.
        if (!ok || numbers.size() == 4) return {};
        numbers << QString::number(n);
    }
    while (numbers.size() < 4) numbers << QStringLiteral("0");
    return numbers.join(QLatin1Char('.'));
}

} // namespace kv
