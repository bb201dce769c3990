#pragma once

// The company's warehouses (TAB_ARMAZENS, above 0) as the stock rules ask for them: read
// once, and again when asked for one they did not hold (one added meanwhile), so that a
// line or header naming a warehouse that does not exist is refused before any stock is
// posted there.

#include <QSet>
#include <QString>
#include <QVariant>

namespace kv::db {
class Database;
}

class TArmazensExistentes {
public:
    explicit TArmazensExistentes(kv::db::Database& db) : m_db(db) {}
    // An empty or 0 warehouse is no warehouse: false.
    bool Existe(const QVariant& armazem);

private:
    void Ler();
    kv::db::Database& m_db;
    QSet<int> m_ids;
    bool m_lidos = false;
};

// "O armazém 99 não existe!"
QString TextoArmazemInexistente(const QVariant& armazem);
// "O armazém de destino tem de ser diferente do de origem."
QString TextoArmazemDestinoIgual();
