// quorvel-doc redact IN.pdf OUT.pdf [--pack ID] [--preset ID | --no-preset]
//                    [--model DIR] [--dpi N]
// The Share Safe export end to end: extract the text and word boxes, scrub
// them as quorvel-scrub does, then the desktop program's own export call:
// burn in the session's terms, audit the result (the terms, and the
// rule-based pass of the same pack and preset over every final page), and
// write OUT only when the audit passed. Prints
// {"terms": n, "pages": n, "audit": <report>}. Any failure prints one line
// that never holds a term, exits 1 and leaves nothing at OUT.
#include "commands.hpp"

#include <cli.hpp>

#include <quorvel/base/json.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/extract.hpp>
#include <quorvel/pdf/leak_audit_json.hpp>
#include <quorvel/share_safe/redacted_export.hpp>
#include <quorvel/share_safe/session_texts.hpp>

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
  // What is burnt in must be what the pages show: check each text layer
  // against recognition.
  auto doc = pdf::extract::extract_pdf_document(bytes->bytes(), *provider, {.verify_text_layer = true});
  if (!doc) return fail(io, doc.error().message());
  auto scrubbed = run_scrub(*setup, doc->combined_text);
  if (!scrubbed) return fail(io, scrubbed.error());
  const share_safe::SessionTexts texts = share_safe::session_texts(scrubbed->original_text, scrubbed->spans);
  secure_zero(scrubbed->original_text.data(), scrubbed->original_text.capacity());
  secure_zero(scrubbed->clean_text.data(), scrubbed->clean_text.capacity());

  share_safe::ExportSource source;
  source.document = bytes->bytes();
  source.ocr_pages = doc->pages;
  source.dpi = parsed->dpi;
  source.ocr = provider.get();
  auto exported = share_safe::export_redacted_pdf(source, texts, setup->options, parsed->out);
  bytes->wipe();
  if (!exported) {
    const share_safe::ExportError& e = exported.error();
    if (e.pdf && e.pdf->kind == pdf::PdfError::Kind::UnboxedTarget)
      return fail(io, "a redaction target on page " + std::to_string(e.pdf->page) +
                          " has no box: aborting export to prevent unredacted leak");
    if (e.stage == share_safe::ExportError::Stage::Write)
      return fail(io, "cannot write " + parsed->out + ": " + e.message);
    return fail(io, e.message);
  }
  const pdf::LeakAuditReport& report = exported->report;
  if (!report.passed) {
    return fail(io, "leak audit failed with " + std::to_string(report.findings.size()) + " finding(s) at " +
                        finding_sources(report) + "; nothing was written");
  }

  Json out = Json::object();
  out["terms"] = texts.terms.size();
  out["pages"] = doc->page_count;
  out["audit"] = pdf::leak_audit_report_json(report);
  io.out << dump_json(out) << '\n';
  return 0;
}

}  // namespace quorvel::tools::doc
