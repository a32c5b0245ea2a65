// FAT floppy images made at test time with GNU mtools (mformat, mcopy,
// mattrib, mmd, mlabel): labels, hidden and system files, subdirectories,
// long names, many files, a full disk. Every step runs mtools from an
// argument vector; a failing step throws std::runtime_error with mtools'
// messages, so a broken fixture fails the test that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korv::test {

// A directory of its own under the system's temporary directory, removed
// with everything in it when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A local date and time as FAT stores it (two-second steps).
struct FatTime {
  int year = 1987, month = 3, day = 17;
  int hour = 12, minute = 0;
};

enum class FatFormat { k360K, k720K, k1200K, k1440K, k2880K };

struct FatFile {
  FatFile(std::string name, std::string content = {}, FatTime time = {})
      : name(std::move(name)), content(std::move(content)), time(time) {}
  FatFile& Hidden() { hidden = true; return *this; }
  FatFile& System() { system = true; return *this; }
  FatFile& ReadOnly() { readOnly = true; return *this; }

  // The name on the image, relative to its root: "COMMAND.COM",
  // "SUBDIR/README.TXT", or a long name ("A long name.txt"), for which
  // mtools makes the VFAT entries and the short alias. Lower-case 8.3 names
  // are stored with VFAT case bits, as Windows does.
  std::string name;
  std::string content;
  FatTime time;
  bool hidden = false;
  bool system = false;
  bool readOnly = false;
};

class FatImage {
 public:
  // Formats a new image at `path` (replacing a file there). With a label the
  // volume has that label (up to 11 characters); without one, mdir reports
  // "has no label".
  FatImage(std::string path, FatFormat format = FatFormat::k1440K,
           std::optional<std::string> label = std::nullopt);

  const std::string& path() const { return path_; }

  // Copies files onto the image, all in one mcopy run per directory.
  FatImage& Add(const FatFile& file);
  FatImage& Add(const std::vector<FatFile>& files);
  // `count` files named PREFIX0001.EXT upward (prefix up to 4 characters),
  // each holding its own name, all with the default time.
  FatImage& AddNumbered(int count, const std::string& prefix = "FILE", const std::string& extension = "DAT");
  // A subdirectory (parents must exist), with the given time.
  FatImage& MakeDirectory(const std::string& name, FatTime time = {});
  // mattrib flags such as "+h", "+s", "-h", "+r" for an existing entry.
  FatImage& SetAttributes(const std::string& name, const std::string& flags);
  // Sets the volume label, or removes it when `label` is empty.
  FatImage& SetLabel(const std::string& label);
  // Fills the free space with one file (FILLER.BIN by default), leaving
  // `leaveFree` bytes (rounded down to whole clusters by FAT) free.
  FatImage& Fill(const std::string& name = "FILLER.BIN", std::uint64_t leaveFree = 0);

  // The free bytes as mdir reports them.
  std::uint64_t FreeBytes() const;
  // mdir's raw output for the root (or `dir`), for diagnosing a fixture.
  std::string Mdir(const std::string& dir = "", bool all = false) const;

 private:
  std::string path_;
};

// Runs one mtools program (argv[0]) with the pinned environment of the
// fixtures; throws std::runtime_error naming the command when it fails.
std::string RunMtools(const std::vector<std::string>& argv);

// Writes `bytes` to `path` (for files that are not FAT images, and the like).
void WriteHostFile(const std::string& path, const std::string& bytes);
// Sets the modification time of a host file or directory (local time).
void SetHostTime(const std::string& path, FatTime time);

}  // namespace korv::test
