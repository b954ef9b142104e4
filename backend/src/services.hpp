// What the routes work with: the configuration and the backend's parts, all used on the HTTP
// thread (the live sockets' threads are reached through LiveThreads).
#pragma once

#include "callers.hpp"
#include "live_threads.hpp"
#include "options.hpp"
#include "outline_client.hpp"
#include "shared_state.hpp"

#include <cstdint>
#include <functional>

namespace backend {

struct Services {
  const Options& options;
  OutlineClient& outline;
  Callers& callers;
  SharedState& state;
  LiveThreads& live;
  std::function<std::int64_t()> now_ms;  // wall clock, for the age of webhook signatures
};

}  // namespace backend
