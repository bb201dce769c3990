#pragma once

#include "SystemFixture.h"

namespace kvtest {

// One installation for the whole test program, for the tests that only read it: copied
// from the template at its first use and removed when the program's tests end. A test
// that writes to any of its databases takes a SystemFixture of its own.
SystemFixture& sharedInstallation();

} // namespace kvtest
