// The command-line handles the commands declare their options through: each
// check refuses with the line the tool prints under its name, what was
// given lands in the variables (an optional told from an empty text, a
// group's option told given or not), a command that takes everything after
// it takes --help too, and --help shows the checks and defaults.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korv::cli {
namespace {

// The member initialisers are the values an option keeps when it is not given: a run without
// --sort leaves "number", which is also the default that ShowDefault prints in the help.
struct Options {
  std::string dir;
  std::string sort = "number";
  int records = 4000;
  std::vector<int> numbers;
  int pages = 1000;
  bool json = false, csv = false;
  // Empty optional means the option was not given; --text followed by an empty argument gives an
  // optional holding "", which a plain string could not tell from absence.
  std::optional<std::string> text;
  std::optional<int> first;
  std::string name;
  CommandOption nameOption;  // alive with the parser only
  bool nameGiven = false;
  std::vector<std::string> sources;
};

struct Outcome {
  bool parsed = false;
  int status = 0;  // the parser's, when not parsed
  std::string out, err;
  std::string chosen;
  Options options;
};

// Declares a small tool, runs it on args and returns what came out. The parser is built anew for
// each call, so nothing given in one case carries into the next. It writes through references into
// outcome.options and dies on return, so callers may read the plain values but must not use
// nameOption.
Outcome Parse(const std::vector<std::string>& args) {
  Outcome outcome;
  Options& o = outcome.options;
  ToolParser parser("the tool", "tool", "tool 1.0");
  CommandLine& program = parser.Program();
  program.AddOption("-C,--catalogue", o.dir, "the directory").TypeName("DIR");
  program.RequireCommands(1);
  // Lets an option of the program stand after the command's name: in "go ... -C there" the -C
  // still reaches o.dir.
  program.TakeParentOptions(true);
  CommandLine go = program.AddCommand("go", "goes");
  go.AddOption("--sort", o.sort, "the order").OneOf({"number", "volume"}).ShowDefault();
  go.AddOption("--records", o.records, "the size").OneOf({4000, 7000});
  // Without leading dashes the name declares a positional argument, and the vector lets it repeat:
  // "go 3 5" gives {3, 5}.
  go.AddOption("number", o.numbers, "disk numbers").InRange(1, 999);
  go.AddOption("--max-pages", o.pages, "at most N").TypeName("N").Positive();
  // The handle is kept because Excludes on --csv needs it. Declaring the exclusion on one side is
  // enough: the help lists it under both flags.
  CommandOption json = go.AddFlag("--json", o.json, "JSON");
  go.AddFlag("--csv", o.csv, "CSV").Excludes(json);
  go.AddOption("--text", o.text, "a text");
  go.AddOption("--first", o.first, "the first");
  CommandLine search = go.AddGroup("search", "what to search");
  o.nameOption = search.AddOption("--name", o.name, "a name").TypeName("TEXT");
  // With 0, 0 the group neither demands nor forbids its option: "go" parses both with --name and
  // without it.
  search.RequireOptions(0, 0);
  go.Footer("The footer.");
  CommandLine need = program.AddCommand("need", "needs a source");
  need.AddOption("source", o.sources, "sources").Required();
  CommandLine pass = program.AddCommand("pass", "passes everything on");
  pass.TakeEverythingAfter();

  outcome.parsed = parser.Parse(args);
  std::ostringstream out, err;
  // Help and version requests also come back as not parsed; Report then fills out rather than err
  // and gives status 0.
  if (!outcome.parsed) outcome.status = parser.Report(out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  // Must be read here, while the parser is still alive, and saved as a plain bool for the tests.
  o.nameGiven = o.nameOption.Given();
  for (const CommandLine* command : {&go, &need, &pass})
    if (command->Chosen()) outcome.chosen = command->Name();
  return outcome;
}

TEST(CommandLine, EachCheckRefusesWithItsLineUnderTheProgramsName) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // Text that is no number at all, such as "x" for --records or 2.5 for --max-pages, gets the same
  // line as a number the check refuses, not a separate conversion message.
  const Case cases[] = {
      {{"go", "--sort", "x"}, "tool: --sort: x not in {number,volume}"},
      {{"go", "--records", "5000"}, "tool: --records: 5000 not in {4000,7000}"},
      {{"go", "--records", "x"}, "tool: --records: x not in {4000,7000}"},
      {{"go", "--max-pages", "0"}, "tool: --max-pages: Value 0 is not a whole number above 0"},
      {{"go", "--max-pages", "2.5"}, "tool: --max-pages: Value 2.5 is not a whole number above 0"},
      {{"go", "0"}, "tool: number: Value 0 not in range 1 to 999"},
      {{"go", "1", "1000"}, "tool: number: Value 1000 not in range 1 to 999"},
      {{"go", "x"}, "tool: number: Value x not in range 1 to 999"},
      {{"go", "--json", "--csv"}, "tool: --json excludes --csv"},
      {{"go", "--sort"}, "tool: --sort: 1 required TEXT:{number,volume} missing"},
      {{"need"}, "tool: source is required"},
      {{"go", "--bogus"}, "tool: The following argument was not expected: --bogus"},
      {{}, "tool: A subcommand is required"},
  };
  for (const Case& c : cases) {
    // All cases fail on the same source lines, so the trace names the arguments at fault.
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome r = Parse(c.args);
    EXPECT_FALSE(r.parsed);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.line) + "\nRun with --help for more information.\n");
  }
}

