// quorvel-doc redact IN.pdf OUT.pdf [--pack ID] [--preset ID | --no-preset]
//                    [--model DIR] [--dpi N]
// The Share Safe export end to end: extract the text and word boxes, scrub
// them as quorvel-scrub does, burn in the text of every active span, audit
// the result, and write OUT only when the audit passed. Prints
// {"terms": n, "pages": n, "audit": <report>}. Any failure prints one line
// that never holds a term, exits 1 and leaves nothing at OUT.
#include "commands.hpp"
#include "atomic_write.hpp"

#include <cli.hpp>

#include <quorvel/base/json.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/burn_in.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/leak_audit.hpp>
#include <quorvel/pdf/leak_audit_json.hpp>
#include <quorvel/pdf/needles.hpp>

#include <charconv>
#include <filesystem>
#include <ostream>
#include <set>
#include <vector>

namespace quorvel::tools::doc {
namespace {

constexpr std::string_view kUsage =
    "usage: quorvel-doc redact IN.pdf OUT.pdf [--pack ID] [--preset ID | --no-preset] [--model DIR] [--dpi N]";
constexpr std::uint16_t kDefaultDpi = 200;

struct RedactArgs {
  std::string in;
  std::string out;
  ScrubArgs scrub;
  std::uint16_t dpi = kDefaultDpi;
};

std::expected<RedactArgs, std::string> parse(Args args) {
  RedactArgs parsed;
  std::vector<std::string_view> positional;
  std::vector<std::string_view> scrub_flags;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--no-preset") {
      scrub_flags.push_back(a);
    } else if (a == "--pack" || a == "--preset" || a == "--model" || a == "--dpi") {
      if (i + 1 >= args.size()) return std::unexpected(std::string(a) + " needs a value");
      const std::string_view value = args[++i];
      if (a == "--dpi") {
        unsigned dpi = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), dpi);
        if (ec != std::errc() || end != value.data() + value.size() || dpi == 0 || dpi > 65535)
          return std::unexpected("--dpi wants a whole number of dots per inch: " + std::string(value));
        parsed.dpi = static_cast<std::uint16_t>(dpi);
      } else {
        scrub_flags.push_back(a);
        scrub_flags.push_back(value);
      }
    } else if (a.starts_with("--")) {
      return std::unexpected("unknown option: " + std::string(a));
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return std::unexpected(std::string(kUsage));
  auto scrub = parse_scrub_args(scrub_flags);
  if (!scrub) return std::unexpected(scrub.error().message());
  parsed.in = positional[0];
  parsed.out = positional[1];
  parsed.scrub = std::move(*scrub);
  return parsed;
}

// The distinct texts of the active spans, in text order.
std::vector<std::string> active_terms(const core::ScrubResult& result) {
  std::vector<std::string> terms;
  std::set<std::string> seen;
  for (const core::DetectedSpan& span : result.spans) {
    if (!span.active || span.end_byte > result.original_text.size() || span.start_byte >= span.end_byte) continue;
    std::string term = result.original_text.substr(span.start_byte, span.end_byte - span.start_byte);
    if (seen.insert(term).second) terms.push_back(std::move(term));
  }
  return terms;
}

// The sources of the findings, which name where something was found but
// never what.
std::string finding_sources(const pdf::LeakAuditReport& report) {
  std::string out;
  std::set<std::string> listed;
  for (const pdf::LeakFinding& f : report.findings) {
    if (!listed.insert(f.source).second) continue;
    if (!out.empty()) out += ", ";
    out += f.source;
  }
  return out;
}

// True when both paths name the same existing file.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

}  // namespace

int run_redact(Args args, CommandIo io) {
  auto parsed = parse(args);
  if (!parsed) return fail(io, parsed.error());
  if (same_file(parsed->in, parsed->out)) return fail(io, "OUT must not be the input file");

  std::string error;
  auto bytes = read_file(parsed->in, error);
  if (!bytes) return fail(io, error);

  auto setup = prepare_scrub(parsed->scrub);
  if (!setup) return fail(io, setup.error());

  const auto provider = ocr::default_ocr_provider();
  auto doc = pdf::extract::extract_pdf_document(bytes->bytes(), *provider);
  if (!doc) return fail(io, doc.error().message());
  auto scrubbed = run_scrub(*setup, doc->combined_text);
  if (!scrubbed) return fail(io, scrubbed.error());
  const std::vector<std::string> terms = active_terms(*scrubbed);
  const std::size_t term_count = pdf::build_needles(terms).size();

  auto redacted = pdf::burn_in::burn_in_redact_pdf(bytes->bytes(), terms, doc->pages, {}, parsed->dpi);
  bytes->wipe();
  if (!redacted) {
    const pdf::PdfError& e = redacted.error();
    if (e.kind == pdf::PdfError::Kind::UnboxedTarget)
      return fail(io, "a redaction target on page " + std::to_string(e.page) +
                          " has no box: aborting export to prevent unredacted leak");
    return fail(io, e.message());
  }

  auto report = pdf::audit::verify_pdf_no_leaks(redacted->bytes(), terms);
  if (!report) return fail(io, report.error().message());
  if (!report->passed) {
    return fail(io, "leak audit failed with " + std::to_string(report->findings.size()) +
                        " finding(s) at " + finding_sources(*report) + "; nothing was written");
  }
  if (auto write_error = write_file_atomically(parsed->out, redacted->view())) return fail(io, *write_error);

  Json out = Json::object();
  out["terms"] = term_count;
  out["pages"] = doc->page_count;
  out["audit"] = pdf::leak_audit_report_json(*report);
  io.out << dump_json(out) << '\n';
  return 0;
}

}  // namespace quorvel::tools::doc
