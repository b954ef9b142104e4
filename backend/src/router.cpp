/*
 * Checks a request under /tarn/ in a fixed order and then runs the route family's handler with the
 * caller known. The refusals come in this order: 404 when no family owns the path, 405 for a
 * method other than POST, 400 for a body that is not a JSON object, and 401 without a bearer
 * token. Only then is the token identified through services.callers, and the handler is called
 * from that callback with a RouteCall.
 */
#include "router.hpp"

#include "outline_answer.hpp"

#include <array>

namespace backend {

// An empty string counts as missing: {"id": ""} and {"id": 3} both answer 400 "id is required.",
// so a caller only returns on nothing.
std::optional<std::string> RouteCall::required_text(const char* name) const {
  if (body.contains(name) && body[name].is_string() && !body[name].get<std::string>().empty()) {
    return body[name].get<std::string>();
  }
  respond(refusal(400, std::string(name) + " is required."));
  return std::nullopt;
}

bool RouteCall::refused(const OutlineAnswer& answer) const {
  auto refusal = refusal_from(answer);
  if (refusal) respond(std::move(*refusal));
  return refusal.has_value();
}

void RouteCall::announce(const std::string& kind) const {
  services.state.publish(Nudge{Audience{caller.team_id, {}}, kind});
}

// The scheme is compared without case and trailing spaces are trimmed: "bearer abc  " gives "abc",
// while "Bearer a b", "Bearer  abc" and "Basic x" give nothing.
std::optional<std::string> bearer_token(std::string_view authorization) {
  constexpr std::string_view scheme = "Bearer ";
  if (authorization.size() <= scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != std::tolower(static_cast<unsigned char>(scheme[i]))) {
      return std::nullopt;
    }
  }
  std::string token(authorization.substr(scheme.size()));
  while (!token.empty() && token.back() == ' ') token.pop_back();
  if (token.empty() || token.find(' ') != std::string::npos) return std::nullopt;
  return token;
}

void handle_request(Services& services, const std::string& method, const std::string& path,
                    const std::optional<std::string>& bearer, const std::string& body, Respond respond) {
  constexpr std::string_view prefix = "/tarn/";
  if (!path.starts_with(prefix)) return respond(refusal(404, "There is nothing at " + path + "."));
  const std::string route = path.substr(prefix.size());
  RouteHandler handler = nullptr;
  // The first family that knows the route wins; later families are not asked.
  for (auto family : std::array{share_route, member_route, live_route}) {
    if (!handler) handler = family(route);
  }
  if (!handler) return respond(refusal(404, "There is nothing at " + path + "."));
  // Existence is checked first, so an unknown path answers 404 even for GET.
  if (method != "POST") return respond(refusal(405, "Use POST for " + path + "."));
  // An empty body and a literal null both become {}.
  Json parsed = body.empty() ? Json::object() : Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return respond(refusal(400, "The request body is not valid JSON."));
  if (parsed.is_null()) parsed = Json::object();
  if (!parsed.is_object()) return respond(refusal(400, "The request body must be a JSON object."));
  if (!bearer) return respond(refusal(401, "Sign in to Outline first: the request carries no access token."));
  // services is captured by reference and must outlive the identification.
  services.callers.identify(*bearer, [&services, token = *bearer, parsed = std::move(parsed), respond, handler](
                                         Callers::Identified identified) mutable {
    if (auto* refused = std::get_if<Answer>(&identified)) return respond(std::move(*refused));
    handler(std::make_shared<RouteCall>(
        RouteCall{services, std::get<Caller>(identified), std::move(token), std::move(parsed), std::move(respond)}));
  });
}

}  // namespace backend
