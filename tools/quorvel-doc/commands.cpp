/*
 * Routes the first argument to a subcommand through one table, which also supplies the usage text,
 * so a new row shows up in both. The file helpers turn library errors into message text and leave
 * printing to the caller. The fail helper then prints that text with the program's prefix and
 * yields the exit status 1 that subcommands return.
 */
#include "commands.hpp"

#include <quorvel/base/file.hpp>
#include <quorvel/ingest/ingest.hpp>

#include <iostream>

namespace quorvel::tools::doc {

namespace {

// One row per subcommand, in the order of the usage text.
constexpr Command kCommands[] = {
    {"extract", "FILE.pdf", run_extract},
    {"ingest", "FILE", run_ingest},
    {"clean-pdf", "TEXT.txt OUT.pdf [--restored | --no-info]", run_clean_pdf},
    {"clean-docx", "TEXT.txt OUT.docx", run_clean_docx},
    {"redact", "IN.pdf OUT.pdf [--pack ID] [--preset ID | --no-preset] [--model DIR] [--dpi N]", run_redact},
    {"audit", "FILE.pdf --terms TERMS.txt [--pack ID] [--preset ID | --no-preset]", run_audit},
};

// Keeps the whole usage on one line: a space precedes the first entry and "; " each later one.
void print_usage(std::ostream& err) {
  err << "quorvel-doc: usage:";
  const char* separator = " ";
  for (const auto& c : kCommands) {
    err << separator << "quorvel-doc " << c.name << ' ' << c.usage;
    separator = "; ";
  }
  err << '\n';
}

}  // namespace

std::span<const Command> commands() { return kCommands; }

int fail(CommandIo io, std::string_view message) {
  io.err << "quorvel-doc: " << message << '\n';
  return 1;
}

// On success `error` is left untouched, so a caller can pass the same string to several reads.
std::optional<WipedBuffer> read_file(const std::string& path, std::string& error) {
  auto bytes = read_whole_file(path, ingest::kMaxDocumentBytes);
  if (bytes) return std::move(*bytes);
  // The system's own failures keep the short line; the limits say which.
  const FileReadError& why = bytes.error();
  error = "cannot read " + path + (why.os_error == 0 ? ": " + why.message() : "");
  return std::nullopt;
}

std::optional<std::string> write_output(const std::string& path, std::string_view bytes) {
  if (auto written = write_file_atomically(path, bytes); !written) {
    return "cannot write " + path + ": " + written.error().message();
  }
  return std::nullopt;
}

int run_doc_tool(Args args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    print_usage(err);
    return 1;
  }
  for (const auto& c : kCommands) {
    // The handler sees only what follows its own name: `extract a.pdf` reaches run_extract with
    // one argument.
    if (args.front() == c.name) return c.run(args.subspan(1), CommandIo{out, err});
  }
  print_usage(err);
  return 1;
}

}  // namespace quorvel::tools::doc
