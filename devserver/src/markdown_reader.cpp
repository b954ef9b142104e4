#include "markdown_reader.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "markdown_text.hpp"

namespace devserver::markdown {

namespace {

// Outline's parser stops reading blocks nested this deep (markdown-it's maxNesting); what is
// inside is dropped. Also what keeps every walk over the tree shallow.
constexpr int kMaxLevel = 100;

using Lines = std::vector<std::string_view>;

Lines split_lines(std::string_view text) {
  Lines lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::size_t leading_spaces(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

std::size_t run_of(std::string_view s, std::size_t from, char c) {
  std::size_t n = 0;
  while (from + n < s.size() && s[from + n] == c) ++n;
  return n;
}

bool is_blank(std::string_view s) { return js_trim(s).empty(); }

// ---- the parts of Outline's Markdown rules that work on text -------------------------------

// "[ ]", "[x]", "[X]", "[_]" or "[-]" followed by white space: Outline's task box, looked for
// anywhere in an item's first paragraph. Answers the position after the white space.
std::optional<std::size_t> find_task_box(std::string_view s, bool* checked) {
  for (std::size_t i = 0; i + 3 < s.size(); ++i) {
    if (s[i] != '[' || s[i + 2] != ']') continue;
    const char box = s[i + 1];
    const bool known = box == 'x' || box == 'X' || box == '_' || box == '-' || js_space_at(s, i + 1) == 1;
    if (!known) continue;
    const std::size_t space = js_space_at(s, i + 3);
    if (space == 0) continue;
    if (checked != nullptr) *checked = box == 'x' || box == 'X';
    return i + 3 + space;
  }
  return std::nullopt;
}

// "\n" not preceded by a backslash: Outline's written form of a line break.
bool is_break_at(std::string_view s, std::size_t i) {
  return s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n' && (i == 0 || s[i - 1] != '\\');
}

// Length of a "<br>", "<br/>" or "<br />" tag (any case) at `i`, or 0.
std::size_t br_tag_at(std::string_view s, std::size_t i) {
  if (s.size() < i + 4 || s[i] != '<' || (s[i + 1] | 0x20) != 'b' || (s[i + 2] | 0x20) != 'r') return 0;
  std::size_t j = i + 3;
  while (j < s.size() && std::strchr(" \t\n\r\f\v", s[j]) != nullptr && s[j] != '\0') ++j;
  if (j < s.size() && s[j] == '/') ++j;
  return j < s.size() && s[j] == '>' ? j + 1 - i : 0;
}

bool has_break(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (is_break_at(raw, i) || br_tag_at(raw, i) != 0) return true;
  }
  return false;
}

// A character no text of this parse contains, standing for "<" at the start of a line so that
// CommonMark does not read it as raw HTML, which Outline's parser leaves as text.
std::string pick_placeholder(std::string_view text) {
  for (char32_t c = 0xFDD0; c <= 0xFDEF; ++c) {
    const std::string bytes{'\xEF', static_cast<char>(0xB7), static_cast<char>(0x90 + (c - 0xFDD0))};
    if (text.find(bytes) == std::string_view::npos) return bytes;
  }
  return {};
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(s, start, at - start);
    out.append(to);
  }
  if (start == 0) return;
  out.append(s, start);
  s = std::move(out);
}

void restore_placeholder(Node& node, std::string_view placeholder) {
  for (std::string* s : {&node.text, &node.info}) replace_all(*s, placeholder, "<");
  for (std::shared_ptr<const Target>* target : {&node.link, &node.source}) {
    if (*target == nullptr) continue;
    Target copy = **target;
    replace_all(copy.href, placeholder, "<");
    replace_all(copy.title, placeholder, "<");
    *target = std::make_shared<const Target>(std::move(copy));
  }
  for (Node& child : node.children) restore_placeholder(child, placeholder);
}

// markdown-it's link normalisation: percent-encode what is not allowed in a URL, keep escapes.
std::string encode_url(std::string_view url) {
  static constexpr std::string_view kKeep = ";/?:@&=+$,-_.!~*'()#";
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto is_hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  out.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == '%' && i + 2 < url.size() && is_hex(url[i + 1]) && is_hex(url[i + 2])) {
      out.append(url.substr(i, 3));
      i += 2;
    } else if (std::isalnum(c) != 0 || kKeep.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// markdown-it refuses links to these schemes (images may still be data:image/…).
bool refused_url(std::string_view url) {
  std::string lower(js_trim(url));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view scheme : {"vbscript:", "javascript:", "file:", "data:"}) {
    if (lower.starts_with(scheme)) {
      if (scheme != "data:") return true;
      for (std::string_view image : {"data:image/gif;", "data:image/png;", "data:image/jpeg;", "data:image/webp;"}) {
        if (lower.starts_with(image)) return false;
      }
      return true;
    }
  }
  return false;
}

Node empty_paragraph() { return Node{.kind = Kind::paragraph}; }

void fill_if_empty(Node& node) {
  if (node.children.empty()) node.children.push_back(empty_paragraph());
}

bool allowed_in_notice(Kind kind) {
  switch (kind) {
    case Kind::bullet_list:
    case Kind::ordered_list:
    case Kind::checkbox_list:
    case Kind::blockquote:
    case Kind::hr:
    case Kind::paragraph:
    case Kind::heading:
    case Kind::code_block:
      return true;
    default:
      return false;
  }
}

// ---- cmark --------------------------------------------------------------------------------

struct CmarkDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
  void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};

std::unique_ptr<cmark_node, CmarkDeleter> parse_commonmark(std::string_view text, bool tables) {
  static std::once_flag registered;
  std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
  const int options = CMARK_OPT_SOURCEPOS | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE | CMARK_OPT_VALIDATE_UTF8;
  std::unique_ptr<cmark_parser, CmarkDeleter> parser(cmark_parser_new(options));
  cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("strikethrough"));
  if (tables) cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("table"));
  cmark_parser_feed(parser.get(), text.data(), text.size());
  return std::unique_ptr<cmark_node, CmarkDeleter>(cmark_parser_finish(parser.get()));
}

