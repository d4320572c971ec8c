// quorvel-doc clean-pdf TEXT.txt OUT.pdf [--restored | --no-info]: the text
// typeset as the clean PDF export (or the restored one, or the clean one
// without any document information).
#include "commands.hpp"

#include <quorvel/pdf/text_pdf.hpp>

namespace quorvel::tools::doc {

int run_clean_pdf(Args args, CommandIo io) {
  constexpr std::string_view usage = "usage: quorvel-doc clean-pdf TEXT.txt OUT.pdf [--restored | --no-info]";
  if (args.size() < 2 || args.size() > 3) return fail(io, usage);
  bool restored = false;
  auto info = pdf::clean_text::DocumentInfo::TitleAndProducer;
  if (args.size() == 3) {
    if (args[2] == "--restored") restored = true;
    else if (args[2] == "--no-info") info = pdf::clean_text::DocumentInfo::None;
    else return fail(io, usage);
  }
  std::string error;
  auto text = read_file(std::string(args[0]), error);
  if (!text) return fail(io, error);
  auto pdf = pdf::clean_text::generate_text_pdf(text->view(), restored, info);
  text->wipe();
  if (!pdf) return fail(io, pdf.error());
  if (auto failed = write_output(std::string(args[1]), pdf->view())) return fail(io, *failed);
  return 0;
}

}  // namespace quorvel::tools::doc
