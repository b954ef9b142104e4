/*
 * Reads Markdown into the document tree and writes it straight back out.
 */
#include "markdown_rewrite.hpp"

#include "markdown_reader.hpp"
#include "markdown_writer.hpp"

namespace devserver::markdown {

std::string rewrite(std::string_view text) { return write_markdown(read_markdown(text)); }

}  // namespace devserver::markdown
