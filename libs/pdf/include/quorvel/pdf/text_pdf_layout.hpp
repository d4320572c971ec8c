// Layout of clean-text blocks on A4 pages, before anything is drawn: every
// item gets its page, its position (PDF points from the top-left corner, y
// growing downwards; y is the top of the item) and its face and size.
// Widths come from the faces' integer advances; all arithmetic is single
// precision, so positions are reproducible to the bit.
//
//   auto pages = clean_text::layout_pages(blocks, regular, bold);
//   for (const auto& page : pages) for (const auto& item : page) draw(item);
#pragma once

#include "quorvel/pdf/clean_text_blocks.hpp"
#include "quorvel/pdf/font_face.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel::pdf::clean_text {

// Page geometry shared by the layout and the renderer.
namespace geometry {
inline constexpr float page_width = 595.28f;
inline constexpr float page_height = 841.89f;
inline constexpr float left = 42.0f;
inline constexpr float right = 553.28f;
inline constexpr float content_width = 511.28f;
inline constexpr float header_top = 44.0f;
inline constexpr float first_page_top = 76.0f;
inline constexpr float later_page_top = 44.0f;
inline constexpr float bottom = 777.89f;
inline constexpr float footer_rule_y = 803.89f;
inline constexpr float footer_baseline = 817.89f;
inline constexpr float bullet_marker_x = 50.0f;
inline constexpr float bullet_text_x = 60.0f;
inline constexpr float bullet_wrap = 493.28f;
inline constexpr float label_x = 46.0f;
inline constexpr float value_x = 291.0f;
inline constexpr float reference_right = 549.28f;
inline constexpr float reference_min_x = 420.0f;
inline constexpr float label_wrap = 237.0f;
inline constexpr float meta_left_x = 52.0f;
inline constexpr float meta_right_x = 301.64f;
inline constexpr float meta_narrow = 241.64f;
inline constexpr float meta_wrap = 491.28f;
}  // namespace geometry

struct MetadataCell {
  float x = 0;
  std::string text;
  friend bool operator==(const MetadataCell&, const MetadataCell&) = default;
};
using MetadataRow = std::vector<MetadataCell>;  // one or two cells

namespace item {
struct DocumentHeader {
  float y = 0;
};
struct MetadataBox {
  std::vector<MetadataRow> rows;
  float y = 0;
  float height = 0;
};
struct SectionHeader {
  std::string text;
  float y = 0;
};
struct TableHeader {
  float y = 0;
};
struct TableRow {
  std::vector<std::string> label_lines;
  std::string value;
  std::string reference;
  float y = 0;
  float height = 0;
  bool shaded = false;
};
struct BulletMarker {
  float y = 0;
  float x = 0;
};
struct TextLine {
  std::string text;
  float y = 0;
  float x = 0;
  float size = 0;
  bool bold = false;
};
}  // namespace item

using PageItem = std::variant<item::DocumentHeader, item::MetadataBox, item::SectionHeader,
                              item::TableHeader, item::TableRow, item::BulletMarker, item::TextLine>;
using PageLayout = std::vector<PageItem>;

// Width in points of `text` set in `face` at `size`.
float measure_text_width(std::string_view text, const FontFace& face, float size);

// Lines of at most `max_width` points (a word wider than that is cut into
// chunks); runs of white space collapse. Never empty: a blank text gives "".
std::vector<std::string> wrap_text(std::string_view text, const FontFace& face, float max_width, float size);

// Where drawing puts things that the layout does not position.
// A text cut at its placeholder tags: plain and tag segments, left to right,
// each starting where the previous one ended. Tags get a tinted box from
// x - 1.5 to x + width + 1.5.
struct StyledSegment {
  std::string_view text;
  bool tag = false;
  float x = 0;
  float width = 0;
};
std::vector<StyledSegment> tag_segments(std::string_view text, const FontFace& face, float x, float size);
// "Page 2 / 5", right-aligned at the right content edge (never left of it).
std::string page_number_label(std::size_t page, std::size_t pages);
float page_number_x(std::string_view label, const FontFace& regular);
// A reference value ends at the table's right edge, but starts no further
// left than x 420 (a long one runs past the edge, unwrapped).
float reference_x(std::string_view reference, const FontFace& regular);

// The pages in order; the first always starts with the document header.
std::vector<PageLayout> layout_pages(const std::vector<LayoutBlock>& blocks, const FontFace& regular,
                                     const FontFace& bold);

}  // namespace quorvel::pdf::clean_text
