// Wildcard matching with one step back to the last star: linear in the
// usual case, never exponential.
#include "cli/name_glob.h"

#include "cli/shown_text.h"
#include "store/text_rules.h"
#include "index/search_rules.h"

namespace korv::cli {

// `star` is the last star met and `resume` the text position where the part after it is being
// tried. For "*AB" on "AAB", the try at 0 fails on the second A, `resume` becomes 1, and "AB"
// matches from there.
bool GlobMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // Tested before the letters are compared, so a star in the pattern stays a wildcard even where
    // the text holds a star too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || UpperCaseLetter(pattern[p]) == UpperCaseLetter(text[t]))) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text is used up; anything but stars left over needs a character, so "A?" fails on "A".
  return p == pattern.size();
}

bool FileMatchesGlob(std::string_view pattern, const DiskFileEntry& file) {
  std::string name = FileNameCp437(file);
  if (GlobMatches(pattern, name)) return true;
  return ExtensionPart(file).empty() && GlobMatches(pattern, name + ".");
}

}  // namespace korv::cli
