/*
 * Searches the objects of a PDF for forbidden strings with qpdf. audit_pdf_objects parses the
 * bytes, then goes through the document information, the XMP metadata and the pages in turn, all
 * adding to one list of findings. Text from each place is decoded, lower-cased and compared with
 * the needles' lowered form. Page content that cannot be read becomes a finding of its own instead
 * of passing as empty. An exception that leaves one of the checks ends the whole audit with an
 * error.
 */
#include "leak_audit_objects.hpp"

#include <quorvel/base/wiped_buffer.hpp>
#include <quorvel/text/utf8.hpp>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include <exception>
#include <memory>
#include <optional>

namespace quorvel::pdf::audit {
namespace {

constexpr std::string_view kReader = "qpdf";

// Collects decoded stream bytes into a wiped buffer and refuses to grow past
// a limit: qpdf has no cap of its own on what a Flate stream expands to.
class LimitedSink final : public Pipeline {
 public:
  LimitedSink(WipedBuffer& out, std::size_t limit) : Pipeline("audit sink", nullptr), out_(out), limit_(limit) {}

  void write(unsigned char const* data, size_t len) override {
    // out_ never grows past limit_ here, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, a write of 3 fails because 3 > 2; the flag then refuses later writes too, even
    // ones that would fit.
    if (overflowed_ || len > limit_ - out_.size()) {
      overflowed_ = true;
      throw std::length_error("decompressed stream exceeds the audit limit");
    }
    out_.append(std::string_view(reinterpret_cast<const char*>(data), len));
  }
  void finish() override {}
  [[nodiscard]] bool overflowed() const { return overflowed_; }

