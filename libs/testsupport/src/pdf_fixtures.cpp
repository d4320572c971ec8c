/*
 * Draws text pages with Cairo into a byte vector and changes PDFs through qpdf. Each edit runs
 * through edit_pdf, which parses the input bytes, lets a lambda change the object tree and writes
 * a new file, so edits chain by passing one result to the next. Edits that draw on the page
 * register their object in the page's own resources and then add content that names it. Annotation
 * edits attach a dictionary to /Annots, and the form field ones also set the catalogue's
 * /AcroForm. Nothing is kept between calls.
 */
#include <quorvel/testsupport/pdf_fixtures.hpp>

#include <cairo-pdf.h>
#include <cairo.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quorvel::pdf::testing {
namespace {

// Cairo hands the file over in pieces as it is produced, so each call adds to the end of the
// vector passed as `closure`.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Opens `pdf`, lets `edit` change it, writes it back.
template <class F>
Bytes edit_pdf(const Bytes& pdf, F&& edit) {
  QPDF q;
  q.setSuppressWarnings(true);
  // qpdf reads objects from this memory when they are needed instead of copying it first, so `pdf`
  // must stay alive and unchanged until the writer has finished.
  q.processMemoryFile("fixture", reinterpret_cast<const char*>(pdf.data()), pdf.size());
  edit(q);
  QPDFWriter w(q);
  w.setOutputMemory();
  // Derives the file's /ID from its content instead of from time and chance, so that it does not
  // vary between runs of the same edit.
  w.setDeterministicID(true);
  w.setDecodeLevel(qpdf_dl_none);  // streams we did not make stay as they are
  w.write();
  auto buffer = w.getBufferSharedPointer();
  return Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
}

// at() throws std::out_of_range for a page that does not exist; a negative index turns into a huge
// one and throws too.
QPDFObjectHandle page_at(QPDF& q, int page) { return QPDFPageDocumentHelper(q).getAllPages().at(page).getObjectHandle(); }

// Pages may inherit /Resources or share one dictionary. The `true` asks qpdf to give this page a
// copy in that case, so an entry added for one page does not turn up on others. A page with none
// gets an empty dictionary.
QPDFObjectHandle own_resources(QPDFObjectHandle page) {
  QPDFObjectHandle res = QPDFPageObjectHelper(page).getAttribute("/Resources", true);
  if (!res.isDictionary()) {
    res = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Resources", res);
  }
  return res;
}

// Does for one level below what own_resources does for the page: the copied resources can still
// point to an /XObject dictionary that other pages use. Handles refer to the object itself, so a
// key set on the result lands in the document.
QPDFObjectHandle sub_dictionary(QPDFObjectHandle dict, const std::string& key) {
  QPDFObjectHandle sub = dict.getKey(key);
  if (!sub.isDictionary()) {
    sub = QPDFObjectHandle::newDictionary();
    dict.replaceKey(key, sub);
  } else if (sub.isIndirect()) {
    // Two pages pointing at the same indirect dictionary would both get the new key; the copy, set
    // in place of the reference, keeps the change to `dict`.
    sub = sub.shallowCopy();
    dict.replaceKey(key, sub);
  }
  return sub;
}

// Cairo leaves its y-flipping matrix in force at the end of a page: the
// existing content is wrapped in q … Q so that ours starts from the default.
void append_content(QPDF& q, QPDFObjectHandle page, const std::string& content) {
  QPDFPageObjectHelper helper(page);
  // `true` puts this stream before the existing ones, `false` below puts the other after them.
  // Readers join a page's streams into one, so the q here is closed by the Q there, and the line
  // breaks keep neighbouring operators apart. A second edit of the same page wraps the result of
  // the first in the same way.
  helper.addPageContents(QPDFObjectHandle::newStream(&q, "q\n"), true);
  helper.addPageContents(QPDFObjectHandle::newStream(&q, "Q\n" + content), false);
}

// The content is written in the form's own space, with the origin at its lower left corner. The
// /BBox also clips, so marks outside w × h are not shown.
QPDFObjectHandle form_stream(QPDF& q, const std::string& content, QPDFObjectHandle resources, double w, double h) {
  QPDFObjectHandle form = QPDFObjectHandle::newStream(&q, content);
  QPDFObjectHandle dict = form.getDict();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
  dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 " + std::to_string(w) + " " + std::to_string(h) + "]"));
  // A null handle leaves /Resources out, which suits content that only fills shapes and names no
  // font or image.
  if (resources.isDictionary()) dict.replaceKey("/Resources", resources);
  return form;
}

}  // namespace

