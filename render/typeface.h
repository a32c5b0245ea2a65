// The typeface of the pages: DejaVu Sans Mono found through fontconfig,
// which has a glyph for every character of code page 437 (box drawing and
// shading included), and the glyph of each CP437 byte.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;

namespace korv::render {

// A page that cannot be made: no font, a drawing surface that fails.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Typeface {
 public:
  // The one typeface, looked up on first use; RenderError when fontconfig
  // finds no DejaVu Sans Mono.
  static const Typeface& Mono();

  cairo_font_face_t* face() const { return face_; }
  unsigned long Glyph(std::uint8_t byte) const { return glyphs_[byte]; }
  // The glyph of a CP437 byte as UTF-8 (for the text layer of a PDF).
  const std::string& Text(std::uint8_t byte) const { return texts_[byte]; }
  // Per unit of font size: the advance of a character, the height of a
  // capital letter, and the font's ascent (the most any glyph, an accented
  // capital or a bracket, reaches above the baseline).
  double advance() const { return advance_; }
  double capHeight() const { return capHeight_; }
  double ascent() const { return ascent_; }

  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

 private:
  Typeface();
  cairo_font_face_t* face_ = nullptr;
  std::array<unsigned long, 256> glyphs_{};
  std::array<std::string, 256> texts_{};
  double advance_ = 0.6;
  double capHeight_ = 0.73;
  double ascent_ = 0.93;
};

}  // namespace korv::render
