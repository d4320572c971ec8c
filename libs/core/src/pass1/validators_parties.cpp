// Labelled party lines of forms, filings and bank documents: a label at the
// very start of a line, a colon, and the value up to the end of the line.
//
// The value never holds a CR, LF or '|'. A line may end in CR LF: the CR
// belongs to the line end (the `\r?` before `$`), so such a line yields its
// value; a CR elsewhere in a line still stops it from matching, since `$`
// only sees a line feed or the end of the text.
//
// The value is held possessively ({2,80}+): it can never end inside its run,
// since the next character must already be the line end, so the matches are
// those of the plain form; but a label followed by a long run of blanks no
// longer tries every length of value at every way of sharing the blanks
// (which hit the engine's match limit and failed the scrub).

#include "pass1/validators_steps.hpp"

#include <quorvel/text/split.hpp>

namespace quorvel::core::pass1 {

using text::Regex;

const Regex& GENERIC_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Full\s*Name|Name|Client|Customer|Employee|Subject|Username|User|Benutzername|Nom|Naam)\s*:\s*([^\r\n|]{2,64}+)\r?$)",
      "valid GENERIC_HEADER_RE regex");
  return re;
}

const Regex& LEGAL_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Party|Claimant|Plaintiff|Defendant|Respondent|Appellant|Appellee|Kläger|Beklagter|Demandeur|Défendeur|Eiser|Verweerder)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid LEGAL_HEADER_RE regex");
  return re;
}

const Regex& COUNSEL_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Opposing\s*Counsel|Counsel|Attorney|Solicitor|Avocat|Advocaat|Rechtsanwalt)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid COUNSEL_HEADER_RE regex");
  return re;
}

const Regex& JUDGE_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Judge|Magistrate|Justice|Juge|Rechter|Richter)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid JUDGE_HEADER_RE regex");
  return re;
}

const Regex& FINANCE_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Account\s*Holder|Kontoinhaber|Titulaire|Rekeninghouder)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid FINANCE_HEADER_RE regex");
  return re;
}

const Regex& BENEFICIARY_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Beneficiary|Begünstigter|Bénéficiaire|Begunstigde)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid BENEFICIARY_HEADER_RE regex");
  return re;
}

const Regex& COUNTERPARTY_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Counterparty|Vendor|Supplier|Gegenpartei|Contrepartie|Tegenpartij)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid COUNTERPARTY_HEADER_RE regex");
  return re;
}

const Regex& TAX_ENTITY_HEADER_RE() {
  static const Regex& re = Regex::builtin(
      R"((?im)^(?:Tax\s*Entity|Taxpayer|Steuerpflichtiger|Contribuable|Belastingplichtige)\s*:\s*([^\r\n|]{2,80}+)\r?$)",
      "valid TAX_ENTITY_HEADER_RE regex");
  return re;
}

// Leading white space can pad a one-letter value to the two characters the
// pattern needs; such a value does not count.
bool is_header_value(std::string_view value) noexcept {
  const auto [first, last] = text::trimmed_range(value);
  return last - first >= 2;
}

}  // namespace quorvel::core::pass1
