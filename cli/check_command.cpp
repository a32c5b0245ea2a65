// korvane check: the integrity check of the catalogue core, one line per
// problem with the disk and record concerned.
#include "cli/command.h"
#include "cli/disk_selection.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "index/integrity_check.h"
#include "index/side_store.h"

namespace korv::cli {

namespace {

struct CheckOptions {
  FormFlags flags;
  std::string disks;
};

std::string ProblemLine(const CatalogueProblem& problem) {
  std::string where = problem.disk != 0 ? "disk " + std::to_string(problem.disk) : "catalogue";
  if (problem.record != 0) where += ", record " + std::to_string(problem.record);
  return where + ": " + (problem.note ? "note: " : "") + problem.text + "\n";
}

// The faults first, then the notes (states of normal use).
std::string TextReport(const CatalogueSnapshot& catalogue, const std::vector<CatalogueProblem>& problems) {
  std::string out;
  for (const CatalogueProblem& problem : problems)
    if (!problem.note) out += ProblemLine(problem);
  for (const CatalogueProblem& problem : problems)
    if (problem.note) out += ProblemLine(problem);
  if (FaultCount(problems) == 0) {
    // Counted from the disks' header records: nothing is copied to count them.
    out += "sound: " + std::to_string(DiskCountOf(catalogue)) + " disks, " +
           std::to_string(catalogue.settings.usedRecords) + " of " +
           std::to_string(catalogue.settings.recordCapacity) + " records in use\n";
  }
  return out;
}

std::string JsonReport(const std::vector<CatalogueProblem>& problems) {
  JsonValue faults = JsonValue::Array();
  JsonValue notes = JsonValue::Array();
  for (const CatalogueProblem& problem : problems) {
    (problem.note ? notes : faults)
        .Append({{"disk", problem.disk}, {"record", problem.record}, {"text", problem.text}});
  }
  JsonValue report = {{"sound", faults.Empty()}, {"problems", std::move(faults)}};
  if (!notes.Empty()) report.Set("notes", std::move(notes));
  return JsonText(report);
}

// The side store's facts that no longer describe their disk, as notes:
// they are ignored (the fingerprint rule), and `korvane add --refresh`
// reads them again from the disk's source when it still holds the disk's
// files.
void AddSideStoreNotes(Tool& tool, const CatalogueSnapshot& catalogue, std::vector<CatalogueProblem>& problems) {
  std::unique_ptr<SideStore> store = SideStore::OpenBeside(tool.host.catalogue, "", SideStore::Access::Read);
  if (!store->available()) {
    if (store->reason().find("no side store") == std::string::npos)
      problems.push_back({0, 0, store->UnavailableLine(), true});
    return;
  }
  for (const DiskRow& row : store->AllDiskRows()) {
    std::optional<Disk> disk = DiskOf(catalogue, row.number);
    if (!disk) {
      problems.push_back({row.number, 0, "KORVANE.DB holds facts of this number, which no disk on file has", true});
    } else if (!store->FactsOf(*disk, false)) {
      problems.push_back({row.number, 0,
                          "its facts in KORVANE.DB are of other files (stale; korvane add --refresh reads them "
                          "again from its source)",
                          true});
    }
  }
}

int RunCheck(const CheckOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue(true);
  std::vector<CatalogueProblem> problems = CheckCatalogue(catalogue);
  AddSideStoreNotes(tool, catalogue, problems);
  if (!options.disks.empty()) {
    // The problems of the chosen disks, and those of the catalogue as a whole.
    const DiskSelection selection = DiskSelection::Parse(options.disks, "check");
    std::erase_if(problems, [&](const CatalogueProblem& p) { return p.disk != 0 && !selection.Has(p.disk); });
  }
  tool.Emit(options.flags.json ? JsonReport(problems) : TextReport(catalogue, problems));
  return FaultCount(problems) == 0 ? kExitOk : kExitNothingOrProblem;
}

}  // namespace

Command AddCheckCommand(CommandLine& korvane) {
  auto options = std::make_shared<CheckOptions>();
  CommandLine check = korvane.AddCommand("check", "the integrity check: each problem with its disk and record");
  AddDisksOption(check, options->disks);
  AddFormFlags(check, options->flags, false);
  return {check, [options](Tool& tool) { return RunCheck(*options, tool); }};
}

}  // namespace korv::cli
