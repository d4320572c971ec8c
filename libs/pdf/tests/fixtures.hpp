// PDFs made at test time for the PDF tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::pdf::testing {

using Bytes = std::vector<std::uint8_t>;

}  // namespace quorvel::pdf::testing
