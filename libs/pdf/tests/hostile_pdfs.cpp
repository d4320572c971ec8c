/*
 * Assembles PDFs as text from object bodies held in a RawPdf, which numbers them as they are added
 * and works out their byte offsets at the end. The builders refer to objects by the numbers that
 * add returned and hand the catalog to finish as the root, several of them through one_page. Where
 * an object's number is needed before its body can be written, an empty body reserves it and set
 * fills it in later. The header functions at the end return bare image data whose size fields are
 * written by be.
 */
#include "hostile_pdfs.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quorvel::pdf::testing {
namespace {

// Objects numbered from 1 in the order added; a correct cross-reference table.
class RawPdf {
 public:
  // Returns the object's number, one more than its index in bodies_; number 0 is left for the free
  // entry that heads the cross-reference table.
  int add(std::string body) {
    bodies_.push_back(std::move(body));
    return static_cast<int>(bodies_.size());
  }
  // Replaces a body whose number add has handed out. For any other number at throws, 0 included,
  // because 0 - 1 wraps to the largest size_t.
  void set(int number, std::string body) { bodies_.at(static_cast<std::size_t>(number) - 1) = std::move(body); }
  static std::string ref(int number) { return std::to_string(number) + " 0 R"; }
  // /Length counts data alone; the line breaks after stream and before endstream lie outside it,
  // so binary data goes in unchanged.
  static std::string stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }
  // Writes the bodies in number order and notes where each one starts, since the table holds
  // offsets from the first byte of the output. The two header lines take 15 bytes, so object 1
  // starts at offset 15.
  Bytes finish(int root) const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
      offsets.push_back(out.size());
      out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
      std::string n = std::to_string(offset);
      // A table entry has to be exactly 20 bytes, so the offset is padded to ten digits and a
      // blank precedes the line break: offset 15 becomes 0000000015 00000 n.
      out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " + ref(root) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return Bytes(out.begin(), out.end());
  }

 private:
  std::vector<std::string> bodies_;
};

// A catalog and one 200 × 200 page with these resources and content.
Bytes one_page(RawPdf& pdf, const std::string& resources, const std::string& content,
               const std::string& extra_page_entries = {}) {
  const int contents = pdf.add(RawPdf::stream("", content));
  // Reserves the page tree node's number, because the page names the node as /Parent and the node
  // lists the page in /Kids.
  const int pages = pdf.add("");
  const int page = pdf.add("<< /Type /Page /Parent " + RawPdf::ref(pages) + " /MediaBox [0 0 200 200] /Resources " +
                           resources + " /Contents " + RawPdf::ref(contents) + " " + extra_page_entries + " >>");
  pdf.set(pages, "<< /Type /Pages /Kids [" + RawPdf::ref(page) + "] /Count 1 >>");
  const int catalog = pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(pages) + " >>");
  return pdf.finish(catalog);
}

// Big-endian field made of the low bytes of value: be(300, 2) gives 01 2C, while be(300, 1) would
// keep only 2C.
std::string be(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

}  // namespace

std::string flate(const std::string& data) {
  // compressBound gives the largest size the packed data can need. compress2 reads size as the
  // room available and overwrites it with the length used, which the resize below relies on.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(size);
  return packed;
}

Bytes pdf_with_image(const std::string& dict, const std::string& data, int draws) {
  RawPdf pdf;
  const int image = pdf.add(RawPdf::stream("/Type /XObject /Subtype /Image " + dict, data));
  std::string content;
  // q and Q restore the matrix after each drawing; without them the scale by 100 would multiply
  // from one round to the next.
  for (int i = 0; i < draws; ++i) content += "q 100 0 0 100 50 50 cm /Im0 Do Q\n";
  return one_page(pdf, "<< /XObject << /Im0 " + RawPdf::ref(image) + " >> >>", content);
}

Bytes pdf_with_inline_image(const std::string& dict, const std::string& data) {
  RawPdf pdf;
  // An inline image has no object and no /Length of its own; the content stream's /Length covers
  // dictionary, data and operators together.
  return one_page(pdf, "<< >>", "q 100 0 0 100 50 50 cm\nBI " + dict + " ID " + data + "\nEI Q\n");
}

