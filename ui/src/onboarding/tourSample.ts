// The guided tour's fictional client note in each interface language, and the
// simulated AI answer it restores. The person and the identifiers are the same
// in every language and are all found by the rule-based pass alone, so the
// tour works without the neural model: a name, a Belgian national number
// (valid check digits), a Brussels address, an e-mail address at a reserved
// example domain, a Belgian mobile number and a Belgian IBAN (valid checksum).
// The name stands alone after its label: the rule pass reads a labelled name
// up to the end of its line, so a national number on the same line would
// swallow the name into a national-number span and leave the name in clear.
//
// Each domain pack reads names only after its own labels (a client, a
// patient, a claimant, an account holder, a parent), so the name line is
// written for the pack that scrubs the sample; the other lines are found by
// every pack.
import type { DetectedSpan } from "../types";

export type TourLanguage = "en" | "fr" | "nl" | "de";

export interface TourSample {
  code: TourLanguage;
  /** The pack whose name label the text uses. */
  pack: string;
  title: string;
  text: string;
}

const NAME_LABELS: Record<string, Record<TourLanguage, string>> = {
  general: { en: "Client:", fr: "Client :", nl: "Client:", de: "Name:" },
  medical: { en: "Patient:", fr: "Patient :", nl: "Patiënt:", de: "Patient:" },
  legal: { en: "Claimant:", fr: "Demandeur :", nl: "Eiser:", de: "Kläger:" },
  finance: { en: "Account holder:", fr: "Titulaire :", nl: "Rekeninghouder:", de: "Kontoinhaber:" },
  school: { en: "Parent:", fr: "Parent :", nl: "Ouder:", de: "Erziehungsberechtigte:" },
};

/** The packs the samples are written for; any other pack reads the general one. */
export const TOUR_SAMPLE_PACKS = Object.keys(NAME_LABELS);

const NAME = "Marie Dubois";
const NATIONAL_NUMBER = "85.04.12-123.69";
const EMAIL = "marie.dubois@example.com";
const PHONE = "+32 470 12 34 56";
const IBAN = "BE68 5390 0754 7034";

/** The fictional values, for tests that check the scrub found each one. */
export const TOUR_SAMPLE_VALUES = { name: NAME, nationalNumber: NATIONAL_NUMBER, email: EMAIL, phone: PHONE, iban: IBAN };

// Each note without its first line, the name line.
const SAMPLES: Record<TourLanguage, { code: TourLanguage; title: string; rest: string[] }> = {
  en: {
    code: "en",
    title: "Sample Walkthrough (Fictional)",
    rest: [
      `National number: ${NATIONAL_NUMBER}`,
      "Address: Rue des Tulipes 24, 1000 Brussels",
      `Contact: ${EMAIL}, mobile ${PHONE}`,
      `Refund to IBAN ${IBAN}`,
      "",
      "Dear colleagues, please summarise this onboarding note and confirm next week's reimbursement schedule.",
    ],
  },
  fr: {
    code: "fr",
    title: "Exemple guidé (Fictif)",
    rest: [
      `Numéro national : ${NATIONAL_NUMBER}`,
      "Adresse : Rue des Tulipes 24, 1000 Bruxelles",
      `Contact : ${EMAIL}, GSM ${PHONE}`,
      `Remboursement sur l'IBAN ${IBAN}`,
      "",
      "Chers collègues, merci de résumer cette note d'accueil et de confirmer le calendrier des remboursements de la semaine prochaine.",
    ],
  },
  nl: {
    code: "nl",
    title: "Voorbeeldgids (Fictief)",
    rest: [
      `Rijksregisternummer: ${NATIONAL_NUMBER}`,
      "Adres: Tulpenstraat 24, 1000 Brussel",
      `Contact: ${EMAIL}, gsm ${PHONE}`,
      `Terugbetaling op IBAN ${IBAN}`,
      "",
      "Beste collega's, vat deze onboardingnota samen en bevestig de terugbetalingsplanning van volgende week.",
    ],
  },
  de: {
    code: "de",
    title: "Beispiel-Rundgang (Fiktiv)",
    rest: [
      `Nationalregisternummer: ${NATIONAL_NUMBER}`,
      "Adresse: Rue des Tulipes 24, 1000 Brüssel",
      `Kontakt: ${EMAIL}, Handy ${PHONE}`,
      `Erstattung auf IBAN ${IBAN}`,
      "",
      "Liebe Kolleginnen und Kollegen, bitte fassen Sie diese Onboarding-Notiz zusammen und bestätigen Sie den Erstattungsplan für nächste Woche.",
    ],
  },
};

export function tourLanguage(language: string | null | undefined): TourLanguage {
  return language === "fr" || language === "nl" || language === "de" ? language : "en";
}

