/*
 * Turns the sidecar's JSON output into OcrDocument records or language identifiers.
 * read_document_output parses the text, then descends through read_page to read_word; a Reader at
 * each level fetches typed members and carries the path used in error texts. OCR_TRY hands the
 * first failure straight up, so one bad member rejects the whole document and no partial result is
 * returned. The Json pointers point into the parsed tree, which has to outlive them.
 * language_statuses matches identifiers against a fixed table.
 */
#include "sidecar_output.hpp"

#include "quorvel/base/json.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace quorvel::ocr::detail {
namespace {

// A JSON number kept as a 32-bit float; values beyond its range become infinite.
float to_float(double v) {
  // The range is checked first because converting a double beyond float's range is undefined
  // behaviour; 1e39, for example, becomes infinity.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Errors name the member and where it sits, never a value: the output
// carries the document's text.
struct Reader {
  // Empty at the top level; otherwise a path, giving texts such as: missing member "x" in
  // pages[0].words[2].
  std::string where;

  OcrError fail(std::string_view what) const {
    return OcrError::invalid_output(where.empty() ? std::string(what) : std::string(what) + " in " + where);
  }

  std::expected<const Json*, OcrError> member(const Json& obj, const char* key) const {
    const auto it = obj.find(key);
    if (it == obj.end()) return std::unexpected(fail(std::string("missing member \"") + key + "\""));
    return &*it;
  }

  std::expected<std::size_t, OcrError> count(const Json& obj, const char* key) const {
    auto v = member(obj, key);
    if (!v) return std::unexpected(v.error());
    // A parsed 3 passes, while -1 and 3.0 are refused, because they are stored as signed and
    // floating-point numbers.
    if (!(*v)->is_number_unsigned()) return std::unexpected(fail(std::string("\"") + key + "\" is not an unsigned integer"));
    const auto n = (*v)->get<std::uint64_t>();
    // Can be true only where size_t is narrower than 64 bits.
    if (n > std::numeric_limits<std::size_t>::max()) return std::unexpected(fail(std::string("\"") + key + "\" is too large"));
    return static_cast<std::size_t>(n);
  }

  std::expected<std::string, OcrError> text(const Json& obj, const char* key) const {
    auto v = member(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_string()) return std::unexpected(fail(std::string("\"") + key + "\" is not a string"));
    return (*v)->get<std::string>();
  }

  std::expected<float, OcrError> number(const Json& obj, const char* key) const {
    auto v = member(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_number()) return std::unexpected(fail(std::string("\"") + key + "\" is not a number"));
    return to_float((*v)->get<double>());
  }

  std::expected<bool, OcrError> flag(const Json& obj, const char* key) const {
    auto v = member(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_boolean()) return std::unexpected(fail(std::string("\"") + key + "\" is not a boolean"));
    return (*v)->get<bool>();
  }

  std::expected<const Json*, OcrError> array(const Json& obj, const char* key) const {
    auto v = member(obj, key);
    if (!v) return std::unexpected(v.error());
    if (!(*v)->is_array()) return std::unexpected(fail(std::string("\"") + key + "\" is not an array"));
    return *v;
  }

};

// The strict reader reports syntax errors as values, but a number too large
// for a double still arrives as an exception; it must not leave the provider.
std::expected<Json, OcrError> parse_output(std::string_view output) {
  try {
    auto parsed = parse_json_strict(output);
    if (!parsed) return std::unexpected(OcrError::invalid_output(parsed.error()));
    return std::move(*parsed);
  } catch (const Json::exception&) {
    return std::unexpected(OcrError::invalid_output("a number in the JSON is out of range"));
  }
}

// Evaluates expr once, then either returns its error from the enclosing function or declares var
// with the moved value. It expands to several statements and declares two names, var and var_r, so
// it cannot be the body of an unbraced if.
#define OCR_TRY(var, expr)                           \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  auto var = std::move(*var##_r)

// The input gives y as the height of the box's lower edge above the bottom. With y 0.2 and height
// 0.1, the top edge lies 1 - 0.2 - 0.1 = 0.7 below the top.
std::expected<OcrWord, OcrError> read_word(const Json& j, const std::string& where) {
  const Reader r{where};
  if (!j.is_object()) return std::unexpected(r.fail("a word is not an object"));
  OCR_TRY(text, r.text(j, "text"));
  OCR_TRY(x, r.number(j, "x"));
  OCR_TRY(y, r.number(j, "y"));
  OCR_TRY(width, r.number(j, "width"));
  OCR_TRY(height, r.number(j, "height"));
  std::optional<float> confidence;
  // This member is optional: absent or null leaves the confidence empty, while any other
  // non-number is an error.
  if (const auto it = j.find("confidence"); it != j.end() && !it->is_null()) {
    if (!it->is_number()) return std::unexpected(r.fail("\"confidence\" is not a number"));
    confidence = to_float(it->get<double>());
  }
  // Bottom-left origin to top-left, with the raw height, then clamped.
  return OcrWord{std::move(text), confidence, NormBox::clamped(x, 1.0f - y - height, width, height)};
}

std::expected<OcrPage, OcrError> read_page(const Json& j, const std::string& where) {
  const Reader r{where};
  if (!j.is_object()) return std::unexpected(r.fail("a page is not an object"));
  OcrPage page;
  OCR_TRY(number, r.count(j, "page"));
  OCR_TRY(text, r.text(j, "text"));
  OCR_TRY(mode, r.text(j, "mode"));
  OCR_TRY(width, r.number(j, "widthPt"));
  OCR_TRY(height, r.number(j, "heightPt"));
  page.page = number;
  page.text = std::move(text);
  page.mode = std::move(mode);
  page.width_pt = width;
  page.height_pt = height;
  // A page without this member gets an empty list, but a value that is null or otherwise not an
  // array is an error.
  if (j.contains("words")) {
    OCR_TRY(words, r.array(j, "words"));
    page.words.reserve(words->size());
    for (std::size_t i = 0; i < words->size(); ++i) {
      // Index 2 within pages[1] gets the path pages[1].words[2]; both indexes count from 0.
      OCR_TRY(word, read_word((*words)[i], where + ".words[" + std::to_string(i) + "]"));
      page.words.push_back(std::move(word));
    }
  }
  return page;
}

struct LanguageRow {
  const char* code;
  const char* display_name;
};

// Codes must stay lower case, since only the identifiers are lowered before the comparison. The
// row order is the order of the result.
constexpr std::array<LanguageRow, 4> kLanguages{{
    {"en", "English"},
    {"fr", "French"},
    {"nl", "Dutch"},
    {"de", "German"},
}};

// Changes A to Z alone, whatever the locale; other bytes, including those of UTF-8 sequences, pass
// through.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::expected<OcrDocument, OcrError> read_document_output(std::string_view output) {
  auto parsed = parse_output(output);
  if (!parsed) return std::unexpected(parsed.error());
  const Json& j = *parsed;
  const Reader r{};
  if (!j.is_object()) return std::unexpected(r.fail("the output is not a JSON object"));
  OcrDocument doc;
  OCR_TRY(page_count, r.count(j, "pageCount"));
  OCR_TRY(ocr_used, r.flag(j, "ocrUsed"));
  OCR_TRY(pages, r.array(j, "pages"));
  OCR_TRY(combined, r.text(j, "combinedText"));
  // Taken as reported, without comparison with the length of pages.
  doc.page_count = page_count;
  doc.ocr_used = ocr_used;
  doc.combined_text = std::move(combined);
  doc.pages.reserve(pages->size());
  for (std::size_t i = 0; i < pages->size(); ++i) {
    OCR_TRY(page, read_page((*pages)[i], "pages[" + std::to_string(i) + "]"));
    doc.pages.push_back(std::move(page));
  }
  return doc;
}

// An empty array is valid and gives an empty list; a single non-string element fails the whole
// call.
std::expected<std::vector<std::string>, OcrError> read_language_output(std::string_view output) {
  auto parsed = parse_output(output);
  if (!parsed) return std::unexpected(parsed.error());
  if (!parsed->is_array()) return std::unexpected(OcrError::invalid_output("the language list is not a JSON array"));
  std::vector<std::string> identifiers;
  for (const auto& v : *parsed) {
    if (!v.is_string()) return std::unexpected(OcrError::invalid_output("a language identifier is not a string"));
    identifiers.push_back(v.get<std::string>());
  }
  return identifiers;
}

// Each table row yields one entry, even with no identifiers at all. "fr-FR" becomes "fr-fr", which
// starts with "fr", so French is available; several matches still give one entry.
std::vector<OcrLanguageStatus> language_statuses(const std::vector<std::string>& identifiers) {
  std::vector<OcrLanguageStatus> out;
  for (const auto& row : kLanguages) {
    bool available = false;
    for (const auto& id : identifiers) {
      if (ascii_lower(id).starts_with(row.code)) available = true;
    }
    out.push_back({row.code, row.display_name, available});
  }
  return out;
}

#undef OCR_TRY

}  // namespace quorvel::ocr::detail
