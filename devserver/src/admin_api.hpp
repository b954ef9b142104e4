// /__admin/...: fault injection and test helpers. Loopback peers only, with
// "Authorization: Bearer <admin token>". JSON in, JSON out.
#pragma once

#include "http_types.hpp"

namespace devserver {

class App;
class OAuthServer;

HttpResponse handle_admin(App& app, OAuthServer& oauth, const HttpRequest& request);

}  // namespace devserver
