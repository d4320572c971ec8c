/*
 * Turns a list of document blocks into pages of positioned items, ready to be drawn later. A
 * Layouter visits the blocks in order, wraps their text by measured width and puts the results on
 * the current page. Its place overloads share the cursor y_, which holds the top of the next item,
 * grows downwards and is reset by a page break. The drawing code measures with the same helpers,
 * so the sizes used here and there have to agree.
 */
#include "quorvel/pdf/text_pdf_layout.hpp"

#include "quorvel/text/split.hpp"
#include "quorvel/text/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace quorvel::pdf::clean_text {
namespace g = geometry;

// Adds up the advances in font units and scales once at the end: with 1000 units per em, a sum of
// 2500 at size 10 gives 25. A character without a glyph takes the advance of the blank.
float measure_text_width(std::string_view text, const FontFace& face, float size) {
  unsigned upem = face.units_per_em();
  // Without an em size there is nothing to divide by, so 0.55 em per character stands in: ten
  // characters at size 10 measure 55.
  if (upem == 0) return size * static_cast<float>(text::char_count(text)) * 0.55f;
  std::uint32_t fallback = face.glyph(U' ').value_or(0);
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = text::decode_utf8(text, i);
    i += d.size;
    sum += face.advance(face.glyph(d.cp).value_or(fallback)).value_or(0);
  }
  return size / static_cast<float>(upem) * static_cast<float>(sum);
}

// Fills lines greedily and joins words by one blank, whatever separated them. A word wider than
// max_width is cut between code points. The result holds at least one line, an empty one if there
// are no words.
std::vector<std::string> wrap_text(std::string_view text, const FontFace& face, float max_width, float size) {
  std::vector<std::string> lines;
  std::string current;
  auto fits = [&](std::string_view s) { return measure_text_width(s, face, size) <= max_width; };
  for (std::string_view word : text::split_white_space(text)) {
    std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
    if (fits(candidate)) {
      current = std::move(candidate);
      continue;
    }
    if (!current.empty()) {
      lines.push_back(std::move(current));
      current.clear();
    }
    if (fits(word)) {
      current = std::string(word);
      continue;
    }
    std::string chunk;
    for (std::size_t i = 0; i < word.size();) {
      std::size_t n = text::decode_utf8(word, i).size;
      std::string_view c = word.substr(i, n);
      i += n;
      // A chunk takes its first character even if that alone is too wide; otherwise a very narrow
      // column would produce empty lines.
      if (!chunk.empty() && !fits(chunk + std::string(c))) {
        lines.push_back(std::move(chunk));
        chunk.clear();
      }
      chunk += c;
    }
    current = std::move(chunk);
  }
  if (!current.empty()) lines.push_back(std::move(current));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// The segments are views, so the text must outlive them. Each starts where the last one ended:
// with x 40 and a first width of 12, the second starts at 52. If the search fails or finds
// nothing, the whole text becomes one plain segment; empty text gives none.
std::vector<StyledSegment> tag_segments(std::string_view text, const FontFace& face, float x, float size) {
  std::vector<StyledSegment> segments;
  auto add = [&](std::string_view s, bool tag) {
    float start = segments.empty() ? x : segments.back().x + segments.back().width;
    segments.push_back({s, tag, start, measure_text_width(s, face, size)});
  };
  std::size_t pos = 0;
  if (auto found = redaction_tag_re().find_all(text::Subject(text))) {
    for (const text::Match& m : *found) {
      if (m.start() > pos) add(text.substr(pos, m.start() - pos), false);
      add(text.substr(m.start(), m.end() - m.start()), true);
      pos = m.end();
    }
  }
  if (pos < text.size()) add(text.substr(pos), false);
  return segments;
}

std::string page_number_label(std::size_t page, std::size_t pages) {
  return "Page " + std::to_string(page) + " / " + std::to_string(pages);
}

// Right-aligns the label, but lets one that is too wide start at the left margin.
float page_number_x(std::string_view label, const FontFace& regular) {
  return std::max(g::right - measure_text_width(label, regular, 8.0f), g::left);
}

float reference_x(std::string_view reference, const FontFace& regular) {
  return std::max(g::reference_right - measure_text_width(reference, regular, 8.5f), g::reference_min_x);
}

namespace {

std::size_t wrapped_count(std::string_view text, const FontFace& face, float width, float size) {
  return wrap_text(text, face, width, size).size();
}

// Empty lines are kept, as they take up height on the page: text ending in a line feed yields a
// last empty view.
std::vector<std::string_view> paragraph_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t pos = text.find('\n', start);
    out.push_back(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) return out;
    start = pos + 1;
  }
}

