/*
 * Sends each event as a JSON POST to every configured http URL, and keeps a FIFO queue per URL in
 * a shared Target. deliver builds and signs the request, appends it, and starts send_next only
 * when that Target is idle. send_next then chains resolve, connect, write and read on the
 * io_context. Every outcome reaches one finish step, which logs any failure, drops the front
 * request and calls send_next again. The busy flag and the queue's front together mark the one
 * request in flight, so each URL has at most one open connection. Nothing goes out until the
 * io_context runs.
 */
#include "webhooks.hpp"

#include "clock.hpp"
#include "crypto.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url/parse.hpp>

#include <deque>
#include <map>
#include <iostream>

namespace devserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The same timestamp is both signed and shown. For example, with timestamp 42 the value is
// "t=42,s=" followed by the hex HMAC of "42." plus the body, so a receiver can rebuild the signed
// string from the header and the raw body.
std::string webhook_signature(const std::string& secret, std::int64_t timestamp_ms, const std::string& body) {
  const std::string t = std::to_string(timestamp_ms);
  return "t=" + t + ",s=" + crypto::hmac_sha256_hex(secret, t + "." + body);
}

struct WebhookDispatcher::Target {
  std::string url;
  std::string host;
  std::string port;
  std::string path;
  // operator[] inserts an empty string for an unseen team, and deliver fills it with a new UUID.
  // Later events for that team reuse the same id.
  std::map<std::string, std::string> subscription_ids;  // by team, made on first use
  // The front is the request in flight. It is popped only in finish, so it stays alive while
  // async_write reads it.
  std::deque<http::request<http::string_body>> queue;
  bool busy = false;
  // The delivery in flight.
  std::unique_ptr<tcp::resolver> resolver;
  std::unique_ptr<beast::tcp_stream> stream;
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
};

namespace {

// "http://host:port/path?query" into the parts a delivery needs (only plain http is supported).
bool split_url(const std::string& url, std::string& host, std::string& port, std::string& path) {
  // Only the http scheme passes, so https and other schemes fail here, and the constructor then
  // throws.
  const auto parsed = boost::urls::parse_uri(url);
  if (!parsed || parsed->scheme_id() != boost::urls::scheme::http) return false;
  host = parsed->host_address();
  port = parsed->port().empty() ? "80" : std::string(parsed->port());
  path = parsed->encoded_target().empty() ? "/" : std::string(parsed->encoded_target());
  return !host.empty();
}

}  // namespace

// Throws on the first URL that doesn't split, so a dispatcher never holds an unusable target.
WebhookDispatcher::WebhookDispatcher(net::io_context& io, const std::vector<std::string>& urls,
                                     std::optional<std::string> secret, Clock& clock)
    : io_(io), secret_(std::move(secret)), clock_(clock) {
  for (const std::string& url : urls) {
    auto target = std::make_shared<Target>();
    target->url = url;
    if (!split_url(url, target->host, target->port, target->path)) {
      throw std::runtime_error("--webhook " + url + " is not an http:// URL");
    }
    targets_.push_back(std::move(target));
  }
}

WebhookDispatcher::~WebhookDispatcher() = default;

void WebhookDispatcher::deliver(const std::string& event, const std::string& actor_id, const std::string& team_id,
                                Json payload) {
  // Read once, so createdAt and the signature timestamp match, and every target gets the same time
  // for one event.
  const std::int64_t now = clock_.now_ms();
  for (const auto& target : targets_) {
    std::string& subscription_id = target->subscription_ids[team_id];
    if (subscription_id.empty()) subscription_id = crypto::uuid_v4();
    // Each target gets its own event id, because uuid_v4 is called inside the loop.
    const Json body = {{"id", crypto::uuid_v4()},
                       {"actorId", actor_id},
                       {"webhookSubscriptionId", subscription_id},
                       {"createdAt", iso8601(now)},
                       {"event", event},
                       {"payload", payload}};
    http::request<http::string_body> request{http::verb::post, target->path, 11};
    // The port is always written into Host, even when it is 80.
    request.set(http::field::host, target->host + ":" + target->port);
    request.set(http::field::user_agent, "Outline-Webhooks");
    request.set(http::field::content_type, "application/json");
    request.body() = body.dump();
    // Signs the exact body string that is sent, so this must come after the body is set.
    if (secret_) request.set("Outline-Signature", webhook_signature(*secret_, now, request.body()));
    request.keep_alive(false);
    // Sets Content-Length from the finished body, so it must come after the body and the
    // signature.
    request.prepare_payload();
    target->queue.push_back(std::move(request));
    // When the target is busy, the running chain reaches this request after the ones ahead of it.
    if (!target->busy) send_next(target);
  }
}

void WebhookDispatcher::send_next(const std::shared_ptr<Target>& target) {
  // An empty queue ends the chain and clears busy, so the next deliver starts a new chain.
  if (target->queue.empty()) {
    target->busy = false;
    return;
  }
  target->busy = true;
  target->resolver = std::make_unique<tcp::resolver>(io_);
  target->stream = std::make_unique<beast::tcp_stream>(io_);
  // Clearing these keeps data from the previous response out of this read.
  target->buffer.clear();
  target->response = {};
  // Every path ends here exactly once; an empty problem means success. The lambda captures this,
  // so the dispatcher must outlive any pending handler.
  auto finish = [this, target](const std::string& problem) {
    if (!problem.empty()) std::cerr << "[devserver] webhook to " << target->url << " failed: " << problem << "\n";
    beast::error_code ignored;
    target->stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
    target->queue.pop_front();
    send_next(target);
  };
  target->resolver->async_resolve(
      target->host, target->port, [target, finish](beast::error_code ec, tcp::resolver::results_type results) {
        if (ec) return finish(ec.message());
        // Set once and never reset, so the 5 seconds cover connect, write and read together.
        target->stream->expires_after(std::chrono::seconds(5));
        target->stream->async_connect(results, [target, finish](beast::error_code ec, const tcp::endpoint&) {
          if (ec) return finish(ec.message());
          http::async_write(*target->stream, target->queue.front(),
                            [target, finish](beast::error_code ec, std::size_t) {
                              if (ec) return finish(ec.message());
                              http::async_read(*target->stream, target->buffer, target->response,
                                               [target, finish](beast::error_code ec, std::size_t) {
                                                 if (ec) return finish(ec.message());
                                                 // A non-2xx reply, such as 500, is logged as "HTTP
                                                 // 500" and dropped like a network error, with no
                                                 // retry.
                                                 const unsigned status = target->response.result_int();
                                                 finish(status >= 200 && status < 300
                                                            ? ""
                                                            : "HTTP " + std::to_string(status));
                                               });
                            });
        });
      });
}

}  // namespace devserver
