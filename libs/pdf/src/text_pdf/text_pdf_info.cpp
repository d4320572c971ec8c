/*
 * Loads a finished PDF into qpdf, replaces or removes its document information and writes it to a
 * new buffer, with any exception returned as error text.
 */
#include "text_pdf_info.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace quorvel::pdf::clean_text {

std::expected<WipedBuffer, std::string> rewrite_document_info(const WipedBuffer& pdf,
                                                              std::optional<InfoEntries> entries) {
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so pdf must outlive doc; the name only
    // appears in messages.
    doc.processMemoryFile("generated.pdf", pdf.data(), pdf.size());
    QPDFObjectHandle trailer = doc.getTrailer();
    if (entries) {
      // A fresh dictionary, so older entries such as a creation date do not carry over.
      QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
      info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(std::string(entries->title)));
      info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(std::string(entries->producer)));
      trailer.replaceKey("/Info", doc.makeIndirectObject(info));
    } else {
      trailer.removeKey("/Info");
    }
    // The XMP packet can repeat the same details, so it goes in both cases.
    doc.getRoot().removeKey("/Metadata");

    QPDFWriter writer(doc);
    writer.setOutputMemory();
    writer.setStreamDataMode(qpdf_s_preserve);
    // Derives the file ID from the content instead of time and chance, so equal input gives equal
    // output.
    writer.setDeterministicID(true);
    writer.write();
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    WipedBuffer result = WipedBuffer::from(
        std::string_view(reinterpret_cast<const char*>(out->getBuffer()), out->getSize()));
    // qpdf's own buffer is not wiped when freed, so it is zeroed here, after result has been made
    // from it.
    secure_zero(out->getBuffer(), out->getSize());
    return result;
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace quorvel::pdf::clean_text
