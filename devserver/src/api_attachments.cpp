// Attachments with local storage: attachments.create hands out a signed upload (a form for
// files.create, or in put mode one PUT to files.put), attachments.redirect sends a reader to
// a short-lived signed files.get address. The bytes live in the store.
#include "api_error.hpp"
#include "api_router.hpp"
#include "app.hpp"
#include "crypto.hpp"
#include "form_data.hpp"

#include <charconv>
#include <cstdio>
#include <limits>

namespace devserver {

namespace {

// The grant's expiry is the app clock's now plus this span, signed into the grant.
constexpr std::int64_t kUploadGrantMs = 3600 * 1000;   // an upload form stays valid for an hour
constexpr std::int64_t kDownloadGrantMs = 300 * 1000;  // a redirect target for five minutes

// A size as Outline's server writes it in messages: binary units, at most two decimals, no
// trailing zeros ("976.56 KB").
std::string human_size(std::int64_t bytes) {
  // Below 1024 the size is exact: 512 gives "512 Bytes".
  if (bytes < 1024) return std::to_string(bytes) + " Bytes";
  static constexpr const char* units[] = {"Bytes", "KB", "MB", "GB", "TB", "PB", "EB"};
  int exponent = 0;
  double value = static_cast<double>(bytes);
  // Divides by 1024 up to the EB unit. 1,000,000 gives 976.5625, shown as "976.56 KB"; 1,048,576
  // gives "1.00", trimmed to "1 MB".
  while (value >= 1024 && exponent < 6) {
    value /= 1024;
    ++exponent;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string shown = text;
  while (shown.back() == '0') shown.pop_back();
  if (shown.back() == '.') shown.pop_back();
  return shown + " " + units[exponent];
}

// Private attachments belong to the workspace: any member of the team may follow the redirect.
bool team_may_read(ApiCall& call, const Attachment& a) {
  // Checks only the team, not the attachment's document; the redirect relies on it.
  return call.identity && call.identity->user.team_id == a.team_id;
}

// Same team, and the uploader or a reader of the attachment's document.
bool may_read(ApiCall& call, const Attachment& a) {
  if (!call.identity || call.identity->user.team_id != a.team_id) return false;
  if (a.user_id == call.identity->user.id) return true;
  if (!a.document_id) return false;
  const auto d = call.app.store().document(*a.document_id);
  // A document that no longer exists refuses everyone but the uploader.
  return d && call.access().document(*d).read;
}

HttpResponse attachments_create(ApiCall& call) {
  const Params& p = call.params;
  const std::string name = p.required_string("name");
  if (!p.has("size")) throw validation_error("size: Required");
  // "size" is the declared size; the upload may be smaller, never larger.
  const std::int64_t size = *p.integer("size", 0, std::numeric_limits<std::int64_t>::max());
  const std::string content_type = p.string("contentType").value_or("application/octet-stream");
  const auto document_id = p.uuid("documentId");
  // Only checks the preset's value; it is not used afterwards.
  p.one_of("preset", {"documentAttachment", "avatar", "emoji", "import", "workspaceImport"});
  const auto client_id = p.uuid("id");
  const std::int64_t max_size = call.app.options().upload_max_size;
  if (size > max_size) {
    throw validation_error("Sorry, this file is too large – the maximum size is " + human_size(max_size));
  }
  Store& store = call.app.store();
  if (document_id) {
    const auto d = store.document(*document_id);
    // Attaching to a document needs edit rights on it; a missing document gives the same
    // authorization error.
    if (!d || !call.access().document(*d).update) throw authorization_error();
  }
  // A client-chosen id must be new.
  if (client_id && store.attachment(*client_id)) throw validation_error("id: Attachment already exists");

  const User& me = call.user();
  Attachment a;
  a.id = client_id.value_or(crypto::uuid_v4());
  a.team_id = me.team_id;
  a.user_id = me.id;
  a.document_id = document_id;
  a.name = name;
  a.content_type = content_type;
  a.size = size;
  // Slashes are replaced so the name cannot add path segments to the key, which reads
  // uploads/<user>/<id>/<name>.
  std::string safe_name = name.empty() ? "file" : name;
  for (char& c : safe_name) {
    if (c == '/' || c == '\\') c = '_';
  }
  a.key = "uploads/" + me.id + "/" + a.id + "/" + safe_name;
  a.created_at = call.now();
  store.insert_attachment(a);

  // The grant names the key and expires in an hour, and upload_target accepts it without any
  // signed-in user.
  const std::string sig =
      call.app.signer().sign({"upload", a.key, call.app.clock().now_ms() + kUploadGrantMs});
  const Json attachment = call.presenter().attachment(a);
  // In put mode the client PUTs the bytes to files.put; otherwise it posts the returned form
  // fields to files.create.
  if (call.app.options().upload_mode == "put") {
    return api_ok({{"mode", "put"},
                   {"url", call.app.base_url() + "/api/files.put?sig=" + sig},
                   {"headers", {{"Content-Type", content_type}}},
                   {"attachment", attachment}});
  }
  return api_ok({{"mode", "post"},
                 {"uploadUrl", "/api/files.create"},
                 {"form",
                  {{"Cache-Control", "max-age=31557600"},
                   {"Content-Type", content_type},
                   {"key", a.key},
                   {"acl", "private"},
                   {"maxUploadSize", std::to_string(max_size)},
                   {"contentType", content_type},
                   {"sig", sig},
                   {"_csrf", ""}}},
                 {"attachment", attachment}});
}

// Stores the bytes of an upload once, and never more than was declared.
void store_upload(ApiCall& call, const Attachment& a, const std::string& bytes) {
  if (a.uploaded) throw validation_error("A file already exists at this key");
  // A shorter body is accepted, and the size stored is the actual byte count.
  if (static_cast<std::int64_t>(bytes.size()) > a.size) {
    throw validation_error("The file is larger than the size declared for it");
  }
  call.app.store().store_attachment_bytes(a.id, bytes, static_cast<std::int64_t>(bytes.size()));
}

// The attachment an upload is for: by its signed grant, or by key for its own uploader.
Attachment upload_target(ApiCall& call, const std::optional<std::string>& key, const std::optional<std::string>& sig) {
  Store& store = call.app.store();
  if (sig) {
    const auto grant = call.app.signer().verify(*sig, "upload", call.app.clock().now_ms());
    // A key given next to a signature must match the grant's key.
    if (!grant || (key && *key != grant->key)) throw authentication_required("Invalid signature");
    const auto a = store.attachment_by_key(grant->key);
    if (!a) throw not_found("Attachment could not be found");
    return *a;
  }
  // Without a signature, only the signed-in uploader may upload by key.
  if (!call.identity) throw authentication_required();
  if (!key) throw validation_error("key: Required");
  const auto a = store.attachment_by_key(*key);
  if (!a) throw not_found("Attachment could not be found");
  if (a->user_id != call.identity->user.id) throw authorization_error();
  return *a;
}

HttpResponse files_create(ApiCall& call) {
  const auto boundary = form::multipart_boundary(call.request.header("content-type").value_or(""));
  if (!boundary) throw invalid_request("Request must be multipart/form-data");
  const auto parts = form::parse_multipart(call.request.body, *boundary);
  if (!parts) throw invalid_request("Malformed multipart/form-data body");
  std::optional<std::string> key;
  std::optional<std::string> sig;
  const form::Part* file = nullptr;
  for (const form::Part& part : *parts) {
    if (part.filename) {
      // Parts with a filename count as files; only the first is kept, and later ones are ignored.
      if (!file) file = &part;  // the first file part, whatever its name
    } else if (part.name == "key") {
      key = part.body;
    } else if (part.name == "sig") {
      sig = part.body;
    }
  }
  // An empty "sig" field, as an unsigned form sends, falls back to key and identity.
  if (sig && sig->empty()) sig.reset();
  // The target is resolved before the file check, so an authentication error is reported before a
  // missing file.
  const Attachment a = upload_target(call, key, sig);
  if (!file) throw validation_error("file: Required");
  store_upload(call, a, file->body);
  return api_success();
}

HttpResponse files_put(ApiCall& call) {
  // Only the query signature is read; without one, the key path runs with no key and fails.
  const Attachment a = upload_target(call, std::nullopt, call.query("sig"));
  store_upload(call, a, call.request.body);
  return HttpResponse::text(200, "text/plain; charset=utf-8", "");
}

// A single "bytes=first-last" range within `size`; nullopt when absent or not satisfiable.
std::optional<std::pair<std::size_t, std::size_t>> byte_range(const std::string& header, std::size_t size) {
  // Examples with size 1000: "bytes=0-99" gives 0–99, "bytes=500-" gives 500–999, "bytes=0-5000"
  // gives 0–999, "bytes=-100" gives 900–999. Several ranges, a different unit or an empty file
  // give nullopt.
  if (header.rfind("bytes=", 0) != 0 || size == 0) return std::nullopt;
  const std::string spec = header.substr(6);
  const std::size_t dash = spec.find('-');
  if (dash == std::string::npos || spec.find(',') != std::string::npos) return std::nullopt;
  auto number = [](const std::string& text) -> std::optional<std::size_t> {
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
  };
  const auto first = number(spec.substr(0, dash));
  const auto last = number(spec.substr(dash + 1));
  // A suffix longer than the file starts at byte 0.
  if (!first && last) return std::make_pair(size - std::min(*last, size), size - 1);  // a suffix
  if (!first || *first >= size) return std::nullopt;
  const std::size_t end = last ? std::min(*last, size - 1) : size - 1;
  if (end < *first) return std::nullopt;
  return std::make_pair(*first, end);
}

HttpResponse files_get(ApiCall& call) {
  Store& store = call.app.store();
  std::optional<Attachment> a;
  if (const auto sig = call.query("sig")) {
    const auto grant = call.app.signer().verify(*sig, "download", call.app.clock().now_ms());
    if (!grant) throw authentication_required("Invalid signature");
    a = store.attachment_by_key(grant->key);
  } else if (const auto key = call.query("key")) {
    if (!call.identity) throw authentication_required();
    a = store.attachment_by_key(*key);
    if (a && !may_read(call, *a)) throw authorization_error();
  } else {
    throw validation_error("key: Required");
  }
  const auto bytes = a ? store.attachment_bytes(a->id) : std::nullopt;
  if (!a || !bytes) throw not_found("File could not be found");
  const bool download = call.query("download").value_or("") == "1";
  std::string filename = a->name;
  for (char& c : filename) {
    // Quotes, backslashes and control bytes become "_" so the name cannot break out of the quoted
    // header value.
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  HttpResponse r = HttpResponse::text(200, a->content_type, *bytes);
  r.with_header("Content-Disposition", std::string(download ? "attachment" : "inline") + "; filename=\"" + filename + "\"")
      .with_header("Cache-Control", "private, max-age=300")
      .with_header("Accept-Ranges", "bytes")
      // Uploaded files are served from this origin: never let them run as pages.
      .with_header("X-Content-Type-Options", "nosniff")
      .with_header("Content-Security-Policy", "sandbox");
  if (const auto range_header = call.request.header("range")) {
    const auto range = byte_range(*range_header, bytes->size());
    // Any unusable Range header, a different unit included, gets 416 with the full size in
    // Content-Range.
    if (!range) {
      HttpResponse unsatisfiable = HttpResponse::text(416, "text/plain; charset=utf-8", "");
      unsatisfiable.with_header("Content-Range", "bytes */" + std::to_string(bytes->size()));
      return unsatisfiable;
    }
    r.status = 206;
    // Both ends are inclusive, so 0–99 sends 100 bytes.
    r.body = bytes->substr(range->first, range->second - range->first + 1);
    r.with_header("Content-Range", "bytes " + std::to_string(range->first) + "-" + std::to_string(range->second) +
                                       "/" + std::to_string(bytes->size()));
  }
  return r;
}

HttpResponse attachments_redirect(ApiCall& call) {
  std::optional<std::string> id = call.params.uuid("id");
  // The id can also come from the query, as a plain GET link sends it.
  if (!id) id = call.query("id");
  if (!id) throw validation_error("id: Required");
  const auto a = call.app.store().attachment(*id);
  if (!a) throw not_found("Attachment could not be found");
  // Any member of the attachment's team may follow the redirect, without access to its document.
  if (!team_may_read(call, *a)) throw authorization_error();
  // The download grant lasts five minutes, and files.get then serves the bytes without a signed-in
  // user.
  const std::string sig = call.app.signer().sign({"download", a->key, call.app.clock().now_ms() + kDownloadGrantMs});
  HttpResponse r = HttpResponse::redirect(call.app.base_url() + "/api/files.get?sig=" + sig);
  r.with_header("Cache-Control", "private, max-age=60");
  return r;
}

}  // namespace

void add_attachment_routes(RouteTable& routes) {
  // Only the handler is given here, so attachments.create keeps the route table's default methods
  // and authentication.
  routes["attachments.create"] = {attachments_create};
  routes["attachments.redirect"] = {attachments_redirect, {"GET", "POST"}, RouteAuth::optional};
  routes["files.create"] = {files_create, {"POST"}, RouteAuth::optional};
  routes["files.put"] = {files_put, {"PUT"}, RouteAuth::optional};
  routes["files.get"] = {files_get, {"GET"}, RouteAuth::optional};
}

}  // namespace devserver
