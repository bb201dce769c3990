#pragma once

// The templates the program ships: one for the commercial documents (invoices, credit and
// debit notes, supplier invoices), one for the delivery notes, the receipts', the
// payments' and the cheques'.
// They live in the program and are copied into the company's reports folder when
// missing there; a copy there (edited or not) is never replaced.

#include <QString>
#include <QVector>

namespace kv {

struct TModeloPadrao {
    QString ficheiro;
    int tipoRelatorio = 0; // the report kind it serves
};
const QVector<TModeloPadrao>& ModelosPadrao();

// The shipped text of a template (empty for a name the program does not ship).
QByteArray ModeloPadrao(const QString& ficheiro);

// Copies every shipped template the folder lacks (made when missing); answers how many
// were copied.
int InstalarModelosPadrao(const QString& pastaRelatorios);

} // namespace kv
