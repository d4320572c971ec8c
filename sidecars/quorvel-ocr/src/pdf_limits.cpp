#include "pdf_limits.hpp"

#include <page_budget.hpp>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel_ocr {
namespace {

SidecarError too_many_pages() {
  return {"PDF document has too many pages (more than " + std::to_string(kMaxPdfPages) + ")"};
}
SidecarError content_too_large() { return {"PDF page content too large"}; }

// Counts the decoded bytes of a stream and stops the decoding once they pass
// `limit`: qpdf puts no bound of its own on what a Flate stream inflates to.
class CountingPipeline final : public Pipeline {
 public:
  explicit CountingPipeline(std::uint64_t limit) : Pipeline("decoded size", nullptr), limit_(limit) {}

  void write(unsigned char const* /*data*/, size_t len) override {
    count_ += len;
    if (count_ > limit_) {
      exceeded_ = true;
      throw std::length_error("stream past the content limit");
    }
  }
  void finish() override {}

  [[nodiscard]] std::uint64_t count() const { return count_; }
  [[nodiscard]] bool exceeded() const { return exceeded_; }

 private:
  std::uint64_t limit_;
  std::uint64_t count_ = 0;
  bool exceeded_ = false;
};

class ContentBudget {
 public:
  // Adds one use of `stream` to the page; false once a limit is passed.
  bool use(QPDFObjectHandle stream) {
    const std::uint64_t size = decoded_size(stream);
    page_ += size;
    document_ += size;
    return page_ <= kMaxPageContentBytes && document_ <= kMaxDocumentContentBytes;
  }
  void next_page() { page_ = 0; }

 private:
  // Each distinct stream is decoded once; one past the page limit needs no
  // exact size.
  std::uint64_t decoded_size(QPDFObjectHandle stream) {
    const QPDFObjGen id = stream.getObjGen();
    if (auto it = sizes_.find(id); it != sizes_.end()) return it->second;
    CountingPipeline counter(kMaxPageContentBytes);
    try {
      stream.pipeStreamData(&counter, 0, qpdf_dl_generalized, /*suppress_warnings=*/true, /*will_retry=*/false);
    } catch (const std::exception&) {
      // A stream that does not decode counts what came out of it.
    }
    const std::uint64_t size = counter.exceeded() ? kMaxPageContentBytes + 1 : counter.count();
    if (id.isIndirect()) sizes_.emplace(id, size);
    return size;
  }

  std::map<QPDFObjGen, std::uint64_t> sizes_;
  std::uint64_t page_ = 0;
  std::uint64_t document_ = 0;
};

std::vector<QPDFObjectHandle> content_streams(QPDFPageObjectHelper& page) {
  std::vector<QPDFObjectHandle> out;
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  if (contents.isStream()) out.push_back(contents);
  if (contents.isArray()) {
    for (int i = 0; i < contents.getArrayNItems(); ++i) {
      QPDFObjectHandle item = contents.getArrayItem(i);
      if (item.isStream()) out.push_back(item);
    }
  }
  QPDFObjectHandle resources = page.getAttribute("/Resources", false);
  if (resources.isDictionary()) {
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (xobjects.isDictionary()) {
      for (auto& [name, xobject] : xobjects.getDictAsMap()) {
        if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
          out.push_back(xobject);
        }
      }
    }
  }
  return out;
}

}  // namespace

std::expected<void, SidecarError> check_pdf_limits(std::span<const std::uint8_t> input) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  try {
    pdf.processMemoryFile("input", reinterpret_cast<const char*>(input.data()), input.size());
    // Counted before qpdf lists them: a few shared nodes can list millions.
    if (quorvel::pdfbudget::count_pages_up_to(pdf, kMaxPdfPages) > kMaxPdfPages) {
      return std::unexpected(too_many_pages());
    }
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (pages.size() > kMaxPdfPages) return std::unexpected(too_many_pages());
    ContentBudget budget;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      budget.next_page();
      for (QPDFObjectHandle& stream : content_streams(pages[i])) {
        if (!budget.use(stream)) return std::unexpected(content_too_large());
      }
      // Images past the bitmap limits, forms drawn too often: the same
      // measure as the desktop program's PDF library applies.
      if (auto over = quorvel::pdfbudget::page_over_budget(pages[i].getObjectHandle())) {
        return std::unexpected(SidecarError{"PDF page " + std::to_string(i + 1) + ": " + *over});
      }
    }
  } catch (const std::exception&) {
    return std::unexpected(SidecarError::unreadable_pdf());
  }
  return {};
}

}  // namespace quorvel_ocr
