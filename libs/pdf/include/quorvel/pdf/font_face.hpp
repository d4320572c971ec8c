// A parsed TrueType face for measuring text: units per em, the glyph of a
// character and a glyph's horizontal advance in font units. Layout measures
// with these integer advances, never with the PDF writer, so that positions
// are known before anything is drawn.
//
//   auto face = FontFace::parse(builtin_fonts::regular());
//   if (!face) return std::unexpected("Failed to parse regular font: " + face.error());
//   float w = measure_text_width("Glucose", *face, 9.0f);
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::pdf {

class FontFace {
 public:
  // The bytes must outlive the face (the built-in fonts are static data).
  // The error is the font reader's name for the failure.
  static std::expected<FontFace, std::string> parse(std::string_view ttf_bytes);

  FontFace(FontFace&&) noexcept;
  FontFace& operator=(FontFace&&) noexcept;
  ~FontFace();

  [[nodiscard]] unsigned units_per_em() const noexcept;
  [[nodiscard]] std::optional<std::uint32_t> glyph(char32_t c) const noexcept;
  [[nodiscard]] std::optional<std::int32_t> advance(std::uint32_t glyph) const noexcept;
  [[nodiscard]] bool has_glyph(char32_t c) const noexcept { return glyph(c).has_value(); }

  struct Impl;

 private:
  explicit FontFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// DejaVu Sans Book and Bold, compiled into the program.
namespace builtin_fonts {
std::string_view regular();
std::string_view bold();
}  // namespace builtin_fonts

}  // namespace quorvel::pdf
