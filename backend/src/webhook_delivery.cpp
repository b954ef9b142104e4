/*
 * Parses and checks Outline's webhook signature and reads the delivery's envelope. The header is
 * split into its timestamp and hex signature, and the timestamp is checked against the clock. A
 * SignatureCheck seeded with "<t>." per secret is then fed the body in chunks, and matches is
 * called once. read_envelope scans only the body's kept start with a SAX reader, so a payload cut
 * off mid-text still yields the envelope.
 */
#include "webhook_delivery.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace backend {

std::optional<SignatureHeader> parse_signature_header(std::string_view value) {
  std::optional<std::int64_t> timestamp;
  std::optional<std::string> signature;
  // Parts are comma-separated with leading spaces dropped; unknown parts are ignored and a
  // repeated t or s keeps the last. Example: "t=1700, s=ab" gives timestamp 1700 and signature
  // "ab".
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    std::string_view part = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.starts_with("t=")) {
      std::int64_t ms = 0;
      const auto digits = part.substr(2);
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      // The whole digit text must convert; "t=" alone or "t=12x" makes the header invalid.
      if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
      timestamp = ms;
    } else if (part.starts_with("s=")) {
      signature = std::string(part.substr(2));
    }
  }
  if (!timestamp || !signature || signature->empty()) return std::nullopt;
  return SignatureHeader{*timestamp, *signature};
}

bool is_fresh(std::int64_t signed_ms, std::int64_t now_ms, std::chrono::seconds tolerance) {
  const auto limit = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(tolerance).count());
  // The distance in unsigned arithmetic: the header's timestamp is anything the sender wrote, and
  // a signed difference could overflow.
  const auto earlier = static_cast<std::uint64_t>(std::min(signed_ms, now_ms));
  const auto later = static_cast<std::uint64_t>(std::max(signed_ms, now_ms));
  // Example: a tolerance of 300 s gives limit 300000; signed 1000 and now 301000 differ by 300000
  // and are fresh, while now 301001 is not.
  return later - earlier <= limit;
}

SignatureCheck::SignatureCheck(const std::vector<std::string>& secrets, const SignatureHeader& header)
    : expected_(header.signature) {
  // Example: t 1700 puts "1700." into every HMAC before the first body chunk.
  const std::string prefix = std::to_string(header.timestamp_ms) + ".";
  for (const std::string& secret : secrets) {
    macs_.emplace_back(secret);
    macs_.back().update(prefix);
  }
}

void SignatureCheck::feed(std::string_view chunk) {
  for (crypto::Hmac& mac : macs_) mac.update(chunk);
}

bool SignatureCheck::matches() {
  bool any = false;
  // Every digest is finished and compared, so the time taken does not tell which one matched.
  for (crypto::Hmac& mac : macs_) any = crypto::constant_time_equal(mac.final_hex(), expected_) || any;
  return any;
}

namespace {

// Collects the top-level string members of an object, for as far as the text goes.
class EnvelopeReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  Envelope envelope;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool string(string_t& value) override {
    // Only strings that are direct members of the top-level object count, since strings in nested
    // objects or arrays sit deeper than 1; a repeated key keeps its last value.
    if (depth_ != 1) return true;
    if (key_ == "event") envelope.event = value;
    if (key_ == "actorId") envelope.actor_id = value;
    if (key_ == "webhookSubscriptionId") envelope.subscription_id = value;
    return true;
  }
  bool start_object(std::size_t) override {
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    return depth_ > 1;  // the body itself must be an object
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    key_ = name;
    return true;
  }
  // Returning false stops the parse at the first error, keeping what was collected before it.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  int depth_ = 0;
  std::string key_;
};

}  // namespace

std::optional<Envelope> read_envelope(std::string_view body_start) {
  EnvelopeReader reader;
  // A text cut off inside the payload ends in a parse error; what was read before it counts.
  nlohmann::json::sax_parse(body_start.begin(), body_start.end(), &reader, nlohmann::json::input_format_t::json, false);
  const Envelope& e = reader.envelope;
  // Any of the three missing or empty, which includes a top-level value that is not an object,
  // gives nothing.
  if (e.event.empty() || e.actor_id.empty() || e.subscription_id.empty()) return std::nullopt;
  return e;
}

std::optional<std::string> change_kind(std::string_view event) {
  if (event.starts_with("documents.")) return "documents";
  if (event.starts_with("collections.")) return "collections";
  return std::nullopt;
}

}  // namespace backend
