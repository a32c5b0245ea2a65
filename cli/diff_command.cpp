// korvane diff A B: two disks compared by the side store's facts: the files
// on A and not on B, on B and not on A, the same name (folder path and
// NAME.EXT, without regard to case) with different contents, and the same
// contents under another name. Exit 0 when the disks hold the same files,
// 1 when they differ (diff's convention).
#include <map>
#include <set>

#include "cli/command.h"
#include "cli/csv_form.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "cli/store_facts.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv::cli {

namespace {

// Compares two disks by facts read from the side store. FilesOfDisk loads each side into a
// DiskFiles, Compare sorts the files into four lists, and TextReport or JsonReport prints them,
// while Any() gives the exit status. The lists hold pointers into the two DiskFiles, so both must
// stay alive and unchanged until the report has been made.
struct DiffOptions {
  int a = 0, b = 0;
  FormFlags flags;
};

struct DiskFiles {
  int number = 0;
  std::string volume;  // UTF-8
  std::vector<FileFacts> files;  // files only, no folders
};

// Contents are the same when both SHA-1s are known and equal; without one,
// the size and CRC32 decide.
bool SameContents(const FileFacts& x, const FileFacts& y) {
  // When both SHA-1s are known they settle the matter alone, even if size and CRC32 agree. If only
  // one file has a SHA-1, two files of 1200 bytes with equal CRC32 count as the same.
  if (!x.sha1.empty() && !y.sha1.empty()) return x.sha1 == y.sha1;
  return x.size == y.size && x.crc32 == y.crc32;
}

// The pointers are borrowed, not owned. In both lists of pairs the first file is from disk A and
// the second from disk B, an order the reports rely on.
struct Difference {
  std::vector<const FileFacts*> onlyA, onlyB;
  std::vector<std::pair<const FileFacts*, const FileFacts*>> changed, renamed;
  bool Any() const { return !onlyA.empty() || !onlyB.empty() || !changed.empty() || !renamed.empty(); }
};

// Works in two passes: names first, then contents among the files whose names found no match. A
// file whose name is on both disks is therefore never reported as renamed, even if its old
// contents sit under another name.
Difference Compare(const DiskFiles& a, const DiskFiles& b) {
  Difference d;
  std::map<std::string, const FileFacts*> byNameB;
  // Should two files of B share a name once uppercased, the later one takes the place in the map.
  // The earlier stays unmatched and goes on to the comparison by contents.
  for (const FileFacts& f : b.files) byNameB[UpperCase(f.FullName())] = &f;
  std::set<const FileFacts*> matchedB;
  std::vector<const FileFacts*> unmatchedA;
  for (const FileFacts& f : a.files) {
    auto it = byNameB.find(UpperCase(f.FullName()));
    if (it == byNameB.end()) {
      unmatchedA.push_back(&f);
      continue;
    }
    // The partner is marked before its contents are looked at, so a changed file is listed once as
    // changed and not again as only on B.
    matchedB.insert(it->second);
    if (!SameContents(f, *it->second)) d.changed.push_back({&f, it->second});
  }
  std::vector<const FileFacts*> unmatchedB;
  for (const FileFacts& f : b.files)
    if (!matchedB.count(&f)) unmatchedB.push_back(&f);
  // Of the files left, those whose contents are on the other disk under
  // another name are renamed (each file of B taken once).
  std::set<const FileFacts*> renamedB;
  // Takes the first fitting file in B's order. If A has X.TXT and Y.TXT with the same contents and
  // B has them only as Z.TXT, X.TXT is paired with Z.TXT and Y.TXT is listed as only on A.
  for (const FileFacts* x : unmatchedA) {
    const FileFacts* partner = nullptr;
    for (const FileFacts* y : unmatchedB) {
      if (!renamedB.count(y) && SameContents(*x, *y)) {
        partner = y;
        break;
      }
    }
    if (partner) {
      renamedB.insert(partner);
      d.renamed.push_back({x, partner});
    } else {
      d.onlyA.push_back(x);
    }
  }
  // Walks the vector rather than the set, so the files keep the order they have on B; the set is
  // ordered by address.
  for (const FileFacts* y : unmatchedB)
    if (!renamedB.count(y)) d.onlyB.push_back(y);
  return d;
}

std::string Line(const FileFacts& f) { return "  " + f.FullName() + "  " + SizeText(f.size) + "\n"; }

// Prints a heading only for a list that has files, so disks that hold the same files give an empty
// text.
std::string TextReport(const DiskFiles& a, const DiskFiles& b, const Difference& d) {
  std::string out;
  auto title = [](const DiskFiles& disk) { return std::to_string(disk.number) + " " + disk.volume; };
  if (!d.onlyA.empty()) {
    out += "only on " + title(a) + ":\n";
    for (const FileFacts* f : d.onlyA) out += Line(*f);
  }
  if (!d.onlyB.empty()) {
    out += "only on " + title(b) + ":\n";
    for (const FileFacts* f : d.onlyB) out += Line(*f);
  }
  if (!d.changed.empty()) {
    out += "same name, different contents:\n";
    for (auto [x, y] : d.changed)
      out += "  " + x->FullName() + "  " + SizeText(x->size) + " / " + SizeText(y->size) + "\n";
  }
  if (!d.renamed.empty()) {
    out += "same contents, other name:\n";
    for (auto [x, y] : d.renamed) out += "  " + x->FullName() + " = " + y->FullName() + "  " + SizeText(x->size) + "\n";
  }
  return out;
}

JsonValue JsonReport(const DiskFiles& a, const DiskFiles& b, const Difference& d) {
  auto list = [](const std::vector<const FileFacts*>& files) {
    JsonValue out = JsonValue::Array();
    for (const FileFacts* f : files) out.Append(FoundFileJson(*f));
    return out;
  };
  auto pairs = [](const std::vector<std::pair<const FileFacts*, const FileFacts*>>& files) {
    JsonValue out = JsonValue::Array();
    for (auto [x, y] : files) out.Append({{"disk", FoundFileJson(*x)}, {"other", FoundFileJson(*y)}});
    return out;
  };
  // Unlike the text form, all four lists are present even when empty, so a reader of the JSON need
  // not test for them.
  return {{"disk", a.number},          {"other", b.number},
          {"onlyOnDisk", list(d.onlyA)}, {"onlyOnOther", list(d.onlyB)},
          {"different", pairs(d.changed)}, {"renamed", pairs(d.renamed)}};
}

DiskFiles FilesOfDisk(const CatalogueSnapshot& catalogue, const SideStoreQueries& store, int number) {
  std::optional<Disk> disk = DiskOf(catalogue, number);
  if (!disk) throw ToolFailure(kExitNothingOrProblem, "disk " + std::to_string(number) + " is not in the catalogue");
  // Without this refusal a disk lacking facts would look like an empty one, and every file of the
  // other disk would be reported as only there.
  if (!store.HasFacts(number)) {
    throw ToolFailure(kExitNothingOrProblem,
                      "disk " + std::to_string(number) +
                          " has no facts in the side store (added before it, or changed since; korvane add "
                          "--refresh reads them again)");
  }
  DiskFiles files{number, Shown(disk->volume), {}};
  // The reference is not const so that each record can be moved into the result instead of copied.
  for (FileFacts& f : store.FilesOf(number))
    if (!f.isDir) files.files.push_back(std::move(f));
  return files;
}

int RunDiff(const DiffOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  SideStoreQueries store = OpenFacts(tool, catalogue, true);
  DiskFiles a = FilesOfDisk(catalogue, store, options.a);
  DiskFiles b = FilesOfDisk(catalogue, store, options.b);
  Difference d = Compare(a, b);
  tool.Emit(options.flags.json ? JsonText(JsonReport(a, b, d)) : TextReport(a, b, d));
  // Differences give status 1, the status that the refusals in FilesOfDisk carry too.
  return d.Any() ? kExitNothingOrProblem : kExitOk;
}

}  // namespace

Command AddDiffCommand(CommandLine& korvane) {
  auto options = std::make_shared<DiffOptions>();
  CommandLine diff = korvane.AddCommand(
      "diff", "two disks compared file by file by content (side store): exit 0 the same, 1 different");
  // The range is enforced while the command line is parsed, so RunDiff does not check the numbers
  // again.
  diff.AddOption("A", options->a, "a disk number").Required().InRange(kLowestDiskNumber, kHighestDiskNumber);
  diff.AddOption("B", options->b, "the other disk").Required().InRange(kLowestDiskNumber, kHighestDiskNumber);
  diff.Footer(
      "Lists the files only on A, only on B, the same name (folder and NAME.EXT) with different\n"
      "contents, and the same contents under another name.");
  AddFormFlags(diff, options->flags, false);
  return {diff, [options](Tool& tool) { return RunDiff(*options, tool); }};
}

}  // namespace korv::cli
