#include "platform/data/Rounding.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace kv {

namespace {

constexpr double kPotencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr qint64 kInteiras[] = {1LL,
                                10LL,
                                100LL,
                                1000LL,
                                10000LL,
                                100000LL,
                                1000000LL,
                                10000000LL,
                                100000000LL,
                                1000000000LL,
                                10000000000LL,
                                100000000000LL,
                                1000000000000LL,
                                10000000000000LL,
                                100000000000000LL,
                                1000000000000000LL,
                                10000000000000000LL,
                                100000000000000000LL,
                                1000000000000000000LL};
// What a double holds reliably: 15 significant digits.
constexpr double kLimite = 1e15;

} // namespace

double RoundToDecimals(int decimals, double value) {
    if (!std::isfinite(value)) return value;
    // A whole number has no places to drop.
    if (decimals >= 0 && std::trunc(value) == value) return value;
    decimals = std::clamp(decimals, -10, 15);
    // First the decimal value the double stands for: the value in whole units of its
    // 8th decimal (fewer when its integer part leaves less than 15 significant digits),
    // so that a product like 3.5 x 1.15 = 4.0249999999999995 reads 4.025 as on paper.
    // The database's ARREDONDAR takes the same steps, operation for operation.
    const double a = std::fabs(value);
    int casas = std::max(decimals, 8);
    while (casas > 0 && a * kPotencias[casas] >= kLimite) --casas;
    if (a * kPotencias[casas] >= kLimite) return value;
    const double escalado = value * kPotencias[casas];
    const qint64 n = static_cast<qint64>(escalado > 0 ? escalado + 0.5 : escalado - 0.5);
    if (n == 0) return 0.0; // no "-0"
    if (decimals >= casas) return static_cast<double>(n) / kPotencias[casas];
    // Then half away from zero on that decimal value, in whole numbers.
    const qint64 d = kInteiras[casas - decimals];
    qint64 m = n / d;
    const qint64 resto = n - m * d;
    if ((resto < 0 ? -resto : resto) * 2 >= d) m += n > 0 ? 1 : -1;
    if (m == 0) return 0.0;
    return decimals >= 0 ? static_cast<double>(m) / kPotencias[decimals]
                         : static_cast<double>(m) * kPotencias[-decimals];
}

} // namespace kv
