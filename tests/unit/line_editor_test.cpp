// The typed entry's line editor: scripts of keys, the entry they leave, its
// echo on the screen and where the cursor stands; and through the console,
// the beeps of keys that can do nothing and the rules of the entries kept.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/virtual_machine.h"

namespace korv {
namespace {

// A script: plain text is typed a character at a time; the names below are
// the editing keys.
std::vector<std::string> Keys(std::initializer_list<std::string> parts) {
  std::vector<std::string> keys;
  for (const std::string& part : parts) {
    // A part is a key name only when it is the whole string. Anything else, a misspelt name
    // included, is typed character by character, so "ab\r" is a, b and Enter.
    if (part == "<L>") keys.push_back(keys::kLeft);
    else if (part == "<R>") keys.push_back(keys::kRight);
    else if (part == "<Home>") keys.push_back(keys::kHome);
    else if (part == "<End>") keys.push_back(keys::kEnd);
    else if (part == "<Del>") keys.push_back(keys::kDel);
    else if (part == "<Ins>") keys.push_back(keys::kIns);
    else if (part == "<BS>") keys.push_back(keys::kBackspace);
    else if (part == "<Esc>") keys.push_back(keys::kEsc);
    else if (part == "<F1>") keys.push_back(keys::F(1));
    else for (char c : part) keys.emplace_back(1, c);
  }
  return keys;
}

std::string Trimmed(const VideoBuffer& v, int row) {
  std::string text = v.RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Rows and columns count from 1. Only the rows listed are compared, so a case names each row whose
// echo matters, an empty one too.
struct EditCase {
  const char* what;
  int row, col;  // where the entry starts
  std::vector<std::string> keys;
  std::string entry;
  std::vector<std::pair<int, std::string>> rows;  // the echo, rows trimmed
  int cursorRow, cursorCol;
  bool pendingWrap = false;
};

TEST(LineEditor, KeyScriptsEditTheEntryAndItsEcho) {
  // The pads are the blank columns before the entry: 9 for a start at column 10, 77 for one at
  // column 78, which leaves room for three characters before the row of 80 is full.
  const std::string pad9(9, ' ');
  const std::string pad77(77, ' ');
  // When the bottom row scrolls, the entry's start moves up with it: "abcd" from row 25, column 79
  // puts "ab" at the end of the row, "c" scrolls that to row 24, and "cd" ends in row 25 with the
  // cursor at column 3. An insert can scroll as well, and the cursor then follows its character to
  // row 24.
  const EditCase cases[] = {
      {"typing appends", 1, 10, Keys({"abc"}), "abc", {{1, pad9 + "abc"}}, 1, 13},
      {"Left then a character overtypes", 1, 10, Keys({"abc", "<L>", "<L>", "X"}), "aXc", {{1, pad9 + "aXc"}}, 1, 12},
      {"Ins then characters insert", 1, 10, Keys({"abc", "<L>", "<L>", "<Ins>", "XY"}), "aXYbc",
       {{1, pad9 + "aXYbc"}}, 1, 13},
      {"Ins again overtypes again", 1, 10, Keys({"abc", "<Home>", "<Ins>", "X", "<Ins>", "Y"}), "XYbc",
       {{1, pad9 + "XYbc"}}, 1, 12},
      {"Home and Del take the first character", 1, 10, Keys({"abc", "<Home>", "<Del>"}), "bc", {{1, pad9 + "bc"}}, 1,
       10},
      {"Backspace inside the entry", 1, 10, Keys({"abc", "<L>", "<BS>"}), "ac", {{1, pad9 + "ac"}}, 1, 11},
      {"End goes back to the end", 1, 10, Keys({"abc", "<Home>", "<End>", "d"}), "abcd", {{1, pad9 + "abcd"}}, 1, 14},
      {"Right moves on", 1, 10, Keys({"abc", "<Home>", "<R>", "<R>", "Z"}), "abZ", {{1, pad9 + "abZ"}}, 1, 13},
      {"Esc clears all", 1, 10, Keys({"abc", "<L>", "<Esc>", "z"}), "z", {{1, pad9 + "z"}}, 1, 11},
      {"other extended keys do nothing", 1, 10, Keys({"ab", "<F1>", "c"}), "abc", {{1, pad9 + "abc"}}, 1, 13},
      {"the entry runs on into the next row", 1, 78, Keys({"abcde"}), "abcde", {{1, pad77 + "abc"}, {2, "de"}}, 2, 3},
      {"an insert pushes characters into the next row", 1, 78, Keys({"abcde", "<Home>", "<Ins>", "X"}), "Xabcde",
       {{1, pad77 + "Xab"}, {2, "cde"}}, 1, 79},
      {"a delete pulls them back", 1, 78, Keys({"abcde", "<Home>", "<Del>"}), "bcde", {{1, pad77 + "bcd"}, {2, "e"}},
       1, 78},
      {"at column 80 the cursor waits at the end of the row", 1, 78, Keys({"abc"}), "abc", {{1, pad77 + "abc"}, {2, ""}},
       1, 80, true},
      {"Left from there stands on the last character", 1, 78, Keys({"abc", "<L>"}), "abc", {{1, pad77 + "abc"}}, 1, 80},
      {"the bottom row scrolls", 25, 79, Keys({"abcd"}), "abcd",
       {{24, std::string(78, ' ') + "ab"}, {25, "cd"}}, 25, 3},
      {"an insert at the bottom row scrolls", 25, 78, Keys({"abc", "<Home>", "<Ins>", "X"}), "Xabc",
       {{24, pad77 + "Xab"}, {25, "c"}}, 24, 79},
  };
  for (const EditCase& c : cases) {
    VideoBuffer v;
    v.Clear(0x07);
    // The cursor is placed before the editor is made, because the entry begins where the cursor
    // stands.
    v.MoveCursor(c.row, c.col);
    LineEditor editor(v, 0x07);
    for (const std::string& key : c.keys) editor.Apply(key);
    EXPECT_EQ(editor.text(), c.entry) << c.what;
    for (const auto& [row, text] : c.rows) EXPECT_EQ(Trimmed(v, row), text) << c.what << ", row " << row;
    EXPECT_EQ(v.cursorRow(), c.cursorRow) << c.what;
    EXPECT_EQ(v.cursorCol(), c.cursorCol) << c.what;
    // At column 80 the position alone is not enough. After "abc" from column 78 the cursor is past
    // the c with the wrap pending; after Left it shows the same column but stands on the c, with
    // no wrap pending.
    EXPECT_EQ(v.pendingWrap(), c.pendingWrap) << c.what;
  }
}

TEST(LineEditor, KeysThatCanDoNothingAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    LineEditor::Result last;
  };
  // Refused is for an editing key with nothing to act on and for a control character; Ignored is
  // for an extended key that the editor has no use for. The console beeps on refused keys.
  const Case cases[] = {
      {"Backspace at the start", Keys({"<BS>"}), LineEditor::Result::Refused},
      {"Del at the end", Keys({"ab", "<Del>"}), LineEditor::Result::Refused},
      {"Left at the start", Keys({"ab", "<Home>", "<L>"}), LineEditor::Result::Refused},
      {"Right at the end", Keys({"ab", "<R>"}), LineEditor::Result::Refused},
      {"a control character", Keys({"\t"}), LineEditor::Result::Refused},
      {"an extended key", Keys({"<F1>"}), LineEditor::Result::Ignored},
      {"Enter", Keys({"ab\r"}), LineEditor::Result::Finished},
  };
  for (const Case& c : cases) {
    VideoBuffer v;
    LineEditor editor(v, 0x07);
    // Edited is expected by none of the cases, so a script that applied no key would fail. Each
    // key overwrites the result, and only the last one's is compared.
    LineEditor::Result result = LineEditor::Result::Edited;
    for (const std::string& key : c.keys) result = editor.Apply(key);
    EXPECT_EQ(result, c.last) << c.what;
  }
}

TEST(LineEditor, TheEntryStopsAt255CharactersButCanBeOvertyped) {
  VideoBuffer v;
  // From row 10, column 1, the 255 characters fill three rows of 80 and 15 columns of a fourth, so
  // the entry ends in row 13 and nothing scrolls.
  v.MoveCursor(10, 1);
  LineEditor editor(v, 0x07);
  for (int i = 0; i < 255; ++i) editor.Apply("k");
  EXPECT_EQ(editor.Apply("k"), LineEditor::Result::Refused);
  editor.Apply(keys::kHome);
  editor.Apply(keys::kIns);
  EXPECT_EQ(editor.Apply("x"), LineEditor::Result::Refused);  // inserting would make 256
  // Back to overtyping: the x now replaces the first k, the length stays 255 and the full entry
  // accepts it, leaving 254 k after the x.
  editor.Apply(keys::kIns);
  EXPECT_EQ(editor.Apply("x"), LineEditor::Result::Edited);
  EXPECT_EQ(editor.text(), "x" + std::string(254, 'k'));
}

TEST(LineEditor, InsertingShowsABlockCursor) {
  VideoBuffer v;
  v.cursorStart = 6;
  v.cursorStop = 7;
  LineEditor editor(v, 0x07);
  editor.Apply(keys::kIns);
  EXPECT_TRUE(editor.inserting());
  // Inserting raises only the cursor's first line, from 6 to 3, and keeps its last. The second Ins
  // must bring back the 6 that was set before the editor was made, not a fixed shape.
  EXPECT_EQ(v.cursorStart, 3);
  EXPECT_EQ(v.cursorStop, 7);
  editor.Apply(keys::kIns);
  EXPECT_EQ(v.cursorStart, 6);
}

struct LineEditorInTypedEntry : ::testing::Test {
  // The console is built on the machine, and members are constructed in the order of their
  // declaration, so vm has to stay ahead of con.
  VirtualMachine vm;
  Console con{vm};
  // Puts the keys in the machine's queue before the console asks for them. A script therefore
  // carries its own "\r" to finish the entry that the following call reads.
  void Press(std::initializer_list<std::string> parts) {
    for (const std::string& key : Keys(parts)) vm.Press(key);
  }
};

// The rules of the entries apply to the edited line.
TEST_F(LineEditorInTypedEntry, TheEntryRulesApplyToTheEditedLine) {
  // Backspace takes the x and the 2 makes "12"; then Home, Ins and the minus sign make "-12".
  Press({"1x", "<BS>", "2", "<Home>", "<Ins>", "-", "\r"});
  EXPECT_EQ(con.InputInteger(""), -12);
  // Both answers are queued at once: the first call rejects "1,12", prints its message and reads
  // on to "7" without returning in between.
  Press({"12", "<Home>", "<Ins>", "1,", "\r", "7\r"});  // "1,12": a second item, asked again
  EXPECT_EQ(con.InputInteger(""), 7);
  EXPECT_NE(vm.Screen().find("Redo from start"), std::string::npos);
  // The edited line has two spaces, then the quoted text. The spaces before the quote and the
  // quotes themselves are not part of the value.
  Press({"Bob, Alice", "<Home>", "<Ins>", "  \"", "<End>", "\"", "\r"});
  EXPECT_EQ(con.InputText(""), "Bob, Alice");  // quoted, so the comma is part of the text
  // Left stands on the last space and Del removes it. InputLine takes the line as it is, so the
  // leading space and the comma stay.
  Press({" a,b ", "<L>", "<Del>", "\r"});
  EXPECT_EQ(con.InputLine(""), " a,b");
}

TEST_F(LineEditorInTypedEntry, RefusedKeysBeepAndTheScreenShapeComesBack) {
  con.ClearScreen();
  con.Locate(5, 1, 0, 1, 13);
  // Three of these keys can do nothing: Backspace on the empty entry, Right at its end and Left at
  // its start. Ins and Home work and make no sound. Inserting is still on at Enter, so the
  // cursor's shape has to be put back by the end of the entry.
  Press({"<BS>", "ab", "<R>", "<Ins>", "<Home>", "<L>", "\r"});
  EXPECT_EQ(con.InputLine(""), "ab");
  EXPECT_EQ(vm.beeps(), 3);
  EXPECT_FALSE(vm.Video().cursorVisible);
  EXPECT_EQ(vm.Video().cursorStart, 1);
  EXPECT_EQ(vm.Video().cursorStop, 13);
  EXPECT_EQ(con.row(), 6);
}

// Esc clears an entry at once: while the entry reads keys a lone ESC is
// not held back for a function key; afterwards it is again.
TEST_F(LineEditorInTypedEntry, EscIsReadAtOnceOnlyWhileAnEntryReadsKeys) {
  Press({"ab\r"});
  EXPECT_EQ(con.InputLine(""), "ab");
  // One poll for each key read, a, b and Enter, all with the mode on. The WaitKey below is outside
  // an entry and must not add to the count.
  EXPECT_EQ(vm.escAtOncePolls(), 3);
  EXPECT_FALSE(vm.escAtOnce());
  vm.Press("x");
  con.WaitKey();
  EXPECT_EQ(vm.escAtOncePolls(), 3);
  // The request to end leaves InputLine by an exception, so the mode has to be switched off on
  // that way out as well as after Enter.
  vm.Signal(15);
  EXPECT_THROW(con.InputLine(""), EndRequested);
  EXPECT_FALSE(vm.escAtOnce()) << "an entry ended by a request to end";
}

}  // namespace
}  // namespace korv
