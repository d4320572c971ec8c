// Compiles patterns of the dialect to PCRE2 machine code and searches texts with it. A pattern is
// first translated, then compiled with JIT, and kept in an immutable Impl that copies of a Regex
// share; what changes during a search lives in a per-thread matcher. A Subject splits its text
// into runs of valid UTF-8, find_at searches those runs in order, and find_all and is_match build
// on it, while full_match uses a second, anchored compilation. Failures travel back as RegexError.
// The width macro must come before pcre2.h, where it selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "quorvel/text/regex.hpp"

#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>

#include "quorvel/base/panic.hpp"
#include "quorvel/text/utf8.hpp"
#include "regex_dialect.hpp"
#include "utf8_internal.hpp"

namespace quorvel::text {
namespace {

struct CodeFree {
  void operator()(pcre2_code* p) const noexcept { pcre2_code_free(p); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* p) const noexcept { pcre2_compile_context_free(p); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* p) const noexcept { pcre2_match_context_free(p); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* p) const noexcept { pcre2_match_data_free(p); }
};
struct JitStackFree {
  void operator()(pcre2_jit_stack* p) const noexcept { pcre2_jit_stack_free(p); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextFree>;
using MatchContextPtr = std::unique_ptr<pcre2_match_context, MatchContextFree>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using JitStackPtr = std::unique_ptr<pcre2_jit_stack, JitStackFree>;

// DOLLAR_ENDONLY stops $ from matching before a final line feed, so b$ does not match "ab\n".
// ALT_CIRCUMFLEX lets ^ under (?m) match after a line feed that ends the text: on "a\n" it matches
// at 0 and at 2.
constexpr std::uint32_t kCompileOptions =
    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX | PCRE2_NEVER_BACKSLASH_C;

// Trusted patterns keep PCRE2's default match limit. A user rule gets a
// budget that ordinary rules never come near on megabytes of text (the
// count restarts at every start position) but that a catastrophically
// backtracking pattern exhausts within milliseconds.
constexpr std::uint32_t kUserMatchLimit = 1'000'000;
// PCRE2 counts this limit in KiB, so the value means 32 MiB.
constexpr std::uint32_t kUserHeapLimitKiB = 32 * 1024;

// The default JIT stack (32 KiB) runs out on long repeated groups.
constexpr std::size_t kJitStackStart = 64 * 1024;
constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;

// PCRE2 returns the message length without the closing zero, or a negative number for an unknown
// code or a buffer that is too small; then the bare code is reported.
std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Serves both compilations of a pattern: extra_options is 0 for searching and holds the two
// anchoring flags for full_match. An error offset refers to the translated text, so it is mapped
// back to the pattern as the caller wrote it.
std::expected<CodePtr, RegexError> compile_code(const detail::TranslatedPattern& translated, std::uint32_t extra_options) {
  CompileContextPtr context(pcre2_compile_context_create(nullptr));
  if (!context) return std::unexpected(RegexError{RegexErrc::Internal, "out of memory"});
  // The default newline is chosen when PCRE2 is built. Setting it here keeps the meaning of `.`
  // and of ^ and $ under (?m) the same everywhere.
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.pcre2.data()), translated.pcre2.size(),
                             kCompileOptions | extra_options, &error_code, &error_offset, context.get()));
  if (!code) {
    return std::unexpected(RegexError{RegexErrc::InvalidPattern, pcre2_message(error_code) + " at offset " +
                                                                     std::to_string(translated.original_offset(error_offset))});
  }
  // search calls pcre2_jit_match, which runs the machine code directly and has no interpreter to
  // fall back on. A pattern without JIT code is therefore refused here, even if the call itself
  // reports success.
  const int jit = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
  std::size_t jit_size = 0;
  pcre2_pattern_info(code.get(), PCRE2_INFO_JITSIZE, &jit_size);
  if (jit != 0 || jit_size == 0) {
    return std::unexpected(RegexError{RegexErrc::JitUnavailable,
                                      jit != 0 ? "JIT compilation failed: " + pcre2_message(jit) : "JIT compilation failed"});
  }
  return code;
}

// Per-thread matching resources: a large JIT stack, a match context that
// uses it, and match data grown to the largest group count seen.
class ThreadMatcher {
 public:
  // With a null callback, the last argument of the assign call is the stack itself. If either
  // allocation failed, context() returns null and search reports it as an error.
  ThreadMatcher()
      : stack_(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr)), context_(pcre2_match_context_create(nullptr)) {
    if (stack_ && context_) pcre2_jit_stack_assign(context_.get(), nullptr, stack_.get());
  }

