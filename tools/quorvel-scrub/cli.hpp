// quorvel-scrub: de-identifies UTF-8 text read on standard input and prints
// the engine's result as one JSON object. A developer program for
// benchmarks, end-to-end tests and `make run`.
//
//   quorvel-scrub [--pack ID|auto] [--preset ID | --no-preset] [--date YYYY-MM-DD]
//                 [--date-mode month_year|relative] [--model DIR]
//                 [--vault [--restore FILE]]
//
// --pack auto chooses the pack from the text as the app does for a new user
// (all built-in packs visible, automatic choice on, general when no domain
// wins), then the default preset of that pack; the choice is written to
// standard error as "quorvel-scrub: pack ID (automatic)" after the result.
//
// --vault ingests the result into a session vault and prints the vault's
// clean text (numbered session placeholders) and entries instead; with
// --restore it then restores the AI answer in FILE and prints that result.
#pragma once

#include <expected>
#include <quorvel/core/calendar.hpp>
#include <quorvel/core/pass2/engine.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/core/types.hpp>
#include <quorvel/packs/packs.hpp>

#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::tools {

// The --pack value that chooses the pack from the text.
inline constexpr std::string_view kAutoPack = "auto";

struct ScrubArgs {
  std::string pack = "medical";
  // Absent: the medical pack takes its default preset "be-gp", any other
  // pack none. --no-preset resolves the pack alone.
  std::optional<std::string> preset;
  bool no_preset = false;
  std::optional<core::CalendarDate> date;  // absent: today
  core::ClinicalDateMode date_mode = core::ClinicalDateMode::MonthYear;
  std::optional<std::string> model;
  bool vault = false;
  std::optional<std::string> restore;  // the answer file; needs --vault
  bool help = false;
};

struct UsageError {
  std::string detail;

  [[nodiscard]] const std::string& message() const noexcept { return detail; }
};

extern const std::string_view kScrubUsage;

// The arguments after the program name.
std::expected<ScrubArgs, UsageError> parse_scrub_args(std::span<const std::string_view> args);

// The pack the app picks for `text` with every built-in pack visible.
std::string detect_pack_for(std::string_view text);

// The preset to resolve for these arguments, if any: the one asked for, else
// the pack's default preset (PackRegistry::default_preset, the desktop
// program's rule).
std::optional<std::string> effective_preset(const ScrubArgs& args, const packs::PackRegistry& registry);

// What a scrub with these arguments runs on: the resolved pack, the options
// and the loaded neural engine (none without --model). Other developer
// programs (quorvel-doc redact) scrub through these two calls too.
struct ScrubSetup {
  core::ScrubOptions options;  // options.pack is always set
  std::unique_ptr<core::pass2::NeuralPiiEngine> engine;
};

// The error is the message the program prints after its name: the pack,
// preset or model could not be loaded.
std::expected<ScrubSetup, std::string> prepare_scrub(const ScrubArgs& args);
std::expected<core::ScrubResult, std::string> run_scrub(const ScrubSetup& setup, std::string_view text);

// The whole program: exit status 0, 1 (the input, the pack or the scrub
// failed) or 2 (usage).
int run_scrub_tool(std::span<const std::string_view> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace quorvel::tools
