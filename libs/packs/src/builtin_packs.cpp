/*
 * Gathers the five embedded manifest texts into one static array, built on the first call and
 * returned by reference.
 */
#include "builtin_packs.hpp"

#include <embedded/quorvel_packs.hpp>

namespace quorvel::packs {

const std::array<std::string_view, 5>& builtin_manifest_texts() {
  static const std::array<std::string_view, 5> texts = {
      manifests::general, manifests::medical, manifests::legal, manifests::finance, manifests::school,
  };
  return texts;
}

}  // namespace quorvel::packs
