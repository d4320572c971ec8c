/*
 * Judges whether a page's text layer matches what is drawn, by counting filled curves and by
 * comparing words. The curve count walks page objects and descends into forms. Both text checks
 * reduce each side to the same bare form of letters and digits before looking for one inside the
 * other. For a sampled check, the words chosen carry a font number, and that number lets the later
 * verdict count misses per font. Nothing is stored between calls, so the caller must pass the crop
 * texts back in the order of the samples.
 */
#include "layer_trust.hpp"

#include "quorvel/pdf/extract.hpp"

#include <quorvel/pdf/needles.hpp>
#include <quorvel/text/split.hpp>
#include <quorvel/text/unicode.hpp>
#include <quorvel/text/utf8.hpp>

#include <algorithm>

namespace quorvel::pdf::extract {
namespace {

// Letters and digits only, accents dropped, lower case.
std::string comparable(std::string_view text) { return normalize_alnum_lower(text::fold_ascii(text)); }

}  // namespace

std::size_t filled_curve_segments(const PageObjects& objects, unsigned depth) {
  if (depth > kMaxFormDepth || !objects.readable()) return 0;
  std::size_t curves = 0;
  const std::size_t n = objects.size();
  for (std::size_t i = 0; i < n; ++i) {
    const PageObject object = objects[i];
    switch (object.type()) {
      case PageObjectType::Path:
        if (object.is_filled()) curves += object.bezier_segments();
        break;
      case PageObjectType::Form:
        curves += filled_curve_segments(object.form_objects(), depth + 1);
        break;
      default:
        break;
    }
  }
  return curves;
}

// The layer is searched as one run without blanks, so a word that the layer splits in two is still
// found.
bool layer_disagrees(std::string_view layer_text, std::string_view recognised_text) {
  const std::string layer = comparable(layer_text);
  std::size_t compared = 0, absent = 0;
  for (const std::string_view word : text::split_white_space(recognised_text)) {
    const std::string w = comparable(word);
    if (text::char_count(w) < kCompareWordLength) continue;
    ++compared;
    if (layer.find(w) == std::string::npos) ++absent;
  }
  // Integer form of absent / compared > 0.6: with 5 compared, 3 absent gives 30 > 30, which is
  // false, and 4 absent gives true.
  return compared >= kMinComparedWords && absent * 10 > compared * 6;
}

std::vector<SampleWord> sample_words(std::span<const ocr::OcrWord> layer_words, std::span<const std::string> fonts) {
  // Candidates grouped by font, fonts in order of first use.
  std::vector<std::string> font_order;
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < layer_words.size(); ++i) {
    if (text::char_count(comparable(layer_words[i].text)) < kCompareWordLength) continue;
    const std::string font = i < fonts.size() ? fonts[i] : std::string();
    const auto at = std::find(font_order.begin(), font_order.end(), font);
    // For a new font this equals the size of both lists, which is the index the two pushes below
    // create. The lists must grow together.
    const auto g = static_cast<std::size_t>(at - font_order.begin());
    if (at == font_order.end()) {
      font_order.push_back(font);
      groups.emplace_back();
    }
    groups[g].push_back(i);
  }
  // Each font's share, the first fonts taking what the small ones leave.
  std::vector<std::size_t> share(groups.size(), 0);
  // Each round gives one more word to every font that has some left, until the budget is spent or
  // a round adds nothing. Fonts with 20, 3 and 1 words get 12, 3 and 1.
  for (std::size_t left = kSampleWords, round_added = 1; left > 0 && round_added > 0;) {
    round_added = 0;
    for (std::size_t g = 0; g < groups.size() && left > 0; ++g) {
      if (share[g] < groups[g].size()) {
        ++share[g];
        --left;
        ++round_added;
      }
    }
  }
  std::vector<SampleWord> out;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t k = 0; k < share[g]; ++k) {
      // Spreads the picks: 10 words with a share of 4 give positions 0, 2, 5 and 7. A share never
      // exceeds its group, so no word is picked twice.
      const ocr::OcrWord& w = layer_words[groups[g][k * groups[g].size() / share[g]]];
      out.push_back({w.bbox, w.text, g});
    }
  }
  return out;
}

bool sample_disagrees(std::span<const SampleWord> samples, std::span<const std::string> region_texts) {
  std::size_t fonts = 0;
  for (const SampleWord& s : samples) fonts = std::max(fonts, s.font + 1);
  std::vector<std::size_t> read(fonts, 0), missed(fonts, 0);
  std::size_t all_read = 0, all_missed = 0;
  for (std::size_t i = 0; i < samples.size() && i < region_texts.size(); ++i) {
    const std::string seen = comparable(region_texts[i]);
    // An empty reading is no evidence either way, so it counts neither as read nor as missed.
    if (seen.empty()) continue;
    const bool found = seen.find(comparable(samples[i].text)) != std::string::npos;
    ++read[samples[i].font];
    ++all_read;
    if (!found) {
      ++missed[samples[i].font];
      ++all_missed;
    }
  }
  if (all_read >= kMinComparedWords && all_missed * 10 > all_read * 6) return true;
  // One bad font can hide in the total: 2 misses in 14 readings pass above, but 2 misses in that
  // font's 2 readings give 20 > 12.
  for (std::size_t f = 0; f < fonts; ++f)
    if (read[f] >= 2 && missed[f] * 10 > read[f] * 6) return true;
  return false;
}

}  // namespace quorvel::pdf::extract
