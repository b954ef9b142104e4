/*
 * Compares addresses against the configured Outline server using libcurl's URL parser. parts_of
 * normalises an http(s) address into scheme, host, port and path, which outline_method_of compares
 * to find the API method an address calls. The remaining functions are built on that method name
 * or on parts_of.
 */
#include "outline_addresses.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace tarn {
namespace {

// One deleter for both the URL handle and the strings libcurl allocates for its parts.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct Parts {
  std::string scheme, host, port, path;
};

// Any part libcurl fails to return, or lacks, comes back as an empty string.
std::string part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK || raw == nullptr) return {};
  std::unique_ptr<char, UrlDeleter> text(raw);
  return std::string(text.get());
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// An absolute http(s) address split into the parts compared here; the port filled in from the
// scheme and the path with its dot segments removed, so "/api/../x" cannot pass for "/api/".
std::optional<Parts> parts_of(const std::string& address) {
  UrlHandle url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  Parts parts{lower(part(url.get(), CURLUPART_SCHEME)), lower(part(url.get(), CURLUPART_HOST)),
              part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT), part(url.get(), CURLUPART_PATH)};
  if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
  return parts;
}

}  // namespace

bool is_web_address(const std::string& url) { return parts_of(url).has_value(); }

std::optional<std::string> outline_method_of(const std::string& outline_url, const std::string& url) {
  auto server = parts_of(outline_url);
  auto target = parts_of(url);
  if (!server || !target) return std::nullopt;
  if (server->scheme != target->scheme || server->host != target->host ||
      server->port != target->port) {
    return std::nullopt;
  }
  std::string base = server->path;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const std::string prefix = base + "/api/";
  if (!target->path.starts_with(prefix)) return std::nullopt;
  std::string method = target->path.substr(prefix.size());
  if (method.empty() || method.find('/') != std::string::npos) return std::nullopt;
  return method;
}

bool upload_needs_token(const std::string& outline_url, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& form) {
  // True only for files.create when the form carries no non-empty "sig" field.
  if (outline_method_of(outline_url, url) != "files.create") return false;
  return std::none_of(form.begin(), form.end(),
                      [](const auto& field) { return field.first == "sig" && !field.second.empty(); });
}

bool is_outline_attachment(const std::string& outline_url, const std::string& url) {
  auto method = outline_method_of(outline_url, url);
  return method == "attachments.redirect" || method == "files.get";
}

std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
  UrlHandle url(curl_url());
  // Setting the location on a handle that already holds the base resolves a relative location
  // against that base.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string resolved = part(url.get(), CURLUPART_URL);
  // A location resolving to anything but http or https is rejected.
  if (!is_web_address(resolved)) return std::nullopt;
  return resolved;
}

}  // namespace tarn
