/*
 * Turns command-line arguments and a text on standard input into one JSON object on standard
 * output. run_scrub_tool drives the rest: it parses the arguments, sets up pack and model, reads
 * and checks the text, scrubs it, and prints either the spans or, with --vault, the session's view
 * of the result. The parsing, reading, setup and scrub helpers report failure through
 * std::expected and print nothing; the driver turns each error into a line on the error stream and
 * an exit status. A named pack is set up before the text is read, while the automatic choice has
 * to wait for the text.
 */
#include "cli.hpp"

#include <quorvel/base/file.hpp>
#include <quorvel/base/json.hpp>
#include <quorvel/base/json_writer.hpp>
#include <quorvel/core/pass2/loader.hpp>
#include <quorvel/core/scrub.hpp>
#include <quorvel/core/types_json.hpp>
#include <quorvel/packs/detect.hpp>
#include <quorvel/packs/packs.hpp>
#include <quorvel/text/utf8.hpp>
#include <quorvel/vault/session_vault.hpp>
#include <quorvel/vault/vault_json.hpp>

#include <ctime>
#include <iostream>
#include <istream>
#include <iterator>
#include <memory>
#include <vector>

namespace quorvel::tools {
namespace {

// tm_year counts from 1900 and tm_mon from 0, so 14 March 2026 arrives as 126, 2, 14 and is passed
// on as 2026, 3, 14. The day is that of the local time zone. A date that make_date rejects becomes
// a default CalendarDate.
core::CalendarDate today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return core::make_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday).value_or(core::CalendarDate{});
}

std::unexpected<UsageError> usage(std::string message) { return std::unexpected(UsageError{std::move(message)}); }

// Texts longer than this are refused before the scrub: its memory grows
// with the text (spans, clean text, JSON).
constexpr std::size_t kMaxInputBytes = std::size_t{64} << 20;
constexpr std::string_view kTooLarge = "input too large (more than 64 MiB)";

enum class ReadFailure { Unreadable, TooLarge };

// The whole stream, up to kMaxInputBytes. A read error (a folder opens like
// a file, then fails with EISDIR) throws out of a file stream buffer even
// with exceptions off.
std::expected<std::string, ReadFailure> read_all(std::istream& in) {
  try {
    std::string bytes;
    char chunk[64 * 1024];
    // A short last read sets failbit although it delivered bytes, so gcount() keeps that tail from
    // being lost. An input of 100 KiB gives a full chunk of 65,536 bytes, then 36,864, then a read
    // of 0 that ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
      // Tested before the append, so `bytes` never grows past the limit: exactly 64 MiB passes,
      // one byte more is refused.
      if (bytes.size() + static_cast<std::size_t>(in.gcount()) > kMaxInputBytes) {
        return std::unexpected(ReadFailure::TooLarge);
      }
      bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    // End of input and a read error both end the loop; badbit tells them apart. Without this test
    // a broken read would pass for a complete, shorter text.
    if (in.bad()) return std::unexpected(ReadFailure::Unreadable);
    return bytes;
  } catch (const std::ios_base::failure&) {
    return std::unexpected(ReadFailure::Unreadable);
  }
}

// --vault: the session the app would hold after this scrub, or with
// --restore the answer in that file restored from it.
int print_vault(const ScrubArgs& args, core::ScrubResult result, const packs::MergedPackConfig& pack,
                std::ostream& out, std::ostream& err) {
  std::optional<std::string> answer;
  if (args.restore) {
    auto read = read_whole_file(*args.restore, kMaxInputBytes);
    if (!read) {
      const FileReadError& why = read.error();
      if (why.kind == FileReadError::Kind::TooLarge) {
        err << "quorvel-scrub: " << *args.restore << ": " << kTooLarge << '\n';
      } else if (why.os_error == 0) {
        // An os_error of 0 means there is no system error number behind the failure, as for a path
        // that is not a regular file, so the reason is taken from message().
        err << "quorvel-scrub: cannot read " << *args.restore << ": " << why.message() << '\n';
      } else {
        err << "quorvel-scrub: cannot read " << *args.restore << '\n';
      }
      return 1;
    }
    // Copied into a string of its own first, so the answer does not depend on the buffer wiped on
    // the next line.
    answer = std::string(read->view());
    read->wipe();
    if (!text::is_valid_utf8(*answer)) {
      err << "quorvel-scrub: " << *args.restore << " is not valid UTF-8\n";
      return 1;
    }
  }
  vault::SessionVault session;
  // The result is moved into the session and must not be read afterwards. Everything printed below
  // comes from the session, with its numbered placeholders.
  session.ingest_ai_safe(std::move(result), false, std::nullopt, &pack);
  if (answer) {
    out << dump_json(vault::rehydrate_result_json(session.rehydrate(*answer))) << '\n';
  } else {
    // Written in two pieces rather than as one document holding both.
    JsonWriter w(out);
    w.object_begin();
    w.key("cleanText").string(session.clean_text());
    w.key("entries").value(vault::vault_entries_json(session.entries()));
    w.object_end();
    // Whatever the writer still holds has to reach `out` before the newline, which bypasses the
    // writer.
    w.flush();
    out << '\n';
  }
  return out.good() ? 0 : 1;
}

}  // namespace

