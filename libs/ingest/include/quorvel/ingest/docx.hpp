// DOCX text and the clean DOCX writer.
//
// Reading: the body ("word/document.xml") first, then every header, footer,
// footnotes and endnotes part in the archive's directory order (comments are
// not document text and are left out), each part's text with its
// trailing white space removed, joined by one blank line. Text is taken only
// from text elements ("t", any prefix), whitespace-only runs included; a
// paragraph's end gives a line feed, "tab" a tab, "br" and "cr" a line feed
// (an empty "<w:p/>" gives nothing). An unknown entity, malformed XML,
// content that is not UTF-8, or an entry that cannot be opened (encrypted,
// unsupported compression) fails the whole extraction.
//
// Hostile archives fail with a clear error instead of exhausting the
// machine: too many entries, text parts that inflate past a cap, markup too
// dense to hold in memory, and nesting beyond a fixed depth. Memory stays
// within a small multiple of the inflated cap.
//
//   auto text = extract_docx_text(bytes.bytes());
//   auto docx = export_clean_docx("[PERSON_1] came in today.\nAll well.");
#pragma once

#include "quorvel/base/wiped_buffer.hpp"
#include "quorvel/ingest/error.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

namespace quorvel::ingest {

struct DocxLimits {
  std::size_t max_entries = 10'000;
  std::size_t max_part_bytes = std::size_t{32} << 20;   // one text part, inflated
  std::size_t max_total_bytes = std::size_t{64} << 20;  // all text parts, inflated
  // Estimated size of one part's parsed tree (64 bytes per node, 40 per attribute).
  std::size_t max_tree_bytes = std::size_t{256} << 20;
  std::size_t max_depth = 1'000;
};

std::expected<WipedBuffer, IngestError> extract_docx_text(std::span<const std::uint8_t> docx,
                                                          const DocxLimits& limits = {});

// A minimal DOCX: one paragraph and one run per line of the text, no styles,
// no properties, no metadata. The same text always gives the same bytes.
std::expected<WipedBuffer, IngestError> export_clean_docx(std::string_view text);

}  // namespace quorvel::ingest
