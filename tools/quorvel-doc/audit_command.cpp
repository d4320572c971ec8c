// quorvel-doc audit FILE.pdf --terms TERMS.txt
// The leak audit of a finished PDF against the terms in TERMS.txt (one a
// line, UTF-8). Prints the report as JSON; exit status 0 when it passed, 3
// when it has findings, 1 when the audit could not be carried out.
#include "commands.hpp"

#include <quorvel/base/json.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/leak_audit_json.hpp>
#include <quorvel/text/utf8.hpp>

#include <ostream>
#include <vector>

namespace quorvel::tools::doc {
namespace {

constexpr std::string_view kUsage = "usage: quorvel-doc audit FILE.pdf --terms TERMS.txt";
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
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--terms") {
      if (i + 1 >= args.size()) return fail(io, "--terms needs a value");
      terms_file = args[++i];
    } else if (args[i].starts_with("--") || !file.empty()) {
      return fail(io, kUsage);
    } else {
      file = args[i];
    }
  }
  if (file.empty() || terms_file.empty()) return fail(io, kUsage);

  std::string error;
  auto terms_bytes = read_file(terms_file, error);
  if (!terms_bytes) return fail(io, error);
  if (!text::is_valid_utf8(terms_bytes->view())) return fail(io, terms_file + " is not valid UTF-8");
  const std::vector<std::string> terms = split_terms(terms_bytes->view());
  terms_bytes->wipe();

  auto bytes = read_file(file, error);
  if (!bytes) return fail(io, error);
  auto report = pdf::audit::verify_pdf_no_leaks(bytes->bytes(), terms);
  bytes->wipe();
  if (!report) return fail(io, report.error().message());
  io.out << dump_json(pdf::leak_audit_report_json(*report)) << '\n';
  return report->passed ? 0 : kFindings;
}

}  // namespace quorvel::tools::doc
