// The glyph-and-look floor from the terminal's own terminfo entry.
#include "bench/terminfo_floor.h"

#include <curses.h>
#include <term.h>

#include <string>

namespace korv::bench {

double GlyphWithLookBytes(const char* term, int foreground, int background) {
  int error = 0;
  // With a non-null error pointer setupterm returns on failure instead of printing and exiting;
  // the result is then 1, the glyph alone.
  if (setupterm(const_cast<char*>(term), -1, &error) != OK) return 1;
  auto capability = [](const char* name) {
    const char* text = tigetstr(const_cast<char*>(name));
    // tigetstr gives null for an absent capability and -1 for a name that is no string; both
    // become empty and add no bytes.
    return text && text != reinterpret_cast<const char*>(-1) ? std::string(text) : std::string();
  };
  const std::string sgr0 = capability("sgr0"), setaf = capability("setaf"), setab = capability("setab");
  std::size_t bytes = 1 + sgr0.size();
  if (!setaf.empty()) bytes += std::string(tiparm(setaf.c_str(), foreground)).size();
  if (!setab.empty()) bytes += std::string(tiparm(setab.c_str(), background)).size();
  return static_cast<double>(bytes);
}

}  // namespace korv::bench
