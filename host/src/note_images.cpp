#include "note_images.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "forwarding.h"
#include "outline_addresses.h"
#include "pkce.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// An attachment redirects once to its signed file; a few more hops are tolerated, not a loop.
constexpr int max_redirects = 3;

bool is_redirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

bool is_image(const std::string& content_type) { return content_type.starts_with("image/"); }

// The device's copy of `url`: its bytes and, beside them, their type. The name is a digest of
// the address, so no address can name a path.
fs::path kept_path(const Host& host, const std::string& url) {
  return fs::path(host.image_cache_dir) / challenge_for(url);
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Written beside and renamed into place, so a reader never sees half an image.
void keep(const Host& host, const std::string& url, const NoteImage& image) {
  if (host.image_cache_dir.empty()) return;
  std::error_code failure;
  fs::create_directories(host.image_cache_dir, failure);
  fs::path target = kept_path(host, url);
  fs::path partial = target;
  partial += ".part";
  fs::path type = target;
  type += ".type";
  if (!write_file(partial, image.bytes) || !write_file(type, image.content_type)) return;
  fs::rename(partial, target, failure);
}

std::optional<NoteImage> kept(const Host& host, const std::string& url) {
  if (host.image_cache_dir.empty()) return std::nullopt;
  fs::path target = kept_path(host, url);
  fs::path type_path = target;
  type_path += ".type";
  auto bytes = read_file(target);
  auto type = read_file(type_path);
  if (!bytes || !type || !is_image(*type)) return std::nullopt;
  return NoteImage{*type, std::move(*bytes)};
}

HttpRequest get(const std::string& url) {
  HttpRequest request;
  request.method = HttpRequest::Method::get;
  request.url = url;
  return request;
}

// The answer at `url` with the token, then its redirects without it.
Result<HttpResponse> fetch(Host& host, const std::string& url) {
  auto answer = send_with_token(host, [&](const std::string& access_token) {
    HttpRequest request = get(url);
    request.bearer_token = access_token;
    return send_http(request, host.settings.http);
  });
  std::string at = url;
  for (int hop = 0; answer && is_redirect(answer->status) && hop < max_redirects; ++hop) {
    auto next = resolve_location(at, answer->location);
    if (!next) return error("Indirizzo dell'immagine non valido.");
    at = *next;
    answer = send_http(get(at), host.settings.http);
  }
  return answer;
}

}  // namespace

Result<NoteImage> fetch_note_image(Host& host, const std::string& url) {
  if (!is_outline_attachment(host.state.config.outline_url, url)) {
    return error("Indirizzo dell'immagine non ammesso.");
  }
  auto answer = fetch(host, url);
  if (answer && answer->status == 200 && is_image(answer->content_type)) {
    NoteImage image{answer->content_type, std::move(answer.value().body)};
    keep(host, url, image);
    return image;
  }
  bool unreachable = !answer || answer->status >= 500;
  if (unreachable) {
    if (auto copy = kept(host, url)) return *copy;
  }
  if (!answer) return error(answer.error());
  return error("Immagine non disponibile (HTTP " + std::to_string(answer->status) + ").");
}

}  // namespace tarn
