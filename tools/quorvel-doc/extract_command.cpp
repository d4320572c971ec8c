// quorvel-doc extract FILE.pdf: the text and word boxes of every page as
// JSON, as document ingest gets them.
#include "commands.hpp"
#include "document_json.hpp"

#include <quorvel/base/json.hpp>
#include <quorvel/ocr/provider.hpp>
#include <quorvel/pdf/extract.hpp>

#include <ostream>

namespace quorvel::tools::doc {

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
