// Rewrites Markdown the way Outline returns text it has stored: Outline keeps documents as a
// rich-text tree and re-serialises `text` from it, so what comes back is a canonical form of
// what was sent. This module produces that canonical form for the constructs a notes and to-do
// client writes. It is pure, never drops content, and is idempotent: rewriting its own output
// changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace devserver::markdown {

std::string rewrite(std::string_view text);

// Backslash escaping, "&amp;" decoding and code-span protection for one run of inline text.
std::string rewrite_inline(std::string_view text);

}  // namespace devserver::markdown
