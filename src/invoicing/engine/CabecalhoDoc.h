#pragma once

// What the invoicing header takes from its entity and payment condition beyond the
// document engine's own defaults.

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

class TDocumento;
class TMyDM;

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

// What the document's date brings once it changes (DATA, or DATA_ORIGEM of a supplier's
// document, the date that document counts from): the due date from that date and the
// payment condition, and, in a currency other than the company's, the rate of that date
// with the lines recalculated at it. A date without a rate keeps the rate it had and
// says so: the user with the right to change rates types it (`AlterarCambio`).
enum class TCambioDaData { Igual, Alterado, EmFalta };
TCambioDaData AplicarDataAoCabecalho(TDocumento& doc, TMyDM& dm);

// The company's own names of the user fields of a document (TAB_GERAL: D_USER1N …
// D_USER6C for the header, A_USER1N … A_USER6C for the lines, by `prefixo` "D_" or "A_"):
// field (USER1N …) → name, for the fields the company named.
QHash<QString, QString> NomesCamposUtilizador(kv::DataSet* cfgGeral, const QString& prefixo);
