// Full-text matching for documents.search: query terms, a plain-text view of Markdown, a
// ranking, and the `context` snippet with matched words wrapped in <b>…</b>.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devserver::search {

// Lower-cased words of the query.
std::vector<std::string> terms_of(std::string_view query);
// Markdown without its markup: heading marks, list markers, task boxes, emphasis, link targets.
std::string plain_text(std::string_view markdown);
// 0 when some term is missing from both title and text; higher for more and title matches.
double rank(std::string_view title, std::string_view plain, const std::vector<std::string>& terms);
// Up to `max_words` words around the first match (the start of the text when none).
std::string snippet(std::string_view plain, const std::vector<std::string>& terms, int max_words);

}  // namespace devserver::search
