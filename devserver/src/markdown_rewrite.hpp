// Rewrites Markdown the way Outline returns text it has stored: Outline keeps a document as a
// rich-text tree and re-serialises `text` from it, so what comes back is Outline's own writing of
// what it read. This reads the text into that tree and writes it back with Outline's conventions.
// Like Outline, it drops what its schema cannot hold (see markdown_reader.hpp); unlike Outline, it
// writes no extra blank line for an empty paragraph, which keeps rewriting the result stable.
#pragma once

#include <string>
#include <string_view>

namespace devserver::markdown {

std::string rewrite(std::string_view text);

}  // namespace devserver::markdown
