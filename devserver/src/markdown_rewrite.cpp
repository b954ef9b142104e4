#include "markdown_rewrite.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace devserver::markdown {

namespace {

using Lines = std::vector<std::string>;

bool is_space(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_punct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

std::string_view rtrim(std::string_view s) {
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view ltrim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}
std::string_view trim(std::string_view s) { return ltrim(rtrim(s)); }
bool is_blank(std::string_view s) { return trim(s).empty(); }

struct Indent {
  int columns = 0;        // tabs advance to the next multiple of 4
  std::size_t bytes = 0;  // length of the leading white space
};

Indent indent_of(std::string_view line) {
  Indent in;
  while (in.bytes < line.size() && is_space(line[in.bytes])) {
    in.columns = line[in.bytes] == '\t' ? (in.columns / 4 + 1) * 4 : in.columns + 1;
    ++in.bytes;
  }
  return in;
}

// The line without up to `columns` columns of leading white space (tabs expanded first).
std::string strip_columns(std::string_view line, int columns) {
  std::string expanded;
  std::size_t i = 0;
  int col = 0;
  while (i < line.size() && is_space(line[i])) {
    const int width = line[i] == '\t' ? 4 - col % 4 : 1;
    expanded.append(static_cast<std::size_t>(width), ' ');
    col += width;
    ++i;
  }
  const std::size_t drop = std::min(expanded.size(), static_cast<std::size_t>(std::max(columns, 0)));
  return expanded.substr(drop) + std::string(line.substr(i));
}

std::size_t run_length(std::string_view s, std::size_t from, char c) {
  std::size_t n = 0;
  while (from + n < s.size() && s[from + n] == c) ++n;
  return n;
}

// ---- block recognisers -------------------------------------------------------------------

struct Fence {
  int indent = 0;
  char marker = '`';
  std::size_t length = 0;
  std::string info;
};

std::optional<Fence> fence_open(std::string_view line) {
  const Indent in = indent_of(line);
  if (in.columns > 3 || in.bytes >= line.size()) return std::nullopt;
  const char c = line[in.bytes];
  if (c != '`' && c != '~') return std::nullopt;
  const std::size_t n = run_length(line, in.bytes, c);
  if (n < 3) return std::nullopt;
  const std::string_view info = trim(line.substr(in.bytes + n));
  if (c == '`' && info.find('`') != std::string_view::npos) return std::nullopt;
  return Fence{in.columns, c, n, std::string(info)};
}

bool closes_fence(std::string_view line, const Fence& fence) {
  const Indent in = indent_of(line);
  if (in.columns > 3 || in.bytes >= line.size()) return false;
  const std::size_t n = run_length(line, in.bytes, fence.marker);
  return n >= fence.length && is_blank(line.substr(in.bytes + n));
}

struct Heading {
  int level = 0;
  std::string_view text;
};

std::optional<Heading> atx_heading(std::string_view line) {
  const Indent in = indent_of(line);
  if (in.columns > 3) return std::nullopt;
  const std::size_t n = run_length(line, in.bytes, '#');
  if (n < 1 || n > 6) return std::nullopt;
  const std::size_t after = in.bytes + n;
  if (after < line.size() && !is_space(line[after])) return std::nullopt;
  return Heading{static_cast<int>(n), trim(line.substr(after))};
}

bool is_thematic_break(std::string_view line) {
  const Indent in = indent_of(line);
  if (in.columns > 3 || in.bytes >= line.size()) return false;
  const char c = line[in.bytes];
  if (c != '-' && c != '*' && c != '_') return false;
  int count = 0;
  for (std::size_t i = in.bytes; i < line.size(); ++i) {
    if (line[i] == c) {
      ++count;
    } else if (!is_space(line[i])) {
      return false;
    }
  }
  return count >= 3;
}

// 1 for "===", 2 for "---" under a paragraph; 0 otherwise.
int setext_level(std::string_view line) {
  const Indent in = indent_of(line);
  if (in.columns > 3 || in.bytes >= line.size()) return 0;
  const char c = line[in.bytes];
  if (c != '=' && c != '-') return 0;
  const std::size_t n = run_length(line, in.bytes, c);
  if (!is_blank(line.substr(in.bytes + n))) return 0;
  return c == '=' ? 1 : 2;
}

bool is_quote(std::string_view line) {
  const Indent in = indent_of(line);
  return in.columns <= 3 && in.bytes < line.size() && line[in.bytes] == '>';
}

struct ListItem {
  int indent = 0;       // columns before the marker
  bool ordered = false;
  char bullet = 0;      // '-', '*' or '+' for bullets
  std::string number;   // digits of an ordered marker
  int content_col = 0;  // column where the item's text starts
  std::string_view rest;
};

std::optional<ListItem> list_item(std::string_view line) {
  if (is_thematic_break(line)) return std::nullopt;
  const Indent in = indent_of(line);
  std::size_t p = in.bytes;
  if (p >= line.size()) return std::nullopt;
  ListItem item;
  item.indent = in.columns;
  std::size_t marker_end = p;
  if (line[p] == '-' || line[p] == '*' || line[p] == '+') {
    item.bullet = line[p];
    marker_end = p + 1;
  } else {
    std::size_t d = p;
    while (d < line.size() && is_digit(line[d]) && d - p < 9) ++d;
    if (d == p || d >= line.size() || (line[d] != '.' && line[d] != ')')) return std::nullopt;
    item.ordered = true;
    item.number = std::string(line.substr(p, d - p));
    marker_end = d + 1;
  }
  const int marker_width = static_cast<int>(marker_end - p);
  if (marker_end == line.size()) {
    item.content_col = item.indent + marker_width + 1;
    item.rest = {};
    return item;
  }
  if (!is_space(line[marker_end])) return std::nullopt;
  const std::size_t spaces = run_length(line, marker_end, ' ') + run_length(line, marker_end, '\t');
  item.content_col = item.indent + marker_width + static_cast<int>(spaces >= 1 && spaces <= 4 ? spaces : 1);
  item.rest = line.substr(marker_end);
  return item;
}

struct Task {
  bool checked = false;
  std::string_view text;
};

// "[ ] text", "[x] text" or "[X] text" at the start of an item's text.
std::optional<Task> task_of(std::string_view rest) {
  const std::string_view s = ltrim(rest);
  if (s.size() < 3 || s[0] != '[' || s[2] != ']') return std::nullopt;
  if (s[1] != ' ' && s[1] != 'x' && s[1] != 'X') return std::nullopt;
  if (s.size() > 3 && !is_space(s[3])) return std::nullopt;
  return Task{s[1] != ' ', trim(s.substr(3))};
}

bool starts_other_block(std::string_view line) {
  return fence_open(line) || atx_heading(line) || is_thematic_break(line) || is_quote(line);
}

// A list item may interrupt a paragraph when it has text, and for ordered lists starts at 1.
bool interrupts_paragraph(std::string_view line) {
  const auto item = list_item(line);
  if (!item || item->indent > 3 || is_blank(item->rest)) return false;
  return !item->ordered || item->number == "1";
}

// ---- text runs ---------------------------------------------------------------------------

// Would this text, at the start of a line, be read as something other than paragraph text?
bool reads_as_block(std::string_view text) {
  return starts_other_block(text) || list_item(text) || setext_level(text) != 0;
}

// Number of backslashes at the end of `s`.
std::size_t trailing_backslashes(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == '\\') ++n;
  return n;
}

// Consecutive lines of one paragraph (or of one list item's text). A hard break (two trailing
// spaces, or a trailing backslash, before another line of the run) becomes the two characters
// backslash and "n" on one line, which is how Outline writes a line break inside a paragraph.
class TextRun {
 public:
  void add(std::string prefix, std::string_view raw) { parts_.push_back({std::move(prefix), std::string(raw)}); }