bool type_is(cmark_node* node, const char* name) { return std::strcmp(cmark_node_get_type_string(node), name) == 0; }

// A piece of inline content while Outline's rules still work on it.
struct Inline {
  Node node;
  bool lone_backslash = false;  // a "\" on its own: Outline's old way of writing an empty line
};

class TreeBuilder;

// Blocks of one text: top-level ":::" notices and "$$" math blocks are found here (CommonMark
// knows neither), the rest goes to cmark.
void read_source(std::string_view text, int level, TreeBuilder& builder, std::vector<Node>& out);

class TreeBuilder {
 public:
  void read_commonmark(std::string_view text, int level, std::vector<Node>& out) {
    if (level >= kMaxLevel) return;
    const auto root = parse_commonmark(text, tables);
    const Lines lines = split_lines(text);
    lines_stack_.push_back(&lines);
    blocks(root.get(), level, out);
    lines_stack_.pop_back();
  }

  // Outline's second task-list pass: items directly inside a list opened as a task list become
  // tasks. It tracks lists by nesting level across the whole document.
  std::vector<int> task_list_levels;

  // cmark's tables take time quadratic in the cells of a row: rows of more than a few hundred
  // cells (which no one writes) turn tables off for the document.
  bool tables = true;

 private:
  const Lines& lines() const { return *lines_stack_.back(); }

  std::string_view line(int number) const {
    const Lines& all = lines();
    return number >= 1 && static_cast<std::size_t>(number) <= all.size() ? all[static_cast<std::size_t>(number - 1)]
                                                                           : std::string_view{};
  }

  // The source of a node, lines joined by line feeds, as far as its position is known.
  std::string raw(cmark_node* node) const {
    const int first = cmark_node_get_start_line(node);
    const int last = cmark_node_get_end_line(node);
    if (first < 1 || last < first) return {};
    std::string out;
    for (int n = first; n <= last; ++n) {
      std::string_view text = line(n);
      if (n == last) text = text.substr(0, std::min<std::size_t>(text.size(), std::max(cmark_node_get_end_column(node), 0)));
      if (n == first) {
        const std::size_t from = static_cast<std::size_t>(std::max(cmark_node_get_start_column(node) - 1, 0));
        text = from <= text.size() ? text.substr(from) : std::string_view{};
      }
      if (n > first) out += '\n';
      out.append(text);
    }
    return out;
  }

