// korvane add --refresh: each chosen disk's source read again as the add
// reads it (the same reader, the same records from its listing), its facts
// written when its file names are still those of the disk on file.
#include "cli/add_refresh.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/disk_json.h"
#include "cli/json_value.h"
#include "cli/disk_selection.h"
#include "cli/shown_text.h"
#include "cli/source_reader.h"
#include "index/catalogue_lock.h"
#include "index/disk_facts.h"
#include "index/side_file_carry_over.h"
#include "index/side_store.h"
#include "platform/host/dos_error.h"

namespace korv::cli {

namespace {

// Facts that never held what a reading gives: carried over from the old
// side file (a source path, nothing read), with no image and no file.
bool NeverRead(const DiskRow& row) {
  return !row.imageSize && !row.imageXxh3 && !row.imageSha1 && row.files.empty();
}

std::string QuotedForShell(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./+,:@%") ==
                           std::string::npos)
    return path;
  std::string out = "'";
  for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Disk `onFile`'s source read again; its facts written when its names are
// still the disk's. The reason it was not, or "".
std::string RefreshDisk(const Disk& onFile, const std::string& source, SideStore& store, bool dryRun,
                        std::string& storeProblem, std::vector<std::string>& problems) {
  const std::string again = "; korvane add --replace --first " + std::to_string(onFile.number) + " " +
                            QuotedForShell(source) + " catalogues what it holds now";
  std::error_code error;
  if (!std::filesystem::exists(source, error))
    return "its source is missing (no longer at " + source + ")";
  FloppyContents contents;
  ReadDisk read;
  try {
    SourceReader reader({source}, 0);
    read = DiskOfListing(reader.Take(0, &contents), source, onFile.number);
  } catch (const DosError& e) {
    return "its source cannot be read (" + Reason(e) + ")";
  }
  if (!contents.filesRead) {
    std::string why = contents.problems.empty() ? "its files cannot be read" : contents.problems.front();
    return "its source cannot be read (" + why + ")";
  }
  if (NamesHash(read.disk.files) != NamesHash(onFile)) return "its source now holds other files" + again;
  problems = ContentsProblemLines(contents, onFile.number);
  if (dryRun) return "";
  DiskRow row = FactsOfFloppy(contents, read.disk, SourceFileAt(source));
  // No update of the data files goes with it, so nothing is pending: the
  // facts count as soon as they are in, and whenever the disk on file has
  // these names.
  if (!store.Stage({{std::move(row), std::nullopt}}) || !store.Confirm({onFile.number})) {
    storeProblem = "facts not stored: " + store.reason();
    return storeProblem;
  }
  return "";
}

}  // namespace

RefreshOutcome RefreshFacts(const AddOptions& options, Tool& tool) {
  FileSystem& files = tool.host.catalogue;
  // One writer of the catalogue at a time: KORVANE3 or an add storing the
  // disk meanwhile would make the reading of its names out of date.
  std::unique_ptr<HeldLock> lock = LockCatalogue(files);
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  auto onFile = [&catalogue](int n) { return DiskOf(catalogue, n); };
  {
    // A catalogue never given facts (and no old side file to carry over):
    // nothing to read again, and no store is made for it.
    std::unique_ptr<SideStore> reader = SideStore::OpenBeside(files, "", SideStore::Access::Read);
    if (!reader->available() && reader->reason().find("no side store") != std::string::npos &&
        !files.Exists(kDiskSourcesFile))
      throw ToolFailure(kExitUnreadable, reader->UnavailableLine());
  }
  std::unique_ptr<SideStore> store = options.dryRun ? SideStore::OpenBeside(files, "", SideStore::Access::Read)
                                                    : OpenStoreForWriting(files, "", onFile);
  if (!store->available()) throw ToolFailure(kExitUnreadable, store->UnavailableLine());

  // The disks chosen: named (numbers and ranges), all, or those whose
  // facts no longer match them or were never read.
  std::vector<DiskSelection> named;
  for (const std::string& text : options.sources) named.push_back(DiskSelection::Parse(text, "add --refresh"));
  auto isNamed = [&named](int n) {
    return std::any_of(named.begin(), named.end(), [n](const DiskSelection& s) { return s.Has(n); });
  };
  RefreshOutcome outcome;
  const std::vector<Disk> disks = DisksOf(catalogue);
  for (const DiskSelection& s : named) {
    for (const DiskRange& r : s.ranges()) {
      if (r.first != r.last) continue;
      if (!std::any_of(disks.begin(), disks.end(), [&](const Disk& d) { return d.number == r.first; }))
        outcome.notOnFile.push_back(r.first);
    }
  }
  std::map<int, DiskRow> rows;
  for (DiskRow& row : store->AllDiskRows()) rows.emplace(row.number, std::move(row));
  std::string storeProblem;
  for (const Disk& disk : disks) {
    auto row = rows.find(disk.number);
    std::optional<DiskRow> current = row == rows.end() ? std::nullopt : store->FactsOf(disk, true);
    bool chosen;
    if (!named.empty()) chosen = isNamed(disk.number);
    else if (options.all) chosen = row != rows.end() && row->second.sourcePath;
    else chosen = row != rows.end() && (!current || NeverRead(*current));
    if (!chosen) continue;
    RefreshedDisk done;
    done.number = disk.number;
    if (row == rows.end()) {
      done.reason = "the side store holds no facts of it (korvane add --replace --first " +
                    std::to_string(disk.number) + " SOURCE stores them)";
    } else if (!row->second.sourcePath) {
      done.reason = "no source is recorded (it was read from a drive: F2 in KORVANE3 reads it again)";
    } else {
      done.source = *row->second.sourcePath;
      if (!storeProblem.empty()) {
        outcome.stopped = storeProblem;
        break;
      }
      done.reason = RefreshDisk(disk, done.source, *store, options.dryRun, storeProblem, done.problems);
    }
    outcome.disks.push_back(std::move(done));
  }
  return outcome;
}

namespace {

std::string TextReport(const AddOptions& options, const RefreshOutcome& o) {
  std::string out;
  for (int n : o.notOnFile) out += "disk " + std::to_string(n) + " is not in the catalogue\n";
  int read = 0;
  for (const RefreshedDisk& d : o.disks) {
    for (const std::string& problem : d.problems) out += ShownHostName(problem) + "\n";
    if (d.reason.empty()) {
      ++read;
      out += "disk " + std::to_string(d.number) + ": " + (options.dryRun ? "would read its facts again from " : "facts read again from ") +
             ShownHostName(d.source) + "\n";
    } else {
      out += "disk " + std::to_string(d.number) + ": not read again: " + ShownHostName(d.reason) + "\n";
    }
  }
  const std::size_t left = o.disks.size() - read;
  if (o.disks.empty() && o.notOnFile.empty()) {
    out += options.sources.empty() && !options.all
               ? "nothing to read again: the facts of every disk match it\n"
               : "nothing to read again\n";
  } else {
    out += std::string(options.dryRun ? "would read " : "read ") + "the facts of " + std::to_string(read) +
           (read == 1 ? " disk" : " disks") + " again, " + std::to_string(left) + " not\n";
  }
  if (!o.stopped.empty()) out += "stopped: " + o.stopped + "\n";
  return out;
}

std::string JsonReport(const AddOptions& options, const RefreshOutcome& o) {
  JsonValue refreshed = JsonValue::Array();
  JsonValue skipped = JsonValue::Array();
  for (const RefreshedDisk& d : o.disks) {
    JsonValue item = {{"number", d.number}, {"source", d.source.empty() ? JsonValue(nullptr) : JsonValue(d.source)}};
    if (d.reason.empty()) {
      JsonValue problems = JsonValue::Array();
      for (const std::string& p : d.problems) problems.Append(p);
      item.Set("problems", std::move(problems));
      refreshed.Append(std::move(item));
    } else {
      item.Set("reason", d.reason);
      skipped.Append(std::move(item));
    }
  }
  JsonValue report = {{"dryRun", options.dryRun},
                      {"refreshed", std::move(refreshed)},
                      {"skipped", std::move(skipped)},
                      {"notInCatalogue", o.notOnFile}};
  report.Set("stopped", o.stopped.empty() ? JsonValue(nullptr) : JsonValue(o.stopped));
  return JsonText(report);
}

}  // namespace

int RunRefresh(const AddOptions& options, Tool& tool) {
  RefreshOutcome outcome = RefreshFacts(options, tool);
  tool.Emit(options.json ? JsonReport(options, outcome) : TextReport(options, outcome));
  const bool failed = !outcome.notOnFile.empty() || !outcome.stopped.empty() ||
                      std::any_of(outcome.disks.begin(), outcome.disks.end(),
                                  [](const RefreshedDisk& d) { return !d.reason.empty(); });
  return failed ? kExitNothingOrProblem : kExitOk;
}

}  // namespace korv::cli
