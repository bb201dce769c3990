#pragma once

// SQL statements kept by name in .sql files beside the code that runs them, one file
// set per subsystem, compiled into the program (kv_subsystem(... SQL ...) in CMake).
// In a file, a line "-- name: Area.Statement" starts a statement, which runs to the
// next such line; other comment lines before the first name and blank lines at either
// end are left out. Parameters stay ":NAME", bound by the data layer as always.

#include <QHash>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kv {

class NamedSql {
public:
    // The texts of the files, each holding any number of named statements.
    NamedSql(std::initializer_list<const char*> files);
    // The statement of that name; an unknown name is a fault of the program and throws
    // DataSetError naming it.
    QString operator()(const QString& name) const;
    bool contains(const QString& name) const { return m_sql.contains(name); }
    // Every name, sorted.
    QStringList names() const;
    // Names given twice, or a statement left empty, in the order met: a faulty file.
    const QStringList& problems() const { return m_problems; }

private:
    QHash<QString, QString> m_sql;
    QStringList m_problems;
};

} // namespace kv