  char source_char(cmark_node* node) const {
    const std::string_view text = line(cmark_node_get_start_line(node));
    const int column = cmark_node_get_start_column(node);
    return column >= 1 && static_cast<std::size_t>(column) <= text.size() ? text[static_cast<std::size_t>(column - 1)]
                                                                          : '\0';
  }

  void blocks(cmark_node* parent, int level, std::vector<Node>& out) {
    blocks_from(cmark_node_first_child(parent), level, out);
  }

  // The block `first` and the siblings after it.
  void blocks_from(cmark_node* first, int level, std::vector<Node>& out) {
    if (level >= kMaxLevel) return;
    int paragraph_end = -1;  // last line of the paragraph just read, for HTML that continues it
    for (cmark_node* child = first; child != nullptr; child = cmark_node_next(child)) {
      const bool continues_paragraph =
          paragraph_end >= 0 && cmark_node_get_start_line(child) == paragraph_end + 1 && !out.empty() &&
          out.back().kind == Kind::paragraph;
      paragraph_end = -1;
      switch (cmark_node_get_type(child)) {
        case CMARK_NODE_PARAGRAPH:
          paragraph(child, out);
          paragraph_end = cmark_node_get_end_line(child);
          break;
        case CMARK_NODE_HEADING: {
          Node heading{.kind = Kind::heading, .number = cmark_node_get_heading_level(child)};
          heading.children = finish_inlines(inlines(child), raw(child));
          out.push_back(std::move(heading));
          break;
        }
        case CMARK_NODE_BLOCK_QUOTE: {
          Node quote{.kind = Kind::blockquote};
          blocks(child, level + 1, quote.children);
          fill_if_empty(quote);
          out.push_back(std::move(quote));
          break;
        }
        case CMARK_NODE_LIST:
          list(child, level, out);
          break;
        case CMARK_NODE_CODE_BLOCK:
          out.push_back(code_block(child));
          break;
        case CMARK_NODE_THEMATIC_BREAK:
          out.push_back(rule(child));
          break;
        case CMARK_NODE_HTML_BLOCK:
          html_block(child, level, continues_paragraph, out);
          break;
        default:
          if (type_is(child, "table")) out.push_back(table(child));
          break;
      }
    }
  }

  void paragraph(cmark_node* node, std::vector<Node>& out) {
    paragraphs(split_breaks(inlines(node), raw(node)), out);
  }

  // A paragraph holding "\" on its own is Outline's old form of an empty line: each such "\"
  // becomes an empty paragraph before the one that keeps the rest.
  static void paragraphs(std::vector<Inline> content, std::vector<Node>& out) {
    const auto lone = std::count_if(content.begin(), content.end(), [](const Inline& i) { return i.lone_backslash; });
    for (long i = 0; i < lone; ++i) out.push_back(empty_paragraph());
    std::erase_if(content, [](const Inline& i) { return i.lone_backslash; });
    if (lone == 0 || !content.empty()) out.push_back(Node{.kind = Kind::paragraph, .children = merge(std::move(content))});
  }

  void list(cmark_node* node, int level, std::vector<Node>& out) {
    const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
    std::vector<cmark_node*> items;
    for (cmark_node* item = cmark_node_first_child(node); item != nullptr; item = cmark_node_next(item)) {
      items.push_back(item);
    }
    // Outline's first task-list pass: a bullet list opens as a task list when its first item is
    // a task, and closes as one when its last item is a task and nothing follows that task's
    // first paragraph. An ordered list stays one, tasks or not.
    const bool opens_as_tasks = !ordered && !items.empty() && task_paragraph(items.front()) != nullptr;
    cmark_node* last_task = items.empty() ? nullptr : task_paragraph(items.back());
    const bool closes_as_tasks = !ordered && last_task != nullptr && cmark_node_next(last_task) == nullptr;

    Node list{.kind = ordered ? Kind::ordered_list : opens_as_tasks ? Kind::checkbox_list : Kind::bullet_list};
    if (ordered) list.number = std::max(cmark_node_get_list_start(node), 1);
    if (opens_as_tasks) task_list_levels.push_back(level);
    for (cmark_node* item : items) {
      Node converted{.kind = Kind::list_item};
      bool checked = false;
      cmark_node* task = task_paragraph(item, &checked);
      const bool in_task_list = !task_list_levels.empty() && task_list_levels.back() == level;
      if (task != nullptr || in_task_list) {
        converted.kind = Kind::checkbox_item;
        converted.checked = task != nullptr && checked;
      }
      item_blocks(item, task, level + 2, converted.children);
      fill_if_empty(converted);
      list.children.push_back(std::move(converted));
    }
    if (closes_as_tasks && !task_list_levels.empty()) task_list_levels.pop_back();

    // Outline's schema: a list holds items of its own kind only; any other list is dropped.
    const Kind wanted = list.kind == Kind::checkbox_list ? Kind::checkbox_item : Kind::list_item;
    const bool valid = std::all_of(list.children.begin(), list.children.end(), [&](const Node& n) { return n.kind == wanted; });
    if (valid) out.push_back(std::move(list));
  }

