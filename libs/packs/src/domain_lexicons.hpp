// The word lists of domain detection: per candidate pack, weighted terms in
// eleven languages (French, Dutch, German, English, Spanish, Italian, Polish,
// Portuguese, Czech, Swedish, Romanian), written folded (lower-case ASCII,
// no accents), so they are searched in the folded document as they stand.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvel::packs::detect_data {

// One entry of a candidate's word list. Detection asserts at compile time that no entry has an
// empty term or a zero weight. That also catches an array declared larger than its list, because
// the language fills the spare entries with exactly those values.
struct WeightedTerm {
  // Has to be spelled the way fold_eu_ascii leaves the document, or it can never match:
  // "pelnomocnictwo" finds "pełnomocnictwo" because ł becomes l before the search.
  std::string_view term;
  // Points added once when the term occurs. A pack needs at least two hits and 4 points, so a
  // single term of weight 3 decides nothing, while 2 + 2 or 3 + 1 is just enough. The best score
  // must also beat the runner-up: 6 against 6 gives no winner.
  std::uint32_t weight;
};

// A patient label in the text adds 2 points and one hit to this list. "tsh" alone stops at 2
// points, but "tsh" together with "Patient:" makes 4 points from two hits and can win.
inline constexpr std::array<WeightedTerm, 48> kMedicalLexicon = {{
    // weight 3
    {"riziv", 3}, {"inami", 3}, {"biologie clinique", 3}, {"klinische biologie", 3},
    {"laboratoire clinique", 3}, {"medecin prescripteur", 3}, {"verwijsbrief", 3},
    {"lettre d'adressage", 3}, {"ordonnance", 3}, {"voorschrift", 3}, {"arztbrief", 3},
    {"rezept", 3}, {"hba1c", 3}, {"egfr", 3}, {"mutualite", 3}, {"mutuelle", 3}, {"ziekenfonds", 3},
    {"historia clinica", 3}, {"analisis clinicos", 3}, {"receta medica", 3}, {"referto", 3},
    {"analisi del sangue", 3}, {"ricetta medica", 3}, {"wyniki badan", 3},
    {"karta informacyjna", 3}, {"analises clinicas", 3}, {"receita medica", 3},
    {"lekarska zprava", 3}, {"krevni obraz", 3}, {"journalanteckning", 3}, {"provresultat", 3},
    {"buletin de analize", 3}, {"scrisoare medicala", 3},
    // weight 2
    {"u/l", 2}, {"mg/dl", 2}, {"miu/l", 2}, {"mmhg", 2}, {"tsh", 2}, {"alat", 2}, {"asat", 2},
    {"crp", 2}, {"anamnese", 2}, {"posologie", 2}, {"diagnose", 2}, {"diagnostic", 2},
    {"recepta", 2}, {"remiss", 2}, {"reteta", 2},
}};

// The bonus here takes both a school subject and a mark out of 20. "leerling" scores 2, and
// "wiskunde" with "15/20" adds 2 more as one hit, which reaches 4. The subject by itself earns no
// points.
inline constexpr std::array<WeightedTerm, 43> kSchoolLexicon = {{
    // weight 3
    {"bulletin scolaire", 3}, {"schoolrapport", 3}, {"zeugnis", 3}, {"report card", 3},
    {"conseil de classe", 3}, {"klassenraad", 3}, {"reunion parents", 3}, {"oudercontact", 3},
    {"elternabend", 3}, {"sortie scolaire", 3}, {"schooluitstap", 3}, {"boletin de notas", 3},
    {"calificaciones", 3}, {"pagella", 3}, {"consiglio di classe", 3}, {"swiadectwo szkolne", 3},
    {"wywiadowka", 3}, {"boletim escolar", 3}, {"encarregado de educacao", 3}, {"vysvedceni", 3},
    {"tridni ucitel", 3}, {"betyg", 3}, {"utvecklingssamtal", 3}, {"foaie matricola", 3},
    {"carnet de note", 3}, {"sedinta cu parintii", 3},
    // weight 2
    {"eleve", 2}, {"leerling", 2}, {"schuler", 2}, {"titulaire", 2}, {"klasleraar", 2},
    {"klassenlehrer", 2}, {"athenee", 2}, {"lycee", 2}, {"basisschool", 2}, {"secundair", 2},
    {"gymnasium", 2}, {"alumno", 2}, {"alunno", 2}, {"uczen", 2}, {"zak", 2}, {"elev", 2},
    {"eleva", 2},
}};

