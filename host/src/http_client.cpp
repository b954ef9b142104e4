/*
 * Sends one HTTP request through libcurl's easy interface and returns status, body, reason phrase,
 * content type and location. The request becomes a header list and one of four body modes:
 * multipart form, PUT of a file, raw POST body, or GET. The handle, lists, form and file are held
 * by unique_ptrs with CurlDeleter, so they are freed on every return path. Header lines go through
 * read_header_line into WireHeaders, which keeps only the last response's values.
 */
#include "http_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

namespace tarn {
namespace {

// libcurl treats a return shorter than size * count as an error and aborts the transfer, so the
// full length is reported as consumed.
size_t append_body(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct WireHeaders {
  std::string reason;
  std::string content_type;
  std::string location;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text;
}

// The value of `line` when it is the header `name` (compared without letter case).
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  // The line must be longer than the name and have ':' right after it. That guard also keeps the
  // index in range. Only the line is lowercased, so `name` must be given in lower case:
  // "Content-Type: text/html\r\n" yields "text/html".
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return std::nullopt;
  }
  return trimmed(line.substr(name.size() + 1));
}

// Keeps the reason phrase and the headers of the last answer (a redirect or a 100 Continue
// comes first).
size_t read_header_line(char* data, size_t size, size_t count, void* target) {
  std::string_view line(data, size * count);
  auto* wire = static_cast<WireHeaders*>(target);
  if (auto type = header_value(line, "content-type")) wire->content_type = *type;
  if (auto location = header_value(line, "location")) wire->location = *location;
  // A status line starts a new response, so values from an earlier redirect or 100 Continue are
  // wiped. The two header tests above never match a status line, so resetting after them loses
  // nothing.
  if (line.starts_with("HTTP/")) {
    *wire = WireHeaders{};
    auto* reason = &wire->reason;
    size_t code_start = line.find(' ');
    size_t phrase_start =
        code_start == std::string_view::npos ? code_start : line.find(' ', code_start + 1);
    // "HTTP/1.1 404 Not Found\r\n" gives "Not Found". A status line without a second space leaves
    // the reason empty.
    if (phrase_start != std::string_view::npos) {
      std::string_view phrase = line.substr(phrase_start + 1);
      while (!phrase.empty() && (phrase.back() == '\r' || phrase.back() == '\n')) {
        phrase.remove_suffix(1);
      }
      reason->assign(phrase);
    }
  }
  return size * count;
}

// One deleter with an overload per libcurl or C type, so every unique_ptr in this file releases
// its resource with the matching free function.
struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
  void operator()(FILE* file) const { std::fclose(file); }
};

// The form as libcurl's MIME structure; the file part is read from disk while it is sent.
Result<std::unique_ptr<curl_mime, CurlDeleter>> build_form(CURL* curl, const MultipartForm& form) {
  std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(curl));
  for (const auto& [name, value] : form.fields) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, value.data(), value.size());
  }
  curl_mimepart* file = curl_mime_addpart(mime.get());
  curl_mime_name(file, form.file.field.c_str());
  // When the file part cannot be set up, the partly built MIME structure is freed by its
  // unique_ptr as the error returns.
  if (curl_mime_filedata(file, form.file.path.c_str()) != CURLE_OK) {
    return error("Impossibile leggere il file scelto.");
  }
  curl_mime_filename(file, form.file.filename.c_str());
  if (!form.file.content_type.empty()) curl_mime_type(file, form.file.content_type.c_str());
  return mime;
}

}  // namespace

// libcurl's global setup; it is meant to run once at start, before send_http is used on any
// thread.
void init_http() { curl_global_init(CURL_GLOBAL_DEFAULT); }

Result<HttpResponse> send_http(const HttpRequest& request, const HttpLimits& limits) {
  std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
  if (!handle) return error("curl_easy_init failed");
  CURL* curl = handle.get();

  std::unique_ptr<curl_slist, CurlDeleter> headers;
  auto add_header = [&](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  // The host never enables libcurl's verbose output, so this header is never written anywhere.
  if (request.bearer_token) add_header("Authorization: Bearer " + *request.bearer_token);
  if (request.content_type) add_header("Content-Type: " + *request.content_type);
  for (const auto& [name, value] : request.headers) add_header(name + ": " + value);
  // Without this libcurl waits for "100 Continue" before sending larger bodies.
  add_header("Expect:");

  HttpResponse response;
  WireHeaders wire;
  std::unique_ptr<curl_mime, CurlDeleter> mime;
  std::unique_ptr<FILE, CurlDeleter> upload;
  // libcurl writes its detailed message here on failure; zero-filling it lets an empty buffer be
  // detected, in which case curl_easy_strerror's generic text is used.
  char error_buffer[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Stops libcurl from using signals for its timeouts, which matters when requests run on several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  // The bearer token must never follow a redirect to another address.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  // Together with LOW_SPEED_TIME, this aborts a transfer that averages under one byte per second
  // for that many seconds (libcurl reads the count as seconds), so a stalled connection fails
  // instead of hanging.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  // An empty string offers every encoding libcurl supports, and libcurl decompresses the body
  // before append_body receives it.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Tarn/1.0.0");
  // The branches are tried in order. A form counts only for POST, and a PUT without a readable
  // body_file fails before anything is sent.
  if (request.method == HttpRequest::Method::post && request.form) {
    auto form = build_form(curl, *request.form);
    if (!form) return error(form.error());
    mime = std::move(form).value();
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
  } else if (request.method == HttpRequest::Method::put) {
    if (request.body_file) upload.reset(std::fopen(request.body_file->c_str(), "rb"));
    if (!upload) return error("Impossibile leggere il file scelto.");
    // The size is found by seeking to the end and rewinding, so libcurl can send a Content-Length;
    // READDATA with a FILE* uses libcurl's default fread reader.
    std::fseek(upload.get(), 0, SEEK_END);
    curl_off_t size = static_cast<curl_off_t>(std::ftell(upload.get()));
    std::rewind(upload.get());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, upload.get());
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, size);
  } else if (request.method == HttpRequest::Method::post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS, so request.body must stay alive until curl_easy_perform
    // returns; it does, since the request is borrowed for the whole call.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, read_header_line);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &wire);

  CURLcode code = curl_easy_perform(curl);
  if (code != CURLE_OK) {
    return error(error_buffer[0] != '\0' ? std::string(error_buffer) : curl_easy_strerror(code));
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  // The standard phrase for the code is preferred; the server's own wording is used only for codes
  // the table does not list.
  response.reason = standard_reason_phrase(response.status);
  if (response.reason.empty()) response.reason = wire.reason;
  response.content_type = wire.content_type;
  response.location = wire.location;
  return response;
}

// Returns the usual reason phrase for common status codes and an empty string for any other code,
// which makes send_http fall back to the server's phrase.
std::string standard_reason_phrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

}  // namespace tarn
