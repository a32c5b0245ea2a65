// Which journals are updates of the catalogue: only record writes, the
// settings and pointer files and RFILE.NEW taking RFILE.DAT's place, all
// beside the journal (with its drive, or bare); and how their names are
// then given the journal's drive.
#include <gtest/gtest.h>

#include "store/update_journal.h"

namespace korv {
namespace {

// The list is taken by value so that the names can be moved out of it. Every file gets the same
// contents, which leaves the name as the only difference between cases.
UpdateJournal Files(std::vector<std::string> names) {
  UpdateJournal journal;
  for (std::string& name : names) journal.files.push_back({std::move(name), "bytes"});
  return journal;
}

UpdateJournal Rename(const std::string& from, const std::string& to) {
  UpdateJournal journal;
  journal.renames.push_back({from, to});
  return journal;
}

TEST(UpdateJournalValidation, OnlyTheCataloguesOwnStepsBesideTheJournal) {
  struct Case {
    UpdateJournal journal;
    std::string prefix;
    bool valid;
  };
  // A journal of record writes alone names no files, so it is valid without any drive question.
  UpdateJournal records;
  records.records.push_back({7, std::string(32, 'x')});
  // Names match in either case. Under prefix "B:" both a bare name and one with B: are accepted,
  // but A: is refused there and under the empty prefix alike. Naming a file twice is refused, and
  // so is the rename in the opposite direction, or onto another target.
  const Case cases[] = {
      {records, "", true},
      {Files({"FIUSE.DAT", "DSKPRT.DAT"}), "", true},
      {Files({"fiuse.dat"}), "", true},
      {Files({"B:FIUSE.DAT", "dskprt.dat"}), "B:", true},
      {Rename("RFILE.NEW", "RFILE.DAT"), "", true},
      {Rename("b:rfile.new", "RFILE.DAT"), "B:", true},
      {Files({"A:FIUSE.DAT"}), "", false},
      {Files({"A:FIUSE.DAT"}), "B:", false},
      {Files({"NOTES.TXT"}), "", false},
      {Files({"FIUSE.DAT", "FIUSE.DAT"}), "", false},
      {Files({"RFILE.DAT"}), "", false},
      {Files({"KORVANE.JNL"}), "", false},
      {Files({"C:\\FIUSE.DAT"}), "", false},
      {Rename("RFILE.NEW", "FIUSE.DAT"), "", false},
      {Rename("A:RFILE.NEW", "RFILE.DAT"), "", false},
      {Rename("RFILE.DAT", "RFILE.NEW"), "", false},
  };
  for (const Case& c : cases) {
    // Builds a label for the failure message: the first file's name, else the rename's source,
    // else "records".
    std::string first = c.journal.files.empty() ? (c.journal.renames.empty() ? "records" : c.journal.renames[0].from)
                                                : c.journal.files[0].name;
    // The validation result is empty when the journal is acceptable.
    EXPECT_EQ(ValidateJournal(c.journal, c.prefix).empty(), c.valid) << first << " with prefix " << c.prefix;
  }
}

// The names are rewritten in place: put in upper case and given the drive if bare. One that
// already carries B: must not get it twice, and both ends of a rename are changed.
TEST(UpdateJournalValidation, DataFilesAreNamedBesideTheJournal) {
  UpdateJournal journal = Files({"fiuse.dat", "B:DSKPRT.DAT"});
  journal.renames.push_back({"rfile.new", "RFILE.DAT"});
  NameFilesBesideJournal(journal, "B:");
  EXPECT_EQ(journal.files[0].name, "B:FIUSE.DAT");
  EXPECT_EQ(journal.files[1].name, "B:DSKPRT.DAT");
  EXPECT_EQ(journal.renames[0].from, "B:RFILE.NEW");
  EXPECT_EQ(journal.renames[0].to, "B:RFILE.DAT");
}

}  // namespace
}  // namespace korv
