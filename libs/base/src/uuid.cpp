/*
 * Makes a random version 4 UUID in lower-case text from 16 bytes of OpenSSL's generator.
 */
#include "quorvel/base/uuid.hpp"

#include "quorvel/base/panic.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstdint>

namespace quorvel {

std::string new_uuid_v4() {
  std::array<std::uint8_t, 16> b{};
  // The array starts as zeros, so going on after a failure would give a constant id; panic throws
  // instead.
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) panic("random source unavailable");
  // Keeps the low four bits: 0xAB becomes 0x4B.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // 32 digits and 4 hyphens, grouped 8-4-4-4-12.
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace quorvel
