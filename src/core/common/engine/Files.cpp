/*
 * Small helpers for cutting file names out of paths, listing a folder by mask and reading or
 * writing one INI value. Each INI call opens its own TMyIniFile, so nothing is kept between calls.
 */
#include "core/common/engine/Files.h"

#include "platform/data/MyIniFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kv {

QString ExtractFileNameAny(const QString& path) {
    // Stays -1 when no separator is found, and mid(0) then returns the whole text.
    qsizetype at = -1;
    for (const QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(';')})
        at = std::max(at, path.lastIndexOf(c));
    return path.mid(at + 1);
}

QString ServerPathDelimiter(bool linuxServer) {
    return linuxServer ? QStringLiteral("/") : QStringLiteral("\\");
}

QString GetTempDirectory() {
    return QDir::tempPath() + QLatin1Char('/');
}

void ListFiles(QStringList& list, const QString& mask, bool withExtension) {
    const QFileInfo info(mask);
    // A mask that ends in "/" names only a folder and lists everything in it.
    const QString pattern = info.fileName().isEmpty() ? QStringLiteral("*") : info.fileName();
    const QStringList names =
        QDir(info.path()).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the last extension goes: "a.b.fr3" gives "a.b". A name whose only dot comes first
        // is kept whole, since cutting there would leave it empty.
        list << (withExtension || dot <= 0 ? name : name.left(dot));
    }
}

// INI files

QString ReadIniString(const QString& fileName, const QString& section, const QString& key) {
    return TMyIniFile(fileName).ReadString(section, key);
}

bool WriteIniString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value) {
    TMyIniFile ini(fileName);
    ini.WriteString(section, key, value);
    return ini.UpdateFile();
}

} // namespace kv
