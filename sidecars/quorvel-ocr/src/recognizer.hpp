// Text recognition over Tesseract (LSTM engine, eng+fra+nld+deu). One engine
// per process, loaded on first use and kept for every page of the run. A
// page turned a few degrees is recognised straightened (deskew.hpp); its
// boxes are always given on the image that was passed in.
#pragma once

#include "bitmap.hpp"
#include "output.hpp"
#include "sidecar_error.hpp"

#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace quorvel_ocr {

struct Recognition {
  std::string text;  // lines in reading order, joined with '\n'
  std::vector<RawWordBox> words;
};

class Recognizer {
 public:
  Recognizer();
  ~Recognizer();
  Recognizer(const Recognizer&) = delete;
  Recognizer& operator=(const Recognizer&) = delete;

  // `dpi` 0 lets the engine estimate the resolution.
  std::expected<Recognition, SidecarError> recognize(const ImageView& image, int dpi);

  // Identifiers of the recognition-language table whose data is installed;
  // the fixed list when the engine cannot load at all.
  std::vector<std::string> supported_languages();

 private:
  std::expected<void, SidecarError> load();

  std::unique_ptr<tesseract::TessBaseAPI> api_;
  bool loaded_ = false;
};

}  // namespace quorvel_ocr