Bytes make_text_pdf(const std::vector<PageLayout>& pages) {
  Bytes out;
  // The surface wants a size before there is a page; an empty list falls back to the default A4
  // layout.
  const PageLayout first = pages.empty() ? PageLayout{} : pages.front();
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &out, first.width, first.height);
  cairo_t* cr = cairo_create(surface);
  for (const auto& page : pages) {
    // Must come before anything is drawn on the page, as Cairo takes the size for the current page
    // at that point.
    cairo_pdf_surface_set_size(surface, page.width, page.height);
    for (const auto& run : page.runs) {
      // The context keeps font, colour and size from one run to the next, so all are set again for
      // each run; otherwise a bold or coloured run would affect those after it.
      cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                             run.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_source_rgb(cr, run.red, run.green, run.blue);
      cairo_set_font_size(cr, run.size);
      cairo_move_to(cr, run.x, run.baseline);
      if (run.outlined) {
        // Turns the glyphs into a path starting at the current point; the fill then paints shapes,
        // and no character codes are written to the page.
        cairo_text_path(cr, run.text.c_str());
        cairo_fill(cr);
      } else {
        cairo_show_text(cr, run.text.c_str());
      }
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Finishing sends the rest of the file through `append`, so `out` is a complete PDF only after
  // this call.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

Bytes with_rotation(const Bytes& pdf, int degrees) {
  return edit_pdf(pdf, [&](QPDF& q) {
    for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
      // Set on the page itself, so it wins over a value inherited from the page tree, and it
      // replaces an earlier rotation instead of adding to it: 90 and then 180 leaves 180. PDF
      // expects a multiple of 90.
      page.getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(degrees));
    }
  });
}

Bytes with_crop_box(const Bytes& pdf, double llx, double lly, double urx, double ury) {
  return edit_pdf(pdf, [&](QPDF& q) {
    for (auto& page : QPDFPageDocumentHelper(q).getAllPages()) {
      // Corners are in points from the lower left of the unrotated page, written with two
      // decimals. Only the visible area changes; content outside the box stays in the file.
      page.getObjectHandle().replaceKey("/CropBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                                        QPDFObjectHandle::newReal(llx, 2), QPDFObjectHandle::newReal(lly, 2),
                                                        QPDFObjectHandle::newReal(urx, 2), QPDFObjectHandle::newReal(ury, 2)}));
    }
  });
}

// Wraps the image from the inside out and finally draws the outermost object on the page. With
// forms = 2, /Im0 sits in the first form, that form is /Fx0 in the second, and the page draws the
// second as /Fx1.
Bytes with_image(const Bytes& pdf, int page_index, int forms) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    // The length must match the dictionary below: 8 × 8 samples of 8 bits are 64 bytes.
    std::string pixels(64, '\0');  // 8 × 8 black, DeviceGray
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&q, pixels);
    QPDFObjectHandle idict = image.getDict();
    idict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    idict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    idict.replaceKey("/Width", QPDFObjectHandle::newInteger(8));
    idict.replaceKey("/Height", QPDFObjectHandle::newInteger(8));
    idict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    idict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    // Innermost first: the image in a form, that form in the next, ...
    QPDFObjectHandle drawn = image;
    std::string name = "/Im0";
    // An image fills the unit square, so this matrix stretches it to 40 points and moves it to x
    // 400 to 440, y 700 to 740. Only the innermost content places it; the outer ones draw without
    // a matrix, so the image lands in the same spot at any depth.
    std::string content = "q 40 0 0 40 400 700 cm " + name + " Do Q\n";
    for (int i = 0; i < forms; ++i) {
      QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
      QPDFObjectHandle xo = QPDFObjectHandle::newDictionary();
      xo.replaceKey(name, drawn);
      res.replaceKey("/XObject", xo);
      // The box is about an A4 page, large enough not to clip the image.
      drawn = form_stream(q, content, res, 595, 842);
      name = "/Fx" + std::to_string(i);
      content = "q " + name + " Do Q\n";
    }
    QPDFObjectHandle res = own_resources(page);
    sub_dictionary(res, "/XObject").replaceKey(name, drawn);
    append_content(q, page, content);
  });
}

