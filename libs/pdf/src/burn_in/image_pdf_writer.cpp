/*
 * Builds a PDF in which each page shows one picture, keeping the pixel data in buffers that are
 * wiped. add_page checks its input, deflates the pixels at once and stores the result in a
 * provider shared by the image streams, keyed by object id. finish then runs qpdf's writer, which
 * asks that provider for each image's bytes and sends the file to a sink that collects it in
 * memory. Pages appear in the order they were added. finish can be called once, and after it both
 * methods return an error.
 */
#include "image_pdf_writer.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>

namespace quorvel::pdf::burn_in {
namespace {

// Pages larger than this (200 inches) are outside what PDF readers accept.
constexpr float kMaxPagePoints = 14400.0f;

// zlib's working memory holds a window of recent input (page pixels): zero
// it before it goes back to the allocator.
voidpf wiped_alloc(voidpf, uInt items, uInt size) {
  // Widened before multiplying, so the product is not cut to 32 bits.
  const std::size_t bytes = static_cast<std::size_t>(items) * size;
  auto* block = static_cast<std::size_t*>(std::calloc(1, bytes + sizeof(std::size_t)));
  if (!block) return nullptr;
  *block = bytes;
  return block + 1;
}

void wiped_free(voidpf, voidpf address) {
  if (!address) return;
  auto* block = static_cast<std::size_t*>(address) - 1;
  // The stored size leaves out the header, so this clears exactly the part zlib could write to.
  secure_zero(address, *block);
  std::free(block);
}

// RGB rows of the page, deflated.
std::expected<WipedBuffer, std::string> deflate_rgb(std::span<const std::uint8_t> rgba, std::uint32_t px_w,
                                                    std::uint32_t px_h) {
  z_stream z{};
  z.zalloc = wiped_alloc;
  z.zfree = wiped_free;
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return std::unexpected(std::string("deflate init failed"));
  WipedBuffer out;
  WipedBuffer row(static_cast<std::size_t>(px_w) * 3);
  std::array<unsigned char, 1 << 16> chunk{};
  int status = Z_OK;
  // Runs one step beyond the last row: that extra step feeds no pixels and only asks deflate to
  // finish the stream. A page of 3 rows takes 4 steps.
  for (std::uint32_t y = 0; y <= px_h && status == Z_OK; ++y) {
    const bool last = y == px_h;
    if (!last) {
      const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(y) * px_w * 4;
      auto* dst = reinterpret_cast<unsigned char*>(row.data());
      for (std::uint32_t x = 0; x < px_w; ++x) {
        // Four bytes in, three out: pixel 1 is read from bytes 4 to 6 and written to bytes 3 to 5.
        dst[x * 3] = src[x * 4];
        dst[x * 3 + 1] = src[x * 4 + 1];
        dst[x * 3 + 2] = src[x * 4 + 2];
      }
      z.next_in = reinterpret_cast<Bytef*>(row.data());
      z.avail_in = static_cast<uInt>(row.size());
    }
    do {
      z.next_out = chunk.data();
      z.avail_out = chunk.size();
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size() - z.avail_out));
    } while (z.avail_out == 0 && status == Z_OK);
  }
  // Comes before the status check so that zlib's memory is wiped and freed on failure too.
  deflateEnd(&z);
  secure_zero(chunk.data(), chunk.size());
  // Z_STREAM_END is the only success, as a stream that stopped earlier lacks its end and could not
  // be read back in full.
  if (status != Z_STREAM_END) return std::unexpected(std::string("deflate failed"));
  return out;
}

// Hands each image's deflated bytes to qpdf while the file is written.
class ImageData final : public QPDFObjectHandle::StreamDataProvider {
 public:
  void add(QPDFObjGen id, WipedBuffer data) { images_.emplace(id, std::move(data)); }
  // The buffers stay in the map, so a stream can be supplied more than once. The pipeline is
  // finished even for an unknown id, which then yields an empty stream.
  void provideStreamData(QPDFObjGen const& og, Pipeline* pipeline) override {
    const auto it = images_.find(og);
    if (it != images_.end()) {
      pipeline->write(reinterpret_cast<const unsigned char*>(it->second.data()), it->second.size());
    }
    pipeline->finish();
  }

 private:
  std::map<QPDFObjGen, WipedBuffer> images_;
};

