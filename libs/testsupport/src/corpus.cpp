/*
 * Builds a synthetic set of Belgian documents (clinical letters in three languages, school
 * reports, legal letters) up to a wanted size. generate_corpus seeds one CorpusRandom and hands it
 * by reference to a builder per document, which draws people, dates, numbers and phrases from the
 * tables below and joins them into UTF-8 text. That generator is the one state shared by the
 * helpers, so a draw added, removed or moved changes what follows it in the corpus. National
 * numbers and IBANs are computed with matching check digits instead of being picked from a table.
 */
#include <quorvel/testsupport/corpus.hpp>

#include <cstdio>

namespace quorvel::testsupport {

namespace {

namespace corpus_data {

// Stored as UTF-8, where é takes two bytes. corpus_mail_name has a plain letter for the accents
// used in these two name tables (é, è, ô); a name added with, say, ç would get an x in its mail
// address.
constexpr std::array<std::string_view, 16> kGiven = {
    "Marie", "Jean",   "Sophie", "Luc",   "Emma",  "Lucas", "Anna",    "Pieter",
    "Claire", "Thomas", "Nathalie", "Koen", "Elise", "Marc",  "Hélène", "Jérôme"};
constexpr std::array<std::string_view, 16> kFamily = {
    "Dubois", "Peeters", "Janssens", "Lambert", "Maes",   "Dupont",  "Claes",  "Lefèvre",
    "Willems", "Martin", "Mertens",  "Simon",   "Wouters", "Goossens", "Renard", "Verbeke"};
// The particles end in a blank because corpus_person puts the family name directly behind them:
// "van den " and "Maes" give "van den Maes".
constexpr std::array<std::string_view, 6> kParticle = {"", "", "", "van den ", "De ", "van "};
constexpr std::array<std::string_view, 8> kStreetFr = {"Rue de la Loi", "Avenue Louise", "Chaussée de Wavre",
                                                              "Rue Haute", "Boulevard Anspach", "Place Flagey",
                                                              "Rue du Midi", "Avenue de Tervueren"};
constexpr std::array<std::string_view, 6> kStreetNl = {"Kerkstraat", "Stationsstraat", "Grote Markt",
                                                              "Molenlaan", "Brusselsesteenweg", "Dorpsplein"};
// Each entry must start with a four-digit postal code and one blank: school_report cuts off the
// first five characters to get the bare town, so "5000 Namur" becomes "Namur".
constexpr std::array<std::string_view, 8> kCity = {"1000 Bruxelles", "4000 Liège",  "9000 Gent",
                                                          "2000 Antwerpen", "5000 Namur",  "3000 Leuven",
                                                          "1050 Ixelles",   "8000 Brugge"};
constexpr std::array<std::string_view, 6> kHospital = {
    "Cliniques universitaires Saint-Luc", "CHU de Liège", "UZ Gent", "AZ Sint-Jan", "Hôpital Erasme",
    "CHR de la Citadelle"};
constexpr std::array<std::string_view, 6> kSpecialty = {"Cardiologue", "Médecin généraliste", "Neurologue",
                                                               "Cardioloog", "Huisarts", "Pneumologue"};
// Several findings hold surnames used as medical terms (Parkinson, Guillain-Barré, Glasgow), so
// the letters carry words that look like people's names but stand for none. The numbers with units
// likewise resemble identifiers without being any.
constexpr std::array<std::string_view, 6> kFindingsFr = {
    "Examen clinique sans particularité. ECG : rythme sinusal.",
    "Suspicion de maladie de Parkinson débutante, à confirmer.",
    "Biologie : CRP 5 mg/L, HB 12,5 g/dL, créatinine 1,1 mg/dL.",
    "Antécédent de syndrome de Guillain-Barré en 2015.",
    "Score de Glasgow à 15, pas de déficit focal.",
    "Douleur thoracique atypique, troponine négative."};
constexpr std::array<std::string_view, 4> kFindingsNl = {
    "Klinisch onderzoek zonder bijzonderheden.", "Bloedname: CRP 5 mg/L, Hb 13,1 g/dL.",
    "Voorgeschiedenis van de ziekte van Crohn.", "Geen tekenen van hartfalen."};
constexpr std::array<std::string_view, 4> kFindingsEn = {
    "Physical examination unremarkable.", "Labs: CRP 5 mg/L, haemoglobin 12.5 g/dL.",
    "History of Hodgkin lymphoma, in remission.", "Blood pressure 130/80 mmHg."};
constexpr std::array<std::string_view, 6> kMonthFr = {"janvier", "mars", "mai", "juillet", "septembre",
                                                             "novembre"};
constexpr std::array<std::string_view, 6> kSubject = {"Mathématiques", "Français", "Néerlandais",
                                                             "Sciences", "Histoire", "Anglais"};

}  // namespace corpus_data

// A Belgian national register number with valid check digits, formatted
// YY.MM.DD-SSS.CC.
std::string corpus_niss(CorpusRandom& rng, int year, int month, int day) {
  const std::uint64_t serial = 1 + rng.below(997);
  // The nine digits YYMMDDSSS as one number. For 7 March 1985 and serial 123: 850000000 + 300000 +
  // 7000 + 123 = 850307123.
  std::uint64_t base = static_cast<std::uint64_t>(year % 100) * 10000000ull + month * 100000ull + day * 1000ull + serial;
  // For births from 2000 on, the check is taken over the nine digits with a 2 put in front;
  // without it a two-digit year could not tell 1925 from 2025. The printed number does not show
  // that 2.
  if (year >= 2000) base += 2000000000ull;
  // Runs from 1 to 97, since a remainder of 0 gives 97. In the example 850307123 leaves 79, so the
  // check is 18 and the result reads 85.03.07-123.18.
  const unsigned check = 97 - static_cast<unsigned>(base % 97);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d-%03u.%02u", year % 100, month, day, static_cast<unsigned>(serial),
                check);
  return buf;
}

// A Belgian IBAN with valid national and international check digits,
// formatted in groups of four.
std::string corpus_iban(CorpusRandom& rng) {
  // From 1000000000 to 9999999998: ten digits without a leading zero, so the account below has
  // exactly twelve.
  const std::uint64_t first10 = 1000000000ull + rng.next() % 8999999999ull;
  // The last two account digits are the first ten modulo 97, with 97 standing in for 0. Example:
  // 1234567890 leaves 2, so the account is 123456789002.
  unsigned national = static_cast<unsigned>(first10 % 97);
  if (national == 0) national = 97;
  const std::uint64_t account = first10 * 100 + national;
  // "BE00" moved to the end: B = 11, E = 14.
  const unsigned long long rearranged_mod = ((account % 97) * 1000000ull + 111400ull) % 97;
  // Lies between 2 and 98, and makes the rearranged number leave 1 when divided by 97, which is
  // the IBAN test. In the example the account leaves 8, 8111400 leaves 66, and 98 - 66 = 32 gives
  // "BE32 1234 5678 9002".
  const unsigned kk = 98 - static_cast<unsigned>(rearranged_mod);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012llu", static_cast<unsigned long long>(account));
  char buf[32];
  // The precision in %.4s stops each copy after four characters, so the three groups are cut from
  // one digit string without separate terminators.
  std::snprintf(buf, sizeof buf, "BE%02u %.4s %.4s %.4s", kk, digits, digits + 4, digits + 8);
  return buf;
}

// `family` includes any particle, so text that uses the family name alone still shows it whole.
struct CorpusPerson {
  std::string given, family;
  [[nodiscard]] std::string full() const { return given + " " + family; }
};

CorpusPerson corpus_person(CorpusRandom& rng) {
  using namespace corpus_data;
  return {std::string(rng.pick(kGiven)), std::string(rng.pick(kParticle)) + std::string(rng.pick(kFamily))};
}

// An e-mail local part from a name: ASCII letters only, blanks as hyphens.
std::string corpus_mail_name(std::string_view name) {
  // "Jérôme" becomes "Jerome" and "van den Maes" becomes "van-den-Maes"; upper and lower case stay
  // as they are.
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // 0xC3 is the first byte of a two-byte UTF-8 letter from À to ÿ. The second byte picks the
    // replacement and is stepped over here, or the loop would copy it as a stray character.
    if (c == 0xC3 && i + 1 < name.size()) {
      const unsigned char next = static_cast<unsigned char>(name[++i]);
      // The ranges are è to ë, È to Ë, and ò to ö. For é the second byte is 0xA9, giving 'e'; for
      // ô it is 0xB4, giving 'o'.
      out += (next >= 0xA8 && next <= 0xAB) || (next >= 0x88 && next <= 0x8B) ? 'e'
             : (next >= 0xB2 && next <= 0xB6)                                 ? 'o'
                                                                              : 'x';
    } else {
      out += c == ' ' ? '-' : static_cast<char>(c);
    }
  }
  return out;
}

