// The command line of `korvane` as its commands declare it: a command's
// subcommand, its options, flags and positionals, their checks, defaults
// and help texts. The parser behind it (CLI11) is header-only and defines
// its members in its classes, so every source that called it compiled and
// optimised them again; these handles are implemented once, in
// command_line.cpp, the only source that includes the parser.
#pragma once

#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace korv::cli {

// One option, flag or positional of a command, as added: each call says one
// more thing about it and hands the option back, so that they chain. The
// handles name the parser's own options and commands: they are used while
// the ToolParser lives (RunTool runs the chosen command in its time).
class CommandOption {
 public:
  CommandOption() = default;
  explicit CommandOption(CLI::Option* option) : option_(option) {}

  // The word for its value in --help (TEXT, INT... by default).
  CommandOption& TypeName(const std::string& name);
  // A command line without it is refused.
  CommandOption& Required();
  // The two are refused together.
  CommandOption& Excludes(const CommandOption& other);
  // Only one of these values is taken; --help lists them.
  CommandOption& OneOf(std::initializer_list<const char*> values);
  CommandOption& OneOf(std::initializer_list<int> values);
  // Only a whole number from `lowest` to `highest` (each value, for several).
  CommandOption& InRange(int lowest, int highest);
  // Only a number above 0.
  CommandOption& Positive();
  // --help shows the variable's value as it is now as the default.
  CommandOption& ShowDefault();

  // Whether the command line held it (for "" given against not given).
  bool Given() const;

 private:
  CLI::Option* option_ = nullptr;
};

// A command (or the program itself, or a group of a command's options):
// where options are added. A handle: copies name the same command.
class CommandLine {
 public:
  CommandLine() = default;
  explicit CommandLine(CLI::App* app) : app_(app) {}

  // A command of the program: its name and its line in the program's --help.
  CommandLine AddCommand(const std::string& name, const std::string& summary);
  // A group of options, listed under `name` in --help.
  CommandLine AddGroup(const std::string& name, const std::string& description);

  // "-o,--output" for an option, "file" for a positional. A variable's
  // type is the value's: a vector takes several, an optional tells
  // whether one was given.
  CommandOption AddOption(const std::string& names, std::string& variable, const std::string& help);
  CommandOption AddOption(const std::string& names, int& variable, const std::string& help);
  CommandOption AddOption(const std::string& names, std::optional<std::string>& variable, const std::string& help);
  CommandOption AddOption(const std::string& names, std::optional<int>& variable, const std::string& help);
  CommandOption AddOption(const std::string& names, std::vector<std::string>& variable, const std::string& help);
  CommandOption AddOption(const std::string& names, std::vector<int>& variable, const std::string& help);
  CommandOption AddFlag(const std::string& names, bool& variable, const std::string& help);
  // An option added before, by one of its names.
  CommandOption OptionNamed(const std::string& name) const;

  // Text after the options in --help.
  void Footer(const std::string& text);
  // For a group: how many of its options may be given (0: no limit).
  void RequireOptions(int least, int most);
  // Exactly `count` commands are to be given.
  void RequireCommands(int count);
  // Options of the program are taken after the command's name too.
  void TakeParentOptions(bool take);
  // Every word after the command's name is taken as it is, --help
  // included, for another program to read.
  void TakeEverythingAfter();

  const std::string& Name() const;
  // Whether the parsed command line chose this command.
  bool Chosen() const;

 private:
  CLI::App* app_ = nullptr;
};

// The parser of the whole program: its name, summary and version, where
// its commands are added, and the parse with its help and its messages.
class ToolParser {
 public:
  // Messages about a wrong command line begin with "`name`: ".
  ToolParser(const std::string& summary, const std::string& name, const std::string& version);
  ~ToolParser();
  ToolParser(const ToolParser&) = delete;
  ToolParser& operator=(const ToolParser&) = delete;

  CommandLine& Program() { return program_; }

  // Parses `args` (without the program's name). False when it is no
  // command to run: --help, --version or a wrong command line, which
  // Report then writes.
  bool Parse(const std::vector<std::string>& args);
  // The help, the version or the message of the failed parse, on `out`
  // (help, version) or `err`; returns the parser's status, 0 for help and
  // version.
  int Report(std::ostream& out, std::ostream& err);

 private:
  std::unique_ptr<CLI::App> app_;
  CommandLine program_;
  std::exception_ptr failure_;
};

}  // namespace korv::cli
