/*
 * Runs an endless accept loop. run starts one async_accept, and each completion hands the socket
 * to the callback and starts the next accept. The handler of every pending operation holds a
 * shared_ptr to the listener, so the listener must be owned by a shared_ptr before run is called.
 * stop closes the acceptor, so the pending accept ends with operation_aborted and the loop is not
 * re-armed.
 */
#include "tcp_listener.hpp"

namespace common {

namespace net = boost::asio;
using tcp = net::ip::tcp;

TcpListener::TcpListener(net::io_context& io, tcp::acceptor acceptor, OnSocket on_socket)
    : io_(io), acceptor_(std::move(acceptor)), on_socket_(std::move(on_socket)) {}

void TcpListener::run() { do_accept(); }

void TcpListener::stop() {
  boost::system::error_code ignored;
  acceptor_.close(ignored);
}

void TcpListener::do_accept() {
  acceptor_.async_accept(io_, [self = shared_from_this()](boost::system::error_code ec, tcp::socket socket) {
    self->on_accept(ec, std::move(socket));
  });
}

void TcpListener::on_accept(boost::system::error_code ec, tcp::socket socket) {
  // Returning without a new accept drops the last handler's reference, which can release the
  // listener.
  if (ec == net::error::operation_aborted) return;
  if (!ec) {
    on_socket_(std::move(socket));
  } else if (ec == net::error::no_descriptors) {
    // Out of file descriptors: wait a moment rather than spin on the failing accept.
    pause_.emplace(io_, std::chrono::milliseconds(100));
    // The timer is re-emplaced on each shortage, and the next accept starts only after it fires.
    return pause_->async_wait([self = shared_from_this()](boost::system::error_code) { self->do_accept(); });
  }
  // Other accept errors are ignored and the accept is retried at once.
  do_accept();
}

}  // namespace common