namespace {

// `lines` in black DejaVu Sans of `size` pixels on a white greyscale picture
// of w × h pixels, the first baseline at `top`, `leading` pixels apart.
std::string grey_picture(int w, int h, const std::vector<std::string>& lines, double size, double left, double top,
                         double leading) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  double y = top;
  for (const std::string& line : lines) {
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, line.c_str());
    y += leading;
  }
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the pixels are read only after a flush.
  cairo_surface_flush(surface);
  std::string grey(static_cast<std::size_t>(w) * h, '\0');
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    // A pixel takes four bytes and a row may be padded, so rows are found by `stride` and packed
    // to w bytes each, as the PDF image expects. Byte 1 is the green channel on a little-endian
    // machine; with black text on white it serves as the grey value.
    for (int x = 0; x < w; ++x) grey[static_cast<std::size_t>(y) * w + x] = static_cast<char>(data[y * stride + x * 4 + 1]);
  }
  // The pixel memory belongs to the surface, so it can go only once the copy is done.
  cairo_surface_destroy(surface);
  return grey;
}

// The picture drawn by the page at the place `placement` (a "cm" matrix).
Bytes with_picture(const Bytes& pdf, int page_index, const std::string& grey, int w, int h,
                   const std::string& placement) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    // `grey` must hold w × h bytes, one per pixel with the top row first, to agree with the
    // /Width, /Height and bit depth set below.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&q, grey);
    QPDFObjectHandle d = image.getDict();
    d.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    d.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    d.replaceKey("/Width", QPDFObjectHandle::newInteger(w));
    d.replaceKey("/Height", QPDFObjectHandle::newInteger(h));
    d.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    d.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    sub_dictionary(own_resources(page), "/XObject").replaceKey("/Scan", image);
    append_content(q, page, "q " + placement + " cm /Scan Do Q\n");
  });
}

}  // namespace

Bytes with_scanned_text(const Bytes& pdf, int page_index, const std::string& text) {
  // 5 × 1 inch at 200 dpi, black text on white.
  const int w = 1000, h = 200;
  // 1000 × 200 pixels at 200 dpi are 360 × 72 points, the scale in the matrix; the picture's lower
  // left corner goes to (72, 680), so its top is at 752. Type of 60 pixels comes to 21.6 points.
  // Leading is 0 because there is only one line.
  return with_picture(pdf, page_index, grey_picture(w, h, {text}, 60, 20, 120, 0), w, h, "360 0 0 72 72 680");
}

Bytes with_scanned_letter(const Bytes& pdf, int page_index, const std::vector<std::string>& lines) {
  // A4 at 200 dpi: 11 point type, a line every 20 points, from 90 points
  // below the top, 60 points in.
  const int w = 1654, h = 2339;
  // Pixels per point, about 2.78: the first baseline falls at 90 × px = 250 pixels and the lines
  // are about 55.6 pixels apart. Baselines stay on the page up to the 38th line, at 830 points;
  // lines are neither wrapped nor carried to another page.
  constexpr double px = 200.0 / 72.0;
  return with_picture(pdf, page_index, grey_picture(w, h, lines, 11 * px, 60 * px, 90 * px, 20 * px), w, h,
                      "595.28 0 0 841.89 0 0");
}

Bytes with_annotation(const Bytes& pdf, int page_index, bool with_appearance) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    QPDFObjectHandle annot = QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Square /Rect [400 100 500 150] >>");
    if (with_appearance) {
      QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
      // The form is 100 × 50, the size of /Rect, so the black box is shown without scaling.
      ap.replaceKey("/N", form_stream(q, "0 0 0 rg 0 0 100 50 re f\n", QPDFObjectHandle::newNull(), 100, 50));
      annot.replaceKey("/AP", ap);
    }
    // Sets a new array, so annotations already on the page are dropped. To combine it with an edit
    // that uses add_annotation, run this one first.
    page.replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{q.makeIndirectObject(annot)}));
  });
}

Bytes with_filled_field(const Bytes& pdf, int page_index, bool with_appearance) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    QPDFObjectHandle font = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
    QPDFObjectHandle font_res = QPDFObjectHandle::newDictionary();
    font_res.replaceKey("/Helv", font);
    QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
    res.replaceKey("/Font", font_res);
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    // The visible name is spelled out here and again in the widget's /V; the two must be changed
    // together. The form's 200 × 24 matches the /Rect from (300, 500) to (500, 524).
    ap.replaceKey("/N", form_stream(q, "/Tx BMC BT /Helv 14 Tf 0 g 2 6 Td (Jane Doe) Tj ET EMC\n", res, 200, 24));
    // Field and widget are one dictionary. It is made indirect so that the page's /Annots and the
    // form's /Fields refer to the same object.
    QPDFObjectHandle widget = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (patient) /V (Jane Doe) /F 4 /Rect [300 500 500 524] "
        "/DA (/Helv 14 Tf 0 g) >>"));
    if (with_appearance) widget.replaceKey("/AP", ap);
    widget.replaceKey("/P", page);
    page.replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{widget}));
    QPDFObjectHandle acroform = QPDFObjectHandle::newDictionary();
    acroform.replaceKey("/Fields", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{widget}));
    acroform.replaceKey("/DR", res);
    acroform.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    // Without a stored appearance the value exists only as /V; this flag asks the viewer to draw
    // it from /V and /DA.
    if (!with_appearance) acroform.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(acroform));
  });
}

