/*
 * Sends JSON POSTs to Outline's API with libcurl on a thread pool and hands each answer back on
 * the home executor. call builds the URL from the base URL and the method name. post blocks a pool
 * thread for the whole transfer. The answer, with status 0 and a failure text when no HTTP answer
 * came, is posted to done on home_.
 */
#include "outline_client.hpp"

#include <boost/asio/post.hpp>
#include <curl/curl.h>

#include <memory>

namespace backend {

namespace net = boost::asio;

namespace {

constexpr long kConnectTimeoutMs = 10'000;
constexpr long kTotalTimeoutMs = 30'000;
constexpr std::size_t kAnswerLimit = 16 * 1024 * 1024;

struct Received {
  std::string body;
  bool too_large = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto* received = static_cast<Received*>(target);
  // Past 16 MiB, returning fewer bytes than given makes libcurl end the transfer with a write
  // error; too_large lets post name the reason.
  if (received->body.size() + size * count > kAnswerLimit) {
    received->too_large = true;
    return 0;  // ends the transfer
  }
  received->body.append(data, size * count);
  return size * count;
}

// One handle per worker thread, reset for each call, so connections to Outline are kept open.
CURL* thread_handle() {
  thread_local std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  curl_easy_reset(handle.get());
  return handle.get();
}

OutlineAnswer post(const std::string& url, const std::string& token, const std::string& body) {
  OutlineAnswer answer;
  CURL* curl = thread_handle();
  if (!curl) {
    answer.failure = "libcurl could not start";
    return answer;
  }
  Received received;
  // libcurl writes a detailed failure text here, which post prefers to the generic one for the
  // code.
  char error[CURL_ERROR_SIZE] = {};
  const std::string authorization = "Authorization: Bearer " + token;
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  headers = curl_slist_append(headers, authorization.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy POSTFIELDS; the data is the caller's string, which outlives
  // curl_easy_perform.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  // Keeps libcurl from using signals for timeouts, which several threads doing transfers need.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Only http and https transfers are allowed.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  if (code != CURLE_OK) {
    // Failure text, in order: the size limit, then libcurl's detailed buffer, then the generic
    // text for the code.
    answer.failure = received.too_large ? "Outline's answer is too large" : (*error ? error : curl_easy_strerror(code));
    return answer;
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  answer.status = static_cast<int>(status);
  // Parses without exceptions. A body that is not JSON, such as an HTML error page, becomes null,
  // and the status is still reported.
  answer.body = Json::parse(received.body, nullptr, false);
  if (answer.body.is_discarded()) answer.body = nullptr;
  return answer;
}

}  // namespace

OutlineClient::OutlineClient(net::any_io_executor home, std::string outline_url, std::size_t threads)
    : home_(std::move(home)), outline_url_(std::move(outline_url)), pool_(threads) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

OutlineClient::~OutlineClient() { stop(); }

void OutlineClient::stop() {
  pool_.stop();
  // join waits for transfers already running, each bounded by the 30 s total timeout.
  pool_.join();
}

void OutlineClient::call(const std::string& method, const std::string& token, const Json& body,
                         std::function<void(OutlineAnswer)> done) {
  // The URL, token and serialized body are copied into the task, so the caller's arguments need
  // not outlive the call.
  net::post(pool_, [this, url = outline_url_ + "/api/" + method, token, text = body.dump(), done = std::move(done)] {
    OutlineAnswer answer = post(url, token, text);
    // done always runs on home_, never on a pool thread.
    net::post(home_, [done, answer = std::move(answer)]() mutable { done(std::move(answer)); });
  });
}

}  // namespace backend
