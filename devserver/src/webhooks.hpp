// Outline-style webhook deliveries to the URLs given by --webhook: one POST per event with
// {id, actorId, webhookSubscriptionId, createdAt, event, payload}, signed with
// "Outline-Signature: t=<ms>,s=<hex HMAC-SHA256 of "<t>.<body>">" when a secret is set.
// Deliveries to one URL go out one at a time, in order; a failed one is logged and dropped.
// As in Outline, where a subscription belongs to one team and its admin creates it, each URL
// stands for one subscription per team: a team's events carry that team's subscription id.
#pragma once

#include "http_types.hpp"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Clock;

// The header value for a body sent at `timestamp_ms`.
std::string webhook_signature(const std::string& secret, std::int64_t timestamp_ms, const std::string& body);

class WebhookDispatcher {
 public:
  WebhookDispatcher(boost::asio::io_context& io, const std::vector<std::string>& urls,
                    std::optional<std::string> secret, Clock& clock);
  ~WebhookDispatcher();

  void deliver(const std::string& event, const std::string& actor_id, const std::string& team_id, Json payload);

 private:
  struct Target;
  void send_next(const std::shared_ptr<Target>& target);

  boost::asio::io_context& io_;
  std::vector<std::shared_ptr<Target>> targets_;
  std::optional<std::string> secret_;
  Clock& clock_;
};

}  // namespace devserver
