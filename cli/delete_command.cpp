// korvane delete N...: each disk deleted as F5 deletes one (its block made
// blank records, which stay until a compress; its pointers 0; the last
// disk number lowered when it is the disk's), all of them in one update.
// On a terminal it asks first; elsewhere --yes says the deletes are meant.
#include <unistd.h>

#include <iostream>

#include "cli/catalogue_writer.h"
#include "cli/command.h"
#include "cli/shown_text.h"
#include "index/catalogue_writers.h"
#include "index/store_disk.h"

namespace korv::cli {

namespace {

struct DeleteOptions {
  std::vector<int> numbers;
  bool yes = false;
};

bool Confirmed(Tool& tool, const std::string& question) {
  tool.err << question << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

int RunDelete(const DeleteOptions& o, Tool& tool) {
  for (int n : o.numbers) DiskNumberArgument(n, "delete");
  const bool asks = !o.yes;
  if (asks && !(isatty(STDIN_FILENO) && isatty(STDERR_FILENO)))
    throw ToolFailure(kExitUsage, "delete: give --yes to delete without being asked (no terminal to ask on)");
  CatalogueWriter writer(tool, "delete");
  CatalogueFiles& files = writer.files();
  std::string list;
  for (int n : o.numbers) {
    std::optional<Disk> disk = DiskOnFile(files, n);
    if (!disk) throw ToolFailure(kExitNothingOrProblem, "delete: disk " + std::to_string(n) + " is not in the catalogue; nothing deleted");
    if (!list.empty()) list += ", ";
    list += std::to_string(n) + " (" + Shown(disk->volume) + ")";
  }
  if (asks && !Confirmed(tool, "delete disk" + std::string(o.numbers.size() == 1 ? " " : "s ") + list + "?")) {
    tool.err << "korvane: delete: nothing deleted\n";
    return kExitNothingOrProblem;
  }
  DeleteDisks(files, o.numbers);
  writer.Close();
  tool.Emit("deleted " + list + "; the records stay blank until `korvane compress`\n");
  return kExitOk;
}

}  // namespace

Command AddDeleteCommand(CommandLine& korvane) {
  auto options = std::make_shared<DeleteOptions>();
  CommandLine del = korvane.AddCommand("delete", "take disks out of the catalogue, as F5 does (asks first on a terminal)");
  del.AddOption("number", options->numbers, "disk numbers").Required();
  del.AddFlag("-y,--yes", options->yes, "delete without asking");
  return {del, [options](Tool& tool) { return RunDelete(*options, tool); }};
}

}  // namespace korv::cli
