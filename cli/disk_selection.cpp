// Parsing and applying a disk selection.
#include "cli/disk_selection.h"

#include <algorithm>
#include <cctype>

#include "cli/tool.h"
#include "store/catalogue_layout.h"

namespace korv::cli {

namespace {

// A disk number of a selection, or -1.
int NumberOf(const std::string& text) {
  // Three digits at most keeps the value well within an int, so the conversion below cannot
  // overflow. Leading zeros are accepted: 007 is disk 7.
  if (text.empty() || text.size() > 3) return -1;
  for (char ch : text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return -1;
  int n = std::stoi(text);
  return n >= kLowestDiskNumber && n <= kHighestDiskNumber ? n : -1;
}

}  // namespace

DiskSelection DiskSelection::Parse(const std::string& text, const std::string& verb) {
  DiskSelection selection;
  auto refuse = [&](const std::string& why) {
    return ToolFailure(kExitUsage, verb + ": " + why + " (a disk selection is numbers 1 to 999 and ranges: 3-9,12)");
  };
  if (text.empty()) throw refuse("the disk selection is empty");
  std::size_t from = 0;
  // The comparison includes the end of the text on purpose. After "3-9," the start equals the
  // length, which yields one more, empty part that is refused; without the trailing comma the
  // start lies one past the end and the loop stops.
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string part = text.substr(from, comma - from);
    const std::size_t dash = part.find('-');
    // For "3-9" the dash is at 1, giving 3 and 9. With no dash the whole part is taken and serves
    // as both ends. "3-" leaves an empty end and "1-2-3" leaves "2-3", and NumberOf turns both
    // down.
    const int first = NumberOf(part.substr(0, dash));
    const int last = dash == std::string::npos ? first : NumberOf(part.substr(dash + 1));
    if (first < 0 || last < 0) throw refuse("\"" + part + "\" is not a disk number or a range");
    if (last < first) throw refuse("the range " + part + " runs backwards");
    selection.ranges_.push_back({first, last});
    from = comma + 1;
  }
  return selection;
}

bool DiskSelection::Has(int disk) const {
  if (all()) return true;
  return std::any_of(ranges_.begin(), ranges_.end(), [disk](const DiskRange& r) { return disk >= r.first && disk <= r.last; });
}

CommandOption AddDisksOption(CommandLine& command, std::string& text) {
  return command.AddOption("--disks", text, "only these disks: numbers and ranges, 3-9,12").TypeName("DISKS");
}

CatalogueSnapshot SelectedCatalogue(CatalogueSnapshot catalogue, const DiskSelection& selection) {
  if (selection.all()) return catalogue;
  // The catalogue came by value, so the pointers are cleared in this function's own copy. Nothing
  // but the pointers is changed.
  for (int d = 1; d <= kMaxDiskNumber; ++d)
    if (!selection.Has(d)) catalogue.pointers.Set(d, 0, 0);
  return catalogue;
}

std::vector<Disk> SelectedDisks(std::vector<Disk> disks, const DiskSelection& selection) {
  if (selection.all()) return disks;
  disks.erase(std::remove_if(disks.begin(), disks.end(), [&](const Disk& d) { return !selection.Has(d.number); }),
              disks.end());
  return disks;
}

}  // namespace korv::cli
