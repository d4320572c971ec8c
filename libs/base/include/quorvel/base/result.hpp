// Results: every fallible call returns std::expected<T, E>, where E is the
// component's own error type (a small struct around an enum, its display
// text read with message()). Nothing throws across a component boundary; see
// panic.hpp for the one exception type.
//
//   std::expected<Config, PackError> r = registry.resolve_merged(...);
//   if (!r) return std::unexpected(r.error());
//
// Write std::expected<T, E> (std::expected<void, E> for a call with no
// value). These aliases only remain for code written with them.
#pragma once

#include <expected>

namespace quorvel {

template <class T, class E>
using Result = std::expected<T, E>;

template <class E>
using Status = std::expected<void, E>;

}  // namespace quorvel
