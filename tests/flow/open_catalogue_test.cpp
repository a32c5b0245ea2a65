// Start-up and the flow-test fixture open a catalogue with the same code of
// the core: an update cut short (its whole journal beside the data files)
// is carried out before anything is shown.
#include <gtest/gtest.h>

#include "common/text_rules.h"
#include "common/update_journal.h"
#include "tests/support/catalogue_fixture.h"

namespace korv::test {
namespace {

// The catalogue of disk 1, with the journal of an update that renamed its
// volume and had not been carried out.
void WithInterruptedUpdate(CatalogueFixture& f) {
  f.data.AddDisk({.number = 1, .volume = "OLD NAME", .files = {{"A", "TXT"}}});
  f.WriteData();
  UpdateJournal journal;
  journal.records.push_back({1, Fit("  1NEW NAME", 32)});
  f.vm.WriteFile("KORVANE.JNL", EncodeJournal(journal));
}

TEST(OpenCatalogue, StartUpAndTheFixtureBothCarryOutAnInterruptedUpdate) {
  for (bool fromStartUp : {true, false}) {
    SCOPED_TRACE(fromStartUp ? "start-up" : "fixture");
    CatalogueFixture f;
    WithInterruptedUpdate(f);
    f.vm.Type("n");
    if (fromStartUp) f.RunProgram();
    else f.RunFrom({MainMenu});
    EXPECT_EQ(f.RecordOnDisk(1).substr(0, 11), "  1NEW NAME");
    // The journal file may stay for the run's own updates, but holds
    // nothing that would be carried out again.
    EXPECT_FALSE(f.vm.HasFile("KORVANE.JNL") && DecodeJournal(f.vm.ReadFile("KORVANE.JNL")));
    EXPECT_EQ(f.catalogue().files.RecordView(1).substr(0, 11), "  1NEW NAME");
  }
}

}  // namespace
}  // namespace korv::test
