/*
 * Handles a webhook delivery in two stages around the body read. begin_delivery works on the
 * headers alone and either refuses or returns a SignatureCheck already seeded with the timestamp,
 * which the body reader then feeds. finish_delivery runs after the body, verifies the HMAC, reads
 * the envelope from the kept start and turns a document or collection event into a nudge through
 * the shared state.
 */
#include "routes_webhook.hpp"

#include <iostream>

namespace backend {

std::variant<std::shared_ptr<SignatureCheck>, Answer> begin_delivery(const Services& services,
                                                                    std::optional<std::string_view> signature) {
  const Options& options = services.options;
  if (options.webhook_secrets.empty()) {
    return refusal(401, "Webhook deliveries are refused: this backend has no webhook secret configured.");
  }
  const auto header = signature ? parse_signature_header(*signature) : std::nullopt;
  if (!header) return refusal(401, "The delivery carries no valid Outline-Signature header.");
  if (!is_fresh(header->timestamp_ms, services.now_ms(), options.webhook_tolerance)) {
    return refusal(401, "The delivery's signature is too old.");
  }
  return std::make_shared<SignatureCheck>(options.webhook_secrets, *header);
}

void finish_delivery(Services& services, DeliveryBody::value_type& body, Respond respond) {
  // A missing check counts as a mismatch.
  if (!body.check || !body.check->matches()) return respond(refusal(401, "The delivery's signature does not match."));
  const auto envelope = read_envelope(body.start);
  if (!envelope) return respond(refusal(400, "The body is not an Outline webhook delivery."));
  if (services.options.verbose) {
    std::cerr << "[backend] webhook " << envelope->event << " by " << envelope->actor_id << "\n";
  }
  const auto kind = change_kind(envelope->event);
  // Events of other kinds are acknowledged with 200 and publish nothing.
  if (!kind) return respond({200, {{"success", true}}});
  services.state.route_delivery(envelope->subscription_id, envelope->actor_id,
                                [&services, kind = *kind, respond](const std::optional<Audience>& audience) {
                                  if (!audience) return respond(refusal(503, "Live updates are unavailable right now."));
                                  services.state.publish(Nudge{*audience, kind});
                                  respond({200, {{"success", true}}});
                                });
}

}  // namespace backend
