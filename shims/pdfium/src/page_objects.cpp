// Page objects from the content streams, read with qpdf: text objects
// (BT…ET), painted paths, shadings, inline images, and XObjects drawn with
// Do (images and forms). A form's own content is read when first asked for.
// All content a page's walk decompresses counts against one budget; a page
// over it, or with a stream that cannot be decoded, reports its objects as
// unreadable (count -1) rather than as empty.
#include "shim.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <stdexcept>
#include <string>

namespace {

// Turns content streams into a flat list of typed objects for each page or form. Streams are
// decoded into one string under the page's shared budget, then tokenized, and operators add
// objects while operands are mostly skipped. Lists are built on first request and kept, so
// counting and fetching can be called in either order. Objects belong to their list, and the
// handles given out are plain pointers into it.
struct BudgetExceeded : std::runtime_error {
  BudgetExceeded() : std::runtime_error("content budget exceeded") {}
};

// Collects decoded bytes, refusing to hold more than the budget allows.
class BoundedSink : public Pipeline {
 public:
  // Keeps references to the caller's string and budget, so both must outlive the sink.
  BoundedSink(std::string& out, std::size_t& budget) : Pipeline("bounded sink", nullptr), out_(out), budget_(budget) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > budget_) {
      // Zeroing what is left makes the overrun lasting: even a small later write for this page
      // throws, instead of fitting into the remainder.
      budget_ = 0;
      throw BudgetExceeded();
    }
    budget_ -= len;
    out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}

 private:
  std::string& out_;
  std::size_t& budget_;
};

// Appends to the output rather than replacing it, which lets the parts of a content array build up
// in one string. A handle that is not a stream fails without using any budget.
bool decode_stream(QPDFObjectHandle stream, std::string& out, std::size_t& budget) {
  if (!stream.isStream()) return false;
  BoundedSink sink(out, budget);
  return stream.pipeStreamData(&sink, 0, qpdf_dl_generalized, true, false);
}

bool is_paint_operator(const std::string& op) {
  return op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" ||
         op == "b*";
}

// The operators with a star use the even-odd rule. S and s only stroke, so they report no fill.
int fill_mode_of(const std::string& op) {
  if (op == "f" || op == "F" || op == "B" || op == "b") return FPDF_FILLMODE_WINDING;
  if (op == "f*" || op == "B*" || op == "b*") return FPDF_FILLMODE_ALTERNATE;
  return FPDF_FILLMODE_NONE;
}

// Adds the segments one path-construction operator makes; false for any
// other operator.
bool add_segments(const std::string& op, std::vector<qpdfium_pathsegment>& path) {
  if (op == "m") {
    path.push_back({FPDF_SEGMENT_MOVETO});
  } else if (op == "l") {
    path.push_back({FPDF_SEGMENT_LINETO});
  } else if (op == "c" || op == "v" || op == "y") {
    path.push_back({FPDF_SEGMENT_BEZIERTO});
  } else if (op == "re") {
    // A rectangle counts as four segments: one move and three lines. The closing edge adds none,
    // just as h adds none.
    path.push_back({FPDF_SEGMENT_MOVETO});
    for (int i = 0; i < 3; ++i) path.push_back({FPDF_SEGMENT_LINETO});
  } else {
    // True for h so that the parser treats it as part of the path, although it adds no segment.
    return op == "h";
  }
  return true;
}

// Each object has its own allocation, so a handle stays valid when the vector grows.
void add(qpdfium_objects& list, qpdfium_page* page, int type) {
  auto object = std::make_unique<qpdfium_pageobject>();
  object->type = type;
  object->page = page;
  list.items.push_back(std::move(object));
}

