/*
 * Keeps state shared between processes on two Redis connections, each used by one thread. Callers
 * hand jobs to enqueue(); the command thread runs them in order on commands_, and each job posts
 * its result back to executor_. The subscription thread subscribes to kChannel on subscription_,
 * decodes each message into a Nudge and posts it to deliver_, subscribing again after a growing
 * pause when the connection fails. lock_ and changed_ guard the job queue and the stopping_ and
 * listening_ flags that these threads share; jobs are only run once start() has created the
 * threads.
 */
#include "redis_state.hpp"

#include "team_book.hpp"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include <iostream>

namespace backend {

namespace net = boost::asio;

namespace {

const std::string kChannel = "tarn:nudges";
const std::string kTicketPrefix = "tarn:ticket:";
const std::string kUserTeams = "tarn:user-teams";
const std::string kSubscriptionTeams = "tarn:subscription-teams";
constexpr std::size_t kQueueLimit = 100'000;

// The connection a job runs on; none when the job was refused because Redis is not keeping up.
RedisConnection& ready(RedisConnection* connection) {
  if (!connection) throw RedisError("Redis is not keeping up: too many requests waiting");
  return *connection;
}

// Only a bulk string counts; nil, as for a missing key or field, gives nothing.
std::optional<std::string> text_of(const RedisReply& reply) {
  if (reply.kind != RedisReply::Kind::text) return std::nullopt;
  return reply.text;
}

}  // namespace

// commands_ bounds every reply by 2 s; subscription_ bounds only connecting, since it waits for
// messages without end.
RedisState::RedisState(net::any_io_executor executor, RedisAddress address, bool verbose)
    : executor_(std::move(executor)),
      address_(address),
      verbose_(verbose),
      commands_(address, std::chrono::seconds(2), true),
      subscription_(std::move(address), std::chrono::seconds(2), false) {}

RedisState::~RedisState() { stop(); }

void RedisState::start() {
  command_thread_ = std::thread([this] { run_commands(); });
  subscription_thread_ = std::thread([this] { run_subscription(); });
}

// After a completed stop, later calls return at once. The notify wakes the command thread and
// wait_until_listening, and interrupt() breaks a blocked next_reply. Jobs still queued are never
// run, so their done callbacks never fire.
void RedisState::stop() {
  {
    std::lock_guard guard(lock_);
    if (stopping_ && !command_thread_.joinable()) return;
    stopping_ = true;
  }
  changed_.notify_all();
  subscription_.interrupt();
  if (command_thread_.joinable()) command_thread_.join();
  if (subscription_thread_.joinable()) subscription_thread_.join();
}

bool RedisState::wait_until_listening(std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  // True only when listening; a timeout, or stopping_ with listening_ false, gives false.
  return changed_.wait_for(guard, limit, [this] { return listening_ || stopping_; }) && listening_;
}

void RedisState::enqueue(Job job) {
  {
    std::lock_guard guard(lock_);
    // A Redis that stopped answering must not make the queue grow without end.
    if (jobs_.size() < kQueueLimit) {
      jobs_.push_back(std::move(job));
      // Clearing job marks it accepted, so only a refused job runs below, outside the lock, on the
      // caller's thread.
      job = nullptr;
    }
  }
  changed_.notify_all();
  if (job) job(nullptr);  // refused: the job reports its failure
}

// Each job runs outside the lock, so enqueue never waits for Redis while a command is in progress.
void RedisState::run_commands() {
  for (;;) {
    Job job;
    {
      std::unique_lock guard(lock_);
      changed_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job(&commands_);
  }
}

void RedisState::run_subscription() {
  // The pause doubles after each failure, capped at 5000 ms: 200, 400, 800, 1600, 3200, 5000; a
  // successful subscribe resets it to 200.
  auto pause = std::chrono::milliseconds(200);
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (stopping_) return;
    }
    try {
      // After a failure next_reply has freed the context, so this reconnects before subscribing
      // again; messages published meanwhile are not received.
      subscription_.command({"SUBSCRIBE", kChannel});
      {
        std::lock_guard guard(lock_);
        listening_ = true;
      }
      changed_.notify_all();
      pause = std::chrono::milliseconds(200);
      for (;;) {
        const RedisReply message = subscription_.next_reply();
        // ["message", channel, text]
        if (message.kind != RedisReply::Kind::array || message.items.size() != 3 || message.items[0].text != "message") {
          continue;
        }
        // Text that does not decode is dropped.
        if (auto nudge = decode_nudge(message.items[2].text)) {
          net::post(executor_, [this, nudge = std::move(*nudge)] {
            if (deliver_) deliver_(nudge);
          });
        }
      }
    } catch (const RedisError& error) {
      std::unique_lock guard(lock_);
      listening_ = false;
      if (stopping_) return;
      std::cerr << "[backend] " << error.what() << "; listening again in " << pause.count() << " ms\n";
      changed_.wait_for(guard, pause, [this] { return stopping_; });
      pause = std::min(pause * 2, std::chrono::milliseconds(5000));
    }
  }
}

