// Reads "kind<TAB>number" lines on standard input and prints, for each, the
// line with our validator's verdict appended ("<TAB>1" valid, "<TAB>0" not).
// crosscheck_identifiers.py feeds it numbers and compares the verdicts with
// an independent implementation of the same rules.

#include "pass1/eu_ids.hpp"
#include "pass1/validators.hpp"
#include "pass1/validators_steps.hpp"

#include <iostream>
#include <string>
#include <string_view>
#include <utility>

namespace {

using namespace quorvel::core::pass1;

using Check = bool (*)(std::string_view) noexcept;

constexpr std::pair<std::string_view, Check> kChecks[] = {
    {"iban", is_valid_iban},         {"card", passes_luhn},           {"ca_sin", passes_luhn},
    {"us_ssn", is_valid_us_ssn},     {"uk_nhs", is_valid_uk_nhs},     {"nl_bsn", is_valid_nl_bsn},
    {"pl_pesel", is_valid_pl_pesel}, {"es_dni_nie", is_valid_es_dni_nie}, {"fr_nir", is_valid_fr_nir},
    {"se_pnr", is_valid_se_pnr},
};

Check check_of(std::string_view kind) {
  for (const auto& [name, check] : kChecks) {
    if (name == kind) return check;
  }
  return nullptr;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t tab = line.find('\t');
    const Check check = tab == std::string::npos ? nullptr : check_of(std::string_view(line).substr(0, tab));
    if (check == nullptr) {
      std::cerr << "unknown kind in line: " << line.substr(0, tab) << '\n';
      return 2;
    }
    std::cout << line << '\t' << (check(std::string_view(line).substr(tab + 1)) ? '1' : '0') << '\n';
  }
  return 0;
}