  // The item's first paragraph when it holds a task box, else null.
  cmark_node* task_paragraph(cmark_node* item, bool* checked = nullptr) const {
    cmark_node* first = cmark_node_first_child(item);
    if (first == nullptr || cmark_node_get_type(first) != CMARK_NODE_PARAGRAPH) return nullptr;
    return find_task_box(js_trim_end(raw(first)), checked) ? first : nullptr;
  }

  void item_blocks(cmark_node* item, cmark_node* task, int level, std::vector<Node>& out) {
    if (task == nullptr) {
      blocks(item, level, out);
      return;
    }
    // The task's label: the box and what came before it are taken off the first text.
    if (level >= kMaxLevel) return;
    std::vector<Inline> content = split_breaks(inlines(task), raw(task));
    if (!content.empty() && content.front().node.kind == Kind::text && !content.front().lone_backslash) {
      std::string& text = content.front().node.text;
      if (const auto after = find_task_box(text, nullptr)) {
        std::size_t end = *after;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        text = text.substr(*after, end - *after);
        if (text.empty()) content.erase(content.begin());
      }
    }
    paragraphs(std::move(content), out);
    // The rest of the item as usual.
    blocks_from(cmark_node_next(task), level, out);
  }

  Node code_block(cmark_node* node) const {
    Node code{.kind = Kind::code_block};
    const char* literal = cmark_node_get_literal(node);
    code.text = literal != nullptr ? literal : "";
    if (!code.text.empty() && code.text.back() == '\n') code.text.pop_back();
    int length = 0, offset = 0;
    char fence = 0;
    if (cmark_node_get_fenced(node, &length, &offset, &fence) != 0) {
      // The info string as written, unlike cmark's trimmed and unescaped one.
      std::string_view text = line(cmark_node_get_start_line(node));
      std::size_t at = std::min(text.size(), static_cast<std::size_t>(std::max(cmark_node_get_start_column(node) - 1, 0)));
      at += leading_spaces(text.substr(at));
      if (at < text.size()) at += run_of(text, at, text[at]);
      code.info = std::string(text.substr(at));
    }
    return code;
  }

  Node rule(cmark_node* node) const {
    const std::string_view text = line(cmark_node_get_start_line(node));
    const std::size_t at = text.find_first_of("-*_");
    const char marker = at == std::string_view::npos ? '-' : text[at];
    const auto count = std::count(text.begin(), text.end(), marker);
    return Node{.kind = Kind::hr, .text = std::string(static_cast<std::size_t>(std::max<long>(count, 3)), marker)};
  }

  // Outline reads raw HTML as text, so an HTML block is read again as Markdown with the "<"
  // that opened it (and any at the start of its lines) standing for itself.
  void html_block(cmark_node* node, int level, bool continues_paragraph, std::vector<Node>& out) {
    const char* literal = cmark_node_get_literal(node);
    std::string text = literal != nullptr ? literal : "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::string placeholder = pick_placeholder(text);
    std::vector<Node> read;
    if (placeholder.empty()) {
      read.push_back(Node{.kind = Kind::paragraph, .children = {Node{.kind = Kind::text, .text = text}}});
    } else {
      std::string neutral;
      for (std::string_view l : split_lines(text)) {
        const std::size_t indent = leading_spaces(l);
        if (!neutral.empty()) neutral += '\n';
        if (indent <= 3 && indent < l.size() && l[indent] == '<') {
          neutral.append(l.substr(0, indent)).append(placeholder).append(l.substr(indent + 1));
        } else {
          neutral.append(l);
        }
      }
      read_source(neutral, level, *this, read);
      for (Node& n : read) restore_placeholder(n, placeholder);
    }
    auto it = read.begin();
    if (continues_paragraph && it != read.end() && it->kind == Kind::paragraph) {
      // HTML cannot interrupt a paragraph when it is text: the lines continue it.
      std::vector<Node>& previous = out.back().children;
      previous.push_back(Node{.kind = Kind::text, .text = " "});
      for (Node& n : it->children) previous.push_back(std::move(n));
      out.back().children = merge_nodes(std::move(previous));
      ++it;
    }
    for (; it != read.end(); ++it) out.push_back(std::move(*it));
  }

