// The listening socket of a server.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <string>

namespace common {

// A TCP acceptor listening on `host` (an IP address, or "localhost" for 127.0.0.1) and `port`
// (0 for a free one); throws std::runtime_error with a text for a person.
boost::asio::ip::tcp::acceptor listen_on(boost::asio::io_context& io, const std::string& host, int port);

}  // namespace common
