/*
 * Builds small PDF documents in memory with qpdf, from a layout that says for each page which
 * parts to write and in what form. Page dictionaries are assembled key by key and appended to one
 * QPDF object, document information and XMP metadata follow, and QPDFWriter serialises the result
 * into a string. The writer settings keep streams as they were built, so a plain, compressed or
 * undecodable content stream stays that way in the output.
 */
#include <quorvel/testsupport/qpdf_fixtures.hpp>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

namespace quorvel::pdf::testing {
namespace {

// compressBound gives the largest size the output can need; compress then overwrites size with the
// length really written, and the resize cuts off the unused tail. The result has the zlib wrapper
// that /FlateDecode expects.
std::string deflate_text(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
  out.resize(size);
  return out;
}

}  // namespace

// The leading FE FF marks a PDF text string as UTF-16BE. Each input byte becomes the low half of
// one code unit, so the input must be ASCII: "Ab" gives FE FF 00 41 00 62.
std::string utf16be(const std::string& ascii) {
  std::string out = "\xFE\xFF";
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

std::string make_fixture_pdf(const FixtureLayout& layout) {
  QPDF pdf;
  pdf.emptyPDF();
  for (const FixturePage& p : layout.pages) {
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                             QPDFObjectHandle::newInteger(0),
                                                             QPDFObjectHandle::newReal(p.width, 2),
                                                             QPDFObjectHandle::newReal(p.height, 2)}));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", QPDFObjectHandle::parse(
                                      "<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                      "/Encoding /WinAnsiEncoding >> >>"));
    if (!p.properties.empty()) {
      QPDFObjectHandle props = QPDFObjectHandle::newDictionary();
      for (const auto& [name, text] : p.properties) {
        QPDFObjectHandle list = QPDFObjectHandle::newDictionary();
        list.replaceKey("/ActualText", QPDFObjectHandle::newString(text));
        props.replaceKey("/" + name, list);
      }
      resources.replaceKey("/Properties", props);
    }
    page.replaceKey("/Resources", resources);
    if (p.form != ContentForm::Missing) {
      QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf);
      switch (p.form) {
        case ContentForm::Plain:
          content.replaceStreamData(p.content, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
          break;
        case ContentForm::Deflated:
          content.replaceStreamData(deflate_text(p.content), QPDFObjectHandle::newName("/FlateDecode"),
                                    QPDFObjectHandle::newNull());
          break;
        // The stream claims /FlateDecode but holds plain text. Its first byte, 't' (0x74), has 4
        // in the low four bits where a zlib header needs 8, so decoding fails at once.
        default:
          content.replaceStreamData("this is not zlib data", QPDFObjectHandle::newName("/FlateDecode"),
                                    QPDFObjectHandle::newNull());
          break;
      }
      page.replaceKey("/Contents", content);
    }
    switch (p.annots) {
      case AnnotsForm::None: break;
      case AnnotsForm::EmptyArray: page.replaceKey("/Annots", QPDFObjectHandle::newArray()); break;
      case AnnotsForm::ReferenceToEmptyArray:
        page.replaceKey("/Annots", pdf.makeIndirectObject(QPDFObjectHandle::newArray()));
        break;
      case AnnotsForm::OneAnnotation: {
        QPDFObjectHandle annot = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>");
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({pdf.makeIndirectObject(annot)}));
        break;
      }
    }
    // Passing false appends the page, which keeps the order of layout.pages; true would put it
    // first.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  }
  if (!layout.info.empty()) {
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    for (const auto& [key, value] : layout.info) info.replaceKey("/" + key, QPDFObjectHandle::newString(value));
    pdf.getTrailer().replaceKey("/Info", layout.info_direct ? info : pdf.makeIndirectObject(info));
  }
  if (layout.xmp) {
    QPDFObjectHandle xmp = QPDFObjectHandle::newStream(&pdf, *layout.xmp);
    xmp.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    xmp.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    pdf.getRoot().replaceKey("/Metadata", xmp);
  }
  QPDFWriter writer(pdf);
  Pl_Buffer buffer("fixture");
  writer.setOutputPipeline(&buffer);
  // By default qpdf compresses plain streams and decodes and recompresses Flate ones; this setting
  // and the next together switch that off.
  writer.setCompressStreams(false);
  writer.setDecodeLevel(qpdf_dl_none);
  // Without a fixed /ID, two runs over the same layout would give different bytes.
  writer.setStaticID(true);
  writer.write();
  // The buffer can be fetched only once write has finished the pipeline. The explicit size below
  // keeps zero bytes in the string.
  auto bytes = buffer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

}  // namespace quorvel::pdf::testing