  Node table(cmark_node* node) {
    Node table{.kind = Kind::table};
    const std::uint8_t* align = cmark_gfm_extensions_get_table_alignments(node);
    const std::uint16_t columns = cmark_gfm_extensions_get_table_columns(node);
    for (cmark_node* row = cmark_node_first_child(node); row != nullptr; row = cmark_node_next(row)) {
      const bool header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
      Node converted{.kind = Kind::row};
      std::uint16_t column = 0;
      for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr; cell = cmark_node_next(cell), ++column) {
        Node c{.kind = header ? Kind::header_cell : Kind::cell};
        if (align != nullptr && column < columns) c.align = static_cast<char>(align[column]);
        c.children.push_back(Node{.kind = Kind::paragraph, .children = finish_inlines(inlines(cell), raw(cell))});
        converted.children.push_back(std::move(c));
      }
      table.children.push_back(std::move(converted));
    }
    return table;
  }

  // ---- inline content ----

  // The inline content of `container` as text nodes with marks, walked without recursion.
  std::vector<Inline> inlines(cmark_node* container) const {
    std::vector<Inline> out;
    int count[kMarkCount] = {};
    struct Link {
      std::shared_ptr<const Target> target;
      bool refused;
    };
    std::vector<Link> links;
    auto marks = [&] {
      std::uint8_t m = 0;
      for (std::uint8_t i = 0; i < kMarkCount; ++i) {
        if (count[i] > 0) m |= static_cast<std::uint8_t>(1u << i);
      }
      if (!links.empty() && !links.back().refused) m |= kLink;
      return m;
    };
    auto add_text = [&](std::string text, std::uint8_t m) {
      Node node{.kind = Kind::text, .marks = m, .text = std::move(text)};
      if ((m & kLink) != 0) node.link = links.back().target;
      out.push_back(Inline{std::move(node)});
    };
    auto bump = [&](Mark mark, int by) {
      int index = 0;
      while ((1 << index) != mark) ++index;
      count[index] += by;
    };

    cmark_iter* iter = cmark_iter_new(container);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
      cmark_node* node = cmark_iter_get_node(iter);
      if (node == container) continue;
      const bool enter = event == CMARK_EVENT_ENTER;
      const int by = enter ? 1 : -1;
      const char* literal = cmark_node_get_literal(node);
      switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT: {
          const std::string_view text = literal != nullptr ? literal : "";
          add_text(std::string(text), marks());
          // A lone "\" that was written as one, with no text on either side.
          if (text == "\\" && raw(node) == "\\") {
            cmark_node* prev = cmark_node_previous(node);
            cmark_node* next = cmark_node_next(node);
            const bool alone = (prev == nullptr || cmark_node_get_type(prev) != CMARK_NODE_TEXT) &&
                               (next == nullptr || cmark_node_get_type(next) != CMARK_NODE_TEXT);
            out.back().lone_backslash = alone;
          }
          break;
        }
        case CMARK_NODE_HTML_INLINE:
          add_text(literal != nullptr ? literal : "", marks());
          break;
        case CMARK_NODE_CODE:
          add_text(literal != nullptr ? literal : "", marks() | kCode);
          break;
        case CMARK_NODE_SOFTBREAK:
          add_text(" ", marks());
          break;
        case CMARK_NODE_LINEBREAK:
          add_text("", marks());
          out.back().node.kind = Kind::hard_break;
          break;
        case CMARK_NODE_EMPH:
          bump(kEm, by);
          break;
        case CMARK_NODE_STRONG:
          // "__x__" is underline in Outline, "**x**" is bold.
          bump(source_char(node) == '_' ? kUnderline : kStrong, by);
          break;
        case CMARK_NODE_LINK: {
          const char* url = cmark_node_get_url(node);
          const char* title = cmark_node_get_title(node);
          if (enter) {
            const std::string href = encode_url(url != nullptr ? url : "");
            links.push_back(Link{std::make_shared<const Target>(Target{href, title != nullptr ? title : ""}), refused_url(href)});
            if (links.back().refused) add_text("[", marks());
          } else {
            if (links.back().refused) {
              std::string rest = "](" + std::string(url != nullptr ? url : "");
              if (title != nullptr && *title != '\0') rest += " \"" + std::string(title) + "\"";
              links.pop_back();
              add_text(rest + ")", marks());
            } else {
              links.pop_back();
            }
          }
          break;
        }
        case CMARK_NODE_IMAGE:
          if (enter) {
            add_text("", marks());
            Node& added = out.back().node;
            added.kind = Kind::image;
            read_image(iter, node, added);
          }
          break;
        default:
          if (type_is(node, "strikethrough")) bump(kStrike, by);
          break;
      }
    }
    cmark_iter_free(iter);
    return out;
  }

  // An image, its alternative text read from what it holds; the walk resumes after it.
  static void read_image(cmark_iter* iter, cmark_node* node, Node& image) {
    const char* url = cmark_node_get_url(node);
    Target source{encode_url(url != nullptr ? url : ""), ""};
    std::string title = cmark_node_get_title(node) != nullptr ? cmark_node_get_title(node) : "";
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
      cmark_node* inner = cmark_iter_get_node(iter);
      if (inner == node && event == CMARK_EVENT_EXIT) break;
      if (event != CMARK_EVENT_ENTER) continue;
      const cmark_node_type type = cmark_node_get_type(inner);
      if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE) {
        image.text += cmark_node_get_literal(inner);
      } else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) {
        image.text += '\n';
      }
    }
    // Outline's title attribute carries a layout class and a size " =WxH".
    for (std::string_view layout : {"right-50", "left-50", "full-width"}) {
      const std::size_t at = title.find(layout);
      if (at != std::string::npos) {
        image.info = std::string(layout);
        title.erase(at, layout.size());
      }
    }
    source.title = parse_image_size(title, image);
    image.source = std::make_shared<const Target>(std::move(source));
  }

  // Takes a trailing " =WxH" off an image title into the node.
  static std::string parse_image_size(std::string title, Node& image) {
    const std::size_t x = title.rfind('x');
    if (x == std::string::npos) return title;
    std::size_t eq = x;
    while (eq > 0 && std::isdigit(static_cast<unsigned char>(title[eq - 1])) != 0) --eq;
    if (eq < 2 || title[eq - 1] != '=' || js_space_before(title, eq - 1) == 0) return title;
    const std::string_view width(title.data() + eq, x - eq);
    const std::string_view height(title.data() + x + 1, title.size() - x - 1);
    if (!std::all_of(height.begin(), height.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      return title;
    }
    auto number = [](std::string_view digits) {
      int n = 0;
      for (char c : digits) n = std::min(n * 10 + (c - '0'), 1'000'000);
      return n;
    };
    image.width = number(width);
    image.height = number(height);
    return title.substr(0, eq - 1 - js_space_before(title, eq - 1));
  }

  // Outline's rule for line breaks written as text: when the raw content holds "\n" or "<br>",
  // every text piece is cut there into trimmed pieces with line breaks between.
  static std::vector<Inline> split_breaks(std::vector<Inline> content, const std::string& raw) {
    if (!has_break(raw)) return content;
    std::vector<Inline> out;
    for (Inline& piece : content) {
      if (piece.node.kind != Kind::text || (piece.node.marks & kCode) != 0) {
        out.push_back(std::move(piece));
        continue;
      }
      std::string text;
      const std::string& s = piece.node.text;
      for (std::size_t i = 0; i < s.size();) {
        if (const std::size_t tag = br_tag_at(s, i)) {
          text += "\\n";
          i += tag;
        } else {
          text += s[i++];
        }
      }
      std::vector<std::string> parts;
      std::size_t start = 0;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_break_at(text, i)) {
          parts.push_back(text.substr(start, i - start));
          start = i + 2;
          ++i;
        }
      }
      if (parts.empty()) {
        out.push_back(std::move(piece));
        continue;
      }
      parts.push_back(text.substr(start));
      auto piece_of = [&](Kind kind, std::string s) {
        Inline p;
        p.node.kind = kind;
        p.node.marks = piece.node.marks;
        p.node.link = piece.node.link;
        p.node.text = std::move(s);
        return p;
      };
      for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string_view part = js_trim(parts[k]);
        if (!part.empty()) {
          out.push_back(piece_of(Kind::text, std::string(part)));
          out.back().lone_backslash = part == "\\";
        }
        if (k + 1 < parts.size()) out.push_back(piece_of(Kind::hard_break, {}));
      }
    }
    return out;
  }

  static std::vector<Node> finish_inlines(std::vector<Inline> content, const std::string& raw) {
    return merge(split_breaks(std::move(content), raw));
  }

  // Adjacent text with the same marks is one text node, as in Outline's tree.
  static std::vector<Node> merge(std::vector<Inline> content) {
    std::vector<Node> nodes;
    nodes.reserve(content.size());
    for (Inline& piece : content) nodes.push_back(std::move(piece.node));
    return merge_nodes(std::move(nodes));
  }

  static std::vector<Node> merge_nodes(std::vector<Node> content) {
    std::vector<Node> out;
    out.reserve(content.size());
    for (Node& node : content) {
      if (node.kind == Kind::text && node.text.empty()) continue;
      if (node.kind == Kind::text && !out.empty() && out.back().kind == Kind::text && out.back().marks == node.marks &&
          same_link(out.back(), node)) {
        out.back().text += node.text;
      } else {
        out.push_back(std::move(node));
      }
    }
    return out;
  }

  std::vector<const Lines*> lines_stack_;
};

