// The upper-case shadow pass: lines written mostly in capitals ("JEAN
// DUPONT") are re-cased word by word ("Jean Dupont") into one shadow text,
// the engine reads that text once, and every finding is mapped back onto
// each place of the input where that line stands.
//
//   auto more = shadow::detect_with_allcaps_shadow(engine, text, today, &pack);
//
// Laboratory and report section headings ("HEMATOLOGIE", "CKD-EPI") and
// page numbers ("PAGE 2 / 5") are left out. A line repeated on every page
// enters the shadow text once.
#pragma once

#include <quorvel/core/pass2/engine.hpp>

#include <string_view>

namespace quorvel::core::pass2::shadow {

NeuralCandidates detect_with_allcaps_shadow(const NeuralPiiEngine& engine, std::string_view text,
                                            const CalendarDate& reference_date, const packs::MergedPackConfig* pack);

// At least 4 letters, more than 80% of them capitals, and not a heading of
// the built-in list or a page number.
bool is_predominantly_uppercase_non_medical(std::string_view segment);

}  // namespace quorvel::core::pass2::shadow