Bytes pdf_with_nested_forms(int levels, int fan_out, bool in_annotation) {
  RawPdf pdf;
  int next = pdf.add(RawPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 0 m 200 200 l S"));
  for (int level = 1; level < levels; ++level) {
    std::string content;
    for (int i = 0; i < fan_out; ++i) content += "q 0.5 0 0 0.5 0 0 cm /F Do Q\n";
    next = pdf.add(RawPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /F " +
                                      RawPdf::ref(next) + " >> >>",
                                  content));
  }
  if (!in_annotation) return one_page(pdf, "<< /XObject << /F " + RawPdf::ref(next) + " >> >>", "/F Do\n");
  const int annot =
      pdf.add("<< /Type /Annot /Subtype /Square /Rect [0 0 200 200] /AP << /N " + RawPdf::ref(next) + " >> >>");
  // The page content is empty here, so the forms are reached only through the annotation's /AP
  // entry.
  return one_page(pdf, "<< >>", "", "/Annots [" + RawPdf::ref(annot) + "]");
}

Bytes pdf_with_type3_text(int levels, int glyphs) {
  RawPdf pdf;
  int next = pdf.add(RawPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "0 0 m 1 1 l S"));
  // Each round doubles the drawings: 11 levels make 2^10 = 1024 lines for one glyph, and the page
  // multiplies that by glyphs.
  for (int level = 1; level < levels; ++level) {
    next = pdf.add(RawPdf::stream(
        "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /F " + RawPdf::ref(next) + " >> >>",
        "/F Do /F Do"));
  }
  // /F is looked up in the font's own /Resources, which is why the outermost form is listed there
  // and not on the page.
  const int glyph = pdf.add(RawPdf::stream("", "1 0 0 0 1 1 d1 /F Do"));
  const int font = pdf.add(
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a " +
      RawPdf::ref(glyph) +
      " >> /Encoding << /Differences [97 /a] >> "
      "/FirstChar 97 /LastChar 97 /Widths [1] /Resources << /XObject << /F " +
      RawPdf::ref(next) + " >> >> >>");
  return one_page(pdf, "<< /Font << /T3 " + RawPdf::ref(font) + " >> >>",
                  "BT /T3 12 Tf 10 10 Td (" + std::string(static_cast<std::size_t>(glyphs), 'a') + ") Tj ET\n");
}

Bytes pdf_with_self_showing_glyph() {
  RawPdf pdf;
  // There is no Tf here, so the string is shown in the font already in use, this one, and each
  // glyph calls for two more.
  const int glyph = pdf.add(RawPdf::stream("", "1 0 0 0 1 1 d1 (aa) Tj"));
  const int font = pdf.add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
                           "/CharProcs << /a " +
                           RawPdf::ref(glyph) +
                           " >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] >>");
  return one_page(pdf, "<< /Font << /T3 " + RawPdf::ref(font) + " >> >>", "BT /T3 12 Tf 10 10 Td (a) Tj ET\n");
}

Bytes pdf_with_self_drawing_form() {
  RawPdf pdf;
  // The form's number has to exist before its body, which names itself in /Resources.
  const int form = pdf.add("");
  pdf.set(form, RawPdf::stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << /F " +
                                   RawPdf::ref(form) + " >> >>",
                               "/F Do"));
  return one_page(pdf, "<< /XObject << /F " + RawPdf::ref(form) + " >> >>", "/F Do\n");
}

Bytes pdf_with_repeated_content(std::size_t bytes, int times) {
  RawPdf pdf;
  // Packed before it is passed on, so /Length is the compressed size. One object serves every
  // entry of the listing: 1000000 bytes listed 100 times decode to 100000000 blanks.
  const int blanks = pdf.add(RawPdf::stream("/Filter /FlateDecode", flate(std::string(bytes, ' '))));
  std::string listing;
  for (int i = 0; i < times; ++i) listing += RawPdf::ref(blanks) + " ";
  const int pages = pdf.add("");
  const int page = pdf.add("<< /Type /Page /Parent " + RawPdf::ref(pages) +
                           " /MediaBox [0 0 200 200] /Resources << >> /Contents [" + listing + "] >>");
  pdf.set(pages, "<< /Type /Pages /Kids [" + RawPdf::ref(page) + "] /Count 1 >>");
  // The catalog is added while the argument is evaluated, before finish runs, so it is in the
  // table too.
  return pdf.finish(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(pages) + " >>"));
}