const std::string_view kScrubUsage =
    "usage: quorvel-scrub [--pack ID|auto] [--preset ID | --no-preset] [--date YYYY-MM-DD] "
    "[--date-mode month_year|relative] [--model DIR] [--vault [--restore FILE]] < text";

// One pass over the arguments, in which a repeated flag keeps its last value. Rules about pairs of
// flags are checked after the loop, so --restore may stand before --vault. --help does not end the
// pass: an unknown option after it is still a usage error.
std::expected<ScrubArgs, UsageError> parse_scrub_args(std::span<const std::string_view> args) {
  ScrubArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view flag = args[i];
    if (flag == "--help" || flag == "-h") {
      parsed.help = true;
      continue;
    }
    if (flag == "--no-preset") {
      parsed.no_preset = true;
      continue;
    }
    if (flag == "--vault") {
      parsed.vault = true;
      continue;
    }
    const bool takes_value = flag == "--pack" || flag == "--preset" || flag == "--date" || flag == "--date-mode" ||
                             flag == "--model" || flag == "--restore";
    // Comes before the test for a value, so an unknown option in last place is reported as unknown
    // and not as lacking its value.
    if (!takes_value) return usage("unknown option: " + std::string(flag));
    if (i + 1 >= args.size()) return usage(std::string(flag) + " needs a value");
    const std::string_view value = args[++i];
    if (flag == "--pack") {
      parsed.pack = value;
    } else if (flag == "--preset") {
      parsed.preset = std::string(value);
    } else if (flag == "--date") {
      auto date = core::parse_date_layout(value, core::DateLayout::YearMonthDayDash);
      // The length test insists on the padded form: 2024-3-7 has 8 characters and is refused
      // whatever the parser makes of it.
      if (!date || value.size() != 10) return usage("--date wants a date as YYYY-MM-DD: " + std::string(value));
      parsed.date = *date;
    } else if (flag == "--date-mode") {
      auto mode = core::clinical_date_mode_from_name(value);
      if (!mode) return usage("--date-mode wants month_year or relative: " + std::string(value));
      parsed.date_mode = *mode;
    } else if (flag == "--restore") {
      parsed.restore = std::string(value);
    } else {
      // Just --model is left here, since takes_value admits six flags and the other five have
      // branches above. A new flag with a value needs its own branch, or its value would become
      // the model path.
      parsed.model = std::string(value);
    }
  }
  if (parsed.no_preset && parsed.preset) return usage("--preset and --no-preset exclude each other");
  if (parsed.restore && !parsed.vault) return usage("--restore needs --vault");
  return parsed;
}

std::optional<std::string> effective_preset(const ScrubArgs& args, const packs::PackRegistry& registry) {
  // An absent args.preset means "not given" and leads to the pack's default, so asking for no
  // preset at all needs this separate flag.
  if (args.no_preset) return std::nullopt;
  if (args.preset) return args.preset;
  return registry.default_preset(args.pack);
}

std::string detect_pack_for(std::string_view text) {
  // A new user's settings: all five built-in packs visible, general the fallback.
  static const std::vector<std::string> visible{"general", "medical", "legal", "finance", "school"};
  return packs::detect_domain_pack(text, visible).pack_id;
}

