/*
 * Resolves bearer tokens to a user and a team through auth.info calls, caching answers under the
 * token's SHA-256 for lifetime_. All callers of the same token share one outstanding lookup.
 * identify answers from a fresh cache entry at once, or queues the callback. settle, run on the
 * answer, fills the cache, records the membership in the shared state and runs every queued
 * callback with one result.
 */
#include "callers.hpp"

#include "crypto.hpp"
#include "outline_answer.hpp"

namespace backend {

namespace {

constexpr std::size_t kKnownLimit = 10'000;

std::string id_at(const Json& body, const char* object) {
  if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) return "";
  const Json& data = body["data"];
  if (!data.contains(object) || !data[object].is_object()) return "";
  const Json& inner = data[object];
  return inner.contains("id") && inner["id"].is_string() ? inner["id"].get<std::string>() : "";
}

}  // namespace

Callers::Callers(OutlineClient& outline, SharedState& state, std::chrono::seconds lifetime)
    : outline_(outline), state_(state), lifetime_(lifetime) {}

void Callers::identify(const std::string& token, std::function<void(Identified)> done) {
  const std::string key = crypto::sha256_hex(token);
  if (const auto found = known_.find(key); found != known_.end()) {
    // An expired entry is dropped and the token looked up anew.
    if (found->second.expires > Clock::now()) return done(found->second.caller);
    known_.erase(found);
  }
  auto& queue = waiting_[key];
  queue.push_back(std::move(done));
  // Only the first queued callback starts the call.
  if (queue.size() > 1) return;  // a lookup for this token is under way
  outline_.call("auth.info", token, Json::object(),
                [this, key](const OutlineAnswer& answer) { settle(key, answer); });
}

void Callers::settle(const std::string& key, const OutlineAnswer& answer) {
  // Used when Outline did not refuse but the answer lacks a user id or team id.
  Identified result = refusal(502, "Outline's answer to auth.info names no user.");
  if (auto refused = refusal_from(answer)) {
    result = std::move(*refused);
  } else if (Caller caller{id_at(answer.body, "user"), id_at(answer.body, "team")};
             !caller.user_id.empty() && !caller.team_id.empty()) {
    make_room();
    known_[key] = Known{caller, Clock::now() + lifetime_};
    state_.remember_member(caller.user_id, caller.team_id);
    result = caller;
  }
  // Moved out and erased before the callbacks run, so a callback that calls identify for the same
  // token starts a fresh queue and lookup.
  auto callbacks = std::move(waiting_[key]);
  waiting_.erase(key);
  for (auto& callback : callbacks) callback(result);
}

void Callers::make_room() {
  // Pruning happens only at the limit. Expired entries go first, and if it is still full the whole
  // cache is cleared.
  if (known_.size() < kKnownLimit) return;
  const auto now = Clock::now();
  std::erase_if(known_, [&](const auto& entry) { return entry.second.expires <= now; });
  if (known_.size() >= kKnownLimit) known_.clear();
}

}  // namespace backend
