#pragma once

// The machine and the program the user runs.

#include <QString>

namespace kv {

// The host name without its domain, at most 15 characters, upper case.
QString GetComputerNameUpper();
// The program's version as four numbers ("10.0.0.0").
QString GetAppVersion();

} // namespace kv
