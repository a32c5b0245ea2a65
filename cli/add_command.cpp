// korvane add SOURCE...: each source (an image of any format, a floppy
// device, a folder) becomes one disk with exactly the records F2 stores for
// it, through the drive layer F2 reads drive A with and the store of the
// catalogue core; the next images are read while a disk is stored
// (source_reader.h). Disks are stored in groups, one journalled update each: a
// crash loses at most the group in progress, Ctrl-C none of the disks
// already read, and `--new` finishes the job.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "cli/add_command.h"
#include "cli/add_refresh.h"
#include "cli/add_sources.h"
#include "cli/command.h"
#include "cli/disk_json.h"
#include "cli/floppy_descriptions.h"
#include "cli/shown_text.h"
#include "cli/source_reader.h"
#include "store/catalogue_files.h"
#include "store/catalogue_layout.h"
#include "store/file_steps.h"
#include "store/text_rules.h"
#include "index/catalogue_lock.h"
#include "index/catalogue_update.h"
#include "index/disk_facts.h"
#include "index/side_store.h"
#include "index/disk_block.h"
#include "index/listing_parse.h"
#include "index/open_catalogue.h"
#include "index/store_disk.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_clock.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_drives.h"
#include "platform/drives/host_file_system.h"
#include "platform/host/private_directory.h"
#include "platform/host/process.h"

