// A test fixture for flow tests of KORVANE3 on the virtual machine: builds
// the three data files byte for byte (settings, pointers, disk blocks in
// their stored forms), then runs the program from start-up or from any
// screen until the key script runs out or the program ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalogue.h"
#include "store/catalogue_files.h"
#include "tests/support/virtual_machine.h"

namespace korv::test {

// One file of a disk's block: name (up to 8), extension (up to 3, without
// the period) and description (17 characters 176 until one was written).
struct DiskFile {
  std::string name = {};
  std::string extension = {};
  std::string description = std::string(17, '\xB0');
};

// One disk as stored: the header record, two comment records, file records.
// Every member has a default, so designated initialisers may leave any out.
struct DiskSpec {
  int number = 1;
  std::string volume = {};     // cut or blank-padded to 20
  std::string freeBytes = {};  // cut or blank-padded to 6
  // The 64 stored comment characters: a shorter text is padded with
  // character 255 (as typed); empty gives 64 characters 176.
  std::string comment = {};
  std::vector<DiskFile> files = {};
  // Only the header record (a block of an older form without comments).
  bool headerOnly = false;
};

// The stored texts of the records of one block (each 32 characters).
std::vector<std::string> BlockRecords(const DiskSpec& disk);
// The 64 stored comment characters of `comment` (see DiskSpec::comment).
std::string StoredComment(std::string_view comment);

// The contents of the three data files, built in memory and written exactly.
struct CatalogueData {
  CatalogueData();

  // Defaults: last date 01JAN89, read drive A, no disks, MX-80, CLR,
  // 0 used of 4000 records, 5.25 inch drives.
  SettingsRecord settings;
  DiskPointerTable pointers;
  // Record n is records[n - 1]; the file is padded with blank records up to
  // settings.recordCapacity when it is written.
  std::vector<std::string> records;

  // Appends the disk's block right behind the used records, sets its
  // pointers, usedRecords and (when higher) lastDiskNumber. Returns the first
  // record of the block.
  int AddDisk(const DiskSpec& disk);

  // The exact bytes of each file. Settings in the catalogue's own form, or
  // in the preparers' (recordCapacity in print form).
  std::string SettingsBytes(bool preparerForm = false) const;
  std::string PointerBytes() const;
  std::string RecordFileBytes() const;

  // Writes FIUSE.DAT, DSKPRT.DAT and RFILE.DAT into the machine's current
  // directory.
  void WriteTo(VirtualMachine& vm) const;
};

// How a run ended.
struct RunResult {
  bool ended = false;  // the program ended (false: the key script ran out)
  int exitCode = 0;    // meaningful when `ended`
};

class CatalogueFixture {
 public:
  // The machine finds the shipped title file beside "the program" (the
  // source's catalog/ directory).
  CatalogueFixture();
  ~CatalogueFixture();

  VirtualMachine vm;
  CatalogueData data;

  // Writes `data` into the machine's directory. Called by the runs below
  // when it has not been called (or `skipDataFiles` was not set).
  void WriteData();
  bool skipDataFiles = false;

  // The whole program from StartUp on a new catalogue object.
  RunResult RunProgram();
  // A new catalogue in the state start-up leaves (trap installed, files
  // loaded, record file open, colours of the status screen), then the
  // screens from `first`.
  RunResult RunFrom(Screen first);
  // More screens on the same catalogue object (after adding keys).
  RunResult Continue(Screen next);

  // Ends the catalogue object of the last run, as a machine that stops
  // would (its files are not closed properly). Called before a test swaps
  // the file system the object still holds files of.
  void EndRun() { catalogue_.reset(); }

  // The catalogue of the last run.
  Catalogue& catalogue() { return *catalogue_; }

  // Screen row `r` (1..25) without trailing blanks, and the whole screen.
  std::string Row(int r) const;
  std::string ScreenText() const { return vm.Screen(); }
  // The text at row r from column `column` on, `length` characters.
  std::string At(int r, int column, int length) const;
  // Bytes of a file of the current directory.
  std::string File(const std::string& name) const { return vm.ReadFile(name); }
  // Record n (from 1) of RFILE.DAT as it is now on disk.
  std::string RecordOnDisk(int n) const;

 private:
  RunResult Run(Catalogue& c, korv::Screen first);
  std::unique_ptr<Catalogue> catalogue_;
  bool dataWritten_ = false;
};

}  // namespace korv::test
