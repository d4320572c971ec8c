/*
 * Finds the bundled PDFium library relative to the running executable, opens it, binds its entry
 * points, then takes the process-wide lock and initialises PDFium. The Loaded object records how
 * far this got, so its destructor can undo a partial load as well as a complete one. The lock
 * stays held for the life of the instance: a second load waits until the first is gone, and a
 * thread must drop its instance before loading another.
 */
#include "quorvel/pdf/pdfium_loader.hpp"

#include "pdfium_loaded.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace quorvel::pdf {
namespace {

// The mutex guards just the flag and is held briefly. The flag is the actual lock and has no
// owning thread, so another thread may clear it.
struct PdfiumLock {
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
};

PdfiumLock& pdfium_lock() {
  static PdfiumLock lock;
  return lock;
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

// dlerror() returns null when nothing is pending, and its text may be overwritten by later calls,
// hence the copy.
std::string dl_error_text() {
  const char* e = dlerror();
  return e ? std::string(e) : std::string("unknown dynamic loader error");
}

}  // namespace

void acquire_pdfium_lock() {
  auto& lock = pdfium_lock();
  std::unique_lock guard(lock.mutex);
  lock.released.wait(guard, [&] { return !lock.held; });
  lock.held = true;
}

void release_pdfium_lock() {
  auto& lock = pdfium_lock();
  {
    std::lock_guard guard(lock.mutex);
    lock.held = false;
  }
  lock.released.notify_one();
}

// PDFium is shut down while its code is still mapped, and the lock goes last so that a waiting
// load cannot initialise during this teardown.
Pdfium::Loaded::~Loaded() {
  if (initialised && api.FPDF_DestroyLibrary) api.FPDF_DestroyLibrary();
  if (library) dlclose(library);
  if (holds_lock) release_pdfium_lock();
}

}  // namespace quorvel::pdf

namespace quorvel::pdf::pdfium_loader {

std::array<std::filesystem::path, 4> pdfium_candidate_paths(const std::filesystem::path& exe_dir) {
  const std::filesystem::path name{std::string(kPdfiumLibraryName)};
  return {exe_dir / name, exe_dir / "resources" / "pdfium" / name,
          exe_dir / ".." / "Resources" / "resources" / "pdfium" / name, exe_dir / ".." / "Resources" / name};
}

std::optional<std::filesystem::path> resolve_pdfium_path() {
  const auto exe = executable_path();
  if (!exe || !exe->has_parent_path()) return std::nullopt;
  for (const auto& candidate : pdfium_candidate_paths(exe->parent_path())) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::status(candidate, ec))) return candidate;
  }
  return std::nullopt;
}

Result<Pdfium, PdfError> load_pdfium() {
  const auto path = resolve_pdfium_path();
  if (!path) {
    return std::unexpected(PdfError::pdfium_init("Bundled PDFium library (" + std::string(kPdfiumLibraryName) +
                                                 ") not found in application bundle"));
  }
  auto bind_error = [&](const std::string& why) {
    return std::unexpected(PdfError::pdfium_init("Failed to bind PDFium at " + path->string() + ": " + why));
  };
  // From here each early return destroys this object, which closes the library if it was opened.
  auto loaded = std::make_unique<Pdfium::Loaded>();
  dlerror();
  loaded->library = dlopen(path->c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!loaded->library) return bind_error(dl_error_text());
#define QUORVEL_PDFIUM_BIND(name)                                                    \
  {                                                                                  \
    dlerror();                                                                       \
    void* symbol = dlsym(loaded->library, #name);                                    \
    if (!symbol) return bind_error("missing entry point " #name);                    \
    loaded->api.name = reinterpret_cast<decltype(loaded->api.name)>(symbol);         \
  }
  // Binding comes before the lock, so a missing symbol is reported without waiting for another
  // instance.
  QUORVEL_PDFIUM_ENTRY_POINTS(QUORVEL_PDFIUM_BIND)
#undef QUORVEL_PDFIUM_BIND
  acquire_pdfium_lock();
  loaded->holds_lock = true;
  loaded->api.FPDF_InitLibrary();
  loaded->initialised = true;
  return Pdfium(std::move(loaded));
}

}  // namespace quorvel::pdf::pdfium_loader
