// The catalogue object and the trampoline that runs the screens one after
// another, with the two ways out of a screen that are not a return: the
// user's abort in the error trap (back to MainMenu) and a request to end the
// program (SIGHUP, SIGTERM), which saves as F10 does.
#include "catalog/catalogue.h"

#include "catalog/error_trap.h"

namespace korv {

Catalogue::Catalogue(Machine& m)
    : machine(m), console(m), files(console), trap(std::make_unique<CatalogueTrap>(*this)) {}

Catalogue::~Catalogue() = default;

namespace {

// Nobody is at the keyboard any more, so the trap is taken away: an error
// while saving ends the program with a report instead of waiting for a key.
void EndOnRequest(Catalogue& c) {
  c.console.InstallTrap(nullptr);
  c.exitCode = 0;
  // A write-back that fails does not keep the settings and pointers from
  // being saved.
  try {
    if (c.writeBackOnEnd) c.writeBackOnEnd();
  } catch (const DosError& error) {
    c.machine.ReportAtExit(std::string("KORVANE3: the edits on the screen could not be saved: ") + error.what() + "\n");
    c.exitCode = 1;
  }
  c.writeBackOnEnd = nullptr;
  try {
    SaveAndClose(c);
  } catch (const DosError& error) {
    c.machine.ReportAtExit(std::string("KORVANE3: the data files could not be saved: ") + error.what() + "\n");
    c.exitCode = 1;
  }
}

}  // namespace

int RunScreens(Catalogue& c, Screen s) {
  try {
    while (s.run) {
      // A feature that has ended (or was abandoned) has no edits left to
      // write back: its write-back must not outlive it.
      if (s.run == MainMenu) c.writeBackOnEnd = nullptr;
      try {
        s = s.run(c);
      } catch (const AbandonToMenu&) {
        // Writes collected for an update the feature never committed are
        // dropped: none of them reaches a file.
        if (c.files.updating()) c.files.AbandonUpdate();
        s = {MainMenu};
      }
    }
  } catch (const EndRequested&) {
    EndOnRequest(c);
  }
  // The run is over: another program may have the catalogue now.
  c.lock.reset();
  return c.exitCode;
}

int RunCatalogue(Machine& machine) {
  Catalogue c(machine);
  return RunScreens(c, {StartUp});
}

}  // namespace korv
