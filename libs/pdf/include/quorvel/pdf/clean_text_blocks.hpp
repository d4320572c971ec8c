// Clean-text block parser: turns a scrubbed clinical letter or laboratory
// report into a short list of typed layout blocks, so that the generated
// text PDF reads like a tidy report instead of a plain dump.
//
//   auto lines = clean_text::prepare_lines(text, [&](char32_t c) { return regular.has_glyph(c); });
//   std::vector<clean_text::LayoutBlock> blocks = clean_text::parse_blocks(lines);
//
// `prepare_lines` normalises the characters (so that the body font can draw
// every one), splits pages at form feeds and removes page furniture: page
// numbers, table column headings and, on later pages, the header lines that
// repeat page one. `parse_blocks` recognises a leading metadata block,
// section headers, Markdown headings, bullets, numbered items, paragraphs and
// laboratory result rows (analysis, result, reference), gathered into tables.
//
// Pure text processing: nothing here draws or fails. Lengths are UTF-8 byte
// lengths; trimming and letter tests follow Unicode properties. The patterns
// are compiled once per process and shared read-only between threads.
#pragma once

#include "quorvel/text/regex.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvel::pdf::clean_text {

struct LabRow {
  std::string label;      // analysis name; several source lines joined by one space
  std::string value;      // result with its unit or flag, or a qualitative word
  std::string reference;  // reference range; may be empty
  friend bool operator==(const LabRow&, const LabRow&) = default;
};

namespace block {
struct Metadata {
  std::vector<std::string> lines;  // 2 to 12 trimmed lines
  friend bool operator==(const Metadata&, const Metadata&) = default;
};
struct SectionHeader {
  std::string text;
  friend bool operator==(const SectionHeader&, const SectionHeader&) = default;
};
struct Heading {
  std::string text;
  unsigned level = 1;  // 1 to 6
  friend bool operator==(const Heading&, const Heading&) = default;
};
struct Bullet {
  std::string text;  // without its marker
  friend bool operator==(const Bullet&, const Bullet&) = default;
};
struct LabTable {
  std::vector<LabRow> rows;  // at least one
  friend bool operator==(const LabTable&, const LabTable&) = default;
};
struct Paragraph {
  std::string text;  // lines joined by "\n"
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};
}  // namespace block

using LayoutBlock = std::variant<block::Metadata, block::SectionHeader, block::Heading,
                                 block::Bullet, block::LabTable, block::Paragraph>;

// True when the regular body font has a glyph for the character.
using GlyphTest = std::function<bool(char32_t)>;

// Cleaned lines of all pages; an empty string stands for one blank line.
// Never starts or ends with a blank line, and never has two in a row.
std::vector<std::string> prepare_lines(std::string_view text, const GlyphTest& has_glyph);

std::vector<LayoutBlock> parse_blocks(const std::vector<std::string>& lines);

// Line predicates; each trims its argument first.
bool is_section_header(std::string_view line);
bool is_metadata_candidate(std::string_view line);
bool looks_like_prose_sentence(std::string_view line);

// The result part of a laboratory line split into (value, reference), or
// nothing when it is not a result (a bare number with neither unit nor range).
std::optional<std::pair<std::string, std::string>> split_measurement_and_ref(std::string_view result);

// The shared patterns, for the PDF side.
const text::Regex& subject_line_re();        // "Objet :", "Onderwerp:" ...
const text::Regex& bullet_or_numbered_re();  // "1. ", "2) ", "- ", "• ", "* "
const text::Regex& redaction_tag_re();       // "[PATIENT]", "[AGE: 45 ans]" ...

// Whether a pattern matches anywhere in `line`. A search that hits one of
// the engine's limits counts as no match: these are layout hints, not
// detection, and a line must never fail an export.
bool matches(const text::Regex& re, std::string_view line);

}  // namespace quorvel::pdf::clean_text
