/*
 * Runs the whole scrubbing sequence on one text: rule detection, optional neural detection,
 * normalization, allowlist filtering, merging, span repair, tagging, propagation and rendering.
 * One candidate list flows through the steps, each working on what the previous one left, and
 * becomes tagged spans near the end. The pack config is resolved once and passed by pointer to
 * later steps. A detection, repair or propagation failure ends the call with a ScrubError holding
 * its cause, and no partial result is returned.
 */
#include <quorvel/core/scrub.hpp>

#include <quorvel/core/allowlist.hpp>
#include <quorvel/core/dates.hpp>
#include <quorvel/core/merger.hpp>
#include <quorvel/core/pass2/shadow.hpp>
#include <quorvel/core/postprocess.hpp>
#include <quorvel/core/render.hpp>

#include <chrono>
#include <optional>

namespace quorvel::core {
namespace {

using Clock = std::chrono::steady_clock;

// Truncates, so 1.9 ms is reported as 1; the steady clock never runs backwards, so an elapsed time
// is not negative when cast to unsigned.
std::uint64_t whole_ms(Clock::duration d) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Character bounds, and the replacement (or the drop) of a clinical date in
// the chosen mode.
std::optional<RawCandidate> normalize_candidate(std::string_view text, const ScrubOptions& options,
                                                RawCandidate c) {
  auto bounds = sanitize_span_bounds(text, c.start, c.end);
  if (!bounds) return std::nullopt;
  c.start = bounds->first;
  c.end = bounds->second;
  if (c.kind != EntityKind::ClinicalDate) return c;

  const std::string_view span = text.substr(c.start, c.end - c.start);
  if (options.clinical_date_mode == ClinicalDateMode::Relative) {
    // A replacement that is already set is kept. A date that does not parse passes on without one
    // and gets its tag from the allocator.
    if (!c.replacement) {
      if (auto date = parse_date_surface(span)) c.replacement = format_relative_date(*date, options.reference_date);
    }
    return c;
  }
  // A bare year or month and year says little and stays readable.
  if (is_standalone_year_or_month_year(span)) return std::nullopt;
  if (!c.replacement) {
    if (auto date = parse_date_surface(span)) c.replacement = format_month_year(*date);
  }
  return c;
}

std::vector<RawCandidate> normalize_all(std::string_view text, const ScrubOptions& options,
                                        std::vector<RawCandidate> candidates) {
  // Compacts in place: kept never passes i, so no unread candidate is overwritten. If the second
  // of three is dropped, the third moves to index 1 and the list shrinks to two.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (auto c = normalize_candidate(text, options, std::move(candidates[i]))) candidates[kept++] = std::move(*c);
  }
  candidates.resize(kept);
  return candidates;
}

}  // namespace

std::string ScrubError::message() const {
  struct Visitor {
    std::string operator()(const pass1::Pass1Error& e) const { return e.message(); }
    std::string operator()(const Pass2Error& e) const { return e.message(); }
    std::string operator()(const PropagationError& e) const {
      return "name propagation failed: " + e.cause.message();
    }
    std::string operator()(const RepairError& e) const { return "span repair failed: " + e.cause.message(); }
  };
  // Each alternative of cause needs an overload; one without a match fails to compile.
  return std::visit(Visitor{}, cause);
}

std::expected<ScrubResult, ScrubError> scrub_with_engine(std::string_view text, const ScrubOptions& options,
                                                         const pass2::NeuralPiiEngine* engine) {
  // A local copy that lives for the whole call, since its address is handed to the steps below.
  const packs::MergedPackConfig config = options.pack ? *options.pack : pass1::default_medical_begp_pack();

  ScrubResult result;
  const auto pass1_start = Clock::now();
  auto rule_candidates = pass1::run_pass1(text, options);
  result.pass1_ms = whole_ms(Clock::now() - pass1_start);
  if (!rule_candidates) return std::unexpected(ScrubError{std::move(rule_candidates.error())});
  std::vector<RawCandidate> candidates = std::move(*rule_candidates);

  // With no engine the result rests on the rules alone and pass2_ms is not set here.
  if (engine) {
    const auto pass2_start = Clock::now();
    auto neural = engine->detect_with_pack(text, options.reference_date, &config);
    if (!neural) return std::unexpected(ScrubError{std::move(neural.error())});
    auto shadowed = pass2::shadow::detect_with_allcaps_shadow(*engine, text, options.reference_date, &config);
    if (!shadowed) return std::unexpected(ScrubError{std::move(shadowed.error())});
    result.pass2_ms = whole_ms(Clock::now() - pass2_start);
    candidates.insert(candidates.end(), std::make_move_iterator(neural->begin()),
                      std::make_move_iterator(neural->end()));
    candidates.insert(candidates.end(), std::make_move_iterator(shadowed->begin()),
                      std::make_move_iterator(shadowed->end()));
  }

  // Comes before the steps that receive these offsets, so they see non-empty ranges on character
  // boundaries.
  candidates = normalize_all(text, options, std::move(candidates));
  const bool medical_eponyms = config.has_validator("medical_eponyms");
  candidates = allowlist::filter_allowlist(text, &config, medical_eponyms, std::move(candidates));
  candidates = merger::merge_candidates(text, &config, std::move(candidates));

  // Order matters: each repair works on the list as the previous one left it.
  for (auto repair : {&postprocess::extend_compound_surnames, &postprocess::expand_saint_org_prefixes,
                      &postprocess::expand_address_lines, &postprocess::extend_birth_dates_over_ages}) {
    if (auto repaired = repair(text, candidates); !repaired)
      return std::unexpected(ScrubError{RepairError{std::move(repaired.error())}});
  }
  // A widened span may now overlap a neighbour that reached further; the
  // neighbour keeps the bytes the winner does not cover.
  candidates = merger::merge_keeping_coverage(text, &config, std::move(candidates));

  result.spans = tagger::assign_tags_with_pack(text, std::move(candidates), &config);
  if (auto propagated = postprocess::propagate_named_entities(text, result.spans); !propagated)
    return std::unexpected(ScrubError{PropagationError{std::move(propagated.error())}});

  // Rendered after propagation, so the clean text and the counts reflect the final spans.
  result.clean_text = tagger::render_clean_text(text, result.spans);
  for (const DetectedSpan& s : result.spans) {
    if (!s.active) continue;
    (s.risk == RiskTier::Direct ? result.direct_count : result.indirect_count) += 1;
  }
  // A copy, so the result does not depend on the caller's buffer.
  result.original_text.assign(text);
  return result;
}

}  // namespace quorvel::core
