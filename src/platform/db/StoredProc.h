#pragma once

#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace kv::db {

// A stored procedure called by name with named inputs. Executable procedures
// give their outputs at once; selectable ones are walked with next().
class StoredProc {
public:
    StoredProc(Transaction& tr, const QString& name);

    const ProcedureInfo& info() const { return m_info; }
    bool hasInput(const QString& name) const;
    // Inputs not set are NULL.
    void setParam(const QString& name, const QVariant& value);
    void clearParams() { m_query.clearParams(); }
    void execute();
    bool next() { return m_query.next(); }
    QVariant output(const QString& name) { return m_query.value(name); }
    bool hasRow() const { return m_query.hasRow(); }
    Query& query() { return m_query; }

private:
    ProcedureInfo m_info;
    Query m_query;
};

// Generators ("sequences"): the name is checked as an identifier.
qint64 generatorNext(Transaction& tr, const QString& name, qint64 step = 1);
qint64 generatorCurrent(Transaction& tr, const QString& name);
// Sets the generator so that the next value taken is value + 1.
void generatorSet(Transaction& tr, const QString& name, qint64 value);

} // namespace kv::db
