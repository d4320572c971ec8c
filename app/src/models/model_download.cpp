/*
 * Fetches the model files over https, checks them and puts them in the model folder. For each
 * missing file the mirrors are tried in turn: libcurl's callbacks check the response head and pass
 * the body to a writer thread, which fills a ".part" file and hashes it. Only a file with the
 * right digest takes its final name. Files marked as prepared are not fetched but made from the
 * downloaded ones and checked the same way. One download runs at a time in the process, and
 * progress goes to the caller's sink at a limited rate.
 */
#include <quorvel/app/model_manager.hpp>

#include "sha256.hpp"

#include <quorvel/modelprep/modelprep.hpp>
#include <quorvel/text/utf8.hpp>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <thread>
#include <vector>
#include <strings.h>
#include <mutex>
#include <system_error>

namespace quorvel::app::model_manager {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string os_error(int code) { return std::error_code(code, std::generic_category()).message(); }

// The standard reason phrase of a status code, as "404 Not Found".
std::string status_text(long code) {
  struct Reason {
    long code;
    const char* phrase;
  };
  static constexpr Reason kReasons[] = {
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {305, "Use Proxy"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"},
      {400, "Bad Request"}, {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"},
      {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"}, {417, "Expectation Failed"},
      {418, "I'm a teapot"}, {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"},
      {424, "Failed Dependency"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
      {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"},
      {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"}, {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"}, {508, "Loop Detected"}, {510, "Not Extended"},
      {511, "Network Authentication Required"}, {100, "Continue"}, {101, "Switching Protocols"},
      {102, "Processing"}, {204, "No Content"},
  };
  // A code outside the table still gives a readable text: 599 becomes "599 <unknown status code>".
  for (const Reason& r : kReasons) {
    if (r.code == code) return std::to_string(code) + " " + r.phrase;
  }
  return std::to_string(code) + " <unknown status code>";
}

struct CurlDeleter {
  void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// The temporary file of one attempt; closed on every path.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { close(); }
  bool open(const fs::path& path) {
    // Truncating makes each attempt start from an empty file, and O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  [[nodiscard]] bool is_open() const noexcept { return fd_ >= 0; }
  // 0, or the errno of the failed write.
  int write_all(const char* data, std::size_t size) {
    while (size > 0) {
      // write() may take only part of the data, so the loop moves on by what was taken: of 10
      // bytes with 6 written, the last 4 go in the next round. A call interrupted by a signal is
      // repeated.
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  }
  int sync() { return ::fsync(fd_) == 0 ? 0 : errno; }
  int close() {
    int rc = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) rc = errno;
    // Reset even when close() failed, so the destructor does not close the same number again after
    // another file may have got it.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_ = -1;
};

// Writes received pieces to the temporary file and hashes them on a thread
// of its own, so that the transfer keeps reading the socket meanwhile. At
// most kMaxQueued bytes wait; a full queue holds the transfer back.
class PieceWriter {
 public:
  static constexpr std::size_t kMaxQueued = std::size_t{8} << 20;

  // The thread runs as soon as the constructor is done, so file and digest must exist already and
  // outlive the writer. Until finish() has returned, no one else may use them.
  PieceWriter(PartFile& file, Sha256& digest) : file_(file), digest_(digest), worker_([this] { work(); }) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  // Joins the thread on early exits too; destroying a joinable std::thread would end the process.
  ~PieceWriter() { finish(); }

  // False once a write has failed (see error()).
  bool push(const char* data, std::size_t size) {
    std::unique_lock lock(mutex_);
    // The limit is tested before the new piece is added, so the total can pass it by just under
    // one piece. A failed write also ends the wait, so the transfer learns of it at once.
    space_.wait(lock, [&] { return queued_ < kMaxQueued || error_ != 0; });
    if (error_ != 0) return false;
    std::vector<char> piece;
    if (!spare_.empty()) {
      piece = std::move(spare_.back());
      spare_.pop_back();
    }
    // Copied because libcurl's buffer is valid only during the callback. Reused vectors keep their
    // capacity, which spares an allocation for most pieces.
    piece.assign(data, data + size);
    queued_ += size;
    queue_.push_back(std::move(piece));
    ready_.notify_one();
    return true;
  }

  // Waits until every piece is written and hashed; 0 or the write's errno.
  int finish() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    ready_.notify_one();
    // A second call finds nothing to join, so the destructor may follow an explicit finish().
    if (worker_.joinable()) worker_.join();
    // Read without the mutex: the join has ended the one thread that writes it.
    return error_;
  }

  int error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Closing alone does not end the thread. It leaves only when the queue is empty too, so
      // pieces pushed before finish() are still written.
      ready_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      std::vector<char> piece = std::move(queue_.front());
      queue_.pop_front();
      // Writing and hashing run unlocked, which lets push() add pieces meanwhile.
      lock.unlock();
      // error_ is read here without the lock because this thread is its only writer. After a
      // failure the remaining pieces are taken off the queue unwritten, so that finish() still
      // comes to an end.
      const int error = error_ == 0 ? file_.write_all(piece.data(), piece.size()) : error_;
      // Only pieces that were fully written are hashed, in file order.
      if (error == 0) digest_.update(piece.data(), piece.size());
      lock.lock();
      if (error != 0) error_ = error;
      // Counted off after the write, so a piece in progress still takes up room, and before the
      // next line moves the vector away and empties it.
      queued_ -= piece.size();
      // Four spare buffers at most are kept; further ones are freed.
      if (spare_.size() < 4) spare_.push_back(std::move(piece));
      space_.notify_one();
    }
  }

  PartFile& file_;
  Sha256& digest_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable space_;
  std::deque<std::vector<char>> queue_;
  std::vector<std::vector<char>> spare_;
  std::size_t queued_ = 0;
  bool closing_ = false;
  int error_ = 0;
  std::thread worker_;  // last: starts after the members it uses
};

// The state of one GET while libcurl runs it.
struct Transfer {
  CURL* curl = nullptr;
  const ModelArtifact* artifact = nullptr;
  fs::path part_path;
  const ArtifactProgress* progress = nullptr;
  std::chrono::milliseconds stall_timeout{0};

  bool head_done = false;       // the final response head has been accepted
  bool has_location = false;    // the head being read names a redirect target
  std::string failure;          // our own reason for stopping the transfer
  bool stalled = false;
  PartFile file;
  Sha256 digest;
  std::optional<PieceWriter> writer;  // after file and digest: it goes first
  std::uint64_t received = 0;
  std::uint64_t expected = 0;
  // Starts at construction, so a server that never answers also runs into the stall limit.
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_seen = 0;

  // Status check, expected size and the temporary file, once the final
  // response head is in. False stops the transfer with `failure`.
  bool accept_head() {
    // Set first, so that on_body and fetch() do not judge the same head again.
    head_done = true;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    if (code < 200 || code > 299) {
      failure = "HTTP " + status_text(code);
      return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Without a length from the server the size in the table stands in, so progress still has a
    // total.
    expected = length >= 0 ? static_cast<std::uint64_t>(length) : artifact->size;
    // Opened only after a 2xx status, so an error page never lands in the temporary file.
    if (!file.open(part_path)) {
      failure = "failed to create temp file: " + os_error(errno);
      return false;
    }
    writer.emplace(file, digest);
    return true;
  }

  // libcurl calls this once for each header line, for every response on the way. With a 302 that
  // has a Location and then a 200, the first head is passed over and the blank line ending the
  // second leads to accept_head(). Any result other than the line's length stops the transfer.
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    t->last_activity = Clock::now();
    const std::string_view line(data, length);
    if (line.starts_with("HTTP/")) {
      // A new status line begins a new head, so a Location seen in an earlier response must not
      // count for this one.
      t->has_location = false;
      return length;
    }
    // Header names ignore case, and the 9 is the length of "location:".
    if (line.size() > 9 && strncasecmp(line.data(), "location:", 9) == 0) {
      t->has_location = true;
      return length;
    }
    // Only the blank line that ends a head leads to a decision; until then a Location may still
    // follow.
    if (line != "\r\n" && line != "\n") return length;
    long code = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return length;  // an interim head; the real one follows
    // libcurl follows the redirect (to https only) and reports on the next head.
    if (code >= 300 && code < 400 && t->has_location) return length;
    try {
      return t->accept_head() ? length : 0;
    } catch (const std::exception& e) {
      t->failure = std::string("failed to create temp file: ") + e.what();
      return 0;
    }
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // No exception may cross libcurl's C frames.
    try {
      // Normally the head has been accepted by now; otherwise the status check and the temporary
      // file are made up for before the first byte is stored.
      if (!t->head_done && !t->accept_head()) return 0;
      // Blocks while the queue is full, which slows the transfer to the speed of the disk. A false
      // result may concern an earlier piece than this one.
      if (!t->writer->push(data, length)) {
        t->failure = "write error: " + os_error(t->writer->error());
        return 0;
      }
    } catch (const std::exception& e) {
      t->failure = std::string("write error: ") + e.what();
      return 0;
    }
    // Counts bytes handed to the writer, which may not be on disk yet.
    t->received += length;
    // A progress listener that fails is ignored, like a failed event delivery.
    try {
      if (*t->progress) (*t->progress)(t->received, t->expected);
    } catch (...) {
    }
    return length;
  }

  // Called by libcurl at least once a second, also while nothing arrives.
  static int on_tick(void* user, curl_off_t, curl_off_t now_down, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = Clock::now();
    // Any change in the count restarts the clock, so a slow transfer is not stopped, only a silent
    // one. With a stall_timeout of 5000 ms, one byte every 4 seconds goes on, while 5 seconds
    // without data or a header line ends it.
    if (now_down != t->last_seen) {
      t->last_seen = now_down;
      t->last_activity = now;
      return 0;
    }
    if (now - t->last_activity >= t->stall_timeout) {
      t->stalled = true;
      // A value other than zero makes libcurl abort; `stalled` lets fetch() name the cause.
      return 1;
    }
    return 0;
  }
};

void remove_quietly(const fs::path& path) {
  // The error code overload does not throw for file system errors, and a file that is already gone
  // is no error.
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

struct HttpClient::Impl {
  CurlHandle curl;
  HttpClientOptions options;
  // libcurl keeps a pointer to this buffer. Impl sits behind a unique_ptr, so the address stays
  // the same when the HttpClient is moved.
  char error_buffer[CURL_ERROR_SIZE] = {};

  // One GET into the transfer; the failure text, or empty on success.
  std::string fetch(const std::string& url, Transfer& t) {
    // The handle is reused for each URL. It keeps pointers to `t` after the call, which the next
    // fetch replaces before it runs.
    CURL* c = curl.get();
    t.curl = c;
    t.stall_timeout = options.stall_timeout;
    // Cleared so that a failure without a text of its own does not show the one from an earlier
    // mirror.
    error_buffer[0] = '\0';
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::on_tick);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode rc = curl_easy_perform(c);
    // Asked before libcurl's result, which only knows that a callback stopped the transfer: a 404
    // is to read "HTTP 404 Not Found", not as a write error.
    if (!t.failure.empty()) return t.failure;
    const char* phase = t.head_done ? "stream error: " : "request error: ";
    if (t.stalled) return std::string(phase) + "stalled";
    if (rc != CURLE_OK) {
      const char* text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(rc);
      return std::string(phase) + text;
    }
    // For a transfer that ended well without either callback having accepted a head; the status
    // must still be checked.
    if (!t.head_done && !t.accept_head()) return t.failure;
    return {};
  }
};

HttpClient::Impl& client_impl(HttpClient& client) noexcept { return *client.impl_; }

HttpClient::HttpClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
// The destructor and the moves are defaulted here because unique_ptr needs the complete Impl to
// delete it.
HttpClient::~HttpClient() = default;

std::expected<HttpClient, std::string> HttpClient::create(const HttpClientOptions& options) {
  static std::once_flag global_init;
  static CURLcode global_rc = CURLE_OK;
  // The global setup of libcurl runs once per process. Its result is kept, so later clients fail
  // with the same text if it failed.
  std::call_once(global_init, [] { global_rc = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_rc != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(global_rc)));

  auto impl = std::make_unique<Impl>();
  impl->options = options;
  impl->curl.reset(curl_easy_init());
  if (!impl->curl) return std::unexpected(std::string("failed to create the HTTP client"));
  CURL* c = impl->curl.get();
  bool ok = true;
  // Stops setting options after the first failure, which is reported once below. curl_easy_setopt
  // is variadic and takes its numbers as long, hence the L suffixes and the cast.
  auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(c, option, value) == CURLE_OK; };
  set(CURLOPT_ERRORBUFFER, impl->error_buffer);
  set(CURLOPT_USERAGENT, impl->options.user_agent.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(options.connect_timeout).count()));
  set(CURLOPT_NOSIGNAL, 1L);
  // https only, and a redirect may not leave it.
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_NOPROGRESS, 0L);
  // Large pieces: fewer callbacks for a file of hundreds of megabytes.
  set(CURLOPT_BUFFERSIZE, 256L * 1024L);
  if (options.ca_file) set(CURLOPT_CAINFO, impl->options.ca_file->c_str());
  if (!ok) return std::unexpected(std::string("failed to configure the HTTP client"));
  return HttpClient(std::move(impl));
}

// Returns the number of bytes received. The destination is not touched until a complete file with
// the right digest lies next to it, so a failed transfer leaves an older file in place.
std::expected<std::uint64_t, std::string> download_artifact_with_mirrors(HttpClient& client,
                                                                         const ModelArtifact& artifact,
                                                                         const fs::path& destination,
                                                                         const ArtifactProgress& progress) {
  const std::string& name = artifact.file_name;
  if (artifact.mirror_urls.empty()) {
    return std::unexpected("No download mirrors configured for " + name + ". " + std::string(kOfflineSentence));
  }
  fs::path parent = destination.parent_path();
  // A bare file name has no parent, and create_directories needs a path.
  if (parent.empty()) parent = ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(ec.message());

  std::string file_name = destination.filename().string();
  if (file_name.empty() || !text::is_valid_utf8(file_name)) file_name = "artifact";
  // Placed in the destination's own folder so that a rename normally suffices: "model.onnx" is
  // first written as "model.onnx.part".
  const fs::path part_path = parent / (file_name + ".part");
  std::string last_error = "unknown error";
  const std::size_t n = artifact.mirror_urls.size();

  for (std::size_t i = 0; i < n; ++i) {
    // Each mirror starts over; bytes from an earlier attempt are not resumed.
    remove_quietly(part_path);
    std::string failure;
    std::uint64_t received = 0;
    {
      // Lives in a block of its own so that, on failure as well, the writer thread has ended and
      // the file is closed before the temporary file is renamed or removed.
      Transfer t;
      t.artifact = &artifact;
      t.part_path = part_path;
      t.progress = &progress;
      failure = client_impl(client).fetch(artifact.mirror_urls[i], t);
      // The order is fixed: finish() waits for the last pieces, close() may still report a write
      // problem, and only then does the digest cover the whole file.
      if (failure.empty() && t.writer) {
        if (int error = t.writer->finish(); error != 0) failure = "write error: " + os_error(error);
      }
      if (failure.empty()) {
        if (int error = t.file.close(); error != 0) failure = "flush error: " + os_error(error);
      }
      if (failure.empty()) {
        const std::string got = t.digest.hex_digest();
        if (got != artifact.sha256) failure = "SHA-256 mismatch (expected " + artifact.sha256 + ", got " + got + ")";
      }
      received = t.received;
    }
    if (failure.empty()) {
      // On one file system this replaces an existing destination in a single step.
      fs::rename(part_path, destination, ec);
      if (!ec) return received;
      // Another file system, say: copy, then drop the temporary file.
      std::error_code copy_ec;
      fs::copy_file(part_path, destination, fs::copy_options::overwrite_existing, copy_ec);
      if (!copy_ec) {
        remove_quietly(part_path);
        return received;
      }
      // A copy that broke off may have left part of the file under the final name.
      remove_quietly(destination);
      failure = "failed to finalize file: " + copy_ec.message();
    }
    remove_quietly(part_path);
    const std::string line = "[quorvel::model_manager] mirror " + std::to_string(i + 1) + "/" + std::to_string(n) +
                             " failed for " + name + ": " + failure + "\n";
    // Goes to stderr for each failed mirror, as the returned error carries only the last reason.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    last_error = std::move(failure);
  }
  return std::unexpected("Failed to download " + name + " from all " + std::to_string(n) +
                         " model mirrors (last error: " + last_error + "). " + std::string(kOfflineSentence));
}

namespace {

std::atomic<bool> g_download_running{false};

// Holds the one-download-at-a-time flag for its lifetime.
class DownloadSlot {
 public:
  // exchange() sets the flag and returns its old value in one step, so of two callers at the same
  // moment just one sees false and gets the slot.
  DownloadSlot() : held_(!g_download_running.exchange(true)) {}
  DownloadSlot(const DownloadSlot&) = delete;
  DownloadSlot& operator=(const DownloadSlot&) = delete;
  ~DownloadSlot() {
    // A slot that was refused must not clear the flag, which belongs to the download still
    // running.
    if (held_) g_download_running.store(false);
  }
  [[nodiscard]] bool held() const noexcept { return held_; }

 private:
  bool held_;
};

// Passes on at most one event per interval, always the latest; the pending
// one goes out on flush (the end of a file).
class Coalescer {
 public:
  // Keeps a reference to the sink, which must outlive this object.
  Coalescer(const ProgressSink& sink, std::chrono::milliseconds interval) : sink_(sink), interval_(interval) {}
  void offer(ModelDownloadProgress event) {
    const auto now = Clock::now();
    // The first event goes straight out. With an interval of 100 ms and events at 0, 40, 80 and
    // 120 ms, those at 0 and 120 are sent; the one at 40 is replaced by the one at 80, which the
    // send at 120 discards.
    if (!sent_any_ || now - last_sent_ >= interval_) {
      send(std::move(event), now);
    } else {
      pending_ = std::move(event);
    }
  }
  void flush() {
    if (pending_) send(std::move(*pending_), Clock::now());
  }
  void send(ModelDownloadProgress event, Clock::time_point now) {
    // An older event that is still waiting must not follow a newer one.
    pending_.reset();
    sent_any_ = true;
    last_sent_ = now;
    // Event delivery failures are ignored.
    try {
      if (sink_) sink_(event);
    } catch (...) {
    }
  }

 private:
  const ProgressSink& sink_;
  std::chrono::milliseconds interval_;
  std::optional<ModelDownloadProgress> pending_;
  bool sent_any_ = false;
  Clock::time_point last_sent_{};
};

// A file already in place counts only when it is what the table describes.
bool is_intact(const fs::path& file, const ModelArtifact& artifact) {
  std::error_code ec;
  // Type and size come first because they are cheap; hashing reads the whole file. `ec` is tested
  // last to catch a size that could not be read.
  if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) != artifact.size || ec) return false;
  // Without a digest in the table the size has to do.
  if (artifact.sha256.empty()) return true;
  auto digest = sha256_file(file);
  return digest && *digest == artifact.sha256;
}

}  // namespace

std::expected<fs::path, std::string> download_default_model(const ProgressSink& emit) {
  return download_default_model(emit, DownloadOptions{});
}

namespace {

void remove_prepared(const fs::path& folder, const std::vector<ModelArtifact>& artifacts) {
  for (const ModelArtifact& a : artifacts) {
    // The downloaded files stay, so another try can prepare them again without fetching them.
    if (a.prepared) remove_quietly(folder / a.file_name);
  }
}

// Writes the table's prepared files from the downloaded ones, then checks
// each against its digest; a failure removes them all.
std::expected<void, std::string> prepare_model(const fs::path& folder, const ModelTable& table) {
  if (table.prepare != kPrepareBert) return std::unexpected("Unknown model preparation " + table.prepare);
  modelprep::LabelMap map;
  for (const auto& [from, to] : table.label_map) map.emplace(from, to);
  // Reads the downloaded files from the hub subfolder and writes its results into the model folder
  // itself.
  auto prepared = modelprep::prepare_bert_token_classifier(folder / kHubFolderName, folder, map);
  if (!prepared) {
    remove_prepared(folder, table.artifacts);
    return std::unexpected("Failed to prepare the model: " + prepared.error() + ". " + std::string(kOfflineSentence));
  }
  for (const ModelArtifact& a : table.artifacts) {
    if (!a.prepared) continue;
    auto digest = sha256_file(folder / a.file_name);
    // A file that cannot be read counts as a mismatch, and the read error then takes the place of
    // the digest in the message.
    if (!digest || *digest != a.sha256) {
      remove_prepared(folder, table.artifacts);
      return std::unexpected("The prepared model file " + a.file_name + " does not match its SHA-256 (expected " +
                             a.sha256 + ", got " + (digest ? *digest : digest.error()) + "). " +
                             std::string(kOfflineSentence));
    }
  }
  return {};
}

}  // namespace

std::expected<fs::path, std::string> download_default_model(const ProgressSink& emit, const DownloadOptions& options) {
  // Held until the function returns, on every path, so the preparation is covered as well as the
  // transfers.
  DownloadSlot slot;
  if (!slot.held()) return std::unexpected(std::string(kDownloadInProgress));

  // Declared out here because `table` may refer to it for the rest of the function. A table in the
  // options wins over a plain list of artifacts, and that over the default table.
  ModelTable own;
  if (!options.table && !options.artifacts.empty()) own.artifacts = options.artifacts;
  const ModelTable& table = options.table ? *options.table : options.artifacts.empty() ? default_model_table() : own;
  const std::vector<ModelArtifact>& artifacts = table.artifacts;
  const fs::path data_dir = options.data_dir.empty() ? settings::app_support_dir() : options.data_dir;
  const fs::path folder = installed_model_dir(data_dir);

  // A complete and intact model returns at once, without a client and without any progress event,
  // not even "ready".
  if (is_model_complete(folder, artifacts) && std::ranges::all_of(artifacts, [&](const ModelArtifact& a) {
        return is_intact(folder / a.file_name, a);
      })) {
    return folder;
  }

  const char* endpoint = std::getenv("HF_ENDPOINT");
  const std::string hf_endpoint = endpoint ? endpoint : "";
  const std::uint64_t total = download_size(artifacts);
  auto client = HttpClient::create(options.client);
  if (!client) return std::unexpected(client.error());

  Coalescer events(emit, options.min_event_interval);
  std::uint64_t already = 0;
  for (const ModelArtifact& listed : artifacts) {
    if (listed.prepared) continue;
    const fs::path destination = folder / listed.file_name;
    // Files finished by an earlier run are kept, so a repeated call fetches only what is missing.
    // Their size still counts as progress.
    if (is_intact(destination, listed)) {
      already += listed.size;
      continue;
    }
    // A copy, because the listed entry is const and gets its URLs only here.
    ModelArtifact artifact = listed;
    artifact.mirror_urls = artifact_urls(listed, hf_endpoint);
    auto written = download_artifact_with_mirrors(
        *client, artifact, destination, [&](std::uint64_t received, std::uint64_t expected) {
          // Progress runs over all files together. With files of 100 and 300 bytes, 50 bytes into
          // the second reads 150 of 400. If the server announces 350 for it, the total grows to
          // 450, so the count cannot pass it.
          events.offer({already + received, std::max(total, already + expected), artifact.file_name, "downloading"});
        });
    // Sent before the result is looked at, so the last state of a failed file is reported too.
    events.flush();
    if (!written) return std::unexpected(written.error());
    already += *written;
  }

  // Skipped when all prepared files are already intact, for instance after a run that only had to
  // replace a downloaded file.
  if (!table.prepare.empty() && !std::ranges::all_of(artifacts, [&](const ModelArtifact& a) {
        return !a.prepared || is_intact(folder / a.file_name, a);
      })) {
    // Named after the last prepared file of the table (the graph, model.onnx).
    const auto graph = std::ranges::find_if(artifacts.rbegin(), artifacts.rend(), &ModelArtifact::prepared);
    // `graph` can be used without a test: the condition above holds only if some prepared file is
    // missing or damaged. send() is called directly, so the limit on the rate cannot hold this
    // event back.
    events.send({already, total, graph->file_name, "preparing"}, Clock::now());
    if (auto prepared = prepare_model(folder, table); !prepared) return std::unexpected(prepared.error());
  }
  // Reports the total as reached whatever the byte counts added up to, so a progress display ends
  // full.
  events.send({total, total, "complete", "ready"}, Clock::now());
  return folder;
}

}  // namespace quorvel::app::model_manager
