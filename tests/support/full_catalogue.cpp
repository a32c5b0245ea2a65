// The full catalogue's disks, from a fixed sequence of numbers.
#include "tests/support/full_catalogue.h"

#include <string>
#include <vector>

namespace korv::test {

namespace {

// A fixed sequence of numbers (a linear congruential generator).
class Sequence {
 public:
  // Gives 0 to below - 1; below must not be 0. The shift drops the low bits, which repeat after
  // short periods in a generator that wraps at a power of two.
  unsigned Next(unsigned below) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((state_ >> 33) % below);
  }
  template <typename T>
  const T& Pick(const std::vector<T>& from) { return from[Next(static_cast<unsigned>(from.size()))]; }

 private:
  // The fixed start is what makes the catalogue the same on each run.
  unsigned long long state_ = 1987;
};

const std::vector<std::string> kSyllables = {"WS", "TUR", "BO", "LOT", "DB", "PAC", "MAN", "ED", "IT", "KER",
                                             "MIT", "PRO", "COMM", "ZIP", "ARC", "SET", "UP", "GAME", "CAL", "C"};
// Repeated entries weight the draw: EXE comes 3 times in 20, COM and TXT twice. The empty one
// stands for a file without extension.
const std::vector<std::string> kExtensions = {"COM", "EXE", "TXT", "DOC", "BAS", "PAS", "C",   "H",   "ZIP",
                                              "ARC", "DAT", "SYS", "BAT", "WK1", "DBF", "COM", "EXE", "",
                                              "TXT", "EXE"};
const std::vector<std::string> kWords = {"letter", "Bob",    "tax",   "1988",  "invoice", "game",     "backup",
                                         "editor", "driver", "notes", "caf\x82", "r\x82sum\x82", "Z\x81rich",
                                         "print",  "menu",   "old",   "copy",  "source",  "budget",   "club"};

// Stops at the first word that does not fit, even if a shorter one would; that word has still been
// drawn and moves the sequence on.
std::string Words(Sequence& s, int count, std::size_t width) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string word = s.Pick(kWords);
    if (text.size() + word.size() + (text.empty() ? 0 : 1) > width) break;
    text += (text.empty() ? "" : " ") + word;
  }
  return text;
}

}  // namespace

std::optional<CatalogueData> FullCatalogue(int disks, int records) {
  // Each disk takes three records before its files.
  const int files = records - 3 * disks;
  if (disks < 1 || disks > 999 || files < 0 || files > 117 * disks) return std::nullopt;
  // All draws share this one sequence, so adding, dropping or reordering one changes everything
  // generated after it.
  Sequence s;
  CatalogueData data;
  data.settings.recordCapacity = records;
  for (int d = 1; d <= disks; ++d) {
    // The first disks take the remainder. By default 29770 files over 999 disks give 30 to each of
    // the first 799 and 29 to the other 200.
    int count = files / disks + (d <= files % disks ? 1 : 0);
    DiskSpec disk;
    disk.number = d;
    disk.volume = "DISK " + std::to_string(d) + " " + Words(s, 2, 20 - 5 - std::to_string(d).size());
    disk.freeBytes = std::to_string(s.Next(362496));
    disk.comment = s.Next(3) == 0 ? std::string() : Words(s, 10, 64);
    for (int f = 0; f < count; ++f) {
      DiskFile file;
      // Cut to eight characters, so long syllables push the number out: COMM, GAME and 12 make
      // COMMGAME.
      file.name = (s.Pick(kSyllables) + s.Pick(kSyllables) + std::to_string(f)).substr(0, 8);
      file.extension = s.Pick(kExtensions);
      if (s.Next(5) < 3) file.description = Words(s, 3, 17);
      disk.files.push_back(file);
    }
    data.AddDisk(disk);
  }
  return data;
}

}  // namespace korv::test
