// What the page's annotations show as text: the appearance text of each
// drawn annotation (a filled field's value as its widget draws it, a note's
// text), else its field value or /Contents. These become text-layer lines
// and words of the page, with boxes in the page's display coordinates: the
// appearance's own character boxes, or the annotation's rectangle for a
// value that no appearance draws as text.
#pragma once

#include "quorvel/pdf/extract.hpp"
#include "quorvel/pdf/pdfium.hpp"

#include <quorvel/ocr/records.hpp>

#include <string>
#include <vector>

namespace quorvel::pdf::extract {

struct AnnotationLayer {
  std::string text;  // one line (or more) per annotation with text
  std::vector<ocr::OcrWord> words;
  std::vector<ocr::NormBox> regions;  // every drawn annotation's rectangle
};

// `px` is the page's pixel size used for the boxes.
AnnotationLayer read_annotation_layer(const Page& page, PixelSize px);

}  // namespace quorvel::pdf::extract