  // One context serves user rules and trusted patterns alike on a thread, so both limits are set
  // again for each search; otherwise the limits of the previous pattern would still apply.
  pcre2_match_context* context(bool user) {
    if (!stack_ || !context_) return nullptr;
    pcre2_set_match_limit(context_.get(), user ? kUserMatchLimit : 10'000'000);
    pcre2_set_heap_limit(context_.get(), user ? kUserHeapLimitKiB : 20'000'000);
    return context_.get();
  }

  // The block only grows: after a pattern with 2 groups (3 pairs), one without groups (1 pair)
  // reuses it. When allocation fails, pairs_ goes back to 0 and the next call tries again.
  pcre2_match_data* data(std::uint32_t pairs) {
    if (!data_ || pairs_ < pairs) {
      data_.reset(pcre2_match_data_create(pairs, nullptr));
      pairs_ = data_ ? pairs : 0;
    }
    return data_.get();
  }

 private:
  // Members are destroyed in reverse order, so the context goes before the stack it points to.
  // Keep stack_ declared first.
  JitStackPtr stack_;
  MatchContextPtr context_;
  MatchDataPtr data_;
  std::uint32_t pairs_ = 0;
};

// Match data, context and JIT stack must not be used by two matches at once. One set per thread
// lets threads search with the same Regex without a lock.
ThreadMatcher& thread_matcher() {
  thread_local ThreadMatcher matcher;
  return matcher;
}

// Expects a real failure: search handles PCRE2_ERROR_NOMATCH first, since here it would turn into
// an Internal error.
RegexError match_error(int rc) {
  switch (rc) {
    case PCRE2_ERROR_MATCHLIMIT: return {RegexErrc::MatchLimit, "the match limit was hit"};
    case PCRE2_ERROR_DEPTHLIMIT: return {RegexErrc::MatchLimit, "the match depth limit was hit"};
    case PCRE2_ERROR_HEAPLIMIT: return {RegexErrc::HeapLimit, "the backtracking memory limit was hit"};
    case PCRE2_ERROR_JIT_STACKLIMIT: return {RegexErrc::JitStackLimit, "the JIT stack was exhausted"};
    default: return {RegexErrc::Internal, "matching failed: " + pcre2_message(rc)};
  }
}

}  // namespace

// Shared as const between copies of a Regex, which is why the lazily built anchored code is
// mutable. The translated pattern is kept because that second compilation starts from it.
struct Regex::Impl {
  std::string pattern;
  detail::TranslatedPattern translated;
  CodePtr code;
  std::size_t captures = 0;
  bool user = false;

  // The same pattern anchored at both ends, for full_match; built on first use.
  mutable std::once_flag anchored_once;
  // Starts as an error because a default-constructed value would be a null code pointer that looks
  // like success. full_match reads it only after call_once has replaced it.
  mutable std::expected<CodePtr, RegexError> anchored{std::unexpected(RegexError{RegexErrc::Internal, {}})};

  // One search of `run` (a valid UTF-8 stretch of the subject starting at
  // byte `base` of the whole text) from `offset` within the run.
  std::expected<std::optional<Match>, RegexError> search(const pcre2_code* with, std::string_view run, std::size_t base,
                                                         std::size_t offset, std::uint32_t options) const {
    ThreadMatcher& matcher = thread_matcher();
    pcre2_match_context* context = matcher.context(user);
    const auto pairs = static_cast<std::uint32_t>(captures + 1);
    pcre2_match_data* data = matcher.data(pairs);
    if (!context || !data) return std::unexpected(RegexError{RegexErrc::Internal, "out of memory"});

    // The subject was validated once; pcre2_jit_match never re-checks it.
    const int rc = pcre2_jit_match(with, reinterpret_cast<PCRE2_SPTR>(run.data()), run.size(), offset, options, data, context);
    if (rc == PCRE2_ERROR_NOMATCH) return std::optional<Match>{};
    if (rc < 0) return std::unexpected(match_error(rc));
    if (rc == 0) return std::unexpected(RegexError{RegexErrc::Internal, "match data too small"});

    // The offsets belong to the thread's match data, which the next search overwrites, so they are
    // copied out. They count from the start of the run: with base 4, a match at 2 to 5 becomes 6
    // to 9.
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    // rc is the highest group that took part, plus one. For (a)|(b), the text "a" gives rc 2 and
    // group 2 stays nullopt because the loop never reaches it; "b" gives rc 3 with group 1 marked
    // PCRE2_UNSET.
    std::vector<std::optional<ByteRange>> groups(pairs);
    for (std::uint32_t g = 0; g < static_cast<std::uint32_t>(rc); ++g) {
      if (ovector[2 * g] == PCRE2_UNSET) continue;
      groups[g] = ByteRange{base + ovector[2 * g], base + ovector[2 * g + 1]};
    }
    return std::optional<Match>{Match(std::move(groups))};
  }
};

