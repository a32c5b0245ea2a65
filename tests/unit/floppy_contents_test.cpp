// The FAT reader and the folder walk: every file of a floppy with its
// checksums, against mtools (the files it lists and copies out) and
// Python's hashlib; one floppy in several formats gives one image
// checksum; hostile images give one line each and no crash.
#include "platform/drives/floppy_contents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/host/process.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::FatTime;
using test::ReadHostFile;
using test::ScratchDirectory;
using test::WriteHostFile;

std::string Sha1(const std::string& bytes) {
  ProcessResult r = RunProcess(
      {"python3", "-c", "import sys,hashlib; print(hashlib.sha1(sys.stdin.buffer.read()).hexdigest())"}, {}, bytes);
  return r.out.substr(0, 40);
}

std::string FullName(const FloppyFile& f) {
  std::string n = f.path.empty() ? "" : f.path + "/";
  n += f.name;
  if (!f.extension.empty()) n += "." + f.extension;
  return n;
}

const FloppyFile* Find(const FloppyContents& c, const std::string& fullName) {
  for (const FloppyFile& f : c.files) {
    if (FullName(f) == fullName) return &f;
  }
  return nullptr;
}

// The layout mformat gives a 1.44M floppy: one reserved sector, two FATs
// of nine, 224 root entries, one sector a cluster.
constexpr std::size_t kFat1 = 512, kRoot = 19 * 512, kData = 33 * 512;
std::size_t ClusterAt(unsigned c) { return kData + (c - 2) * 512; }

void SetFat12(std::string& image, unsigned cluster, unsigned value) {
  for (std::size_t fat : {kFat1, kFat1 + 9 * 512}) {
    std::size_t at = fat + cluster * 3 / 2;
    unsigned v = static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8;
    v = (cluster & 1) ? (v & 0x000F) | (value << 4) : (v & 0xF000) | (value & 0xFFF);
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>(v >> 8);
  }
}

// A directory entry at `at`.
void PutEntry(std::string& image, std::size_t at, const std::string& name11, int attributes, unsigned cluster,
              std::uint32_t size) {
  image.replace(at, 11, name11);
  image[at + 11] = static_cast<char>(attributes);
  for (int i = 12; i < 32; ++i) image[at + i] = 0;
  image[at + 26] = static_cast<char>(cluster & 0xFF);
  image[at + 27] = static_cast<char>(cluster >> 8);
  for (int i = 0; i < 4; ++i) image[at + 28 + i] = static_cast<char>(size >> (8 * i));
}

unsigned FirstCluster(const std::string& image, std::size_t entry) {
  return static_cast<unsigned char>(image[entry + 26]) | static_cast<unsigned char>(image[entry + 27]) << 8;
}

TEST(FloppyContents, EveryFileWithItsFolderSizeDateAndChecksumsAsMtoolsHasThem) {
  ScratchDirectory dir;
  FatImage image(dir / "a.img");
  std::string big(70000, 'x');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  image.Add(FatFile("README.TXT", "hello\r\n", FatTime{1991, 6, 2, 14, 33}));
  image.Add(FatFile("HIDDEN.SYS", "secret").Hidden());
  image.Add(FatFile("EMPTY.DAT", ""));
  image.MakeDirectory("INCLUDE");
  image.MakeDirectory("INCLUDE/SYS");
  image.Add(FatFile("INCLUDE/STDIO.H", big));
  image.Add(FatFile("INCLUDE/SYS/TYPES.H", "typedef int t;\n"));
  image.Add(FatFile("ZLAST.BAT", "@echo off\r\n"));
  FloppyContents c = ReadRawImage(ReadHostFile(image.path()));
  ASSERT_TRUE(c.filesRead);
  EXPECT_TRUE(c.problems.empty()) << c.problems[0];

  // The same files as mtools lists them, hidden ones included, root first.
  std::vector<std::string> ours;
  for (const FloppyFile& f : c.files) ours.push_back(FullName(f));
  EXPECT_EQ(ours, (std::vector<std::string>{"README.TXT", "HIDDEN.SYS", "EMPTY.DAT", "INCLUDE", "ZLAST.BAT",
                                            "INCLUDE/SYS", "INCLUDE/STDIO.H", "INCLUDE/SYS/TYPES.H"}));
  std::string mtools = test::RunMtools({"mdir", "-/", "-b", "-a", "-i", image.path(), "::"});
  for (const std::string& name : ours) EXPECT_NE(mtools.find("::/" + name), std::string::npos) << name;

  const FloppyFile* readme = Find(c, "README.TXT");
  ASSERT_TRUE(readme && readme->checksums);
  EXPECT_EQ(readme->size, 7u);
  EXPECT_EQ(std::tie(readme->year, readme->month, readme->day, readme->hour, readme->minute),
            std::make_tuple(1991, 6, 2, 14, 33));
  EXPECT_EQ(readme->attributes & 0x10, 0);
  EXPECT_EQ(Find(c, "HIDDEN.SYS")->attributes & 0x02, 0x02);
  EXPECT_TRUE(Find(c, "INCLUDE")->isDirectory);
  EXPECT_FALSE(Find(c, "INCLUDE")->checksums);
  // Each file's bytes as mtools copies them out.
  for (const char* name : {"README.TXT", "HIDDEN.SYS", "EMPTY.DAT", "INCLUDE/STDIO.H", "INCLUDE/SYS/TYPES.H"}) {
    SCOPED_TRACE(name);
    std::string out = dir / "out";
    test::RunMtools({"mcopy", "-n", "-i", image.path(), std::string("::/") + name, out});
    ASSERT_TRUE(Find(c, name)->checksums);
    EXPECT_EQ(Find(c, name)->checksums->sha1, Sha1(ReadHostFile(out)));
    EXPECT_EQ(Find(c, name)->size, ReadHostFile(out).size());
  }
  // The image's own checksums, of its bytes.
  ASSERT_TRUE(c.image);
  EXPECT_EQ(c.image->sha1, Sha1(ReadHostFile(image.path())));
  EXPECT_EQ(*c.imageSize, 1474560u);
}

