/*
 * Pulls the plain text out of a DOCX archive held in memory. extract_docx_text lists the entries,
 * keeps the text parts with the body first, and inflates them one by one under a shared byte
 * budget. read_part checks each for valid UTF-8 and for too much markup, then parses a scratch
 * copy, and PartWalker goes through the tree without recursion, appending text, tabs and line
 * feeds. The walker also needs the unparsed source, as the tree does not record how an empty
 * element was written. The first failure in any part ends the extraction with no partial text.
 */
#include "quorvel/ingest/docx.hpp"

#include "quorvel/text/unicode.hpp"
#include "quorvel/text/utf8.hpp"
#include "utf8_check.hpp"
#include "zip_reader.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::ingest {
namespace {

// The parts that hold document text: the body, headers and footers, and the
// footnotes and endnotes. Comments ("word/comments.xml") are reviewers'
// remarks, not the document's text, and are not read.
bool is_text_part(std::string_view name) {
  if (name == "word/document.xml" || name == "word/footnotes.xml" || name == "word/endnotes.xml") return true;
  if (!name.ends_with(".xml")) return false;
  return name.starts_with("word/header") || name.starts_with("word/footer");
}

std::string_view local_name(const char* name) {
  std::string_view n(name);
  std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Appends `raw` with its character and entity references resolved; fails on
// any reference that is not one of the five predefined entities or a
// character reference to a character XML allows.
std::optional<std::string> append_unescaped(WipedBuffer& out, std::string_view raw, std::size_t offset) {
  auto fail = [&](std::size_t at) {
    return std::optional<std::string>("unresolvable reference at byte " + std::to_string(offset + at));
  };
  // Each round copies the run before the next "&", then one resolved reference. For "a&lt;b" it
  // appends "a", then "<", moves past the ";" and appends "b".
  for (std::size_t i = 0; i < raw.size();) {
    std::size_t amp = raw.find('&', i);
    out.append(raw.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
    if (amp == std::string_view::npos) break;
    std::size_t semi = raw.find(';', amp);
    // Leaves at most 11 characters between "&" and ";", enough for "#x10FFFF" or "#1114111", and
    // turns down a stray "&" whose next ";" is far off.
    if (semi == std::string_view::npos || semi - amp > 12) return fail(amp);
    std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
    if (ref == "amp") out.push_back('&');
    else if (ref == "lt") out.push_back('<');
    else if (ref == "gt") out.push_back('>');
    else if (ref == "quot") out.push_back('"');
    else if (ref == "apos") out.push_back('\'');
    else if (ref.size() >= 2 && ref[0] == '#') {
      bool hex = ref[1] == 'x';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return fail(amp);
      std::uint32_t cp = 0;
      for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return fail(amp);
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        // Tested after every digit, so cp is at most 0x10FFFF before the next multiplication and
        // cannot overflow 32 bits.
        if (cp > 0x10FFFF) return fail(amp);
      }
      bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                     (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
      if (!allowed) return fail(amp);
      std::string utf8;
      text::append_utf8(utf8, static_cast<char32_t>(cp));
      out.append(utf8);
    } else {
      return fail(amp);
    }
    i = semi + 1;
  }
  return std::nullopt;
}

// Whether the start tag whose name begins at `name_offset` ends with "/>".
// The source is well-formed here (the parser accepted it), so the first ">"
// outside a quoted attribute value closes the tag.
bool self_closing(std::string_view source, std::size_t name_offset) {
  // Quotes are tracked because a raw ">" is legal inside an attribute value: in w:t a="x>y"/> the
  // first ">" is skipped and the second, right after "/", gives true.
  char quote = 0;
  for (std::size_t i = name_offset; i < source.size(); ++i) {
    char c = source[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i > 0 && source[i - 1] == '/';
    }
  }
  return false;
}

// Walks one part's tree in document order, calling enter before a node's children and leave after
// them. The source and the output buffer are only referred to, so both must outlive the walker.
class PartWalker {
 public:
  PartWalker(std::string_view source, WipedBuffer& out, std::size_t max_depth)
      : source_(source), out_(out), max_depth_(max_depth) {}

  std::optional<std::string> walk(const pugi::xml_document& doc) {
    pugi::xml_node node = doc.first_child();
    std::size_t depth = 1;
    while (node) {
      if (!is_note_separator(node)) {
        if (auto e = enter(node)) return e;
        if (node.first_child()) {
          // The top level counts as 1 and text nodes count too: with a limit of 3, text inside two
          // nested elements is the deepest content accepted.
          if (++depth > max_depth_) return "XML nesting deeper than " + std::to_string(max_depth_) + " levels";
          node = node.first_child();
          continue;
        }
        // The climb below leaves only parents, so a childless element is left here. An open and
        // close pair with nothing between thus gives a line feed for p and resets in_text_ for t;
        // the self-closing form gets neither.
        if (node.type() == pugi::node_element && !self_closing_element(node)) leave(node);
      }
      // Climbs until a node has a next sibling, leaving each parent once its last child is done.
      // Reaching the document node ends the walk.
      while (node && !node.next_sibling()) {
        node = node.parent();
        --depth;
        if (!node || node.type() == pugi::node_document) return std::nullopt;
        leave(node);
      }
      if (node) node = node.next_sibling();
    }
    return std::nullopt;
  }

 private:
  bool self_closing_element(pugi::xml_node node) const {
    if (node.first_child()) return false;
    return self_closing(source_, static_cast<std::size_t>(node.offset_debug()));
  }

  // The separator lines a word processor keeps among the footnotes and
  // endnotes: layout, not notes. Their paragraphs would add blank lines.
  static bool is_note_separator(pugi::xml_node node) {
    if (node.type() != pugi::node_element) return false;
    const std::string_view name = local_name(node.name());
    if (name != "footnote" && name != "endnote") return false;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      if (local_name(a.name()) != "type") continue;
      const std::string_view type(a.value());
      return type == "separator" || type == "continuationSeparator" || type == "continuationNotice";
    }
    return false;
  }

  std::optional<std::string> enter(pugi::xml_node node) {
    if (node.type() == pugi::node_pcdata) {
      if (!in_text_) return std::nullopt;
      return append_unescaped(out_, node.value(), static_cast<std::size_t>(node.offset_debug()));
    }
    if (node.type() != pugi::node_element) return std::nullopt;
    std::string_view name = local_name(node.name());
    if (self_closing_element(node)) {
      if (name == "tab") out_.push_back('\t');
      else if (name == "br" || name == "cr") out_.push_back('\n');
      return std::nullopt;
    }
    // Set only for a t that will also be left; a self-closing one has returned above, or the flag
    // would stay on for whatever text follows.
    if (name == "t") in_text_ = true;
    return std::nullopt;
  }

  void leave(pugi::xml_node node) {
    if (node.type() != pugi::node_element) return;
    std::string_view name = local_name(node.name());
    if (name == "t") in_text_ = false;
    else if (name == "p") out_.push_back('\n');
  }

  std::string_view source_;
  WipedBuffer& out_;
  std::size_t max_depth_;
  bool in_text_ = false;
};

// Refuses markup whose parsed tree would outgrow the limit: every "<" opens
// at most one node and one text node follows it; every "=" is at most one
// attribute.
bool tree_fits(std::string_view xml, std::size_t max_tree_bytes) {
  // With the default 256 MiB and no "=", up to 2,097,151 "<" pass, as (lt + 1) * 128 then just
  // reaches 268,435,456. A "=" in running text counts too, so the estimate errs high.
  std::size_t lt = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '<'));
  std::size_t eq = static_cast<std::size_t>(std::count(xml.begin(), xml.end(), '='));
  return (lt + 1) * 2 * 64 + eq * 40 <= max_tree_bytes;
}

