// Contact and network identifiers: e-mail addresses, phone numbers, IPv4 and
// IPv6 addresses, credential values in URL query strings and API secrets.

#include "pass1/ascii.hpp"
#include "pass1/validators_steps.hpp"

#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::core::pass1 {

using text::Regex;

// The last label is two or more letters, or the ASCII form of an
// internationalised one ("xn--p1ai"), whose hyphens belong to it.
constinit const text::LazyRegex EMAIL_RE{
    R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.(?:[Xx][Nn]--[A-Za-z0-9-]*[A-Za-z0-9]|[A-Za-z]{2,})\b)"};

// International: + or 00, a country code not starting with 0, an optional
// area code in parentheses, then 7 to 13 digits with single separators.
// No word boundary before the + or the 00, on purpose.
constinit const text::LazyRegex PHONE_E164_RE{
    R"((?:\+|00)[1-9]\d{0,2}[ .-]?(?:\(\d{1,4}\)[ .-]?)?(?:\d[ .-]?){6,12}\d\b)"};

// North American: (area) exchange-line, or area.exchange.line / with hyphens.
constinit const text::LazyRegex PHONE_US_RE{
    R"((?:\+?1[ .-]?)?\([2-9]\d{2}\)[ .-]?\d{3}[ .-]?\d{4}\b|(?:(?:\+1[ .-])|\b(?:1[ .-])?)[2-9]\d{2}[.-][2-9]\d{2}[.-]\d{4}\b)"};

constexpr std::string_view kIpv4Form =
    R"((?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d))";

constinit const text::LazyRegex IPV4_RE{[] {
  return R"(\b)" + std::string(kIpv4Form) + R"(\b)";
}};

// Eight full groups (the last two may be written as an IPv4 address), or
// one to seven groups, "::" and what follows it: more groups, an IPv4
// address, or nothing. The pattern takes a compressed address whole and
// is_ipv6_address counts its groups. Forms that open with "::" are not
// covered.
constinit const text::LazyRegex IPV6_RE{[] {
  return R"(\b(?:(?:[0-9a-fA-F]{1,4}:){6}(?:[0-9a-fA-F]{1,4}:[0-9a-fA-F]{1,4}\b|)" + std::string(kIpv4Form) +
          R"(\b)|(?:[0-9a-fA-F]{1,4}:){1,7}:(?:(?:[0-9a-fA-F]{1,4}:){0,5})" + std::string(kIpv4Form) +
          R"(\b|[0-9a-fA-F]{1,4}(?::[0-9a-fA-F]{1,4}){0,6}\b|\B)))";
}};

bool is_ipv6_address(std::string_view address) noexcept {
  const std::size_t gap = address.find("::");
  if (gap != std::string_view::npos && address.find("::", gap + 1) != std::string_view::npos) return false;
  std::size_t groups = 0;
  for (std::size_t i = 0; i < address.size();) {
    const std::size_t colon = std::min(address.find(':', i), address.size());
    if (colon > i) groups += address.substr(i, colon - i).find('.') != std::string_view::npos ? 2 : 1;
    i = colon + 1;
  }
  return gap == std::string_view::npos ? groups == 8 : groups <= 7;
}

// Group 1 is the parameter name with its '=', which stays in the text;
// group 2 is the credential value.
constinit const text::LazyRegex URL_TOKEN_RE{
    R"((?i)([?&](?:token|api_?key|access_?token|secret|password|passwd|auth|sig|signature|x-amz-signature)=)([^&\s]+))"};

// The published key formats, in this order: AI-service secret keys (plain,
// project, live, test), payment-provider live secret, test secret and live
// publishable keys, code-hosting classic and fine-grained access tokens,
// cloud access-key ids, chat bot/user tokens, cloud-platform API keys, and
// last JSON Web Tokens (base64url of '{"' starts with "eyJ").
constexpr std::string_view kKeyForms =
    R"(sk-(?:proj-|live-|test-)?[A-Za-z0-9_-]{16,})"
    R"(|sk_live_[A-Za-z0-9]{16,})"
    R"(|sk_test_[A-Za-z0-9]{16,})"
    R"(|pk_live_[A-Za-z0-9]{16,})"
    R"(|ghp_[A-Za-z0-9]{20,})"
    R"(|github_pat_[A-Za-z0-9_]{20,})"
    R"(|AKIA[A-Z0-9]{16})"
    R"(|xox[bp]-[A-Za-z0-9-]{16,})"
    R"(|AIza[A-Za-z0-9_-]{30,})";
