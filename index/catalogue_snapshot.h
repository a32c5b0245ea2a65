// A catalogue read whole for the readers that take no lock (the tool's list,
// show, find, export, dupes and check): the settings, the pointer table and
// the record file's bytes as one consistent picture. An update that another
// program is carrying out (a whole journal beside the data files) is applied
// in memory, so a reader sees the catalogue either before or after an update,
// never half of one; nothing is written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/catalogue_files.h"
#include "index/disk.h"
#include "index/disk_view.h"
#include "platform/host/file_system.h"

namespace korv {

struct CatalogueSnapshot {
  SettingsRecord settings;
  DiskPointerTable pointers;
  std::string recordFile;  // the whole RFILE.DAT
  // How much of FIUSE.DAT and DSKPRT.DAT was there: whole groups of eight
  // settings lines, whole pairs of pointer lines.
  int settingsGroups = 0;
  int pointerPairs = 0;

  // Record n (from 1) as 32 bytes; records past the end read as blanks.
  std::string_view Record(int n) const;
  int RecordCount() const;
};

// Reads FIUSE.DAT, DSKPRT.DAT and RFILE.DAT (with `drivePrefix` before the
// names) without the lock. Raises DosError naming the file when one is
// missing or cannot be read as its format (a settings file cut inside its
// eight lines, a pointer file cut inside a pair); an empty record file is a
// catalogue never prepared (DosError 62 naming RFILE.DAT).
CatalogueSnapshot ReadCatalogue(FileSystem& files, const std::string& drivePrefix = "");

// The disks in the index (a pointer range whose first record is the disk's
// header), in number order, each read as readers of a block read it: at
// most a buffer's worth of records, the file records those of its records
// from the fourth on whose name field is not blank.
std::vector<Disk> DisksOf(const CatalogueSnapshot& catalogue);
// The same disks handed over one at a time, in number order, so that a
// reader that writes them out (an export) holds one disk at a time.
void ForEachDisk(const CatalogueSnapshot& catalogue, const std::function<void(Disk&)>& take);
std::optional<Disk> DiskOf(const CatalogueSnapshot& catalogue, int number);

// The same disks by the same rules, seen in place in the snapshot's bytes
// (nothing copied): the fields DisksOf would give, as views.
std::vector<DiskView> DiskViewsOf(const CatalogueSnapshot& catalogue);
// One of them (nothing when disk `number` is not one of them).
std::optional<DiskView> DiskViewOf(const CatalogueSnapshot& catalogue, int number);
// How many disks DisksOf gives, counted from their header records alone.
int DiskCountOf(const CatalogueSnapshot& catalogue);

}  // namespace korv
