// korvane dupes: the file names (NAME.EXT) found on more than one disk,
// with the disks holding them, most copies first. Names are compared
// without regard to case, as DOS compares them. From the side store's
// facts: --content, the files with the same bytes on more than one disk
// (biggest first, with the names they have there); --disks, the disks that
// are the same image and those whose files are the same or all on another.
#include <algorithm>
#include <map>

#include "cli/command.h"
#include "cli/csv_form.h"
#include "cli/disk_json.h"
#include "cli/disk_selection.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "cli/store_facts.h"
#include "store/text_rules.h"
#include "platform/host/cp437.h"

namespace korv::cli {

namespace {

// Looks for repeated files in one of three ways and prints them as text, CSV or JSON. By default
// FindDuplicates groups the names in the catalogue itself, and only this way takes the --only
// selection. With --content or --disks the groups come from the side store, and the catalogue
// supplies the volume names shown beside the disk numbers. RunDupes chooses the way, hands the
// result to the matching report function, and returns status 1 when there was nothing to report.
struct DupesOptions {
  bool content = false;
  bool disks = false;
  std::string only;  // the disks to look among (every reader's --disks)
  FormFlags flags;
};

// Each disk number appears once, in the order the disks were visited, so the size of the vector is
// the number of copies reported.
struct Duplicate {
  std::string name;  // CP437, as on the first disk holding it
  std::vector<int> disks;
};

// Collects all names in a map under their uppercase form, drops those found on one disk only, then
// sorts the rest by number of disks.
std::vector<Duplicate> FindDuplicates(const std::vector<Disk>& disks) {
  std::map<std::string, Duplicate> byName;
  for (const Disk& disk : disks) {
    for (const DiskFileEntry& file : disk.files) {
      std::string name = FileNameCp437(file);
      // The lookup creates an empty entry for a new name, which is how the next line knows to keep
      // the spelling met first.
      Duplicate& entry = byName[UpperCase(name)];
      if (entry.name.empty()) entry.name = name;
      // Looking at the last number is enough because the files of one disk are visited together.
      // If disk 3 has README.TXT twice and disk 7 has it once, the list is 3, 7 and not 3, 3, 7.
      if (entry.disks.empty() || entry.disks.back() != disk.number) entry.disks.push_back(disk.number);
    }
  }
  std::vector<Duplicate> found;
  for (auto& [key, entry] : byName)
    if (entry.disks.size() > 1) found.push_back(std::move(entry));
  // The map delivered the names in key order, and the stable sort keeps that order among names
  // with the same number of disks. A plain sort could shuffle them.
  std::stable_sort(found.begin(), found.end(),
                   [](const Duplicate& a, const Duplicate& b) { return a.disks.size() > b.disks.size(); });
  return found;
}

std::string DiskNumbers(const Duplicate& duplicate) {
  std::string out;
  // Numbers are parted by blanks, not commas, so in CSV the whole list stays one field.
  for (int disk : duplicate.disks) out += (out.empty() ? "" : " ") + std::to_string(disk);
  return out;
}

std::string Report(const std::vector<Duplicate>& found, OutputForm form) {
  std::string out;
  if (form == OutputForm::Json) {
    JsonValue list = JsonValue::Array();
    // JSON and CSV are given the name in UTF-8, while the text line below works on the CP437 form,
    // where each character is one byte and padding comes out even.
    for (const Duplicate& d : found) list.Append({{"name", Cp437ToUtf8(d.name)}, {"disks", d.disks}});
    return JsonText(list);
  }
  if (form == OutputForm::Csv) AppendCsvRow(out, {"name", "copies", "disks"});
  for (const Duplicate& d : found) {
    if (form == OutputForm::Csv) {
      AppendCsvRow(out, {Cp437ToUtf8(d.name), std::to_string(d.disks.size()), DiskNumbers(d)});
    } else {
      AppendLine(out, PadCp437(d.name, 12) + "  " + RightCp437(std::to_string(d.disks.size()), 3) + "  " +
                          DiskNumbers(d));
    }
  }
  return out;
}

// ---- --content ----

std::string VolumeOf(const std::map<int, std::string>& volumes, int disk) {
  // A disk without an entry yields an empty volume instead of an error. The map is const, so the
  // indexing operator, which would insert, cannot be used.
  auto it = volumes.find(disk);
  return it == volumes.end() ? "" : it->second;
}

std::map<int, std::string> Volumes(const std::vector<Disk>& disks) {
  std::map<int, std::string> volumes;
  // Where the reports need a volume they look it up here by disk number, since the side store's
  // results are used for their numbers alone.
  for (const Disk& disk : disks) volumes[disk.number] = Shown(disk.volume);
  return volumes;
}

std::string ContentReport(const std::vector<ContentGroup>& groups, const std::map<int, std::string>& volumes,
                          OutputForm form) {
  std::string out;
  if (form == OutputForm::Json) {
    JsonValue list = JsonValue::Array();
    for (const ContentGroup& g : groups) {
      JsonValue files = JsonValue::Array();
      for (const FileFacts& f : g.files)
        files.Append({{"disk", f.disk}, {"volume", VolumeOf(volumes, f.disk)}, {"path", f.path},
                         {"name", f.name}, {"extension", f.extension}});
      list.Append({{"size", g.size}, {"sha1", g.sha1}, {"disks", g.Disks()}, {"files", std::move(files)}});
    }
    return JsonText(list);
  }
  if (form == OutputForm::Csv) {
    AppendCsvRow(out, {"size", "sha1", "disk", "volume", "path", "name", "extension"});
    // CSV has no nesting, so each file gets its own row and the size and SHA-1 of its group are
    // repeated on it. JSON and text state them once for the group.
    for (const ContentGroup& g : groups)
      for (const FileFacts& f : g.files)
        AppendCsvRow(out, {std::to_string(g.size), g.sha1, std::to_string(f.disk), VolumeOf(volumes, f.disk), f.path,
                           f.name, f.extension});
    return out;
  }
  for (const ContentGroup& g : groups) {
    out += std::to_string(g.size) + " bytes on " + std::to_string(g.Disks()) + " disks  sha1 " + g.sha1 + "\n";
    for (const FileFacts& f : g.files)
      out += "  " + RightUtf8(std::to_string(f.disk), 3) + "  " + PadUtf8(VolumeOf(volumes, f.disk), 20) + "  " +
             f.FullName() + "\n";
  }
  return out;
}

// ---- --disks ----

std::string Percent(int part, int whole) {
  // Adding half the divisor rounds to the nearest whole number: 2 of 3 is (200 + 1) / 3 = 67,
  // where plain division would give 66. A whole of 0 gives 0% instead of a division by zero.
  return std::to_string(whole > 0 ? (part * 100 + whole / 2) / whole : 0) + "%";
}

std::string DisksReport(const std::vector<std::vector<int>>& images, const std::vector<DiskOverlap>& overlaps,
                        const std::map<int, std::string>& volumes, OutputForm form) {
  std::string out;
  auto disk = [&volumes](int n) { return std::to_string(n) + " " + VolumeOf(volumes, n); };
  if (form == OutputForm::Json) {
    JsonValue same = JsonValue::Array(), files = JsonValue::Array();
    for (const std::vector<int>& group : images) same.Append(group);
    for (const DiskOverlap& o : overlaps) {
      files.Append({{"disk", o.smaller}, {"other", o.larger}, {"kind", o.Identical() ? "identical" : "inside"},
                       {"common", o.common}, {"diskFiles", o.smallerCount}, {"otherFiles", o.largerCount}});
    }
    return JsonText({{"sameImage", std::move(same)}, {"sameFiles", std::move(files)}});
  }
  if (form == OutputForm::Csv) {
    AppendCsvRow(out, {"kind", "disk", "other", "common", "disk_files", "other_files"});
    // A group becomes rows that pair its first disk with each of the others: 4, 9, 12 gives 4 with
    // 9 and 4 with 12, but no row for 9 with 12. The three counts are left empty so that these
    // rows have as many fields as those of the overlaps.
    for (const std::vector<int>& group : images)
      for (std::size_t i = 1; i < group.size(); ++i)
        AppendCsvRow(out, {"image", std::to_string(group[0]), std::to_string(group[i]), "", "", ""});
    for (const DiskOverlap& o : overlaps)
      AppendCsvRow(out, {o.Identical() ? "identical" : "inside", std::to_string(o.smaller), std::to_string(o.larger),
                         std::to_string(o.common), std::to_string(o.smallerCount), std::to_string(o.largerCount)});
    return out;
  }
  for (const std::vector<int>& group : images) {
    out += "same image:";
    for (int n : group) out += "  " + disk(n);
    out += "\n";
  }
  // For a disk inside another the share is that of the larger disk: 30 files in common with a disk
  // of 40 print as 30 of 40 files, 75%. The smaller disk's own count appears only in CSV and JSON.
  for (const DiskOverlap& o : overlaps) {
    if (o.Identical()) {
      out += "same files: " + disk(o.smaller) + "  " + disk(o.larger) + "  (" + std::to_string(o.common) +
             " files, 100%)\n";
    } else {
      out += "inside:     " + disk(o.smaller) + "  in  " + disk(o.larger) + "  (" + std::to_string(o.common) +
             " of " + std::to_string(o.largerCount) + " files, " + Percent(o.common, o.largerCount) + ")\n";
    }
  }
  return out;
}

int RunDupes(const DupesOptions& options, Tool& tool) {
  if (options.content || options.disks) {
    CatalogueSnapshot catalogue = tool.ReadCatalogue();
    SideStoreQueries store = OpenFacts(tool, catalogue, true);
    std::map<int, std::string> volumes = Volumes(DisksOf(catalogue));
    // Tested before the disks flag, which the command line does not allow together with it, so the
    // order matters only to a caller that sets both.
    if (options.content) {
      std::vector<ContentGroup> groups = store.SameContent();
      tool.Emit(ContentReport(groups, volumes, options.flags.form()));
      return groups.empty() ? kExitNothingOrProblem : kExitOk;
    }
    std::vector<std::vector<int>> images = store.SameImage();
    std::vector<DiskOverlap> overlaps = store.Overlaps();
    tool.Emit(DisksReport(images, overlaps, volumes, options.flags.form()));
    // One of the two lists is enough for success; the status is 1 only when both are empty.
    return images.empty() && overlaps.empty() ? kExitNothingOrProblem : kExitOk;
  }
  // No --only means every disk, and the empty string must not reach Parse, which refuses it.
  const DiskSelection selection = options.only.empty() ? DiskSelection() : DiskSelection::Parse(options.only, "dupes");
  std::vector<Duplicate> found = FindDuplicates(SelectedDisks(DisksOf(tool.ReadCatalogue()), selection));
  tool.Emit(Report(found, options.flags.form()));
  return found.empty() ? kExitNothingOrProblem : kExitOk;
}

}  // namespace

Command AddDupesCommand(CommandLine& korvane) {
  // Shared with the lambda returned below, so the options outlive this function and are still
  // there when the command runs.
  auto options = std::make_shared<DupesOptions>();
  CommandLine dupes = korvane.AddCommand(
      "dupes", "file names on more than one disk, most copies first; by content with --content or --disks");
  // The handle is kept because the two options that follow name this flag as one they cannot be
  // combined with.
  CommandOption content = dupes.AddFlag(
      "--content", options->content,
      "files with the same bytes on more than one disk, biggest first, with their names there (side store)");
  // Has to be added before --only, which looks this flag up by name to exclude it.
  dupes.AddFlag("--disks", options->disks,
                  "disks that are the same image, and disks whose files are the same or all on another disk, "
                  "with the share in common (side store)")
      .Excludes(content);
  // Every reader's selection of disks is --disks; here that name asks which
  // disks are the same, so the selection is --only.
  dupes.AddOption("--only", options->only, "look among these disks only: numbers and ranges, 3-9,12")
      .TypeName("DISKS")
      .Excludes(content)
      .Excludes(dupes.OptionNamed("--disks"));
  dupes.Footer("Folders and empty files are left out of --content and --disks.");
  AddFormFlags(dupes, options->flags);
  return {dupes, [options](Tool& tool) { return RunDupes(*options, tool); }};
}

}  // namespace korv::cli
