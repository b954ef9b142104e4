// Shared fixtures of the host tests: a credential store kept in memory (standing in for the
// operating system's store) and a Host wired to it.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_state.h"
#include "host.h"

namespace tarn::testing {

class MemoryStore final : public CredentialStore {
 public:
  explicit MemoryStore(std::optional<std::string> secret = std::nullopt) : secret_(std::move(secret)) {}

  Result<std::string> read() override {
    reads += 1;
    std::lock_guard guard(lock_);
    if (fail) return error("store unavailable");
    if (!secret_) return error("no item");
    return *secret_;
  }
  Result<Unit> write(const std::string& secret) override {
    writes += 1;
    std::lock_guard guard(lock_);
    if (fail) return error("store unavailable");
    secret_ = secret;
    return Unit{};
  }
  Result<Unit> erase() override {
    erases += 1;
    std::lock_guard guard(lock_);
    if (fail || !secret_) return error("no item");
    secret_.reset();
    return Unit{};
  }
  std::optional<std::string> secret() const {
    std::lock_guard guard(lock_);
    return secret_;
  }

  std::atomic<int> reads{0}, writes{0}, erases{0};
  std::atomic<bool> fail{false};

 private:
  mutable std::mutex lock_;
  std::optional<std::string> secret_;
};

// Records the addresses it is asked to open instead of starting a browser.
class RecordingOpener final : public UrlOpener {
 public:
  Result<Unit> open(const std::string& url) override {
    std::lock_guard guard(lock);
    opened.push_back(url);
    return Unit{};
  }
  std::mutex lock;
  std::vector<std::string> opened;
};

inline HostSettings quick_settings() {
  HostSettings settings;
  settings.http.connect_timeout = std::chrono::milliseconds(2000);
  settings.http.low_speed_time = std::chrono::seconds(2);
  return settings;
}

// A Host over the given configuration with a memory store, a fixed clock and quick HTTP limits.
struct HostFixture {
  explicit HostFixture(Config config, std::optional<std::string> stored = std::nullopt)
      : store(std::move(stored)), state(std::move(config), store), host{state, opener, quick_settings()} {
    host.now = [this] { return now.load(); };
  }

  MemoryStore store;
  RecordingOpener opener;
  AppState state;
  Host host;
  std::atomic<uint64_t> now{1'700'000'000};
};

}  // namespace tarn::testing