Bytes pdf_with_pages(int count) {
  RawPdf pdf;
  // Comes first because each page names it as /Parent; its body waits until the kids are known.
  const int pages = pdf.add("");
  std::string kids;
  for (int i = 0; i < count; ++i) {
    kids += RawPdf::ref(pdf.add("<< /Type /Page /Parent " + RawPdf::ref(pages) + " /MediaBox [0 0 200 200] >>")) + " ";
  }
  pdf.set(pages, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  return pdf.finish(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(pages) + " >>"));
}

Bytes pdf_with_shared_page_tree(int fan_out, int levels) {
  RawPdf pdf;
  const int root = pdf.add("");
  int below = pdf.add("<< /Type /Page /Parent " + RawPdf::ref(root) + " /MediaBox [0 0 200 200] >>");
  // Pages below the current node, multiplied once per level: a fan-out of 10 and 3 levels give
  // /Count 10, 100 and 1000 with five objects in all.
  long long count = 1;
  for (int level = 0; level < levels; ++level) {
    count *= fan_out;
    std::string kids;
    for (int i = 0; i < fan_out; ++i) kids += RawPdf::ref(below) + " ";
    const std::string node = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    // The top node goes into the reserved number that the page and the catalog point to. Only this
    // last round fills it, so levels must be at least 1.
    if (level + 1 == levels) {
      pdf.set(root, node);
    } else {
      below = pdf.add(node);
    }
  }
  return pdf.finish(pdf.add("<< /Type /Catalog /Pages " + RawPdf::ref(root) + " >>"));
}

std::string jpx_codestream_header(std::uint32_t width, std::uint32_t height, std::uint16_t components) {
  std::string out = "\xFF\x4F\xFF\x51";
  // The segment length counts itself but not the marker: 38 bytes of fixed fields plus 3 per
  // component, 47 for three components. The tile is as large as the picture, so there is one tile.
  out += be(38 + 3u * components, 2) + be(0, 2) + be(width, 4) + be(height, 4) + be(0, 4) + be(0, 4) + be(width, 4) +
         be(height, 4) + be(0, 4) + be(0, 4) + be(components, 2);
  for (int i = 0; i < components; ++i) out += "\x07\x01\x01";
  return out;
}

std::string jp2_file_header(std::uint32_t width, std::uint32_t height) {
  // The length is given because the literal starts with a zero byte, where a plain C string would
  // end.
  std::string out("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12);
  out += be(20, 4) + "ftypjp2 " + be(0, 4) + "jp2 ";
  // The 22 bytes include the box's own length and type. Height comes before width here, the
  // reverse of the codestream header.
  const std::string ihdr =
      be(22, 4) + "ihdr" + be(height, 4) + be(width, 4) + be(3, 2) + "\x07\x07" + be(0, 1) + be(0, 1);
  out += be(8 + ihdr.size(), 4) + "jp2h" + ihdr;
  // A box length of 0 means that the box runs to the end of the file.
  out += be(0, 4) + "jp2c" + jpx_codestream_header(width, height, 3);
  return out;
}

std::string jpeg_header(std::uint16_t width, std::uint16_t height) {
  std::string out = "\xFF\xD8";
  // The 16 is the 2 length bytes plus the 14 that follow; the explicit 14 keeps the zero bytes
  // inside the literal.
  out += "\xFF\xE0" + be(16, 2) + std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14);
  // 17 covers the length itself, 1 byte of precision, 2 each of height and width, the component
  // count and the 9 bytes appended next.
  out += "\xFF\xC0" + be(17, 2) + "\x08" + be(height, 2) + be(width, 2) + "\x03";
  out += std::string("\x01\x11\x00\x02\x11\x01\x03\x11\x01", 9);
  return out;
}

// The data fields add up to the stated 19 bytes: four of 4, one of 1 and one of 2.
std::string jbig2_page_information(std::uint32_t width, std::uint32_t height) {
  // Segment 0, type 48, no referred-to segments, page 1, 19 bytes of data.
  return be(0, 4) + be(48, 1) + be(0, 1) + be(1, 1) + be(19, 4) + be(width, 4) + be(height, 4) + be(0, 4) + be(0, 4) +
         be(0, 1) + be(0, 2);
}

}  // namespace quorvel::pdf::testing
