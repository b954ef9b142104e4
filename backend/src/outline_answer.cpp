/*
 * Maps an answer from Outline onto the backend's own refusal. It checks in this order: success, no
 * connection, an expired sign-in, a missing token scope, and finally Outline's own message with
 * its status.
 */
#include "outline_answer.hpp"

namespace backend {

const char* const kSignInAgain = "Your Outline sign-in has expired. Sign in to Tarn again.";
const char* const kScopeMissing =
    "Tarn's sign-in does not allow sharing yet. Sign out of Tarn and sign in again to allow it.";

namespace {

std::string message_of(const Json& body) {
  // Anything but an object with a string "message" gives "", which the callers treat as no
  // message.
  if (body.is_object() && body.contains("message") && body["message"].is_string()) {
    return body["message"].get<std::string>();
  }
  return "";
}

// Outline's words when a token's scope leaves a method out (an OAuth token or an API key).
bool is_scope_refusal(const OutlineAnswer& answer) {
  const std::string message = message_of(answer.body);
  return answer.status == 403 && (message == "Access token does not have access to this resource" ||
                                  message == "API key does not have access to this resource");
}

}  // namespace

std::optional<Answer> refusal_from(const OutlineAnswer& answer) {
  if (answer.status >= 200 && answer.status < 300) return std::nullopt;
  // Status 0 means no HTTP answer arrived; the libcurl failure text is passed on as a 502.
  if (answer.status == 0) return refusal(502, "Outline could not be reached: " + answer.failure);
  if (answer.status == 401) return refusal(401, kSignInAgain);
  if (is_scope_refusal(answer)) return refusal(403, kScopeMissing);
  std::string message = message_of(answer.body);
  // A 500 without a message becomes "Outline refused the request (HTTP 500)." with status 500.
  if (message.empty()) message = "Outline refused the request (HTTP " + std::to_string(answer.status) + ").";
  return refusal(answer.status, message);
}

}  // namespace backend
