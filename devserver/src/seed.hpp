// Seeds: teams, users, collections, memberships and documents to start from, either the
// built-in demo or a JSON file (format in devserver/README.md). Applying a seed only adds what
// is missing, so a persistent database keeps its changes across restarts.
#pragma once

#include "http_types.hpp"
#include "store.hpp"

#include <string>

namespace devserver {

Json demo_seed();
// The parsed file; throws std::runtime_error when it cannot be read or parsed.
Json load_seed_file(const std::string& path);
// Throws std::runtime_error naming the first invalid field.
void apply_seed(Store& store, const Json& seed, const std::string& now, bool verbatim);

}  // namespace devserver
