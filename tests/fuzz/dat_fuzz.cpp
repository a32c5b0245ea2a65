// Fuzz harness: a DAT file of any bytes is read (libxml2, no network, no
// entities) without a crash and within its limits: each set has a name and
// roms, each rom a name and a checksum of its length, every value within
// the longest taken, a file that cannot be read is one line and no sets.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cli/dat_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korv::cli;
  static const std::string path = "/tmp/korv-dat-fuzz-" + std::to_string(getpid()) + ".dat";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
  DatFile dat = ReadDatFile(path);
  if (dat.unreadable && (dat.problems.size() != 1 || !dat.games.empty())) std::abort();
  if (dat.problems.size() > 21) std::abort();
  for (const DatGame& game : dat.games) {
    if (game.name.empty() || game.name.size() > kLongestDatValue || game.roms.empty()) std::abort();
    for (const DatRom& rom : game.roms) {
      if (rom.name.empty() || rom.name.size() > kLongestDatValue) std::abort();
      if (rom.crc32.empty() && rom.md5.empty() && rom.sha1.empty()) std::abort();
      if ((!rom.crc32.empty() && rom.crc32.size() != 8) || (!rom.md5.empty() && rom.md5.size() != 32) ||
          (!rom.sha1.empty() && rom.sha1.size() != 40))
        std::abort();
    }
  }
  unlink(path.c_str());
  return 0;
}
