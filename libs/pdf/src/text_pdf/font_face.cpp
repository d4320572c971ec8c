/*
 * Wraps a FreeType face parsed from memory and answers glyph and advance queries in unscaled font
 * units, which callers scale by size over units_per_em.
 */
#include "quorvel/pdf/font_face.hpp"

#include "embedded/quorvel_pdf.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>

namespace quorvel::pdf {

// The face belongs to the library, so it is released first. Either may still be null when parse
// stops halfway.
struct FontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {
std::string freetype_error_name(FT_Error error) {
  // FT_Error_String returns null when FreeType is built without its error texts.
  if (const char* name = FT_Error_String(error)) return name;
  return "FreeType error " + std::to_string(error);
}
}  // namespace

// FreeType reads from ttf_bytes without copying them, so the bytes must stay alive and unchanged
// as long as the returned FontFace.
std::expected<FontFace, std::string> FontFace::parse(std::string_view ttf_bytes) {
  auto impl = std::make_unique<Impl>();
  if (FT_Error e = FT_Init_FreeType(&impl->library)) return std::unexpected(freetype_error_name(e));
  if (FT_Error e = FT_New_Memory_Face(impl->library, reinterpret_cast<const FT_Byte*>(ttf_bytes.data()),
                                      static_cast<FT_Long>(ttf_bytes.size()), 0, &impl->face)) {
    impl->face = nullptr;
    return std::unexpected(freetype_error_name(e));
  }
  return FontFace(std::move(impl));
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs. A moved-from FontFace has no Impl and
// must not be queried.
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

unsigned FontFace::units_per_em() const noexcept { return impl_->face->units_per_EM; }

std::optional<std::uint32_t> FontFace::glyph(char32_t c) const noexcept {
  FT_UInt index = FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(c));
  // FreeType uses index 0 for a missing character.
  if (index == 0) return std::nullopt;
  return index;
}

std::optional<std::int32_t> FontFace::advance(std::uint32_t glyph) const noexcept {
  FT_Fixed value = 0;
  // With FT_LOAD_NO_SCALE the advance comes in font units, not in 16.16 pixels.
  if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &value) != 0) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

namespace builtin_fonts {
std::string_view regular() { return embedded::dejavu_sans_book; }
std::string_view bold() { return embedded::dejavu_sans_bold; }
}  // namespace builtin_fonts

}  // namespace quorvel::pdf
