// DejaVu Sans Mono through fontconfig, and the glyph of every CP437 byte.
#include "render/typeface.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <string_view>

#include "platform/host/cp437.h"

namespace korv::render {

namespace {

// Serves both as the name asked of fontconfig and as the exact spelling, case included, that the
// match must return.
constexpr const char* kFamily = "DejaVu Sans Mono";

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// The font fontconfig gives for the family, when it is that family (a
// substitute would have other widths and lack glyphs).
Pattern MatchFamily() {
  Pattern wanted(FcNameParse(reinterpret_cast<const FcChar8*>(kFamily)));
  if (!wanted) throw RenderError("fontconfig cannot read the font name");
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  Pattern found(FcFontMatch(nullptr, wanted.get(), &result));
  FcChar8* family = nullptr;
  // FcFontMatch answers with the nearest font it has, so a match alone proves nothing; the first
  // family name of the result is compared as well.
  if (!found || FcPatternGetString(found.get(), FC_FAMILY, 0, &family) != FcResultMatch ||
      std::string_view(reinterpret_cast<const char*>(family)) != kFamily)
    throw RenderError("the font DejaVu Sans Mono is not installed (Debian package fonts-dejavu-core)");
  return found;
}

}  // namespace

const Typeface& Typeface::Mono() {
  // Built on the first call; if the constructor throws, nothing is kept and the next call tries
  // again.
  static const Typeface typeface;
  return typeface;
}

Typeface::Typeface() {
  Pattern pattern = MatchFamily();
  face_ = cairo_ft_font_face_create_for_pattern(pattern.get());
  if (cairo_font_face_status(face_) != CAIRO_STATUS_SUCCESS) throw RenderError("cairo cannot use DejaVu Sans Mono");

  cairo_matrix_t size, identity;
  // Measured at size 1000 and divided by 1000 below, so an advance of 600 becomes 0.6 per unit of
  // font size.
  cairo_matrix_init_scale(&size, 1000, 1000);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinted metrics would be rounded to whole device units, and the fractions would be lost.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face_, &size, &identity, options);
  cairo_font_options_destroy(options);
  for (int b = 0; b < 256; ++b) {
    std::string text;
    AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    texts_[b] = text;
    // Null makes cairo allocate the array, which is freed in each round.
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // Anything but exactly one glyph leaves the entry at its initial 0, while the text is kept all
    // the same.
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1)
      glyphs_[b] = glyphs[0].index;
    cairo_glyph_free(glyphs);
  }
  // Needs the finished table; in a monospaced font the advance of M holds for the other characters
  // too.
  cairo_glyph_t m{glyphs_['M'], 0, 0};
  cairo_text_extents_t extents;
  cairo_scaled_font_glyph_extents(font, &m, 1, &extents);
  advance_ = extents.x_advance / 1000;
  // Cairo's y axis points down, so the top of M has a negative bearing: -730 gives 0.73.
  capHeight_ = -extents.y_bearing / 1000;
  cairo_font_extents_t font_extents;
  cairo_scaled_font_extents(font, &font_extents);
  ascent_ = font_extents.ascent / 1000;
  cairo_scaled_font_destroy(font);
}

}  // namespace korv::render

