// The shared state of a backend that runs alone: everything in this process's memory.
#pragma once

#include "shared_state.hpp"
#include "team_book.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <unordered_map>

namespace backend {

// Keeps tickets and memberships in this process's maps, with no lock around them, and answers
// through the executor it is given; start and stop have nothing to do.
class MemoryState : public SharedState {
 public:
  explicit MemoryState(boost::asio::any_io_executor executor);

  void start() override {}
  void stop() override {}
  void keep_ticket(const std::string& key, const Holder& holder, std::chrono::seconds lifetime,
                   std::function<void(bool)> done) override;
  void take_ticket(const std::string& key, std::function<void(TicketLookup)> done) override;
  void remember_member(const std::string& user_id, const std::string& team_id) override;
  void route_delivery(const std::string& subscription_id, const std::string& actor_id,
                      std::function<void(std::optional<Audience>)> done) override;
  void publish(const Nudge& nudge) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Ticket {
    Holder holder;
    // A steady_clock instant, so changes to the wall clock do not shorten or lengthen a ticket.
    Clock::time_point expires;
  };
  void forget_expired();

  boost::asio::any_io_executor executor_;
  std::unordered_map<std::string, Ticket> tickets_;
  // Counts keeps since the last sweep of expired tickets.
  std::size_t kept_since_sweep_ = 0;
  TeamBook teams_;
};

}  // namespace backend