namespace {

// A literal PDF string for ASCII text.
std::string pdf_string(const std::string& text) {
  std::string out = "(";
  for (const char c : text) {
    // Unescaped, these three would end the string early, unbalance it or start an escape: "a(b"
    // becomes "(a\(b)".
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + ")";
}

// Helvetica is one of the standard PDF fonts, so no font file is embedded. The key /Helv must stay
// the same as the name used in the content streams and /DA strings of the callers.
QPDFObjectHandle helvetica_resources(QPDF& q) {
  QPDFObjectHandle font = q.makeIndirectObject(
      QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
  QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
  fonts.replaceKey("/Helv", font);
  QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
  res.replaceKey("/Font", fonts);
  return res;
}

// Keeps the annotations already there and puts the new one last; with_field_value relies on that
// position to find its widget.
void add_annotation(QPDF& q, QPDFObjectHandle page, QPDFObjectHandle annot) {
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray()) {
    annots = QPDFObjectHandle::newArray();
    page.replaceKey("/Annots", annots);
  }
  annots.appendItem(q.makeIndirectObject(annot));
}

// Turns letters by 13 inside the destination codes of a ToUnicode CMap.
std::string rot13_cmap(const std::string& cmap) {
  // Works line by line and changes only the target codes between begin and end markers. Source
  // codes stay, so the font still maps the same glyphs: "<0012> <0041>" becomes "<0012> <004E>",
  // and that glyph now reads N instead of A.
  std::string out;
  std::size_t pos = 0;
  bool in_section = false;
  while (pos < cmap.size()) {
    std::size_t eol = cmap.find('\n', pos);
    if (eol == std::string::npos) eol = cmap.size();
    std::string line = cmap.substr(pos, eol - pos);
    if (line.find("beginbfchar") != std::string::npos || line.find("beginbfrange") != std::string::npos) {
      in_section = true;
    } else if (line.find("endbfchar") != std::string::npos || line.find("endbfrange") != std::string::npos) {
      in_section = false;
    } else if (in_section) {
      // The last <...> of the line is the destination: UTF-16BE hex.
      const std::size_t open = line.rfind('<'), close = line.rfind('>');
      if (open != std::string::npos && close != std::string::npos && close > open) {
        std::string hex = line.substr(open + 1, close - open - 1);
        // Takes one UTF-16 unit at a time, so a glyph standing for several letters has each of
        // them turned. For 'n', (13 + 13) % 26 = 0 gives 'a'; codes other than A to Z and a to z
        // keep their value.
        for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
          unsigned v = static_cast<unsigned>(std::stoul(hex.substr(i, 4), nullptr, 16));
          if (v >= 'A' && v <= 'Z') v = 'A' + (v - 'A' + 13) % 26;
          else if (v >= 'a' && v <= 'z') v = 'a' + (v - 'a' + 13) % 26;
          char buf[5];
          // Always four digits for a 16-bit value, so `hex` keeps its length and the steps of four
          // stay aligned.
          std::snprintf(buf, sizeof buf, "%04X", v);
          hex.replace(i, 4, buf);
        }
        line = line.substr(0, open + 1) + hex + line.substr(close);
      }
    }
    out += line;
    // The last line gets a line break only if it had one.
    if (eol < cmap.size()) out.push_back('\n');
    pos = eol + 1;
  }
  return out;
}

}  // namespace