/** The sample of the interface language, with its name line written for `pack`. */
export function tourSample(language: string | null | undefined, pack = "general"): TourSample {
  const code = tourLanguage(language);
  const forPack = Object.hasOwn(NAME_LABELS, pack) ? pack : "general";
  const { title, rest } = SAMPLES[code];
  return { code, pack: forPack, title, text: [`${NAME_LABELS[forPack][code]} ${NAME}`, ...rest].join("\n") };
}

const TAG_PATTERN = /\[[A-Z0-9_:-]+\]/g;

/** The session's placeholders in span order; the clean text's tags when no span has one. */
export function collectPlaceholders(spans: readonly DetectedSpan[], cleanText: string): string[] {
  const out: string[] = [];
  for (const span of spans) {
    if (!span.active) continue;
    const tag = (span.replacement ?? "").trim();
    if (tag !== "" && !out.includes(tag)) out.push(tag);
  }
  if (out.length > 0 || cleanText === "") return out;
  for (const m of cleanText.match(TAG_PATTERN) ?? []) if (!out.includes(m)) out.push(m);
  return out;
}

interface ReplyTexts {
  summary: string;
  heading(first: string): string;
  reviewed: string;
  others(list: string): string;
  nextStep: string;
}

const REPLIES: Record<TourLanguage, ReplyTexts> = {
  en: {
    summary: "Summary: the onboarding note was reviewed and next week's reimbursement schedule is confirmed.",
    heading: (p) => `Summary of the onboarding note (${p})`,
    reviewed: "The request was reviewed and is scheduled for next week's reimbursement run.",
    others: (l) => `Details on file: ${l}.`,
    nextStep: "Next step: send the final confirmation once the payment has been made.",
  },
  fr: {
    summary: "Résumé : la note d'accueil a été examinée et le calendrier des remboursements de la semaine prochaine est confirmé.",
    heading: (p) => `Résumé de la note d'accueil (${p})`,
    reviewed: "La demande a été examinée et est prévue pour le remboursement de la semaine prochaine.",
    others: (l) => `Données au dossier : ${l}.`,
    nextStep: "Prochaine étape : envoyer la confirmation finale une fois le paiement effectué.",
  },
  nl: {
    summary: "Samenvatting: de onboardingnota is bekeken en de terugbetalingsplanning van volgende week is bevestigd.",
    heading: (p) => `Samenvatting van de onboardingnota (${p})`,
    reviewed: "Het verzoek is bekeken en ingepland voor de terugbetalingsronde van volgende week.",
    others: (l) => `Gegevens in het dossier: ${l}.`,
    nextStep: "Volgende stap: stuur de definitieve bevestiging zodra de betaling is uitgevoerd.",
  },
  de: {
    summary: "Zusammenfassung: Die Onboarding-Notiz wurde geprüft und der Erstattungsplan für nächste Woche ist bestätigt.",
    heading: (p) => `Zusammenfassung der Onboarding-Notiz (${p})`,
    reviewed: "Die Anfrage wurde geprüft und für den Erstattungslauf der nächsten Woche eingeplant.",
    others: (l) => `Hinterlegte Angaben: ${l}.`,
    nextStep: "Nächster Schritt: die endgültige Bestätigung senden, sobald die Zahlung erfolgt ist.",
  },
};

const PICKS: { role: "person" | "email" | "phone" | "bank" | "id"; words: string[] }[] = [
  { role: "person", words: ["PERSON", "PATIENT", "NAME", "CLIENT"] },
  { role: "email", words: ["EMAIL"] },
  { role: "phone", words: ["PHONE", "TEL"] },
  { role: "bank", words: ["IBAN", "BANK", "ACCOUNT"] },
  { role: "id", words: ["NISS", "SSN", "ID", "INSZ"] },
];
const LISTED_ORDER = ["person", "id", "bank", "email", "phone"] as const;

/** The fictional AI answer to the sample's request, with the placeholders verbatim. */
export function simulatedReply(language: string | null | undefined, placeholders: readonly string[]): string {
  const t = REPLIES[tourLanguage(language)];
  const tags: string[] = [];
  for (const p of placeholders) {
    const tag = p.trim();
    if (tag !== "" && !tags.includes(tag)) tags.push(tag);
  }
  if (tags.length === 0) return t.summary;

  const picked = new Map<string, string>();
  for (const { role, words } of PICKS) {
    const hit = tags.find(
      (tag) => ![...picked.values()].includes(tag) && words.some((w) => tag.toUpperCase().includes(w)),
    );
    if (hit !== undefined) picked.set(role, hit);
  }
  const listed = LISTED_ORDER.flatMap((role) => (picked.has(role) ? [picked.get(role)!] : []));
  let extra = 0;
  for (const tag of tags) {
    if (listed.length >= 5 || extra >= 2) break;
    if (!listed.includes(tag)) {
      listed.push(tag);
      extra++;
    }
  }
  const lines = [t.heading(listed[0]), t.reviewed];
  if (listed.length > 1) lines.push(t.others(listed.slice(1).join(" · ")));
  lines.push(t.nextStep);
  return lines.join("\n");
}
