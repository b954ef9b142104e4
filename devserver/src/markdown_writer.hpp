// Writes the document tree as Markdown with Outline's conventions: its serializer (a fork of
// prosemirror-markdown's) and the way each of its node and mark types writes itself — tight
// lists, "*" bullets and "- [ ]" tasks, three-backtick fences, "\n" for a line break, padded
// tables, blank lines around blocks, and its escaping of text. The result is what Outline's API
// returns as a document's `text`.
#pragma once

#include <string>

#include "markdown_doc.hpp"

namespace devserver::markdown {

std::string write_markdown(const Node& doc);

}  // namespace devserver::markdown
