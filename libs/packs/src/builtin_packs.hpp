// The five built-in manifests, in the order the registry loads them.
#pragma once

#include <array>
#include <string_view>

namespace quorvel::packs {

const std::array<std::string_view, 5>& builtin_manifest_texts();

}  // namespace quorvel::packs
