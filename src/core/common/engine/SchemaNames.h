#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kv::db {
class Transaction;
}

namespace kv {

// True when the table or view exists and has every one of the columns. A plain name
// is looked up upper-cased, as the catalogue keeps it. Callers check a name this way
// before it goes into SQL text.
bool RelationHasFields(db::Transaction& tr, const QString& relation, const QStringList& fields);

// True when the name is one of the database's own tables (not a view, not a system
// table); the check a table name passes before it becomes SQL text.
bool IsUserTable(db::Transaction& tr, const QString& table);

// The captions the schema gives a table's columns (their descriptions), by column;
// a column without one has none here. The captions are also handed to the database
// messages, so a refusal names the field as the windows show it.
QHash<QString, QString> TableColumnCaptions(db::Transaction& tr, const QString& table);

// The select of a reference table named at run time: the name goes into the macro TN
// (quoted) only once IsUserTable has confirmed it.
QString ReferenceTableSelect();

// The catalogue's form of a name: upper case for a plain identifier, as given otherwise.
QString CatalogueName(const QString& name);

} // namespace kv

// The columns of a table's primary key, in order, joined by ";"; empty when it has none.
QString TablePrimaryKeyFields(kv::db::Transaction& tr, const QString& table);
