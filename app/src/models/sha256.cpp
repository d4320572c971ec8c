/*
 * Feeds data piece by piece into an OpenSSL digest context and renders the final SHA-256 as hex,
 * calling panic when OpenSSL reports a failure.
 */
#include "sha256.hpp"

#include <quorvel/base/panic.hpp>

namespace quorvel::app::model_manager {

Sha256::Sha256() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
  if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) panic("OpenSSL cannot start SHA-256");
}

// Pieces hash as if joined, so how the input is split does not change the digest.
void Sha256::update(const void* data, std::size_t size) {
  if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) panic("OpenSSL SHA-256 update failed");
}

std::string Sha256::hex_digest() {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), bytes, &length) != 1) panic("OpenSSL SHA-256 final failed");
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    // The high half goes first: byte 0xa3 becomes "a3".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace quorvel::app::model_manager
