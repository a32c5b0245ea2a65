// The FAT reader: the boot sector's geometry checked against the image, the
// FAT read as 12 or 16 bits, folders walked without recursion, each chain
// followed with a mark per cluster so that no loop or shared cluster is
// read twice; and the folder drive's walk on the host.
#include "platform/drives/floppy_contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <thread>

#include "platform/drives/short_names.h"
#include "platform/host/dos_error.h"
#include "platform/host/signal_free_thread.h"

namespace korv {

namespace {

std::uint32_t Le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

std::uint32_t Le32(std::string_view b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

bool PowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string TrimBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// A name as a line of text shows it: CP437 bytes, those below 32 as \xNN.
std::string Printable(const std::string& path, const std::string& name, const std::string& ext) {
  std::string full = path.empty() ? "" : path + "/";
  full += name;
  if (!ext.empty()) full += "." + ext;
  std::string out;
  static const char digits[] = "0123456789ABCDEF";
  for (char c : full) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      out += "\\x";
      out += digits[u >> 4];
      out += digits[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

struct Geometry {
  std::uint32_t bytesPerSector = 0;
  std::uint32_t sectorsPerCluster = 0;
  std::uint64_t fatStart = 0;      // bytes
  std::uint64_t fatBytes = 0;      // of one FAT
  std::uint64_t rootStart = 0;     // bytes
  std::uint32_t rootEntries = 0;
  std::uint64_t dataStart = 0;     // bytes
  std::uint32_t clusters = 0;      // data clusters, numbered 2..clusters+1
  bool fat16 = false;
  std::uint64_t clusterBytes() const { return std::uint64_t{bytesPerSector} * sectorsPerCluster; }
};

// The geometry of the boot sector's parameter block, or a reason.
std::optional<Geometry> ReadGeometry(std::string_view image, std::string& why) {
  if (image.size() < 512) {
    why = "the image is shorter than a boot sector";
    return std::nullopt;
  }
  Geometry g;
  g.bytesPerSector = Le16(image, 11);
  g.sectorsPerCluster = static_cast<std::uint8_t>(image[13]);
  std::uint32_t reserved = Le16(image, 14);
  std::uint32_t fats = static_cast<std::uint8_t>(image[16]);
  g.rootEntries = Le16(image, 17);
  std::uint64_t totalSectors = Le16(image, 19);
  if (totalSectors == 0) totalSectors = Le32(image, 32);
  std::uint32_t fatSectors = Le16(image, 22);
  if (g.bytesPerSector < 128 || g.bytesPerSector > 4096 || !PowerOfTwo(g.bytesPerSector) ||
      !PowerOfTwo(g.sectorsPerCluster) || reserved == 0 || fats == 0 || fats > 4 || fatSectors == 0 ||
      totalSectors == 0) {
    why = fatSectors == 0 && Le16(image, 11) == 512 ? "the image is FAT32 or has no FAT, which floppies do not"
                                                     : "the boot sector holds no FAT floppy's parameters";
    return std::nullopt;
  }
  std::uint64_t bps = g.bytesPerSector;
  g.fatStart = reserved * bps;
  g.fatBytes = fatSectors * bps;
  g.rootStart = g.fatStart + fats * g.fatBytes;
  std::uint64_t rootBytes = (std::uint64_t{g.rootEntries} * 32 + bps - 1) / bps * bps;
  g.dataStart = g.rootStart + rootBytes;
  std::uint64_t dataSector = g.dataStart / bps;
  if (dataSector >= totalSectors || g.fatStart + g.fatBytes > image.size()) {
    why = "the boot sector's layout does not fit the image";
    return std::nullopt;
  }
  std::uint64_t clusters = (totalSectors - dataSector) / g.sectorsPerCluster;
  if (clusters >= 65525) {
    why = "the image is FAT32, which floppies are not";
    return std::nullopt;
  }
  g.clusters = static_cast<std::uint32_t>(clusters);
  g.fat16 = clusters >= 4085;
  // The FAT must have an entry for each cluster.
  std::uint64_t entriesHeld = g.fat16 ? g.fatBytes / 2 : g.fatBytes * 2 / 3;
  if (entriesHeld < clusters + 2) g.clusters = static_cast<std::uint32_t>(entriesHeld > 2 ? entriesHeld - 2 : 0);
  return g;
}

class FatReader {
 public:
  FatReader(std::string_view image, const Geometry& g, FloppyContents& out)
      : image_(image), g_(g), out_(out), owner_(g.clusters + 2, 0), seen_(g.clusters + 2, 0) {}

  void Run();

 private:
  // The next cluster of the chain, or 0 at its end; kBad for a value that
  // points nowhere (a free or bad cluster, one past the disk).
  static constexpr std::uint32_t kBad = 0xFFFFFFFF;
  std::uint32_t Next(std::uint32_t cluster) const;
  // The clusters of the chain from `first`, stopping at a loop, a bad link
  // or `limit` clusters; `problem` says why it stopped early.
  std::vector<std::uint32_t> Chain(std::uint32_t first, std::uint64_t limit, std::string& problem);
  std::string_view ClusterBytes(std::uint32_t cluster) const;
  // Marks the chain's clusters as `owner`'s; true when one was claimed already.
  bool Claim(const std::vector<std::uint32_t>& chain, std::uint32_t owner);
  void ReadFile(FloppyFile& file, std::uint32_t first, const std::string& shown);

  struct Folder {
    std::string path;
    int depth = 0;
    std::uint32_t firstCluster = 0;  // 0: the root region
  };
  // The directory entries of a folder, as bytes.
  std::optional<std::string> FolderBytes(const Folder& folder, std::string& problem);

  std::string_view image_;
  const Geometry& g_;
  FloppyContents& out_;
  std::vector<std::uint32_t> owner_;  // the id of the file or folder that claimed each cluster
  std::vector<std::uint32_t> seen_;   // the chain being followed now, by its id
  std::uint32_t nextId_ = 1;
  std::uint32_t nextOwner_ = 1;
};

std::uint32_t FatReader::Next(std::uint32_t cluster) const {
  std::uint64_t at = g_.fatStart + (g_.fat16 ? std::uint64_t{cluster} * 2 : std::uint64_t{cluster} * 3 / 2);
  if (at + 2 > image_.size()) return kBad;
  std::uint32_t v = Le16(image_, at);
  if (!g_.fat16) v = (cluster & 1) ? v >> 4 : v & 0xFFF;
  std::uint32_t endMark = g_.fat16 ? 0xFFF8 : 0xFF8;
  if (v >= endMark) return 0;
  if (v < 2 || v >= g_.clusters + 2) return kBad;
  return v;
}

std::vector<std::uint32_t> FatReader::Chain(std::uint32_t first, std::uint64_t limit, std::string& problem) {
  std::vector<std::uint32_t> chain;
  std::uint32_t id = nextId_++;
  if (first < 2 || first >= g_.clusters + 2) {
    problem = "its first cluster is outside the disk";
    return chain;
  }
  for (std::uint32_t c = first; c != 0;) {
    if (seen_[c] == id) {
      problem = "its FAT chain loops";
      return chain;
    }
    seen_[c] = id;
    chain.push_back(c);
    if (chain.size() >= limit) return chain;
    std::uint32_t next = Next(c);
    if (next == kBad) {
      problem = "its FAT chain leads to a free, bad or missing cluster";
      return chain;
    }
    c = next;
  }
  return chain;
}

std::string_view FatReader::ClusterBytes(std::uint32_t cluster) const {
  std::uint64_t at = g_.dataStart + std::uint64_t{cluster - 2} * g_.clusterBytes();
  if (at >= image_.size()) return {};
  return image_.substr(at, std::min<std::uint64_t>(g_.clusterBytes(), image_.size() - at));
}

bool FatReader::Claim(const std::vector<std::uint32_t>& chain, std::uint32_t owner) {
  bool shared = false;
  for (std::uint32_t c : chain) {
    if (owner_[c] != 0 && owner_[c] != owner) shared = true;
    else owner_[c] = owner;
  }
  return shared;
}

void FatReader::ReadFile(FloppyFile& file, std::uint32_t first, const std::string& shown) {
  if (file.size == 0) {
    file.checksums = ChecksumsOfBytes("");
    return;
  }
  if (g_.clusterBytes() == 0) return;
  std::uint64_t needed = (file.size + g_.clusterBytes() - 1) / g_.clusterBytes();
  std::string problem;
  std::vector<std::uint32_t> chain = Chain(first, needed, problem);
  if (chain.size() < needed) {
    out_.problems.push_back(shown + ": " + (problem.empty() ? "its FAT chain is shorter than its size" : problem));
    return;
  }
  if (Claim(chain, nextOwner_++)) out_.problems.push_back(shown + ": it shares clusters with another file (cross-linked)");
  ChecksumsOf sums;
  std::uint64_t left = file.size;
  for (std::uint32_t c : chain) {
    std::string_view bytes = ClusterBytes(c);
    if (bytes.size() < std::min<std::uint64_t>(left, g_.clusterBytes())) {
      out_.problems.push_back(shown + ": the image ends inside it");
      return;
    }
    bytes = bytes.substr(0, std::min<std::uint64_t>(left, bytes.size()));
    sums.Add(bytes);
    left -= bytes.size();
  }
  file.checksums = sums.Finish();
}

std::optional<std::string> FatReader::FolderBytes(const Folder& folder, std::string& problem) {
  if (folder.firstCluster == 0) {
    std::uint64_t bytes = std::uint64_t{g_.rootEntries} * 32;
    if (g_.rootStart >= image_.size()) {
      problem = "the image ends before the root folder";
      return std::nullopt;
    }
    return std::string(image_.substr(g_.rootStart, std::min<std::uint64_t>(bytes, image_.size() - g_.rootStart)));
  }
  std::vector<std::uint32_t> chain = Chain(folder.firstCluster, g_.clusters, problem);
  if (chain.empty()) return std::nullopt;
  std::uint32_t owner = nextOwner_++;
  for (std::uint32_t c : chain) {
    // A folder whose clusters another folder holds contains itself (or is
    // a parent's): it is not entered again.
    if (owner_[c] != 0) {
      problem = "it holds itself or one of its parents";
      return std::nullopt;
    }
  }
  Claim(chain, owner);
  std::string bytes;
  for (std::uint32_t c : chain) bytes += ClusterBytes(c);
  return bytes;
}

void FatReader::Run() {
  std::vector<Folder> stack{{"", 0, 0}};
  while (!stack.empty()) {
    Folder folder = stack.back();
    stack.pop_back();
    std::string problem;
    std::optional<std::string> bytes = FolderBytes(folder, problem);
    if (!bytes) {
      out_.problems.push_back((folder.path.empty() ? std::string("the root folder") : Printable("", folder.path, "")) +
                              ": " + problem);
      continue;
    }
    if (!problem.empty()) out_.problems.push_back(Printable("", folder.path, "") + ": " + problem);
    std::vector<Folder> inner;
    for (std::size_t at = 0; at + 32 <= bytes->size(); at += 32) {
      std::string_view e = std::string_view(*bytes).substr(at, 32);
      auto first = static_cast<unsigned char>(e[0]);
      if (first == 0x00) break;
      if (first == 0xE5) continue;
      int attributes = static_cast<unsigned char>(e[11]);
      if ((attributes & 0x0F) == 0x0F) continue;  // a long name's piece
      if (attributes & 0x08) continue;            // the volume label
      std::string name = TrimBlanks(e.substr(0, 8));
      std::string ext = TrimBlanks(e.substr(8, 3));
      if (!name.empty() && static_cast<unsigned char>(name[0]) == 0x05) name[0] = static_cast<char>(0xE5);
      if (name == "." || name == "..") continue;
      FloppyFile file;
      file.path = folder.path;
      file.name = name;
      file.extension = ext;
      file.attributes = attributes;
      file.isDirectory = (attributes & 0x10) != 0;
      std::uint32_t time = Le16(e, 22), date = Le16(e, 24);
      file.year = 1980 + static_cast<int>(date >> 9);
      file.month = static_cast<int>((date >> 5) & 15);
      file.day = static_cast<int>(date & 31);
      file.hour = static_cast<int>(time >> 11);
      file.minute = static_cast<int>((time >> 5) & 63);
      file.second = static_cast<int>((time & 31) * 2);
      std::uint32_t cluster = Le16(e, 26);
      std::string shown = Printable(folder.path, name, ext);
      if (file.isDirectory) {
        std::string inside = folder.path.empty() ? name : folder.path + "/" + name;
        if (ext.size()) inside += "." + ext;
        if (folder.depth + 1 > kDeepestFolder) {
          if (out_.problems.empty() || out_.problems.back().find("deeper than") == std::string::npos)
            out_.problems.push_back(shown + ": folders deeper than " + std::to_string(kDeepestFolder) +
                                    " levels are not read");
        } else if (cluster == 0) {
          out_.problems.push_back(shown + ": it points at the root folder");
        } else {
          inner.push_back({inside, folder.depth + 1, cluster});
        }
      } else {
        file.size = Le32(e, 28);
        ReadFile(file, cluster, shown);
      }
      out_.files.push_back(std::move(file));
    }
    // Depth first, in listing order: the folder's own files are listed
    // before its folders' contents.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(*it);
  }
}

std::string ReasonOfErrno(int e) { return std::strerror(e); }

}  // namespace

SourceFile SourceFileAt(const std::string& path) {
  SourceFile source;
  source.path = path;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    source.size = static_cast<std::int64_t>(st.st_size);
    source.mtime = static_cast<std::int64_t>(st.st_mtime);
  }
  return source;
}

FloppyContents ReadFatImage(std::string_view image) {
  FloppyContents out;
  std::string why;
  std::optional<Geometry> g = ReadGeometry(image, why);
  if (!g) {
    out.problems.push_back("files not read: " + why);
    return out;
  }
  FatReader reader(image, *g, out);
  reader.Run();
  out.filesRead = true;
  return out;
}

FloppyContents ReadRawImage(std::string_view image, ImageSumsOn sums) {
  if (sums == ImageSumsOn::CallingThread) {
    FloppyContents out = ReadFatImage(image);
    out.imageSize = image.size();
    out.image = ChecksumsOfBytes(image, true);
    return out;
  }
  std::optional<Checksums> imageSums;
  std::exception_ptr failed;
  std::thread beside([&] {
    try {
      imageSums = ChecksumsOfBytesOnTwoThreads(image, true);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  FloppyContents out;
  try {
    out = ReadFatImage(image);
  } catch (...) {
    beside.join();
    throw;
  }
  beside.join();
  if (failed) std::rethrow_exception(failed);
  out.imageSize = image.size();
  out.image = std::move(imageSums);
  return out;
}

FloppyContents ReadFolderFiles(const std::string& directory) {
  FloppyContents out;
  struct Level {
    std::string host;
    std::string path;
    int depth;
  };
  std::vector<Level> stack{{directory, "", 0}};
  bool first = true;
  std::vector<char> block(256 * 1024);
  while (!stack.empty()) {
    Level level = stack.back();
    stack.pop_back();
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(level.host.c_str()), closedir);
    if (!dir) {
      if (first) {
        out.problems.push_back("files not read: " + directory + ": " + ReasonOfErrno(errno));
        return out;
      }
      out.problems.push_back(level.path + ": " + ReasonOfErrno(errno));
      continue;
    }
    first = false;
    // The entries as the folder drive shows them (host_drives.cpp): dot
    // files are the host's hidden ones and not on the floppy; links are
    // followed, each entry under the 8.3 name the drive gives it, so that
    // the files tie to the records the listing made.
    struct Entry {
      std::string host;
      struct stat st;
      bool link;
    };
    std::vector<std::string> names;
    std::vector<Entry> entries;
    while (dirent* d = readdir(dir.get())) {
      std::string n = d->d_name;
      if (n.empty() || n[0] == '.') continue;
      names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> kept;
    for (const std::string& n : names) {
      Entry e{level.host + "/" + n, {}, false};
      struct stat own {};
      if (stat(e.host.c_str(), &e.st) != 0 || (!S_ISREG(e.st.st_mode) && !S_ISDIR(e.st.st_mode))) continue;
      e.link = lstat(e.host.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
      entries.push_back(std::move(e));
      kept.push_back(n);
    }
    const std::vector<ShortName> shortNames = ShortNamesFor(kept);
    std::vector<Level> inner;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const std::string& host = entries[k].host;
      const struct stat& st = entries[k].st;
      FloppyFile file;
      file.path = level.path;
      file.name = shortNames[k].name;
      file.extension = shortNames[k].extension;
      const std::string n = file.extension.empty() ? file.name : file.name + "." + file.extension;
      file.isDirectory = S_ISDIR(st.st_mode);
      file.attributes = file.isDirectory ? 0x10 : 0x20;
      std::tm local{};
      localtime_r(&st.st_mtime, &local);
      file.year = local.tm_year + 1900;
      file.month = local.tm_mon + 1;
      file.day = local.tm_mday;
      file.hour = local.tm_hour;
      file.minute = local.tm_min;
      file.second = local.tm_sec;
      if (file.isDirectory) {
        // A link to a folder is listed, not entered: links could make a
        // folder hold itself many times over.
        if (level.depth + 1 <= kDeepestFolder && !entries[k].link)
          inner.push_back({host, level.path.empty() ? n : level.path + "/" + n, level.depth + 1});
      } else {
        file.size = static_cast<std::uint64_t>(st.st_size);
        int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
          ChecksumsOf sums;
          bool ok = true;
          for (;;) {
            ssize_t got = read(fd, block.data(), block.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ok = false;
            if (got <= 0) break;
            sums.Add(std::string_view(block.data(), static_cast<std::size_t>(got)));
          }
          close(fd);
          if (ok) file.checksums = sums.Finish();
        }
        if (!file.checksums) out.problems.push_back(Printable(level.path, file.name, file.extension) + ": cannot be read");
      }
      out.files.push_back(std::move(file));
    }
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(*it);
  }
  out.filesRead = true;
  return out;
}

namespace {

// The bytes of the image mtools reads for a drive (its raw view), with its
// files and checksums.
FloppyContents ReadImageFile(const std::string& path, const std::string& what, std::string* buffer,
                             ImageSumsOn sums) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw DosError(kPathNotFound, what + ": " + ReasonOfErrno(errno));
  std::string own;
  std::string& image = buffer ? *buffer : own;
  // A file is read in as few calls as its size allows, into room made once
  // (a device, whose size says nothing, in pieces); a file that grows while
  // it is read is read on to its end.
  struct stat st {};
  std::size_t room = 256 * 1024;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    room = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) + 1,
                                                            kLargestFloppyImage + 1));
  std::size_t size = 0;
  image.resize(room);
  for (;;) {
    if (size == image.size()) {
      if (size > kLargestFloppyImage) break;
      image.resize(std::min<std::size_t>(2 * size, kLargestFloppyImage + 1));
    }
    ssize_t got = read(fd, image.data() + size, image.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int e = errno;
      close(fd);
      throw DosError(kDriveNotReady, what + ": " + ReasonOfErrno(e));
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  close(fd);
  if (size > kLargestFloppyImage) {
    FloppyContents out;
    out.problems.push_back("files not read: the image is larger than " + std::to_string(kLargestFloppyImage >> 20) +
                           " MB, which no floppy is");
    return out;
  }
  return ReadRawImage(std::string_view(image.data(), size), sums);
}

// What tells one image file from another under the same name: its device,
// inode, size and time of change; empty for what is not a regular file.
std::string ImageFileStamp(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

}  // namespace

FloppyContents ReadDriveContents(const DriveTarget& target, const std::string& what, std::string* buffer,
                                 ImageSumsOn sums) {
  if (target.kind == DriveKind::Directory) return ReadFolderFiles(target.path);
  if (target.kind == DriveKind::MtoolsDrive || !target.images) {
    FloppyContents out;
    out.problems.push_back("files not read: drive " + std::string(1, target.letter) +
                           ": is mtools' own drive, whose sectors are not read here");
    return out;
  }
  ImageView view = target.images->View(target.path, what);
  return ReadImageFile(view.mtoolsPath, what, buffer, sums);
}

struct DriveContentsReading::Beside {
  std::thread thread;
  FloppyContents contents;
  std::exception_ptr error;
};

DriveContentsReading::DriveContentsReading(std::function<DriveTarget()> resolve, std::string what)
    : resolve_(std::move(resolve)), target_(resolve_()), what_(std::move(what)) {
  if (target_.kind != DriveKind::Image || !target_.images) return;
  stamp_ = ImageFileStamp(target_.path);
  if (stamp_.empty()) return;  // a floppy in a drive: read once, when taken
  std::string path;
  try {
    // Made here, so that the drive layer is worked by one thread only (the
    // listing finds the view made).
    path = target_.images->View(target_.path, what_).mtoolsPath;
  } catch (const DosError&) {
    return;  // said again when taken
  }
  auto beside = std::make_unique<Beside>();
  Beside* b = beside.get();
  b->thread = SignalFreeThread([b, path, what = what_] {
    try {
      b->contents = ReadImageFile(path, what, nullptr, ImageSumsOn::MoreThreads);
    } catch (...) {
      b->error = std::current_exception();
    }
  });
  beside_ = std::move(beside);
}

DriveContentsReading::~DriveContentsReading() {
  if (beside_ && beside_->thread.joinable()) beside_->thread.join();
}

FloppyContents DriveContentsReading::Take() {
  const DriveTarget now = resolve_();
  if (beside_) {
    beside_->thread.join();
    std::unique_ptr<Beside> beside = std::move(beside_);
    if (!beside->error && now.kind == target_.kind && now.path == target_.path &&
        ImageFileStamp(now.path) == stamp_)
      return std::move(beside->contents);
  }
  return ReadDriveContents(now, what_, nullptr, ImageSumsOn::MoreThreads);
}

}  // namespace korv
