/*
 * Turns a host and port from the command line into an open, bound, listening TCP acceptor, or a
 * runtime_error whose text names the host and port.
 */
#include "listening_socket.hpp"

#include <stdexcept>

namespace common {

namespace net = boost::asio;
using tcp = net::ip::tcp;

tcp::acceptor listen_on(net::io_context& io, const std::string& host, int port) {
  boost::system::error_code ec;
  // Only numeric addresses parse, so "localhost" is mapped by hand and any other host name is
  // rejected as not an IP address.
  const auto address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
  if (ec) throw std::runtime_error("--host " + host + " is not an IP address");
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  tcp::acceptor acceptor(io);
  acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the ones before it succeeded, so `ec` holds the first failure and it is
  // reported once below.
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
  return acceptor;
}

}  // namespace common