TEST(FloppyContents, OneFloppyInEveryFormatHasOneImageChecksum) {
  ScratchDirectory dir;
  FatImage image(dir / "a.img", FatFormat::k720K, "SAME");
  image.Add(FatFile("GAME.EXE", std::string(5000, 'g')));
  std::string raw = ReadHostFile(image.path());
  test::MakeArchivalImage(image.path(), test::ArchivalFormat::kImageDisk, dir / "a.imd");
  WriteHostFile(dir / "a.img.gz", test::MakeArchive(test::ArchiveKind::kGzip, {{"a.img", raw}}));
  WriteHostFile(dir / "a.zip", test::MakeArchive(test::ArchiveKind::kZip, {{"a.img", raw}}));
  std::string expected = ReadRawImage(raw).image->sha1;
  for (const char* name : {"a.img", "a.imd", "a.img.gz", "a.zip"}) {
    SCOPED_TRACE(name);
    DriveMap drives;
    drives.Set('A', dir / name);
    FloppyContents c = ReadDriveContents(drives.Resolve('A'), name);
    ASSERT_TRUE(c.image);
    EXPECT_EQ(c.image->sha1, expected);
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0].checksums->sha1, Sha1(std::string(5000, 'g')));
  }
}

TEST(FloppyContents, AFolderDriveIsReadFromTheHost) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir / "floppy/SUB");
  WriteHostFile(dir / "floppy/A.TXT", "a");
  WriteHostFile(dir / "floppy/SUB/B.TXT", "bb");
  DriveMap drives;
  drives.Set('A', dir / "floppy");
  FloppyContents c = ReadDriveContents(drives.Resolve('A'), "A:");
  EXPECT_FALSE(c.image);
  std::vector<std::string> names;
  for (const FloppyFile& f : c.files) names.push_back(FullName(f));
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "SUB", "SUB/B.TXT"}));
  EXPECT_EQ(Find(c, "SUB/B.TXT")->checksums->sha1, Sha1("bb"));
}

// A 1.44M image with a few files, patched into each hostile shape.
struct Hostile {
  const char* what;
  std::function<void(std::string& image)> patch;
  std::vector<std::string> problems;  // each must appear among the lines
};