// ":::style" … ":::" (markdown-it-container): the first line of at least as many colons with
// nothing after them closes it, whatever lies between.
std::size_t notice_end(const Lines& lines, std::size_t open, std::size_t colons) {
  for (std::size_t j = open + 1; j < lines.size(); ++j) {
    const std::string_view l = lines[j];
    const std::size_t indent = leading_spaces(l);
    if (indent > 3) continue;
    const std::size_t n = run_of(l, indent, ':');
    if (n >= colons && is_blank(l.substr(indent + n))) return j;
  }
  return lines.size();
}

void read_source(std::string_view text, int level, TreeBuilder& builder, std::vector<Node>& out) {
  if (level >= kMaxLevel) return;
  const Lines lines = split_lines(text);
  std::size_t chunk_start = 0;
  char fence = 0;
  std::size_t fence_length = 0;
  auto flush = [&](std::size_t end) {
    if (end > chunk_start) {
      const char* from = lines[chunk_start].data();
      const char* to = lines[end - 1].data() + lines[end - 1].size();
      builder.read_commonmark(std::string_view(from, static_cast<std::size_t>(to - from)), level, out);
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    const std::size_t indent = leading_spaces(l);
    if (fence != 0) {
      const std::size_t n = indent <= 3 ? run_of(l, indent, fence) : 0;
      if (n >= fence_length && is_blank(l.substr(indent + n))) fence = 0;
      continue;
    }
    if (indent <= 3 && indent < l.size() && (l[indent] == '`' || l[indent] == '~')) {
      const std::size_t n = run_of(l, indent, l[indent]);
      if (n >= 3 && (l[indent] == '~' || l.substr(indent + n).find('`') == std::string_view::npos)) {
        fence = l[indent];
        fence_length = n;
      }
      continue;
    }
    if (l.starts_with(":::")) {
      flush(i);
      const std::size_t colons = run_of(l, 0, ':');
      const std::size_t end = notice_end(lines, i, colons);
      Node notice{.kind = Kind::notice, .info = std::string(l.substr(colons))};
      if (end > i + 1) {
        const char* from = lines[i + 1].data();
        const char* to = lines[end - 1].data() + lines[end - 1].size();
        read_source(std::string_view(from, static_cast<std::size_t>(to - from)), level + 1, builder, notice.children);
      }
      fill_if_empty(notice);
      if (std::all_of(notice.children.begin(), notice.children.end(), [](const Node& n) { return allowed_in_notice(n.kind); })) {
        out.push_back(std::move(notice));
      }
      i = end;
      chunk_start = std::min(end + 1, lines.size());
      continue;
    }
    if (l.starts_with("$$")) {
      flush(i);
      // Outline's math block: "$$" to the next line ending in "$$", or to the end.
      std::string first(l.substr(2));
      std::string content;
      std::size_t next = i;
      const std::string_view trimmed_first = js_trim(first);
      bool found = trimmed_first.size() >= 2 && trimmed_first.ends_with("$$");
      std::string last;
      if (found) {
        first = std::string(trimmed_first.substr(0, trimmed_first.size() - 2));
      } else {
        for (next = i + 1; next < lines.size(); ++next) {
          const std::string_view candidate = js_trim(lines[next]);
          if (candidate.size() >= 2 && candidate.ends_with("$$")) {
            const std::string_view body = lines[next].substr(leading_spaces(lines[next]));
            last = std::string(body.substr(0, body.rfind("$$")));
            found = true;
            break;
          }
        }
      }
      if (!js_trim(first).empty()) content += first + "\n";
      for (std::size_t k = i + 1; k < next && k < lines.size(); ++k) content.append(lines[k]).append("\n");
      if (!js_trim(last).empty()) content += last;
      if (!content.empty() && content.back() == '\n') content.pop_back();
      out.push_back(Node{.kind = Kind::math_block, .text = std::move(content)});
      i = std::min(next, lines.size());
      chunk_start = std::min(i + 1, lines.size());
      continue;
    }
  }
  flush(lines.size());
}

// Outline's input is JavaScript text: line ends are line feeds and NUL is U+FFFD.
std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\0') {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
  }
  return out;
}

