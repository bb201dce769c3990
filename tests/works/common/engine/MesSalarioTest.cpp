// The salary month's date rule: which calendar date a typed day is, and which days are
// refused.
#include "QStringPrinter.h"

#include "works/common/engine/MesSalario.h"

#include <gtest/gtest.h>

using namespace kv;

// With the start at 21 in March 2024, day 20 stays in March and day 21 becomes 21 February. The
// highest day allowed is then the last of February, 29 in 2024 and 28 in 2023. In January the days
// moved fall in December of the year before. With the start at 1 nothing moves, and the month's
// own last day is the limit.
TEST(MesSalario, ADayFromTheStartBelongsToTheMonthBefore) {
    const struct {
        // The month and day as typed, and the day on which the salary month starts.
        int ano, mes, dia, inicio;
        QDate data;
        // Empty when the day is accepted; a refused case pairs its message with an invalid date.
        const char* erro;
    } casos[] = {
        {2024, 3, 10, 21, QDate(2024, 3, 10), ""},
        {2024, 3, 25, 21, QDate(2024, 2, 25), ""},
        {2024, 3, 21, 21, QDate(2024, 2, 21), ""},
        {2024, 3, 20, 21, QDate(2024, 3, 20), ""},
        {2024, 3, 30, 21, QDate(), "O DIA não pode ser superior a 29!"},
        {2023, 3, 29, 21, QDate(), "O DIA não pode ser superior a 28!"},
        {2024, 1, 25, 21, QDate(2023, 12, 25), ""},
        {2024, 1, 31, 21, QDate(2023, 12, 31), ""},
        {2024, 4, 31, 1, QDate(), "O DIA não pode ser superior a 30!"},
        {2024, 4, 30, 1, QDate(2024, 4, 30), ""},
        {2024, 12, 31, 1, QDate(2024, 12, 31), ""},
        // The start is not before the month's last day: nothing moves.
        {2024, 2, 29, 30, QDate(2024, 2, 29), ""},
        {2024, 2, 10, 30, QDate(2024, 2, 10), ""},
        {2024, 2, 30, 30, QDate(), "O DIA não pode ser superior a 29!"},
        {2024, 3, 0, 21, QDate(), "O DIA não pode ser inferior a 1!"},
        {2024, 3, -4, 1, QDate(), "O DIA não pode ser inferior a 1!"},
    };
    for (const auto& c : casos) {
        const TDiaSalario r = DataDoDiaSalario(c.ano, c.mes, c.dia, c.inicio);
        // Names the case in a failure, as all of them share the same three checks.
        const std::string onde = QStringLiteral("%1-%2 dia %3 início %4")
                                     .arg(c.ano)
                                     .arg(c.mes)
                                     .arg(c.dia)
                                     .arg(c.inicio)
                                     .toStdString();
        EXPECT_EQ(r.erro, QString::fromUtf8(c.erro)) << onde;
        EXPECT_EQ(r.data, c.data) << onde;
        // ok() has to agree with the date: true exactly when a valid one is expected.
        EXPECT_EQ(r.ok(), c.data.isValid()) << onde;
    }
}