// The one list with terms of weight 1, which support a stronger term but cannot carry the decision
// in pairs: "virement" and "przelew" give 2, "virement" and "loonbrief" give 4. Finding both
// "iban" and "bic" adds 2 points as one further hit; one of them without the other adds nothing.
inline constexpr std::array<WeightedTerm, 43> kFinanceLexicon = {{
    // weight 3
    {"account statement", 3}, {"releve de compte", 3}, {"rekeningafschrift", 3}, {"kontoauszug", 3},
    {"opening balance", 3}, {"closing balance", 3}, {"beginsaldo", 3}, {"eindsaldo", 3},
    {"anfangssaldo", 3}, {"endsaldo", 3}, {"fiche de paie", 3}, {"loonbrief", 3},
    {"gehaltsabrechnung", 3}, {"declaration fiscale", 3}, {"belastingaangifte", 3},
    {"steuererklarung", 3}, {"extracto bancario", 3}, {"nomina", 3}, {"saldo inicial", 3},
    {"saldo final", 3}, {"estratto conto", 3}, {"busta paga", 3}, {"wyciag bankowy", 3},
    {"saldo koncowe", 3}, {"extrato bancario", 3}, {"recibo de vencimento", 3}, {"vypis z uctu", 3},
    {"vyplatni paska", 3}, {"kontoutdrag", 3}, {"lonespecifikation", 3}, {"extras de cont", 3},
    {"fluturas de salariu", 3},
    // weight 2
    {"sepa", 2}, {"domiciliation", 2}, {"domiciliering", 2}, {"lastschrift", 2},
    {"direct debit", 2}, {"cardholder", 2}, {"bonifico", 2},
    // weight 1
    {"virement", 1}, {"overschrijving", 1}, {"uberweisung", 1}, {"przelew", 1},
}};

// This candidate has no bonus rule, so its two required hits must both come from the list, as with
// "contrat" and "notaire" for 2 + 2 = 4.
inline constexpr std::array<WeightedTerm, 54> kLegalLexicon = {{
    // weight 3
    {"consultancy agreement", 3}, {"huurovereenkomst", 3}, {"mietvertrag", 3},
    {"entre les soussignes", 3}, {"tussen ondergetekenden", 3}, {"assignation", 3},
    {"dagvaarding", 3}, {"gerichtsstand", 3}, {"contrato de arrendamiento", 3}, {"juzgado", 3},
    {"contratto di locazione", 3}, {"foro competente", 3}, {"umowa najmu", 3},
    {"umowa zlecenie", 3}, {"sad rejonowy", 3}, {"pelnomocnictwo", 3},
    {"contrato de arrendamento", 3}, {"procuracao", 3}, {"najemni smlouva", 3}, {"plna moc", 3},
    {"hyresavtal", 3}, {"fullmakt", 3}, {"tingsratt", 3}, {"contract de inchiriere", 3},
    {"imputernicire", 3},
    // weight 2
    {"lease", 2}, {"contrat", 2}, {"overeenkomst", 2}, {"vertrag", 2}, {"article 1", 2},
    {"artikel 1", 2}, {"jurisdiction", 2}, {"juridiction", 2}, {"rechtbank", 2}, {"tribunal", 2},
    {"avocat", 2}, {"advocaat", 2}, {"rechtsanwalt", 2}, {"notaire", 2}, {"notaris", 2},
    {"notar", 2}, {"confidentiality", 2}, {"confidentialite", 2}, {"vertrouwelijkheid", 2},
    {"vertraulichkeit", 2}, {"procuration", 2}, {"volmacht", 2}, {"vollmacht", 2}, {"hereafter", 2},
    {"clausula", 2}, {"abogado", 2}, {"avvocato", 2}, {"advogado", 2}, {"advokat", 2},
}};

// A mark out of 20 counts for the school pack only next to a school subject.
inline constexpr std::array<std::string_view, 12> kSchoolSubjects = {{
    "mathematiques", "francais", "neerlandais", "wiskunde", "biologie", "histoire", "mathematik",
    "physique", "chimie", "geographie", "aardrijkskunde", "geschiedenis",
}};

}  // namespace quorvel::packs::detect_data
