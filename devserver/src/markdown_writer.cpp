/*
 * Serialises the document tree to Markdown with a Writer that walks blocks recursively. The Writer
 * keeps the output, the line prefix of the enclosing containers, and the last closed block; the
 * blank lines that separate that block are written only when the next content arrives. Inline
 * content goes through render_inline, which compares each node's marks with the open ones and
 * closes or opens delimiters to match. Table cells are rendered by separate Writers and flattened
 * to one line. finish then turns lone backslash lines into blank lines and trims the result.
 */
#include "markdown_writer.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "markdown_text.hpp"

namespace devserver::markdown {

namespace {

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out.append(s);
  return out;
}

// A mark on an inline node; link marks are equal when they go to the same place.
struct MarkRef {
  Mark type;
  const Node* owner;  // for a link, the node whose `link` and `link_title` it carries

  bool operator==(const MarkRef& other) const {
    if (type != other.type) return false;
    return type != kLink || same_link(*owner, *other.owner);
  }
};

// Marks come out in ascending bit order, each pointing back at this node so that link marks can be
// compared by target. Callers treat the last entry as the innermost mark.
std::vector<MarkRef> marks_of(const Node& node) {
  std::vector<MarkRef> marks;
  for (std::uint8_t bit = 0; bit < kMarkCount; ++bit) {
    const auto mark = static_cast<Mark>(1u << bit);
    if ((node.marks & mark) != 0) marks.push_back(MarkRef{mark, &node});
  }
  return marks;
}

bool has_mark(const Node& node, const MarkRef& mark) {
  const auto marks = marks_of(node);
  return std::find(marks.begin(), marks.end(), mark) != marks.end();
}

// Bold, italic, underline and strikethrough may be opened and closed in any order, and move
// white space at their edges outside them.
bool mixable(Mark mark) { return mark == kStrong || mark == kEm || mark == kUnderline || mark == kStrike; }

std::string text_content(const Node& node) {
  switch (node.kind) {
    case Kind::text:
    case Kind::code_block:
    case Kind::math_block:
      return node.text;
    case Kind::hard_break:
      return "\n";
    default:
      break;
  }
  std::string out;
  for (const Node& child : node.children) out += text_content(child);
  return out;
}

bool has_non_space(std::string_view s) { return !js_trim(s).empty(); }

// The backticks around inline code: one more than the longest run inside, padded with a space.
std::string backticks_for(const Node& node, int side) {
  // Only a text node's own backticks count. For "a``b" the longest run is 2, so the opening side
  // (side < 0) is "``` " and the closing side is " ```". A node without backticks gets a single
  // "`" on each side.
  std::size_t longest = 0;
  if (node.kind == Kind::text) {
    std::size_t run = 0;
    for (char c : node.text) {
      run = c == '`' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  std::string result = longest > 0 && side > 0 ? " `" : "`";
  result.append(longest, '`');
  if (longest > 0 && side < 0) result += ' ';
  return result;
}

std::string quote(std::string_view s) {
  // Picks the first pair the title does not contain: a title holding a double quote gets single
  // quotes, and one holding both gets parentheses.
  const std::string_view wrap = s.find('"') == std::string_view::npos    ? "\"\""
                                : s.find('\'') == std::string_view::npos ? "''"
                                                                         : "()";
  return std::string(1, wrap[0]) + std::string(s) + wrap[1];
}

// A backslash before each of `chars` in `s`.
std::string escape_chars(std::string_view s, std::string_view chars) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (chars.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

bool is_word_scheme(std::string_view href) {
  std::size_t i = 0;
  while (i < href.size() && (std::isalnum(static_cast<unsigned char>(href[i])) != 0 || href[i] == '_')) ++i;
  return i > 0 && i < href.size() && href[i] == ':';
}

// Outline's serializer state: the output so far, the prefix of the current container's lines,
// and the block that was just closed (a blank line goes before whatever comes next).
class Writer {
 public:
  std::string out;

  void render_content(const Node& parent) {
    for (std::size_t i = 0; i < parent.children.size(); ++i) render(parent.children[i], parent, i);
  }

  void render_table(const Node& node) {
    if (node.children.empty()) return;
    // Ends the previous block's line without a separator line; the line feed appended next then
    // leaves exactly one blank line before the table.
    flush_close(1);
    const bool previous_in_table = in_table_;
    in_table_ = true;
    const Node& header = node.children.front();
    std::vector<std::size_t> widths;
    // Column widths come from the header row alone, each at least 3: header cells "Name" and "A"
    // give widths 4 and 3.
    for (const Node& cell : header.children) widths.push_back(std::max<std::size_t>(utf16_length(text_content(cell)), 3));
    append("\n");
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      const Node& row = node.children[i];
      for (std::size_t j = 0; j < row.children.size(); ++j) {
        append(j == 0 ? "| " : " | ");
        // A row is one line: each cell is written on its own and its line feeds become <br>.
        Writer cell;
        cell.in_table_ = true;
        cell.in_list_ = in_list_;
        cell.in_tight_list_ = in_tight_list_;
        for (const Node& block : row.children[j].children) {
          if (block.kind == Kind::paragraph && block.children.empty()) continue;
          // Clearing closed_ drops the blank lines that would otherwise separate a cell's blocks.
          cell.closed_ = nullptr;
          cell.render(block, row.children[j], j);
        }
        // Line feeds at the cell's edges are stripped, and those left inside become "<br>", so the
        // row stays on one line.
        std::string_view content = cell.out;
        while (!content.empty() && content.front() == '\n') content.remove_prefix(1);
        while (!content.empty() && content.back() == '\n') content.remove_suffix(1);
        std::string flat;
        for (char c : content) c == '\n' ? flat.append("<br>") : flat.append(1, c);
        append(flat);
        // Padding is measured in UTF-16 units, like the widths. A cell longer than its column, or
        // past the header's cell count, is left unpadded.
        const std::size_t length = utf16_length(flat);
        if (j < widths.size() && widths[j] > length) append(std::string(widths[j] - length, ' '));
      }
      append(" |\n");
      if (i == 0) {
        // Each separator cell spans w+2 characters, which lines it up with "| ", the padded cell
        // and " ". With w=4 this gives left "|:-----", centre "|:----:", right "|-----:" and none
        // "|------".
        for (std::size_t j = 0; j < header.children.size(); ++j) {
          const std::size_t w = widths[j];
          const char align = header.children[j].align;
          out += align == 'l' || align == 'c' ? "|:" : "|";
          out.append(align == 'c' ? w : align == 0 ? w + 2 : w + 1, '-');
          if (align == 'c' || align == 'r') out += ':';
        }
        append("|\n");
      }
    }
    in_table_ = previous_in_table;
  }

  void render(const Node& node, const Node& parent, std::size_t index) {
    switch (node.kind) {
      case Kind::doc:
        render_content(node);
        break;
      case Kind::paragraph:
        // Writes nothing for an empty paragraph at the top level, and a lone backslash line inside
        // a container.
        if (node.children.empty() && !in_table_) {
          // Outline writes an empty paragraph as "\" on a line of its own and turns that into
          // an extra blank line, which its next read drops. Writing nothing where the line
          // would stand alone gives that second reading at once, so rewriting is stable.
          if (!delim_.empty()) write("\\\n");
        } else {
          render_inline(node);
          close_block(node);
        }
        break;
      case Kind::heading:
        // The heading level is the node's number, so 2 gives "## ".
        write(repeat("#", static_cast<std::size_t>(node.number)) + " ");
        render_inline(node);
        close_block(node);
        break;
      case Kind::blockquote:
        wrap_block("> ", "", node, [&] { render_content(node); });
        break;
      case Kind::bullet_list:
        render_list(node, "  ", [](std::size_t) { return std::string("* "); });
        break;
      case Kind::checkbox_list:
        render_list(node, "  ", [](std::size_t) { return std::string("- "); });
        break;
      case Kind::ordered_list: {
        // Goes through write(), so any pending separator is flushed first and one further line
        // feed follows before the list starts.
        write("\n");
        const std::size_t start = static_cast<std::size_t>(node.number);
        // Numbers are right-aligned to the widest one. Start 9 with 3 items gives width 2, markers
        // " 9. ", "10. " and "11. ", and a four-space continuation indent.
        const std::size_t width = std::to_string(start + node.children.size() - 1).size();
        render_list(node, std::string(width + 2, ' '), [&](std::size_t i) {
          const std::string number = std::to_string(start + i);
          return std::string(width - std::min(width, number.size()), ' ') + number + ". ";
        });
        break;
      }
      case Kind::list_item:
      case Kind::checkbox_item:
        if (node.kind == Kind::checkbox_item) append(node.checked ? "[x] " : "[ ] ");
        // Inside a table an item's blocks are written inline, joined by single spaces, because a
        // row cannot hold line breaks.
        if (in_table_) {
          for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) append(" ");
            render_inline(node.children[i]);
          }
        } else {
          render_content(node);
        }
        break;
      case Kind::code_block:
        write("```" + node.info + "\n");
        // Code is written unescaped; raw_block_text escapes backslash and pipe only inside a
        // table.
        text(raw_block_text(node.text), false);
        // Puts the closing fence on its own line whatever the code ends with.
        ensure_new_line();
        write("```");
        close_block(node);
        break;
      case Kind::math_block:
        write("$$\n");
        text(raw_block_text(node.text), false);
        ensure_new_line();
        write("$$");
        close_block(node);
        break;
      case Kind::notice:
        write("\n:::" + (node.info.empty() ? std::string("info") : node.info) + "\n");
        render_content(node);
        ensure_new_line();
        write(":::");
        close_block(node);
        break;
      case Kind::hr:
        write("\n" + node.text);
        close_block(node);
        break;
      case Kind::table:
        render_table(node);
        close_block(node);
        break;
      case Kind::text:
        text(node.text);
        break;
      case Kind::hard_break:
        // Outside tables a hard break is written as the two characters backslash and n, not as a
        // line feed.
        write(in_table_ ? "<br>" : "\\n");
        break;
      case Kind::image:
        write(image(node));
        break;
      case Kind::row:
      case Kind::header_cell:
      case Kind::cell:
        break;  // written by render_table
    }
    (void)parent;
    (void)index;
  }

 private:
  bool at_blank() const { return out.empty() || out.back() == '\n'; }

  void append(std::string_view s) { out.append(s); }

  // Writes the separator owed to the last closed block, if any. The line is ended, then size - 1
  // lines follow, each holding the container prefix with its trailing spaces trimmed. So 1 only
  // ends the line, 2 gives one blank line (">" inside a quote), and 3 gives two.
  void flush_close(int size = 2) {
    if (closed_ == nullptr) return;
    if (!at_blank()) append("\n");
    if (size > 1) {
      const std::string_view trimmed = js_trim_end(delim_);
      for (int i = 1; i < size; ++i) {
        append(trimmed);
        append("\n");
      }
    }
    closed_ = nullptr;
  }

  // Writes the first-line marker, extends the prefix for the content's later lines, then restores
  // it before closing the node. The separator after the block therefore uses the outer prefix.
  void wrap_block(std::string_view delim, std::string_view first_delim, const Node& node,
                  const std::function<void()>& content) {
    const std::string old = delim_;
    write(first_delim.empty() ? delim : first_delim);
    delim_ += delim;
    content();
    delim_ = old;
    close_block(node);
  }

  void ensure_new_line() {
    if (!at_blank()) append("\n");
  }

  // Every write settles the pending separator first, then adds the container prefix when a new
  // line begins.
  void write(std::string_view content = {}) {
    flush_close();
    if (!delim_.empty() && at_blank()) append(delim_);
    append(content);
  }

  // Separation is deferred: the next write decides how many blank lines to emit, and the end of
  // the document emits none.
  void close_block(const Node& node) { closed_ = &node; }

  void text(std::string_view s, bool escape = true) {
    // Splits on line feeds so that each line gets the container prefix. start_of_line is taken
    // before write() because a pending separator will start a new line.
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = s.find('\n', start);
      const std::string_view line = s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      const bool start_of_line = at_blank() || closed_ != nullptr;
      write();
      if (escape) {
        append(esc(line, start_of_line));
      } else {
        append(line);
      }
      if (end == std::string_view::npos) return;
      append("\n");
      start = end + 1;
    }
  }

