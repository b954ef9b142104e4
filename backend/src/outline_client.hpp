// Calls to Outline's API with the caller's own access token. libcurl does the HTTP (and TLS) on a
// small pool of worker threads; each answer is handed back on the network thread's executor.
#pragma once

#include <nlohmann/json.hpp>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace backend {

using Json = nlohmann::json;

struct OutlineAnswer {
  int status = 0;     // 0 when no answer arrived
  Json body;          // null when the body is empty or not JSON
  std::string failure;  // libcurl's description when no answer arrived
};

class OutlineClient {
 public:
  OutlineClient(boost::asio::any_io_executor home, std::string outline_url, std::size_t threads = 8);
  ~OutlineClient();

  // POST <outline_url>/api/<method> with `body` and the bearer token.
  void call(const std::string& method, const std::string& token, const Json& body,
            std::function<void(OutlineAnswer)> done);
  void stop();

 private:
  boost::asio::any_io_executor home_;
  std::string outline_url_;
  boost::asio::thread_pool pool_;
};

}  // namespace backend
