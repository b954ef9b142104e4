// Accepts connections one after another and hands each socket on; kept alive by its own
// pending accept, as in Beast's examples.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace common {

class TcpListener : public std::enable_shared_from_this<TcpListener> {
 public:
  using OnSocket = std::function<void(boost::asio::ip::tcp::socket)>;

  TcpListener(boost::asio::io_context& io, boost::asio::ip::tcp::acceptor acceptor, OnSocket on_socket);
  void run();
  void stop();

 private:
  void do_accept();
  void on_accept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);

  boost::asio::io_context& io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  OnSocket on_socket_;
  std::optional<boost::asio::steady_timer> pause_;
};

}  // namespace common
