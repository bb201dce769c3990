#pragma once

// The look-up row lives in the UI kit beside TRecordLayout, which places it; this name
// stays for the windows that include it from here.
#include "platform/ui/LookupField.h"
