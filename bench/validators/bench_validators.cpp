// Throughput of the validator pass with every key enabled, on ordinary
// prose and on single huge lines built to make a backtracking search slow.
// Each input runs at several sizes: the MB/s figure must stay flat as the
// line grows (a falling figure means work that grows faster than the text).

#include "../common/validator_bench.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using quorvel::bench::repeat_to;

const quorvel::packs::MergedPackConfig& all_keys() {
  static const quorvel::packs::MergedPackConfig config = [] {
    quorvel::packs::MergedPackConfig c = quorvel::bench::with_validators(
        {"email", "phone", "ipv4", "ipv6", "url_token", "api_secret", "iban", "swift_bic", "credit_card", "us_ssn",
         "us_ein", "ca_sin", "uk_nino", "us_npi", "uk_nhs", "eu_vat", "corporate_reg", "case_docket", "parcel_id",
         "generic_dob", "generic_headers", "legal_headers", "finance_headers"});
    c.custom_terms = {"Peeters", "Dupont"};
    return c;
  }();
  return config;
}

void run(benchmark::State& state, const std::string& text) { quorvel::bench::run_validators(state, text, all_keys()); }

void BM_Prose(benchmark::State& state) {
  const std::string unit =
      "Name: Jan Peeters\nPatient seen on 12/03/2024, mail jan.peeters@example.be, tel +32 2 123 45 67. "
      "IBAN BE71 0961 2345 6769, card 4111 1111 1111 1111, host 10.0.0.1, Case No. 2023-CV-01234.\n";
  run(state, repeat_to(unit, static_cast<std::size_t>(state.range(0))));
}

// One huge line of a short unit repeated.
void BM_HugeLine(benchmark::State& state, std::string_view unit, std::string_view head) {
  run(state, std::string(head) + repeat_to(unit, static_cast<std::size_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_Prose)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, dotted_words, "a.", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, hyphenated_jwt_starts, "-eyJ", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, spaces_after_label, " ", "Case")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, spaces_after_header, " ", "Name:")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, at_signs, "a@", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, spaced_digits, "1 ", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, digits, "0", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, hex_colons, "a:", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, query_names, "&token", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, iban_groups, "BE71 ", "")->Arg(1 << 14)->Arg(1 << 16);
BENCHMARK_CAPTURE(BM_HugeLine, dotted_domain, "a.", "x@")->Arg(1 << 14)->Arg(1 << 16);

BENCHMARK_MAIN();