// ---- Subject ----------------------------------------------------------------

Subject::Subject(std::string_view text) : text_(text) {
  // An empty text still needs one run: it makes valid_utf8 true and gives find_at something to
  // search, so that a pattern such as ^$ can match.
  if (text.empty()) {
    valid_runs_.push_back({0, 0});
    return;
  }
  std::size_t i = 0;
  std::size_t run_start = 0;
  const std::size_t n = text.size();
  while (i < n) {
    i = detail::skip_ascii_words(text, i);
    if (i >= n) break;
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t size = detail::valid_sequence_size(text, i);
    if (size != 0) {
      i += size;
      continue;
    }
    // An invalid byte closes the current run and belongs to none: "ab\xFFcd" gives {0, 2} and {3,
    // 5}. The test avoids empty runs at the start or between adjacent invalid bytes; a text made
    // up of invalid bytes alone has no runs.
    if (i > run_start) valid_runs_.push_back({run_start, i});
    run_start = ++i;
  }
  if (n > run_start) valid_runs_.push_back({run_start, n});
}

// ---- Regex ------------------------------------------------------------------

namespace {

std::expected<std::shared_ptr<const Regex::Impl>, RegexError> make_impl(std::string_view pattern,
                                                                        detail::PatternSource source) {
  auto translated = detail::translate_pattern(pattern, source);
  if (!translated) return std::unexpected(translated.error());
  auto code = compile_code(*translated, 0);
  if (!code) return std::unexpected(code.error());

  auto impl = std::make_shared<Regex::Impl>();
  impl->pattern = std::string(pattern);
  impl->translated = std::move(*translated);
  impl->code = std::move(*code);
  impl->user = source == detail::PatternSource::User;
  std::uint32_t captures = 0;
  pcre2_pattern_info(impl->code.get(), PCRE2_INFO_CAPTURECOUNT, &captures);
  impl->captures = captures;

  // PCRE2 reports the highest group referred to, whatever the spelling, so \1 and a named
  // reference are both caught once the pattern has compiled.
  if (impl->user) {
    std::uint32_t backref_max = 0;
    pcre2_pattern_info(impl->code.get(), PCRE2_INFO_BACKREFMAX, &backref_max);
    if (backref_max > 0)
      return std::unexpected(RegexError{RegexErrc::UnsupportedSyntax, "a back-reference is not supported in rules"});
  }
  return impl;
}

}  // namespace

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern) {
  auto impl = make_impl(pattern, detail::PatternSource::Trusted);
  if (!impl) return std::unexpected(impl.error());
  return Regex(std::move(*impl));
}

std::expected<Regex, RegexError> Regex::compile_user(std::string_view pattern) {
  auto impl = make_impl(pattern, detail::PatternSource::User);
  if (!impl) return std::unexpected(impl.error());
  return Regex(std::move(*impl));
}

const Regex& Regex::builtin(std::string_view pattern, std::string_view panic_message) {
  // Never destroyed: function-local statics of other components keep
  // references into it until the process ends.
  static auto* mutex = new std::mutex;
  // Map nodes stay in place when others are added, so references handed out earlier remain valid.
  // The transparent comparator finds a string_view without building a string.
  static auto* cache = new std::map<std::string, Regex, std::less<>>;
  // Held during compilation too, so threads asking for the same new pattern compile it once and
  // the others wait.
  std::lock_guard lock(*mutex);
  if (auto it = cache->find(pattern); it != cache->end()) return it->second;
  auto impl = make_impl(pattern, detail::PatternSource::Builtin);
  if (!impl) panic(panic_message);
  return cache->emplace(std::string(pattern), Regex(std::move(*impl))).first->second;
}

// The release store pairs with the acquire load, so a thread that sees the pointer also sees the
// finished Regex. Racing threads may each run build_, which must therefore return the same text
// every time.
const Regex& LazyRegex::get() const {
  if (const Regex* ready = compiled_.load(std::memory_order_acquire)) return *ready;
  // Threads that race here get the same instance from Regex::builtin.
  const std::string pattern = build_ ? build_() : std::string(pattern_);
  const Regex& compiled = Regex::builtin(pattern, "built-in regular expression does not compile: " + pattern);
  compiled_.store(&compiled, std::memory_order_release);
  return compiled;
}

