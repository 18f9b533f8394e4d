/*
 * Keeps the installed sink in one file-local pointer, which is null until set_sink.
 */
#include "base/log.hpp"

namespace vesk::base::log {

namespace {
Sink* installed_sink = nullptr;
}

void set_sink(Sink* sink) noexcept { installed_sink = sink; }

Sink* sink() noexcept { return installed_sink; }

}  // namespace vesk::base::log
