#pragma once

// What the invoicing header takes from its entity and payment condition beyond the
// document engine's own defaults.

#include <QString>
#include <QVariant>

namespace kv {
class DataSet;
namespace db {
class Database;
}
} // namespace kv

// An active entity chosen for the document: its withholding rate (when it has one, the
// withholding is ticked) and its currency, else the company's, else "EUR". Answers the
// currency written.
QString AplicarEntidadeAoCabecalho(kv::DataSet& master, const kv::DataSet& entidade,
                                   const kv::DataSet* cfgGeral);

// The financial discount a payment condition gives the documents of a side (customers'
// sales discount, suppliers' purchase discount); Null for no condition or none set.
QVariant DescontoFinanceiroDaCondicao(kv::db::Database& db, const QVariant& condicao, bool clientes);
