/*
 * Issues and redeems single-use live tickets. The ticket route makes a random token, stores only
 * its SHA-256 hex digest with the caller's user and team, and answers the raw token. The socket
 * upgrade later reads the token from the query string, hashes it the same way and takes it from
 * the shared state, which yields the holder or a refusal. Both sides hash before touching the
 * store, so the raw token is never a store key.
 */
#include "routes_live.hpp"

#include "crypto.hpp"
#include "router.hpp"

namespace backend {

namespace {

constexpr std::size_t kTicketBytes = 32;
constexpr std::size_t kTicketLengthLimit = 256;
const char* const kTicketRefused = "This live ticket is not valid: it is unknown, used or expired.";
const char* const kStoreUnavailable = "Live updates are unavailable right now.";

// Returns -1 for anything outside 0-9, a-f and A-F, which query_value treats as malformed.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void ticket(const std::shared_ptr<RouteCall>& call) {
  const std::string issued = crypto::random_token(kTicketBytes);
  const Holder holder{call->caller.user_id, call->caller.team_id};
  // The lambda holds the call's shared pointer, keeping the call alive until the store answers; a
  // store failure becomes 503.
  call->services.state.keep_ticket(crypto::sha256_hex(issued), holder, call->services.options.ticket_lifetime,
                                   [call, issued](bool kept) {
                                     if (!kept) return call->respond(refusal(503, kStoreUnavailable));
                                     call->respond({200, {{"ticket", issued}}});
                                   });
}

}  // namespace

std::optional<std::string> query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) != name || eq == std::string_view::npos) continue;
    std::string value;
    const std::string_view raw = pair.substr(eq + 1);
    // Only %XX sequences are decoded; every other character, '+' included, is copied as is. For
    // "%2f", high 2 and low 15 give 2*16+15 = 47.
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        value += raw[i];
        continue;
      }
      if (i + 2 >= raw.size()) return std::nullopt;
      const int high = hex_digit(raw[i + 1]);
      const int low = hex_digit(raw[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      value += static_cast<char>(high * 16 + low);
      i += 2;
    }
    return value;
  }
  return std::nullopt;
}

void admit_live_socket(Services& services, std::string_view query,
                       std::function<void(std::variant<Holder, Answer>)> done) {
  const auto given = query_value(query, "ticket");
  // Empty or over-long values are refused before hashing or any store round trip.
  if (!given || given->empty() || given->size() > kTicketLengthLimit) return done(refusal(401, kTicketRefused));
  services.state.take_ticket(crypto::sha256_hex(*given), [done = std::move(done)](const TicketLookup& lookup) {
    if (lookup.unavailable) return done(refusal(503, kStoreUnavailable));
    if (!lookup.holder) return done(refusal(401, kTicketRefused));
    done(*lookup.holder);
  });
}

RouteHandler live_route(const std::string& route) { return route == "live/ticket" ? ticket : nullptr; }

}  // namespace backend
