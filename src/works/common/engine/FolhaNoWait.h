#pragma once

// The transaction of a sheet that changes rows in place (one employee's hours, one
// equipment's usage): the rows are read and written in one transaction that waits on
// nobody's lock — a row another user is changing is refused at once — and that ends
// when the sheet ends, committed or rolled back.

#include <memory>

namespace kv {

class FibDataSet;
namespace db {
class Database;
class Transaction;
} // namespace db

class TFolhaNoWait {
public:
    explicit TFolhaNoWait(db::Database& db);
    ~TFolhaNoWait();

    // The data set reads and writes in the sheet's transaction (it sees what it wrote).
    void Ligar(FibDataSet& ds);
    db::Transaction& Transaccao() const { return *m_tr; }

    // Posts the row being typed; a refusal or a database failure ("O registo está a ser
    // alterado por outro utilizador. …" for a row locked elsewhere) is shown, false.
    static bool Gravar(FibDataSet& ds);
    // The row being typed has values not yet posted.
    static bool TemAlteracoes(const FibDataSet& ds);

    void Commit();
    void Rollback();

private:
    std::unique_ptr<db::Transaction> m_tr;
};

} // namespace kv
