// ncurses never draws: the programs draw only through the screen writer.
// No program links one of ncurses' drawing calls, and the start-up clear
// (wnoutrefresh and doupdate in Terminal::Start) is the only place in the
// sources where ncurses refreshes its screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/process.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// ncurses' calls that write to the terminal or mark its screen for a
// refresh that would, as the programs would link them (the macros such as
// addch and refresh end in these).
const std::set<std::string> kDrawingCalls = {
    "wrefresh",  "refresh",     "prefresh",   "pnoutrefresh", "redrawwin",  "wredrawln",   "waddch",
    "addch",     "mvaddch",     "mvwaddch",   "wechochar",    "echochar",   "pechochar",   "waddnstr",
    "waddstr",   "addstr",      "mvaddstr",   "mvwaddstr",    "waddchnstr", "waddwstr",    "waddnwstr",
    "wadd_wch",  "wadd_wchnstr", "add_wch",   "wecho_wchar",  "printw",     "wprintw",     "mvprintw",
    "mvwprintw", "vw_printw",   "vwprintw",   "wclear",       "clear",      "werase",      "erase",
    "wclrtoeol", "clrtoeol",    "wclrtobot",  "clrtobot",     "wbkgd",      "bkgd",        "wbkgrnd",
    "box",       "wborder",     "border",     "whline",       "wvline",     "winsch",      "wins_wch",
    "winsnstr",  "wins_nwstr",  "wdelch",     "wscrl",        "scroll",     "wdeleteln",   "winsdelln",
    "putwin",    "overlay",     "overwrite",  "copywin",      "clearok",    "immedok",
};
// (wtouchln stays allowed: untouchwin, the guard that keeps the key reading
// from refreshing stdscr, is made of it.)

// The programs that link the terminal backend.
const char* const kPrograms[] = {"KORVANE3", "DISKPREP", "FIXDPREP", "XFERDISK", "keyecho"};

// The names of the functions `program` takes from shared libraries, without
// their symbol versions.
std::set<std::string> ImportedFunctions(const std::string& program) {
  ProcessResult nm = RunProcess({"nm", "-D", "--undefined-only", program});
  EXPECT_TRUE(nm.started && nm.exitStatus == 0) << "nm " << program << ": " << nm.err;
  std::set<std::string> names;
  std::istringstream lines(nm.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    names.insert(name.substr(0, name.find('@')));
  }
  return names;
}

TEST(TerminalDrawing, NoProgramLinksAnNcursesDrawingCall) {
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const std::string path = std::string(KORV_BIN_DIR) + "/" + program;
    ASSERT_TRUE(fs::exists(path)) << path;
    const std::set<std::string> imported = ImportedFunctions(path);
    ASSERT_TRUE(imported.count("newterm")) << "the program is expected to run ncurses";
    for (const std::string& call : kDrawingCalls) EXPECT_FALSE(imported.count(call)) << call << " is linked";
  }
}

// Each source file of the programs (not the tests) with its text.
std::vector<std::pair<std::string, std::string>> ProgramSources() {
  std::vector<std::pair<std::string, std::string>> sources;
  for (const char* folder : {"platform", "console", "store", "index", "catalog", "transfer", "prepare", "cli", "render"}) {
    const fs::path root = fs::path(KORV_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      sources.emplace_back(fs::relative(entry.path(), KORV_SOURCE_DIR).string(),
                           std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
  return sources;
}

TEST(TerminalDrawing, TheStartUpClearIsTheOnlyRefreshInTheSources) {
  const std::regex call(R"(\b(wnoutrefresh|doupdate)\s*\()");
  std::vector<std::string> found;
  for (const auto& [path, text] : ProgramSources()) {
    for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it)
      found.push_back(path + ": " + (*it)[1].str());
  }
  const std::vector<std::string> expected = {"platform/terminal/terminal.cpp: wnoutrefresh",
                                             "platform/terminal/terminal.cpp: doupdate"};
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace korv