  void flush_into(Lines& out) {
    bool joined = false;
    for (std::size_t k = 0; k < parts_.size(); ++k) {
      const std::string_view raw = parts_[k].second;
      std::string_view content = rtrim(raw);
      bool hard = false;
      if (k + 1 < parts_.size()) {
        if (trailing_backslashes(content) % 2 == 1) {
          hard = true;
          content = rtrim(content.substr(0, content.size() - 1));
        } else {
          const std::string_view tail = raw.substr(content.size());
          hard = tail.size() >= 2 && tail.find('\t') == std::string_view::npos;
        }
      }
      const std::string_view body = ltrim(content);
      const std::string text = rewrite_inline(body);
      if (joined) {
        out.back() += "\\n" + text;
      } else if (k > 0 && parts_[k].first.empty() && reads_as_block(body)) {
        // A paragraph line: keep the indentation that stopped it from starting a block.
        out.push_back(parts_[k].first + std::string(content.substr(0, content.size() - body.size())) + text);
      } else {
        out.push_back(parts_[k].first + text);
      }
      joined = hard;
    }
    parts_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> parts_;
};

std::string spaces(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

std::string join(const Lines& lines, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

// A fence long enough that no content line closes it early.
std::string code_block(const Lines& content, const std::string& info) {
  std::size_t longest = 0;
  for (const std::string& line : content) {
    const Indent in = indent_of(line);
    if (in.columns > 3) continue;
    const std::size_t n = run_length(line, in.bytes, '`');
    if (n > 0 && is_blank(std::string_view(line).substr(in.bytes + n))) longest = std::max(longest, n);
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  std::string out = fence + info + "\n";
  for (const std::string& line : content) out += line + "\n";
  return out + fence;
}

// ---- tables ------------------------------------------------------------------------------

std::vector<std::string> split_cells(std::string_view row) {
  std::string_view s = trim(row);
  if (!s.empty() && s.front() == '|') s.remove_prefix(1);
  if (!s.empty() && s.back() == '|' && (s.size() < 2 || s[s.size() - 2] != '\\')) s.remove_suffix(1);
  std::vector<std::string> cells;
  std::string current;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\' && i + 1 < s.size()) {
      current += c;
      current += s[++i];
    } else if (c == '`') {
      const std::size_t n = run_length(s, i, '`');
      const std::size_t close = s.find(std::string(n, '`'), i + n);
      const std::size_t end = close == std::string_view::npos ? i + n : close + n;
      current += s.substr(i, end - i);
      i = end - 1;
    } else if (c == '|') {
      cells.emplace_back(trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  cells.emplace_back(trim(current));
  return cells;
}

bool is_delimiter_cell(std::string_view cell) {
  std::string_view s = trim(cell);
  if (!s.empty() && s.front() == ':') s.remove_prefix(1);
  if (!s.empty() && s.back() == ':') s.remove_suffix(1);
  return !s.empty() && s.find_first_not_of('-') == std::string_view::npos;
}

bool is_table_start(const Lines& lines, std::size_t i) {
  if (i + 1 >= lines.size() || lines[i].find('|') == std::string::npos) return false;
  if (lines[i + 1].find('|') == std::string::npos && split_cells(lines[i]).size() > 1) return false;
  const auto header = split_cells(lines[i]);
  const auto delimiter = split_cells(lines[i + 1]);
  if (header.size() != delimiter.size()) return false;
  return std::all_of(delimiter.begin(), delimiter.end(), [](const std::string& c) { return is_delimiter_cell(c); });
}

std::size_t display_width(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;  // count code points, not bytes
  }
  return n;
}

std::string format_table(const Lines& rows) {
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> alignment;  // "", "left", "right", "center"
  for (std::size_t r = 0; r < rows.size(); ++r) {
    auto row = split_cells(rows[r]);
    if (r == 1) {
      for (const std::string& c : row) {
        const bool left = !c.empty() && c.front() == ':';
        const bool right = c.size() > 1 && c.back() == ':';
        alignment.push_back(left && right ? "center" : left ? "left" : right ? "right" : "");
      }
      continue;
    }
    for (std::string& c : row) c = rewrite_inline(c);
    cells.push_back(std::move(row));
  }
  std::size_t columns = alignment.size();
  for (const auto& row : cells) columns = std::max(columns, row.size());
  alignment.resize(columns);
  std::vector<std::size_t> width(columns, 3);
  for (auto& row : cells) {
    row.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) width[c] = std::max(width[c], display_width(row[c]));
  }
  auto render = [&](const std::vector<std::string>& row) {
    std::string line = "|";
    for (std::size_t c = 0; c < columns; ++c) {
      line += " " + row[c] + std::string(width[c] - display_width(row[c]), ' ') + " |";
    }
    return line;
  };
  Lines out;
  out.push_back(render(cells.front()));
  std::string delimiter = "|";
  for (std::size_t c = 0; c < columns; ++c) {
    std::string dashes(width[c], '-');
    if (alignment[c] == "left" || alignment[c] == "center") dashes.front() = ':';
    if (alignment[c] == "right" || alignment[c] == "center") dashes.back() = ':';
    delimiter += " " + dashes + " |";
  }
  out.push_back(delimiter);
  for (std::size_t r = 1; r < cells.size(); ++r) out.push_back(render(cells[r]));
  return join(out, "\n");
}

// ---- lists -------------------------------------------------------------------------------

struct Level {
  int indent = 0;           // marker column as written
  int content_col = 0;      // content column as written
  int out_content_col = 0;  // content column as rewritten
  bool ordered = false;
  char bullet = 0;
  bool task_list = false;  // the list's first item is a task: every item becomes one
};

// One list, with its nested lists, continuation lines and fenced code. Top-level items lose
// their indentation; everything inside an item moves left with it, so nesting is kept.
class ListParser {
 public:
  explicit ListParser(const Lines& lines) : lines_(lines) {}

  // Consumes the list whose first item is line `i`; answers the index after it.
  std::size_t parse(std::size_t i, Lines& out) {
    start_item(*list_item(lines_[i]));
    ++i;
    bool pending_blank = false;
    while (i < lines_.size()) {
      const std::string& line = lines_[i];
      if (is_blank(line)) {
        pending_blank = true;
        run_.flush_into(out);
        ++i;
        continue;
      }
      const Indent in = indent_of(line);
      if (const auto item = list_item(line)) {
        run_.flush_into(out);
        if (pending_blank) out.emplace_back();
        pending_blank = false;
        start_item(*item);
        ++i;
        continue;
      }
      if (in.columns < stack_.front().content_col && (pending_blank || starts_other_block(line))) break;
      if (pending_blank || fence_open(strip_columns(line, in.columns))) {
        // The line belongs to the innermost item whose content column it reaches.
        while (stack_.size() > 1 && in.columns < stack_.back().content_col) stack_.pop_back();
      }
      if (pending_blank) out.emplace_back();
      pending_blank = false;
      if (const auto fence = fence_open(strip_columns(line, in.columns))) {
        run_.flush_into(out);
        i = copy_fence(i, *fence, out);
        continue;
      }
      const bool lazy = in.columns < stack_.back().content_col;
      run_.add(spaces(lazy ? stack_.back().out_content_col : in.columns - shift_), line);
      ++i;
    }
    run_.flush_into(out);
    return i;
  }

 private:
  // Code fenced inside an item: copied as written, less the item's shift.
  std::size_t copy_fence(std::size_t i, const Fence& fence, Lines& out) {
    const int opener_columns = indent_of(lines_[i]).columns;
    const std::string opener = strip_columns(rtrim(lines_[i]), shift_);
    out.push_back(opener);
    ++i;
    while (i < lines_.size()) {
      const std::string inner = strip_columns(lines_[i], opener_columns);
      out.push_back(strip_columns(lines_[i], shift_));
      ++i;
      if (closes_fence(inner, fence)) return i;
    }
    // An unclosed fence runs to the end; close it so the text stays one code block.
    while (!out.empty() && is_blank(out.back())) out.pop_back();
    out.push_back(opener.substr(0, indent_of(opener).bytes) + std::string(fence.length, fence.marker));
    return i;
  }

  void start_item(const ListItem& item) {
    bool sibling = false;
    while (!stack_.empty() && item.indent < stack_.back().content_col) {
      if (stack_.size() == 1 || item.indent >= stack_[stack_.size() - 2].content_col) {
        sibling = true;
        break;
      }
      stack_.pop_back();
    }
    const std::optional<Task> task = item.ordered ? std::nullopt : task_of(item.rest);
    const bool real_task = task && !task->text.empty();
    Level level{item.indent, item.content_col, 0, item.ordered, item.bullet, !item.ordered && real_task};
    if (stack_.empty() || (sibling && stack_.size() == 1)) shift_ = item.indent;
    if (sibling) {
      Level& top = stack_.back();
      const bool same_list = top.ordered == item.ordered && (item.ordered || top.bullet == item.bullet);
      if (same_list) level.task_list = top.task_list;
      top = level;
    } else {
      stack_.push_back(level);
    }
    Level& current = stack_.back();
    const int indent = std::max(item.indent - shift_, 0);
    std::string prefix = spaces(indent);
    std::string_view text = item.rest;
    current.out_content_col = indent + 2;
    if (item.ordered) {
      prefix += item.number + ".";
      current.out_content_col = indent + static_cast<int>(item.number.size()) + 2;
    } else if (real_task) {
      prefix += task->checked ? "- [x]" : "- [ ]";
      text = ltrim(item.rest).substr(3);
    } else {
      prefix += current.task_list && !is_blank(text) ? "- [ ]" : "*";
    }
    if (is_blank(text)) {
      run_.add(prefix, "");
    } else {
      run_.add(prefix + " ", ltrim(text));
    }
  }

  const Lines& lines_;
  std::vector<Level> stack_;
  int shift_ = 0;  // columns removed from every line of the current top-level item
  TextRun run_;
};

// ---- document ----------------------------------------------------------------------------

Lines split_lines(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalised.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalised.push_back(text[i]);
    }
  }
  Lines lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = normalised.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(normalised.substr(start));
      break;
    }
    lines.push_back(normalised.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string rewrite_inline(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '`') {
      const std::size_t n = run_length(s, i, '`');
      std::size_t search = i + n;
      std::size_t close = std::string_view::npos;
      while (search < s.size()) {
        const std::size_t at = s.find('`', search);
        if (at == std::string_view::npos) break;
        const std::size_t m = run_length(s, at, '`');
        if (m == n) {
          close = at;
          break;
        }
        search = at + m;
      }
      const std::size_t end = close == std::string_view::npos ? i + n : close + n;
      out.append(s.substr(i, end - i));  // code spans (and unmatched runs) stay as written
      i = end;
      continue;
    }
    if (c == '\\') {
      if (i + 1 < s.size() && (is_ascii_punct(s[i + 1]) || s[i + 1] == 'n')) {
        out.append(s.substr(i, 2));  // an escape, or the two-character line break
        i += 2;
      } else {
        out += "\\\\";  // a literal backslash is written escaped
        ++i;
      }
      continue;
    }
    if (c == '&' && s.substr(i, 5) == "&amp;") {
      std::size_t j = i + 5;
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '#')) ++j;
      const bool entity_follows = j > i + 5 && j < s.size() && s[j] == ';';
      if (entity_follows) {
        out += "&amp;";  // decoding would create another entity: keep it as written
      } else {
        out += '&';
      }
      i += 5;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string rewrite(std::string_view text) {
  const Lines lines = split_lines(text);
  std::vector<std::string> blocks;
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i];
    if (is_blank(line)) {
      ++i;
      continue;
    }
    const Indent in = indent_of(line);
    if (in.columns >= 4) {
      // Indented code: Outline writes every code block fenced.
      Lines content;
      std::size_t end = i;
      while (end < lines.size() && (is_blank(lines[end]) || indent_of(lines[end]).columns >= 4)) ++end;
      while (end > i && is_blank(lines[end - 1])) --end;
      for (std::size_t k = i; k < end; ++k) content.push_back(strip_columns(lines[k], 4));
      blocks.push_back(code_block(content, ""));
      i = end;
      continue;
    }
    if (const auto fence = fence_open(line)) {
      Lines content;
      ++i;
      bool closed = false;
      while (i < lines.size()) {
        if (closes_fence(lines[i], *fence)) {
          closed = true;
          ++i;
          break;
        }
        content.push_back(strip_columns(lines[i], fence->indent));
        ++i;
      }
      if (!closed) {
        while (!content.empty() && is_blank(content.back())) content.pop_back();
      }
      if (fence->marker == '~' && fence->info.find('`') != std::string::npos) {
        // Such an info string cannot follow backticks: keep the tildes.
        const std::string tildes(fence->length, '~');
        blocks.push_back(tildes + fence->info + "\n" + join(content, "\n") + (content.empty() ? "" : "\n") + tildes);
      } else {
        blocks.push_back(code_block(content, fence->info));
      }
      continue;
    }
    if (const auto heading = atx_heading(line)) {
      const std::string body = rewrite_inline(heading->text);
      blocks.push_back(std::string(static_cast<std::size_t>(heading->level), '#') + (body.empty() ? "" : " " + body));
      ++i;
      continue;
    }
    if (is_thematic_break(line)) {
      blocks.emplace_back("---");
      ++i;
      continue;
    }
    if (is_quote(line)) {
      Lines quote;
      while (i < lines.size() && !is_blank(lines[i]) && is_quote(lines[i])) {
        quote.emplace_back(rtrim(ltrim(lines[i])));
        ++i;
      }
      blocks.push_back(join(quote, "\n"));
      continue;
    }
    if (list_item(line)) {
      Lines out;
      i = ListParser(lines).parse(i, out);
      while (!out.empty() && out.back().empty()) out.pop_back();
      blocks.push_back(join(out, "\n"));
      continue;
    }
    if (is_table_start(lines, i)) {
      Lines rows{lines[i], lines[i + 1]};
      i += 2;
      while (i < lines.size() && !is_blank(lines[i]) && lines[i].find('|') != std::string::npos &&
             !starts_other_block(lines[i])) {
        rows.push_back(lines[i]);
        ++i;
      }
      blocks.push_back(format_table(rows));
      continue;
    }
    // A paragraph: runs until a blank line or a block that may interrupt it.
    TextRun run;
    Lines raw{line};
    ++i;
    int setext = 0;
    while (i < lines.size() && !is_blank(lines[i])) {
      if ((setext = setext_level(lines[i])) != 0) {
        ++i;
        break;
      }
      if (starts_other_block(lines[i]) || interrupts_paragraph(lines[i])) break;
      raw.push_back(lines[i]);
      ++i;
    }
    if (setext != 0) {
      std::string title;
      for (const std::string& r : raw) {
        if (!title.empty()) title += ' ';
        title += std::string(trim(r));
      }
      const std::string body = rewrite_inline(title);
      blocks.push_back(std::string(static_cast<std::size_t>(setext), '#') + (body.empty() ? "" : " " + body));
      continue;
    }
    for (const std::string& r : raw) run.add("", r);
    Lines out;
    run.flush_into(out);
    blocks.push_back(join(out, "\n"));
  }
  return join(blocks, "\n\n");
}

}  // namespace devserver::markdown
