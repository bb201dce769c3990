#pragma once

// The one rounding of amounts: documents, budgets, measurements, settlements, what a
// mask shows and what the reports print.

namespace kv {

// Rounds half away from zero on the decimal value the double stands for (read to 8
// decimals, or to 15 significant digits when that is fewer), as a person rounds on
// paper: 1.005 gives 1.01, and so does a computed 1.005 whatever its binary neighbour;
// 3.5 x 1.15 (4.0249999999999995) gives 4.03. A value with at most `decimals` decimals
// comes back unchanged. Every stored or shown amount goes through here, and the
// database's ARREDONDAR rounds the same way.
double RoundToDecimals(int decimals, double value);

} // namespace kv