void RedisState::keep_ticket(const std::string& key, const Holder& holder, std::chrono::seconds lifetime,
                             std::function<void(bool)> done) {
  // The ticket is stored as JSON {"u": user, "t": team}, the form take_ticket reads back.
  const std::string value = nlohmann::json{{"u", holder.user_id}, {"t", holder.team_id}}.dump();
  enqueue([this, key, value, lifetime, done = std::move(done)](RedisConnection* connection) {
    bool kept = false;
    try {
      const RedisReply reply =
          ready(connection).command({"SET", kTicketPrefix + key, value, "EX", std::to_string(lifetime.count()), "NX"});
      kept = reply.kind == RedisReply::Kind::status;
    } catch (const RedisError& error) {
      std::cerr << "[backend] " << error.what() << "\n";
    }
    net::post(executor_, [done, kept] { done(kept); });
  });
}

void RedisState::take_ticket(const std::string& key, std::function<void(TicketLookup)> done) {
  enqueue([this, key, done = std::move(done)](RedisConnection* connection) {
    TicketLookup lookup;
    try {
      // GETDEL hands the ticket to exactly one caller, whichever process it asks through.
      if (const auto value = text_of(ready(connection).command({"GETDEL", kTicketPrefix + key}))) {
        // Parsing does not throw; text that is not JSON is discarded, which is not an object.
        const auto holder = nlohmann::json::parse(*value, nullptr, false);
        // Without both members non-empty, holder stays empty and unavailable false, the same
        // answer as a missing or expired ticket.
        if (holder.is_object() && holder.value("u", "") != "" && holder.value("t", "") != "") {
          lookup.holder = Holder{holder["u"].get<std::string>(), holder["t"].get<std::string>()};
        }
      }
    } catch (const RedisError& error) {
      std::cerr << "[backend] " << error.what() << "\n";
      // unavailable tells a Redis failure apart from a ticket that does not exist.
      lookup.unavailable = true;
    }
    net::post(executor_, [done, lookup = std::move(lookup)] { done(lookup); });
  });
}

void RedisState::remember_member(const std::string& user_id, const std::string& team_id) {
  // No callback: errors are only logged, and HSET replaces the team stored for this user before.
  enqueue([user_id, team_id](RedisConnection* connection) {
    try {
      ready(connection).command({"HSET", kUserTeams, user_id, team_id});
    } catch (const RedisError& error) {
      std::cerr << "[backend] " << error.what() << "\n";
    }
  });
}

// Asks for the subscription's team first, the actor's team only when that is unknown, and every
// stored subscription team only when both are unknown. The free function backend::route_delivery
// decides; a team it learns is stored, so later deliveries find it in the first lookup. On a Redis
// error done receives nothing.
void RedisState::route_delivery(const std::string& subscription_id, const std::string& actor_id,
                                std::function<void(std::optional<Audience>)> done) {
  enqueue([this, subscription_id, actor_id, done = std::move(done)](RedisConnection* connection) {
    std::optional<Audience> audience;
    try {
      RedisConnection& redis = ready(connection);
      const auto subscription_team = text_of(redis.command({"HGET", kSubscriptionTeams, subscription_id}));
      std::optional<std::string> actor_team;
      std::vector<std::string> known;
      if (!subscription_team) {
        actor_team = text_of(redis.command({"HGET", kUserTeams, actor_id}));
        if (!actor_team) {
          for (const RedisReply& team : redis.command({"HVALS", kSubscriptionTeams}).items) known.push_back(team.text);
        }
      }
      Routing routing = backend::route_delivery(subscription_team, actor_team, std::move(known));
      if (routing.learned_team) redis.command({"HSET", kSubscriptionTeams, subscription_id, *routing.learned_team});
      audience = std::move(routing.audience);
    } catch (const RedisError& error) {
      std::cerr << "[backend] " << error.what() << "\n";
    }
    net::post(executor_, [done, audience = std::move(audience)] { done(audience); });
  });
}

void RedisState::publish(const Nudge& nudge) {
  // encode runs on the caller's thread and the job keeps its text; a publish that fails is logged,
  // not retried.
  enqueue([this, text = encode(nudge)](RedisConnection* connection) {
    try {
      ready(connection).command({"PUBLISH", kChannel, text});
      if (verbose_) std::cerr << "[backend] published " << text << "\n";
    } catch (const RedisError& error) {
      std::cerr << "[backend] " << error.what() << ": a change message was lost\n";
    }
  });
}

}  // namespace backend
