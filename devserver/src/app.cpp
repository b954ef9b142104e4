/*
 * Holds the server's state and answers each request by its path. The constructor opens the store,
 * applies any seed and resolves the auto-approve user before creating the API router and OAuth
 * server, which both take a reference to the App. Events raised by handlers wait in pending_ until
 * flush_events hands them to the sink or discard_events drops them. Successful documents.update
 * answers are counted per document id.
 */
#include "app.hpp"

#include "admin_api.hpp"
#include "seed.hpp"

#include <filesystem>
#include <stdexcept>

namespace devserver {

namespace {

// Memory mode touches no disk. Otherwise the data directory is created when needed, and a failure
// becomes a runtime_error carrying the system's message.
std::unique_ptr<Store> open_store(const Options& options) {
  if (options.memory) return std::make_unique<Store>(":memory:");
  std::error_code error;
  std::filesystem::create_directories(options.data_dir, error);
  if (error) throw std::runtime_error("cannot create " + options.data_dir + ": " + error.message());
  return std::make_unique<Store>(options.data_dir + "/devserver.sqlite");
}

const char* kIndexPage = R"(<!doctype html><meta charset="utf-8"><title>outline-devserver</title>
<body style="font-family:system-ui,sans-serif;max-width:40rem;margin:3rem auto">
<h1>outline-devserver</h1><p>A local server that speaks Outline's API for Tarn. The API lives under
<code>/api/</code>, the OAuth endpoints under <code>/oauth/</code>.</p></body>)";

}  // namespace

App::App(Options options, std::string base_url, std::string admin_token)
    : options_(std::move(options)), base_url_(std::move(base_url)), admin_token_(std::move(admin_token)) {
  store_ = open_store(options_);
  if (options_.seed) {
    // The seed value "demo" selects the built-in data; any other value is read as a file path.
    const Json seed = *options_.seed == "demo" ? demo_seed() : load_seed_file(*options_.seed);
    apply_seed(*store_, seed, clock_.now_iso(), options_.verbatim);
  }
  if (options_.auto_approve) {
    const std::string& who = *options_.auto_approve;
    const auto user = store_->user_by_id_or_email(who);
    // An unknown user aborts construction, so the server never starts without the user it would
    // approve.
    if (!user) throw std::runtime_error("--auto-approve: no user " + who + " (seed one first)");
    auto_approve_user_id_ = user->id;
  }
  api_ = std::make_unique<ApiRouter>(*this);
  oauth_ = std::make_unique<OAuthServer>(*this);
}

App::~App() = default;

void App::emit(const std::string& event, const std::string& actor_id, Json payload) {
  pending_.push_back({event, actor_id, std::move(payload)});
}

void App::flush_events() {
  std::vector<PendingEvent> events;
  // Swapping empties pending_ before any sink call, so events emitted while the sink runs land in
  // the next batch. Without a sink the batch is simply dropped.
  events.swap(pending_);
  if (!sink_) return;
  for (PendingEvent& e : events) {
    const auto actor = store_->user(e.actor_id);
    // An actor that is not found in the store gets an empty team id.
    sink_(e.event, e.actor_id, actor ? actor->team_id : std::string(), std::move(e.payload));
  }
}

FaultDecision App::faults_for(const HttpRequest& request) {
  const std::string& path = request.path;
  // The fault key is the path without its prefix, e.g. /api/documents.update gives
  // "documents.update" and /oauth/token gives "oauth/token". Only /oauth/authorize ignores offline
  // mode.
  if (path.rfind("/api/", 0) == 0) return faults_.decide(path.substr(5), true);
  if (path == "/oauth/token" || path == "/oauth/revoke") return faults_.decide(path.substr(1), true);
  if (path == "/oauth/authorize") return faults_.decide(path.substr(1), false);
  return {};
}

HttpResponse App::handle(const HttpRequest& request) {
  const std::string& path = request.path;
  if (path.rfind("/__admin/", 0) == 0) return handle_admin(*this, *oauth_, request);
  if (path.rfind("/api/", 0) == 0) {
    HttpResponse response = api_->handle(request);
    count_write(request, response);
    return response;
  }
  // Any other verb on /oauth/authorize falls through to the 404 below.
  if (path == "/oauth/authorize") {
    if (request.method == "GET") return oauth_->authorize_page(request);
    if (request.method == "POST") return oauth_->authorize_decision(request);
  } else if (path == "/oauth/token" && request.method == "POST") {
    return oauth_->token(request);
  } else if (path == "/oauth/revoke" && request.method == "POST") {
    return oauth_->revoke(request);
  } else if (path == "/.well-known/oauth-authorization-server" && request.method == "GET") {
    return oauth_->discovery();
  } else if (path == "/_health") {
    return HttpResponse::text(200, "text/plain; charset=utf-8", "OK");
  } else if (path == "/" && request.method == "GET") {
    return HttpResponse::text(200, "text/html; charset=utf-8", kIndexPage);
  }
  return api_error_response(404, "not_found", "Resource not found");
}

// The body is parsed without throwing, and anything that is not an object with a string data.id is
// ignored. E.g. two successful updates of document "abc" leave {"abc": 2}.
void App::count_write(const HttpRequest& request, const HttpResponse& response) {
  if (request.path != "/api/documents.update" || response.status != 200) return;
  const Json answer = Json::parse(response.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object()) return;
  const Json& id = answer["data"]["id"];
  if (!id.is_string()) return;
  Json& count = document_writes_[id.get<std::string>()];
  count = count.is_number() ? count.get<int>() + 1 : 1;
}

}  // namespace devserver
