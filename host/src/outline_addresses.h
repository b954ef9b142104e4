// Which addresses belong to the configured Outline server, and which of its routes may receive
// the user's token from the upload and image paths. The page names these addresses, so the host
// decides on its own.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarn {

// The Outline API method an address names ("files.create" for <server>/api/files.create?…), when
// the address is an http(s) address on the server `outline_url` (same scheme, host and port,
// under its path); nullopt for any other address.
std::optional<std::string> outline_method_of(const std::string& outline_url, const std::string& url);

// True for http and https addresses (any letter case), the only ones uploads and images go to.
bool is_web_address(const std::string& url);

// An upload to `url` carries the user's token only when it goes to Outline's own upload route and
// the form does not authorise itself with a signature.
bool upload_needs_token(const std::string& outline_url, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& form);

// The addresses an image inside a note may be fetched from with the user's token: the attachment
// and file routes of the configured Outline server.
bool is_outline_attachment(const std::string& outline_url, const std::string& url);

// `location` (a redirect's target, possibly relative) resolved against `base`; nullopt when it
// is not an http(s) address.
std::optional<std::string> resolve_location(const std::string& base, const std::string& location);

}  // namespace tarn