std::expected<std::optional<Match>, RegexError> Regex::find_at(const Subject& subject, std::size_t start) const {
  const std::string_view text = subject.text();
  if (start > text.size()) return std::optional<Match>{};
  const auto& runs = subject.valid_runs();
  // Finds the first run that ends at or after start. With runs {0, 2} and {3, 5}, start 2 still
  // selects the first, because an empty match can lie at its end; start 3 selects the second.
  auto it = std::lower_bound(runs.begin(), runs.end(), start, [](const ByteRange& r, std::size_t s) { return r.end < s; });
  for (; it != runs.end(); ++it) {
    const ByteRange& run = *it;
    // A start inside a character moves forward to the next one, as PCRE2 needs an offset on a
    // character boundary: in "é", start 1 becomes 2.
    std::size_t from = std::max(start, run.start);
    while (from < run.end && !is_char_boundary(text, from)) ++from;
    // A run after an invalid byte is not the start of the text, nor is one
    // before an invalid byte its end.
    std::uint32_t options = 0;
    if (run.start > 0) options |= PCRE2_NOTBOL;
    if (run.end < text.size()) options |= PCRE2_NOTEOL;
    // The whole run is passed with an offset, not cut at from, so \b sees what comes before: \bab
    // does not match "xab" from byte 1.
    auto m = impl_->search(impl_->code.get(), text.substr(run.start, run.size()), run.start, from - run.start, options);
    if (!m || *m) return m;
  }
  return std::optional<Match>{};
}

std::expected<std::vector<Match>, RegexError> Regex::find_all(const Subject& subject) const {
  const std::string_view text = subject.text();
  std::vector<Match> matches;
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= text.size()) {
    auto m = find_at(subject, pos);
    if (!m) return std::unexpected(m.error());
    if (!*m) break;
    const Match& found = **m;
    // For a* on "ab", the first match is 0 to 1. The empty match at 1 touches it and is skipped,
    // the one at 2 is kept, and finding that one again ends the loop.
    if (found.range().empty() && last_end == found.end()) {
      // An empty match right where the previous one ended: step over one
      // character and look again.
      if (found.start() >= text.size()) break;
      // The decoded size is at least 1, even for an invalid byte, so the loop always moves on.
      pos = found.start() + decode_utf8(text, found.start()).size;
      continue;
    }
    last_end = found.end();
    pos = found.end();
    matches.push_back(std::move(**m));
  }
  return matches;
}

std::expected<bool, RegexError> Regex::is_match(const Subject& subject) const {
  auto m = find_at(subject, 0);
  if (!m) return std::unexpected(m.error());
  return m->has_value();
}

// Comparing the range of an ordinary match with the whole text would not do: a|ab on "ab" stops at
// "a", while the end anchor makes PCRE2 go on to the second alternative. A failed anchored
// compilation is stored and returned on later calls as well.
std::expected<bool, RegexError> Regex::full_match(const Subject& subject) const {
  std::call_once(impl_->anchored_once, [this] {
    impl_->anchored = compile_code(impl_->translated, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
  });
  if (!impl_->anchored) return std::unexpected(impl_->anchored.error());
  if (!subject.valid_utf8()) return false;  // no pattern character matches an invalid byte
  auto m = impl_->search(impl_->anchored->get(), subject.text(), 0, 0, 0);
  if (!m) return std::unexpected(m.error());
  return m->has_value();
}

std::size_t Regex::capture_count() const noexcept { return impl_->captures; }

bool Regex::jit_active() const noexcept {
  std::size_t size = 0;
  return pcre2_pattern_info(impl_->code.get(), PCRE2_INFO_JITSIZE, &size) == 0 && size > 0;
}

const std::string& Regex::pattern() const noexcept { return impl_->pattern; }

// A backslash before punctuation or a space makes it literal, while before a letter or digit it
// could start an escape such as \d, so those pass unchanged. Bytes of multi-byte characters are
// not in the list and stay together. "a.b" becomes "a\.b".
std::string escape_literal(std::string_view literal) {
  std::string out;
  out.reserve(literal.size() + literal.size() / 4);
  for (const char c : literal) {
    switch (c) {
      case '\\': case '.': case '+': case '*': case '?': case '(': case ')': case '|':
      case '[': case ']': case '{': case '}': case '^': case '$': case '#': case '&':
      case '-': case '~': case ' ':
        out.push_back('\\');
        break;
      default: break;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace quorvel::text
