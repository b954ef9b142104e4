// Requests as the devserver reads them off one connection: Beast's parser under the server's
// limits, then the fault rules, routing, authentication, body decoding (JSON, forms, multipart)
// and the handlers, against a fresh in-memory store with the demo seed for each input, so that a
// finding replays alone. Up to eight requests follow each other as on a kept-alive connection.
// A request without an Authorization header carries Ada's API key, so that the handlers behind
// authentication are reached; the admin token is fixed, so that the seeds can set faults.
// Every answer has a status from 100 to 599 and, when it says it is JSON, is JSON.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app.hpp"
#include "crypto.hpp"
#include "fuzz_check.h"
#include "request_reader.hpp"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;

constexpr const char* ada_key = "ol_api_fuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzzfu";
constexpr size_t most_requests = 8;

devserver::Options fuzz_options() {
  devserver::Options options;
  options.memory = true;
  options.seed = "demo";
  return options;
}

void give_ada_a_key(devserver::App& app) {
  const auto ada = app.store().user_by_email("ada@example.com");
  FUZZ_CHECK(ada.has_value());
  app.store().insert_api_key(devserver::ApiKey{"fuzz-key", ada->id, std::nullopt, std::nullopt},
                             devserver::crypto::sha256_hex(ada_key));
}

void check_answer(const devserver::HttpResponse& response) {
  FUZZ_CHECK(response.status >= 100 && response.status <= 599);
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type" && value.starts_with("application/json") && !response.body.empty()) {
      FUZZ_CHECK(!devserver::Json::parse(response.body, nullptr, false).is_discarded());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const devserver::Options options = fuzz_options();
  devserver::App app(options, "http://127.0.0.1:3000", "fuzz-admin-token");
  give_ada_a_key(app);
  size_t events = 0;
  app.set_event_sink([&](const std::string&, const std::string&, const std::string&, devserver::Json) { ++events; });

  boost::asio::const_buffer rest(data, size);
  for (size_t served = 0; served < most_requests && rest.size() > 0; ++served) {
    devserver::RequestParser parser;
    devserver::apply_limits(parser, devserver::body_limit(options));
    parser.eager(true);
    beast::error_code ec;
    while (!parser.is_done() && rest.size() > 0) {
      const size_t used = parser.put(rest, ec);
      rest += used;
      if (ec == http::error::need_more && used == 0) break;
      if (ec && ec != http::error::need_more) break;
    }
    if (!parser.is_done()) {
      if (!ec || ec == http::error::need_more) ec = {};
      if (!ec) parser.put_eof(ec);
      if (!parser.is_done()) return 0;  // cut short or not HTTP: the session answers 400 or hangs up
    }
    devserver::HttpRequest request = devserver::to_request(parser.release(), /*peer_is_loopback=*/true);
    if (!request.header("authorization")) request.headers.emplace_back("authorization", std::string("Bearer ") + ada_key);
    const devserver::FaultDecision decision = app.faults_for(request);
    if (decision.action != devserver::FaultDecision::Action::proceed) continue;
    devserver::HttpResponse response;
    try {
      response = app.handle(request);
    } catch (const std::exception& thrown) {
      // The session turns an exception into a 500; none should get this far, though.
      std::fprintf(stderr, "a handler threw: %s\n", thrown.what());
      FUZZ_CHECK(!"a handler threw");
    }
    check_answer(response);
  }
  return 0;
}
