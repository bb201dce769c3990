/*
 * Holds the one program-wide table of grid styles, built on first use.
 */
#include "platform/ui/Lookups.h"

namespace kv {

GridStyles& GridStyles::instance() {
    static GridStyles s;
    return s;
}

} // namespace kv
