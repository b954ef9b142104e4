// The one shared-state record of the host, reachable from every command.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <mutex>
#include <optional>

#include "config.h"
#include "credential_store.h"
#include "picked_files.h"
#include "result.h"
#include "tokens.h"

namespace tarn {

struct AppState {
  AppState(Config config, CredentialStore& store) : config(std::move(config)), store(store) {}

  const Config config;
  CredentialStore& store;

  // The cached token set; `tokens_lock` guards it and is never held across a network call.
  std::mutex tokens_lock;
  std::optional<Tokens> tokens;
  std::atomic<bool> loaded{false};

  // Orders the credential-store writes of concurrent set_tokens calls (see token_cache.cpp).
  std::mutex store_lock;
  uint64_t generation = 0;  // guarded by tokens_lock

  // Refreshes in flight, by refresh token: callers holding the same token share one request, since
  // a server that rotates refresh tokens would refuse the second one.
  std::mutex refresh_lock;
  std::map<std::string, std::shared_future<Result<Tokens>>> refreshes;

  // The files chosen in the file chooser, which the page may upload.
  PickedFiles picked;
};

}  // namespace tarn
