#pragma once

// File names and paths, folder listings and single INI values.

#include <QString>
#include <QStringList>

namespace kv {

// The text after the last "\", "/" or ";".
QString ExtractFileNameAny(const QString& path);
QString ServerPathDelimiter(bool linuxServer);
QString GetTempDirectory(); // with a trailing "/"
// Appends the names (no folder) of the files and folders matching the mask, e.g.
// "/path/*.fr3", sorted by name; without extension each name loses its last ".xxx".
void ListFiles(QStringList& list, const QString& mask, bool withExtension);
// One value of an INI file; empty when the file or the key is absent.
QString ReadIniString(const QString& fileName, const QString& section, const QString& key);
// Writes one value and saves the file (created when missing; the folder must exist).
bool WriteIniString(const QString& fileName, const QString& section, const QString& key,
                    const QString& value);

} // namespace kv