TEST(CommandLine, WhatWasGivenLandsInTheVariables) {
  Outcome r = Parse({"go", "3", "5", "--sort", "volume", "--records", "7000", "--max-pages", "2", "--csv", "--text",
                     "", "--first", "9", "-C", "there"});
  ASSERT_TRUE(r.parsed) << r.err;
  EXPECT_EQ(r.chosen, "go");
  const Options& o = r.options;
  EXPECT_EQ(o.numbers, (std::vector<int>{3, 5}));
  EXPECT_EQ(o.sort, "volume");
  EXPECT_EQ(o.records, 7000);
  EXPECT_EQ(o.pages, 2);
  EXPECT_TRUE(o.csv);
  EXPECT_FALSE(o.json);
  EXPECT_EQ(o.text, std::optional<std::string>(""));
  EXPECT_EQ(o.first, std::optional<int>(9));
  EXPECT_EQ(o.dir, "there");  // an option of the program after the command's name
  EXPECT_FALSE(o.nameGiven);

  Outcome named = Parse({"go", "--name", ""});
  ASSERT_TRUE(named.parsed) << named.err;
  // The name is empty whether --name was left out or given as "", so Given is what tells the two
  // apart.
  EXPECT_TRUE(named.options.nameGiven);
  EXPECT_FALSE(named.options.text.has_value());
  EXPECT_FALSE(named.options.first.has_value());
  EXPECT_EQ(named.options.sort, "number");

  // Here --help and the undeclared --bogus are plain arguments of pass, so the parse succeeds
  // where "go" would show its help or refuse.
  Outcome passed = Parse({"pass", "--help", "--bogus", "x"});
  ASSERT_TRUE(passed.parsed) << passed.err;
  EXPECT_EQ(passed.chosen, "pass");
  EXPECT_EQ(passed.out, "");
}

TEST(CommandLine, HelpShowsTheChecksDefaultsGroupsAndFooter) {
  Outcome help = Parse({"go", "--help"});
  EXPECT_FALSE(help.parsed);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Fragments are searched for one by one, so column spacing between them may change, but the
  // first one spans a line break and fixes the usage line directly below the description.
  for (const char* part : {"goes\nUsage: tool go [OPTIONS] [number...]", "--sort TEXT:{number,volume}=number",
                           "--records INT:{4000,7000}", "number INT:INT in [1 - 999] ...", "--max-pages N:POSITIVE",
                           "--json Excludes: --csv", "--csv Excludes: --json", "[Option Group: search]",
                           "--name TEXT", "The footer."}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part << " in:\n" << help.out;
  }
  // The version is answered although no command is named, which RequireCommands(1) would otherwise
  // refuse.
  Outcome version = Parse({"--version"});
  EXPECT_FALSE(version.parsed);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tool 1.0\n");
}

}  // namespace
}  // namespace korv::cli
