// Requests as the routes see them, and the JSON answers they give.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace backend {

using Json = nlohmann::json;

struct Answer {
  int status = 200;
  Json body = Json::object();
};

// A refusal: the status and a text for a person, in `error`.
inline Answer refusal(int status, std::string text) { return {status, Json{{"error", std::move(text)}}}; }

using Respond = std::function<void(Answer)>;

}  // namespace backend
