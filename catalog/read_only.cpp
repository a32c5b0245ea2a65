// The screens of the load cross-check and of a read-only catalogue.
#include "catalog/read_only.h"

#include <string>
#include <vector>

namespace korv {

namespace {

// Draws the full-screen notices about disagreeing or read-only data files and tells callers
// whether to go on. The load check and the read-only notice wait for a key and then clear the
// screen. The other two return true when the catalogue is read-only, so the menu drops the chosen
// feature and the exit leaves its notice standing. The three read-only screens share one drawing
// routine, which picks its advice by the cause.
std::string Line(const std::string& text) { return text.size() > 74 ? text.substr(0, 74) : text; }

// The reason in lines of at most 74 characters, broken at blanks (a long
// path at any character), at most `most` lines.
std::vector<std::string> ReasonLines(const std::string& text, std::size_t most) {
  std::vector<std::string> lines;
  std::string rest = text;
  while (!rest.empty() && lines.size() < most) {
    if (rest.size() <= 74) {
      lines.push_back(rest);
      break;
    }
    // The search includes index 74, so a blank just after 74 characters still gives a full line. A
    // blank before index 30 would leave a stub, so the line is then cut at 74.
    std::size_t cut = rest.rfind(' ', 74);
    if (cut == std::string::npos || cut < 30) cut = 74;
    lines.push_back(rest.substr(0, cut));
    // The blank at a break is skipped, but a cut inside a word loses nothing: a path of 100
    // characters gives lines of 74 and 26.
    rest = rest.substr(cut == 74 && rest[cut] != ' ' ? cut : cut + 1);
  }
  return lines;
}

void DrawReadOnly(Catalogue& c, const char* last) {
  Console& con = c.console;
  con.ClearScreen();
  con.Locate(6, 5, 0);
  con.PrintText("THE CATALOGUE IS OPEN FOR READING ONLY", true);
  int row = 8;
  // At most three lines fill rows 8 to 10, clear of the advice at row 12; a longer reason is cut
  // here, while the exit reports carry it whole.
  for (const std::string& line : ReasonLines(c.files.readOnlyReason(), 3)) {
    con.Locate(row++, 5, 0);
    con.PrintText(line, true);
  }
  con.Locate(12, 5, 0);
  switch (c.files.readOnlyCause()) {
    case CatalogueFiles::ReadOnlyCause::kAccess:
      con.PrintText("NOTHING CAN BE ADDED, DELETED, COMMENTED OR SAVED. TO CHANGE THE", true);
      con.Tab(5);
      con.PrintText("CATALOGUE, LET THIS USER WRITE ITS FILES AND THEIR DIRECTORY,", true);
      break;
    case CatalogueFiles::ReadOnlyCause::kLock:
      con.PrintText("NOTHING CAN BE ADDED, DELETED, COMMENTED OR SAVED: WITHOUT THE LOCK,", true);
      con.Tab(5);
      con.PrintText("ANOTHER PROGRAM COULD CHANGE THE CATALOGUE AT THE SAME TIME. MAKE", true);
      con.Tab(5);
      con.PrintText("THE LOCK FILE A PLAIN FILE (OR REMOVE IT) ON A DISK THAT TAKES LOCKS,", true);
      break;
    case CatalogueFiles::ReadOnlyCause::kDamaged:
      con.PrintText("NOTHING CAN BE ADDED, DELETED, COMMENTED OR SAVED, SO THAT NO DISK", true);
      con.Tab(5);
      con.PrintText("THE RECORDS HOLD IS LOST. RESTORE THE DATA FILES FROM A COPY,", true);
      break;
  }
  con.Tab(5);
  con.PrintText("THEN START KORVANE3 AGAIN.", true);
  con.Locate(18, 5, 0);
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
  // Both calls share the row counter and the report, so DONE continues below FOUND in each.
  auto show = [&](const char* heading, const std::vector<std::string>& lines) {
    con.Locate(row++, 3, 0);
    con.PrintText(heading, true);
    report += std::string(heading) + "\n";
    for (const std::string& line : lines) {
      report += "  " + line + "\n";
      // The line is already in the report, so one that finds no room above row 22 is missing from
      // the screen only.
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

void ShowReadOnlyNotice(Catalogue& c) {
  if (!c.files.readOnly() || c.files.readOnlyCause() == CatalogueFiles::ReadOnlyCause::kDamaged) return;
  DrawReadOnly(c, "PRESS ANY KEY TO CONTINUE");
  c.machine.ReportAtExit("KORVANE3: the catalogue was opened for reading only: " + c.files.readOnlyReason() + "\n");
  c.console.WaitKey();
  c.console.ClearScreen();
}

bool WriterRefused(Catalogue& c, Screen::Fn feature) {
  if (!c.files.readOnly()) return false;
  // A feature that writes must be named here, or it is let through. The review passes because it
  // only reads, so comment mode, reached from it, is listed separately.
  if (feature != AddDiskDialogue && feature != DeleteDiskDialogue && feature != CommentMode) return false;
  DrawReadOnly(c, "PRESS ANY KEY TO CONTINUE");
  c.console.WaitKey();
  return true;
}

bool ExitWithoutSaving(Catalogue& c) {
  // On false the caller saves and clears the screen itself.
  if (!c.files.readOnly()) return false;
  DrawReadOnly(c, "NOTHING WAS SAVED.");
  c.machine.ReportAtExit("KORVANE3: the catalogue was open for reading only (" + c.files.readOnlyReason() +
                         "): nothing was saved.\n");
  return true;
}

}  // namespace korv
