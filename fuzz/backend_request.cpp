// Requests as the backend reads them off one connection: the header under its limit, the step
// chosen from it (refusals before any body is read, the health check, the live socket's ticket
// check, webhook deliveries whose signature is checked as the body streams in, JSON bodies under
// their own limit), then the router and the handlers, with the backend's in-memory shared state
// and a fixed clock, fresh for each input so that a finding replays alone. Up to eight requests
// follow each other as on a kept-alive connection; a client that waits for "100 Continue" is
// taken to send its body once told to.
// Outline is not reachable from here, and the backend has no stand-in for it: the Authorization
// header is read (its bearer token checked) and then dropped, so that the JSON routes answer
// before they would ask Outline who is calling.
// Every request gets exactly one answer, with a status from 100 to 599 and a JSON body; a live
// socket is never admitted (no ticket is ever issued); a change message follows only a delivery
// that was accepted.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "callers.hpp"
#include "fuzz_check.h"
#include "live_threads.hpp"
#include "memory_state.hpp"
#include "outline_client.hpp"
#include "request_reading.hpp"
#include "router.hpp"
#include "routes_live.hpp"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using backend::Answer;

// The seeds' signed deliveries carry t=1767225600000, the clock's reading.
constexpr std::int64_t kNowMs = 1'767'225'600'000;
constexpr size_t kMostRequests = 8;

backend::Options fuzz_options() {
  backend::Options options;
  options.outline_url = "http://outline.invalid";
  options.webhook_secrets = {"whsec-fuzz", "whsec-second"};
  options.live_threads = 1;
  return options;
}

// What lives as long as the process: nothing in it keeps state from one input to the next.
struct Process {
  net::io_context io{1};
  backend::Options options = fuzz_options();
  backend::LiveThreads live{1, options.heartbeat, false};  // never started: no socket is admitted
  backend::OutlineClient outline{io.get_executor(), options.outline_url, 1};
};

Process& process() {
  static Process* kept = new Process();  // left alive at exit, as its worker thread is
  return *kept;
}

// Gives the parser the input until `done(parser)`; once the input runs out, the end of the
// stream, as when the client closes its side.
template <class Parser, class Done>
beast::error_code feed(Parser& parser, net::const_buffer& rest, Done done) {
  beast::error_code ec;
  while (!done(parser)) {
    const size_t used = rest.size() > 0 ? parser.put(rest, ec) : 0;
    rest += used;
    if (ec == http::error::need_more) ec = {};
    if (ec) return ec;
    if (used == 0) {
      parser.put_eof(ec);
      if (!ec && !done(parser)) ec = http::error::partial_message;
      return ec;
    }
  }
  return ec;
}

bool header_done(const backend::HeaderParser& parser) { return parser.is_header_done(); }
template <class Parser>
bool message_done(const Parser& parser) {
  return parser.is_done();
}

void check_answer(const Answer& answer, unsigned version, bool keep_alive) {
  const backend::Response response = backend::response_for(answer, version, keep_alive);
  FUZZ_CHECK(response.result_int() >= 100 && response.result_int() <= 599);
  if (response[http::field::content_type].starts_with("application/json")) {
    FUZZ_CHECK(!nlohmann::json::parse(response.body(), nullptr, false).is_discarded());
  }
}

void check_bearer(const http::fields& fields) {
  const auto authorization = fields.find(http::field::authorization);
  if (authorization == fields.end()) return;
  const auto token = backend::bearer_token(authorization->value());
  if (token) FUZZ_CHECK(!token->empty() && token->find(' ') == std::string::npos);
}

// One connection's requests, answered as HttpSession answers them.
class Connection {
 public:
  explicit Connection(Process& p)
      : process_(p),
        state_(p.io.get_executor()),
        callers_(p.outline, state_, p.options.caller_lifetime),
        services_{p.options, p.outline, callers_, state_, p.live, [] { return kNowMs; }} {
    state_.on_nudge([this](const backend::Nudge&) { ++nudges_; });
  }

