#pragma once

#include <functional>

namespace kv::ui {

// SIGTERM (a logout or shutdown) and SIGINT reach the program as a call of `onRequest`
// on the event loop, so it ends through its own close. The database engine installs
// handlers of its own at the first attachment, which would shut the engine down under
// the open windows: calling this again after it takes the signals back. Each call
// replaces the request handler.
void HandleTerminationSignals(std::function<void()> onRequest);

} // namespace kv::ui
