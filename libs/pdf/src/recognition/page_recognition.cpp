#include "page_recognition.hpp"

#include <algorithm>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quorvel::pdf {
namespace {

// What one recogniser may take: the sidecar holds a page of up to the
// bitmap limits and the four language models (about 125 MB for an A4 page
// at 200 dpi), and our side holds the page's PNG and its answer.
constexpr std::uint64_t kBytesPerWorker = std::uint64_t{256} << 20;
constexpr std::size_t kSlotsPerWorker = 2;

std::optional<std::uint64_t> available_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  return std::nullopt;
}

}  // namespace

std::size_t recognition_workers(std::size_t requested) {
  if (requested > 0) return requested;
  std::size_t workers = std::max(1u, std::thread::hardware_concurrency());
  if (const auto memory = available_memory()) {
    workers = std::min<std::uint64_t>(workers, std::max<std::uint64_t>(1, *memory / kBytesPerWorker));
  }
  return workers;
}

PageRecognition::Slot::~Slot() {
  if (owner_) owner_->release_slot();
}

PageRecognition::PageRecognition(const ocr::OcrProvider& provider, std::size_t workers, OnException on_exception)
    : provider_(provider),
      workers_(std::max<std::size_t>(workers, 1)),
      on_exception_(std::move(on_exception)),
      slots_(static_cast<std::ptrdiff_t>(workers_ * kSlotsPerWorker)) {}

PageRecognition::~PageRecognition() { close(/*drop_queued=*/true); }

std::optional<PageRecognition::Slot> PageRecognition::reserve() {
  slots_.acquire();
  Slot slot(this);
  std::lock_guard lock(mutex_);
  if (!failures_.empty()) return std::nullopt;  // the slot goes back as it leaves
  return slot;
}

void PageRecognition::submit(Slot slot, std::size_t index, Task task) {
  std::unique_lock lock(mutex_);
  slot.owner_ = nullptr;  // released once the task and its images are gone
  queue_.push_back({index, std::move(task)});
  if (queue_.size() > idle_ && threads_.size() < workers_) {
    try {
      threads_.emplace_back([this] { work(); });
      return;
    } catch (const std::system_error&) {
      // No more threads to be had: the ones running take the page, or,
      // with none at all, this thread does.
      if (threads_.empty()) {
        Queued job = std::move(queue_.back());
        queue_.pop_back();
        lock.unlock();
        run(job, inline_session_);
        return;
      }
    }
  }
  wake_.notify_one();
}

void PageRecognition::fail(std::size_t index, PdfError error) {
  std::lock_guard lock(mutex_);
  failures_.try_emplace(index, std::move(error));
}

void PageRecognition::run(Queued& job, std::unique_ptr<ocr::OcrImageSession>& session) {
  bool dropped = false;
  {
    // Pages after a failed one are not looked at, as in a run page by page.
    std::lock_guard lock(mutex_);
    dropped = drop_all_ || (!failures_.empty() && failures_.begin()->first < job.index);
  }
  std::optional<PdfError> failure;
  if (!dropped) {
    try {
      if (!session) session = provider_.open_image_session();
      if (!session) throw std::runtime_error("no OCR session");
      if (auto done = job.task(*session); !done) failure = std::move(done.error());
    } catch (const std::exception& e) {
      failure = on_exception_(job.index, e.what());
    }
  }
  job.task = nullptr;  // its page images are wiped and freed here
  release_slot();
  if (failure) {
    std::lock_guard lock(mutex_);
    failures_.try_emplace(job.index, std::move(*failure));
  }
}

void PageRecognition::work() {
  std::unique_ptr<ocr::OcrImageSession> session;
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [&] { return !queue_.empty() || closing_; });
    --idle_;
    if (queue_.empty()) return;
    Queued job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    run(job, session);
    lock.lock();
  }
}

void PageRecognition::close(bool drop_queued) {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    drop_all_ = drop_all_ || drop_queued;
  }
  wake_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

Result<void, PdfError> PageRecognition::finish() {
  close(/*drop_queued=*/false);
  std::lock_guard lock(mutex_);
  if (!failures_.empty()) return std::unexpected(failures_.begin()->second);
  return {};
}

}  // namespace quorvel::pdf
