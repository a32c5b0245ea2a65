// The console's display rules and typed entries, on the virtual machine.
#include "store/text_rules.h"
#include "console/console.h"

#include <gtest/gtest.h>

#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

// The tests drive one Console over a VirtualMachine, and the fixture is built anew for each test,
// so the screen, queued keys and printer output do not carry over. Keys are queued with Type,
// Press or NoKey before the console call that reads them, because that call runs to its end in the
// same thread. What was shown is then read back from the machine, as row text or video cells, and
// compared with the console's own row and column. Within a test the state does carry on, so many
// steps depend on those before them.
struct ConsoleOnTheVirtualMachine : ::testing::Test {
  VirtualMachine vm;
  // Declared after the machine because members are built in order and the console is given a
  // machine that must already exist.
  Console con{vm};
  // Trailing blanks are cut so that expected rows stay short. On a blank row find_last_not_of
  // gives npos, npos + 1 wraps to 0, and the whole text is erased, leaving "".
  std::string Row(int r) {
    std::string text = vm.Row(r);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

TEST_F(ConsoleOnTheVirtualMachine, TabRule) {
  struct Case { int startColumn; int tab; int endRow; int endColumn; };
  // A target at the current column moves nothing, even at column 80; a target behind it, 15 from
  // column 20, is reached on the next row.
  const Case cases[] = {{1, 15, 5, 15}, {15, 15, 5, 15}, {20, 15, 6, 15}, {80, 80, 5, 80}};
  for (const Case& c : cases) {
    con.ClearScreen();
    con.Locate(5, c.startColumn);
    con.Tab(c.tab);
    EXPECT_EQ(con.row(), c.endRow) << c.startColumn << "->" << c.tab;
    EXPECT_EQ(con.column(), c.endColumn) << c.startColumn << "->" << c.tab;
  }
}

TEST_F(ConsoleOnTheVirtualMachine, TabOverwritesSkippedCells) {
  con.ClearScreen();
  con.Locate(3, 1);
  con.PrintText("abcdefghij", false);
  con.Locate(3, 3);
  // From column 3 to 8 blanks go over columns 3 to 7, so "cdefg" is lost while "h" at column 8
  // stays.
  con.Tab(8);
  EXPECT_EQ(Row(3), "ab     hij");
  con.Locate(3, 8);
  con.Tab(8);  // at the column: nothing is written
  EXPECT_EQ(Row(3), "ab     hij");
  con.Locate(4, 1);
  // Twenty characters leave the cursor at column 21, already past the target 15.
  con.PrintText(std::string(20, 'y'), false);
  con.Tab(15);  // beyond: next row, then 14 blanks
  EXPECT_EQ(con.row(), 5);
  EXPECT_EQ(con.column(), 15);
}

TEST_F(ConsoleOnTheVirtualMachine, FullRowThenLineEndLeavesNoEmptyRow) {
  con.ClearScreen();
  // Eighty characters fill row 1 exactly, and the line end must then count as the one step to row
  // 2, not add a second to row 3.
  con.PrintText(std::string(80, '='), true);
  EXPECT_EQ(con.row(), 2);
  EXPECT_EQ(con.column(), 1);
  con.PrintText("next", true);
  EXPECT_EQ(Row(2), "next");
}

TEST_F(ConsoleOnTheVirtualMachine, FitRuleMovesTextThatDoesNotFit) {
  con.ClearScreen();
  // Each text has 13 characters, so six take 78 columns. The seventh does not fit in the last two
  // and moves whole to row 2.
  for (int i = 0; i < 7; ++i) con.PrintText("NAME0000.EXT ", false);
  EXPECT_EQ(Row(1), "NAME0000.EXT NAME0000.EXT NAME0000.EXT NAME0000.EXT NAME0000.EXT NAME0000.EXT");
  EXPECT_EQ(Row(2), "NAME0000.EXT");
  // A text longer than a row starts at column 1 and runs on.
  con.Locate(10, 5);
  // Only 76 columns are left from column 5, so row 10 stays blank and the 100 characters split
  // into 80 and 20.
  con.PrintText(std::string(100, 'z'), false);
  EXPECT_EQ(Row(10), "");
  EXPECT_EQ(Row(11), std::string(80, 'z'));
  EXPECT_EQ(Row(12), std::string(20, 'z'));
}

TEST_F(ConsoleOnTheVirtualMachine, PrintIntegerUsesPrintForm) {
  con.ClearScreen();
  con.PrintText("Data File has ", false);
  // The number brings a blank in the sign's place and one after it; with the blanks of the texts
  // around it, two show on each side.
  con.PrintInteger(123, false);
  con.PrintText(" records.", false);
  EXPECT_EQ(Row(1), "Data File has  123  records.");
}

TEST_F(ConsoleOnTheVirtualMachine, LineEndOnBottomRowScrolls) {
  con.ClearScreen();
  con.Locate(1, 1);
  con.PrintText("top", true);
  con.Locate(25, 1);
  // The line end on row 25 moves everything up one: "bottom" goes to row 24, "top" leaves the
  // screen, and the cursor stays on row 25.
  con.PrintText("bottom", true);
  EXPECT_EQ(Row(24), "bottom");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(con.row(), 25);
}

TEST_F(ConsoleOnTheVirtualMachine, ColoursAndMonitorSchemes) {
  con.SetMonitorColours("CLR");
  EXPECT_EQ(con.foreground(), 14);
  EXPECT_EQ(con.background(), 1);
  EXPECT_EQ(vm.Video().border, 1);
  con.SetMonitorColours("BW");
  EXPECT_EQ(con.foreground(), 7);
  EXPECT_EQ(con.background(), 0);
  EXPECT_EQ(vm.Video().border, 1);  // border unchanged
  // An unknown scheme changes nothing, so the foreground is still the 7 set by "BW".
  con.SetMonitorColours("XX");
  EXPECT_EQ(con.foreground(), 7);
  // 31 is 16 + 15: the 16 becomes bit 7 of the attribute, 15 is the foreground, and background 1
  // lands in the high half as 0x10.
  con.SetColour(31, 1);
  con.ClearScreen();
  con.PrintText("!", false);
  EXPECT_EQ(vm.Video().At(1, 1).attr, 0x80 | 0x10 | 15);
}

TEST_F(ConsoleOnTheVirtualMachine, ReadKeyReturnsEmptyWhenNothingWaits) {
  vm.NoKey();
  vm.Press(keys::F(1));
  EXPECT_EQ(con.ReadKey(), "");
  // The length is given because the text starts with a zero byte; built from a plain C string it
  // would be empty.
  EXPECT_EQ(con.ReadKey(), std::string("\0;", 2));
}

TEST_F(ConsoleOnTheVirtualMachine, WaitKeySkipsEmptyReadings) {
  vm.NoKey();
  vm.NoKey();
  vm.Type("x");
  EXPECT_EQ(con.WaitKey(), "x");
}

TEST_F(ConsoleOnTheVirtualMachine, InputIntegerEntriesAndReasks) {
  struct Case { const char* typed; int expected; int redos; bool overflow; };
  // An entry must fit 16 bits: -32768 is taken, while 40000 shows Overflow and is asked again. A
  // fraction is rounded, an empty entry is 0, and a blank between digits is refused.
  const Case cases[] = {
      {"12\r", 12, 0, false},         {"\r", 0, 0, false},
      {"  -7  \r", -7, 0, false},     {"1,2\r5\r", 5, 1, false},
      {"abc\r3\r", 3, 1, false},      {"40000\r9\r", 9, 1, true},
      {"-32768\r", -32768, 0, false}, {"2.5\r", 3, 0, false},
      {"12x\b\r", 12, 0, false},      {"1 2\r4\r", 4, 1, false},
  };
  for (const Case& c : cases) {
    con.ClearScreen();
    con.Locate(10, 20);
    vm.Type(c.typed);
    EXPECT_EQ(con.InputInteger(""), c.expected) << c.typed;
    std::string screen = vm.Screen();
    int redos = 0;
    // Each search starts one past the last hit, so every message on the screen is counted once;
    // the screen is cleared for each case, so earlier ones do not count.
    for (std::size_t p = screen.find("Redo from start"); p != std::string::npos;
         p = screen.find("Redo from start", p + 1))
      ++redos;
    EXPECT_EQ(redos, c.redos) << c.typed;
    EXPECT_EQ(screen.find("Overflow") != std::string::npos, c.overflow) << c.typed;
  }
}

TEST_F(ConsoleOnTheVirtualMachine, InputIntegerShowsPromptAndReaskOnScreen) {
  con.ClearScreen();
  con.Locate(12, 20);
  // Both entries are queued before the one call, which refuses the first and takes the second.
  vm.Type("x1\r");
  vm.Type("77\r");
  EXPECT_EQ(con.InputInteger("INPUT THE FIRST DISK"), 77);
  EXPECT_EQ(Row(12), "                   INPUT THE FIRST DISK? x1");
  EXPECT_EQ(Row(13), "Redo from start");
  // The prompt is shown again from column 1, not from column 20 where it first stood.
  EXPECT_EQ(Row(14), "INPUT THE FIRST DISK? 77");
  EXPECT_EQ(con.row(), 15);
  EXPECT_EQ(con.column(), 1);
}

TEST_F(ConsoleOnTheVirtualMachine, InputTextRules) {
  struct Case { const char* typed; const char* expected; bool redo; };
  // Outer blanks and tabs are dropped and a bare comma forces a new entry; quotes keep the comma
  // and are themselves removed.
  const Case cases[] = {
      {"  two words  \r", "two words", false},
      {"\r", "", false},
      {"a,b\rok\r", "ok", true},
      {"\"x, y\"\r", "x, y", false},
      {"\tlead\r", "lead", false},
  };
  for (const Case& c : cases) {
    con.ClearScreen();
    vm.Type(c.typed);
    EXPECT_EQ(con.InputText(""), c.expected) << c.typed;
    EXPECT_EQ(vm.Screen().find("Redo from start") != std::string::npos, c.redo) << c.typed;
  }
}

TEST_F(ConsoleOnTheVirtualMachine, InputLineKeepsEverything) {
  const std::string entries[] = {"  two words  ", "a,b", "\"q\""};
  for (const std::string& e : entries) {
    con.ClearScreen();
    vm.Type(e + "\r");
    EXPECT_EQ(con.InputLine(""), e);
    // Row cuts trailing blanks, so the expected text is cut the same way, although InputLine
    // returned them.
    EXPECT_EQ(Row(1), e.substr(0, e.find_last_not_of(' ') + 1));
  }
}

TEST_F(ConsoleOnTheVirtualMachine, TypedEntryEditing) {
  con.ClearScreen();
  // Six letters fit in columns 75 to 80 and four run on. Five Backspaces lead back across the
  // row's edge to "abcde", so "Z" lands in column 80.
  con.Locate(1, 75);
  vm.Type("abcdefghij");  // runs on into row 2
  for (int i = 0; i < 5; ++i) vm.Press(keys::kBackspace);
  vm.Press(keys::F(1));  // extended keys do nothing in an entry
  vm.Type("Z\r");
  EXPECT_EQ(con.InputLine(""), "abcdeZ");
  EXPECT_EQ(Row(1), std::string(74, ' ') + "abcdeZ");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(con.row(), 2);
  con.ClearScreen();
  vm.Type("junk\x1bok\r");  // Esc clears the entry
  EXPECT_EQ(con.InputLine(""), "ok");
  EXPECT_EQ(Row(1), "ok");
  int before = vm.beeps();
  vm.Press(keys::kBackspace);  // nothing to take back: beep
  vm.Type("\r");
  EXPECT_EQ(con.InputLine(""), "");
  EXPECT_EQ(vm.beeps(), before + 1);
}

TEST_F(ConsoleOnTheVirtualMachine, TypedEntryIsBounded) {
  // Of 300 characters 255 are kept, and each of the other 45 beeps.
  vm.Type(std::string(300, 'k') + "\r");
  EXPECT_EQ(con.InputLine("").size(), 255u);
  EXPECT_EQ(vm.beeps(), 45);
}

TEST_F(ConsoleOnTheVirtualMachine, MakeDateText) {
  struct Case { int y, m, d; const char* text; };
  const Case cases[] = {{1989, 1, 5, "05JAN89"}, {1999, 12, 31, "31DEC99"}, {2026, 9, 27, "27SEP26"}};
  for (const Case& c : cases) {
    vm.SetDate(c.y, c.m, c.d);
    EXPECT_EQ(con.MakeDateText(), c.text);
  }
}

TEST_F(ConsoleOnTheVirtualMachine, WaitSecondsSleepsAcrossMidnight) {
  con.WaitSeconds(0);
  EXPECT_EQ(vm.sleptSeconds(), 0);
  // The clock stands 1.5 seconds before midnight, so a wait of 4 seconds ends at 2.5 on the new
  // day, although the reading falls back to 0 on the way.
  vm.SetTime(86400.0 - 1.5);
  con.WaitSeconds(4);
  EXPECT_NEAR(vm.sleptSeconds(), 4.0, 1e-9);
  EXPECT_NEAR(vm.SecondsSinceMidnight(), 2.5, 1e-9);
}

struct RecordingTrap : ErrorTrap {
  std::vector<int> codes;
  // Returning without a throw is what lets Run try the step again.
  void Handle(const DosError& e) override { codes.push_back(e.code()); }
};

TEST_F(ConsoleOnTheVirtualMachine, RunRetriesThroughTheTrapAndPropagatesWithout) {
  int attempts = 0;
  auto failTwice = [&] {
    if (++attempts <= 2) throw DosError(kDriveNotReady, "A:");
    return attempts;
  };
  EXPECT_THROW(con.Run(failTwice), DosError);
  RecordingTrap trap;
  con.InstallTrap(&trap);
  // The call without a trap already used one attempt; from 0 again, two attempts fail and the
  // third returns 3.
  attempts = 0;
  EXPECT_EQ(con.Run(failTwice), 3);
  EXPECT_EQ(trap.codes, (std::vector<int>{71, 71}));
}

TEST_F(ConsoleOnTheVirtualMachine, PrinterChannelKeepsItsOwnColumn) {
  con.Printer().Tab(10);
  con.Printer().PrintText("DISK : ", false);
  con.Printer().Tab(5);  // behind the printer's column: line end first
  // The field is six wide, so 42 comes with four blanks before it, on top of the four that Tab(5)
  // wrote.
  con.Printer().PrintUsing(42, "######");
  con.Printer().PrintInteger(7, true);
  con.Printer().PrintText("\x1b@", true);
  EXPECT_EQ(vm.printed(), std::string(9, ' ') + "DISK : \r\n    " + "    42 7 \r\n\x1b@\r\n");
  EXPECT_EQ(con.column(), 1);  // the screen's cursor did not move
}

TEST_F(ConsoleOnTheVirtualMachine, PrinterFailureGoesToTheTrapAndTheLineIsSentAgain) {
  RecordingTrap trap;
  con.InstallTrap(&trap);
  // The next two sendings fail, so the trap hears code 27 twice and the third sending prints the
  // line, once only.
  vm.FailPrinter(kOutOfPaper, 2);
  con.Printer().PrintText("LINE", true);
  EXPECT_EQ(trap.codes, (std::vector<int>{27, 27}));
  EXPECT_EQ(vm.printed(), "LINE\r\n");
  con.Printer().EndJob();
  EXPECT_EQ(vm.printJobs(), 1);
}

}  // namespace
}  // namespace korv
