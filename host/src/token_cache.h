// The token set of the process: cached in AppState, backed by the credential store.
#pragma once

#include <optional>

#include <boost/asio/thread_pool.hpp>

#include "app_state.h"

namespace tarn {

// The current token set. The first call in a process reads the credential store (unless
// set_tokens came first); a store that cannot be read counts as no token set.
std::optional<Tokens> current_tokens(AppState& state);

// Makes the first read of the credential store start now, on a thread of `runtime`, so that the
// page's first question about the sign-in finds the answer ready instead of waiting for the
// store. It is the very read current_tokens would make: the store is still read at most once, a
// command arriving meanwhile waits for it, and a set_tokens that came first means no read at all.
void read_tokens_ahead(AppState& state, boost::asio::thread_pool& runtime);

// Makes `tokens` (or its absence) current in memory, then in the credential store. Store failures
// are not reported: the cache stays authoritative for the rest of the process.
void set_tokens(AppState& state, const std::optional<Tokens>& tokens);

// Replaces the current set with `replacement` only when the current set is still `expected`, so
// that a caller holding a stale set cannot undo what a concurrent refresh just stored.
// Returns whether the replacement happened.
bool replace_tokens_if_current(AppState& state, const Tokens& expected,
                               const std::optional<Tokens>& replacement);

}  // namespace tarn
