// korvane init [--records N] [DIR]: the three data files FIXDPREP makes
// for that size in the current directory (or DIR, made when missing),
// byte for byte: the preparer's settings, 999 pairs of zero pointers and a
// record file of blank records. Refused, with nothing touched, where a
// catalogue is already (a record file that holds records, or an update
// cut short waiting in its journal), as FIXDPREP refuses.
#include <filesystem>
#include <system_error>

#include "cli/command.h"
#include "index/catalogue_lock.h"
#include "index/prepare_catalogue.h"
#include "platform/host/dos_error.h"

namespace korv::cli {

namespace {

struct InitOptions {
  int records = 4000;
  std::string dir;
};

// DIR made when missing and entered, so the catalogue's bare names are
// found there.
std::string EnterDirectory(const std::string& dir, const std::string& catalogueDir) {
  if (dir.empty()) return catalogueDir;
  std::error_code error;
  std::filesystem::create_directory(dir, error);
  if (!error) std::filesystem::current_path(dir, error);
  if (error) throw ToolFailure(kExitNothingOrProblem, "init: cannot make the catalogue in " + dir + ": " + error.message());
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? dir : here.string();
}

int RunInit(const InitOptions& o, Tool& tool) {
  const std::string where = EnterDirectory(o.dir, tool.catalogueDir);
  FileSystem& files = tool.host.catalogue;
  std::unique_ptr<HeldLock> lock;
  try {
    lock = LockCatalogue(files);
  } catch (const CatalogueInUse& e) {
    throw ToolFailure(kExitInUse, "init: " + InUseText(e.holder()) + "; nothing written");
  }
  switch (CheckPreparationTarget(files, "")) {
    case PreparationTarget::kEmpty:
      break;
    case PreparationTarget::kHoldsData:
      throw ToolFailure(kExitNothingOrProblem, "init: " + where + " holds a catalogue already (RFILE.DAT holds records); nothing touched");
    case PreparationTarget::kUnfinishedUpdate:
      throw ToolFailure(kExitNothingOrProblem, "init: " + where +
                                                   " holds an unfinished update of a catalogue (start KORVANE3 or "
                                                   "korvane check there to finish it); nothing touched");
  }
  std::vector<PreparedFile> prepared = PreparedCatalogueFiles("", kHardDiskLastDateUsed, kHardDiskReadDrive, o.records);
  std::vector<std::string> written;
  try {
    WritePreparedCatalogue(files, prepared, written);
  } catch (const DosError& e) {
    // Until the record file is in place the directory holds no catalogue,
    // and init may simply run again.
    throw ToolFailure(kExitNothingOrProblem, "init: cannot write " + prepared[written.size()].name + " in " + where + ": " +
                                                 e.what());
  }
  tool.Emit("made an empty catalogue of " + std::to_string(o.records) + " records in " + where + "\n");
  return kExitOk;
}

}  // namespace

Command AddInitCommand(CommandLine& korvane) {
  auto options = std::make_shared<InitOptions>();
  CommandLine init = korvane.AddCommand("init", "make the empty data files of a catalogue, as FIXDPREP makes them");
  init.AddOption("--records", options->records, "the size of the record file")
      .OneOf({4000, 7000, 10000, 15000, 32767})
      .ShowDefault();
  init.AddOption("dir", options->dir, "the catalogue directory, made when missing (default: the current directory)");
  return {init, [options](Tool& tool) { return RunInit(*options, tool); }};
}

}  // namespace korv::cli
