// Everything a command needs: the shared state, the platform services and the host's settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app_state.h"
#include "http_client.h"
#include "loopback_listener.h"
#include "url_opener.h"

namespace tarn {

struct HostSettings {
  HttpLimits http;
  LoopbackOptions loopback;

  // The redirect address registered for the loopback listener.
  std::string redirect_uri() const {
    return "http://127.0.0.1:" + std::to_string(loopback.port) + "/oauth";
  }
};

struct Host {
  AppState& state;
  UrlOpener& opener;
  HostSettings settings;
  std::function<uint64_t()> now = system_now;
  // The platform's file chooser; none where the host has no window (tests of the core).
  FileChooser* chooser = nullptr;
  // Where images of notes are kept for offline use; empty: not kept.
  std::string image_cache_dir = {};
};

}  // namespace tarn
