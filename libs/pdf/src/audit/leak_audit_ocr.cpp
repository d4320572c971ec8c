/*
 * Recognises one rendered page and looks in the result for forbidden strings and, when a detector
 * is given, for identifiers. ocr_audit_page reads the page upright first and turns it only when
 * that added no finding and read little text. The sets of needles and kinds already seen live
 * across the turns, so a second reading of the same thing is not reported again. A failure to
 * decode, encode, recognise or detect ends the page with an error instead of its findings.
 */
#include "leak_audit_ocr.hpp"

#include "leak_audit_bars.hpp"

#include <quorvel/image/image.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <array>
#include <optional>

namespace quorvel::pdf::audit {
namespace {

// Upright text with at most this many visible characters reads as "almost
// empty": the page may be turned.
constexpr std::size_t kNearlyEmpty = 29;
constexpr std::array<std::uint16_t, 3> kRotations = {270, 90, 180};

}  // namespace

// Counts code points, not bytes: "a é" is four bytes long and counts as 2.
std::size_t visible_char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const auto d = text::decode_utf8(s, pos);
    if (!text::is_white_space(d.cp)) ++n;
    pos += d.size;
  }
  return n;
}

bool check_ocr_text_for_needles(std::string_view text, std::size_t page, std::uint16_t rotation,
                                std::span<const Needle> needles, OcrSeen& seen, std::vector<LeakFinding>& findings) {
  const std::string t_norm = normalize_ws_lower(text);
  const std::string t_alnum = normalize_alnum_lower(text);
  bool added = false;
  for (std::size_t i = 0; i < needles.size(); ++i) {
    // The key holds the needle's index, so calls that share `seen` must pass the same needles in
    // the same order.
    if (seen.contains({page, i})) continue;
    const Needle& n = needles[i];
    const bool by_norm = !n.norm.empty() && contains_needle(t_norm, n.norm, n.whole_word);
    bool match = by_norm;
    // The search in the alnum form takes no notice of word boundaries, even for whole-word
    // needles, so it is kept for forms of six characters or more. One of five has to match through
    // `norm`.
    if (text::char_count(n.alnum) > 5 && !t_alnum.empty())
      match = by_norm || t_alnum.find(n.alnum) != std::string::npos;
    if (!match) continue;
    seen.insert({page, i});
    std::string detail = "Forbidden string '" + n.text + "' remained readable by OCR on page " + std::to_string(page);
    if (rotation != 0) detail += " (rotated " + std::to_string(rotation) + "\u00b0)";
    findings.push_back({"ocr:page_" + std::to_string(page), std::move(detail)});
    added = true;
  }
  return added;
}

// `identifiers_seen` is a copy: kinds found here are remembered across the turns of this page but
// do not reach the caller's set.
Result<std::vector<LeakFinding>, PdfError> ocr_audit_page(const WipedBuffer& png, std::size_t page,
                                                          std::span<const Needle> needles,
                                                          ocr::OcrImageSession& ocr,
                                                          const IdentifierDetector& identifiers,
                                                          IdentifierSeen identifiers_seen) {
  std::vector<LeakFinding> findings;
  OcrSeen seen;
  const std::string source = "ocr:page_" + std::to_string(page);
  // Terms first, then identifiers; true when either added a finding. The
  // identifiers are looked for in what a reader can read: recognition's
  // readings of redaction bars are left out.
  auto check = [&](const ocr::OcrDocument& recognised, const image::ImageView& pixels,
                   std::uint16_t rotation) -> Result<bool, PdfError> {
    const bool by_term = check_ocr_text_for_needles(recognised.combined_text, page, rotation, needles, seen, findings);
    if (!identifiers) return by_term;
    std::string readable = text_without_bar_readings(recognised, pixels);
    auto by_kind = check_text_for_identifiers(readable, page, source, identifiers, identifiers_seen, findings);
    secure_zero(readable.data(), readable.capacity());
    if (!by_kind) return std::unexpected(by_kind.error());
    return by_term || *by_kind;
  };
  auto decode = [&]() -> Result<image::Image, PdfError> {
    auto pixels = image::decode_png_rgba(png.bytes());
    if (!pixels) {
      return std::unexpected(PdfError::image_encoding("Failed to decode page " + std::to_string(page) +
                                                      " PNG for rotated OCR audit: " + pixels.error()));
    }
    return std::move(*pixels);
  };

  auto upright = ocr.ocr_image_bytes(png.bytes());
  if (!upright) {
    return std::unexpected(PdfError::leak_audit("OCR audit failed on page " + std::to_string(page) + ": " +
                                                upright.error().message()));
  }
  std::optional<image::Image> pixels;
  // The upright picture serves only to spot bars for the identifier check. Without a detector the
  // decoding waits until the page has to be turned.
  if (identifiers) {
    auto decoded = decode();
    if (!decoded) return std::unexpected(decoded.error());
    pixels = std::move(*decoded);
  }
  // Without a detector `check` returns before it uses the picture, so the empty view is not read.
  const auto found = check(*upright, pixels ? pixels->view() : image::ImageView{}, 0);
  if (!found) return std::unexpected(found.error());
  // With no finding, 29 visible characters still lead to the turns, while 30 end the audit of this
  // page.
  if (*found || visible_char_count(upright->combined_text) > kNearlyEmpty) return findings;

  if (!pixels) {
    auto decoded = decode();
    if (!decoded) return std::unexpected(decoded.error());
    pixels = std::move(*decoded);
  }
  for (const std::uint16_t rotation : kRotations) {
    const image::Image turned = image::rotate_clockwise(pixels->view(), rotation);
    auto turned_png = image::encode_png(turned.view());
    if (!turned_png) return std::unexpected(PdfError::image_encoding(turned_png.error()));
    auto recognised = ocr.ocr_image_bytes(turned_png->bytes());
    // Wiped before the result is looked at, so that the error return leaves no copy of the page
    // behind either.
    turned_png->wipe();
    if (!recognised) {
      return std::unexpected(PdfError::leak_audit("OCR audit failed on page " + std::to_string(page) + " (" +
                                                  std::to_string(rotation) + "\u00b0): " +
                                                  recognised.error().message()));
    }
    // The word boxes refer to the turned picture, so the bar test needs the turned pixels and not
    // the upright ones.
    const auto added = check(*recognised, turned.view(), rotation);
    if (!added) return std::unexpected(added.error());
    if (*added || visible_char_count(recognised->combined_text) > kNearlyEmpty) break;
  }
  return findings;
}

}  // namespace quorvel::pdf::audit
