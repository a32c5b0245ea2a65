// Files that ship with the programs (the title screen korv3-0.ttl): looked
// for in the current directory, then beside the executable, then in the
// installed data directory (<prefix>/share/korvane).
#pragma once

#include <string>
#include <vector>

namespace korv {

// The places in the order they are searched.
std::vector<std::string> ProgramFileDirectories();

// The whole file `name` from the first of `directories` that holds it;
// DosError 53 naming the file and the places searched when none does, or
// the failure's own code when one holds it but it cannot be read.
std::string ReadProgramFileFrom(const std::vector<std::string>& directories, const std::string& name);

}  // namespace korv
