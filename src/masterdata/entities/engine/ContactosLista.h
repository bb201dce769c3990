#pragma once

// The contacts list: the active contacts by the initial of their name, and what a
// contact's card shows.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv {
class DataSet;
class FibDataSet;
} // namespace kv

// The select of the list: the active contacts with the names of what they point at.
const QString& ContactosListSelect();

// The letter tabs: "123", "A" to "Z", "#".
QStringList ContactosListTabs();

// The range of NOME_1ST_CHAR a tab stands for: "123" (or no text) the signs and digits,
// a letter itself, "#" everything from the signs to Z.
struct TContactosLetras {
    QString de;
    QString a;
    bool operator==(const TContactosLetras&) const = default;
};
TContactosLetras ContactosListLetras(const QString& tab);

// Sets the list's select and its condition "NOME" on the letter range.
void PrepareContactosList(kv::FibDataSet& list);
// Reloads the list for a tab, on its first row.
void LoadContactosList(kv::FibDataSet& list, const QString& tab);

// The phone types by ID, from a data set of ID and DESIGNACAO.
QHash<int, QString> ReadTiposTelefone(kv::DataSet& tipos);

// One line of a contact's card.
struct TCartaoLinha {
    QString caption;
    QString field; // the column it shows (the phone types: TELEFONEn_TIPO)
    QString value;
};
// The card of a row of the list, its lines in the card's order (every line, also the
// empty ones); the phone-type ids are shown by their names.
QVector<TCartaoLinha> ContactoCartao(const kv::DataSet& list, int row,
                                     const QHash<int, QString>& tiposTelefone);
