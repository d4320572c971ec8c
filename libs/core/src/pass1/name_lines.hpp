// Two layout rules of the header detector that read lines and pages rather
// than labelled fields.
//
// detect_name_lines: a name printed on the line directly above a birth-date
// line ("JANSSENS Marie" over "Née le 03/04/1961"), as laboratory reports
// print it, becomes a pinned PATIENT_NAME over that line.
//
// detect_header_footer_lines: a line of at least 12 bytes that stands on two
// or more pages (pages are split by form feeds) and holds a header keyword
// (patient, dossier, page, tel, ...) is a running header or footer; every
// occurrence of its text becomes a pinned OTHER_PII with the replacement
// "[HEADER_FOOTER]" and confidence 0.5.
#pragma once

#include <quorvel/core/pass1.hpp>

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

Candidates detect_name_lines(std::string_view text);
std::vector<RawCandidate> detect_header_footer_lines(std::string_view text);

// A non-empty line of a page, trimmed of white space at both ends; `start`
// is its byte offset in the whole text.
struct PageLine {
  std::string_view text;
  std::size_t start = 0;
};

// The pages of a text (split at U+000C), each as its kept lines in order.
std::vector<std::vector<PageLine>> page_lines(std::string_view text);

// `s` without trailing Unicode White_Space (CR included).
std::string_view trim_trailing_white_space(std::string_view s);

}  // namespace quorvel::core::pass1