constexpr std::size_t kMaxTableCells = 256;
constexpr std::size_t kMaxPrefixColumns = 200;

bool has_huge_rows(std::string_view text) {
  std::size_t pipes = 0;
  for (char c : text) {
    if (c == '\n') {
      pipes = 0;
    } else if (c == '|' && ++pipes > kMaxTableCells) {
      return true;
    }
  }
  return false;
}

// The start of a line that can open or continue containers: white space, list markers and ">".
std::size_t container_prefix(std::string_view line, std::size_t* markers, std::size_t* columns) {
  std::size_t i = 0;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      *columns = (*columns / 4 + 1) * 4;
      continue;
    }
    if (c == '-' || c == '*' || c == '+' || c == '.' || c == ')') ++*markers;
    if (c != ' ' && c != '>' && c != '-' && c != '*' && c != '+' && c != '.' && c != ')' && (c < '0' || c > '9')) break;
    ++*columns;
  }
  return i;
}

// cmark walks every open list item on each blank line, so lists nested N deep and B blank lines
// cost N×B. Outline keeps no more than 50 nested lists, so where that product could be large the
// container prefix of each line is cut to 200 columns, which bounds how deep cmark nests.
std::string tame_nesting(std::string source) {
  std::size_t markers = 0, blanks = 0;
  for (std::string_view line : split_lines(source)) {
    std::size_t columns = 0;
    if (is_blank(line)) ++blanks;
    container_prefix(line, &markers, &columns);
  }
  if (markers * blanks <= 2'000'000) return source;
  std::string out;
  out.reserve(source.size());
  for (std::string_view line : split_lines(source)) {
    std::size_t ignored = 0, columns = 0;
    const std::size_t prefix = container_prefix(line, &ignored, &columns);
    if (!out.empty() || line.data() != source.data()) out += '\n';
    if (columns <= kMaxPrefixColumns) {
      out.append(line);
      continue;
    }
    std::size_t keep = 0, kept_columns = 0;
    while (keep < prefix && kept_columns < kMaxPrefixColumns) {
      kept_columns = line[keep] == '\t' ? (kept_columns / 4 + 1) * 4 : kept_columns + 1;
      ++keep;
    }
    out.append(line.substr(0, keep)).append(line.substr(prefix));
  }
  return out;
}

}  // namespace

Node read_markdown(std::string_view text) {
  const std::string source = tame_nesting(normalise(text));
  Node doc{.kind = Kind::doc};
  TreeBuilder builder;
  builder.tables = !has_huge_rows(source);
  read_source(source, 0, builder, doc.children);
  fill_if_empty(doc);
  return doc;
}

}  // namespace devserver::markdown
