// The sign-in listener serving connections side by side, over real loopback sockets. The input is
// split at "\n--\n" into what each of up to eight connections sends (an empty piece connects and
// says nothing); all connect first, then each sends its piece and stops sending. Whatever arrives,
// the wait ends, with the outcome of one of the pieces or at its time limit, and the port is
// closed again afterwards.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "fuzz_check.h"
#include "loopback_listener.h"
#include "utf8.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view expected_state = "st4te-0123456789abcdefXYZ";
constexpr std::string_view timeout_text = "Timeout: login non completato.";
constexpr size_t most_connections = 8;

std::vector<std::string> pieces_of(std::string_view input) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < most_connections) {
    size_t cut = input.find("\n--\n");
    if (cut == std::string_view::npos) break;
    pieces.emplace_back(input.substr(0, cut));
    input.remove_prefix(cut + 4);
  }
  pieces.emplace_back(input);
  for (auto& piece : pieces) piece.resize(std::min(piece.size(), tarn::request_buffer_size));
  return pieces;
}

uint16_t free_port(asio::io_context& io) {
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

// Connects, retrying while the listener is not open yet and the wait is not over.
std::optional<tcp::socket> connect(asio::io_context& io, uint16_t port, const std::atomic<bool>& over) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  const auto give_up = std::chrono::steady_clock::now() + 2s;
  while (!over && std::chrono::steady_clock::now() < give_up) {
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect(endpoint, ec);
    if (!ec) return socket;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// Every outcome the listener may end with for these pieces.
bool is_possible_outcome(const tarn::Result<std::string>& outcome, const std::vector<std::string>& pieces) {
  if (!outcome && outcome.error() == timeout_text) return true;
  for (const auto& piece : pieces) {
    auto meaning = tarn::interpret_request(tarn::utf8_lossy(piece), expected_state);
    if (auto* redirect = std::get_if<tarn::Redirect>(&meaning)) {
      const auto& expected = redirect->outcome;
      if (expected.ok() == outcome.ok() &&
          (expected ? *expected == *outcome : expected.error() == outcome.error())) {
        return true;
      }
    } else if (auto* unparsable = std::get_if<tarn::UnparsableRedirect>(&meaning)) {
      if (!outcome && outcome.error() == unparsable->description) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> pieces = pieces_of({reinterpret_cast<const char*>(data), size});
  asio::io_context io;
  tarn::LoopbackOptions options;
  options.port = free_port(io);
  options.wait_limit = 40ms;

  std::optional<tarn::Result<std::string>> outcome;
  std::atomic<bool> over{false};
  const auto started = std::chrono::steady_clock::now();
  std::thread listener([&] {
    outcome = tarn::wait_for_code(expected_state, options);
    over = true;
  });

  std::vector<tcp::socket> sockets;
  for (size_t i = 0; i < pieces.size(); ++i) {
    auto socket = connect(io, options.port, over);
    if (!socket) break;  // the wait may already be over
    sockets.push_back(std::move(*socket));
  }
  for (size_t i = 0; i < sockets.size(); ++i) {
    boost::system::error_code ignored;
    if (!pieces[i].empty()) asio::write(sockets[i], asio::buffer(pieces[i]), ignored);
    sockets[i].shutdown(tcp::socket::shutdown_send, ignored);
  }
  listener.join();
  FUZZ_CHECK(std::chrono::steady_clock::now() - started < 10s);
  FUZZ_CHECK(outcome.has_value());
  FUZZ_CHECK(is_possible_outcome(*outcome, pieces));

  // The listener exists only while a sign-in waits.
  tcp::socket late(io);
  boost::system::error_code refused;
  late.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), options.port), refused);
  FUZZ_CHECK(refused);
  return 0;
}
