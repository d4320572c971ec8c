// quorvel-doc: developer program over the document libraries, one
// subcommand per job. Each subcommand lives in its own source file
// (<name>_command.cpp) and has one row in kCommands (commands.cpp).
//
//   quorvel-doc extract FILE.pdf      the extraction as JSON on standard output
//   quorvel-doc ingest FILE           the file as ingest reads it, as JSON
//   quorvel-doc clean-pdf TEXT.txt OUT.pdf [--restored | --no-info]
//   quorvel-doc clean-docx TEXT.txt OUT.docx
//                                     the text exports; a failure leaves nothing at OUT
//   quorvel-doc redact IN.pdf OUT.pdf [--pack ID] [--preset ID | --no-preset] [--model DIR] [--dpi N]
//                                     scrub, burn in, audit (terms and re-detection); OUT written
//                                     only when the audit passed
//   quorvel-doc audit FILE.pdf --terms TERMS.txt [--pack ID] [--preset ID | --no-preset]
//                                     the leak audit as JSON (a pack or preset adds the
//                                     re-detection); exit 0 passed, 3 findings, 1 error
//
// Exit status 0 on success; on any failure one line "quorvel-doc: ..." on
// standard error (never document text) and exit status 1.
#pragma once

#include <quorvel/base/wiped_buffer.hpp>

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::tools::doc {

using Args = std::span<const std::string_view>;

struct CommandIo {
  std::ostream& out;
  std::ostream& err;
};

struct Command {
  std::string_view name;
  std::string_view usage;  // the arguments after the name, for the usage line
  // The arguments after the subcommand's name; returns the exit status.
  int (*run)(Args args, CommandIo io);
};

// The table of subcommands (commands.cpp).
std::span<const Command> commands();

// The whole program: the arguments after the program name.
int run_doc_tool(Args args, std::ostream& out, std::ostream& err);

// Shared by the subcommands.
// Prints "quorvel-doc: {message}" and returns 1.
int fail(CommandIo io, std::string_view message);
// The whole file, or the error line's text: "cannot read FILE", with the
// reason when it is not a regular file or is larger than a document may be
// ("cannot read FILE: file too large (more than 256 MiB)").
std::optional<WipedBuffer> read_file(const std::string& path, std::string& error);
// Writes an output file atomically, so that a failure leaves nothing at
// `path`. Nothing on success, else the error line's text ("cannot write OUT: ...").
std::optional<std::string> write_output(const std::string& path, std::string_view bytes);

// One declaration per subcommand file.
int run_extract(Args args, CommandIo io);
int run_ingest(Args args, CommandIo io);
int run_clean_pdf(Args args, CommandIo io);
int run_clean_docx(Args args, CommandIo io);
int run_redact(Args args, CommandIo io);
int run_audit(Args args, CommandIo io);

}  // namespace quorvel::tools::doc
