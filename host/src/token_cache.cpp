#include "token_cache.h"

#include <boost/asio/post.hpp>

namespace tarn {
namespace {

// Writes the cache's value of generation `generation` to the store, unless a later set_tokens has
// already replaced it (that call writes its own value after this one). Keeps the store equal to the
// cache when two calls overlap.
void write_store(AppState& state, uint64_t generation, const std::optional<Tokens>& tokens) {
  std::lock_guard store_guard(state.store_lock);
  {
    std::lock_guard guard(state.tokens_lock);
    if (state.generation != generation) return;
  }
  if (tokens) {
    (void)state.store.write(stored_form(*tokens));
  } else {
    (void)state.store.erase();
  }
}

// Updates the cache; the caller holds tokens_lock. Returns the new generation.
uint64_t replace_locked(AppState& state, const std::optional<Tokens>& tokens) {
  state.tokens = tokens;
  state.loaded = true;
  return ++state.generation;
}

}  // namespace

std::optional<Tokens> current_tokens(AppState& state) {
  std::lock_guard guard(state.tokens_lock);
  if (!state.loaded) {
    std::optional<Tokens> stored;
    if (auto secret = state.store.read()) stored = parse_stored_form(*secret);
    state.tokens = stored;
    state.loaded = true;
  }
  return state.tokens;
}

void read_tokens_ahead(AppState& state, boost::asio::thread_pool& runtime) {
  boost::asio::post(runtime, [&state] { (void)current_tokens(state); });
}

void set_tokens(AppState& state, const std::optional<Tokens>& tokens) {
  uint64_t generation;
  {
    std::lock_guard guard(state.tokens_lock);
    generation = replace_locked(state, tokens);
  }
  write_store(state, generation, tokens);
}

bool replace_tokens_if_current(AppState& state, const Tokens& expected,
                               const std::optional<Tokens>& replacement) {
  uint64_t generation;
  {
    std::lock_guard guard(state.tokens_lock);
    if (!state.loaded || state.tokens != expected) return false;
    generation = replace_locked(state, replacement);
  }
  write_store(state, generation, replacement);
  return true;
}

}  // namespace tarn
