/*
 * Runs one io_context per network thread, each with its own LiveHub and heartbeat timer, and
 * reaches them only by posting tasks to them. adopt moves a connection's descriptor into the next
 * thread's io_context. deliver posts a copy of the nudge to every hub. drop_all and size post a
 * task to each thread and block on a promise until that thread has run it, so they need the
 * threads running.
 */
#include "live_threads.hpp"

#include "live_session.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <future>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace backend {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;

// The hub is declared before the io_context: destroying the io_context ends the sessions it still
// holds, and they leave the hub as they go.
struct LiveThreads::Thread {
  Thread(std::chrono::milliseconds heartbeat, bool verbose) : hub(heartbeat, verbose), io(1), timer(io) {}

  void beat() {
    timer.expires_after(hub.period());
    timer.async_wait([this](boost::system::error_code ec) {
      // beat rearms itself once per period; an error from the wait ends the chain.
      if (ec) return;
      hub.heartbeat();
      beat();
    });
  }

  LiveHub hub;
  net::io_context io;
  net::steady_timer timer;
  // Keeps run() going while no socket is open.
  net::executor_work_guard<net::io_context::executor_type> work{io.get_executor()};
  std::thread runner;
};

LiveThreads::LiveThreads(std::size_t count, std::chrono::milliseconds heartbeat, bool verbose) : period_(heartbeat) {
  // There is at least one thread even when count is 0, so the modulo in adopt never divides by
  // zero.
  for (std::size_t i = 0; i < std::max<std::size_t>(count, 1); ++i) {
    threads_.push_back(std::make_unique<Thread>(heartbeat, verbose));
  }
}

LiveThreads::~LiveThreads() { stop(); }

void LiveThreads::start() {
  // exchange returns the previous value, so a second start does nothing, and stop does work only
  // after a start.
  if (running_.exchange(true)) return;
  for (auto& thread : threads_) {
    thread->beat();
    thread->runner = std::thread([io = &thread->io] { io->run(); });
  }
}

void LiveThreads::stop() {
  if (!running_.exchange(false)) return;
  // Sockets are closed while the threads still run, before their io_contexts are stopped.
  drop_all();
  for (auto& thread : threads_) thread->io.stop();
  for (auto& thread : threads_) {
    if (thread->runner.joinable()) thread->runner.join();
  }
}

void LiveThreads::adopt(tcp::socket socket, Holder holder, http::request<http::empty_body> upgrade) {
  // Round robin: with 4 threads, the fifth adopted socket goes to thread 0.
  Thread& thread = *threads_[next_++ % threads_.size()];
  boost::system::error_code ec;
  const tcp protocol = socket.local_endpoint(ec).protocol();
  if (ec) return;
  // The connection moves to the chosen thread's io_context.
  const tcp::socket::native_handle_type handle = socket.release(ec);
  if (ec) return;
  net::post(thread.io, [&thread, protocol, handle, holder = std::move(holder), upgrade = std::move(upgrade)]() mutable {
    boost::system::error_code adopt_ec;
    tcp::socket moved(thread.io);
    moved.assign(protocol, handle, adopt_ec);
    if (adopt_ec) {
      ::close(handle);
      return;
    }
    // Once run starts the handshake, the session is held only by its pending operations.
    std::make_shared<LiveSession>(std::move(moved), thread.hub, std::move(holder))->run(std::move(upgrade));
  });
}

void LiveThreads::deliver(const Nudge& nudge) {
  // Each task holds its own copy of the nudge.
  for (auto& thread : threads_) net::post(thread->io, [hub = &thread->hub, nudge] { hub->deliver(nudge); });
}

void LiveThreads::drop_all() {
  // Waits until every thread has closed its sockets, so that stopping right after leaves none open.
  for (auto& thread : threads_) {
    std::promise<void> done;
    // Captures by reference; the wait below keeps done and thread alive until the task has run.
    net::post(thread->io, [&] {
      thread->hub.drop_all();
      done.set_value();
    });
    // Threads are handled one after another, so the total wait is the sum of theirs.
    done.get_future().wait();
  }
}

std::size_t LiveThreads::size() {
  std::size_t total = 0;
  // Stopped threads would never run the posted task, so a stopped set counts as 0.
  if (!running_) return total;
  for (auto& thread : threads_) {
    std::promise<std::size_t> count;
    net::post(thread->io, [&] { count.set_value(thread->hub.size()); });
    total += count.get_future().get();
  }
  return total;
}

}  // namespace backend
