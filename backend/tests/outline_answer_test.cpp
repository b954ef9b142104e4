// How Outline's answers become the backend's: passed on with a readable text.
#include "outline_answer.hpp"

#include <gtest/gtest.h>

namespace backend {
namespace {

OutlineAnswer answer(int status, Json body = nullptr, std::string failure = "") {
  return OutlineAnswer{status, std::move(body), std::move(failure)};
}

Json outline_error(int status, const std::string& error, const std::string& message) {
  return {{"ok", false}, {"error", error}, {"status", status}, {"message", message}};
}

TEST(OutlineAnswer, SuccessesPassAndRefusalsKeepOutlinesStatus) {
  struct Case {
    OutlineAnswer given;
    int status;
    std::string error;
  };
  const std::vector<Case> cases = {
      {answer(403, outline_error(403, "authorization_error", "Access token does not have access to this resource")),
       403, kScopeMissing},
      {answer(403, outline_error(403, "authorization_error", "API key does not have access to this resource")), 403,
       kScopeMissing},
      {answer(403, outline_error(403, "authorization_error", "Authorization error")), 403, "Authorization error"},
      {answer(401, outline_error(401, "authentication_required", "Invalid access token")), 401, kSignInAgain},
      {answer(400, outline_error(400, "validation_error", "You cannot invite yourself")), 400,
       "You cannot invite yourself"},
      {answer(404, outline_error(404, "not_found", "Resource not found")), 404, "Resource not found"},
      {answer(500), 500, "Outline refused the request (HTTP 500)."},
      {answer(502, Json{{"message", 12}}), 502, "Outline refused the request (HTTP 502)."},
      {answer(0, nullptr, "Could not connect to server"), 502, "Outline could not be reached: Could not connect to server"},
  };
  for (const Case& c : cases) {
    const auto refused = refusal_from(c.given);
    ASSERT_TRUE(refused) << c.given.status;
    EXPECT_EQ(refused->status, c.status);
    EXPECT_EQ(refused->body, Json({{"error", c.error}}));
  }
  EXPECT_FALSE(refusal_from(answer(200, Json{{"ok", true}})));
  EXPECT_FALSE(refusal_from(answer(204)));
}

}  // namespace
}  // namespace backend