  // Code and math keep their text, but inside a table cell "\" and "|" are escaped.
  std::string raw_block_text(const std::string& s) const { return in_table_ ? escape_chars(s, "\\|") : s; }


  // Outline's escaping of text: "`", "*", "\" and "~" always; "[" when a "](" follows on the
  // line; at the start of a line ":", "#", "-", "*", "+" and a number followed by a dot.
  std::string esc(std::string_view s, bool start_of_line) const {
    // Applied line by line from text(): "a*b [x](y)" becomes "a\*b \[x](y)". At a line start, "#
    // h" becomes "\# h" and "12. x" becomes "12\. x".
    std::string out = escape_chars(s, "`*\\~");
    // "[" followed later on its line by "](": scanned from the end so that it stays linear.
    std::vector<bool> escape_bracket;
    // The backward scan flags each "[" that has a "](" after it on the same line. Resetting at
    // each line feed keeps a later link from reaching into earlier lines.
    if (out.find("](") != std::string::npos) {
      escape_bracket.assign(out.size(), false);
      bool link_follows = false;
      for (std::size_t i = out.size(); i-- > 0;) {
        if (out[i] == '\n') link_follows = false;
        if (out[i] == '[' && link_follows) escape_bracket[i] = true;
        if (out[i] == ']' && i + 1 < out.size() && out[i + 1] == '(') link_follows = true;
      }
    }
    if (std::find(escape_bracket.begin(), escape_bracket.end(), true) != escape_bracket.end()) {
      std::string with;
      with.reserve(out.size() + 4);
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (escape_bracket[i]) with += '\\';
        with += out[i];
      }
      out = std::move(with);
    }
    if (start_of_line && !out.empty()) {
      // A leading "*" was already escaped above, so out starts with a backslash here and gets no
      // second one.
      if (std::string_view(":#-*+").find(out.front()) != std::string_view::npos) {
        out = "\\" + out;
      } else {
        std::size_t digits = 0;
        while (digits < out.size() && out[digits] >= '0' && out[digits] <= '9') ++digits;
        if (digits > 0 && digits < out.size() && out[digits] == '.') {
          out = out.substr(0, digits) + "\\" + out.substr(digits);
        }
      }
    }
    // Pipes are escaped last so that the backslashes added before them are not escaped again.
    return in_table_ ? escape_chars(out, "|") : out;
  }

  void render_list(const Node& node, const std::string& delim, const std::function<std::string(std::size_t)>& first_delim) {
    // In a table the items run on one line, with each marker trimmed to one space: bullets "a" and
    // "b" become "* a <br> * b".
    if (in_table_) {
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0) append(" <br> ");
        append(std::string(js_trim(first_delim(i))) + " ");
        render(node.children[i], node, i);
      }
      return;
    }
    // A list right after a list of the same kind is separated by two blank lines so that the two
    // are not read back as one list.
    if (closed_ != nullptr && closed_->kind == node.kind) {
      flush_close(3);
    } else if (in_tight_list_) {
      flush_close(1);
    }
    // Outline's lists are always tight: no blank line between items.
    const bool previous_tight = in_tight_list_;
    const bool previous_list = in_list_;
    in_list_ = true;
    in_tight_list_ = true;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      if (i > 0) flush_close(1);
      // wrap_block closes the list node itself. After the last item closed_ therefore points at
      // the list, and the next block compares against its kind.
      wrap_block(delim, first_delim(i), node, [&] { render(node.children[i], node, i); });
    }
    in_list_ = previous_list;
    in_tight_list_ = previous_tight;
  }

  std::string image(const Node& node) const {
    // Outline puts a space before an image outside lists.
    std::string markdown = in_list_ ? "" : " ";
    std::string alt = node.text;
    // Only the first line feed in the alt text is removed.
    if (const std::size_t at = alt.find('\n'); at != std::string::npos) alt.erase(at, 1);
    const Target& source = node.source != nullptr ? *node.source : Target{};
    markdown += "![" + esc(alt, false) + "](" + esc(source.href, false);
    std::string size;
    // The size goes inside the title. Width 200 with no height gives " =200x", and with no title
    // the image is written ![a](u " =200x").
    if (node.width != 0 || node.height != 0) {
      size = " =" + (node.width != 0 ? std::to_string(node.width) : "") + "x" +
             (node.height != 0 ? std::to_string(node.height) : "");
    }
    if (!node.info.empty()) {
      markdown += " \"" + esc(node.info, false) + size + "\"";
    } else if (!source.title.empty()) {
      markdown += " \"" + esc(source.title, false) + size + "\"";
    } else if (!size.empty()) {
      markdown += " \"" + size + "\"";
    }
    return markdown + ")";
  }

  // Is the link at `index` written as "<url>": no title, a scheme, and its text is its address?
  bool is_plain_url(const MarkRef& link, const Node& parent, std::size_t index, int side) const {
    const Node& owner = *link.owner;
    if (owner.link == nullptr || !owner.link->title.empty() || !is_word_scheme(owner.link->href)) return false;
    const auto& kids = parent.children;
    if (side < 0 && index == 0) return false;
    const std::size_t at = side < 0 ? index - 1 : index;
    if (at >= kids.size()) return false;
    const Node& content = kids[at];
    if (content.kind != Kind::text || content.text != owner.link->href) return false;
    const auto marks = marks_of(content);
    if (marks.empty() || !(marks.back() == link)) return false;
    if (index == (side < 0 ? 1 : kids.size() - 1)) return true;
    if (side < 0 && index < 2) return false;
    const std::size_t next = side < 0 ? index - 2 : index + 1;
    return next >= kids.size() || !has_mark(kids[next], link);
  }

  std::string mark_string(const MarkRef& mark, bool open, const Node& parent, std::size_t index) const {
    switch (mark.type) {
      case kStrong:
        return "**";
      case kEm:
        return "*";
      case kUnderline:
        return "__";
      case kStrike:
        return "~~";
      case kCode: {
        // The code text is the node at index when opening and the one before it when closing. Out
        // of range, a single backtick is used.
        const std::size_t at = open ? index : index - 1;
        return at < parent.children.size() ? backticks_for(parent.children[at], open ? -1 : 1) : "`";
      }
      case kLink:
        if (open) return is_plain_url(mark, parent, index, 1) ? "<" : "[";
        if (is_plain_url(mark, parent, index, -1)) return ">";
      {
        const Target& target = mark.owner->link != nullptr ? *mark.owner->link : Target{};
        // Closing writes the escaped address and, when present, the quoted title, as in ](u "t").
        return "](" + esc(target.href, false) + (target.title.empty() ? "" : " " + quote(target.title)) + ")";
      }
    }
    return {};
  }

  // Inline content with its marks opened and closed around it, as Outline's serializer does.
  void render_inline(const Node& parent) {
    // progress closes the marks a node does not share, writes the white space carried over, opens
    // the node's new marks and renders it. A final call with no node closes whatever is still
    // open.
    const auto& kids = parent.children;
    std::vector<MarkRef> active;
    std::string trailing;
    auto progress = [&](const Node* node, std::size_t index) {
      std::vector<MarkRef> marks = node != nullptr ? marks_of(*node) : std::vector<MarkRef>{};
      // A line break keeps only the marks that go on after it.
      if (node != nullptr && node->kind == Kind::hard_break) {
        // A break keeps a mark only if the next node carries it and is not just white space. Marks
        // therefore close before a trailing break, and a break at the end keeps none.
        std::erase_if(marks, [&](const MarkRef& m) {
          if (index + 1 == kids.size()) return true;
          const Node& next = kids[index + 1];
          return !(has_mark(next, m) && (next.kind != Kind::text || has_non_space(next.text)));
        });
      }
      std::string leading = std::move(trailing);
      trailing.clear();
      std::string_view body;  // the text written, when white space moved out of the marks
      bool trimmed = false;
      bool skip = false;
      // For emphasis-like marks, edge white space moves outside the delimiters: bold " hi "
      // becomes " **hi** ". The trailing space is held back until after the next closing marks.
      if (node != nullptr && node->kind == Kind::text &&
          std::any_of(marks.begin(), marks.end(), [](const MarkRef& m) { return mixable(m.type); })) {
        const std::string_view all = node->text;
        const std::string_view after_lead = js_trim_start(all);
        const std::string_view inner = js_trim_end(after_lead);
        const std::string_view lead = all.substr(0, all.size() - after_lead.size());
        const std::string_view trail = after_lead.substr(inner.size());
        leading += lead;
        trailing = std::string(trail);
        if (!lead.empty() || !trail.empty()) {
          if (!inner.empty()) {
            body = inner;
            trimmed = true;
          } else {
            // Text made only of white space is written unmarked. Taking the active marks as its
            // own means nothing is closed or opened around it.
            skip = true;
            marks = active;
          }
        }
      }
      // A code mark is written specially only when innermost. It is kept out of active, and it
      // wraps the text in a single call.
      const bool no_escape = !marks.empty() && marks.back().type == kCode;
      const std::optional<MarkRef> inner_mark = marks.empty() ? std::nullopt : std::optional<MarkRef>(marks.back());
      const std::size_t length = marks.size() - (no_escape ? 1 : 0);
      // Reorder mixable marks so that those already open stay open.
      for (std::size_t i = 0; i < length; ++i) {
        if (!mixable(marks[i].type)) break;
        // A mark already open at another position is moved there, so shared marks stay open
        // instead of being closed and reopened.
        for (std::size_t j = 0; j < active.size(); ++j) {
          if (!mixable(active[j].type)) break;
          if (marks[i] == active[j]) {
            std::vector<MarkRef> reordered;
            if (i > j) {
              reordered.insert(reordered.end(), marks.begin(), marks.begin() + static_cast<long>(j));
              reordered.push_back(marks[i]);
              reordered.insert(reordered.end(), marks.begin() + static_cast<long>(j), marks.begin() + static_cast<long>(i));
              reordered.insert(reordered.end(), marks.begin() + static_cast<long>(i) + 1,
                               marks.begin() + static_cast<long>(length));
              marks = std::move(reordered);
            } else if (j > i) {
              reordered.insert(reordered.end(), marks.begin(), marks.begin() + static_cast<long>(i));
              reordered.insert(reordered.end(), marks.begin() + static_cast<long>(i) + 1,
                               marks.begin() + static_cast<long>(j));
              reordered.push_back(marks[i]);
              reordered.insert(reordered.end(), marks.begin() + static_cast<long>(j),
                               marks.begin() + static_cast<long>(length));
              marks = std::move(reordered);
            }
            break;
          }
        }
      }
      // The leading marks that already match stay open; the rest close, innermost first.
      std::size_t keep = 0;
      while (keep < std::min(active.size(), length) && marks[keep] == active[keep]) ++keep;
      while (keep < active.size()) {
        const MarkRef closing = active.back();
        active.pop_back();
        text(mark_string(closing, false, parent, index), false);
      }
      if (!leading.empty()) text(leading);
      if (node == nullptr || skip) return;
      while (active.size() < length) {
        const MarkRef opening = marks[active.size()];
        active.push_back(opening);
        text(mark_string(opening, true, parent, index), false);
      }
      // Code text is written with its backticks in one unescaped piece, apart from pipes inside a
      // table.
      if (no_escape && node->kind == Kind::text) {
        const std::string_view written = trimmed ? body : std::string_view(node->text);
        const std::string code = in_table_ ? escape_chars(written, "|") : std::string(written);
        text(mark_string(*inner_mark, true, parent, index) + code + mark_string(*inner_mark, false, parent, index + 1),
             false);
      } else if (trimmed) {
        // Trimmed text is written here because rendering the node would write its white space
        // again.
        text(body);
      } else {
        render(*node, parent, index);
      }
    };
    for (std::size_t i = 0; i < kids.size(); ++i) progress(&kids[i], i);
    progress(nullptr, kids.size());
  }

  // The line prefix of the enclosing containers: a list inside a quote gives "> " followed by "
  // ".
  std::string delim_;
  // The last closed block whose separator has not been written yet.
  const Node* closed_ = nullptr;
  // Set while writing table rows; it changes how breaks, lists, empty paragraphs and escaping are
  // written.
  bool in_table_ = false;
  bool in_list_ = false;
  bool in_tight_list_ = false;
};

// What Outline's API does to the serializer's output: an empty paragraph's "\" line becomes a
// blank line, and the text is trimmed.
std::string finish(std::string text) {
  // A line holding only a backslash becomes an empty line, so "a\n\\\nb" becomes "a\n\nb".
  // JavaScript-style trimming then removes white space at both ends.
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const bool line_start = i == 0 || text[i] == '\n';
    const std::size_t backslash = text[i] == '\n' ? i + 1 : i;
    if (line_start && backslash < text.size() && text[backslash] == '\\' &&
        (backslash + 1 == text.size() || text[backslash + 1] == '\n')) {
      out += "\n\n";
      i = backslash + (backslash + 1 < text.size() ? 2 : 1);
      continue;
    }
    out += text[i++];
  }
  return std::string(js_trim(out));
}

}  // namespace

std::string write_markdown(const Node& doc) {
  Writer writer;
  // render ignores parent and index, so the document can serve as both.
  writer.render(doc, doc, 0);
  return finish(std::move(writer.out));
}

}  // namespace devserver::markdown
