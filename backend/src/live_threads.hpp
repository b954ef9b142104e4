// The live sockets' network threads: each runs its own io_context with its own LiveHub and
// heartbeat, and new sockets are dealt to them in turn, so a change message to thousands of
// sockets is written by every core at once. A thread's sockets are touched by that thread only.
#pragma once

#include "live_hub.hpp"
#include "shared_state.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace backend {

class LiveThreads {
 public:
  LiveThreads(std::size_t count, std::chrono::milliseconds heartbeat, bool verbose);
  ~LiveThreads();
  LiveThreads(const LiveThreads&) = delete;
  LiveThreads& operator=(const LiveThreads&) = delete;

  void start();
  // Closes every socket, then ends the threads.
  void stop();

  // Takes over a connection whose upgrade request carried an accepted ticket.
  void adopt(boost::asio::ip::tcp::socket socket, Holder holder,
             boost::beast::http::request<boost::beast::http::empty_body> upgrade);
  // "ch" to the sockets of the nudge's audience, on every thread.
  void deliver(const Nudge& nudge);
  // Closes every socket; waits until each thread has done so. Only while the threads run.
  void drop_all();
  // The number of open sockets (asks each thread and waits for the answers).
  std::size_t size();

  std::chrono::milliseconds period() const { return period_; }

 private:
  struct Thread;
  std::chrono::milliseconds period_;
  std::vector<std::unique_ptr<Thread>> threads_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> running_{false};
};

}  // namespace backend
