#pragma once

// The salary month: a month whose first day may be another than the 1st, so that the
// days from that day on are worked in the calendar month before it.

#include <QDate>
#include <QString>

namespace kv {

struct TDiaSalario {
    // The calendar date of the day; invalid when the day is refused.
    QDate data;
    // Why the day is refused ("O DIA não pode ser superior a 29!"); empty when accepted.
    QString erro;
    bool ok() const { return erro.isEmpty(); }
};

// The date of `dia` typed in the salary month `mes`/`ano` that starts on day `inicio`:
// a day from `inicio` on belongs to the calendar month before (December of the year
// before for January), unless the month starts on the 1st or `inicio` is not less than
// the month's number of days. A day below 1 or beyond the days of the calendar month
// found is refused.
TDiaSalario DataDoDiaSalario(int ano, int mes, int dia, int inicio);

} // namespace kv
