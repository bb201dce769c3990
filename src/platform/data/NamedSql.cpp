/*
 * Cuts the SQL files into named statements when the object is made, then hands them out by name.
 * Each file is scanned line by line, and a statement is stored once the next name line, or the end
 * of the file, closes it. Faults in the files are gathered rather than thrown; asking for an
 * unknown name does throw.
 */
#include "platform/data/NamedSql.h"

#include "platform/data/DataSet.h"

#include <algorithm>

namespace kv {

NamedSql::NamedSql(std::initializer_list<const char*> files) {
    static const QString kName = QStringLiteral("-- name:");
    for (const char* file : files) {
        QString name;
        QStringList lines;
        const auto close = [&] {
            if (name.isEmpty()) return;
            while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
            while (!lines.isEmpty() && lines.first().trimmed().isEmpty()) lines.removeFirst();
            if (lines.isEmpty()) m_problems << name + QStringLiteral(": vazia");
            if (m_sql.contains(name)) m_problems << name + QStringLiteral(": repetida");
            // Of two statements with one name the later replaces the earlier, after the repetition
            // is noted.
            m_sql.insert(name, lines.join(QLatin1Char('\n')));
        };
        for (const QString& line : QString::fromUtf8(file).split(QLatin1Char('\n'))) {
            if (line.startsWith(kName)) {
                close();
                name = line.mid(kName.size()).trimmed();
                lines.clear();
            } else if (!name.isEmpty()) {
                lines << line;
            }
        }
        close();
    }
}

QString NamedSql::operator()(const QString& name) const {
    const auto it = m_sql.constFind(name);
    if (it == m_sql.cend()) throw DataSetError(QStringLiteral("Instrução SQL desconhecida: %1").arg(name));
    return it.value();
}

QStringList NamedSql::names() const {
    QStringList out = m_sql.keys();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace kv
