// The JSON routes under /tarn/: each checks the body and the caller (bearer token, identified
// through Outline) and then runs its route family's handler.
#pragma once

#include "http_types.hpp"
#include "services.hpp"

#include <optional>
#include <string>

namespace backend {

// One call of a route, once its caller is known.
struct RouteCall {
  Services& services;
  Caller caller;
  std::string token;
  Json body;
  Respond respond;

  // The body's text member `name`; when it is missing or empty, answers 400 and gives nothing.
  std::optional<std::string> required_text(const char* name) const;
  // Passes Outline's refusal on; true when there was one.
  bool refused(const OutlineAnswer& answer) const;
  // After a change made at Outline: a change message to the caller's team.
  void announce(const std::string& kind) const;
};

using RouteHandler = void (*)(const std::shared_ptr<RouteCall>& call);

// Route families (routes_*.cpp): the handler of a route under /tarn/, or none.
RouteHandler share_route(const std::string& route);
RouteHandler member_route(const std::string& route);
RouteHandler live_route(const std::string& route);

// A request for `path` (the target without its query) with `method`, the bearer token when one
// was sent, and the body.
void handle_request(Services& services, const std::string& method, const std::string& path,
                    const std::optional<std::string>& bearer, const std::string& body, Respond respond);

// The bearer token of an Authorization header value.
std::optional<std::string> bearer_token(std::string_view authorization);

}  // namespace backend
