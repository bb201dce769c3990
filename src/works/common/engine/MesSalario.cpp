/*
 * Turns a day typed in a salary month into its calendar date, or into a reason for refusing it.
 */
#include "works/common/engine/MesSalario.h"

namespace kv {

TDiaSalario DataDoDiaSalario(int ano, int mes, int dia, int inicio) {
    TDiaSalario r;
    if (dia < 1) {
        r.erro = QString::fromUtf8("O DIA não pode ser inferior a 1!");
        return r;
    }
    if (mes < 1 || mes > 12 || !QDate(ano, mes, 1).isValid()) {
        r.erro = QString::fromUtf8("O MÊS não é válido!");
        return r;
    }
    int y = ano;
    int m = mes;
    // For month 3 of 2023 starting on day 21, day 25 gives 25 February, day 20 gives 20 March, and
    // day 30 is refused below, since February has 28 days.
    if (dia >= inicio && inicio > 1 && inicio < QDate(ano, mes, 1).daysInMonth()) {
        if (--m < 1) {
            m = 12;
            --y;
        }
    }
    const int dias = QDate(y, m, 1).daysInMonth();
    if (dia > dias) {
        r.erro = QString::fromUtf8("O DIA não pode ser superior a %1!").arg(dias);
        return r;
    }
    r.data = QDate(y, m, dia);
    return r;
}

} // namespace kv
