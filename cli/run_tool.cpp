// The frame of the tool: one parser with a subcommand per command.
#include "cli/run_tool.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/command.h"
#include "index/catalogue_lock.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_file_system.h"
#include "platform/host/dos_error.h"

namespace korv::cli {

namespace {

// Builds the parser, has each command add its subcommand and runner, parses the arguments, enters
// the catalogue directory and runs the command chosen. Options are filled by the parse and read by
// the runner, so these steps must keep their order. Parser errors end in Usage; exceptions from a
// command become a line on `err` and a status at the end of RunTool.
constexpr const char* kVersion = "korvane 1.0";

// -C: later relative paths (an -o FILE) are taken from there, as git does.
std::string EnterCatalogueDirectory(const std::string& dir) {
  std::error_code error;
  if (!dir.empty()) std::filesystem::current_path(dir, error);
  if (error) throw ToolFailure(kExitUnreadable, "cannot read the catalogue in " + dir + ": " + error.message());
  // Asked for afresh, so that messages name the full path even when -C was relative or absent.
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? dir : here.string();
}

// The first word that stands where the command should and names none (the
// parser itself would only say that a command is missing).
std::string UnknownCommand(const std::vector<std::string>& args, const std::vector<Command>& commands) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "-C" || word == "--catalogue") {
      ++i;
      continue;
    }
    if (!word.empty() && word[0] == '-') return "";
    bool known = std::any_of(commands.begin(), commands.end(),
                             [&word](const Command& c) { return c.parser.Name() == word; });
    return known ? "" : word;
  }
  return "";
}

}  // namespace

int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::vector<CommandMaker>& makers, const ToolHost* host) {
  // A wrong command line is reported like every other failure: the line
  // starts with the program's name.
  ToolParser parser(
      "korvane: lists, shows, finds, exports, checks and adds to a KORVANE catalogue, and prints its printer streams",
      "korvane", kVersion);
  CommandLine& korvane = parser.Program();
  std::string dir;
  korvane.AddOption("-C,--catalogue", dir, "the catalogue directory (default: the current directory)").TypeName("DIR");
  korvane.RequireCommands(1);
  korvane.TakeParentOptions(true);
  std::vector<Command> commands;
  for (const CommandMaker& make : makers) commands.push_back(make(korvane));

  if (!parser.Parse(args)) {
    if (std::string word = UnknownCommand(args, commands); !word.empty()) {
      err << "korvane: " << word << " is not a command\nRun with --help for more information.\n";
      return kExitUsage;
    }
    return parser.Report(out, err) == 0 ? kExitOk : kExitUsage;
  }
  auto chosen = std::find_if(commands.begin(), commands.end(), [](const Command& c) { return c.parser.Chosen(); });
  if (chosen == commands.end()) return kExitUsage;
  try {
    if (chosen->passOn) return chosen->passOn();
    // Drives A to E play no part in the catalogue's names.
    DriveMap drives;
    HostFileSystem catalogueFiles(drives);
    RealHostFiles hostFiles;
    Tool tool{out, err, EnterCatalogueDirectory(dir), host ? *host : ToolHost{catalogueFiles, hostFiles}};
    return chosen->run(tool);
  } catch (const ToolFailure& e) {
    err << "korvane: " << e.what() << '\n';
    return e.status;
  } catch (const CatalogueInUse& e) {
    err << "korvane: " << InUseText(e.holder()) << '\n';
    return kExitInUse;
  } catch (const DosError& e) {
    err << "korvane: " << e.what() << '\n';
    return kExitUnreadable;
  } catch (const std::exception& e) {
    err << "korvane: " << e.what() << '\n';
    return kExitNothingOrProblem;
  }
}

}  // namespace korv::cli
