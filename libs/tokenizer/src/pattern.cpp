// Split and Replace patterns. The reference runs them with Oniguruma; PCRE2
// in UTF + UCP mode reads the same syntax for what tokenizer.json files use
// (\p{L}, \p{N}, \s, look-ahead, possessive and lazy quantifiers).
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "components.hpp"

#include <memory>

namespace quorvel::tokenizer::detail {

struct Pattern::Compiled {
  std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code{nullptr, &pcre2_code_free};
};

namespace {

struct MatchData {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data{nullptr,
                                                                           &pcre2_match_data_free};
  std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context{
      nullptr, &pcre2_match_context_free};
  std::unique_ptr<pcre2_jit_stack, decltype(&pcre2_jit_stack_free)> stack{nullptr,
                                                                        &pcre2_jit_stack_free};
  MatchData() {
    data.reset(pcre2_match_data_create(4, nullptr));
    context.reset(pcre2_match_context_create(nullptr));
    // The default 32 KiB JIT stack is too small for long runs of one class.
    stack.reset(pcre2_jit_stack_create(64 * 1024, 8 * 1024 * 1024, nullptr));
    if (context && stack) pcre2_jit_stack_assign(context.get(), nullptr, stack.get());
  }
};

MatchData& thread_match_data() {
  thread_local MatchData md;
  return md;
}

}  // namespace

Res<Pattern> Pattern::regex(std::string_view pattern) {
  int err = 0;
  PCRE2_SIZE err_off = 0;
  auto compiled = std::make_shared<Compiled>();
  compiled->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &err, &err_off, nullptr));
  if (!compiled->code) {
    PCRE2_UCHAR buf[256];
    pcre2_get_error_message(err, buf, sizeof buf);
    return fail("invalid regex in tokenizer.json at offset " + std::to_string(err_off) + ": " +
                reinterpret_cast<const char*>(buf));
  }
  if (pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE) != 0)
    return fail("regex of tokenizer.json cannot be JIT-compiled");
  Pattern p;
  p.re_ = std::move(compiled);
  return p;
}

Pattern Pattern::literal(std::string_view text) {
  Pattern p;
  p.literal_ = std::string(text);
  return p;
}

Res<MatchList> Pattern::find_matches(std::string_view text) const {
  if (!re_) return find_literal_matches(text, literal_);
  if (text.empty()) return MatchList{{{0, 0}, false}};
  auto& md = thread_match_data();
  MatchList out;
  std::size_t last = 0;
  std::size_t at = 0;
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  while (at <= text.size()) {
    // The text was validated as UTF-8 once, before encoding started.
    int rc = pcre2_jit_match(re_->code.get(), subject, text.size(), at, PCRE2_NO_UTF_CHECK,
                             md.data.get(), md.context.get());
    if (rc == PCRE2_ERROR_NOMATCH) break;
    // JIT stack, match or heap limits: a failure, never a silent "no match".
    if (rc < 0) return fail("regex match failed (PCRE2 error " + std::to_string(rc) + ")");
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data.get());
    std::size_t s = ov[0], e = ov[1];
    if (last < s) out.push_back({{last, s}, false});
    out.push_back({{s, e}, true});
    last = e;
    if (e == s) {
      // Step over one char after an empty match.
      if (e >= text.size()) break;
      std::size_t n = 1;
      while (e + n < text.size() && (static_cast<unsigned char>(text[e + n]) & 0xC0) == 0x80) ++n;
      at = e + n;
    } else {
      at = e;
    }
  }
  if (last < text.size()) out.push_back({{last, text.size()}, false});
  return out;
}

}  // namespace quorvel::tokenizer::detail
