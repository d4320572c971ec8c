// A running SHA-256 over OpenSSL's EVP interface.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

namespace quorvel::app::model_manager {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, std::size_t size);
  // 64 lower-case hex digits; the object is spent afterwards.
  std::string hex_digest();

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace quorvel::app::model_manager
