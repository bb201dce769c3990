/*
 * Reads installation settings from one section of the settings file, trims what it finds and
 * resolves the help entry to a clean path.
 */
#include "core/session/engine/ProgramSettings.h"

#include "core/session/engine/MainModule.h"

#include <QDir>

namespace kv {

namespace {

const QString kSection = QStringLiteral("Kelvamar");

QString setting(TMyDM& dm, const QString& key, const QString& def = {}) {
    const TMyIniFile* ini = dm.Settings();
    return ini ? ini->ReadString(kSection, key, def).trimmed() : def;
}

} // namespace

QString HelpFileSetting(TMyDM& dm) {
    const QString name = setting(dm, QStringLiteral("Ficheiro_Ajuda"), QStringLiteral("ajuda/index.html"));
    if (name.isEmpty()) return {};
    // An absolute name passes through unchanged; only a relative one is joined to MainDir.
    return QDir::cleanPath(QDir(dm.MainDir).absoluteFilePath(QDir::fromNativeSeparators(name)));
}

QString SoftwareCertificateSetting(TMyDM& dm) {
    return setting(dm, QStringLiteral("Certificado"));
}

} // namespace kv
