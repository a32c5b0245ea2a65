// korvane check: the integrity check of the catalogue core, one line per
// problem with the disk and record concerned.
#include "cli/command.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "index/integrity_check.h"

namespace korv::cli {

namespace {

// Runs the integrity check and reports its result in two forms, text or JSON. The parser fills the
// options, RunCheck reads the catalogue, has it checked and passes the problem list to one of the
// two reports. An empty list means sound, both in the report and in the exit status.
struct CheckOptions {
  FormFlags flags;
};

std::string ProblemLine(const CatalogueProblem& problem) {
  // Zero stands for no particular disk or record. Disk 3 with record 12 gives "disk 3, record 12:
  // ...", while zeros in both give "catalogue: ...".
  std::string where = problem.disk != 0 ? "disk " + std::to_string(problem.disk) : "catalogue";
  if (problem.record != 0) where += ", record " + std::to_string(problem.record);
  return where + ": " + problem.text + "\n";
}

std::string TextReport(const CatalogueSnapshot& catalogue, const std::vector<CatalogueProblem>& problems) {
  std::string out;
  for (const CatalogueProblem& problem : problems) out += ProblemLine(problem);
  // Without problems the loop above adds nothing, so this line keeps a sound result from printing
  // as empty output.
  if (problems.empty()) {
    out += "sound: " + std::to_string(DisksOf(catalogue).size()) + " disks, " +
           std::to_string(catalogue.settings.usedRecords) + " of " +
           std::to_string(catalogue.settings.recordCapacity) + " records in use\n";
  }
  return out;
}

std::string JsonReport(const std::vector<CatalogueProblem>& problems) {
  nlohmann::json list = nlohmann::json::array();
  for (const CatalogueProblem& problem : problems)
    list.push_back({{"disk", problem.disk}, {"record", problem.record}, {"text", problem.text}});
  return JsonText({{"sound", problems.empty()}, {"problems", std::move(list)}});
}

int RunCheck(const CheckOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue(true);
  std::vector<CatalogueProblem> problems = CheckCatalogue(catalogue);
  tool.Emit(options.flags.json ? JsonReport(problems) : TextReport(catalogue, problems));
  return problems.empty() ? kExitOk : kExitNothingOrProblem;
}

}  // namespace

Command AddCheckCommand(CLI::App& korvane) {
  // Parsing happens after this function returns; the closure's shared pointer keeps alive the
  // flags the parser was bound to.
  auto options = std::make_shared<CheckOptions>();
  CLI::App* check = korvane.add_subcommand("check", "the integrity check: each problem with its disk and record");
  AddFormFlags(check, options->flags, false);
  return {check, [options](Tool& tool) { return RunCheck(*options, tool); }};
}

}  // namespace korv::cli