constexpr std::string_view kJwtForm = R"(eyJ[A-Za-z0-9_-]{10,}\.eyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})";

// The definition of the step's matches; find_api_secrets yields exactly them.
constinit const text::LazyRegex API_PREFIX_RE{[] {
  return std::string(R"(\b(?:)") + std::string(kKeyForms) + "|" +
                                              std::string(kJwtForm) + R"()\b)";
}};

// The nine key forms without the token form.
constinit const text::LazyRegex API_KEY_FORMS_RE{[] {
  return std::string(R"(\b(?:)") + std::string(kKeyForms) + R"()\b)";
}};

namespace {

// Linear scanners for two patterns that a backtracking search runs in
// quadratic time on one long line: EMAIL_RE re-reads a run of address
// characters from every word start inside it ("a.a.a.a..."), and the token
// form of API_PREFIX_RE re-reads a run of base64url characters from every
// "eyJ" inside it ("-eyJ-eyJ..."). Both scanners follow the patterns'
// leftmost-first, greedy semantics exactly; the tests compare them with the
// patterns.

bool in_local_part(char c) noexcept {  // [A-Za-z0-9._%+-]
  return is_ascii_alnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool in_domain(char c) noexcept { return is_ascii_alnum(c) || c == '.' || c == '-'; }  // [A-Za-z0-9.-]
bool in_base64url(char c) noexcept { return is_ascii_alnum(c) || c == '_' || c == '-'; }

bool word_at(std::string_view t, std::size_t p) noexcept {
  return p < t.size() && text::is_word_char(text::decode_utf8(t, p).cp);
}
bool word_before(std::string_view t, std::size_t p) noexcept {
  return p > 0 && text::is_word_char(text::decode_utf8_before(t, p).cp);
}
bool at_word_boundary(std::string_view t, std::size_t p) noexcept { return word_before(t, p) != word_at(t, p); }

text::Match whole_match(std::size_t start, std::size_t end) {
  return text::Match({text::ByteRange{start, end}});
}

// End of "xn--[A-Za-z0-9-]*[A-Za-z0-9]\b" (any case) matched from `l`, or 0:
// the longest run of label characters that ends on a letter or digit at a
// word boundary.
std::size_t punycode_label_end(std::string_view t, std::size_t l) noexcept {
  if (t.size() - l < 5 || (t[l] | 0x20) != 'x' || (t[l + 1] | 0x20) != 'n' || t[l + 2] != '-' || t[l + 3] != '-') {
    return 0;
  }
  std::size_t run_end = l + 4;
  while (run_end < t.size() && (is_ascii_alnum(t[run_end]) || t[run_end] == '-')) ++run_end;
  for (std::size_t end = run_end; end > l + 4; --end) {
    if (is_ascii_alnum(t[end - 1]) && !word_at(t, end)) return end;
  }
  return 0;
}

// End of "[A-Za-z0-9.-]+\.(?:xn--...|[A-Za-z]{2,})\b" matched from `d`, or
// 0. The greedy domain run gives back one character at a time, so the last
// full stop that a fitting label follows wins.
std::size_t email_domain_end(std::string_view t, std::size_t d) noexcept {
  std::size_t run_end = d;
  while (run_end < t.size() && in_domain(t[run_end])) ++run_end;
  for (std::size_t q = run_end; q-- > d + 1;) {
    if (t[q] != '.') continue;
    if (const std::size_t end = punycode_label_end(t, q + 1); end != 0) return end;
    std::size_t end = q + 1;
    while (end < run_end && is_ascii_letter(t[end])) ++end;
    if (end - (q + 1) >= 2 && !word_at(t, end)) return end;
  }
  return 0;
}

std::size_t base64url_run_end(std::string_view t, std::size_t p) noexcept {
  while (p < t.size() && in_base64url(t[p])) ++p;
  return p;
}

// End of "eyJ[..]{10,}\.[..]{10,}\b" right after the first segment's full
// stop at `dot`, or 0.
std::size_t token_tail_end(std::string_view t, std::size_t dot) noexcept {
  const std::size_t second = dot + 1;
  if (t.substr(second, 3) != "eyJ") return 0;
  const std::size_t second_end = base64url_run_end(t, second + 3);
  if (second_end - (second + 3) < 10 || second_end >= t.size() || t[second_end] != '.') return 0;
  const std::size_t third = second_end + 1;
  for (std::size_t end = base64url_run_end(t, third); end >= third + 10; --end) {
    if (at_word_boundary(t, end)) return end;
  }
  return 0;
}

// Finds successive token-form matches; remembers the last base64url run and
// the last tail so that the starts inside one run cost nothing more.
class TokenScanner {
 public:
  explicit TokenScanner(std::string_view t) : t_(t) {}

  std::optional<text::ByteRange> next(std::size_t from) {
    for (std::size_t p = t_.find("eyJ", from); p != std::string_view::npos; p = t_.find("eyJ", p + 1)) {
      if (!at_word_boundary(t_, p)) continue;
      const std::size_t body = p + 3;
      if (!(run_start_ <= body && body <= run_end_)) {
        run_start_ = body;
        run_end_ = base64url_run_end(t_, body);
      }
      const std::size_t dot = run_end_;
      if (dot - body < 10 || dot >= t_.size() || t_[dot] != '.') continue;
      if (tail_dot_ != dot) {
        tail_dot_ = dot;
        tail_end_ = token_tail_end(t_, dot);
      }
      if (tail_end_ != 0) return text::ByteRange{p, tail_end_};
    }
    return std::nullopt;
  }

 private:
  std::string_view t_;
  std::size_t run_start_ = std::string_view::npos;
  std::size_t run_end_ = 0;
  std::size_t tail_dot_ = std::string_view::npos;
  std::size_t tail_end_ = 0;
};

}  // namespace

MatchList find_emails(const text::Subject& subject) {
  const std::string_view t = subject.text();
  std::vector<text::Match> out;
  std::size_t pos = 0;  // where the search resumes: matches do not overlap
  for (std::size_t at = t.find('@'); at != std::string_view::npos; at = t.find('@', std::max(pos, at + 1))) {
    std::size_t start = at;
    while (start > pos && in_local_part(t[start - 1])) --start;
    while (start < at && !at_word_boundary(t, start)) ++start;
    if (start == at) continue;
    if (const std::size_t end = email_domain_end(t, at + 1); end != 0) {
      out.push_back(whole_match(start, end));
      pos = end;
    }
  }
  return out;
}

// The leftmost match of the combined pattern is the earlier of the leftmost
// key-form match and the leftmost token match: no two forms can start at the
// same place, since their first letters differ.
MatchList find_api_secrets(const text::Subject& subject) {
  std::vector<text::Match> out;
  TokenScanner tokens(subject.text());
  auto key = API_KEY_FORMS_RE->find_at(subject, 0);
  if (!key) return std::unexpected(std::move(key.error()));
  auto token = tokens.next(0);
  while (*key || token) {
    const bool key_first = *key && (!token || (*key)->start() <= token->start);
    const std::size_t pos = key_first ? (*key)->end() : token->end;
    out.push_back(key_first ? **key : whole_match(token->start, token->end));
    if (*key && (*key)->start() < pos) {
      key = API_KEY_FORMS_RE->find_at(subject, pos);
      if (!key) return std::unexpected(std::move(key.error()));
    }
    if (token && token->start < pos) token = tokens.next(pos);
  }
  return out;
}

float byte_entropy(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0.0f;
  std::array<std::uint32_t, 256> counts{};
  for (unsigned char b : bytes) ++counts[b];
  const float n = static_cast<float>(bytes.size());
  float sum = 0.0f;
  for (std::uint32_t c : counts) {
    if (c == 0) continue;
    const float p = static_cast<float>(c) / n;
    sum += p * std::log2(p);
  }
  return -sum;
}

// A key-shaped string made of few distinct bytes (a placeholder such as
// AKIA followed by sixteen X) is not a secret.
bool has_secret_entropy(std::string_view match) noexcept {
  return !match.empty() && byte_entropy(match) >= 3.0f;
}

}  // namespace quorvel::core::pass1
