#pragma once

#include <functional>

namespace orvane::web {

// Run when a request of the client is answered with HTTP 401, in the requesting task, before the
// caller sees the error. A handler that touches main-thread state moves there itself.
struct WebRepositoryHook {
    std::function<void()> unauthorizeHandler = [] {};
};

}  // namespace orvane::web
