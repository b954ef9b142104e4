/*
 * Splits text into alternating runs of word and non-word bytes, and works on those runs. terms_of
 * keeps the lower-cased words of a query. plain_text strips Markdown line by line. rank scores
 * prefix matches in the title and text. snippet picks a window of words around the first match and
 * bolds each matching word. Matching is by byte prefix after lower(), and terms are expected
 * already lower-cased, as terms_of returns them.
 */
#include "search_snippet.hpp"

#include "text_case.hpp"

#include <algorithm>
#include <cctype>

namespace devserver::search {

namespace {

// Letters, digits and every byte of a multi-byte UTF-8 character count as word characters.
bool is_word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes at or above 0x80 count as word bytes, so a multi-byte character never splits a word.
  return std::isalnum(u) || u >= 0x80;
}

struct Token {
  std::string_view text;
  bool word = false;
};

// The tokens are maximal runs of one class, so joining their texts gives back the input exactly.
// snippet relies on this to keep the spacing and punctuation between words.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const bool word = is_word_char(s[i]);
    std::size_t j = i;
    while (j < s.size() && is_word_char(s[j]) == word) ++j;
    tokens.push_back({s.substr(i, j - i), word});
    i = j;
  }
  return tokens;
}

// A term matches a word that starts with it, as a prefix search would.
bool matches(std::string_view word, const std::vector<std::string>& terms) {
  const std::string w = lower(word);
  // The term "doc" matches "Documents", because the word is lower-cased first and the term only
  // has to be its prefix.
  return std::any_of(terms.begin(), terms.end(), [&](const std::string& t) { return w.rfind(t, 0) == 0; });
}

int count_matches(std::string_view text, std::string_view term) {
  int n = 0;
  for (const Token& t : tokenize(text)) {
    if (t.word && lower(t.text).rfind(term, 0) == 0) ++n;
  }
  return n;
}

// The steps run in order: indentation, any run of '#' or '>', one bullet, an ordered marker such
// as "12. ", a task box, then spaces. For example, "- [x] Olive oil" becomes "[x] Olive oil" and
// then "Olive oil", and "## Ideas" becomes "Ideas".
std::string_view strip_line_markup(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.front() == '#' || line.front() == '>')) line.remove_prefix(1);
  if (line.size() >= 2 && (line[0] == '*' || line[0] == '-' || line[0] == '+') && line[1] == ' ') line.remove_prefix(2);
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // The marker needs a dot and a space after the digits, so a line starting "2024 budget" keeps
  // its number.
  if (digits > 0 && digits + 1 < line.size() && line[digits] == '.' && line[digits + 1] == ' ') {
    line.remove_prefix(digits + 2);
  }
  if (line.size() >= 3 && line[0] == '[' && line[2] == ']' && (line[1] == ' ' || line[1] == 'x' || line[1] == 'X')) {
    line.remove_prefix(3);
  }
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

}  // namespace

std::vector<std::string> terms_of(std::string_view query) {
  std::vector<std::string> terms;
  for (const Token& t : tokenize(query)) {
    if (t.word) terms.push_back(lower(t.text));
  }
  return terms;
}

std::string plain_text(std::string_view markdown) {
  std::string out;
  std::size_t start = 0;
  // Using <= also visits the empty segment after a final newline. Empty input yields one empty
  // line, which the trim below removes.
  while (start <= markdown.size()) {
    std::size_t end = markdown.find('\n', start);
    if (end == std::string_view::npos) end = markdown.size();
    std::string_view line = markdown.substr(start, end - start);
    // Only the fence lines themselves are dropped; code inside the fence stays as text. The check
    // runs before indentation is stripped, so indented fences are kept.
    const bool fence = line.rfind("```", 0) == 0 || line.rfind("~~~", 0) == 0;
    if (!fence) {
      line = strip_line_markup(line);
      for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A backslash keeps the next character literally, except that a backslash followed by 'n'
        // becomes a real newline.
        if (c == '\\' && i + 1 < line.size()) {
          out += line[i + 1] == 'n' ? '\n' : line[i + 1];
          ++i;
        } else if (c == ']' && i + 1 < line.size() && line[i + 1] == '(') {
          // At "](" everything up to the next ')' is skipped, and the rest of the line when there
          // is none, so "[site](x)" leaves "site".
          const std::size_t close = line.find(')', i);  // drop the link target
          i = close == std::string_view::npos ? line.size() : close;
        } else if (c == '*' || c == '_' || c == '`' || c == '~' || c == '[' || c == ']' || c == '|' ||
                   (c == '!' && i + 1 < line.size() && line[i + 1] == '[')) {
          continue;
        } else {
          out += c;
        }
      }
      out += '\n';
    }
    start = end + 1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

double rank(std::string_view title, std::string_view plain, const std::vector<std::string>& terms) {
  double score = 0;
  for (const std::string& term : terms) {
    const int in_title = count_matches(title, term);
    const int in_text = count_matches(plain, term);
    // Every term must appear somewhere. For title "Groceries", text "Olive oil" and terms
    // {"olive"}, the title count is 0 and the text count is 1, giving 0.1. A title match is worth
    // ten text matches.
    if (in_title + in_text == 0) return 0;
    score += in_title * 1.0 + in_text * 0.1;
  }
  return terms.empty() ? 0 : score;
}

std::string snippet(std::string_view plain, const std::vector<std::string>& terms, int max_words) {
  const std::vector<Token> tokens = tokenize(plain);
  std::vector<std::size_t> words;  // token indexes of words
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].word) words.push_back(i);
  }
  // Text with no words falls back to its first 250 bytes, with nothing bolded.
  if (words.empty()) return std::string(plain.substr(0, 250));
  std::size_t first = 0;
  // first is a position in words, not in tokens, and stays 0 when no word matches.
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (matches(tokens[words[w]].text, terms)) {
      first = w;
      break;
    }
  }
  // max_words below 1 is treated as 1, and a quarter of the window goes before the match.
  const std::size_t span = static_cast<std::size_t>(std::max(max_words, 1));
  const std::size_t lead = std::min<std::size_t>(first, span / 4);
  // A little context before the match; near the end, start earlier to fill the window.
  const std::size_t from = std::min(first - lead, words.size() > span ? words.size() - span : 0);
  const std::size_t to = std::min(words.size(), from + span);
  std::string out;
  // Walking token indexes from the window's first word to its last keeps the punctuation between
  // them and drops the non-word runs at both ends.
  for (std::size_t i = words[from]; i <= words[to - 1]; ++i) {
    const Token& t = tokens[i];
    if (t.word && matches(t.text, terms)) {
      out += "<b>" + std::string(t.text) + "</b>";
    } else {
      out += t.text;
    }
  }
  return out;
}

}  // namespace devserver::search