// Day first, zero-padded: (2026, 3, 7) gives "07/03/2026". The values are printed as given, with
// no check that the date exists.
std::string corpus_date(int y, int m, int d) {
  char buf[40];  // room for any int in each field, as -O3 checks
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  return buf;
}

// The identifying values are drawn once, before the language is chosen, and then set into one of
// three templates. The same patient thus appears as full name, as family name alone, in the mail
// address and beside the birth date and national number, and these agree within a letter.
std::string clinical_letter(CorpusRandom& rng) {
  using namespace corpus_data;
  const CorpusPerson patient = corpus_person(rng);
  const CorpusPerson doctor = corpus_person(rng);
  // Takes the patient's family name, so one surname belongs to two people in the same letter.
  const CorpusPerson relative{std::string(rng.pick(kGiven)), patient.family};
  // Days stop at 28 so that every month, February included, has the day drawn. Birth years run
  // from 1930 to 2019, so both forms of the national number's check occur.
  const int by = 1930 + static_cast<int>(rng.below(90)), bm = 1 + rng.below(12), bd = 1 + rng.below(28);
  const int vm = 1 + rng.below(12), vd = 1 + rng.below(28);
  const std::string niss = corpus_niss(rng, by, bm, bd);
  const std::string iban = corpus_iban(rng);
  // Adding 10 to a draw below 90, or 70 to one below 30, keeps each group at two digits without
  // padding, as in "0470 12 34 56".
  const std::string phone = "04" + std::to_string(70 + rng.below(30)) + " " + std::to_string(10 + rng.below(90)) +
                            " " + std::to_string(10 + rng.below(90)) + " " + std::to_string(10 + rng.below(90));
  const std::string mail = corpus_mail_name(patient.given) + "." + corpus_mail_name(patient.family) + "@example.be";
  const std::string house = std::to_string(1 + rng.below(250));
  // 0 is French, 1 Dutch, and the remaining value English.
  const unsigned language = rng.below(3);
  std::string t;
  t.reserve(1800);
  if (language == 0) {
    t += std::string(rng.pick(kHospital)) + "\nService de cardiologie\n\nBruxelles, le " + std::to_string(vd) + " " +
         std::string(rng.pick(kMonthFr)) + " 2026\n\n";
    // The age comes from the years alone: a birth in 1950 gives 76 whatever the month. The year
    // 2026 is fixed in the text, so the clock has no influence on the output.
    t += "Concerne : Madame " + patient.full() + "\nNé(e) le : " + corpus_date(by, bm, bd) + " (" +
         std::to_string(2026 - by) + " ans)\nNISS : " + niss + "\n";
    t += "Adresse : " + std::string(rng.pick(kStreetFr)) + " " + house + " bte " + std::to_string(1 + rng.below(9)) +
         ", " + std::string(rng.pick(kCity)) + "\nTél. : " + phone + "\nE-mail : " + mail + "\nIBAN : " + iban +
         "\n\nCher Confrère,\n\n";
    t += "J'ai revu en consultation le " + corpus_date(2026, vm, vd) + " Madame " + patient.family +
         ", que vous m'avez adressée pour un bilan. Son fils, " + relative.full() + ", l'accompagnait.\n";
    t += std::string(rng.pick(kFindingsFr)) + "\n" + std::string(rng.pick(kFindingsFr)) + "\n";
    t += "Je revois " + patient.given + " " + patient.family + " dans trois mois.\n\nDr " + doctor.full() + "\n" +
         std::string(rng.pick(kSpecialty)) + "\n";
  } else if (language == 1) {
    t += std::string(rng.pick(kHospital)) + "\nDienst cardiologie\n\nGent, " + corpus_date(2026, vm, vd) + "\n\n";
    t += "Betreft: Mevrouw " + patient.full() + "\nGeboortedatum: " + corpus_date(by, bm, bd) +
         "\nRijksregisternummer: " + niss + "\n";
    t += "Adres: " + std::string(rng.pick(kStreetNl)) + " " + house + ", " + std::string(rng.pick(kCity)) +
         "\nTel.: " + phone + "\nE-mail: " + mail + "\nIBAN: " + iban + "\n\nGeachte collega,\n\n";
    t += "Ik zag mevrouw " + patient.family + " op " + corpus_date(2026, vm, vd) + " op consultatie, samen met haar zoon " +
         relative.full() + ".\n" + std::string(rng.pick(kFindingsNl)) + "\n" + std::string(rng.pick(kFindingsNl)) +
         "\n\nMet collegiale groeten,\n\nDr. " + doctor.full() + "\n" + std::string(rng.pick(kSpecialty)) + "\n";
  } else {
    t += std::string(rng.pick(kHospital)) + "\nDepartment of Cardiology\n\nBrussels, " + corpus_date(2026, vm, vd) +
         "\n\n";
    t += "Re: Mrs " + patient.full() + "\nDate of birth: " + corpus_date(by, bm, bd) + "\nNational number: " + niss +
         "\n";
    t += "Address: " + std::string(rng.pick(kStreetFr)) + " " + house + ", " + std::string(rng.pick(kCity)) +
         "\nPhone: " + phone + "\nEmail: " + mail + "\nIBAN: " + iban + "\n\nDear colleague,\n\n";
    t += "I saw Mrs " + patient.family + " on " + corpus_date(2026, vm, vd) + ", accompanied by her son " +
         relative.full() + ".\n" + std::string(rng.pick(kFindingsEn)) + "\n" + std::string(rng.pick(kFindingsEn)) +
         "\n\nKind regards,\n\nDr " + doctor.full() + "\n" + std::string(rng.pick(kSpecialty)) + "\n";
  }
  return t;
}