// Collects the written file into a wiped buffer.
class WipedSink final : public Pipeline {
 public:
  // Has no next pipeline, as it is the end of the chain. The buffer is held by reference and must
  // outlive the sink.
  explicit WipedSink(WipedBuffer& out) : Pipeline("image-only pdf", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    out_.append(std::string_view(reinterpret_cast<const char*>(data), len));
  }
  void finish() override {}

 private:
  WipedBuffer& out_;
};

// Fixed notation, because PDF numbers allow no exponent: 612 becomes "612.0000". The largest
// accepted page side, "14400.0000", fits the buffer easily.
std::string number(float value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(value));
  return buf;
}

}  // namespace

struct ImageOnlyPdfWriter::State {
  QPDF pdf;
  std::shared_ptr<ImageData> images = std::make_shared<ImageData>();
  bool finished = false;
};

ImageOnlyPdfWriter::ImageOnlyPdfWriter() : state_(std::make_unique<State>()) {
  state_->pdf.setSuppressWarnings(true);
  state_->pdf.emptyPDF();
}

// Defined here because unique_ptr needs the complete State to destroy it.
ImageOnlyPdfWriter::~ImageOnlyPdfWriter() = default;

std::expected<void, WriterError> ImageOnlyPdfWriter::add_page(std::span<const std::uint8_t> rgba,
                                                              std::uint32_t px_w, std::uint32_t px_h,
                                                              float width_pt, float height_pt) {
  using Kind = WriterError::Kind;
  if (state_->finished) return std::unexpected(WriterError{Kind::Document, "document already finished"});
  // The zero test on the width must come first, since the size test divides by it.
  if (px_w == 0 || px_h == 0 || rgba.size() / 4 / px_w < px_h)
    return std::unexpected(WriterError{Kind::Image, "pixel buffer does not match the image size"});
  // NaN would pass each of the range comparisons, so finiteness is tested separately.
  if (!std::isfinite(width_pt) || !std::isfinite(height_pt) || width_pt <= 0.0f || height_pt <= 0.0f ||
      width_pt > kMaxPagePoints || height_pt > kMaxPagePoints)
    return std::unexpected(WriterError{Kind::PageSize, "page size out of range"});

  auto deflated = deflate_rgb(rgba, px_w, px_h);
  if (!deflated) return std::unexpected(WriterError{Kind::Image, deflated.error()});

  try {
    QPDF& pdf = state_->pdf;
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(px_w));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(px_h));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/Interpolate", QPDFObjectHandle::newBool(true));
    // The key must be the id of this very stream, since qpdf hands that id back to
    // provideStreamData.
    state_->images->add(image.getObjGen(), std::move(*deflated));
    // Declares the bytes as already deflated; the null means no decode parameters.
    image.replaceStreamData(state_->images, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());

    const std::string w = number(width_pt);
    const std::string h = number(height_pt);
    // An image is drawn in a 1 by 1 square, so the matrix scales it to the page size. The same
    // strings go into the MediaBox, which makes picture and page agree to the last digit. The name
    // /Im0 must match the key in the resources below.
    QPDFObjectHandle content =
        QPDFObjectHandle::newStream(&pdf, "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");

    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im0", image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newArray({QPDFObjectHandle::newInteger(0),
                                                             QPDFObjectHandle::newInteger(0),
                                                             QPDFObjectHandle::newReal(w),
                                                             QPDFObjectHandle::newReal(h)}));
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", content);
    // Added last, so an exception in an earlier step leaves the page tree unchanged. The false
    // puts the page at the end.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
  } catch (const std::exception& e) {
    return std::unexpected(WriterError{Kind::Image, e.what()});
  }
  return {};
}

std::expected<WipedBuffer, WriterError> ImageOnlyPdfWriter::finish() {
  if (state_->finished)
    return std::unexpected(WriterError{WriterError::Kind::Document, "document already finished"});
  // Set before writing, so a failed write also spends the writer.
  state_->finished = true;
  WipedBuffer out;
  try {
    WipedSink sink(out);
    QPDFWriter writer(state_->pdf);
    writer.setOutputPipeline(&sink);
    // Keeps qpdf from decoding the image streams, which pass through as they were deflated. The
    // setting after it compresses streams that have no filter yet, such as the page contents.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    // Derives the file's /ID from its content instead of the time and random data.
    writer.setDeterministicID(true);
    writer.write();
  } catch (const std::exception& e) {
    return std::unexpected(WriterError{WriterError::Kind::Document, e.what()});
  }
  state_->images = nullptr;
  return out;
}

}  // namespace quorvel::pdf::burn_in
