// Small PDFs that ask for far more work than their size: images declaring
// huge pictures, forms drawn exponentially often, content listed many
// times, page trees of shared nodes. Written as PDF text at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::pdf::testing {

using Bytes = std::vector<std::uint8_t>;

// One 200 × 200 pt page drawing the image XObject whose dictionary entries
// (PDF syntax, without << >> and /Length) and raw data are given, `draws` times.
Bytes pdf_with_image(const std::string& dict, const std::string& data, int draws = 1);
// The same image inline (BI dict ID data EI).
Bytes pdf_with_inline_image(const std::string& dict, const std::string& data);
// `levels` form XObjects, each drawing the next `fan_out` times; the last
// strokes a line. In the page content, or in an annotation's appearance.
Bytes pdf_with_nested_forms(int levels, int fan_out, bool in_annotation = false);
// Text in a Type 3 font whose glyph "a" draws `levels` forms each drawing the
// next twice; the page shows `glyphs` a's.
Bytes pdf_with_type3_text(int levels, int glyphs);
// Text in a Type 3 font whose glyph "a" shows "aa" in the same font.
Bytes pdf_with_self_showing_glyph();
// A form XObject that draws itself.
Bytes pdf_with_self_drawing_form();
// /Contents lists one Flate stream of `bytes` blanks `times` times.
Bytes pdf_with_repeated_content(std::size_t bytes, int times);
// `pages` blank pages in one flat page tree.
Bytes pdf_with_pages(int pages);
// A page tree of `levels` shared /Pages nodes, each listing the next `fan_out`
// times: fan_out^levels pages from a few objects.
Bytes pdf_with_shared_page_tree(int fan_out, int levels);

// Codec headers, nothing after them.
std::string jpx_codestream_header(std::uint32_t width, std::uint32_t height, std::uint16_t components);
std::string jp2_file_header(std::uint32_t width, std::uint32_t height);
std::string jpeg_header(std::uint16_t width, std::uint16_t height);
std::string jbig2_page_information(std::uint32_t width, std::uint32_t height);
std::string flate(const std::string& data);

}  // namespace quorvel::pdf::testing