// One label line gives 15, two give 26.5. The 11.5 is also the line step with which the row is
// drawn.
float row_height(std::size_t label_lines) {
  return static_cast<float>(std::max<std::size_t>(1, label_lines)) * 11.5f + 3.5f;
}

// Good for one document, since run moves the pages out. The constructor adds the first page, so
// back() is valid in emit and page_has_items. That page holds the document header and therefore
// counts as having items from the start.
class Layouter {
 public:
  Layouter(const FontFace& regular, const FontFace& bold) : regular_(regular), bold_(bold) {
    pages_.emplace_back();
    emit(item::DocumentHeader{g::header_top});
    y_ = g::first_page_top;
  }

  std::vector<PageLayout> run(const std::vector<LayoutBlock>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const LayoutBlock* next = i + 1 < blocks.size() ? &blocks[i + 1] : nullptr;
      std::visit([&](const auto& b) { place(b, next); }, blocks[i]);
    }
    return std::move(pages_);
  }

 private:
  void page_break() {
    pages_.emplace_back();
    y_ = g::later_page_top;
  }
  [[nodiscard]] bool fits(float h) const { return y_ + h <= g::bottom; }
  [[nodiscard]] bool page_has_items() const { return !pages_.back().empty(); }
  // In-place construction: g++ 12 misreads moves of whole variants as
  // uses of uninitialised members.
  template <class T>
  void emit(T&& item) {
    pages_.back().emplace_back(std::in_place_type<std::decay_t<T>>, std::forward<T>(item));
  }

  // Packs narrow segments two to a row and gives a wide one its own row, closing a half-filled row
  // first to keep the reading order. The box is not split across pages.
  void place(const block::Metadata& b, const LayoutBlock*) {
    std::vector<MetadataRow> rows;
    MetadataRow row;
    for (const std::string& line : b.lines) {
      for (std::string& segment : wrap_text(line, regular_, g::meta_wrap, 8.5f)) {
        if (measure_text_width(segment, regular_, 8.5f) <= g::meta_narrow) {
          row.push_back({row.empty() ? g::meta_left_x : g::meta_right_x, std::move(segment)});
          if (row.size() == 2) rows.push_back(std::exchange(row, {}));
        } else {
          if (!row.empty()) rows.push_back(std::exchange(row, {}));
          rows.push_back({{g::meta_left_x, std::move(segment)}});
        }
      }
    }
    if (!row.empty()) rows.push_back(std::move(row));
    float height = static_cast<float>(rows.size()) * 12.0f + 14.0f;
    // On a page without items a break would gain no room and leave an empty page behind.
    if (!fits(height) && page_has_items()) page_break();
    emit(item::MetadataBox{std::move(rows), y_, height});
    y_ += height + 8.0f;
  }

  // Estimates what should stay on the page with a section header: up to three paragraph lines
  // (43.5), a table header with up to two rows (47 for one-line labels) or up to two bullet lines
  // (29).
  float look_ahead(const LayoutBlock* next) const {
    if (next == nullptr) return 24.0f;
    if (const auto* p = std::get_if<block::Paragraph>(next)) {
      std::size_t n = 0;
      for (std::string_view line : paragraph_lines(p->text))
        n += wrapped_count(line, regular_, g::content_width, 10.0f);
      return static_cast<float>(std::min<std::size_t>(n, 3)) * 14.5f;
    }
    if (const auto* t = std::get_if<block::LabTable>(next)) {
      float a = 17.0f;
      for (std::size_t r = 0; r < t->rows.size() && r < 2; ++r)
        a += row_height(wrapped_count(t->rows[r].label, regular_, g::label_wrap, 9.0f));
      return a;
    }
    if (const auto* b = std::get_if<block::Bullet>(next)) {
      std::size_t n = wrapped_count(b->text, regular_, g::bullet_wrap, 10.0f);
      return static_cast<float>(std::min<std::size_t>(n, 2)) * 14.5f;
    }
    return 24.0f;
  }

  void place(const block::SectionHeader& b, const LayoutBlock* next) {
    float a = look_ahead(next);
    float gap = y_ > 48.0f ? 10.0f : 0.0f;
    if (y_ + gap + 16.0f + a > g::bottom && page_has_items())
      page_break();
    else
      y_ += gap;
    emit(item::SectionHeader{b.text, y_});
    y_ += 16.0f;
  }

  void place(const block::Heading& b, const LayoutBlock*) {
    float size = b.level == 1 ? 13.0f : b.level == 2 ? 11.5f : 10.5f;
    float line_height = b.level == 1 ? 18.0f : b.level == 2 ? 16.5f : 15.5f;
    auto lines = wrap_text(b.text, bold_, g::content_width, size);
    float gap = y_ > 78.0f ? 6.0f : 0.0f;
    float block = line_height * static_cast<float>(std::max<std::size_t>(1, lines.size()));
    // Asks for 14.5 beyond the heading itself: a one-line level 2 heading with its gap needs 6 +
    // 16.5 + 14.5 = 37 below y_.
    if (y_ + gap + block + 14.5f > g::bottom && page_has_items())
      page_break();
    else
      y_ += gap;
    for (std::string& line : lines) {
      if (!fits(line_height)) page_break();
      emit(item::TextLine{std::move(line), y_, g::left, size, true});
      y_ += line_height;
    }
    y_ += 4.5f;
  }

  void place(const block::Paragraph& b, const LayoutBlock* next) {
    for (std::string_view line : paragraph_lines(b.text)) {
      bool subject = matches(subject_line_re(), line);
      float size = subject ? 10.5f : 10.0f;
      float line_height = subject ? 15.5f : 14.5f;
      for (std::string& wrapped : wrap_text(line, subject ? bold_ : regular_, g::content_width, size)) {
        if (!fits(line_height)) page_break();
        emit(item::TextLine{std::move(wrapped), y_, g::left, size, subject});
        y_ += line_height;
      }
    }
    // List items stay close together: a paragraph matching the list pattern leaves 3 instead of 10
    // before a bullet or another such paragraph.
    bool numbered = matches(bullet_or_numbered_re(), b.text);
    float gap = 10.0f;
    if (next != nullptr && numbered) {
      if (std::holds_alternative<block::Bullet>(*next)) gap = 3.0f;
      if (const auto* p = std::get_if<block::Paragraph>(next); p && matches(bullet_or_numbered_re(), p->text))
        gap = 3.0f;
    }
    y_ += gap;
  }

  void place(const block::Bullet& b, const LayoutBlock* next) {
    auto lines = wrap_text(b.text, regular_, g::bullet_wrap, 10.0f);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (!fits(14.5f)) page_break();
      // The break check comes first, so the marker lands on the same page as its line.
      if (k == 0) emit(item::BulletMarker{y_, g::bullet_marker_x});
      emit(item::TextLine{std::move(lines[k]), y_, g::bullet_text_x, 10.0f, false});
      y_ += 14.5f;
    }
    y_ += next != nullptr && std::holds_alternative<block::Bullet>(*next) ? 3.0f : 10.0f;
  }

  // Rows are not split across pages. The table starts on a new page unless its header and first
  // row fit here, and the header is repeated after a break between rows.
  void place(const block::LabTable& b, const LayoutBlock*) {
    float first = b.rows.empty() ? 15.0f : row_height(wrapped_count(b.rows[0].label, regular_, g::label_wrap, 9.0f));
    if (!fits(first + 17.0f)) page_break();
    emit(item::TableHeader{y_});
    y_ += 17.0f;
    for (std::size_t r = 0; r < b.rows.size(); ++r) {
      const LabRow& row = b.rows[r];
      auto label_lines = wrap_text(row.label, regular_, g::label_wrap, 9.0f);
      float height = row_height(label_lines.size());
      if (!fits(height)) {
        page_break();
        emit(item::TableHeader{g::later_page_top});
        y_ = g::later_page_top + 17.0f;
      }
      // Shading follows the index in the table, so the alternation carries on across a page break.
      emit(item::TableRow{std::move(label_lines), row.value, row.reference, y_, height, r % 2 == 1});
      y_ += height;
    }
    y_ += 4.0f;
  }

  const FontFace& regular_;
  const FontFace& bold_;
  std::vector<PageLayout> pages_;
  float y_ = 0;
};

}  // namespace

std::vector<PageLayout> layout_pages(const std::vector<LayoutBlock>& blocks, const FontFace& regular,
                                     const FontFace& bold) {
  return Layouter(regular, bold).run(blocks);
}

}  // namespace quorvel::pdf::clean_text