// args.pack has to be a real pack ID by now; the value "auto" is replaced by the caller first. The
// pack is resolved before the model is loaded, so a wrong ID fails without the cost of loading.
std::expected<ScrubSetup, std::string> prepare_scrub(const ScrubArgs& args) {
  const packs::PackRegistry registry = packs::PackRegistry::builtin();
  const auto preset = effective_preset(args, registry);
  // The view passed here points into `preset`, which therefore has to be a named local that
  // outlives the call.
  auto config = registry.resolve_merged(args.pack, preset ? std::optional<std::string_view>(*preset) : std::nullopt);
  if (!config) return std::unexpected(config.error().message());

  ScrubSetup setup;
  if (args.model) {
    auto loaded = core::pass2::load_engine_auto(*args.model, core::pass2::Pass2Config::default_config());
    if (!loaded) return std::unexpected(loaded.error().message());
    setup.engine = std::move(*loaded);
  }
  setup.options.pack = std::move(*config);
  setup.options.reference_date = args.date.value_or(today());
  setup.options.clinical_date_mode = args.date_mode;
  return setup;
}

std::expected<core::ScrubResult, std::string> run_scrub(const ScrubSetup& setup, std::string_view text) {
  // The engine pointer is null without --model. The setup keeps ownership, so it has to live until
  // the scrub returns.
  auto result = core::scrub_with_engine(text, setup.options, setup.engine.get());
  if (!result) return std::unexpected(result.error().message());
  return std::move(*result);
}

// Apart from the usage text, nothing is written to `out` until the scrub has succeeded, so a
// failed setup, read or scrub leaves it empty.
int run_scrub_tool(std::span<const std::string_view> argv, std::istream& in, std::ostream& out, std::ostream& err) {
  auto args = parse_scrub_args(argv);
  if (!args) {
    err << "quorvel-scrub: " << args.error().message() << " (see --help)\n";
    return 2;
  }
  if (args->help) {
    out << kScrubUsage << '\n';
    return 0;
  }

  // --pack auto chooses after reading the text; any other pack (and the
  // model) is checked before the text is read.
  const bool automatic = args->pack == kAutoPack;
  // A stand-by error that prepare_scrub overwrites before anyone reads it: just below for a named
  // pack, after the text is read for "auto".
  std::expected<ScrubSetup, std::string> setup = std::unexpected(std::string());
  if (!automatic) {
    setup = prepare_scrub(*args);
    if (!setup) {
      err << "quorvel-scrub: " << setup.error() << '\n';
      return 1;
    }
  }

  const auto input = read_all(in);
  if (!input) {
    if (input.error() == ReadFailure::TooLarge) {
      err << "quorvel-scrub: standard " << kTooLarge << '\n';
    } else {
      err << "quorvel-scrub: cannot read standard input\n";
    }
    return 1;
  }
  const std::string& text = *input;
  // JSON output has to be valid UTF-8 and the clean text repeats parts of the input, so malformed
  // bytes stop here, ahead of pack detection and scrub.
  if (!text::is_valid_utf8(text)) {
    err << "quorvel-scrub: standard input is not valid UTF-8\n";
    return 1;
  }

  if (automatic) {
    // The detected ID has to replace "auto" before prepare_scrub, which also derives the default
    // preset from it.
    args->pack = detect_pack_for(text);
    setup = prepare_scrub(*args);
    if (!setup) {
      err << "quorvel-scrub: " << setup.error() << '\n';
      return 1;
    }
  }

  auto result = run_scrub(*setup, text);
  if (!result) {
    err << "quorvel-scrub: " << result.error() << '\n';
    return 1;
  }
  const core::ScrubOptions& options = setup->options;
  // Held back until the scrub has succeeded, so that a failed setup or scrub leaves a single error
  // line.
  if (automatic) err << "quorvel-scrub: pack " << args->pack << " (automatic)\n";
  if (args->vault) return print_vault(*args, std::move(*result), *options.pack, out, err);

  // The object is written piece by piece, one span at a time: built whole,
  // a document of many spans took several times the memory of the text.
  JsonWriter w(out);
  w.object_begin();
  w.key("cleanText").string(result->clean_text);
  w.key("spans").array_begin();
  for (const core::DetectedSpan& span : result->spans) core::write_detected_span(w, span);
  w.array_end();
  w.key("pass1Ms").number(result->pass1_ms);
  w.key("pass2Ms").number(result->pass2_ms);
  w.key("directCount").number(result->direct_count);
  w.key("indirectCount").number(result->indirect_count);
  w.object_end();
  w.flush();
  out << '\n';
  return out.good() ? 0 : 1;
}

}  // namespace quorvel::tools
