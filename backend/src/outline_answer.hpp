// How Outline's refusals reach the backend's callers: Outline's status, with a text a person can
// read in `error`.
#pragma once

#include "http_types.hpp"
#include "outline_client.hpp"

#include <optional>

namespace backend {

extern const char* const kSignInAgain;
extern const char* const kScopeMissing;

// Nothing when Outline did what was asked (2xx); otherwise the refusal to pass on.
std::optional<Answer> refusal_from(const OutlineAnswer& answer);

}  // namespace backend
