// Contact and network identifiers: e-mail addresses, phone numbers, IPv4 and
// IPv6 addresses, credential values in URL query strings and API secrets.

#include "pass1/validators_steps.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace quorvel::core::pass1 {

using text::Regex;

const Regex& EMAIL_RE() {
  static const Regex& re =
      Regex::builtin(R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}\b)", "valid EMAIL_RE regex");
  return re;
}

// International: + or 00, a country code not starting with 0, an optional
// area code in parentheses, then 7 to 13 digits with single separators.
// No word boundary before the + or the 00, on purpose.
const Regex& PHONE_E164_RE() {
  static const Regex& re = Regex::builtin(R"((?:\+|00)[1-9]\d{0,2}[ .-]?(?:\(\d{1,4}\)[ .-]?)?(?:\d[ .-]?){6,12}\d\b)",
                                          "valid PHONE_E164_RE regex");
  return re;
}

// North American: (area) exchange-line, or area.exchange.line / with hyphens.
const Regex& PHONE_US_RE() {
  static const Regex& re = Regex::builtin(
      R"((?:\+?1[ .-]?)?\([2-9]\d{2}\)[ .-]?\d{3}[ .-]?\d{4}\b|(?:(?:\+1[ .-])|\b(?:1[ .-])?)[2-9]\d{2}[.-][2-9]\d{2}[.-]\d{4}\b)",
      "valid PHONE_US_RE regex");
  return re;
}

const Regex& IPV4_RE() {
  static const Regex& re = Regex::builtin(
      R"(\b(?:(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\.){3}(?:25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)\b)", "valid IPV4_RE regex");
  return re;
}

// Eight full groups, or one to seven groups, "::" and at most one group.
// Forms that open with "::" are not covered.
const Regex& IPV6_RE() {
  static const Regex& re = Regex::builtin(
      R"(\b(?:[0-9a-fA-F]{1,4}:){7}[0-9a-fA-F]{1,4}\b|\b(?:[0-9a-fA-F]{1,4}:){1,7}:[0-9a-fA-F]{0,4}\b)",
      "valid IPV6_RE regex");
  return re;
}

// Group 1 is the parameter name with its '=', which stays in the text;
// group 2 is the credential value.
const Regex& URL_TOKEN_RE() {
  static const Regex& re = Regex::builtin(
      R"((?i)([?&](?:token|api_?key|access_?token|secret|password|passwd|auth|sig|signature|x-amz-signature)=)([^&\s]+))",
      "valid URL_TOKEN_RE regex");
  return re;
}

// The published key formats, in this order: AI-service secret keys (plain,
// project, live, test), payment-provider live secret, test secret and live
// publishable keys, code-hosting classic and fine-grained access tokens,
// cloud access-key ids, chat bot/user tokens, cloud-platform API keys and
// JSON Web Tokens (base64url of '{"' starts with "eyJ").
const Regex& API_PREFIX_RE() {
  static const Regex& re = Regex::builtin(
      R"(\b(?:sk-(?:proj-|live-|test-)?[A-Za-z0-9_-]{16,})"
      R"(|sk_live_[A-Za-z0-9]{16,})"
      R"(|sk_test_[A-Za-z0-9]{16,})"
      R"(|pk_live_[A-Za-z0-9]{16,})"
      R"(|ghp_[A-Za-z0-9]{20,})"
      R"(|github_pat_[A-Za-z0-9_]{20,})"
      R"(|AKIA[A-Z0-9]{16})"
      R"(|xox[bp]-[A-Za-z0-9-]{16,})"
      R"(|AIza[A-Za-z0-9_-]{30,})"
      R"(|eyJ[A-Za-z0-9_-]{10,}\.eyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})\b)",
      "valid API_PREFIX_RE regex");
  return re;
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