// Operands are not kept, apart from the last name, which Do needs. Unknown operators fall through
// without effect. The string must stay unchanged during the call because the tokenizer reads it in
// place.
void parse_content(std::string& content, QPDFObjectHandle resources, qpdfium_page* page, qpdfium_objects& list) {
  Buffer buffer(reinterpret_cast<unsigned char*>(content.data()), content.size());  // not copied
  auto input = std::make_shared<BufferInputSource>("content", &buffer, false);
  QPDFTokenizer tokenizer;
  // Makes the end of the content an ordinary token, which is what ends the loop.
  tokenizer.allowEOF();
  std::string last_name;
  std::vector<qpdfium_pathsegment> path;  // the path being built
  for (;;) {
    // Bad tokens are allowed and come back as such instead of throwing; the word check below then
    // skips them, so one damaged token does not lose the rest.
    QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true, 0);
    const auto type = token.getType();
    if (type == QPDFTokenizer::tt_eof) return;
    if (type == QPDFTokenizer::tt_name) {
      last_name = token.getValue();
      continue;
    }
    if (type != QPDFTokenizer::tt_word) continue;
    const std::string& op = token.getValue();
    if (op == "BT") {
      add(list, page, FPDF_PAGEOBJ_TEXT);
    } else if (add_segments(op, path)) {
      continue;
    } else if (is_paint_operator(op)) {
      add(list, page, FPDF_PAGEOBJ_PATH);
      auto& object = *list.items.back();
      // Taken before anything else is added, while the new path is still the last item.
      object.segments = std::move(path);
      object.fillmode = fill_mode_of(op);
      // Only the three pure fill operators leave the outline out; B and b fill and stroke.
      object.stroke = op != "f" && op != "F" && op != "f*";
      path.clear();
    } else if (op == "n") {
      path.clear();  // a clipping path: nothing is painted
    } else if (op == "sh") {
      add(list, page, FPDF_PAGEOBJ_SHADING);
    } else if (op == "BI") {
      add(list, page, FPDF_PAGEOBJ_IMAGE);
    } else if (op == "ID") {
      // Image data is raw bytes that could look like operators such as BT or f. Reading it as a
      // single token keeps it from adding objects that do not exist.
      tokenizer.expectInlineImage(input);
      (void)tokenizer.readToken(input, "content", true, 0);  // the image data
    } else if (op == "Do" && !last_name.empty() && resources.isDictionary()) {
      QPDFObjectHandle xobjects = resources.getKey("/XObject");
      QPDFObjectHandle xobject = xobjects.isDictionary() ? xobjects.getKey(last_name) : QPDFObjectHandle::newNull();
      // A name missing from the resources draws nothing, so no object is added.
      if (!xobject.isStream()) continue;
      QPDFObjectHandle subtype = xobject.getDict().getKey("/Subtype");
      if (subtype.isNameAndEquals("/Image")) {
        add(list, page, FPDF_PAGEOBJ_IMAGE);
      } else if (subtype.isNameAndEquals("/Form")) {
        add(list, page, FPDF_PAGEOBJ_FORM);
        auto& form = *list.items.back();
        // Only the handle is stored. Parsing the form here would never end for a form that draws
        // itself.
        form.form = xobject;
        QPDFObjectHandle own = xobject.getDict().getKey("/Resources");
        form.resources = own.isDictionary() ? own : resources;  // older files let forms use the page's
      }
    }
  }
}

void read_page_objects(qpdfium_page* page) {
  auto& list = page->objects;
  if (list.parsed) return;
  // Set before the work starts, so a failure is remembered and not retried on each call.
  list.parsed = true;
  try {
    std::string content;
    QPDFObjectHandle contents = page->object.getKey("/Contents");
    if (contents.isArray()) {
      for (int i = 0; i < contents.getArrayNItems(); ++i) {
        if (!decode_stream(contents.getArrayItem(i), content, page->content_budget)) throw std::runtime_error("stream");
        // Without a separator, a stream ending in "q" and one starting with "BT" would read as the
        // single word "qBT".
        content.push_back('\n');  // streams join at token boundaries
      }
    } else if (!contents.isNull() && !decode_stream(contents, content, page->content_budget)) {
      throw std::runtime_error("stream");
    }
    QPDFObjectHandle resources = QPDFPageObjectHelper(page->object).getAttribute("/Resources", false);
    parse_content(content, resources, page, list);
  } catch (...) {
    // Objects found before the failure are dropped, so a partial list is not mistaken for the
    // whole page.
    list.readable = false;
    list.items.clear();
  }
}

