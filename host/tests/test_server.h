// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for host tests: each connection runs on
// its own thread, every request is recorded, and the handler decides the answer, including
// answering never, closing without an answer, or resetting the connection.
#pragma once

#include <boost/asio.hpp>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarn::testing {

struct Request {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct Answer {
  enum class Kind { respond, never, close, reset } kind = Kind::respond;
  int status = 200;
  std::string reason = "OK";
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further header lines

  static Answer json(int status, std::string body, std::string reason = "");
  static Answer text(int status, std::string content_type, std::string body);
  static Answer of(Kind kind) {
    Answer answer;
    answer.kind = kind;
    return answer;
  }
  static Answer never() { return of(Kind::never); }
  static Answer close() { return of(Kind::close); }
  static Answer reset() { return of(Kind::reset); }
};

using Handler = std::function<Answer(const Request&)>;

class TestServer {
 public:
  explicit TestServer(Handler handler);
  ~TestServer();

  unsigned short port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  std::vector<Request> requests() const;
  size_t request_count() const;
  // Waits until at least `count` requests have arrived; false after the time limit.
  bool wait_for_requests(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  void accept_loop();
  void serve(std::shared_ptr<boost::asio::ip::tcp::socket> socket);

  Handler handler_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread accept_thread_;
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<Request> requests_;
  std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> sockets_;
  std::vector<std::thread> connections_;
  bool stopping_ = false;
};

}  // namespace tarn::testing
