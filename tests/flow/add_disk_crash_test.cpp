// Adding and re-adding a disk cut short by a power cut at every write it
// makes: after the next start-up the three data files are exactly as before
// the add or exactly as after it, never in between; and the side store's
// facts of the disk agree with them (the new floppy's where the new disk is
// on file) or are ignored, never those of the other floppy.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "index/catalogue_snapshot.h"
#include "index/disk_facts.h"
#include "index/side_store.h"
#include "platform/host/checksums.h"
#include "tests/support/disk_image_files.h"
#include "tests/support/fault_injecting_file_system.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/fat_images.h"

namespace korv {
namespace {

using test::CatalogueFixture;
using test::DiskSpec;
using test::FatFile;
using test::FatFormat;
using test::FatImage;
using test::ScratchDirectory;

// Hands every step to a file system the test owns, so the power-cut wrapper
// outlives the catalogue whose record file it opened.
class Forwarding : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
};

struct DataFiles {
  std::string settings, pointers, records;
  bool operator==(const DataFiles&) const = default;
};

DataFiles Read(const CatalogueFixture& f) {
  return {f.File("FIUSE.DAT"), f.File("DSKPRT.DAT"), f.File("RFILE.DAT")};
}

class AddDiskCrash : public ::testing::TestWithParam<const char*> {
 protected:
  AddDiskCrash() : image(scratch / "a.img", FatFormat::k360K, std::string("CRASH")) {
    image.Add(FatFile("ONE.TXT", "1")).Add(FatFile("TWO", "2"));
  }

  // Disks 1 and 2 in the index, drive A on the image, the files wrapped so
  // writes can be counted or cut; the keys of one disk queued.
  struct Run {
    std::unique_ptr<FaultInjectingFileSystem> cutter;  // goes after the fixture
    std::unique_ptr<CatalogueFixture> f;
  };
  Run Prepared() {
    Run run;
    run.f = std::make_unique<CatalogueFixture>();
    CatalogueFixture& f = *run.f;
    f.data.AddDisk(DiskSpec{1, "ONE", "  1000", "first", {{"A", "TXT"}, {"B", "TXT"}}});
    // Disk 2 holds the names of the floppy added: its facts (of another
    // image) and the new ones can be told apart only by the pending rule.
    f.data.AddDisk(DiskSpec{2, "TWO", "  2000", "", {{"ONE", "TXT"}, {"TWO", ""}}});
    f.WriteData();
    {
      // The facts of disks 1 and 2 as an earlier add stored them.
      CatalogueSnapshot snapshot = ReadCatalogue(f.vm.HostFiles());
      auto store = SideStore::OpenBeside(f.vm.HostFiles(), "", SideStore::Access::Write);
      std::vector<StagedFacts> old;
      for (int n : {1, 2}) {
        DiskRow row;
        row.number = n;
        row.namesHash = NamesHash(*DiskOf(snapshot, n));
        row.imageSha1 = kOldImage;
        old.push_back({row, std::nullopt});
      }
      EXPECT_TRUE(store->Stage(old) && store->Confirm({1, 2})) << store->reason();
    }
    f.vm.drives().Set('A', image.path());
    run.cutter = std::make_unique<FaultInjectingFileSystem>(f.vm.HostFiles());
    f.vm.SetFileSystem(std::make_unique<Forwarding>(*run.cutter));
    f.vm.Type(std::string(" ") + GetParam() + "\rNEW NAME\rcomment\r");
    return run;
  }

  // The side store's image checksum of disk `n` on file as it counts now
  // ("" when it has none that count).
  static std::string CountingImage(CatalogueFixture& f, int n) {
    CatalogueSnapshot snapshot = ReadCatalogue(f.vm.HostFiles());
    std::optional<Disk> disk = DiskOf(snapshot, n);
    auto store = SideStore::OpenBeside(f.vm.HostFiles(), "", SideStore::Access::Read);
    EXPECT_TRUE(store->available()) << store->reason();
    if (!disk) return "";
    std::optional<DiskRow> facts = store->FactsOf(*disk);
    return facts && facts->imageSha1 ? *facts->imageSha1 : "";
  }
  int Number() const { return GetParam()[0] ? std::atoi(GetParam()) : 3; }

  static constexpr const char* kOldImage = "0000000000000000000000000000000000000000";
  ScratchDirectory scratch;
  FatImage image;
};

TEST_P(AddDiskCrash, DiskIsWhollyOldOrWhollyNew) {
  Run complete = Prepared();
  const DataFiles before = Read(*complete.f);
  complete.f->RunFrom({AddDiskDialogue});
  const long writes = complete.cutter->writes();
  const DataFiles after = Read(*complete.f);
  ASSERT_GT(writes, 0);
  ASSERT_NE(before, after);
  const std::string newImage = ChecksumsOfBytes(test::ReadHostFile(image.path())).sha1;
  ASSERT_EQ(CountingImage(*complete.f, Number()), newImage);
  const std::string oldImage = Number() == 3 ? "" : kOldImage;

  int old = 0, whole = 0, tried = 0;
  for (long n = 1; n <= writes; ++n) {
    for (int state = 0, states = 1; state < states; ++state, ++tried) {
      SCOPED_TRACE("cut after write " + std::to_string(n) + ", crash state " + std::to_string(state));
      Run run = Prepared();
      run.cutter->CutAfter(n);
      run.cutter->LoseUnflushed(state);
      EXPECT_THROW(run.f->RunFrom({AddDiskDialogue}), PowerCut);
      states = run.cutter->crashStates();
      // The next start, on the plain file system.
      run.f->vm.SetFileSystem(nullptr);
      run.f->RunProgram();
      EXPECT_EQ(run.f->ScreenText().find("Error ="), std::string::npos) << run.f->ScreenText();
      DataFiles now = Read(*run.f);
      EXPECT_TRUE(now == before || now == after);
      // The facts of the disk on file: its own or none, never the other's;
      // and so still once a writer has settled what the cut left pending.
      for (int settled = 0; settled < 2; ++settled) {
        std::string facts = CountingImage(*run.f, Number());
        if (now == after) EXPECT_TRUE(facts == newImage || facts.empty()) << facts;
        else EXPECT_TRUE(facts == oldImage || facts.empty()) << facts;
        if (now == before && Number() == 3) { EXPECT_EQ(facts, ""); }
        if (settled == 0) {
          CatalogueSnapshot snapshot = ReadCatalogue(run.f->vm.HostFiles());
          OpenStoreForWriting(run.f->vm.HostFiles(), "", [&](int n) { return DiskOf(snapshot, n); });
        }
      }
      old += now == before;
      whole += now == after;
    }
  }
  std::printf("%s: %ld crash points, %d disk states after them, %d left the old state, %d the new one\n",
              GetParam()[0] ? "re-add" : "new disk", writes, tried, old, whole);
}

// "" takes the next number (a new disk 3); "1" adds disk 1 again (another
// floppy's names); "2" adds disk 2 again with the names it holds.
INSTANTIATE_TEST_SUITE_P(NewAndReAdded, AddDiskCrash, ::testing::Values("", "1", "2"));

}  // namespace
}  // namespace korv