 private:
  WipedBuffer& out_;
  std::size_t limit_;
  bool overflowed_ = false;
};

// Decoded data of one stream; none when a filter fails or the limit is hit.
std::optional<WipedBuffer> decoded_stream(QPDFObjectHandle stream, std::size_t limit,
                                          qpdf_stream_decode_level_e level = qpdf_dl_specialized) {
  WipedBuffer out;
  LimitedSink sink(out, limit);
  try {
    bool filtered = false;
    const bool ok = stream.pipeStreamData(&sink, &filtered, 0, level, true);
    // The flag is tested beside the result so that a stream cut off at the limit is not taken for
    // a complete one, even if the sink's exception did not get this far.
    if (!ok || sink.overflowed()) return std::nullopt;
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Renders an object as text that needles can be searched in, with strings decoded first.
// audit_info starts at depth 1, so an entry's own value is followed even when it is indirect; an
// indirect object inside it is at depth 2 and prints as a reference such as "12 0 R". That also
// keeps reference cycles from recursing.
std::string value_text(QPDFObjectHandle value, int depth = 0) {
  if (value.isIndirect() && depth > 1) {  // the entry's own value is resolved
    return std::to_string(value.getObjectID()) + " " + std::to_string(value.getGeneration()) + " R";
  }
  if (value.isString()) return "(" + decode_pdf_text_string(value.getStringValue()) + ")";
  if (value.isName()) return utf8_with_replacement(value.getName());
  if (value.isNull()) return "null";
  if (value.isArray()) {
    std::string out = "[";
    const int n = value.getArrayNItems();
    for (int i = 0; i < n; ++i) {
      if (i > 0) out += ' ';
      // Direct objects nest without any reference, so the recursion needs its own bound: past
      // depth 32 array items become "[...]" and dictionaries print no entries.
      out += depth > 32 ? "[...]" : value_text(value.getArrayItem(i), depth + 1);
    }
    return out + "]";
  }
  if (value.isDictionary()) {
    std::string out = "<<";
    if (depth <= 32) {
      for (const std::string& key : value.getKeys())
        out += " " + utf8_with_replacement(key) + " " + value_text(value.getKey(key), depth + 1);
    }
    return out + " >>";
  }
  if (value.isStream()) return "stream";
  return utf8_with_replacement(value.unparse());
}

// `lowered` must already be lower case, as the needles' `lower` is. A needle is reported at most
// once per call, however often it occurs; with `already` that holds across the calls sharing the
// vector, which needs one entry per needle.
void add_needle_findings(std::string_view lowered, std::span<const Needle> needles, const std::string& source,
                         std::string_view before, std::string_view after, std::vector<LeakFinding>& findings,
                         std::vector<bool>* already = nullptr) {
  for (std::size_t i = 0; i < needles.size(); ++i) {
    if (already && (*already)[i]) continue;
    if (!contains_needle(lowered, needles[i].lower, needles[i].whole_word)) continue;
    if (already) (*already)[i] = true;
    findings.push_back({source, std::string(before) + needles[i].text + std::string(after)});
  }
}

void audit_info(QPDF& pdf, std::span<const Needle> needles, std::vector<LeakFinding>& findings) {
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  // A direct dictionary is just as visible to a reader as a referenced one.
  if (!info.isDictionary()) return;
  for (const std::string& raw_key : info.getKeys()) {
    // qpdf returns keys with their leading slash; "/Title" becomes "Title" here, for the label and
    // for the comparison below.
    const std::string key = utf8_with_replacement(std::string_view(raw_key).substr(1));
    const std::string source = std::string(kReader) + ":/Info/" + key;
    const std::string lowered = lower_text(value_text(info.getKey(raw_key), 1));
    add_needle_findings(lowered, needles, source, "Forbidden string '", "' found in /Info", findings);
    // These four are findings by being there at all, whatever they hold, so one entry can produce
    // both a forbidden string and a residual metadata finding.
    if (key == "Title" || key == "Author" || key == "Subject" || key == "Keywords")
      findings.push_back({source, "Residual /Info/" + key + " metadata present"});
  }
}

// A catalog without a metadata stream adds nothing. When decoding fails or passes the limit, the
// search falls back to the stream's undecoded bytes, and only if those cannot be had either is the
// stream reported as unreadable.
void audit_xmp(QPDF& pdf, std::span<const Needle> needles, std::size_t limit, std::vector<LeakFinding>& findings) {
  QPDFObjectHandle root = pdf.getRoot();
  if (!root.isDictionary()) return;
  QPDFObjectHandle metadata = root.getKey("/Metadata");
  if (!metadata.isStream()) return;
  std::optional<WipedBuffer> data = decoded_stream(metadata, limit);
  const std::string source = std::string(kReader) + ":XMP";
  std::string lowered;
  if (data) {
    lowered = lower_text(data->view());
  } else {
    try {
      const auto raw = metadata.getRawStreamData();
      lowered = lower_text(std::string_view(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()));
      secure_zero(raw->getBuffer(), raw->getSize());
    } catch (const std::exception&) {
      findings.push_back({source, "XMP metadata stream could not be read"});
      return;
    }
  }
  add_needle_findings(lowered, needles, source, "Forbidden string '", "' found in XMP stream", findings);
  // The search runs on lower-cased text, so names added here must be written in lower case. They
  // are reported even when no needle matched.
  if (lowered.find("dc:creator") != std::string::npos || lowered.find("dc:title") != std::string::npos)
    findings.push_back({source, "Residual XMP dc:creator / dc:title metadata present"});
  secure_zero(lowered.data(), lowered.size());
}

// The /ActualText strings of marked content in a content stream, decoded:
// written in UTF-16 or as hexadecimal strings, a plain substring search of
// the raw stream would not see them.
std::string actual_texts(std::string_view content) {
  std::string out;
  // Buffer and input source only point at the caller's bytes, without copying or owning them, so
  // `content` and `buffer` must outlive `input`. The const_cast is there because Buffer takes a
  // mutable pointer; the tokenizer only reads.
  Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())), content.size());
  auto input = std::make_shared<BufferInputSource>("page content", &buffer);
  QPDFTokenizer tokenizer;
  // Makes the end of the input arrive as a tt_eof token, which is what ends the loop.
  tokenizer.allowEOF();
  bool after_actual_text = false;
  for (;;) {
    // The last argument lets a malformed token come back as a token instead of an exception, so a
    // damaged stretch does not stop the scan.
    QPDFTokenizer::Token token = tokenizer.readToken(input, "page content", true);
    const auto type = token.getType();
    if (type == QPDFTokenizer::tt_eof) break;
    if (after_actual_text && type == QPDFTokenizer::tt_string) {
      out += decode_pdf_text_string(token.getValue());
      out += '\n';
    }
    // Armed for the next token only, so the string has to follow the name directly. In `/Span
    // <</ActualText (Ann)>> BDC` the name sets the flag and (Ann) is collected; white space
    // between them is not returned as a token.
    after_actual_text = type == QPDFTokenizer::tt_name && token.getValue() == "/ActualText";
    // After ID come one white-space byte and then raw image data, which does not follow token
    // syntax. expectInlineImage makes the next token the whole image; otherwise a stray
    // parenthesis in the data could swallow the operators after it.
    if (type == QPDFTokenizer::tt_word && token.getValue() == "ID") {
      char skipped = 0;
      input->read(&skipped, 1);
      tokenizer.expectInlineImage(input);
    }
  }
  return out;
}

// /ActualText of the property lists that marked content names through the
// page's resources.
std::string property_actual_texts(QPDFPageObjectHelper& page) {
  std::string out;
  // getAttribute also finds resources inherited from a parent node of the page tree, which a plain
  // getKey on the page would miss. False asks for no private copy, as nothing is changed.
  QPDFObjectHandle resources = page.getAttribute("/Resources", false);
  if (!resources.isDictionary()) return out;
  QPDFObjectHandle properties = resources.getKey("/Properties");
  if (!properties.isDictionary()) return out;
  // For `/Span /P1 BDC` the content stream shows only the name P1; the text sits here. Entries are
  // read whether or not the content uses them.
  for (const std::string& key : properties.getKeys()) {
    QPDFObjectHandle list = properties.getKey(key);
    if (!list.isDictionary()) continue;
    QPDFObjectHandle actual = list.getKey("/ActualText");
    if (actual.isString()) out += decode_pdf_text_string(actual.getStringValue()) + "\n";
  }
  return out;
}

// All content streams of the page decoded and joined by line feeds; none
// when any of them cannot be read.
std::optional<WipedBuffer> page_content(QPDFPageObjectHelper& page, std::size_t limit) {
  WipedBuffer joined;
  for (QPDFObjectHandle stream : page.getPageContents()) {
    // Without the separator the last token of one stream and the first of the next would run
    // together.
    if (!joined.empty()) joined.push_back('\n');
    std::optional<WipedBuffer> part = decoded_stream(stream, limit - joined.size());
    if (!part) return std::nullopt;
    joined.append(part->view());
  }
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  // A /Contents of the wrong type yields no streams above and would look like a blank page, so it
  // counts as unreadable. A missing entry is a valid blank page and gives empty content.
  if (!contents.isNull() && !contents.isStream() && !contents.isArray()) return std::nullopt;
  return joined;
}

void audit_page(QPDFObjectHandle page_object, std::size_t n, std::span<const Needle> needles, std::size_t limit,
                std::vector<LeakFinding>& findings) {
  const std::string prefix = std::string(kReader) + ":page_" + std::to_string(n);
  if (!page_object.isDictionary()) {
    findings.push_back({prefix, "Page object could not be read"});
    return;
  }
  QPDFObjectHandle annots = page_object.getKey("/Annots");
  // An indirect /Annots is reported without looking at what it refers to; a direct array only when
  // it has entries.
  if (annots.isIndirect() || (annots.isArray() && annots.getArrayNItems() > 0))
    findings.push_back({prefix + ":/Annots", "Residual PDF annotations present"});

  const std::string source = prefix + ":stream";
  QPDFPageObjectHelper page(page_object);
  std::optional<WipedBuffer> content;
  std::string extra;
  try {
    content = page_content(page, limit);
    if (content) extra = actual_texts(content->view()) + property_actual_texts(page);
  } catch (const std::exception&) {
    // Drops content that was already decoded, so that a page whose scan failed is reported as
    // unreadable below and not searched in part.
    content.reset();
  }
  if (!content) {
    findings.push_back({source, "Page content stream could not be read"});
    return;
  }
  // Shared by both searches below: a needle found in the stream and again in /ActualText gives one
  // finding.
  std::vector<bool> reported(needles.size(), false);
  std::string lowered = lower_text(content->view());
  // Can only be wiped now, after the /ActualText scan and the lower-casing have read it.
  content->wipe();
  add_needle_findings(lowered, needles, source, "Forbidden string '", "' found in raw page content stream",
                      findings, &reported);
  secure_zero(lowered.data(), lowered.size());
  if (!extra.empty()) {
    std::string lowered_extra = lower_text(extra);
    add_needle_findings(lowered_extra, needles, source, "Forbidden string '", "' found in raw page content stream",
                        findings, &reported);
    secure_zero(lowered_extra.data(), lowered_extra.size());
    secure_zero(extra.data(), extra.size());
  }
}

}  // namespace

