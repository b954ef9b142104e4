/*
 * Builds and sends the HTTP request that uploads a file the user picked earlier. The chooser
 * reference is resolved to a disk path, and the file is streamed either as a PUT body or as the
 * file part of a multipart POST. Only form POSTs can carry the user's bearer token.
 */
#include "uploads.h"

#include <boost/algorithm/string/predicate.hpp>

#include "outline_addresses.h"

namespace tarn {
namespace {

// Headers the page may not set on a PUT: the host owns the credentials and the framing.
bool is_reserved_header(const std::string& name) {
  for (const char* reserved : {"authorization", "host", "content-length", "transfer-encoding",
                               "cookie", "expect", "connection"}) {
    // Compared case-insensitively, so Content-Length and CONTENT-LENGTH are both refused. Any name
    // containing a colon, CR or LF is refused too.
    if (boost::algorithm::iequals(name, reserved)) return true;
  }
  return name.find_first_of(":\r\n") != std::string::npos;
}

HttpRequest upload_request(const UploadRequest& upload, const std::string& path) {
  HttpRequest request;
  request.url = upload.url;
  if (upload.put) {
    request.method = HttpRequest::Method::put;
    request.body_file = path;
    for (const auto& header : upload.headers) {
      // A refused header, or a value holding CR or LF, is dropped silently rather than failing the
      // upload.
      if (is_reserved_header(header.first) || header.second.find_first_of("\r\n") != std::string::npos) {
        continue;
      }
      request.headers.push_back(header);
    }
  } else {
    request.method = HttpRequest::Method::post;
    request.form = MultipartForm{upload.form, FormFile{"file", upload.file_name, upload.content_type, path}};
  }
  return request;
}

Forwarded as_forwarded(const HttpResponse& response) {
  return Forwarded{response.status, decode_body(response.body)};
}

}  // namespace

Result<Forwarded> tarn_upload(Host& host, const UploadRequest& upload) {
  if (!is_web_address(upload.url)) return error("Indirizzo di caricamento non valido.");
  std::optional<std::string> path = host.state.picked.path_of(upload.file);
  if (!path) return error("File non scelto.");
  HttpRequest request = upload_request(upload, *path);

  if (!upload.put && upload_needs_token(host.state.config.outline_url, upload.url, upload.form)) {
    auto sent = send_with_token(host, [&](const std::string& access_token) {
      // Each access token is put on a copy, so `request` itself stays without credentials.
      HttpRequest authorised = request;
      authorised.bearer_token = access_token;
      return send_http(authorised, host.settings.http);
    });
    if (!sent) return error(sent.error());
    return as_forwarded(*sent);
  }
  auto sent = send_http(request, host.settings.http);
  if (!sent) return error(sent.error());
  return as_forwarded(*sent);
}

}  // namespace tarn
