// One HTTP request per call over libcurl (a new easy handle each time). A dead server or a
// stalled connection ends in libcurl's own description of the failure, never in a hang.
#pragma once

#include <chrono>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "result.h"

namespace tarn {

struct HttpLimits {
  // Time allowed for resolving the name and opening the connection (TCP and TLS).
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
  // A transfer slower than one byte per second for this long is abandoned.
  std::chrono::seconds low_speed_time = std::chrono::seconds(30);
};

// A file on disk sent as the last part of a multipart form; libcurl reads it as it goes.
struct FormFile {
  std::string field = "file";
  std::string filename;  // as written in the part's Content-Disposition
  std::string content_type;
  std::string path;
};

// A multipart/form-data body: the fields in their order, then the file.
struct MultipartForm {
  std::vector<std::pair<std::string, std::string>> fields;
  FormFile file;
};

struct HttpRequest {
  enum class Method { get, post, put } method = Method::post;
  std::string url;
  std::optional<std::string> content_type;
  std::optional<std::string> bearer_token;
  std::vector<std::pair<std::string, std::string>> headers;  // further header lines
  std::string body;  // sent with POST when there is no form
  std::optional<MultipartForm> form;  // POST: sent instead of `body`
  std::optional<std::string> body_file;  // PUT: the file streamed as the body
};

struct HttpResponse {
  long status = 0;
  std::string reason;  // the reason phrase of the status, e.g. "Bad Request"
  std::string body;
  std::string content_type;  // the Content-Type header, when there is one
  std::string location;      // the Location header of a redirect, when there is one
};

// libcurl must be initialised once per process before threads start (curl_global_init).
void init_http();

// Sends the request; the error text is libcurl's description, passed on unchanged.
Result<HttpResponse> send_http(const HttpRequest& request, const HttpLimits& limits);

// The standard reason phrase of a status code; empty for an unknown code.
std::string standard_reason_phrase(long status);

}  // namespace tarn
