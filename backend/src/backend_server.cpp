/*
 * Builds and owns the running backend. Impl holds the options, the live-socket threads, one
 * io_context, the shared state (in-process, or Redis when a URL is given), the OutlineClient, the
 * caller cache and the Services bundle each HttpSession gets. Its constructor binds the port,
 * routes state nudges to the live threads, then starts the state, the listener and the live
 * threads. run() drives the io_context on the calling thread and start() on a new one. Teardown
 * stops and joins the io thread first, then the live threads, the state and the client.
 */
#include "backend_server.hpp"

#include "callers.hpp"
#include "http_session.hpp"
#include "live_threads.hpp"
#include "memory_state.hpp"
#include "outline_client.hpp"
#include "redis_state.hpp"
#include "services.hpp"

#include "listening_socket.hpp"
#include "tcp_listener.hpp"

#include <boost/asio.hpp>

#include <future>
#include <iostream>
#include <thread>

namespace backend {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::unique_ptr<SharedState> make_state(const Options& options, net::any_io_executor executor) {
  // Without a Redis URL the state is kept in this process.
  if (!options.redis_url) return std::make_unique<MemoryState>(std::move(executor));
  const auto address = parse_redis_url(*options.redis_url);
  // The URL appears redacted in the error.
  if (!address) throw std::runtime_error("--redis-url " + redacted_redis_url(*options.redis_url) + " is not a Redis URL");
  return std::make_unique<RedisState>(std::move(executor), *address, options.verbose);
}

std::int64_t wall_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Declaration order matters: everything with threads or I/O objects goes before the io_context
// does, and the live threads stop before the parts they call back into.
struct Backend::Impl {
  explicit Impl(Options opts)
      : options(std::move(opts)),
        live(options.live_threads, options.heartbeat, options.verbose),
        io(1),
        state(make_state(options, io.get_executor())),
        outline(io.get_executor(), options.outline_url),
        callers(outline, *state, options.caller_lifetime),
        services{options, outline, callers, *state, live, wall_clock_ms} {
    tcp::acceptor acceptor = common::listen_on(io, options.host, options.port);
    // Records the port actually bound, which is what port() and url() report.
    port = acceptor.local_endpoint().port();
    // Nudges from the shared state, from this or another process through Redis, go on to the live
    // threads.
    state->on_nudge([this](const Nudge& nudge) { live.deliver(nudge); });
    state->start();
    // Each accepted socket gets a new HttpSession, kept alive by the shared_ptrs its pending
    // operations hold.
    listener = std::make_shared<common::TcpListener>(io, std::move(acceptor), [this](tcp::socket socket) {
      std::make_shared<HttpSession>(std::move(socket), services)->run();
    });
    listener->run();
    live.start();
  }

  ~Impl() {
    // Joins the io thread first so no handler is running while the live threads, state and client
    // are stopped.
    stop();
    live.stop();
    state->stop();
    outline.stop();
  }

  void stop() {
    io.stop();
    if (thread.joinable()) thread.join();
  }

  Options options;
  LiveThreads live;
  net::io_context io;
  std::unique_ptr<SharedState> state;
  OutlineClient outline;
  Callers callers;
  Services services;
  std::shared_ptr<common::TcpListener> listener;
  std::optional<net::signal_set> signals;
  int port = 0;
  std::thread thread;
};

Backend::Backend(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Backend::~Backend() = default;

int Backend::port() const { return impl_->port; }

std::string Backend::url() const { return local_url(impl_->options.host, impl_->port); }

const Options& Backend::options() const { return impl_->options; }

bool Backend::wait_until_listening(std::chrono::milliseconds limit) {
  // Only the Redis state has a listening phase; with the in-process state this returns true at
  // once.
  auto* redis = dynamic_cast<RedisState*>(impl_->state.get());
  return !redis || redis->wait_until_listening(limit);
}

void Backend::stop_on_signals() {
  // The handler runs on the io thread. It stops accepting and the live threads before stopping io,
  // so run() returns after the live sockets are closed.
  impl_->signals.emplace(impl_->io, SIGINT, SIGTERM);
  impl_->signals->async_wait([this](beast::error_code, int) {
    // The live sockets close here, before run() returns; their threads end with the backend.
    impl_->listener->stop();
    impl_->live.stop();
    impl_->io.stop();
  });
}

void Backend::run() { impl_->io.run(); }

void Backend::start() {
  // stop() joins this thread through Impl::stop.
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

void Backend::stop() {
  // Does nothing if impl_ is null.
  if (impl_) impl_->stop();
}

std::size_t Backend::live_sockets() { return impl_->live.size(); }

}  // namespace backend