TEST(FloppyContentsOfHostileImages, EachOddityIsOneLineAndNothingRunsAway) {
  ScratchDirectory dir;
  FatImage base(dir / "base.img");
  base.Add(FatFile("ONE.BIN", std::string(1500, '1')));   // clusters 2-4
  base.Add(FatFile("TWO.BIN", std::string(600, '2')));    // 5-6
  base.MakeDirectory("SUB");                               // 7
  const std::string image = ReadHostFile(base.path());
  // The entries in the root, in the order made.
  const std::size_t one = kRoot, two = kRoot + 32, sub = kRoot + 64;
  ASSERT_EQ(image.substr(one, 8), "ONE     ");
  ASSERT_EQ(image.substr(sub, 8), "SUB     ");

  const Hostile cases[] = {
      {"a FAT chain that loops",
       [&](std::string& im) { SetFat12(im, FirstCluster(im, one) + 1, FirstCluster(im, one)); },
       {"ONE.BIN: its FAT chain loops"}},
      {"a chain into a free cluster",
       [&](std::string& im) { SetFat12(im, FirstCluster(im, one), 0); },
       {"ONE.BIN: its FAT chain leads to a free, bad or missing cluster"}},
      {"a first cluster outside the disk", [&](std::string& im) { PutEntry(im, one, "ONE     BIN", 0x20, 4000, 1500); },
       {"ONE.BIN: its first cluster is outside the disk"}},
      {"cross-linked clusters",
       [&](std::string& im) { PutEntry(im, two, "TWO     BIN", 0x20, FirstCluster(im, one), 600); },
       {"TWO.BIN: it shares clusters with another file (cross-linked)"}},
      {"a folder that holds itself",
       [&](std::string& im) {
         unsigned c = FirstCluster(im, sub);
         PutEntry(im, ClusterAt(c) + 64, "LOOP       ", 0x10, c, 0);
       },
       {"SUB/LOOP: it holds itself or one of its parents"}},
      {"a folder that holds its parent's parent",
       [&](std::string& im) {
         unsigned c = FirstCluster(im, sub);
         // SUB/DEEP at cluster 100, which holds BACK pointing at SUB.
         SetFat12(im, 100, 0xFFF);
         PutEntry(im, ClusterAt(c) + 64, "DEEP       ", 0x10, 100, 0);
         PutEntry(im, ClusterAt(100), "BACK       ", 0x10, c, 0);
       },
       {"SUB/DEEP/BACK: it holds itself or one of its parents"}},
      {"names with control bytes",
       [&](std::string& im) { im[one] = '\x07'; im[one + 1] = '\x1b'; },
       {}},
      {"a size past the image",
       [&](std::string& im) { PutEntry(im, two, "TWO     BIN", 0x20, FirstCluster(im, two), 0x7FFFFFFF); },
       {"TWO.BIN: its FAT chain is shorter than its size"}},
      {"no boot sector", [&](std::string& im) { im.replace(0, 512, std::string(512, '\0')); },
       {"files not read: the boot sector holds no FAT floppy's parameters"}},
      {"a boot sector whose layout is larger than the image",
       [&](std::string& im) { im[22] = '\xff'; im[23] = '\x7f'; },
       {"files not read: the boot sector's layout does not fit the image"}},
      {"cut short", [&](std::string& im) { im.resize(kData + 512); },
       {"ONE.BIN: the image ends inside it"}},
      {"folders a thousand deep",
       [&](std::string& im) {
         // SUB holds D at cluster 200, which holds D at 201, and so on.
         unsigned c = FirstCluster(im, sub);
         PutEntry(im, ClusterAt(c) + 64, "D          ", 0x10, 200, 0);
         for (unsigned k = 200; k < 1200; ++k) {
           SetFat12(im, k, 0xFFF);
           PutEntry(im, ClusterAt(k), "D          ", 0x10, k + 1, 0);
         }
         SetFat12(im, 1200, 0xFFF);
       },
       {"folders deeper than 32 levels are not read"}},
  };
  for (const Hostile& h : cases) {
    SCOPED_TRACE(h.what);
    std::string patched = image;
    h.patch(patched);
    FloppyContents c = ReadRawImage(patched);
    for (const std::string& line : h.problems) {
      bool found = false;
      for (const std::string& p : c.problems) found = found || p.find(line) != std::string::npos;
      EXPECT_TRUE(found) << line << "\n among: " << (c.problems.empty() ? "" : c.problems[0]);
    }
    // Every problem is one line; the image's checksums are there whatever its FAT holds.
    for (const std::string& p : c.problems) EXPECT_EQ(p.find('\n'), std::string::npos) << p;
    EXPECT_LE(c.problems.size(), 4u);
    ASSERT_TRUE(c.image);
  }
}

TEST(FloppyContentsOfHostileImages, AControlByteInANameStaysAByteOfTheName) {
  ScratchDirectory dir;
  FatImage base(dir / "base.img");
  base.Add(FatFile("ONE.BIN", "1"));
  std::string image = ReadHostFile(base.path());
  image[kRoot + 1] = '\x07';
  FloppyContents c = ReadRawImage(image);
  ASSERT_EQ(c.files.size(), 1u);
  EXPECT_EQ(c.files[0].name, std::string("O\x07" "E"));
  EXPECT_TRUE(c.files[0].checksums);
}

TEST(FloppyContents, A288MImageOfOneFileIsReadWhole) {
  ScratchDirectory dir;
  FatImage image(dir / "big.img", FatFormat::k2880K);
  image.Fill("ONLY.BIN");
  FloppyContents c = ReadRawImage(ReadHostFile(image.path()));
  ASSERT_EQ(c.files.size(), 1u);
  std::string out = dir / "only";
  test::RunMtools({"mcopy", "-n", "-i", image.path(), "::/ONLY.BIN", out});
  EXPECT_EQ(c.files[0].size, ReadHostFile(out).size());
  EXPECT_GT(c.files[0].size, 2800000u);
  ASSERT_TRUE(c.files[0].checksums);
  EXPECT_EQ(c.files[0].checksums->sha1, Sha1(ReadHostFile(out)));
}