// Unlike the letters above, this has one language and no national number or IBAN. The guardian
// shares the pupil's family name, and the contact address is built from the guardian's name, not
// the pupil's.
std::string school_report(CorpusRandom& rng) {
  using namespace corpus_data;
  const CorpusPerson student = corpus_person(rng);
  const CorpusPerson guardian{std::string(rng.pick(kGiven)), student.family};
  const CorpusPerson teacher = corpus_person(rng);
  std::string t;
  t += "Athénée Royal de " + std::string(rng.pick(kCity)).substr(5) + "\nBulletin scolaire 2025-2026\n\n";
  t += "Élève : " + student.full() + "\nNé(e) le : " + corpus_date(2010 + rng.below(6), 1 + rng.below(12), 1 + rng.below(28)) +
       "\nClasse : 3B\nResponsable légal : " + guardian.full() + "\nTitulaire : Mme " + teacher.full() + "\n\n";
  for (int i = 0; i < 4; ++i) {
    // Marks run from 8 to 19. Each subject is a draw of its own, so one may come up twice in a
    // report.
    t += std::string(rng.pick(kSubject)) + " : " + std::to_string(8 + rng.below(12)) + "/20\n";
  }
  t += "\nAppréciation : " + student.given + " progresse bien ; " + student.full() +
       " doit encore travailler la régularité. Niveau CEFR B2 en anglais.\n";
  t += "Contact : " + corpus_mail_name(guardian.given) + "." + corpus_mail_name(guardian.family) +
       "@example.org, tél. 02 " + std::to_string(100 + rng.below(900)) + " " + std::to_string(10 + rng.below(90)) +
       " " + std::to_string(10 + rng.below(90)) + "\n";
  return t;
}