std::expected<void, std::string> read_part(const WipedBuffer& xml, WipedBuffer& out, const DocxLimits& limits) {
  if (auto bad = utf8_error(xml.view())) return std::unexpected(*bad);
  if (!tree_fits(xml.view(), limits.max_tree_bytes))
    return std::unexpected(std::string("a text part has too much markup to read"));
  // The parser works in a copy of its own (it writes into its buffer); the
  // untouched original tells self-closing tags from empty ones.
  WipedBuffer scratch = xml;
  // Declared after scratch so that it is destroyed first, since the tree points into that buffer.
  // parse_minimal leaves references unresolved for append_unescaped, and parse_ws_pcdata keeps the
  // whitespace-only runs the parser would otherwise drop.
  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(scratch.data(), scratch.size(), pugi::parse_minimal | pugi::parse_ws_pcdata,
                              pugi::encoding_utf8);
  if (!parsed)
    return std::unexpected("XML error at byte " + std::to_string(parsed.offset) + ": " + parsed.description());
  PartWalker walker(xml.view(), out, limits.max_depth);
  if (auto e = walker.walk(doc)) return std::unexpected(*e);
  return {};
}

std::size_t trimmed_end(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    // Steps back one whole character at a time, since white space such as U+3000 takes three
    // bytes. A text of white space alone gives 0.
    auto d = text::decode_utf8_before(s, end);
    if (!text::is_white_space(d.cp)) break;
    end -= d.size;
  }
  return end;
}

}  // namespace

std::expected<WipedBuffer, IngestError> extract_docx_text(std::span<const std::uint8_t> docx,
                                                          const DocxLimits& limits) {
  auto fail = [](std::string message) { return std::unexpected(IngestError::docx(std::move(message))); };
  auto archive = ZipReader::open(docx);
  if (!archive) return fail(archive.error());
  std::size_t entries = archive->entry_count();
  if (entries > limits.max_entries)
    return fail("the archive has more than " + std::to_string(limits.max_entries) + " entries");

  std::vector<std::string> parts;
  for (std::size_t i = 0; i < entries; ++i) {
    auto name = archive->open_entry_name(i);
    if (!name) return fail(name.error());
    if (is_text_part(*name)) parts.push_back(std::move(*name));
  }
  if (parts.empty()) return fail("word/document.xml not found in DOCX archive");
  // The comparison knows only two ranks, so it is the stable sort that keeps headers, footers and
  // notes in directory order; a plain sort might shuffle them.
  std::stable_sort(parts.begin(), parts.end(), [](const std::string& a, const std::string& b) {
    return (a == "word/document.xml" ? 0 : 1) < (b == "word/document.xml" ? 0 : 1);
  });

  WipedBuffer result;
  std::size_t inflated = 0;
  for (const std::string& name : parts) {
    // The subtraction cannot wrap as long as read_entry returns at most `room` bytes. With the
    // default limits, after parts of 30 and 20 MiB the next may take 14 MiB rather than 32.
    std::size_t room = std::min(limits.max_part_bytes, limits.max_total_bytes - inflated);
    auto xml = archive->read_entry(name, room);
    if (!xml) return fail(xml.error());
    inflated += xml->size();
    WipedBuffer part;
    if (auto read = read_part(*xml, part, limits); !read) return fail(read.error());
    std::size_t end = trimmed_end(part.view());
    if (end == 0) continue;
    if (!result.empty()) result.append("\n\n");
    result.append(part.view().substr(0, end));
  }
  return result;
}

}  // namespace quorvel::ingest
