// Reads Markdown into the document tree the way Outline does: CommonMark (cmark-gfm, with
// tables and double-tilde strikethrough) and then Outline's own rules on top — raw HTML read as
// text, task items found by their "[ ]" box, "\n" and "<br>" read as line breaks, "__" read as
// underline, ":::" notices and "$$" math blocks, and the node types its schema refuses dropped
// or filled in. Every step is linear in the input and nesting is capped, as Outline's parser
// caps it, so hostile input cannot exhaust time or stack.
#pragma once

#include <string_view>

#include "markdown_doc.hpp"

namespace devserver::markdown {

Node read_markdown(std::string_view text);

}  // namespace devserver::markdown
