// quorvel-doc ingest FILE: the file read as the file scrub reads it, as JSON:
// {"sourceKind","pageCount" (or null),"ocrUsed","text","pages":[...]} with
// the pages in the form of `quorvel-doc extract`.
#include "commands.hpp"
#include "document_json.hpp"

#include <quorvel/base/json.hpp>
#include <quorvel/ingest/ingest.hpp>
#include <quorvel/ocr/provider.hpp>

#include <ostream>

namespace quorvel::tools::doc {

int run_ingest(Args args, CommandIo io) {
  if (args.size() != 1) return fail(io, "usage: quorvel-doc ingest FILE");
  auto provider = ocr::default_ocr_provider();
  auto doc = ingest::ingest_file(std::string(args.front()), *provider);
  if (!doc) return fail(io, doc.error().message());
  Json out = Json::object();
  out["sourceKind"] = ingest::source_kind_name(doc->source_kind);
  out["pageCount"] = doc->page_count ? Json(*doc->page_count) : Json(nullptr);
  out["ocrUsed"] = doc->ocr_used;
  out["text"] = std::string(doc->text.view());
  out["pages"] = pages_json(doc->pages);
  doc->wipe();
  io.out << dump_json(out) << '\n';
  return 0;
}

}  // namespace quorvel::tools::doc
