// The date text of the settings file, and the plain steps of a program
// without an error trap.
#include "store/file_steps.h"

#include <cstdlib>

#include "platform/machine.h"

namespace korv {

std::string DateTextOf(std::string_view systemDate) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  std::string date(systemDate);  // MM-DD-YYYY
  if (date.size() < 10) return date;
  int month = std::atoi(date.substr(0, 2).c_str());
  std::string name = (month >= 1 && month <= 12) ? kMonths[month - 1] : date.substr(0, 2);
  return date.substr(3, 2) + name + date.substr(8, 2);
}

PlainFileSteps::PlainFileSteps(Machine& machine)
    : files_(machine.Files()), systemDate_([&machine] { return machine.SystemDate(); }) {}

}  // namespace korv
