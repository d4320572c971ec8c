/*
 * Builds JSON from OCR records from the inside out: boxes go into words, words into pages, pages
 * into the document. Keys appear in the order they are assigned here, and the extract test
 * compares that order, so moving an assignment changes the output.
 */
#include "document_json.hpp"

namespace quorvel::tools::doc {
namespace {

Json box_json(const ocr::NormBox& b) {
  Json j = Json::object();
  j["x"] = confidence_json(b.x);
  j["y"] = confidence_json(b.y);
  j["width"] = confidence_json(b.width);
  j["height"] = confidence_json(b.height);
  return j;
}

}  // namespace

Json pages_json(std::span<const ocr::OcrPage> pages) {
  Json out = Json::array();
  for (const auto& p : pages) {
    Json words = Json::array();
    for (const auto& w : p.words) {
      Json word = Json::object();
      word["text"] = w.text;
      // Words taken from a text layer have no recognition confidence; they keep the key with null,
      // so every word has the same shape.
      word["confidence"] = w.confidence ? confidence_json(*w.confidence) : Json(nullptr);
      word["box"] = box_json(w.bbox);
      words.push_back(std::move(word));
    }
    Json page = Json::object();
    page["page"] = p.page;
    page["widthPt"] = confidence_json(p.width_pt);
    page["heightPt"] = confidence_json(p.height_pt);
    page["mode"] = p.mode;
    page["text"] = p.text;
    // `words` is moved, so it must not be read after this line.
    page["words"] = std::move(words);
    out.push_back(std::move(page));
  }
  return out;
}

Json document_json(const ocr::OcrDocument& doc) {
  Json out = Json::object();
  out["pages"] = pages_json(doc.pages);
  out["combinedText"] = doc.combined_text;
  out["pageCount"] = doc.page_count;
  out["ocrUsed"] = doc.ocr_used;
  return out;
}

}  // namespace quorvel::tools::doc
