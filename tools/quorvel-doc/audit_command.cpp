// quorvel-doc audit FILE.pdf --terms TERMS.txt [--pack ID] [--preset ID | --no-preset]
// The leak audit of a finished PDF against the terms in TERMS.txt (one a
// line, UTF-8). With --pack, --preset or --no-preset it also re-detects:
// the rule-based pass of that pack and preset (as quorvel-scrub resolves
// them) runs over every page's text layer and recognised text, and each
// direct identifier it finds is a finding ("Detected NISS readable on page
// 1"); --terms may then be left out. Prints the report as JSON; exit status
// 0 when it passed, 3 when it has findings, 1 when the audit could not be
// carried out.
#include "commands.hpp"

#include <cli.hpp>

#include <quorvel/base/json.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/leak_audit_json.hpp>
#include <quorvel/share_safe/identifier_check.hpp>
#include <quorvel/text/utf8.hpp>

#include <ostream>
#include <vector>

namespace quorvel::tools::doc {
namespace {

constexpr std::string_view kUsage =
    "usage: quorvel-doc audit FILE.pdf --terms TERMS.txt [--pack ID] [--preset ID | --no-preset]";
constexpr int kFindings = 3;

// One term a line; a carriage return before the line feed is dropped and
// empty lines are skipped.
std::vector<std::string> split_terms(std::string_view text) {
  std::vector<std::string> terms;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty()) terms.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return terms;
}

}  // namespace

int run_audit(Args args, CommandIo io) {
  std::string file;
  std::string terms_file;
  std::vector<std::string_view> pack_flags;  // handed to the scrub's own parser
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--terms" || args[i] == "--pack" || args[i] == "--preset") {
      if (i + 1 >= args.size()) return fail(io, std::string(args[i]) + " needs a value");
      if (args[i] == "--terms") {
        terms_file = args[++i];
      } else {
        pack_flags.push_back(args[i]);
        pack_flags.push_back(args[++i]);
      }
    } else if (args[i] == "--no-preset") {
      pack_flags.push_back(args[i]);
    } else if (args[i].starts_with("--") || !file.empty()) {
      return fail(io, kUsage);
    } else {
      file = args[i];
    }
  }
  const bool redetect = !pack_flags.empty();
  if (file.empty() || (terms_file.empty() && !redetect)) return fail(io, kUsage);

  pdf::audit::AuditOptions options;
  if (redetect) {
    auto scrub_args = parse_scrub_args(pack_flags);
    if (!scrub_args) return fail(io, scrub_args.error().message());
    auto setup = prepare_scrub(*scrub_args);
    if (!setup) return fail(io, setup.error());
    options.identifiers = share_safe::identifier_detector(setup->options, share_safe::SessionTexts{});
  }

  std::string error;
  std::vector<std::string> terms;
  if (!terms_file.empty()) {
    auto terms_bytes = read_file(terms_file, error);
    if (!terms_bytes) return fail(io, error);
    if (!text::is_valid_utf8(terms_bytes->view())) return fail(io, terms_file + " is not valid UTF-8");
    terms = split_terms(terms_bytes->view());
    terms_bytes->wipe();
  }

  auto bytes = read_file(file, error);
  if (!bytes) return fail(io, error);
  auto report = pdf::audit::verify_pdf_no_leaks(bytes->bytes(), terms, options);
  bytes->wipe();
  share_safe::wipe_strings(terms);
  if (!report) return fail(io, report.error().message());
  io.out << dump_json(pdf::leak_audit_report_json(*report)) << '\n';
  return report->passed ? 0 : kFindings;
}

}  // namespace quorvel::tools::doc
