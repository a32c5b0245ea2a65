// The directory display (F1): the wide DIR listing of the floppy in the read
// drive on the screen, then any key returns to the main menu.
#include <string>

#include "catalog/capture.h"
#include "catalog/error_trap.h"
#include "platform/host/dos_error.h"

namespace korv {

Screen ShowDirectory(Catalogue& c) {
  Console& con = c.console;
  const char drive = ReadDriveLetter(c.files.settings);

  con.ClearScreen();
  c.trap->ArmDirectoryTrap();
  const std::string command = std::string("DIR ") + drive + ":/W";
  con.Run([&] {
    try {
      c.machine.RunCommand(command);
    } catch (const DosError& error) {
      // "Not found" here can only mean the listing could not be run at all
      // (an empty disk lists without error): a device error, not the
      // no-visible-files case of the add flow.
      if (error.code() != kFileNotFound) throw;
      throw DosError(kDeviceIoError, error.what());
    }
  });
  con.PrintText("", true);
  con.Tab(15);
  con.PrintText("Press any key for Main Menu", false);
  con.WaitKey();
  return {MainMenu};
}

}  // namespace korv
