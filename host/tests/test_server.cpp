#include "test_server.h"

#include <algorithm>
#include <cctype>

namespace tarn::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

Answer Answer::json(int status, std::string body, std::string reason) {
  Answer answer;
  answer.status = status;
  // Without an explicit reason, a 200 gets "OK" and any other status gets "Status", so json(400,
  // ...) sends "400 Status".
  answer.reason = reason.empty() ? (status == 200 ? "OK" : "Status") : reason;
  answer.body = std::move(body);
  return answer;
}

Answer Answer::text(int status, std::string content_type, std::string body) {
  Answer answer;
  answer.status = status;
  answer.reason = "Status";
  answer.content_type = std::move(content_type);
  answer.body = std::move(body);
  return answer;
}

TestServer::TestServer(Handler handler) : handler_(std::move(handler)), acceptor_(io_) {
  // Port 0 lets the system choose a free port, which is read back after the bind.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  acceptor_.listen();
  port_ = acceptor_.local_endpoint().port();
  // The thread starts last, so the acceptor and port_ are ready before accept_loop uses them.
  accept_thread_ = std::thread([this] { accept_loop(); });
}

TestServer::~TestServer() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    boost::system::error_code ignored;
    // Shutting every open socket wakes serve threads that are blocked in a read, such as those
    // holding a connection for Answer::Kind::never.
    for (auto& socket : sockets_) socket->shutdown(tcp::socket::shutdown_both, ignored);
  }
  boost::system::error_code ignored;
  acceptor_.cancel(ignored);
  acceptor_.close(ignored);
  // Unblock accept() with a connection of our own.
  tcp::socket poke(io_);
  // A connection of the server's own makes a blocking accept return. accept_loop then sees
  // stopping_ and exits without serving it.
  poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ignored);
  accept_thread_.join();
  // No new threads are added once the accept thread has been joined, so this loop sees the final
  // list.
  for (auto& connection : connections_) connection.join();
}

void TestServer::accept_loop() {
  while (true) {
    auto socket = std::make_shared<tcp::socket>(io_);
    boost::system::error_code ec;
    acceptor_.accept(*socket, ec);
    std::lock_guard guard(lock_);
    // stopping_ is checked under the same lock the destructor takes, so a connection accepted
    // after stopping begins is never served.
    if (ec || stopping_) return;
    sockets_.push_back(socket);
    connections_.emplace_back([this, socket] { serve(socket); });
  }
}

namespace {

// Reads one request: headers up to the blank line, then Content-Length bytes of body.
bool read_request(tcp::socket& socket, Request& request) {
  asio::streambuf buffer;
  boost::system::error_code ec;
  // read_until can read past the blank line, so any bytes after it are the start of the body and
  // are kept in rest.
  asio::read_until(socket, buffer, "\r\n\r\n", ec);
  if (ec) return false;
  std::string head(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
  size_t end = head.find("\r\n\r\n");
  std::string rest = head.substr(end + 4);
  head.resize(end);

  size_t line_end = head.find("\r\n");
  std::string first = head.substr(0, line_end);
  size_t space = first.find(' ');
  request.method = first.substr(0, space);
  // The target lies between the first and the last space: "POST /oauth/token HTTP/1.1" gives
  // "/oauth/token".
  request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
  size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    size_t next = head.find("\r\n", at);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(at, next - at);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      // Header names are lower-cased and values lose their leading spaces. A repeated header keeps
      // its last value.
      std::transform(name.begin(), name.end(), name.begin(), ::tolower);
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      request.headers[name] = value;
    }
    at = next + 2;
  }
  // Without a Content-Length the body is only what arrived together with the headers.
  size_t length = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
  request.body = rest;
  // Reads exactly the missing remainder of the body. A short read makes the whole request count as
  // failed.
  if (request.body.size() < length) {
    std::string more(length - request.body.size(), '\0');
    asio::read(socket, asio::buffer(more), ec);
    if (ec) return false;
    request.body += more;
  }
  return true;
}

}  // namespace

void TestServer::serve(std::shared_ptr<tcp::socket> socket) {
  Request request;
  if (!read_request(*socket, request)) return;
  {
    std::lock_guard guard(lock_);
    // The request is recorded before the handler runs, so wait_for_requests wakes even if the
    // handler blocks.
    requests_.push_back(request);
  }
  arrived_.notify_all();
  Answer answer = handler_(request);
  boost::system::error_code ignored;
  switch (answer.kind) {
    case Answer::Kind::respond: {
      std::string extra;
      for (const auto& [name, value] : answer.headers) extra += "\r\n" + name + ": " + value;
      std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason +
                         "\r\nContent-Type: " + answer.content_type + extra +
                         "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                         "\r\nConnection: close\r\n\r\n" + answer.body;
      asio::write(*socket, asio::buffer(text), ignored);
      // Shutting the sending side marks the end of the response after the body.
      socket->shutdown(tcp::socket::shutdown_send, ignored);
      break;
    }
    case Answer::Kind::never: {
      // Holds the connection open until the client gives up or the server stops.
      char byte;
      socket->read_some(asio::buffer(&byte, 1), ignored);
      break;
    }
    case Answer::Kind::close:
      socket->shutdown(tcp::socket::shutdown_both, ignored);
      break;
    case Answer::Kind::reset:
      // A linger of zero makes the close below send a reset instead of a normal shutdown.
      socket->set_option(asio::socket_base::linger(true, 0), ignored);
      break;
  }
  // Closing under the lock keeps this from overlapping the destructor's shutdown loop over the
  // same sockets.
  std::lock_guard guard(lock_);
  socket->close(ignored);
}

std::vector<Request> TestServer::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

size_t TestServer::request_count() const {
  std::lock_guard guard(lock_);
  return requests_.size();
}

bool TestServer::wait_for_requests(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock guard(lock_);
  // Returns false if fewer than count requests have arrived when the limit runs out.
  return arrived_.wait_for(guard, limit, [&] { return requests_.size() >= count; });
}

}  // namespace tarn::testing
