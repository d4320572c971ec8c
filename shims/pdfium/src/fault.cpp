// The faulty test build: QUORVEL_PDFIUM_FAULT names entry points that fail,
// separated by commas; "NAME" fails every call, "NAME@N" only the N-th call
// (1-based, counted per name since FPDF_InitLibrary). Read on every call, so a
// test can change it between operations.
#include "shim.hpp"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace qpdfium {

#ifdef QUORVEL_PDFIUM_FAULTY
namespace {
std::mutex mutex;
std::map<std::string, long, std::less<>> calls;
}  // namespace

void reset_faults() noexcept {
  std::lock_guard lock(mutex);
  calls.clear();
}

bool fault(std::string_view entry_point) noexcept {
  try {
    const char* faults = std::getenv("QUORVEL_PDFIUM_FAULT");
    std::lock_guard lock(mutex);
    const long call = ++calls[std::string(entry_point)];
    if (!faults) return false;
    std::string_view rest(faults);
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view item = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const auto at = item.find('@');
      if (item.substr(0, at) != entry_point) continue;
      if (at == std::string_view::npos) return true;
      if (std::atol(std::string(item.substr(at + 1)).c_str()) == call) return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}
#else
void reset_faults() noexcept {}
bool fault(std::string_view) noexcept { return false; }
#endif

}  // namespace qpdfium
