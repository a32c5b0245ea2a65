// The screens of the load cross-check and of a read-only catalogue.
#include "catalog/read_only.h"

#include <string>

namespace korv {

namespace {

std::string Line(const std::string& text) { return text.size() > 74 ? text.substr(0, 74) : text; }

void DrawReadOnly(Catalogue& c, const char* last) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(8, 5, 0);
  con.PrintText("THE CATALOGUE IS OPEN FOR READING ONLY", true);
  con.Locate(10, 5, 0);
  con.PrintText(Line(c.files.readOnlyReason()), true);
  con.Locate(12, 5, 0);
  if (c.files.readOnlyForAccess()) {
    con.PrintText("NOTHING CAN BE ADDED, DELETED, COMMENTED OR SAVED. TO CHANGE THE", true);
    con.Tab(5);
    con.PrintText("CATALOGUE, LET THIS USER WRITE ITS FILES AND THEIR DIRECTORY,", true);
  } else {
    con.PrintText("NOTHING CAN BE ADDED, DELETED, COMMENTED OR SAVED, SO THAT NO DISK", true);
    con.Tab(5);
    con.PrintText("THE RECORDS HOLD IS LOST. RESTORE THE DATA FILES FROM A COPY,", true);
  }
  con.Tab(5);
  con.PrintText("THEN START KORVANE3 AGAIN.", true);
  con.Locate(16, 5, 0);
  con.PrintText(last, false);
}

}  // namespace

void ShowLoadCheck(Catalogue& c, const LoadRepair& check) {
  if (check.agreed()) return;
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(3, 3, 0);
  con.PrintText("THE DATA FILES DO NOT AGREE", true);
  std::string report = "KORVANE3: the data files did not agree.\n";
  int row = 5;
  auto show = [&](const char* heading, const std::vector<std::string>& lines) {
    con.Locate(row++, 3, 0);
    con.PrintText(heading, true);
    report += std::string(heading) + "\n";
    for (const std::string& line : lines) {
      report += "  " + line + "\n";
      if (row > 21) continue;
      con.Locate(row++, 5, 0);
      con.PrintText(Line(line), true);
    }
    ++row;
  };
  show("FOUND:", check.found);
  show("DONE:", check.done);
  con.Locate(23, 3, 0);
  con.PrintText("PRESS ANY KEY TO CONTINUE", false);
  c.machine.ReportAtExit(report);
  con.WaitKey();
  con.ClearScreen();
}

bool WriterRefused(Catalogue& c, Screen::Fn feature) {
  if (!c.files.readOnly()) return false;
  if (feature != AddDiskDialogue && feature != DeleteDiskDialogue && feature != CommentMode) return false;
  DrawReadOnly(c, "PRESS ANY KEY TO CONTINUE");
  c.console.WaitKey();
  return true;
}

bool ExitWithoutSaving(Catalogue& c) {
  if (!c.files.readOnly()) return false;
  DrawReadOnly(c, "NOTHING WAS SAVED.");
  c.machine.ReportAtExit("KORVANE3: the catalogue was open for reading only (" + c.files.readOnlyReason() +
                         "): nothing was saved.\n");
  return true;
}

}  // namespace korv
