// The shared state of several backend processes, kept in Redis: tickets as keys that expire,
// the learned teams in two hashes, and nudges on a pub/sub channel that every process listens to.
// Commands run on a worker thread of their own and the subscription on another, so the network
// thread never waits for Redis.
#pragma once

#include "redis_connection.hpp"
#include "shared_state.hpp"

#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

namespace backend {

class RedisState : public SharedState {
 public:
  RedisState(boost::asio::any_io_executor executor, RedisAddress address, bool verbose);
  ~RedisState() override;

  void start() override;
  void stop() override;
  void keep_ticket(const std::string& key, const Holder& holder, std::chrono::seconds lifetime,
                   std::function<void(bool)> done) override;
  void take_ticket(const std::string& key, std::function<void(TicketLookup)> done) override;
  void remember_member(const std::string& user_id, const std::string& team_id) override;
  void route_delivery(const std::string& subscription_id, const std::string& actor_id,
                      std::function<void(std::optional<Audience>)> done) override;
  void publish(const Nudge& nudge) override;

  // Waits until the subscription is in place (tests, and the start-up line); false on timeout.
  bool wait_until_listening(std::chrono::milliseconds limit);

 private:
  using Job = std::function<void(RedisConnection*)>;
  void enqueue(Job job);
  void run_commands();
  void run_subscription();

  boost::asio::any_io_executor executor_;
  RedisAddress address_;
  bool verbose_;
  RedisConnection commands_;
  RedisConnection subscription_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  bool listening_ = false;
  std::thread command_thread_;
  std::thread subscription_thread_;
};

}  // namespace backend
