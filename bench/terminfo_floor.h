// The bytes of a cell's glyph sent with the look a frame sets when it
// assumes nothing of the terminal: the attributes reset (sgr0) and the
// foreground and background colours set (setaf, setab), as the terminfo
// entry of `term` spells them. Apart from the figures' own source, since
// the terminfo header's macros clash with ordinary names.
#pragma once

namespace korv::bench {

double GlyphWithLookBytes(const char* term, int foreground, int background);

}  // namespace korv::bench
