// Throughput of the validator pass with the European and North-American
// identifier keys and the school keys enabled, on ordinary documents and on
// single huge lines shaped to make guards or patterns slow. Each input runs
// at two sizes: the MB/s figure must stay flat as the line grows (a falling
// figure means work that grows faster than the text).

#include "../common/validator_bench.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

using quorvel::bench::repeat_to;

const quorvel::packs::MergedPackConfig& identifier_keys() {
  static const quorvel::packs::MergedPackConfig config = quorvel::bench::with_validators(
      {"fr_nir", "nl_bsn", "de_steuer_id", "es_dni_nie", "it_cf", "pl_pesel", "pt_nif", "cz_rc", "se_pnr",
       "ro_cnp", "us_aba_routing", "ca_eft_bank", "us_bank_account", "us_itin", "us_mbi", "ca_health_id",
       "na_gov_id", "school_student_id", "school_dob", "school_class", "school_portal_url", "school_headers"});
  return config;
}

void run(benchmark::State& state, const std::string& text) {
  quorvel::bench::run_validators(state, text, identifier_keys());
}

void BM_Documents(benchmark::State& state) {
  const std::string unit =
      "Student: Emma Dupont | Class: 3B | Teacher: Mr Claes\nDOB: 12/03/2015, Student ID: 4521.\n"
      "BSN: 111222333, PESEL 44051401359, NIR 1 85 05 75 123 456 73, DNI 12345678Z, tel +32 2 123 45 67.\n"
      "Routing 011000015, ITIN 912-70-1234, Medicare 1EG4TE5MK73, Passport No. X12345678.\n\n";
  run(state, repeat_to(unit, static_cast<std::size_t>(state.range(0))));
}

// One huge line of a short unit repeated after `head`.
void BM_HugeLine(benchmark::State& state, std::string_view unit, std::string_view head) {
  run(state, std::string(head) + repeat_to(unit, static_cast<std::size_t>(state.range(0))));
}

// The same with `tail` after the repeated unit.
void BM_HugeLineTail(benchmark::State& state, std::string_view unit, std::string_view tail) {
  run(state, repeat_to(unit, static_cast<std::size_t>(state.range(0))) + std::string(tail));
}

}  // namespace

BENCHMARK(BM_Documents)->Arg(1 << 16)->Arg(1 << 20);
// Many numbers on one line: each one's guards must look back a bounded way.
BENCHMARK_CAPTURE(BM_HugeLine, numbers_after_routing, "011000015 ", "Routing ")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, bsn_numbers, "111222333 ", "BSN ")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, spaces_before_number, " ", "Routing\n")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, spaced_pairs, "12 ", "")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, spaces, " ", "")->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 22);
BENCHMARK_CAPTURE(BM_HugeLine, capitalised_words, "Ab ", "")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, class_labels, "Class: ", "")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, header_labels, "  Student: a", "")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, transit_labels, "transit 12345 ", "")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLine, portal_hosts, "a.", "smartschool")->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 22);
BENCHMARK_CAPTURE(BM_HugeLine, digits, "0", "")->Arg(1 << 16)->Arg(1 << 20);

BENCHMARK_CAPTURE(BM_HugeLineTail, spaces_then_label, " ", "Student: Emma")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLineTail, spaces_then_colon, " ", "x: Emma")->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK_CAPTURE(BM_HugeLineTail, hosts_then_portal, "a.", "_smartschool.be")->Arg(1 << 16)->Arg(1 << 20);

BENCHMARK_MAIN();
