/*
 * Builds the JSON documents in memory and prints them through one shared dump function. The
 * ordered JSON type keeps members in insertion order, so the order of the assignments is the order
 * in the output.
 */
#include "output.hpp"

#include <nlohmann/json.hpp>

#include <charconv>

namespace quorvel_ocr {
namespace {

using Json = nlohmann::ordered_json;

// A 32-bit confidence in its shortest decimal form (0.95, not 0.949999988).
Json float_json(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  std::from_chars(buf, end, d);
  return d;
}

// Indent -1 keeps the document on one line, and line feeds inside texts are escaped, so
// run_image_stream can end each document with a line feed.
std::string dump(const Json& j) {
  // Page texts come from the PDF and recognition libraries; an invalid UTF-8
  // sequence must not abort the run.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string encode_output(const OcrOutput& output) {
  Json pages = Json::array();
  for (const auto& p : output.pages) {
    // Made an array explicitly, so a page without words prints [] and not null.
    Json words = Json::array();
    for (const auto& w : p.words) {
      Json word = Json::object();
      word["text"] = w.text;
      word["x"] = w.x;
      word["y"] = w.y;
      word["width"] = w.width;
      word["height"] = w.height;
      // An absent confidence leaves the member out.
      if (w.confidence) word["confidence"] = float_json(*w.confidence);
      words.push_back(std::move(word));
    }
    Json page = Json::object();
    page["page"] = p.page;
    page["mode"] = p.mode;
    page["text"] = p.text;
    page["widthPt"] = p.width_pt;
    page["heightPt"] = p.height_pt;
    page["words"] = std::move(words);
    pages.push_back(std::move(page));
  }
  Json doc = Json::object();
  doc["pageCount"] = output.page_count;
  doc["ocrUsed"] = output.ocr_used;
  doc["pages"] = std::move(pages);
  doc["combinedText"] = output.combined_text;
  return dump(doc);
}

std::string encode_languages(const std::vector<std::string>& identifiers) {
  return dump(Json(identifiers));
}

}  // namespace quorvel_ocr
