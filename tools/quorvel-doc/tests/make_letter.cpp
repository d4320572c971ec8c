// make_letter OUT.pdf: writes the test letter for the redaction end-to-end
// test. Page 1 holds the patient's name, national number and IBAN as native
// text plus a filled form field (a second IBAN that only the field shows);
// page 2 is a scan of the same header (one picture, no text layer).
#include <cairo-pdf.h>
#include <cairo.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A4 in points at 72 to the inch: 210 mm / 25.4 * 72 = 595.28 and 297 mm gives 841.89.
constexpr double kA4W = 595.28;
constexpr double kA4H = 841.89;

const std::vector<std::string> kHeader = {
    "Centre Hospitalier Universitaire Saint-Luc",
    "Service de cardiologie",
    "",
    "Concerne : Madame Marie Dubois",
    "NISS : 50.03.12-123.45",
    "IBAN : BE71 0961 2345 6769",
    "",
    "Cher Confrere,",
    "J'ai revu en consultation Madame Dubois pour une douleur thoracique.",
    "Examen clinique sans particularite.",
};

// `y` is the baseline of the first line, counted down from the top, and grows by 1.6 times the
// size per line. The ten header lines at size 12 step by 19.2, so from 80 the last one sits at
// 252.8.
void draw_lines(cairo_t* cr, const std::vector<std::string>& lines, double x, double y, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const std::string& line : lines) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, line.c_str());
    y += size * 1.6;
  }
}

std::string cairo_letter() {
  std::string pdf;
  // cairo hands over the PDF in pieces while drawing and again on finish. The lambda captures
  // nothing, because it must convert to a plain C function pointer, so the string travels through
  // the closure argument and has to outlive the surface.
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &pdf, kA4W, kA4H);
  cairo_t* cr = cairo_create(surface);
  draw_lines(cr, kHeader, 60, 80, 12);
  draw_lines(cr, {"Compte de remboursement :"}, 60, 420, 12);
  // Ends page 1; whatever is drawn on `cr` from here on lands on page 2.
  cairo_show_page(cr);

  // The scan: the header drawn into a 200 dpi picture placed over the page.
  const double scale = 200.0 / 72.0;
  // The casts cut fractions off: 595.28 * 200 / 72 = 1653.6 becomes 1653 pixels, and 841.89
  // becomes 2338.
  cairo_surface_t* scan = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kA4W * scale),
                                                     static_cast<int>(kA4H * scale));
  cairo_t* sc = cairo_create(scan);
  // A new image surface starts out black in this format, so black text would vanish without the
  // white fill.
  cairo_set_source_rgb(sc, 1, 1, 1);
  cairo_paint(sc);
  cairo_scale(sc, scale, scale);
  draw_lines(sc, kHeader, 60, 80, 12);
  cairo_destroy(sc);
  cairo_save(cr);
  // Undoes the enlargement, so one pixel covers 0.36 point and the picture is 595.08 points wide,
  // filling the page.
  cairo_scale(cr, 1 / scale, 1 / scale);
  cairo_set_source_surface(cr, scan, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_show_page(cr);
  cairo_surface_destroy(scan);

  cairo_destroy(cr);
  // Finishing writes the rest of the PDF through the callback, so it has to come before `pdf` is
  // returned.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return pdf;
}

// A filled text field on page 1 whose value only its appearance shows.
void add_filled_field(QPDF& pdf) {
  QPDFObjectHandle page = pdf.getAllPages().at(0);
  QPDFObjectHandle font = pdf.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle appearance = QPDFObjectHandle::newStream(
      &pdf, "/Tx BMC q BT /Helv 14 Tf 0 g 2 6 Td (BE68 5390 0754 7034) Tj ET Q EMC\n");
  QPDFObjectHandle ap_dict = appearance.getDict();
  ap_dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  ap_dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  // As large as the field's /Rect (480 - 240 by 434 - 410), so the appearance is shown unscaled.
  ap_dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 240 24]"));
  QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/Helv", font);
  resources.replaceKey("/Font", fonts);
  ap_dict.replaceKey("/Resources", resources);

  // /Rect counts from the bottom of the page, unlike the cairo coordinates. The label drawn at 420
  // from the top has its baseline at 841.89 - 420 = 421.89, within 410 to 434, so the field stands
  // beside it. The field is an indirect object because both the page's /Annots and the form's
  // /Fields must refer to the same one.
  QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (account) /Rect [240 410 480 434] /F 4 "
      "/V (BE68 5390 0754 7034) /DA (/Helv 14 Tf 0 g) >>"));
  QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
  ap.replaceKey("/N", appearance);
  field.replaceKey("/AP", ap);
  field.replaceKey("/P", page);
  page.replaceKey("/Annots", QPDFObjectHandle::newArray({field}));

  QPDFObjectHandle acroform = QPDFObjectHandle::newDictionary();
  acroform.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
  QPDFObjectHandle dr = QPDFObjectHandle::newDictionary();
  dr.replaceKey("/Font", fonts);
  acroform.replaceKey("/DR", dr);
  acroform.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 12 Tf 0 g"));
  pdf.getRoot().replaceKey("/AcroForm", pdf.makeIndirectObject(acroform));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_letter OUT.pdf\n");
    return 2;
  }
  const std::string base = cairo_letter();
  QPDF pdf;
  // QPDF reads from this buffer without copying it, so `base` must stay alive and unchanged until
  // the writer is done.
  pdf.processMemoryFile("letter", base.data(), base.size());
  add_filled_field(pdf);
  QPDFWriter writer(pdf, argv[1]);
  writer.write();
  return 0;
}
