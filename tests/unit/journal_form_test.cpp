// The journal's file form: what is written reads back, a journal of the
// earlier form is still read, no torn or spent journal reads as whole, and
// a journal written over another in the same file never reads as it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/catalogue_layout.h"
#include "common/text_rules.h"
#include "common/update_journal.h"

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

TEST(JournalForm, WhatIsWrittenReadsBack) {
  const UpdateJournal journal = EveryKindOfStep();
  for (std::uint32_t serial : {0u, 1u, 0xFFFFFFFFu}) {
    std::optional<UpdateJournal> read = DecodeJournal(EncodeJournal(journal, serial));
    ASSERT_TRUE(read) << serial;
    EXPECT_EQ(Describe(*read), Describe(journal));
  }
  EXPECT_TRUE(DecodeJournal(EncodeJournal(UpdateJournal{})));
}

TEST(JournalForm, AJournalOfTheEarlierFormIsStillRead) {
  const std::string record = Fit("  1NEW NAME", 32);
  std::optional<UpdateJournal> read = DecodeJournal(EarlierForm(7, record, "FIUSE.DAT", "s"));
  ASSERT_TRUE(read);
  EXPECT_EQ(Describe(*read), "R7:" + record + ";FFIUSE.DAT:s;");
  // That form had one record a section only.
  EXPECT_FALSE(DecodeJournal(EarlierForm(7, record + record, "FIUSE.DAT", "s")));
}

TEST(JournalForm, NoTornChangedOrSpentJournalReadsAsWhole) {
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
TEST(JournalForm, ASerialTellsAJournalFromOneWrittenThereBefore) {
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

TEST(JournalForm, RecordsOutsideTheRecordNumbersAreNoJournal) {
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
