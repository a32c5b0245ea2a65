// The catalogue fixture: data files in their exact stored forms and runs of
// KORVANE3 on the virtual machine.
#include "store/text_rules.h"
#include "tests/support/catalogue_fixture.h"

#include <algorithm>

#include "catalog/error_trap.h"
#include "index/open_catalogue.h"

#ifndef KORV_SOURCE_DIR
#error "KORV_SOURCE_DIR must name the source tree"
#endif

namespace korv::test {

namespace {

// Builds the three catalogue data files from disks described in memory and runs the catalogue
// program on them in a virtual machine. AddDisk keeps records, pointers and settings in step as
// blocks are appended, and WriteTo formats all three. Runs pass through one private step that
// writes the data if needed and reports whether the program ended or ran out of keys. RunProgram
// goes through start-up, while RunFrom loads the files without its screens and enters at a chosen
// one. Continue reuses the Catalogue that either of them made, so one must come first.
const std::string kCrLf = "\r\n";

// Cut or blank-padded to `width`.
std::string Fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string StoredComment(std::string_view comment) {
  // An empty comment is stored as 64 bytes of B0, not as the FF padding that follows a shorter
  // text.
  if (comment.empty()) return std::string(64, '\xB0');
  std::string out(comment.substr(0, std::min<std::size_t>(comment.size(), 64)));
  out.resize(64, '\xFF');
  return out;
}

std::vector<std::string> BlockRecords(const DiskSpec& disk) {
  std::vector<std::string> block;
  const std::string number = DiskNumberText(disk.number);
  // The fields fill one 32-character record: 3 for the number, 20, 6 and 3 blanks.
  block.push_back(number + Fit(disk.volume, 20) + Fit(disk.freeBytes, 6) + "   ");
  if (disk.headerOnly) return block;
  const std::string comment = disk.comment.size() == 64 ? disk.comment : StoredComment(disk.comment);
  block.push_back(comment.substr(0, 32));
  block.push_back(comment.substr(32, 32));
  for (const DiskFile& f : disk.files) {
    // Again 32 characters: 3 + 8 + 1 + 3 + 17.
    block.push_back(number + Fit(f.name, 8) + "." + Fit(f.extension, 3) + Fit(f.description, 17));
  }
  return block;
}

CatalogueData::CatalogueData() {
  settings.lastDateUsed = "01JAN89";
  settings.readDrive = "A";
  settings.lastDiskNumber = 0;
  settings.printerCode = "MX-80";
  settings.monitorCode = "CLR";
  settings.usedRecords = 0;
  settings.recordCapacity = 4000;
  settings.driveSize = "5.25";
}

int CatalogueData::AddDisk(const DiskSpec& disk) {
  std::vector<std::string> block = BlockRecords(disk);
  // Blocks are laid end to end: after a disk with two files (header, two comment records, two file
  // records: 1 to 5) the next starts at 6.
  const int first = settings.usedRecords + 1;
  if (static_cast<int>(records.size()) < settings.usedRecords) {
    records.resize(settings.usedRecords, std::string(kRecordSize, ' '));
  }
  // Records beyond usedRecords are dropped, so the new block lands exactly at the record its
  // pointer names.
  records.resize(settings.usedRecords);
  records.insert(records.end(), block.begin(), block.end());
  const int last = first + static_cast<int>(block.size()) - 1;
  pointers.Set(disk.number, first, last);
  settings.usedRecords = last;
  settings.lastDiskNumber = std::max(settings.lastDiskNumber, disk.number);
  return first;
}

std::string CatalogueData::SettingsBytes(bool preparerForm) const {
  // The two forms differ only in how recordCapacity is written.
  const SettingsRecord& s = settings;
  return s.lastDateUsed + kCrLf + s.readDrive + kCrLf + WriteForm(s.lastDiskNumber) + kCrLf + s.printerCode + kCrLf +
         s.monitorCode + kCrLf + PrintForm(s.usedRecords) + kCrLf +
         (preparerForm ? PrintForm(s.recordCapacity) : WriteForm(s.recordCapacity)) + kCrLf + s.driveSize + kCrLf;
}

std::string CatalogueData::PointerBytes() const {
  std::string out;
  for (int disk = 1; disk <= std::max(settings.lastDiskNumber, 1); ++disk) {
    out += WriteForm(pointers.firstRecord(disk)) + kCrLf + WriteForm(pointers.lastRecord(disk)) + kCrLf;
  }
  return out;
}

std::string CatalogueData::RecordFileBytes() const {
  std::string out;
  for (const std::string& r : records) out += Fit(r, kRecordSize);
  // Blanks fill the file up to the capacity, so 400 records give 12800 bytes; records past the
  // capacity are kept.
  const std::size_t size = static_cast<std::size_t>(std::max(settings.recordCapacity, 0)) * kRecordSize;
  if (out.size() < size) out.resize(size, ' ');
  return out;
}

void CatalogueData::WriteTo(VirtualMachine& vm) const {
  vm.WriteFile("FIUSE.DAT", SettingsBytes());
  vm.WriteFile("DSKPRT.DAT", PointerBytes());
  vm.WriteFile("RFILE.DAT", RecordFileBytes());
}

CatalogueFixture::CatalogueFixture() { vm.SetProgramDirectory(KORV_SOURCE_DIR "/catalog"); }

CatalogueFixture::~CatalogueFixture() = default;

void CatalogueFixture::WriteData() {
  data.WriteTo(vm);
  dataWritten_ = true;
}

RunResult CatalogueFixture::Run(Catalogue& c, korv::Screen first) {
  // Data is written once by itself; later changes to it need another WriteData call.
  if (!dataWritten_ && !skipDataFiles) WriteData();
  try {
    int code = RunScreens(c, first);
    return {true, code};
  } catch (const ScriptExhausted&) {
    // Other exceptions, such as a simulated power cut, pass through to the test.
    return {false, 0};
  }
}

RunResult CatalogueFixture::RunProgram() {
  // The last run's program is gone (with its lock) before the next starts.
  catalogue_.reset();
  catalogue_ = std::make_unique<Catalogue>(vm);
  return Run(*catalogue_, {StartUp});
}

namespace {

// What start-up and the status screen leave behind, without their screens.
Screen LoadAsStartUp(Catalogue& c) {
  // Returning no next screen ends the run, which tells RunFrom that loading succeeded.
  Console& con = c.console;
  con.InstallTrap(c.trap.get());
  CatalogueOpening opening;
  try {
    OpenCatalogue(c.files, opening);
  } catch (...) {
    c.dataFilesLoaded = opening.loaded;
    throw;
  }
  c.dataFilesLoaded = true;
  if (c.files.settings.monitorCode == "CLR") {
    con.SetTextMode(true);
    con.SetColour(14, 1, 1);
  } else {
    con.SetTextMode(false);
    con.SetColour(7, 0, 0);
  }
  UpdatePrinterDescription(c);
  return {};
}

}  // namespace

RunResult CatalogueFixture::RunFrom(korv::Screen first) {
  // Assignment alone would build the new Catalogue while the old one still existed.
  catalogue_.reset();
  catalogue_ = std::make_unique<Catalogue>(vm);
  RunResult loaded = Run(*catalogue_, {LoadAsStartUp});
  // The keys ran out during loading, so the requested screen is not entered.
  if (!loaded.ended) return loaded;
  catalogue_->exitCode = 0;
  return Run(*catalogue_, first);
}

RunResult CatalogueFixture::Continue(korv::Screen next) { return Run(*catalogue_, next); }

std::string CatalogueFixture::Row(int r) const {
  std::string text = vm.Row(r);
  // On a blank row the search gives npos, and adding 1 wraps to 0, so the whole row is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string CatalogueFixture::At(int r, int column, int length) const {
  std::string text = vm.Row(r);
  // Columns count from 1, and a stretch past column 80 comes back short: 10 from column 75 gives
  // 6.
  text.resize(80, ' ');
  return text.substr(column - 1, length);
}

std::string CatalogueFixture::RecordOnDisk(int n) const {
  std::string bytes = vm.ReadFile("RFILE.DAT");
  std::size_t at = static_cast<std::size_t>(n - 1) * kRecordSize;
  if (at >= bytes.size()) return std::string(kRecordSize, ' ');
  return Fit(std::string_view(bytes).substr(at), kRecordSize);
}

}  // namespace korv::test
