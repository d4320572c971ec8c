// E-mail, phone, IP, URL credential and API-secret steps of the validator pass.

#include "validators_test_support.hpp"

#include <string>

namespace quorvel::core::pass1 {
namespace {

using testing::DetectionCase;
using testing::expect_detections;
using testing::detections;
using enum EntityKind;

TEST(ContactValidators, EmailAndPhone) {
  expect_detections({
      {"email", "Mail jan.peeters@example.be today.", {{Email, "jan.peeters@example.be"}}},
      {"email", "no address @ here.x", {}},
      {"email", "write to a@xn--d1acufc.xn--p1ai now", {{Email, "a@xn--d1acufc.xn--p1ai"}}},
      // Matched by both phone patterns: two candidates, the international first.
      {"phone", "call +1 212-555-0123", {{Phone, "+1 212-555-0123"}, {Phone, "+1 212-555-0123"}}},
      {"phone", "call (212) 555-0123", {{Phone, "(212) 555-0123"}}},
      {"phone", "tel +32 2 123 45 67.", {{Phone, "+32 2 123 45 67"}}},
      {"phone", "tel 0032 (2) 123.45.67", {{Phone, "0032 (2) 123.45.67"}}},
      // 00 inside a longer digit run starts an international number.
      {"phone", "ref 7700412345678901", {{Phone, "00412345678901"}}},
      {"phone", "+32 12345", {}},  // too few digits
  });
}

TEST(ContactValidators, IpAddresses) {
  expect_detections({
      {"ipv4", "host 10.0.0.1 up", {{IpAddress, "10.0.0.1"}}},
      {"ipv4", "256.1.1.1 and 1.2.3.04", {}},
      {"ipv6", "link fe80::1 up", {{IpAddress, "fe80::1"}}},
      {"ipv6", "2001:0db8:85a3:0000:0000:8a2e:0370:7334", {{IpAddress, "2001:0db8:85a3:0000:0000:8a2e:0370:7334"}}},
      {"ipv6", "loopback ::1", {}},
      // Compressed forms and an IPv4 tail: the whole address, one span.
      {"ipv6", "2001:db8::8a2e:370:7334 up", {{IpAddress, "2001:db8::8a2e:370:7334"}}},
      {"ipv6", "via 64:ff9b::192.0.2.1.", {{IpAddress, "64:ff9b::192.0.2.1"}}},
      {"ipv6", "0:0:0:0:0:ffff:10.1.2.3", {{IpAddress, "0:0:0:0:0:ffff:10.1.2.3"}}},
      {"ipv6", "net 2001:db8::/32", {{IpAddress, "2001:db8::"}}},
      {"ipv6", "1:2:3:4::5:6:7:8", {}},  // nine groups' worth around "::"
      {"ipv6", "at 10:30:00, room 12:05", {}},
  });
}

TEST(ContactValidators, UrlCredentialValuesOnly) {
  expect_detections({
      {"url_token",
       "https://api.example/cb?user=bob&access_token=abc123&x=1",
       {{UrlToken, "abc123"}}},
      {"url_token", "https://x.example/?Token=XyZ9 next", {{UrlToken, "XyZ9"}}},
      {"url_token", "?api_key=k1&apikey=k2&sig=s3", {{UrlToken, "k1"}, {UrlToken, "k2"}, {UrlToken, "s3"}}},
      {"url_token", "mytoken=abc password=hunter2", {}},  // not after ? or &
  });
}

TEST(ContactValidators, ApiSecretsNeedPrefixBoundaryAndEntropy) {
  const std::string aws_prefix = std::string("AK") + "IA";
  const std::string varied = aws_prefix + "Q7W3E9R2T5Y1U8I4";
  const std::string flat = aws_prefix + std::string(16, 'X');
  const std::string jwt = std::string("ey") + "JhbGciOiJIUzI1NiJ9.ey" + "JzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N";
  const std::string slack = std::string("xo") + "xb-1234567890-abcdefGHIJ";
  expect_detections({
      {"api_secret", "key=" + varied + " end", {{ApiSecret, varied}}},
      {"api_secret", "key " + flat, {}},         // one letter repeated: entropy below 3
      {"api_secret", "x" + varied, {}},          // inside a longer word
      {"api_secret", aws_prefix + "Q7W3E9R2T5Y1U8I4Z", {}},  // exactly 16 after the prefix
      {"api_secret", "auth: " + jwt, {{ApiSecret, jwt}}},
      {"api_secret", "bot " + slack, {{ApiSecret, slack}}},
  });
}

TEST(ContactValidators, StepsRunOnlyWhenTheirKeyIsEnabled) {
  EXPECT_EQ(detections("jan@example.be 10.0.0.1 +32 2 123 45 67", {"ipv6", "url_token"}), std::vector<testing::Found>{});
}

}  // namespace
}  // namespace quorvel::core::pass1
