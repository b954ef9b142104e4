// tarn-backend-load: the load generator of the live-socket benchmark, a process of its own.
// It takes tickets from the backend with one user's token, holds that many live sockets open,
// and times signed webhook deliveries (as Outline sends them) until the last socket has its
// "ch". The rounds run first with one socket (the baseline), then with all of them; the
// backend's resident memory is read before and after the sockets open. Prints one JSON object.
#include "crypto.hpp"

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using net::awaitable;
using net::use_awaitable;
using Clock = std::chrono::steady_clock;

namespace {

// Command-line settings. main rejects sockets below 2 because the report divides by sockets - 1.
// time_limit_s bounds the whole run, not a single round.
struct Settings {
  int port = 0;
  long backend_pid = 0;
  std::string token;
  std::string secret;
  std::string actor;
  std::size_t sockets = 10'000;
  int rounds = 50;
  int time_limit_s = 300;
};

// Timing of one round, kept in State::rounds under its round number. waiting starts at the number
// of active sockets and drops as each one sees the round's "ch". When it reaches zero, last holds
// the arrival time of the final one.
struct Round {
  Clock::time_point sent;
  std::size_t waiting = 0;  // sockets without their "ch" yet
  Clock::time_point last;
};

// Shared by every coroutine. All of them run on the single thread that calls io.run_for in main,
// so the counters are read and changed without locks.
struct State {
  Settings settings;
  tcp::endpoint backend;
  std::vector<std::string> tickets;
  // open counts sockets past their handshake and drops again when a read fails. failed counts
  // handshakes that failed. open_sockets waits on the sum of the two.
  std::size_t open = 0;
  std::size_t failed = 0;
  std::size_t active = 0;  // sockets that take part in the current round
  // Number of the current round, zero before the first. A socket's seen starts at 0, so it is
  // below this from round 1 on.
  int round = 0;
  std::map<int, Round> rounds;
};

// Reads the VmRSS line of /proc/<pid>/status, which the kernel gives in kB. stol skips the leading
// blanks and stops at the unit, so "VmRSS:   12345 kB" gives 12345. Returns -1 if the file or line
// is missing.
long resident_kib(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// User and system CPU time of a process so far, in milliseconds.
double cpu_ms(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name in field 2 is in parentheses and may hold spaces, so parsing starts after the
  // last ')'. The +2 skips that parenthesis and the following blank, so the first token read is
  // field 3, matching the loop's i = 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
  }
  // Clock ticks divided by ticks per second give seconds. For example, 250 ticks at 100 per second
  // are 2500 ms.
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes count tickets over one keep-alive HTTP/1.1 connection, one POST at a time, each under the
// settings' bearer token. Tickets are appended in order, so ticket i later belongs to socket i.
awaitable<void> take_tickets(State& state, std::size_t count) {
  beast::tcp_stream stream(co_await net::this_coro::executor);
  co_await stream.async_connect(state.backend, use_awaitable);
  beast::flat_buffer buffer;
  for (std::size_t i = 0; i < count; ++i) {
    http::request<http::string_body> request{http::verb::post, "/tarn/live/ticket", 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::authorization, "Bearer " + state.settings.token);
    request.set(http::field::content_type, "application/json");
    request.body() = "{}";
    request.prepare_payload();
    co_await http::async_write(stream, request, use_awaitable);
    http::response<http::string_body> response;
    co_await http::async_read(stream, buffer, response, use_awaitable);
    // With exceptions off, bad JSON parses to a discarded value whose contains is false, so it
    // reaches the throw below along with the status and body.
    const auto answer = nlohmann::json::parse(response.body(), nullptr, false);
    if (response.result_int() != 200 || !answer.contains("ticket")) {
      throw std::runtime_error("ticket refused: " + std::to_string(response.result_int()) + " " + response.body());
    }
    state.tickets.push_back(answer["ticket"].get<std::string>());
  }
}

// One socket: reads until the end, noting the first "ch" of each round it takes part in.
awaitable<void> hold_socket(State& state, std::string ticket, std::size_t index) {
  websocket::stream<beast::tcp_stream> ws(co_await net::this_coro::executor);
  try {
    co_await beast::get_lowest_layer(ws).async_connect(state.backend, use_awaitable);
    // The stream's timeout is cleared so that a socket idle between rounds is not closed by its
    // timer.
    beast::get_lowest_layer(ws).expires_never();
    co_await ws.async_handshake("127.0.0.1", "/tarn/live?ticket=" + ticket, use_awaitable);
  } catch (const std::exception&) {
    // A failed handshake still counts towards the total open_sockets waits for, so the opener does
    // not wait forever; it throws once all have settled.
    ++state.failed;
    co_return;
  }
  ++state.open;
  beast::flat_buffer buffer;
  int seen = 0;
  for (;;) {
    try {
      co_await ws.async_read(buffer, use_awaitable);
    } catch (const std::exception&) {
      // Any read error, such as the backend closing the socket, takes this socket out of the open
      // count and ends the coroutine.
      --state.open;
      co_return;
    }
    const std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
    // Only sockets with index below active count, so the baseline rounds with active 1 time socket
    // 0 alone even after more are open. seen limits each socket to one count per round. For
    // example, once round 3 starts with seen 2, the first "ch" sets seen to 3 and decrements
    // waiting, and later ones are ignored until round 4.
    if (text.find("\"ch\"") != std::string_view::npos && index < state.active && seen < state.round) {
      seen = state.round;
      Round& round = state.rounds[state.round];
      round.last = Clock::now();
      --round.waiting;
    }
    // Emptied so the next frame is read from the start of the buffer.
    buffer.clear();
  }
}

// Spawns hold_socket for tickets [from, to) and returns once each has opened or failed. It throws
// if the cumulative failed count is nonzero.
awaitable<void> open_sockets(State& state, std::size_t from, std::size_t to) {
  auto executor = co_await net::this_coro::executor;
  // A window of handshakes at a time, so the listen queue does not overflow.
  constexpr std::size_t kWindow = 200;
  for (std::size_t i = from; i < to; ++i) {
    // Socket i starts only after more than i - kWindow sockets have settled. For example, socket
    // 450 waits until open + failed reaches 251.
    while (state.open + state.failed + kWindow <= i) {
      co_await net::steady_timer(executor, std::chrono::milliseconds(1)).async_wait(use_awaitable);
    }
    net::co_spawn(executor, hold_socket(state, state.tickets[i], i), net::detached);
  }
  // Polled every 5 ms; nothing signals this coroutine when a socket opens.
  while (state.open + state.failed < to) {
    co_await net::steady_timer(executor, std::chrono::milliseconds(5)).async_wait(use_awaitable);
  }
  if (state.failed) throw std::runtime_error(std::to_string(state.failed) + " sockets failed to open");
}

// Sends one signed delivery on the caller's connection and waits for its answer. The signature is
// HMAC-SHA256 with the secret over the millisecond timestamp, a dot and the exact body, sent as
// "t=<ms>,s=<hex>". The body must therefore go out unchanged after signing.
awaitable<void> deliver(State& state, beast::tcp_stream& stream, beast::flat_buffer& buffer) {
  // ordered_json dumps keys in insertion order. The random id gives each delivery a different
  // body.
  const std::string body = nlohmann::ordered_json{{"id", backend::crypto::random_token(12)},
                                                  {"actorId", state.settings.actor},
                                                  {"webhookSubscriptionId", "benchmark-subscription"},
                                                  {"createdAt", "2026-01-01T00:00:00.000Z"},
                                                  {"event", "documents.update"},
                                                  {"payload", {{"id", "d"}, {"model", nullptr}}}}
                               .dump();
  // Wall-clock milliseconds since the Unix epoch, unlike the steady clock used for timing.
  const std::string t = std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  http::request<http::string_body> request{http::verb::post, "/tarn/webhook", 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::content_type, "application/json");
  request.set("Outline-Signature", "t=" + t + ",s=" + backend::crypto::hmac_sha256_hex(state.settings.secret, t + "." + body));
  request.body() = body;
  request.prepare_payload();
  co_await http::async_write(stream, request, use_awaitable);
  http::response<http::string_body> response;
  co_await http::async_read(stream, buffer, response, use_awaitable);
  // Any status other than 200 throws and ends the whole run.
  if (response.result_int() != 200) throw std::runtime_error("delivery refused: " + response.body());
}

// Rounds of one delivery each; the milliseconds from sending it to the last "ch".
awaitable<std::vector<double>> time_rounds(State& state, std::size_t sockets) {
  auto executor = co_await net::this_coro::executor;
  beast::tcp_stream stream(executor);
  // One connection carries every delivery of this phase.
  co_await stream.async_connect(state.backend, use_awaitable);
  beast::flat_buffer buffer;
  // Set before the first delivery, so sockets at or past this index ignore this phase's messages.
  state.active = sockets;
  std::vector<double> times;
  for (int i = 0; i < state.settings.rounds; ++i) {
    // Round numbers keep rising across both phases: the baseline uses 1..rounds and the all-socket
    // phase rounds+1..2*rounds. Every socket's seen therefore stays below the new round.
    const int number = ++state.round;
    // std::map insertions do not invalidate this reference. hold_socket reaches the same entry
    // through state.rounds[state.round].
    Round& round = state.rounds[number];
    // Set before sending, so a "ch" that arrives while deliver is still awaiting its answer is
    // counted.
    round.waiting = sockets;
    round.sent = Clock::now();
    co_await deliver(state, stream, buffer);
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    // Polls every 200 µs, but the result uses round.last as stamped by the socket, so the poll
    // interval does not add to the measured time. Each round may take at most 10 s.
    while (round.waiting > 0) {
      if (Clock::now() > give_up) throw std::runtime_error("round " + std::to_string(number) + ": sockets still waiting");
      co_await net::steady_timer(executor, std::chrono::microseconds(200)).async_wait(use_awaitable);
    }
    // Milliseconds from just before the delivery was written to the last socket's "ch".
    times.push_back(std::chrono::duration<double, std::milli>(round.last - round.sent).count());
    co_await net::steady_timer(executor, std::chrono::milliseconds(50)).async_wait(use_awaitable);
  }
  co_return times;
}

// Index is p·(n-1) rounded. With 50 values, p 0.5 gives 24.5 + 0.5 = 25, and p 0.99 gives 49.01,
// truncated to 49, the maximum. The vector is taken by value, so sorting leaves the caller's copy
// in its original order.
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[at];
}

// Order of the run: tickets for all sockets, then socket 0 alone for the baseline rounds, a memory
// reading, the remaining sockets, a pause and a second reading. CPU counters are then read around
// the all-socket rounds only.
awaitable<void> run(State& state, nlohmann::json& report) {
  const Settings& s = state.settings;
  co_await take_tickets(state, s.sockets);
  co_await open_sockets(state, 0, 1);
  const auto alone = co_await time_rounds(state, 1);
  // Taken with one socket already open, which is why kib_per_socket divides by sockets - 1.
  const long before_kib = resident_kib(s.backend_pid);
  co_await open_sockets(state, 1, s.sockets);
  // Let the backend settle (each socket's hello written) before reading its memory.
  co_await net::steady_timer(co_await net::this_coro::executor, std::chrono::milliseconds(500)).async_wait(use_awaitable);
  const long after_kib = resident_kib(s.backend_pid);
  const double backend_cpu_before = cpu_ms(s.backend_pid);
  const double own_cpu_before = cpu_ms(getpid());
  const auto all = co_await time_rounds(state, s.sockets);
  const double rounds = static_cast<double>(s.rounds);
  // Per-round average. For example, 500 ms over 50 rounds is 10 ms.
  const double backend_cpu = (cpu_ms(s.backend_pid) - backend_cpu_before) / rounds;
  const double own_cpu = (cpu_ms(getpid()) - own_cpu_before) / rounds;
  // "sockets" reports how many are still open at the end, not how many were asked for.
  report = {{"sockets", state.open},
            {"rounds", s.rounds},
            {"one_socket_ms", {{"p50", percentile(alone, 0.5)}, {"p99", percentile(alone, 0.99)}}},
            {"all_sockets_ms", {{"p50", percentile(all, 0.5)}, {"p99", percentile(all, 0.99)}}},
            {"backend_rss_kib", {{"before", before_kib}, {"after", after_kib}}},
            // CPU time per delivery, each round's 50 ms pause included (idle sockets cost little).
            {"cpu_ms_per_delivery", {{"backend", backend_cpu}, {"load_generator", own_cpu}}},
            {"kib_per_socket", static_cast<double>(after_kib - before_kib) / static_cast<double>(s.sockets - 1)}};
}

}  // namespace

