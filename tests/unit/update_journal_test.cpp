// The journal's file form: what is written reads back, also from the start
// of a longer file, the journals of the earlier forms are still read, no
// torn or spent journal reads as whole, a journal written over another in
// the same file never reads as it, and the room a journal file is made with
// holds no update while nothing torn or whole reads as that room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "store/catalogue_layout.h"
#include "store/text_rules.h"
#include "store/update_journal.h"

namespace korv {
namespace {

UpdateJournal EveryKindOfStep() {
  UpdateJournal journal;
  journal.renames.push_back({"RFILE.NEW", "RFILE.DAT"});
  journal.records.push_back({3, std::string(32, 'a')});
  journal.records.push_back({10, std::string(32 * 4, 'b')});
  journal.blanks.push_back({20, 7});
  journal.recordFileLength = 27 * 32;
  journal.files.push_back({"FIUSE.DAT", "settings\r\n"});
  journal.files.push_back({"DSKPRT.DAT", "1\r\n3\r\n"});
  return journal;
}

std::string Describe(const UpdateJournal& j) {
  std::string text;
  for (const auto& r : j.renames) text += "N" + r.from + ">" + r.to + ";";
  for (const auto& r : j.records) text += "R" + std::to_string(r.record) + ":" + r.bytes + ";";
  for (const auto& b : j.blanks) text += "B" + std::to_string(b.first) + "+" + std::to_string(b.count) + ";";
  if (j.recordFileLength) text += "L" + std::to_string(*j.recordFileLength) + ";";
  for (const auto& f : j.files) text += "F" + f.name + ":" + f.bytes + ";";
  return text;
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A journal as the earlier form wrote it: one record a section, FNV-1a.
std::string EarlierForm(int record, const std::string& bytes, const std::string& file, const std::string& contents) {
  std::string out = "KORVJNL1";
  out += 'R';
  PutU32(out, static_cast<std::uint32_t>(record));
  PutU32(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
  out += 'F';
  PutU32(out, static_cast<std::uint32_t>(file.size()));
  out += file;
  PutU32(out, static_cast<std::uint32_t>(contents.size()));
  out += contents;
  out += "END1";
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : out) {
    h ^= ch;
    h *= 16777619u;
  }
  PutU32(out, h);
  return out;
}

TEST(UpdateJournalForm, WhatIsWrittenReadsBack) {
  const UpdateJournal journal = EveryKindOfStep();
  for (std::uint32_t serial : {0u, 1u, 0xFFFFFFFFu}) {
    std::optional<UpdateJournal> read = DecodeJournal(EncodeJournal(journal, serial));
    ASSERT_TRUE(read) << serial;
    EXPECT_EQ(Describe(*read), Describe(journal));
  }
  EXPECT_TRUE(DecodeJournal(EncodeJournal(UpdateJournal{})));
}

TEST(UpdateJournalForm, AJournalOfTheEarlierFormIsStillRead) {
  const std::string record = Fit("  1NEW NAME", 32);
  std::optional<UpdateJournal> read = DecodeJournal(EarlierForm(7, record, "FIUSE.DAT", "s"));
  ASSERT_TRUE(read);
  EXPECT_EQ(Describe(*read), "R7:" + record + ";FFIUSE.DAT:s;");
  // That form had one record a section only.
  EXPECT_FALSE(DecodeJournal(EarlierForm(7, record + record, "FIUSE.DAT", "s")));
}

// A journal as the second form wrote it (the program before the journal
// said where it ends): records 3 and blanks 20 to 26 and FIUSE.DAT, serial
// 0x01020304.
const std::string kSecondForm = std::string("KORVJNL2\x04\x03\x02\x01", 12) +
                                std::string("R\x03\0\0\0\x20\0\0\0", 9) + std::string(32, 'a') +
                                std::string("B\x14\0\0\0\x07\0\0\0", 9) +
                                std::string("F\x09\0\0\0FIUSE.DAT\x0a\0\0\0settings\r\n", 28) +
                                std::string("END2\x56\xa1\x8a\x10", 8);

TEST(UpdateJournalForm, AJournalOfTheSecondFormIsStillRead) {
  ASSERT_EQ(kSecondForm.size(), 98u);
  std::optional<UpdateJournal> read = DecodeJournal(kSecondForm);
  ASSERT_TRUE(read);
  EXPECT_EQ(Describe(*read), "R3:" + std::string(32, 'a') + ";B20+7;FFIUSE.DAT:settings\r\n;");
  // That form ends where the file ends: with more bytes after it, or with
  // one of its bytes changed, it is no whole journal.
  EXPECT_FALSE(DecodeJournal(kSecondForm + std::string(100, '\0')));
  std::string changed = kSecondForm;
  changed[30] = 'b';
  EXPECT_FALSE(DecodeJournal(changed));
}

// Written over the start of a longer file (the room it was made with, or
// the spent journal of a longer update), a journal reads as itself, and
// neither the room nor what an earlier journal left after it changes that.
TEST(UpdateJournalForm, AJournalReadsAsItselfFromTheStartOfALongerFile) {
  const std::string bytes = EncodeJournal(EveryKindOfStep(), 9);
  UpdateJournal longer;
  longer.records.push_back({1, std::string(32 * 100, 'L')});
  std::string spentLonger = EncodeJournal(longer, 8);
  spentLonger.replace(0, 8, "KORVDONE");
  ASSERT_GT(spentLonger.size(), bytes.size());
  for (const std::string& after : {std::string(kJournalRoom, '\0'), spentLonger.substr(bytes.size()), std::string("x")}) {
    std::optional<UpdateJournal> read = DecodeJournal(bytes + after);
    ASSERT_TRUE(read) << after.size();
    EXPECT_EQ(Describe(*read), Describe(EveryKindOfStep()));
    EXPECT_FALSE(IsSpentJournal(bytes + after));
  }
}

// What a journal file may hold at a start, and what it is taken for: the
// room (whole, or any part of it a cut let through) holds no update and is
// no journal; a journal torn over the room, a sector of it lost or only its
// first sector there, is neither the room nor a whole journal.
TEST(UpdateJournalForm, TheRoomHoldsNoUpdateAndNothingTornReadsAsIt) {
  UpdateJournal journal;
  journal.records.push_back({5, std::string(32 * 40, 'r')});  // more than two sectors
  const std::string bytes = EncodeJournal(journal, 3);
  const std::string room(kJournalRoom, '\0');
  std::string over = room;
  over.replace(0, bytes.size(), bytes);
  std::string firstLost = over;
  std::fill_n(firstLost.begin(), 512, '\0');
  std::string secondLost = over;
  std::fill_n(secondLost.begin() + 512, 512, '\0');
  std::string firstOnly = room;
  firstOnly.replace(0, 512, bytes.substr(0, 512));
  std::string spent = over;
  spent.replace(0, 8, "KORVDONE");
  struct Case {
    const char* what;
    std::string file;
    bool whole, spent, room;
  };
  const Case cases[] = {
      {"the room", room, false, true, true},
      {"part of the room", room.substr(0, 4096), false, true, true},
      {"an empty file", "", false, true, true},
      {"a journal over the room", over, true, false, false},
      {"the same spent", spent, false, true, false},
      {"its first sector lost", firstLost, false, false, false},
      {"its second sector lost", secondLost, false, false, false},
      {"only its first sector there", firstOnly, false, false, false},
      {"the room with one byte not zero", std::string(100, '\0') + "\x01", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeJournal(c.file).has_value(), c.whole) << c.what;
    EXPECT_EQ(IsSpentJournal(c.file), c.spent) << c.what;
    EXPECT_EQ(IsJournalRoom(c.file), c.room) << c.what;
  }
}

// The journal's own length is checked like the rest of it: one that says
// it ends earlier or later than it does is no whole journal.
TEST(UpdateJournalForm, AWrongLengthIsNoJournal) {
  const std::string bytes = EncodeJournal(EveryKindOfStep(), 4);
  for (std::uint32_t length : {0u, 20u, static_cast<std::uint32_t>(bytes.size() - 1),
                               static_cast<std::uint32_t>(bytes.size() + 1), 0xFFFFFFFFu}) {
    std::string changed = bytes + std::string(64, '\0');
    for (int i = 0; i < 4; ++i) changed[12 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    EXPECT_FALSE(DecodeJournal(changed)) << length;
  }
}

TEST(UpdateJournalForm, NoTornChangedOrSpentJournalReadsAsWhole) {
  const std::string bytes = EncodeJournal(EveryKindOfStep(), 42);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(DecodeJournal(bytes.substr(0, cut))) << cut;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x20);
    EXPECT_FALSE(DecodeJournal(changed)) << at;
  }
  std::string spent = bytes;
  spent.replace(0, 8, "KORVDONE");
  EXPECT_FALSE(DecodeJournal(spent));
  EXPECT_TRUE(IsSpentJournal(spent));
  EXPECT_TRUE(IsSpentJournal(""));
  EXPECT_FALSE(IsSpentJournal(bytes));
}

// The same update written again over the spent journal of the first time,
// only the first sector of the new one reaching the disk: the file must not
// read as the first journal (which would then be carried out once more,
// over whatever was written since).
TEST(UpdateJournalForm, ASerialTellsAJournalFromOneWrittenThereBefore) {
  UpdateJournal journal;
  journal.records.push_back({5, std::string(32 * 40, 'r')});
  const std::string first = EncodeJournal(journal, 1);
  const std::string again = EncodeJournal(journal, 2);
  ASSERT_EQ(first.size(), again.size());
  ASSERT_GT(first.size(), 512u);
  std::string spent = first;
  spent.replace(0, 8, "KORVDONE");
  EXPECT_FALSE(DecodeJournal(again.substr(0, 512) + spent.substr(512)));
  EXPECT_TRUE(DecodeJournal(first.substr(0, 512) + spent.substr(512))) << "without the serial it would";
}

TEST(UpdateJournalForm, RecordsOutsideTheRecordNumbersAreNoJournal) {
  for (const auto& [first, count] : {std::pair{0, 1}, {1, 0}, {kLargestRecordNumber, 2}, {-1, 1}}) {
    UpdateJournal journal;
    journal.blanks.push_back({first, count});
    EXPECT_FALSE(DecodeJournal(EncodeJournal(journal))) << first << "+" << count;
  }
  UpdateJournal last;
  last.records.push_back({kLargestRecordNumber, std::string(32, 'z')});
  EXPECT_TRUE(DecodeJournal(EncodeJournal(last)));
  last.records[0].bytes += std::string(32, 'z');
  EXPECT_FALSE(DecodeJournal(EncodeJournal(last)));
  UpdateJournal ragged;
  ragged.records.push_back({1, std::string(40, 'z')});
  EXPECT_FALSE(DecodeJournal(EncodeJournal(ragged)));
}

}  // namespace
}  // namespace korv