// What a reading found, as one text: every file with its size, attributes
// and checksums, the problems, the image's checksums.
std::string Described(const FloppyContents& c) {
  std::string out = c.filesRead ? "read\n" : "not read\n";
  if (c.image) out += "image " + std::to_string(*c.imageSize) + " " + c.image->crc32 + " " + c.image->md5 + " " +
                      c.image->sha1 + " " + c.image->xxh3 + "\n";
  for (const FloppyFile& f : c.files) {
    out += FullName(f) + " " + std::to_string(f.size) + " " + std::to_string(f.attributes);
    if (f.checksums) out += " " + f.checksums->crc32 + " " + f.checksums->md5 + " " + f.checksums->sha1;
    out += "\n";
  }
  for (const std::string& p : c.problems) out += "problem " + p + "\n";
  return out;
}

// A reader of many floppies keeps one buffer for all; one that waits for a
// single floppy has its image's checksums made on more threads. Neither
// changes what is found: floppies of three sizes in turn, the buffer
// holding a larger image's bytes before a smaller one is read into it.
TEST(FloppyContents, ABufferKeptAndMoreThreadsFindTheSameAsOneReading) {
  ScratchDirectory dir;
  FatImage small(dir / "small.img", FatFormat::k720K, "SMALL");
  small.Add(FatFile("GAME.EXE", std::string(5000, 'g')));
  FatImage middle(dir / "middle.img", FatFormat::k1440K, "MIDDLE");
  middle.Add(FatFile("README.TXT", "hello\r\n")).Add(FatFile("HIDDEN.SYS", "secret").Hidden());
  middle.MakeDirectory("SUB");
  middle.Add(FatFile("SUB/DATA.BIN", std::string(200000, 'd')));
  FatImage large(dir / "large.img", FatFormat::k2880K);
  large.Fill("ONLY.BIN");
  std::string buffer;
  for (const char* name : {"large.img", "small.img", "middle.img", "small.img"}) {
    SCOPED_TRACE(name);
    DriveMap drives;
    drives.Set('A', dir / name);
    const std::string plain = Described(ReadDriveContents(drives.Resolve('A'), name));
    EXPECT_EQ(plain, Described(ReadRawImage(ReadHostFile(dir / name))));
    EXPECT_EQ(Described(ReadDriveContents(drives.Resolve('A'), name, &buffer)), plain);
    EXPECT_EQ(Described(ReadDriveContents(drives.Resolve('A'), name, nullptr, ImageSumsOn::MoreThreads)), plain);
    EXPECT_EQ(Described(ReadRawImage(ReadHostFile(dir / name), ImageSumsOn::MoreThreads)), plain);
  }
}

// F2 reads the contents beside mdir, from the drive as it was when the
// reading began; taken after the drive changed (another image set while
// the listing's error waited, another file under the image's name, a
// folder's files), they are those of the drive as it is then.
TEST(FloppyContentsReadBeside, AreTheDrivesAsItIsWhenTaken) {
  ScratchDirectory dir;
  FatImage first(dir / "first.img", FatFormat::k720K, "FIRST");
  first.Add(FatFile("ONE.TXT", "1"));
  FatImage second(dir / "second.img", FatFormat::k1440K, "SECOND");
  second.Add(FatFile("TWO.TXT", "22")).Add(FatFile("THREE.TXT", "333"));
  std::filesystem::create_directories(dir / "folder");
  WriteHostFile(dir / "folder/A.TXT", "a");
  DriveMap drives;
  auto resolve = [&] { return drives.Resolve('A'); };
  auto now = [&] { return Described(ReadDriveContents(drives.Resolve('A'), "A:")); };
  struct Case {
    const char* what;
    std::string begunOn;
    std::function<void()> change;  // between the beginning and the taking
  };
  const Case cases[] = {
      {"nothing changed", dir / "first.img", [] {}},
      {"another image set", dir / "first.img", [&] { drives.Set('A', dir / "second.img"); }},
      {"another file under its name", dir / "first.img",
       [&] { std::filesystem::copy_file(dir / "second.img", dir / "first.img",
                                        std::filesystem::copy_options::overwrite_existing); }},
      {"begun on a missing image", dir / "missing.img", [&] { drives.Set('A', dir / "second.img"); }},
      {"a folder", dir / "folder", [&] { WriteHostFile(dir / "folder/B.TXT", "b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drives.Set('A', c.begunOn);
    DriveContentsReading reading(resolve, "A:");
    c.change();
    FloppyContents taken = reading.Take();
    EXPECT_EQ(Described(taken), now());
    EXPECT_TRUE(taken.filesRead);
  }
  // Begun and never taken: the reading beside is waited for, nothing kept.
  drives.Set('A', dir / "second.img");
  { DriveContentsReading unused(resolve, "A:"); }
}

}  // namespace
}  // namespace korv