// Works on the object, not on the underlying stream. A form drawn twice has two objects, and
// reading the children of both decodes it twice and charges the page's budget twice.
void read_form_objects(qpdfium_pageobject* form) {
  auto& list = form->children;
  if (list.parsed) return;
  list.parsed = true;
  try {
    std::string content;
    if (!decode_stream(form->form, content, form->page->content_budget)) throw std::runtime_error("stream");
    parse_content(content, form->resources, form->page, list);
  } catch (...) {
    list.readable = false;
    list.items.clear();
  }
}

// Zero means the content was read and holds no objects; -1 means it could not be read.
int count_of(const qpdfium_objects& list) { return list.readable ? static_cast<int>(list.items.size()) : -1; }

FPDF_PAGEOBJECT item_of(qpdfium_objects& list, unsigned long index) {
  if (!list.readable || index >= list.items.size()) return nullptr;
  return list.items[index].get();
}

}  // namespace

extern "C" {

QPDFIUM_EXPORT int FPDFPage_CountObjects(FPDF_PAGE page) {
  return qpdfium::guarded(-1, [&] {
    if (!page || qpdfium::fault("FPDFPage_CountObjects")) return -1;
    read_page_objects(page);
    return count_of(page->objects);
  });
}

QPDFIUM_EXPORT FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index) {
  return qpdfium::guarded<FPDF_PAGEOBJECT>(nullptr, [&]() -> FPDF_PAGEOBJECT {
    if (!page || index < 0) return nullptr;
    read_page_objects(page);
    return item_of(page->objects, static_cast<unsigned long>(index));
  });
}

QPDFIUM_EXPORT int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object) {
  return page_object ? page_object->type : FPDF_PAGEOBJ_UNKNOWN;
}

QPDFIUM_EXPORT int FPDFPath_CountSegments(FPDF_PAGEOBJECT path) {
  if (!path || path->type != FPDF_PAGEOBJ_PATH) return -1;
  return static_cast<int>(path->segments.size());
}

// Points into the object's own vector, which is not changed once parsing is done, so the pointer
// lasts as long as the object.
QPDFIUM_EXPORT FPDF_PATHSEGMENT FPDFPath_GetPathSegment(FPDF_PAGEOBJECT path, int index) {
  if (!path || path->type != FPDF_PAGEOBJ_PATH || index < 0 ||
      static_cast<std::size_t>(index) >= path->segments.size()) {
    return nullptr;
  }
  return &path->segments[static_cast<std::size_t>(index)];
}

QPDFIUM_EXPORT int FPDFPathSegment_GetType(FPDF_PATHSEGMENT segment) {
  return segment ? segment->type : FPDF_SEGMENT_UNKNOWN;
}

QPDFIUM_EXPORT FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int* fillmode, FPDF_BOOL* stroke) {
  if (!path || path->type != FPDF_PAGEOBJ_PATH || !fillmode || !stroke) return false;
  *fillmode = path->fillmode;
  *stroke = path->stroke ? 1 : 0;
  return true;
}

QPDFIUM_EXPORT int FPDFFormObj_CountObjects(FPDF_PAGEOBJECT form_object) {
  return qpdfium::guarded(-1, [&] {
    if (!form_object || form_object->type != FPDF_PAGEOBJ_FORM) return -1;
    read_form_objects(form_object);
    return count_of(form_object->children);
  });
}

// Reads the form itself if needed, so a prior count is not required. Nested forms are reached by
// calling this again on the returned object.
QPDFIUM_EXPORT FPDF_PAGEOBJECT FPDFFormObj_GetObject(FPDF_PAGEOBJECT form_object, unsigned long index) {
  return qpdfium::guarded<FPDF_PAGEOBJECT>(nullptr, [&]() -> FPDF_PAGEOBJECT {
    if (!form_object || form_object->type != FPDF_PAGEOBJ_FORM) return nullptr;
    read_form_objects(form_object);
    return item_of(form_object->children, index);
  });
}

}  // extern "C"
