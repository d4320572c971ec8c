/*
 * Runs Tesseract over a bitmap and returns its text with one box per word, as fractions of the
 * image. Recognition and the language listing both load the engine on demand and share it
 * afterwards. For each image the skew is estimated, a straightened copy is made when worthwhile,
 * lines are read and split addresses joined, and the boxes are then mapped back to the image
 * passed in.
 */
#include "recognizer.hpp"

#include "deskew.hpp"
#include "leptonica_memory.hpp"
#include "split_addresses.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace quorvel_ocr {
namespace {

// Recognition languages in order of preference, each served by one
// installed Tesseract model.
struct LanguageRow {
  const char* identifier;
  const char* model;
};
constexpr std::array<LanguageRow, 6> kLanguages{{
    {"en-US", "eng"},
    {"fr-FR", "fra"},
    {"fr-BE", "fra"},
    {"nl-NL", "nld"},
    {"nl-BE", "nld"},
    {"de-DE", "deu"},
}};
// Tesseract takes several models joined with '+'. Keep this in step with the table above: a row is
// reported as supported only when its model is among those loaded.
constexpr const char* kModels = "eng+fra+nld+deu";
const std::vector<std::string> kFallbackLanguages{"en-US", "fr-FR", "nl-NL", "de-DE"};

// The text stays empty until the line's words are final, then is built from them.
struct Line {
  std::string text;
  std::vector<LineWord> words;
};

// Maximal runs of characters that are not Unicode white space.
std::vector<std::string_view> split_words(std::string_view s) {
  // The views point into `s`, so the caller must keep that string alive while using them.
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < n) {
    const int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(s.data(), i, n, c);
    // U8_NEXT gives a negative value for malformed UTF-8; such bytes count as part of a word and
    // are kept.
    const bool space = c >= 0 && u_isUWhiteSpace(c);
    if (space && start != std::string_view::npos) {
      words.push_back(s.substr(start, static_cast<std::size_t>(at) - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = static_cast<std::size_t>(at);
    }
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

// Tesseract's pixel box (origin top-left) as fractions of the image with
// the origin at the bottom-left.
RawWordBox normalised(const PixelBox& b, double width, double height) {
  // On an image 1000 pixels high, a box from top 100 to bottom 150 gets y 0.85 and height 0.05.
  RawWordBox w;
  w.x = b.left / width;
  w.y = (height - b.bottom) / height;
  w.width = (b.right - b.left) / width;
  w.height = (b.bottom - b.top) / height;
  return w;
}

// Takes ownership of the array Tesseract allocated with new[]; null becomes an empty string.
std::string take_text(char* owned) {
  std::string s = owned ? owned : "";
  delete[] owned;
  return s;
}

// The lines Tesseract reads on `image`, with pixel boxes on that image.
std::expected<std::vector<Line>, SidecarError> read_lines(tesseract::TessBaseAPI& api, const ImageView& image,
                                                          int dpi) {
  api.SetImage(image.data, image.width, image.height, image.channels, image.stride);
  // Set after SetImage, as Tesseract requires.
  if (dpi > 0) api.SetSourceResolution(dpi);
  // Runs on every return path. The result iterator is declared later and so destroyed first,
  // before the results it points into are cleared.
  struct ClearAfter {
    tesseract::TessBaseAPI* api;
    ~ClearAfter() { api->Clear(); }  // drops the engine's copy of the page
  } clear{&api};
  if (api.Recognize(nullptr) != 0) {
    return std::unexpected(SidecarError::vision_failed("the text could not be recognised"));
  }

  // The iterator walks blocks, paragraphs, lines and words in Tesseract's
  // reading order, which follows the page's layout (columns, skew): the
  // lines are kept in that order, never sorted by position.
  std::vector<Line> lines;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it && !it->Empty(tesseract::RIL_WORD)) {
    float confidence = 0;
    do {
      // In a do-while loop `continue` goes to the condition, so the iterator still advances.
      if (it->Empty(tesseract::RIL_WORD)) continue;
      // The test for no lines guarantees that lines.back() exists below, even if the first word
      // kept is not at the start of its line.
      if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
        lines.push_back(Line{});
        // Every word of a line carries the line's confidence, brought from percent to a fraction:
        // 96 becomes 0.96.
        confidence = it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f;
      }
      const std::string word = take_text(it->GetUTF8Text(tesseract::RIL_WORD));
      PixelBox b;
      it->BoundingBox(tesseract::RIL_WORD, &b.left, &b.top, &b.right, &b.bottom);
      // When a word from the engine contains white space, each piece gets the whole word's box.
      for (const auto piece : split_words(word))
        lines.back().words.push_back(LineWord{std::string(piece), b, confidence});
    } while (it->Next(tesseract::RIL_WORD));
  }
  // Removed here so that no blank lines reach the joined text.
  std::erase_if(lines, [](const Line& l) { return l.words.empty(); });
  for (Line& line : lines) {
    // Joined before the text is built, so that the text and the word list agree.
    join_split_addresses(line.words);
    for (const LineWord& w : line.words) {
      if (!line.text.empty()) line.text += ' ';
      line.text += w.text;
    }
  }
  return lines;
}

}  // namespace

Recognizer::Recognizer() : api_(std::make_unique<tesseract::TessBaseAPI>()) { wipe_leptonica_pixels_on_release(); }
Recognizer::~Recognizer() {
  if (api_) api_->End();
}

std::expected<void, SidecarError> Recognizer::load() {
  if (loaded_) return {};
  if (api_->Init(nullptr, kModels, tesseract::OEM_LSTM_ONLY) != 0) {
    return std::unexpected(SidecarError{"Tesseract could not load its recognition languages"});
  }
  api_->SetVariable("debug_file", "/dev/null");
  api_->SetPageSegMode(tesseract::PSM_AUTO);
  // Set only after success, so a failed load is tried again on the next call.
  loaded_ = true;
  return {};
}

std::vector<std::string> Recognizer::supported_languages() {
  if (!load()) return kFallbackLanguages;
  std::vector<std::string> loaded;
  api_->GetLoadedLanguagesAsVector(&loaded);
  std::vector<std::string> ids;
  // The result follows the table's order, and one model can give several identifiers: "fra" yields
  // both fr-FR and fr-BE.
  for (const auto& row : kLanguages) {
    if (std::find(loaded.begin(), loaded.end(), row.model) != loaded.end()) ids.emplace_back(row.identifier);
  }
  return ids;
}

std::expected<Recognition, SidecarError> Recognizer::recognize(const ImageView& image, int dpi) {
  if (auto ok = load(); !ok) return std::unexpected(ok.error());
  // Keeps the straightened bitmap alive while the engine reads it, and its turn for mapping the
  // boxes back.
  std::optional<Straightened> straight;
  if (const auto skew = estimate_skew(image); skew && worth_straightening(*skew)) {
    straight.emplace(straighten(image, *skew));
  }
  auto lines = read_lines(*api_, straight ? straight->image.view() : image, dpi);
  if (!lines) return std::unexpected(lines.error());

  // Boxes are given on the image the caller passed, whatever was recognised.
  const double w = image.width;
  const double h = image.height;
  Recognition result;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    Line& l = (*lines)[i];
    if (i > 0) result.text += '\n';
    result.text += l.text;
    for (auto& word : l.words) {
      // The box is turned back first, because w and h are the size of the passed image and not of
      // the straightened copy.
      RawWordBox box = normalised(straight ? straight->turn.to_source(word.box) : word.box, w, h);
      box.text = std::move(word.text);
      box.confidence = word.confidence;
      result.words.push_back(std::move(box));
    }
  }
  return result;
}

}  // namespace quorvel_ocr
