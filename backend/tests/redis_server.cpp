/*
 * Starts a throwaway redis-server child on a free loopback port, waits until it answers PING, and
 * ends and reaps it on stop or on destruction. The constructor polls for readiness and also
 * notices a child that exits early. Clearing pid_ to -1 after reaping makes any later stop a
 * no-op.
 */
#include "redis_server.hpp"

#include <boost/asio.hpp>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace backend::testing {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Binding to port 0 makes the OS choose the port. The acceptor closes on return, so the port is
// only known free at that moment.
int free_port() {
  net::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

namespace {

// Sends an inline PING and accepts only a reply beginning with +PONG. A refused connection or a
// failed read counts as not ready yet.
bool answers(int port) {
  net::io_context io;
  tcp::socket socket(io);
  boost::system::error_code ec;
  socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)), ec);
  if (ec) return false;
  net::write(socket, net::buffer(std::string("PING\r\n")), ec);
  char reply[16] = {};
  const std::size_t n = socket.read_some(net::buffer(reply), ec);
  return !ec && std::string(reply, n).rfind("+PONG", 0) == 0;
}

}  // namespace

RedisServer::RedisServer() : port_(free_port()) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const std::string port = std::to_string(port_);
    execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
           "--appendonly", "no", "--loglevel", "warning", static_cast<char*>(nullptr));
    _exit(127);
  }
  // There are 100 tries 50 ms apart, which makes up the 5 s named in the error below.
  for (int i = 0; i < 100; ++i) {
    if (answers(port_)) return;
    int status = 0;
    // WNOHANG reaps a child that has already exited (for example through _exit(127) when exec
    // fails) without blocking. pid_ is cleared so stop never signals a reaped process.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("redis-server did not start (is it installed? scripts/setup.sh installs it)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop();
  throw std::runtime_error("redis-server did not answer within 5 s");
}

RedisServer::~RedisServer() { stop(); }

void RedisServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace backend::testing
