// quorvel-doc clean-docx TEXT.txt OUT.docx: the text as the clean DOCX export.
#include "commands.hpp"

#include <quorvel/ingest/docx.hpp>

namespace quorvel::tools::doc {

int run_clean_docx(Args args, CommandIo io) {
  if (args.size() != 2) return fail(io, "usage: quorvel-doc clean-docx TEXT.txt OUT.docx");
  std::string error;
  auto text = read_file(std::string(args[0]), error);
  if (!text) return fail(io, error);
  auto docx = ingest::export_clean_docx(text->view());
  text->wipe();
  if (!docx) return fail(io, docx.error().message());
  if (auto failed = write_output(std::string(args[1]), docx->view())) return fail(io, *failed);
  return 0;
}

}  // namespace quorvel::tools::doc