// Three unrelated people play a part: the client is named in full in the subject and by family
// name in the body, the judge appears once, and the counsel's family name heads the letter that
// the same counsel signs.
std::string legal_letter(CorpusRandom& rng) {
  using namespace corpus_data;
  const CorpusPerson client = corpus_person(rng);
  const CorpusPerson counsel = corpus_person(rng);
  const CorpusPerson judge = corpus_person(rng);
  std::string t;
  t += "Cabinet " + counsel.family + " & Associés\n" + std::string(rng.pick(kStreetFr)) + " " +
       std::to_string(1 + rng.below(120)) + ", " + std::string(rng.pick(kCity)) + "\n\n";
  t += "Objet : " + client.full() + " c/ SA Immobilière du Midi\nRéférence : RG " + std::to_string(2020 + rng.below(6)) +
       "/" + std::to_string(1000 + rng.below(9000)) + "/A\n\n";
  t += "Maître,\n\nPar la présente, nous vous informons que l'audience devant le juge " + judge.full() +
       " est fixée au " + corpus_date(2026, 1 + rng.below(12), 1 + rng.below(28)) + ". Notre client, Monsieur " +
       client.family + ", né le " + corpus_date(1950 + rng.below(50), 1 + rng.below(12), 1 + rng.below(28)) +
       ", domicilié " + std::string(rng.pick(kStreetFr)) + " " + std::to_string(1 + rng.below(120)) + " à " +
       std::string(rng.pick(kCity)) + ", sollicite le versement de l'indemnité sur le compte " + corpus_iban(rng) +
       ".\n\nVeuillez agréer, Maître, l'expression de nos sentiments distingués.\n\n" + counsel.full() + "\nAvocat\n";
  return t;
}

}  // namespace

// Adds whole documents until their texts reach `target_bytes`, so the total may pass the target by
// part of the last document. A target of 0 returns an empty list.
std::vector<CorpusDocument> generate_corpus(std::size_t target_bytes, std::uint64_t seed) {
  CorpusRandom rng(seed);
  std::vector<CorpusDocument> docs;
  std::size_t total = 0;
  while (total < target_bytes) {
    // One draw decides the kind: 0 to 5 medical, 6 school, 7 legal. Only the chosen builder runs,
    // so the others take nothing from the generator.
    const unsigned k = rng.below(8);
    CorpusDocument doc = k < 6    ? CorpusDocument{"medical", clinical_letter(rng)}
                         : k == 6 ? CorpusDocument{"school", school_report(rng)}
                                  : CorpusDocument{"legal", legal_letter(rng)};
    // Counted before the move, which hands the text over to the list. The size is in bytes, so an
    // accented letter counts as two.
    total += doc.text.size();
    docs.push_back(std::move(doc));
  }
  return docs;
}

}  // namespace quorvel::testsupport
