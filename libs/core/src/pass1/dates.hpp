// The date detector: numeric, OCR-damaged birth dates and written dates.
// A date right after a birth-date label becomes DOB_AGE with an age bracket;
// every other date CLINICAL_DATE with a month/year or relative replacement.
#pragma once

#include <quorvel/core/dates.hpp>
#include <quorvel/core/pass1.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::core::pass1 {

// Numeric dates, then OCR birth dates, then written dates.
Candidates detect_dates(std::string_view text, const CalendarDate& reference, ClinicalDateMode mode);

// Classifies one found date by the 35 bytes before it and appends its
// candidate.
std::expected<void, Pass1Error> push_date_candidate(std::string_view text, std::uint64_t start, std::uint64_t end,
                                                    const CalendarDate& date, const CalendarDate& reference,
                                                    ClinicalDateMode mode, std::vector<RawCandidate>& out);

// OCR look-alikes to digits (I l | are 1, O o are 0), read as a 32-bit number.
std::optional<std::uint32_t> normalize_ocr_digits(std::string_view s);

}  // namespace quorvel::core::pass1
