#include "commands.hpp"

#include <filesystem>
#include <fstream>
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

std::optional<WipedBuffer> read_file(const std::string& path, std::string& error) {
  // A folder would open and then report a size no read can deliver.
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0 || !in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  WipedBuffer bytes(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(bytes.data(), size)) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return bytes;
}

int run_doc_tool(Args args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    print_usage(err);
    return 1;
  }
  for (const auto& c : kCommands) {
    if (args.front() == c.name) return c.run(args.subspan(1), CommandIo{out, err});
  }
  print_usage(err);
  return 1;
}

}  // namespace quorvel::tools::doc
