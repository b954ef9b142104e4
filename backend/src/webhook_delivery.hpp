// Outline's webhook deliveries: the "Outline-Signature: t=<unix ms>,s=<hex>" header, whose `s` is
// HMAC-SHA256 of "<t>.<body>" with the subscription's secret, and the envelope
// {id, actorId, webhookSubscriptionId, createdAt, event, payload}.
#pragma once

#include "crypto.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backend {

struct SignatureHeader {
  std::int64_t timestamp_ms = 0;
  std::string signature;  // lower-case hex
};

std::optional<SignatureHeader> parse_signature_header(std::string_view value);

// Whether a delivery signed at `signed_ms` is recent enough at `now_ms` (either direction, so a
// slightly fast clock on Outline's side is tolerated too).
bool is_fresh(std::int64_t signed_ms, std::int64_t now_ms, std::chrono::seconds tolerance);

// The signature check of one delivery, fed with the body as it arrives: one HMAC per configured
// secret, since each Outline subscription has its own.
class SignatureCheck {
 public:
  SignatureCheck(const std::vector<std::string>& secrets, const SignatureHeader& header);
  void feed(std::string_view chunk);
  // True when one of the secrets produced the header's signature. Call once.
  bool matches();

 private:
  std::vector<crypto::Hmac> macs_;
  std::string expected_;
};

struct Envelope {
  std::string event;
  std::string actor_id;
  std::string subscription_id;
};

// The envelope's members from the start of a body: Outline sends them before `payload`, so the
// text may be cut off anywhere after them. Nothing when one is missing or the text is not an
// object.
std::optional<Envelope> read_envelope(std::string_view body_start);

// The kind of change an event names for the live sockets, when it names one.
std::optional<std::string> change_kind(std::string_view event);

}  // namespace backend
