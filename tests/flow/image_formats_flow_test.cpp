// KORVANE3's F2 and XFERDISK with drive A wired to an image in another
// format (ImageDisk, TeleDisk, CopyQM, zipped or gzipped): the data files
// they write equal, byte for byte, those written from the raw image.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "catalog/add_disk.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fat_images.h"
#include "transfer/transfer.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::ArchivalFormat;
using test::ArchiveKind;
using test::CatalogueFixture;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::FatTime;
using test::ReadHostFile;
using test::ScratchDirectory;

struct DataFiles {
  std::string settings, pointers, records;
  bool operator==(const DataFiles&) const = default;
};

// One pass of F2 (a key, Enter for the number and the volume, a comment)
// with drive A on `image`; the data files as the pass leaves them.
DataFiles AddWithF2(const std::string& image) {
  CatalogueFixture f;
  f.vm.drives().Set('A', image);
  f.vm.Type(" \r\rFROM AN IMAGE\r");
  f.vm.Press(keys::kEsc);
  f.RunFrom({AddDiskDialogue});
  return {f.File("FIUSE.DAT"), f.File("DSKPRT.DAT"), f.File("RFILE.DAT")};
}

// The formats a collector's shelf holds, each made from `raw` in `dir`.
std::vector<std::pair<std::string, std::string>> EveryFormatOf(const std::string& raw, const ScratchDirectory& dir) {
  std::vector<std::pair<std::string, std::string>> out;
  auto archival = [&](ArchivalFormat format, const std::string& name) {
    test::MakeArchivalImage(raw, format, dir / name);
    out.emplace_back(name, dir / name);
  };
  archival(ArchivalFormat::kImageDisk, "disk.imd");
  archival(ArchivalFormat::kTeleDisk, "disk.td0");
  archival(ArchivalFormat::kCopyQM, "disk.cqm");
  auto packed = [&](const std::string& name, const std::string& bytes) {
    test::WriteHostFile(dir / name, bytes);
    out.emplace_back(name, dir / name);
  };
  std::string rawBytes = ReadHostFile(raw);
  packed("disk.zip", MakeArchive(ArchiveKind::kZip, {{"DISK.IMG", rawBytes}}));
  packed("disk.img.gz", MakeArchive(ArchiveKind::kGzip, {{"data", rawBytes}}));
  packed("imd.zip", MakeArchive(ArchiveKind::kZip, {{"DISK.IMD", ReadHostFile(dir / "disk.imd")}}));
  return out;
}

TEST(ImageFormatsFlowInF2, RecordsEqualThoseOfTheRawImage) {
  ScratchDirectory scratch;
  FatImage image(scratch / "disk.img", FatFormat::k1440K, "ARCHIVED");
  image.Add({FatFile("COMMAND.COM", std::string(25307, 'c'), FatTime{1987, 3, 17, 12, 0}),
             FatFile("README.TXT", "read me"), FatFile("IO.SYS", "hidden").Hidden().System()});
  image.MakeDirectory("UTILS");
  image.AddNumbered(20, "PROG", "EXE");
  DataFiles fromRaw = AddWithF2(image.path());
  ASSERT_NE(fromRaw.records.find("ARCHIVED"), std::string::npos);
  ASSERT_NE(fromRaw.records.find("COMMAND .COM"), std::string::npos);
  for (const auto& [name, path] : EveryFormatOf(image.path(), scratch)) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(AddWithF2(path) == fromRaw);
  }
}

// XFERDISK reads the catalogue to be moved from drive A: a data floppy
// kept as an ImageDisk or zipped image reads as the floppy itself.
TEST(ImageFormatsFlowInXferdisk, ADataFloppyImageTransfersAsTheFloppy) {
  ScratchDirectory scratch;
  test::CatalogueData data;
  data.AddDisk({.number = 1, .volume = "FIRST", .freeBytes = "123456", .files = {{"A", "TXT"}, {"B", "EXE"}}});
  data.AddDisk({.number = 2, .volume = "SECOND", .freeBytes = "1", .comment = "kept on a floppy", .files = {}});
  data.settings.recordCapacity = 200;
  FatImage floppy(scratch / "data.img", FatFormat::k720K, "DATA");
  floppy.Add({FatFile("FIUSE.DAT", data.SettingsBytes()), FatFile("DSKPRT.DAT", data.PointerBytes()),
              FatFile("RFILE.DAT", data.RecordFileBytes())});

  auto transfer = [&](const std::string& driveA) {
    VirtualMachine vm;
    vm.SetProgramDirectory(KORV_SOURCE_DIR "/catalog");
    vm.drives().Set('A', driveA);
    test::WriteHostFile(vm.dir() + "/FIUSE.DAT", "30SEP88\r\nA\r\n0\r\nMX-80\r\nBW\r\n 0 \r\n 400 \r\n5.25\r\n");
    std::string pointers;
    for (int i = 0; i < 1998; ++i) pointers += "0\r\n";
    test::WriteHostFile(vm.dir() + "/DSKPRT.DAT", pointers);
    test::WriteHostFile(vm.dir() + "/RFILE.DAT", std::string(400 * 32, ' '));
    vm.Type("400\rC");
    int status = RunTransfer(vm);
    EXPECT_EQ(status, kTransferDone) << vm.Screen();
    return DataFiles{vm.ReadFile("FIUSE.DAT"), vm.ReadFile("DSKPRT.DAT"), vm.ReadFile("RFILE.DAT")};
  };
  DataFiles fromRaw = transfer(floppy.path());
  ASSERT_NE(fromRaw.records.find("SECOND"), std::string::npos);
  for (const auto& [name, path] : EveryFormatOf(floppy.path(), scratch)) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(transfer(path) == fromRaw);
  }
}

}  // namespace
}  // namespace korv
