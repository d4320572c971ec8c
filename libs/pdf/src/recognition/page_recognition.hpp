// Recognition of a document's pages on worker threads: the one scheduler of
// text extraction and the leak audit.
//
// The caller walks the pages in order on its own thread (the one holding
// PDFium), makes each page's images there and hands them over as a task:
//
//   PageRecognition recognition(provider, recognition_workers(options.ocr_workers), on_exception);
//   for (std::size_t i = 0; i < count; ++i) {
//     auto slot = recognition.reserve();   // waits while the page images in flight are at their bound
//     if (!slot) break;                    // an earlier page failed: no more pages are started
//     auto png = render(...);
//     if (!png) { recognition.fail(i, png.error()); break; }
//     recognition.submit(std::move(*slot), i, [png = std::move(*png), &out = results[i]](ocr::OcrImageSession& ocr)
//                                              -> Result<void, PdfError> { ... });
//   }
//   if (auto done = recognition.finish(); !done) return std::unexpected(done.error());
//
// Bounds: at most `workers` threads, started only as pages arrive, and at
// most two tasks (each owning its page's images) per worker at once. Each
// worker keeps one OCR session for all the pages it takes, so the sidecar's
// recogniser starts once per worker, not once per page.
//
// Tasks finish in any order and write their page's result into the caller's
// storage, one place per page. finish() waits for them all and returns the
// failure of the lowest page, as if the pages had been done one by one;
// tasks of pages after a failed one are dropped unstarted.
#pragma once

#include "quorvel/pdf/error.hpp"

#include <quorvel/base/result.hpp>
#include <quorvel/ocr/provider.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel::pdf {

// Threads for recognition: `requested` when not 0, otherwise one per
// hardware thread as far as the available memory allows one recogniser each.
std::size_t recognition_workers(std::size_t requested);

class PageRecognition {
 public:
  using Task = std::move_only_function<Result<void, PdfError>(ocr::OcrImageSession&)>;
  // The failure of page `index` whose task threw `what`.
  using OnException = std::function<PdfError(std::size_t index, const char* what)>;

  // Leave to reserve() before making a page's images; handed to submit().
  class Slot {
   public:
    Slot(Slot&& o) noexcept : owner_(std::exchange(o.owner_, nullptr)) {}
    Slot& operator=(Slot&&) = delete;
    ~Slot();

   private:
    friend class PageRecognition;
    explicit Slot(PageRecognition* owner) : owner_(owner) {}
    PageRecognition* owner_;
  };

  PageRecognition(const ocr::OcrProvider& provider, std::size_t workers, OnException on_exception);
  PageRecognition(const PageRecognition&) = delete;
  PageRecognition& operator=(const PageRecognition&) = delete;
  ~PageRecognition();  // drops the tasks not started, waits for the running ones

  // Waits for room for one more page's images; none once a page has failed.
  std::optional<Slot> reserve();
  void submit(Slot slot, std::size_t index, Task task);
  // A failure of page `index` found by the caller (rendering, say).
  void fail(std::size_t index, PdfError error);
  // Waits for every task; the failure of the lowest page, if any.
  Result<void, PdfError> finish();

 private:
  struct Queued {
    std::size_t index;
    Task task;
  };

  void work();
  void run(Queued& job, std::unique_ptr<ocr::OcrImageSession>& session);
  void release_slot() { slots_.release(); }
  void close(bool drop_queued);

  const ocr::OcrProvider& provider_;
  const std::size_t workers_;
  OnException on_exception_;
  std::counting_semaphore<> slots_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  std::map<std::size_t, PdfError> failures_;
  std::size_t idle_ = 0;
  bool closing_ = false;
  bool drop_all_ = false;
  std::vector<std::jthread> threads_;
  std::unique_ptr<ocr::OcrImageSession> inline_session_;  // when no thread could be started
};

}  // namespace quorvel::pdf