Bytes with_field_value(const Bytes& pdf, int page_index, const std::string& value, double x, double y, double size,
                       double spacing) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    QPDFObjectHandle res = helvetica_resources(q);
    // The height follows the type size: size 10 at (100, 500) gives a widget from (100, 500) to
    // (320, 520). The form gets the same w and h, so its content is not scaled.
    const double w = 220, h = size + 10;
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    // The value goes into the stream as written text, so it needs pdf_string; Tc adds `spacing`
    // after each character without putting blanks into the string.
    ap.replaceKey("/N", form_stream(q,
                                    "/Tx BMC BT /Helv " + std::to_string(size) + " Tf " + std::to_string(spacing) +
                                        " Tc 0 g 2 5 Td " + pdf_string(value) +
                                        " Tj ET EMC\n",
                                    res, w, h));
    QPDFObjectHandle widget = QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /F 4 /Rect [" + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(x + w) + " " + std::to_string(y + h) + "] /DA (/Helv " +
        std::to_string(size) + " Tf 0 g) >>");
    // newString takes the raw value, and qpdf does the escaping when it writes; passing it through
    // pdf_string would add brackets and backslashes to the value.
    widget.replaceKey("/V", QPDFObjectHandle::newString(value));
    widget.replaceKey("/AP", ap);
    widget.replaceKey("/P", page);
    add_annotation(q, page, widget);
    QPDFObjectHandle annots = page.getKey("/Annots");
    QPDFObjectHandle acroform = QPDFObjectHandle::newDictionary();
    // add_annotation has just put the widget last as an indirect object. Taking the item from the
    // array lets /Fields refer to that object, so page and form share one field.
    acroform.replaceKey("/Fields", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                       annots.getArrayItem(annots.getArrayNItems() - 1)}));
    acroform.replaceKey("/DR", res);
    acroform.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(acroform));
  });
}

Bytes with_free_text(const Bytes& pdf, int page_index, const std::string& text, double x, double y,
                     const std::string& contents) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    const double w = 260, h = 24;
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    // The box is filled first and the colour then set to black with 0 g; in the other order the
    // fill would cover the text.
    ap.replaceKey("/N", form_stream(q,
                                    "1 1 0 rg 0 0 " + std::to_string(w) + " " + std::to_string(h) +
                                        " re f BT /Helv 11 Tf 0 g 6 8 Td " + pdf_string(text) + " Tj ET\n",
                                    helvetica_resources(q), w, h));
    QPDFObjectHandle annot = QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /FreeText /F 4 /DA (/Helv 11 Tf 0 g) /Rect [" + std::to_string(x) + " " +
        std::to_string(y) + " " + std::to_string(x + w) + " " + std::to_string(y + h) + "] >>");
    // Independent of the drawn text, so a test can tell which of the two a reader took.
    annot.replaceKey("/Contents", QPDFObjectHandle::newString(contents));
    annot.replaceKey("/AP", ap);
    add_annotation(q, page, annot);
  });
}

Bytes with_shifted_to_unicode(const Bytes& pdf, const std::string& only_font) {
  return edit_pdf(pdf, [&](QPDF& q) {
    for (QPDFObjectHandle object : q.getAllObjects()) {
      if (!object.isDictionary()) continue;
      QPDFObjectHandle map = object.getKey("/ToUnicode");
      if (!map.isStream()) continue;
      QPDFObjectHandle base = object.getKey("/BaseFont");
      // A substring test, because embedded subsets carry a prefix in /BaseFont, as in
      // "ABCDEF+DejaVuSans". With a filter given, a dictionary without a /BaseFont name is passed
      // over.
      if (!only_font.empty() && !(base.isName() && base.getName().find(only_font) != std::string::npos)) continue;
      // The map is usually stored compressed; it has to be decoded before its lines can be read.
      auto data = map.getStreamData(qpdf_dl_generalized);
      const std::string cmap(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      // The new data is plain text, so the null handles clear the old filter and its parameters;
      // otherwise readers would try to inflate it.
      map.replaceStreamData(rot13_cmap(cmap), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
  });
}

Bytes with_link(const Bytes& pdf, int page_index) {
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle annot = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Link /Rect [72 700 200 720] /Border [0 0 0] /A << /S /URI /URI (https://example.org) >> >>"));
    // Replaces the page's /Annots, so an edit that appends annotations has to come after this one.
    page_at(q, page_index).replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{annot}));
  });
}

Bytes with_huge_content(const Bytes& pdf, int page_index, std::size_t bytes) {
  std::string blanks(bytes, ' ');
  // An upper limit for the packed size. compress2 takes it as the room available and overwrites it
  // with the length used, to which `packed` is then cut.
  uLongf size = compressBound(static_cast<uLong>(blanks.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(blanks.data()),
                static_cast<uLong>(blanks.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  packed.resize(size);
  return edit_pdf(pdf, [&](QPDF& q) {
    QPDFObjectHandle page = page_at(q, page_index);
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&q);
    // The data is already deflated, so the filter is named here for readers to undo. Deflate
    // reaches roughly 1000 to 1 on such input: 100,000,000 blanks take about 100 kB in the file.
    stream.replaceStreamData(packed, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
    // Added after the existing content. Blanks only separate operators, so the page looks the
    // same, but reading it means unpacking all of them.
    QPDFPageObjectHelper(page).addPageContents(stream, false);
  });
}

}  // namespace quorvel::pdf::testing
