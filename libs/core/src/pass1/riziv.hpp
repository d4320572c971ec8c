// Belgian health-care provider numbers (RIZIV / INAMI): 1-5-2-3 digit groups,
// digits 7-8 a mod-97 check over digits 1-6.
#pragma once

#include <quorvel/core/pass1.hpp>

#include <string_view>

namespace quorvel::core::pass1 {

// Delimited numbers (checked), then labelled ones (not checked); kind RIZIV.
Candidates detect_riziv(std::string_view text);

bool is_valid_riziv_digits(std::string_view digits);

}  // namespace quorvel::core::pass1