std::string utf8_with_replacement(std::string_view bytes) {
  if (text::is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto d = text::decode_utf8(bytes, pos);
    text::append_utf8(out, d.cp);
    pos += d.size;
  }
  return out;
}

std::string decode_pdf_text_string(const std::string& bytes) {
  if (QUtil::is_utf16(bytes)) return utf8_with_replacement(QUtil::utf16_to_utf8(bytes));
  // The three bytes dropped are the UTF-8 mark EF BB BF.
  if (QUtil::is_explicit_utf8(bytes)) return utf8_with_replacement(std::string_view(bytes).substr(3));
  // Tried before PDFDocEncoding, so plain ASCII returns here unchanged. A lone byte E9 is not
  // valid UTF-8 and goes on to the last line, where it becomes "é".
  if (text::is_valid_utf8(bytes)) return bytes;
  return utf8_with_replacement(QUtil::pdf_doc_to_utf8(bytes));
}

// An error return drops the findings gathered so far, but the names already added to
// `checked_items` stay, as that vector belongs to the caller.
std::expected<ObjectAuditOutcome, std::string> audit_pdf_objects(std::span<const std::uint8_t> bytes,
                                                                 std::span<const Needle> needles,
                                                                 std::vector<std::string>& checked_items,
                                                                 const ObjectAuditLimits& limits) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    // qpdf reads from this memory without copying it, so `bytes` must stay valid as long as `pdf`
    // is in use.
    pdf.processMemoryFile("audited PDF", reinterpret_cast<const char*>(bytes.data()), bytes.size());
  } catch (const std::exception& e) {
    return std::unexpected(std::string(kReader) + " failed to parse PDF: " + utf8_with_replacement(e.what()));
  }

  ObjectAuditOutcome outcome;
  // qpdf resolves objects when they are first asked for, so damage may show up only during the
  // checks; it is then reported with the same message as a failed parse.
  try {
    checked_items.emplace_back("PDF /Info metadata dictionary");
    audit_info(pdf, needles, outcome.findings);
    checked_items.emplace_back("XMP /Metadata XML streams");
    audit_xmp(pdf, needles, limits.max_stream_bytes, outcome.findings);
    checked_items.emplace_back("Page /Annots annotations");
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    outcome.page_count = pages.size();
    for (std::size_t i = 0; i < pages.size(); ++i)
      audit_page(pages[i], i + 1, needles, limits.max_stream_bytes, outcome.findings);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(kReader) + " failed to parse PDF: " + utf8_with_replacement(e.what()));
  }
  return outcome;
}

}  // namespace quorvel::pdf::audit
