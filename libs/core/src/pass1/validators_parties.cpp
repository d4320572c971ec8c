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

constinit const text::LazyRegex GENERIC_HEADER_RE{
    R"((?im)^(?:Full\s*Name|Name|Client|Customer|Employee|Subject|Username|User|Benutzername|Nom|Naam)\s*:\s*([^\r\n|]{2,64}+)\r?$)"};

constinit const text::LazyRegex LEGAL_HEADER_RE{
    R"((?im)^(?:Party|Claimant|Plaintiff|Defendant|Respondent|Appellant|Appellee|Kläger|Beklagter|Demandeur|Défendeur|Eiser|Verweerder)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

constinit const text::LazyRegex COUNSEL_HEADER_RE{
    R"((?im)^(?:Opposing\s*Counsel|Counsel|Attorney|Solicitor|Avocat|Advocaat|Rechtsanwalt)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

constinit const text::LazyRegex JUDGE_HEADER_RE{
    R"((?im)^(?:Judge|Magistrate|Justice|Juge|Rechter|Richter)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

constinit const text::LazyRegex FINANCE_HEADER_RE{
    R"((?im)^(?:Account\s*Holder|Kontoinhaber|Titulaire|Rekeninghouder)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

constinit const text::LazyRegex BENEFICIARY_HEADER_RE{
    R"((?im)^(?:Beneficiary|Begünstigter|Bénéficiaire|Begunstigde)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

constinit const text::LazyRegex COUNTERPARTY_HEADER_RE{
    R"((?im)^(?:Counterparty|Vendor|Supplier|Gegenpartei|Contrepartie|Tegenpartij)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

constinit const text::LazyRegex TAX_ENTITY_HEADER_RE{
    R"((?im)^(?:Tax\s*Entity|Taxpayer|Steuerpflichtiger|Contribuable|Belastingplichtige)\s*:\s*([^\r\n|]{2,80}+)\r?$)"};

// Leading white space can pad a one-letter value to the two characters the
// pattern needs; such a value does not count.
bool is_header_value(std::string_view value) noexcept {
  const auto [first, last] = text::trimmed_range(value);
  return last - first >= 2;
}

}  // namespace quorvel::core::pass1
