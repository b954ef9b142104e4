// The document tree Outline keeps for a document: the node types of its editor schema that
// plain Markdown can produce, with marks on text. The reader builds it from Markdown the way
// Outline's parser does; the writer turns it back into Markdown the way Outline's serializer does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devserver::markdown {

enum class Kind : std::uint8_t {
  doc,
  paragraph,
  heading,
  blockquote,
  bullet_list,
  ordered_list,
  checkbox_list,
  list_item,
  checkbox_item,
  code_block,
  math_block,
  notice,
  hr,
  table,
  row,
  header_cell,
  cell,
  text,
  hard_break,
  image,
};

// Marks in the order of Outline's schema, which decides the order they are opened in.
enum Mark : std::uint8_t {
  kLink = 1 << 0,
  kCode = 1 << 1,
  kStrong = 1 << 2,
  kEm = 1 << 3,
  kUnderline = 1 << 4,
  kStrike = 1 << 5,
};
inline constexpr std::uint8_t kMarkCount = 6;

// Where a link or an image points.
struct Target {
  std::string href;
  std::string title;

  bool operator==(const Target&) const = default;
};

struct Node {
  Kind kind = Kind::paragraph;
  std::uint8_t marks = 0;  // text, hard breaks and images
  bool checked = false;    // checkbox items
  char align = 0;          // table cells: 'l', 'c', 'r', or 0 for none
  int number = 0;          // heading level; first number of an ordered list
  int width = 0;           // image size, 0 when not given
  int height = 0;
  std::string text{};   // text; code and math content; rule markup; image alt
  std::string info{};   // code language; notice style; image layout class
  std::shared_ptr<const Target> link{};    // with kLink; shared by the text the link covers
  std::shared_ptr<const Target> source{};  // images
  std::vector<Node> children{};
};

inline bool same_link(const Node& a, const Node& b) {
  return a.link == b.link || (a.link != nullptr && b.link != nullptr && *a.link == *b.link);
}

}  // namespace devserver::markdown
