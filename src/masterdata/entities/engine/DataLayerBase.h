#pragma once

// The base of the small data-access objects of the record windows: a database, the
// window's read and update transactions and one query of their own, opened and closed
// again by every call so that an object can live as long as its window.

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace kv::db {
class Database;
class Query;
class Transaction;
} // namespace kv::db

class TDataBase {
public:
    TDataBase(kv::db::Database& ADatabase, kv::db::Transaction& AReadTransaction,
              kv::db::Transaction& AWriteTransaction);
    virtual ~TDataBase();
    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;

    kv::db::Database& GetDatabase() const { return fDatabase; }
    const QString& OrderByFields() const { return fOrderByFields; }

protected:
    // Runs the select on the object's query and hands it to `read`; the query is closed
    // again afterwards, also after an error.
    void RunSelect(const QString& sql, const QVariantMap& params,
                   const std::function<void(kv::db::Query&)>& read);
    // The first column of the statement's first row as text; empty when there is no
    // row or the value is null. The query is closed again, also after an error.
    QString SelectFirstText(const QString& sql, const QVariantMap& params = {});

    kv::db::Database& fDatabase;
    kv::db::Transaction& fReadTransaction;
    kv::db::Transaction& fWriteTransaction;
    std::unique_ptr<kv::db::Query> fSelectQuery;
    QString fOrderByFields;
};