  // Reads and answers one request; false when the connection ends with it.
  bool serve(net::const_buffer& rest) {
    backend::HeaderParser header;
    backend::limit_header(header);
    if (auto ec = feed(header, rest, header_done)) return failed(ec);
    keep_alive_ = header.get().keep_alive();
    version_ = header.get().version();
    const backend::RequestLine line = backend::request_line(header.get());
    backend::AfterHeader next = backend::after_header(services_, line, header);
    switch (next.step) {
      case backend::AfterHeader::Step::refuse:
        answer(std::move(next.answer));
        return false;
      case backend::AfterHeader::Step::answer:
        answer(std::move(next.answer));
        return keep_alive_;
      case backend::AfterHeader::Step::open_live:
        return open_live(line);
      case backend::AfterHeader::Step::read_delivery:
        return read_delivery(std::move(header), std::move(next.check), rest);
      case backend::AfterHeader::Step::read_body:
        return read_body(std::move(header), line, rest);
    }
    FUZZ_CHECK(!"an unknown step");
    return false;
  }

 private:
  bool failed(beast::error_code ec) {
    if (auto refused = backend::read_failure(ec)) answer(std::move(*refused));
    return false;
  }

  bool open_live(const backend::RequestLine& line) {
    std::vector<std::variant<backend::Holder, Answer>> admitted;
    backend::admit_live_socket(services_, line.query, [&](std::variant<backend::Holder, Answer> result) {
      admitted.push_back(std::move(result));
    });
    settle();
    FUZZ_CHECK(admitted.size() == 1);
    FUZZ_CHECK(std::holds_alternative<Answer>(admitted.front()));
    keep_alive_ = false;
    check_answer(std::get<Answer>(admitted.front()), version_, keep_alive_);
    return false;
  }

  bool read_body(backend::HeaderParser&& header, const backend::RequestLine& line, net::const_buffer& rest) {
    backend::JsonParser parser(std::move(header));
    backend::limit_body(parser);
    parser.eager(true);
    if (auto ec = feed(parser, rest, message_done<backend::JsonParser>)) return failed(ec);
    check_bearer(parser.get().base());
    parser.get().erase(http::field::authorization);
    backend::answer_request(services_, line, parser.get(), respond());
    settle();
    check_answered_once();
    return keep_alive_;
  }

  bool read_delivery(backend::HeaderParser&& header, std::shared_ptr<backend::SignatureCheck> check,
                     net::const_buffer& rest) {
    backend::DeliveryParser parser(std::move(header));
    backend::limit_delivery(parser, std::move(check));
    parser.eager(true);
    if (auto ec = feed(parser, rest, message_done<backend::DeliveryParser>)) return failed(ec);
    const size_t nudges_before = nudges_;
    backend::finish_delivery(services_, parser.get().body(), respond());
    settle();
    check_answered_once();
    FUZZ_CHECK(nudges_ == nudges_before || answers_.front().status == 200);
    return keep_alive_;
  }

  backend::Respond respond() {
    answers_.clear();
    return [this](Answer given) { answers_.push_back(std::move(given)); };
  }

  // Runs what the request left for the network thread (the shared state answers later).
  void settle() {
    process_.io.restart();
    process_.io.poll();
  }

  void check_answered_once() {
    FUZZ_CHECK(answers_.size() == 1);
    check_answer(answers_.front(), version_, keep_alive_);
  }

  void answer(Answer given) { check_answer(given, version_, keep_alive_); }

  Process& process_;
  backend::MemoryState state_;
  backend::Callers callers_;
  backend::Services services_;
  std::vector<Answer> answers_;
  size_t nudges_ = 0;
  bool keep_alive_ = true;
  unsigned version_ = 11;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Connection connection(process());
  net::const_buffer rest(data, size);
  for (size_t served = 0; served < kMostRequests && rest.size() > 0; ++served) {
    if (!connection.serve(rest)) break;
  }
  return 0;
}
