// Results: every fallible call returns std::expected<T, E>, where E is the
// component's own error enum (or a small struct around it). Nothing throws
// across a component boundary; see panic.hpp for the one exception type.
//
//   quorvel::Result<Config, PackError> r = registry.resolve_merged(...);
//   if (!r) return std::unexpected(r.error());
#pragma once

#include <expected>

namespace quorvel {

template <class T, class E>
using Result = std::expected<T, E>;

template <class E>
using Status = std::expected<void, E>;

}  // namespace quorvel
