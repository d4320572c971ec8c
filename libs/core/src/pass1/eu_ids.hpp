// National identification numbers of ten European countries: French NIR,
// Dutch BSN, German Steuer-ID, Spanish DNI/NIE, Italian codice fiscale,
// Polish PESEL, Portuguese NIF, Czech rodné číslo, Swedish personnummer and
// Romanian CNP.
//
//   auto found = pass1::detect_eu_national_ids(text, config);
//   if (!found) return std::unexpected(found.error());  // a search limit was hit
//
// A number must stand between characters that are not ASCII letters or
// digits, must not continue a phone number or an IBAN written just before it
// on its line, must follow a context word where the number is purely numeric
// and ambiguous (BSN, NIF, bare Czech and Swedish forms), and must pass its
// country's check. Each accepted number is one NISS candidate whose
// replacement names the identifier ("[PESEL]").
//
// The guards are shared with the North-American identifiers (na_ids).
#pragma once

#include <quorvel/core/pass1.hpp>
#include <quorvel/packs/packs.hpp>
#include <quorvel/text/regex.hpp>

#include <cstddef>
#include <expected>
#include <span>
#include <string_view>

namespace quorvel::core::pass1 {

// The rows run in a fixed order (fr_nir, nl_bsn, de_steuer_id, es_dni_nie,
// it_cf, pl_pesel, pt_nif, cz_rc, se_pnr, ro_cnp), each only when its
// validator key is enabled; within a row, matches in text order.
Candidates detect_eu_national_ids(std::string_view text, const packs::MergedPackConfig& config);

// The character before `start` and the one at `end` are not ASCII letters
// or digits; the ends of the text count as boundaries.
bool has_non_alnum_boundaries(std::string_view text, std::size_t start, std::size_t end) noexcept;

// The last 41 characters of the line before `start` end like a phone prefix
// ("+", "00 32 ", "Tel.: +32 ") or like the opening groups of an IBAN.
std::expected<bool, text::RegexError> is_preceded_by_phone_or_iban(std::string_view text, std::size_t start);

// One of `words` stands as a whole word in the 48 characters before `start`,
// not cut off by a blank line ("\n\n").
bool has_context_before(std::string_view text, std::size_t start, std::span<const std::string_view> words);

// Folds `window` (fold_ascii) and looks for any of `words` (folded already)
// with no ASCII letter or digit directly on either side.
bool has_context_word(std::string_view window, std::span<const std::string_view> words);

// Where the last `count` characters (code points) of text[floor, pos) start;
// with `stop_at_lf` never before the character after a line feed.
std::size_t back_chars(std::string_view text, std::size_t floor, std::size_t pos, std::size_t count,
                       bool stop_at_lf) noexcept;

// Country checks, each on the matched text (separators included).
bool is_valid_fr_nir(std::string_view match) noexcept;
bool is_valid_nl_bsn(std::string_view match) noexcept;
bool is_valid_de_steuer_id(std::string_view match) noexcept;
bool is_valid_es_dni_nie(std::string_view match) noexcept;
bool is_valid_it_cf(std::string_view match) noexcept;
bool is_valid_pl_pesel(std::string_view match) noexcept;
bool is_valid_pt_nif(std::string_view match) noexcept;
bool is_valid_cz_rc(std::string_view match) noexcept;
bool is_valid_se_pnr(std::string_view match) noexcept;
bool is_valid_ro_cnp(std::string_view match) noexcept;

}  // namespace quorvel::core::pass1
