// make_traps DIR: writes the one-page PDFs that hide identifiers from a
// reader of the content stream, for the redaction end-to-end test:
//   field.pdf       form fields whose widgets show a national number, an
//                   e-mail address and an IBAN (the page text has the labels)
//   note.pdf        a FreeText note, a yellow box saying "NISS " and a number
//   tounicode.pdf   a letter whose fonts' /ToUnicode maps shift every letter
//   boldname.pdf    a letter whose names are set in bold, and only the bold
//                   font's /ToUnicode map shifts its letters
//   outline.pdf     a letter whose footer (name, phone, birth date) is drawn
//                   as filled glyph outlines in 60% grey
//   patient.pdf     "Nom du patient :" and a field showing the name
//   scanmail.pdf    a scanned letter (one picture, no text layer) with an
//                   e-mail address that recognition reads as two words
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <cstdio>
#include <string>

namespace {

using quorvel::pdf::testing::Bytes;
using quorvel::pdf::testing::PageLayout;
using quorvel::pdf::testing::TextRun;

bool write(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

PageLayout letter(std::initializer_list<std::string> lines) {
  PageLayout page;
  double y = 90;
  for (const std::string& line : lines) {
    page.runs.push_back(TextRun{60, y, line, 11});
    y += 20;
  }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_traps DIR\n", stderr);
    return 2;
  }
  namespace t = quorvel::pdf::testing;
  const std::string dir = argv[1];

  Bytes field = t::make_text_pdf({letter({"Centre Hospitalier Universitaire Saint-Luc", "Formulaire d'admission", "",
                                          "Numero de registre national :", "Adresse e-mail :", "Compte bancaire :"})});
  field = t::with_field_value(field, 0, "85.07.30-033.28", 260, 841.89 - 154, 10);
  field = t::with_field_value(field, 0, "sofie.lambert@example.be", 260, 841.89 - 174, 10);
  field = t::with_field_value(field, 0, "BE71 0961 2345 6769", 260, 841.89 - 194, 10);

  Bytes note = t::make_text_pdf({letter({"Centre Hospitalier Universitaire Saint-Luc", "Service de cardiologie", "",
                                         "Resultats de l'examen clinique du jour, sans particularite."})});
  note = t::with_free_text(note, 0, "NISS 90.02.12-155.31", 300, 600);

  const Bytes tounicode = t::with_shifted_to_unicode(t::make_text_pdf(
      {letter({"Centre Hospitalier Universitaire Saint-Luc", "Service de cardiologie", "",
               "Concerne : Madame Marie Dubois", "Telephone : 0471 23 45 67", "", "Cher Confrere,",
               "J'ai revu en consultation Madame Dubois ce matin.", "Examen clinique sans particularite."})}));

  PageLayout bold = letter({"Centre Hospitalier Universitaire Saint-Luc", "Service de cardiologie", "",
                            "Concerne :", "", "Cher Confrere,", "J'ai revu en consultation votre patiente ce matin.",
                            "Examen clinique sans particularite, tension normale.",
                            "Je vous prie d'agreer mes salutations distinguees."});
  bold.runs.push_back(TextRun{130, 150, "Madame Marie Dubois", 11, 0, 0, 0, false, true});
  const Bytes boldname = t::with_shifted_to_unicode(t::make_text_pdf({bold}), "Bold");

  PageLayout with_footer = letter({"Centre Hospitalier Universitaire Saint-Luc", "Service de cardiologie", "",
                                   "Cher Confrere,", "Examen clinique sans particularite, tension normale.",
                                   "Je vous prie d'agreer mes salutations distinguees."});
  with_footer.runs.push_back(TextRun{
      60, 800, "Patiente : Madame Sofie Lambert - Tel. 0471 23 45 67 - nee le 12/03/1985", 9, 0.6, 0.6, 0.6, true});
  const Bytes outline = t::make_text_pdf({with_footer});

  Bytes patient = t::make_text_pdf(
      {letter({"Centre Hospitalier Universitaire Saint-Luc", "Fiche d'identification", "", "Nom du patient :"})});
  patient = t::with_field_value(patient, 0, "Sofie Lambert", 160, 841.89 - 154, 10);

  const Bytes scanmail = t::with_scanned_letter(
      t::make_text_pdf({PageLayout{}}),
      0, {"Centre Hospitalier Universitaire Saint-Luc", "Service de cardiologie", "", "Concerne : votre rendez-vous",
          "E-mail : claire.verhoeven@example.be", "", "Madame, nous vous proposons un nouveau rendez-vous.",
          "Le travail est fini. Nous partons."});

  const bool ok = write(dir + "/field.pdf", field) && write(dir + "/note.pdf", note) &&
                  write(dir + "/tounicode.pdf", tounicode) && write(dir + "/boldname.pdf", boldname) &&
                  write(dir + "/outline.pdf", outline) && write(dir + "/patient.pdf", patient) &&
                  write(dir + "/scanmail.pdf", scanmail);
  return ok ? 0 : 1;
}
