/*
 * Answers the shared-state calls from plain maps, and posts each answer to the executor so that
 * callers see the same asynchronous shape as with Redis. Tickets are single use: take_ticket
 * erases the entry whether it was fresh or expired. Tickets that are kept but never taken are
 * swept once every 1024 keeps. publish hands the nudge to deliver_ on the executor.
 */
#include "memory_state.hpp"

#include <boost/asio/post.hpp>

namespace backend {

namespace net = boost::asio;

MemoryState::MemoryState(net::any_io_executor executor) : executor_(std::move(executor)) {}

// Answers are posted rather than given at once, as they are when they come from Redis.
void MemoryState::keep_ticket(const std::string& key, const Holder& holder, std::chrono::seconds lifetime,
                              std::function<void(bool)> done) {
  // The counter resets in forget_expired, so the sweep runs on every 1024th keep.
  if (++kept_since_sweep_ >= 1024) forget_expired();
  // A key kept again replaces the earlier holder and expiry.
  tickets_[key] = Ticket{holder, Clock::now() + lifetime};
  net::post(executor_, [done = std::move(done)] { done(true); });
}

void MemoryState::take_ticket(const std::string& key, std::function<void(TicketLookup)> done) {
  TicketLookup lookup;
  if (const auto found = tickets_.find(key); found != tickets_.end()) {
    // An expired ticket gives a lookup without a holder but is still erased.
    if (found->second.expires > Clock::now()) lookup.holder = found->second.holder;
    tickets_.erase(found);
  }
  net::post(executor_, [done = std::move(done), lookup = std::move(lookup)] { done(lookup); });
}

void MemoryState::forget_expired() {
  kept_since_sweep_ = 0;
  const auto now = Clock::now();
  std::erase_if(tickets_, [&](const auto& entry) { return entry.second.expires <= now; });
}

void MemoryState::remember_member(const std::string& user_id, const std::string& team_id) {
  teams_.remember_member(user_id, team_id);
}

void MemoryState::route_delivery(const std::string& subscription_id, const std::string& actor_id,
                                 std::function<void(std::optional<Audience>)> done) {
  Audience audience = teams_.route(subscription_id, actor_id);
  net::post(executor_, [done = std::move(done), audience = std::move(audience)] { done(audience); });
}

void MemoryState::publish(const Nudge& nudge) {
  net::post(executor_, [this, nudge] {
    // deliver_ is checked when the task runs, so a nudge published before it is set goes nowhere.
    if (deliver_) deliver_(nudge);
  });
}

}  // namespace backend
