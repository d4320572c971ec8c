// quorvel-doc extract FILE.pdf: the text and word boxes of every page as
// JSON, as document ingest gets them.
#include "commands.hpp"

#include <quorvel/base/json.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/extract.hpp>

#include <ostream>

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

Json document_json(const ocr::OcrDocument& doc) {
  Json pages = Json::array();
  for (const auto& p : doc.pages) {
    Json words = Json::array();
    for (const auto& w : p.words) {
      Json word = Json::object();
      word["text"] = w.text;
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
    page["words"] = std::move(words);
    pages.push_back(std::move(page));
  }
  Json out = Json::object();
  out["pages"] = std::move(pages);
  out["combinedText"] = doc.combined_text;
  out["pageCount"] = doc.page_count;
  out["ocrUsed"] = doc.ocr_used;
  return out;
}

}  // namespace

int run_extract(Args args, CommandIo io) {
  if (args.size() != 1) return fail(io, "usage: quorvel-doc extract FILE.pdf");
  std::string error;
  auto bytes = read_file(std::string(args.front()), error);
  if (!bytes) return fail(io, error);
  auto provider = ocr::default_ocr_provider();
  auto doc = pdf::extract::extract_pdf_document(bytes->bytes(), *provider);
  bytes->wipe();
  if (!doc) return fail(io, doc.error().message());
  io.out << dump_json(document_json(*doc)) << '\n';
  return 0;
}

}  // namespace quorvel::tools::doc
