// The leak audit's re-detection for one scrubbed session: the rule-based
// scrub, with the pack, preset and options the session was scrubbed with
// (no neural pass), over a text of the finished PDF. Every direct
// identifier it finds there is reported by its kind's JSON name ("NISS",
// "EMAIL"), unless it is what the user left readable on purpose (the text
// of a switched-off span) or the session's own placeholder (the clean-text
// PDF prints "[PATIENT_1]" where a header label announces a name).
//
//   pdf::audit::AuditOptions options;
//   options.identifiers = share_safe::identifier_detector(scrub_options, texts);
//   auto report = pdf::audit::verify_pdf_no_leaks(pdf, texts.terms, options);
//
// The detector holds its own copies (wiped when the last copy of it goes)
// and may be called from several threads at once.
#pragma once

#include "quorvel/share_safe/session_texts.hpp"

#include <quorvel/core/types.hpp>
#include <quorvel/pdf/leak_audit.hpp>

#include <span>
#include <string>
#include <string_view>

namespace quorvel::share_safe {

pdf::audit::IdentifierDetector identifier_detector(core::ScrubOptions options, const SessionTexts& texts);

// Whether an identifier found in the output is deliberate: its letters and
// digits, once every placeholder's letters and digits are taken out, are
// none at all or lie within the letters and digits of one kept text.
bool is_deliberate(std::string_view found, std::span<const std::string> kept,
                   std::span<const std::string> placeholders);

}  // namespace quorvel::share_safe
