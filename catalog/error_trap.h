// The catalogue program's error trap: the one place where failed platform
// steps are handled. Console::Run hands every DosError here; the handler in
// force either returns (the step runs again from its start) or throws
// AbandonToMenu (the feature is left for MainMenu) or, while a floppy's
// directory is being captured and nothing on it is visible, NoVisibleFiles.
#pragma once

#include "catalog/catalogue.h"
#include "console/console.h"

namespace korv {

// Thrown by the directory trap on code 53 during a capture: the capture ends
// with the outcome "no visible files".
struct NoVisibleFiles : ControlFlow {};

class CatalogueTrap : public ErrorTrap {
 public:
  explicit CatalogueTrap(Catalogue& c) : c_(c) {}

  void Handle(const DosError& error) override;

  // From the first directory read or display on, the directory trap is in
  // force until the program ends.
  void ArmDirectoryTrap() { directoryTrap_ = true; }
  bool directoryTrapArmed() const { return directoryTrap_; }
  // Set by CaptureDirectory around its listing steps: only then does code 53
  // mean "no visible files".
  void SetCaptureInProgress(bool on) { capturing_ = on; }

  // The handlers, each as its screen shows it.
  void DataDiskErrorHandler(const DosError& error);
  void DriveErrorHandler(const DosError& error);
  void DirectoryTrap(const DosError& error);

 private:
  Catalogue& c_;
  bool directoryTrap_ = false;
  bool capturing_ = false;
};

}  // namespace korv
