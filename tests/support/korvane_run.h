// Runs the real `korvane` binary of the build on a catalogue directory, as
// a shell would, without a terminal: its standard output, its standard
// error and its exit status. And the data files of a test catalogue
// written into a directory byte for byte.
#pragma once

#include <string>
#include <vector>

#include "tests/support/catalogue_fixture.h"

namespace korv::test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// korvane -C `dir` args...
ToolRun RunKorvane(const std::string& dir, const std::vector<std::string>& args);
// korvane args... (no -C), in the test's own current directory.
ToolRun RunKorvaneHere(const std::vector<std::string>& args);

// FIUSE.DAT, DSKPRT.DAT and RFILE.DAT of `data` written into `dir`.
void WriteCatalogueFiles(const std::string& dir, const CatalogueData& data);

// A disk's block blanked and taken out of the index, as the delete (F5)
// leaves it.
void DeleteDisk(CatalogueData& data, int number);

}  // namespace korv::test