int main(int argc, char** argv) {
  State state;
  Settings& s = state.settings;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Flags are read as name/value pairs. A trailing name without a value is skipped by the loop
  // condition.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    if (name == "--port") s.port = std::stoi(value);
    else if (name == "--backend-pid") s.backend_pid = std::stol(value);
    else if (name == "--token") s.token = value;
    else if (name == "--secret") s.secret = value;
    else if (name == "--actor") s.actor = value;
    else if (name == "--sockets") s.sockets = std::stoul(value);
    else if (name == "--rounds") s.rounds = std::stoi(value);
    else if (name == "--time-limit") s.time_limit_s = std::stoi(value);
    else {
      std::cerr << "tarn-backend-load: unknown flag " << name << "\n";
      return 2;
    }
  }
  // Required flags; a socket count below 2 is refused with exit status 2.
  if (!s.port || !s.backend_pid || s.token.empty() || s.secret.empty() || s.actor.empty() || s.sockets < 2) {
    std::cerr << "usage: tarn-backend-load --port N --backend-pid PID --token T --secret S --actor USER_ID "
                 "[--sockets 10000] [--rounds 50] [--time-limit 300]\n";
    return 2;
  }
  state.backend = tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.port));
  net::io_context io(1);
  nlohmann::json report;
  std::string failure;
  // In both outcomes the handler stops io. On an exception it keeps only the message, and report
  // stays null.
  net::co_spawn(io, run(state, report), [&](std::exception_ptr error) {
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    io.stop();
  });
  // Returns when the handler stops io or when the limit passes; in the latter case report is still
  // null.
  io.run_for(std::chrono::seconds(s.time_limit_s));
  // Success is judged by report being set, so a null report with no failure message means the
  // limit ran out.
  if (report.is_null()) {
    std::cerr << "tarn-backend-load: " << (failure.empty() ? "time limit reached" : failure) << "\n";
    return 1;
  }
  std::cout << report.dump() << std::endl;
  return 0;
}
