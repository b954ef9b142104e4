// The server's state and its request routing, free of any networking: the HTTP server hands
// it requests and writes out what it answers. Everything runs on one thread.
#pragma once

#include "api_router.hpp"
#include "clock.hpp"
#include "faults.hpp"
#include "oauth.hpp"
#include "http_types.hpp"
#include "options.hpp"
#include "signed_keys.hpp"
#include "store.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

// Receives documents.* and collections.* events (the webhook dispatcher, or a test), with the team
// of the user who caused them.
using EventSink = std::function<void(const std::string& event, const std::string& actor_id,
                                     const std::string& team_id, Json payload)>;

class App {
 public:
  // Opens (or creates) the store and applies the seed; throws std::runtime_error on failure.
  App(Options options, std::string base_url, std::string admin_token);
  ~App();

  const Options& options() const { return options_; }
  const std::string& base_url() const { return base_url_; }
  const std::string& admin_token() const { return admin_token_; }
  const std::optional<std::string>& auto_approve_user_id() const { return auto_approve_user_id_; }
  Store& store() { return *store_; }
  Clock& clock() { return clock_; }
  Faults& faults() { return faults_; }
  const GrantSigner& signer() const { return signer_; }
  OAuthServer& oauth() { return *oauth_; }

  void set_event_sink(EventSink sink) { sink_ = std::move(sink); }
  // Whether anyone listens: building event payloads is skipped otherwise.
  bool wants_events() const { return static_cast<bool>(sink_); }
  // Events are held until the change that caused them is committed.
  void emit(const std::string& event, const std::string& actor_id, Json payload);
  void flush_events();
  void discard_events() { pending_.clear(); }

  // The fault rules that apply to this request (none for admin and unknown paths).
  FaultDecision faults_for(const HttpRequest& request);
  HttpResponse handle(const HttpRequest& request);
  // documents.update calls that succeeded, by document id: how tests see a write sent twice.
  const Json& document_writes() const { return document_writes_; }

 private:
  void count_write(const HttpRequest& request, const HttpResponse& response);

  Options options_;
  std::string base_url_;
  std::string admin_token_;
  std::optional<std::string> auto_approve_user_id_;
  std::unique_ptr<Store> store_;
  Clock clock_;
  Faults faults_;
  GrantSigner signer_;
  EventSink sink_;
  struct PendingEvent {
    std::string event;
    std::string actor_id;
    Json payload;
  };
  std::vector<PendingEvent> pending_;
  std::unique_ptr<ApiRouter> api_;
  std::unique_ptr<OAuthServer> oauth_;
  Json document_writes_ = Json::object();
};

}  // namespace devserver
