// Library start and stop, the last error, and silence: the host program's
// standard error stays its own.
#include "shim.hpp"

#include <glib.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace qpdfium {
namespace {

// Keeps the outcome of the last call per thread, as a code plus a text that goes with limit errors
// only. The log handler, by contrast, is shared by the whole process and is installed by the first
// init and removed by destroy.
thread_local unsigned long last_error = FPDF_ERR_SUCCESS;
thread_local std::string limit_reason;
// Zero means no handler is installed, which makes repeated init or destroy calls harmless here.
guint poppler_log_handler = 0;

void discard_log(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void set_last_error(unsigned long code) noexcept { last_error = code; }

// The text stays stored after a later set_last_error; readers must check the code first, as
// QPDFIUM_GetLastErrorText does.
void set_limit_error(std::string reason) noexcept {
  last_error = QPDFIUM_ERR_LIMIT;
  limit_reason = std::move(reason);
}

unsigned long get_last_error() noexcept { return last_error; }

}  // namespace qpdfium

extern "C" {

QPDFIUM_EXPORT void FPDF_InitLibrary(void) {
  qpdfium::guarded_void([] {
    if (qpdfium::poppler_log_handler == 0) {
      qpdfium::poppler_log_handler = g_log_set_handler(
          "Poppler", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
          qpdfium::discard_log, nullptr);
    }
    qpdfium::reset_faults();
    qpdfium::set_last_error(FPDF_ERR_SUCCESS);
  });
}

QPDFIUM_EXPORT void FPDF_DestroyLibrary(void) {
  qpdfium::guarded_void([] {
    if (qpdfium::poppler_log_handler != 0) {
      g_log_remove_handler("Poppler", qpdfium::poppler_log_handler);
      qpdfium::poppler_log_handler = 0;
    }
  });
}

QPDFIUM_EXPORT unsigned long FPDF_GetLastError(void) { return qpdfium::get_last_error(); }

// Returns the size needed with the final NUL and never copies part of the text. A reason of 40
// characters needs 41; with a smaller buffer nothing is written.
QPDFIUM_EXPORT unsigned long QPDFIUM_GetLastErrorText(char* buffer, unsigned long buflen) {
  const std::string& text = qpdfium::limit_reason;
  const unsigned long needed = static_cast<unsigned long>(text.size()) + 1;
  if (qpdfium::last_error != QPDFIUM_ERR_LIMIT) {
    if (buffer && buflen > 0) buffer[0] = '\0';
    return 1;
  }
  if (buffer && buflen >= needed) std::memcpy(buffer, text.c_str(), needed);
  return needed;
}

}  // extern "C"
