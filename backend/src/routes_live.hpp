// Live tickets: POST live/ticket hands the caller a ticket (256 random bits, single use, valid for
// a minute, bound to the caller's user and team) that opens GET /tarn/live?ticket=… once.
#pragma once

#include "http_types.hpp"
#include "services.hpp"

#include <string_view>
#include <variant>

namespace backend {

// The holder of the ticket in an upgrade request's query, taking the ticket; or the refusal.
void admit_live_socket(Services& services, std::string_view query,
                       std::function<void(std::variant<Holder, Answer>)> done);

// The value of `name` in a query string, percent-decoded; nothing when absent or malformed.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

}  // namespace backend