namespace korv::cli {

namespace {

// Disks stored in one journalled update: the ten or so flushes of an update
// cost as much as reading a few images, so a group keeps them from
// dominating. A group ends at this many disks or after this long, so a
// crash loses at most a few seconds of reading, which --new redoes.
constexpr int kDisksPerUpdate = 100;
constexpr std::chrono::seconds kLongestGroup{3};

// ---- Ctrl-C: the run stops after the disk in progress ----

volatile sig_atomic_t gStopRequested = 0;
struct sigaction gOldActions[3];
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnStopSignal(int sig) {
  if (gStopRequested) {
    // Asked twice: end now. The journal keeps the catalogue whole; the
    // private copies of converted images go with the program.
    RemovePrivateDirectoriesFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  gStopRequested = 1;
  EndChildWaits();  // a reading in progress (mdir on a floppy that never answers) ends now
}

class StopSignals {
 public:
  StopSignals() {
    gStopRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &gOldActions[i]);
  }
  ~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &gOldActions[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// ---- the data files, run plainly ----

// ---- one source read into a disk ----

std::string BaseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The image's file name as a volume name: CP437, a character CP437 lacks
// as "?", cut to 20.
std::string VolumeFromFileName(const std::string& path) {
  std::string name = BaseName(path);
  std::optional<std::string> cp437 = Cp437FromUtf8(name);
  if (!cp437) {
    cp437 = std::string();
    for (char c : name) cp437->push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
  }
  return cp437->substr(0, kVolumeField.length);
}

// The source's file name without its extension (GAMES-2.IMG gives GAMES-2).
std::string VolumeFromName(const std::string& path) {
  std::string full = BaseName(path);
  const std::string::size_type dot = full.rfind('.');
  if (dot != std::string::npos && dot > 0) full = full.substr(0, dot);
  return VolumeFromFileName(full);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// The disk on file that a source was catalogued as before, for --new, as
// the side store knows it: an image by the XXH3 of its sector image
// (whatever it is packed in: a .gz, a .zip or an .IMD of one floppy is the
// same disk); a folder or a floppy in a drive, and a disk whose facts came
// from the old side file, by the path it was read from. Only facts that
// still count (the disk on file holds the names they were stored with).
std::optional<int> CataloguedBefore(SideStore& store, const ReadDisk& read, const std::string& absolutePath,
                                    const std::function<std::optional<Disk>(int)>& onFile) {
  std::optional<int> before;
  if (read.contents.image) before = store.DiskWithImage(read.contents.image->xxh3, onFile);
  if (!before) before = store.DiskWithSource(absolutePath, onFile);
  return before;
}

// ---- the run ----

// The progress line on a terminal: images done of all, the current one,
// the rate and the time left.
class Progress {
 public:
  Progress(bool shown, std::size_t total) : shown_(shown), total_(total), start_(Clock::now()) {}
  void Show(std::size_t done, const std::string& current) {
    if (!shown_) return;
    double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    double rate = seconds > 0 && done > 0 ? done / seconds : 0;
    long left = rate > 0 ? static_cast<long>((total_ - done) / rate + 0.5) : -1;
    std::string name = current.size() > 36 ? "..." + current.substr(current.size() - 33) : current;
    char line[160];
    if (left >= 0) {
      std::snprintf(line, sizeof line, "\r%zu/%zu  %-36s  %.1f images/s  %ld:%02ld left\x1b[K", done, total_,
                    name.c_str(), rate, left / 60, left % 60);
    } else {
      std::snprintf(line, sizeof line, "\r%zu/%zu  %-36s\x1b[K", done, total_, name.c_str());
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
  }
  void End() {
    if (!shown_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_;
  std::size_t total_;
  Clock::time_point start_;
};

// A record file that is full may hold blocks blanked by deletes and by
// disks added again (--replace leaves the old block blank): the compress
// takes them out.
constexpr const char* kCompressHint =
    "hint: compress the record file (KORVANE3's ALT F10 takes out the blocks of deleted and re-added disks), "
    "then run again";

}  // namespace

std::string Reason(const DosError& e) {
  std::string text = e.what();
  const std::string drive = "drive A: ";
  if (text.compare(0, drive.size(), drive) == 0) text.erase(0, drive.size());
  const std::string code = std::string(": ") + DosCodeName(e.code()) + " (error " + std::to_string(e.code()) + ")";
  if (text.size() > code.size() && text.compare(text.size() - code.size(), code.size(), code) == 0)
    text.resize(text.size() - code.size());
  if (text.size() > 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (!out.empty() && out.back() != ' ' && out.back() != '(') out += "; ";
      continue;
    }
    out += c;
  }
  return out;
}

namespace {

Outcome AddSources(const AddOptions& options, const std::vector<AddSource>& sources, SourceReader& reader,
                   CatalogueFiles& files, FileSystem& catalogueFiles) {
  Outcome outcome;
  // The side store: every disk's facts go into the update that stores it.
  auto onFile = [&](int n) { return DiskOnFile(files, n); };
  std::unique_ptr<SideStore> store;
  if (!options.dryRun) store = OpenStoreForWriting(catalogueFiles, files.drivePrefix(), onFile);
  else store = SideStore::OpenBeside(catalogueFiles, files.drivePrefix(), SideStore::Access::Read);
  if (!store->available()) outcome.factsProblem = store->UnavailableLine();
  FactsOfUpdate facts(store.get());

  // The floppy's own files (its descriptions) are read here, through drives
  // of the run's own; then nothing is read ahead.
  DriveMap drives;
  drives.SetCurrentDirectory(".");
  HostFileSystem sourceFiles(drives);

  std::optional<std::string> commentCp437;
  if (options.comment) commentCp437 = Cp437FromUtf8(*options.comment);

  int number = options.first ? *options.first : files.settings.lastDiskNumber + 1;
  std::optional<CatalogueUpdate> update;
  int inGroup = 0;
  auto groupStart = std::chrono::steady_clock::now();
  std::size_t committed = 0;      // disks of outcome.added stored by a commit
  std::size_t groupFirstSource = 0;  // the source the group in progress began with
  auto commitGroup = [&] {
    if (!update) return;
    facts.Stage();
    update->Commit();
    facts.Confirm();
    update.reset();
    inGroup = 0;
    committed = outcome.added.size();
  };
  // A write of the group that failed (the disk full, say): the group is not
  // stored, unless its journal was written whole, which makes it stored
  // (the next program to open the catalogue finishes it). The run stops
  // with what was stored.
  auto groupFailed = [&](const DosError& e, std::size_t& index) {
    const bool made = files.updateJournalled();
    update.reset();
    // Facts staged for it count only where the data files show it landed
    // (side_store.h); those not staged yet go with it.
    facts.Drop();
    if (made) committed = outcome.added.size();
    const std::size_t lost = outcome.added.size() - committed;
    outcome.added.resize(committed);
    outcome.stopped = std::string(e.code() == kDiskFull ? "the disk is full" : "the catalogue cannot be written") +
                      " (" + Reason(e) + ")";
    if (made) {
      outcome.stopped += "; the last group's update is in KORVANE.JNL, finished by the next program that opens it";
    } else if (lost > 0) {
      outcome.stopped += "; the last " + std::to_string(lost) + (lost == 1 ? " disk read was" : " disks read were") +
                         " not stored";
      index = groupFirstSource;
    }
    if (e.code() == kDiskFull) outcome.hint = "hint: make room on the catalogue's disk, then run again with --new";
  };

  Progress progress(!options.quiet && isatty(STDERR_FILENO), sources.size());
  std::size_t index = 0;
  for (; index < sources.size(); ++index) {
    const AddSource& source = sources[index];
    if (gStopRequested) {
      outcome.stopped = "interrupted";
      break;
    }
    progress.Show(index, ShownHostName(source.path));
    if (!DiskNumberInRange(number)) {
      outcome.stopped = "no disk number is left (the highest is 999)";
      break;
    }
    if (!HasRoomForADisk(files.settings)) {
      outcome.stopped = "the record file is full";
      outcome.hint = kCompressHint;
      break;
    }
    std::optional<Disk> old = DiskOnFile(files, number);
    if (old && !options.replace) {
      outcome.skipped.push_back({source.path, "disk " + std::to_string(number) + " is on file (--replace adds it again)"});
      ++number;
      continue;
    }
    ReadDisk read;
    std::optional<std::string> dizComment;
    try {
      FloppyContents contents;
      read = DiskOfListing(reader.Take(index, &contents), source.path, number);
      read.contents = std::move(contents);
      if (options.volumeFrom == "name") read.disk.volume = Fit(VolumeFromName(source.path), kVolumeField.length);
      if (options.commentFromDiz) {
        drives.Set('A', source.path);
        dizComment = FloppyDizLine(sourceFiles, "A:", read.disk);
      }
      if (options.descriptions) {
        // Written descriptions carried over first: only unwritten ones are filled.
        if (old) CarryOverDescriptions(*old, read.disk);
        drives.Set('A', source.path);
        read.descriptionsFilled = FillDescriptionsFromFloppy(sourceFiles, "A:", read.disk);
      }
    } catch (const DosError& e) {
      drives.images().Forget(source.path);
      // Ctrl-C from the terminal reaches mdir too: that reading is cut
      // short, not failed, and the source is left for the next run.
      if (gStopRequested) {
        outcome.stopped = "interrupted";
        break;
      }
      outcome.skipped.push_back({source.path, Reason(e)});
      continue;
    }
    drives.images().Forget(source.path);
    if (options.onlyNew) {
      if (std::optional<int> before = CataloguedBefore(*store, read, AbsolutePath(source.path), onFile)) {
        outcome.skipped.push_back({source.path, "catalogued before as disk " + std::to_string(*before), false});
        continue;
      }
    }
    if (!BlockFits(files.settings, static_cast<int>(read.disk.files.size()))) {
      outcome.stopped = "the record file is full";
      outcome.hint = kCompressHint;
      break;
    }
    if (old && !options.descriptions) CarryOverDescriptions(*old, read.disk);
    std::optional<std::string> oldComment = old ? StoredComment(*old) : std::nullopt;
    read.disk.comment = CommentToStore(dizComment ? *dizComment : commentCp437.value_or(""), oldComment);
    if (gStopRequested) {
      outcome.stopped = "interrupted";
      break;  // the disk in progress is not stored
    }
    Added added{number,
                source.path,
                read.disk.volume,
                static_cast<int>(read.disk.files.size()),
                read.descriptionsFilled,
                options.dryRun ? read.disk.files : std::vector<std::string>{},
                read.filesLeftOut,
                ContentsProblemLines(read.contents, number)};
    if (!options.dryRun) {
      try {
        if (!update) {
          update.emplace(files);
          groupStart = std::chrono::steady_clock::now();
          groupFirstSource = index;
        }
        StoreDisk(files, read.disk);
        facts.Add(FactsOfFloppy(read.contents, read.disk, SourceFileAt(AbsolutePath(source.path))), old);
        outcome.added.push_back(std::move(added));
        if (++inGroup == kDisksPerUpdate || std::chrono::steady_clock::now() - groupStart >= kLongestGroup)
          commitGroup();
      } catch (const DosError& e) {
        groupFailed(e, index);
        break;
      }
    } else {
      outcome.added.push_back(std::move(added));
    }
    ++number;
  }
  if (outcome.stopped.empty() || update) {
    try {
      commitGroup();
    } catch (const DosError& e) {
      groupFailed(e, index);
    }
  }
  progress.End();
  if (outcome.factsProblem.empty()) outcome.factsProblem = facts.problem();
  if (!outcome.stopped.empty()) outcome.left = static_cast<int>(sources.size() - index);
  return outcome;
}

std::string NumberRanges(const std::vector<Added>& added) {
  std::string out;
  for (std::size_t i = 0; i < added.size();) {
    std::size_t j = i;
    while (j + 1 < added.size() && added[j + 1].number == added[j].number + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(added[i].number);
    if (j > i) out += "-" + std::to_string(added[j].number);
    i = j + 1;
  }
  return out;
}

std::string TextReport(const AddOptions& options, const Outcome& o) {
  std::string out;
  if (options.dryRun) {
    for (const Added& a : o.added) {
      out += "disk " + std::to_string(a.number) + ": " + Shown(a.volume) + " (" + std::to_string(a.files) +
             (a.files == 1 ? " file) from " : " files) from ") + ShownHostName(a.source) + "\n";
      for (const std::string& entry : a.entries) out += "  " + Shown(EntryField(entry, kFileFieldsField)) + "\n";
    }
  }
  for (const Added& a : o.added)
    for (const std::string& problem : a.problems) out += ShownHostName(problem) + "\n";
  for (const Skipped& s : o.skipped) out += "skipped " + ShownHostName(s.source) + ": " + ShownHostName(s.reason) + "\n";
  std::string verb = options.dryRun ? "would add " : "added ";
  out += verb + std::to_string(o.added.size()) + (o.added.size() == 1 ? " disk" : " disks");
  if (!o.added.empty()) out += " as " + NumberRanges(o.added);
  out += ", skipped " + std::to_string(o.skipped.size());
  // A block holds 117 files; F2 says so of a floppy with more, and so does this.
  std::string cut;
  int leftOut = 0;
  for (const Added& a : o.added) {
    if (a.filesLeftOut == 0) continue;
    leftOut += a.filesLeftOut;
    cut += (cut.empty() ? "" : ", ") + std::to_string(a.number);
  }
  if (leftOut > 0) {
    out += "; only the first 117 files of a disk are catalogued: " + std::to_string(leftOut) +
           (leftOut == 1 ? " file" : " files") + " left out (disk " + cut + ")";
  }
  out += "\n";
  if (!o.factsProblem.empty() && !options.dryRun) out += o.factsProblem + "\n";
  if (!o.stopped.empty()) {
    out += "stopped: " + o.stopped + "; " + std::to_string(o.added.size()) + " added, " + std::to_string(o.left) +
           " left\n";
  }
  if (!o.hint.empty()) out += o.hint + "\n";
  return out;
}

std::string JsonReport(const AddOptions& options, const Outcome& o) {
  JsonValue added = JsonValue::Array();
  for (const Added& a : o.added) {
    JsonValue problems = JsonValue::Array();
    for (const std::string& p : a.problems) problems.Append(p);
    JsonValue disk = {{"number", a.number},
                      {"source", a.source},
                      {"volume", Shown(a.volume)},
                      {"files", a.files},
                      {"descriptionsFromFloppy", a.descriptions},
                      {"filesLeftOut", a.filesLeftOut},
                      {"problems", std::move(problems)}};
    if (options.dryRun) {
      JsonValue entries = JsonValue::Array();
      for (const std::string& e : a.entries) entries.Append(Shown(EntryField(e, kFileFieldsField)));
      disk.Set("entries", std::move(entries));
    }
    added.Append(std::move(disk));
  }
  JsonValue skipped = JsonValue::Array();
  for (const Skipped& s : o.skipped)
    skipped.Append({{"source", s.source}, {"reason", s.reason}, {"problem", s.problem}});
  JsonValue report = {{"dryRun", options.dryRun}, {"added", std::move(added)}, {"skipped", std::move(skipped)}};
  report.Set("stopped", o.stopped.empty() ? JsonValue(nullptr) : JsonValue(o.stopped));
  report.Set("left", o.left);
  report.Set("hint", o.hint.empty() ? JsonValue(nullptr) : JsonValue(o.hint));
  report.Set("factsUnavailable", o.factsProblem.empty() || options.dryRun ? JsonValue(nullptr) : JsonValue(o.factsProblem));
  return JsonText(report);
}

int RunAdd(const AddOptions& options, Tool& tool) {
  if (options.refresh) return RunRefresh(options, tool);
  if (options.all) throw ToolFailure(kExitUsage, "--all requires --refresh");
  if (options.sources.empty())
    throw ToolFailure(kExitUsage, "add needs a source: an image file, a floppy device or a folder (or --refresh)");
  if (options.comment) {
    std::optional<std::string> cp437 = Cp437FromUtf8(*options.comment);
    if (!cp437) throw ToolFailure(kExitUsage, "the comment holds a character the catalogue cannot store");
    // F2's comment field takes 64 characters and no more; the tool stores
    // the same 64, and says so rather than dropping the rest unseen.
    if (cp437->size() > kCommentLength)
      tool.err << "korvane: add: the comment is " << cp437->size() << " characters long; the first "
               << kCommentLength << " are stored\n";
  }
  if (options.first && !DiskNumberInRange(*options.first))
    throw ToolFailure(kExitUsage, "--first takes a disk number from 1 to 999");
  PlainFileSteps steps(tool.host.catalogue, HostDateText);
  StopSignals stopSignals;
  // The private copies of converted images that a run killed outright left.
  RemoveLeftPrivateDirectories(PrivateDirectoryParent());
  Outcome outcome;
  try {
    outcome = AddDisks(options, steps);
  } catch (const CatalogueNotOpened& e) {
    // A directory without the data files is one where no catalogue was made.
    FileSystem& catalogueFiles = tool.host.catalogue;
    if (!catalogueFiles.Exists("FIUSE.DAT") && !catalogueFiles.Exists("DSKPRT.DAT") &&
        !catalogueFiles.Exists("RFILE.DAT")) {
      throw ToolFailure(kExitUnreadable, "there is no catalogue in " + tool.catalogueDir +
                                             " (no FIUSE.DAT, DSKPRT.DAT or RFILE.DAT): make one there with "
                                             "`korvane init`, or with FIXDPREP");
    }
    throw ToolFailure(kExitUnreadable, "cannot open the catalogue in " + tool.catalogueDir + ": " + e.what());
  } catch (const CatalogueInUse& e) {
    throw ToolFailure(kExitInUse, InUseText(e.holder()));
  }
  tool.Emit(options.json ? JsonReport(options, outcome) : TextReport(options, outcome));
  // Sources there was nothing to do with are no failure.
  const bool failed = std::any_of(outcome.skipped.begin(), outcome.skipped.end(),
                                  [](const Skipped& s) { return s.problem; });
  return !failed && outcome.stopped.empty() ? kExitOk : kExitNothingOrProblem;
}

}  // namespace

ReadDisk DiskOfListing(const DriveListing& listing, const std::string& path, int number) {
  std::string listingBytes = FormatDirListing(listing);
  CaptureResults r;
  CaptureReading(listing, listingBytes, r);
  RecordBuffer buffer;
  const int count = ParseListing(r, DiskNumberText(number), buffer);
  ReadDisk read;
  read.disk.number = number;
  for (int k = kFirstFileEntry; k < kFirstFileEntry + count; ++k) read.disk.files.push_back(buffer[k]);
  read.disk.freeBytes = r.freeBytes;
  // The floppy's label as F2 offers it; without one the image's file name
  // (F2 offers "NO LABEL").
  std::string volume = listing.label ? r.defaultVolume : VolumeFromFileName(path);
  read.disk.volume = Fit(volume, kVolumeField.length);
  read.filesLeftOut = r.filesLeftOut;
  return read;
}

Outcome AddDisks(const AddOptions& options, FileSteps& steps) {
  std::vector<SourceProblem> problems;
  std::vector<AddSource> sources = CollectSources(options.sources, options.recursive, problems);
  // The first image is read while the catalogue is opened.
  std::vector<std::string> paths;
  for (const AddSource& source : sources) paths.push_back(source.path);
  SourceReader reader(std::move(paths),
                      options.descriptions || options.commentFromDiz ? 0 : SourceReader::AheadForThisMachine());
  // The lock for the whole run: the settings and pointers are kept in
  // memory from the opening to the last group's update.
  std::unique_ptr<WritableCatalogue> catalogue;
  try {
    catalogue = std::make_unique<WritableCatalogue>(steps);
    if (!catalogue->opening().prepared)
      throw DosError(kFileNotFound,
                     "RFILE.DAT (no records: prepare the catalogue first, with `korvane init` or FIXDPREP)");
    // Settings or pointers that miss disks the records hold are never saved over.
    if (catalogue->files().readOnly())
      throw DosError(kPermissionDenied, "it can be opened for reading only: " + catalogue->files().readOnlyReason());
  } catch (const DosError& e) {
    throw CatalogueNotOpened(e.what());
  }
  Outcome outcome = AddSources(options, sources, reader, catalogue->files(), steps.Files());
  try {
    catalogue->Close();
  } catch (const DosError&) {
    // A run stopped by a failing write: closing may fail the same way; a
    // journal left behind is finished by the next program to open it.
    if (outcome.stopped.empty()) throw;
  }
  for (auto p = problems.rbegin(); p != problems.rend(); ++p)
    outcome.skipped.insert(outcome.skipped.begin(), {p->path, p->reason, p->problem});
  return outcome;
}

Command AddAddCommand(CommandLine& korvane) {
  auto options = std::make_shared<AddOptions>();
  CommandLine add = korvane.AddCommand(kAddHelper.name, kAddHelper.summary);
  add.AddOption("source", options->sources,
                "image files, floppy devices, folders of images (with --refresh: disk numbers and ranges, 3-9,12)");
  std::vector<CommandOption> storing;
  storing.push_back(add.AddOption("--first", options->first, "the number of the first disk (else the next free one)"));
  storing.push_back(add.AddFlag("--replace", options->replace, "add a number on file again, keeping its descriptions"));
  storing.push_back(add.AddFlag("-r,--recursive", options->recursive, "find images in the subfolders of a folder too"));
  storing.push_back(add.AddFlag("--descriptions", options->descriptions,
                                "fill unwritten descriptions from DESCRIPT.ION and archives' FILE_ID.DIZ"));
  CommandOption comment = add.AddOption("--comment", options->comment, "the comment of every disk added");
  storing.push_back(comment);
  storing.push_back(add.AddFlag("--comment-from-diz", options->commentFromDiz,
                                "the comment from the floppy's FILE_ID.DIZ: its first line (in the floppy's root, else "
                                "in the first archive on it that holds one)")
                        .Excludes(comment));
  storing.push_back(add.AddOption("--volume-from", options->volumeFrom,
                                  "name: the volume name from the source's file name without its extension (GAMES-2.IMG "
                                  "gives GAMES-2)")
                        .OneOf({"name"}));
  storing.push_back(add.AddFlag("--new", options->onlyNew, "only sources not catalogued before (by their content)"));
  CommandOption refresh = add.AddFlag(
      "--refresh", options->refresh,
      "store no records: read the side store's facts again from the sources they were read from, for the disks "
      "whose facts no longer match (or the disks named, or --all); the data files are not written");
  for (const CommandOption& o : storing) refresh.Excludes(o);
  add.AddFlag("--all", options->all, "with --refresh: every disk whose source is recorded");
  add.AddFlag("-n,--dry-run", options->dryRun, "print what would be stored, store nothing");
  add.AddFlag("--json", options->json, "the outcome as JSON");
  add.AddFlag("-q,--quiet", options->quiet, "no progress line");
  return {add, [options](Tool& tool) { return RunAdd(*options, tool); }};
}

}  // namespace korv::cli
