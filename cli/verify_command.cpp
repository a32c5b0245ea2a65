// korvane verify [N...]: every disk's source read again, as the add read it
// (its raw sector image, after any unpacking or conversion; a folder's
// through the same view as the drives give mtools), and compared with the
// checksums the side store holds: unchanged, changed, missing (no longer
// where it was read from), unreadable. Exit 1 when any source is not
// unchanged. A folder added as a disk has no sector image: its files are
// read again and compared with the stored ones, by folder, name, size and
// SHA-1.
#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/command.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "cli/store_facts.h"
#include <fstream>
#include <sstream>

#include "index/disk_facts.h"
#include "platform/drives/drive_images.h"
#include "platform/drives/floppy_contents.h"
#include "platform/host/checksums.h"
#include "platform/host/dos_error.h"
#include "store/catalogue_layout.h"

namespace korv::cli {

namespace {

struct VerifyOptions {
  std::vector<int> numbers;
  FormFlags flags;
};

enum class State { Unchanged, Changed, Missing, Unreadable, NoSource, NoFacts, NotRead };

// The largest image read again: no floppy is larger.
constexpr std::uintmax_t kLargestImage = 64u << 20;

const char* StateText(State s) {
  switch (s) {
    case State::Unchanged: return "unchanged";
    case State::Changed: return "changed";
    case State::Missing: return "missing";
    case State::Unreadable: return "unreadable";
    case State::NoSource: return "no source";
    case State::NoFacts: return "no facts";
    case State::NotRead: return "not read";
  }
  return "";
}

struct Verified {
  int disk = 0;
  std::string volume;  // UTF-8
  State state = State::NoFacts;
  std::string source;
  std::string why;  // for changed and unreadable: what differs, what failed
};

// At most this many files are named in a folder's "why"; the rest counted.
constexpr std::size_t kFilesNamed = 3;

// A folder added as a disk read again (as the add read it) and its files
// compared with `stored`: "" when they are the same, else what differs.
// `unreadable` is set when a file or the folder cannot be read now.
std::string FolderDifference(const std::string& folder, const std::vector<FileFacts>& stored, bool& unreadable) {
  FloppyContents contents = ReadFolderFiles(folder);
  if (!contents.filesRead) {
    unreadable = true;
    return contents.problems.empty() ? "its files cannot be read" : contents.problems.front();
  }
  // The rows the add would store now: the same names, by the same rules.
  DiskRow now = FactsOfFloppy(contents, NewDisk{}, std::nullopt);
  struct Seen {
    std::optional<std::int64_t> size;
    std::string sha1;
  };
  auto key = [](const std::string& path, const std::string& name, const std::string& ext, bool isDir) {
    FileFacts f;
    f.path = path;
    f.name = name;
    f.extension = ext;
    return f.FullName() + (isDir ? "/" : "");
  };
  std::map<std::string, Seen> before;
  for (const FileFacts& f : stored) before[key(f.path, f.name, f.extension, f.isDir)] = {f.size, f.sha1};
  std::vector<std::string> changed, added, cannotRead;
  for (const FileRow& f : now.files) {
    std::string k = key(f.path, f.name, f.ext, f.isDir);
    auto it = before.find(k);
    if (!f.isDir && !f.sha1) cannotRead.push_back(k);
    if (it == before.end()) {
      added.push_back(k);
      continue;
    }
    if (!f.isDir && f.sha1 && (it->second.size != f.size || it->second.sha1 != *f.sha1)) changed.push_back(k);
    before.erase(it);
  }
  std::vector<std::string> gone;
  for (const auto& [k, seen] : before) gone.push_back(k);
  unreadable = !cannotRead.empty();
  std::string why;
  auto list = [&why](const std::vector<std::string>& names, const char* what) {
    if (names.empty()) return;
    if (!why.empty()) why += "; ";
    for (std::size_t i = 0; i < names.size() && i < kFilesNamed; ++i) why += (i ? ", " : "") + names[i];
    if (names.size() > kFilesNamed) why += " and " + std::to_string(names.size() - kFilesNamed) + " more";
    why += what;
  };
  list(cannotRead, " cannot be read");
  list(changed, " changed");
  list(added, added.size() == 1 ? " is new" : " are new");
  list(gone, gone.size() == 1 ? " is gone" : " are gone");
  return why;
}

// The source of `facts` read again and compared (a folder's files with
// `files`, the files stored).
Verified Check(const DiskFacts& facts, const std::vector<FileFacts>& files) {
  Verified v;
  v.disk = facts.number;
  v.source = facts.sourcePath;
  if (facts.sourcePath.empty()) {
    v.state = State::NoSource;
    return v;
  }
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(facts.sourcePath, error);
  if (!std::filesystem::exists(status)) {
    v.state = State::Missing;
    return v;
  }
  if (facts.imageSha1.empty() && facts.imageXxh3.empty()) {
    if (files.empty() && !facts.imageSize && (facts.filesTotal > 0 || !std::filesystem::is_directory(status))) {
      // Facts carried over from the old side file: a source, nothing read.
      v.state = State::NotRead;
      v.why = "no checksums stored yet: korvane add --refresh reads them";
      return v;
    }
    if (!std::filesystem::is_directory(status)) {
      v.state = State::Unreadable;
      v.why = "a file now, not the folder it was added from";
      return v;
    }
    bool unreadable = false;
    v.why = FolderDifference(facts.sourcePath, files, unreadable);
    v.state = unreadable ? State::Unreadable : v.why.empty() ? State::Unchanged : State::Changed;
    return v;
  }
  if (std::filesystem::is_directory(status)) {
    v.state = State::Unreadable;
    v.why = "a folder now, not an image";
    return v;
  }
  // The sector image as the add read it: the source itself when raw, else
  // its converted copy.
  DriveImages images;
  std::string bytes;
  try {
    ImageView view = images.View(facts.sourcePath, facts.sourcePath);
    std::uintmax_t size = std::filesystem::file_size(view.mtoolsPath, error);
    if (error) throw DosError(kDeviceIoError, facts.sourcePath + ": " + error.message());
    if (size > kLargestImage) throw DosError(kDeviceIoError, "larger than any floppy image");
    std::ifstream in(view.mtoolsPath, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    if (!in && !in.eof()) throw DosError(kDeviceIoError, facts.sourcePath + ": cannot be read");
    bytes = all.str();
  } catch (const DosError& e) {
    images.Forget(facts.sourcePath);
    v.state = State::Unreadable;
    v.why = e.what();
    return v;
  }
  images.Forget(facts.sourcePath);
  Checksums now = ChecksumsOfBytes(bytes, !facts.imageXxh3.empty());
  // The fast hash where it was stored, else SHA-1.
  bool same = !facts.imageXxh3.empty() ? facts.imageXxh3 == now.xxh3 : facts.imageSha1 == now.sha1;
  v.state = same ? State::Unchanged : State::Changed;
  if (!same) v.why = "image SHA-1 now " + now.sha1 + (facts.imageSha1.empty() ? "" : ", was " + facts.imageSha1);
  return v;
}

std::string TextReport(const std::vector<Verified>& list) {
  std::string out;
  for (const Verified& v : list) {
    std::string line = RightUtf8(std::to_string(v.disk), 3) + "  " + PadUtf8(v.volume, 20) + "  " +
                       PadUtf8(StateText(v.state), 10) + "  " + v.source;
    if (!v.why.empty()) line += " (" + v.why + ")";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string JsonReport(const std::vector<Verified>& list) {
  JsonValue out = JsonValue::Array();
  for (const Verified& v : list) {
    JsonValue item = {{"disk", v.disk}, {"volume", v.volume}, {"state", StateText(v.state)},
                      {"source", v.source.empty() ? JsonValue(nullptr) : JsonValue(v.source)}};
    if (!v.why.empty()) item.Set("why", v.why);
    out.Append(std::move(item));
  }
  return JsonText(out);
}

int RunVerify(const VerifyOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  SideStoreQueries store = OpenFacts(tool, catalogue, true);
  std::vector<Disk> disks = DisksOf(catalogue);
  std::vector<Verified> list;
  int status = kExitOk;
  auto wanted = [&options](int n) {
    return options.numbers.empty() || std::find(options.numbers.begin(), options.numbers.end(), n) != options.numbers.end();
  };
  for (int n : options.numbers) {
    if (std::none_of(disks.begin(), disks.end(), [n](const Disk& d) { return d.number == n; })) {
      tool.err << "korvane: disk " << n << " is not in the catalogue\n";
      status = kExitNothingOrProblem;
    }
  }
  for (const Disk& disk : disks) {
    if (!wanted(disk.number)) continue;
    std::optional<DiskFacts> facts = store.FactsOfDisk(disk.number);
    Verified v = facts ? Check(*facts, facts->imageSha1.empty() && facts->imageXxh3.empty()
                                           ? store.FilesOf(disk.number)
                                           : std::vector<FileFacts>{})
                       : Verified{disk.number, {}, State::NoFacts, {}, {}};
    v.volume = Shown(disk.volume);
    if (v.state == State::Changed || v.state == State::Missing || v.state == State::Unreadable)
      status = kExitNothingOrProblem;
    list.push_back(std::move(v));
  }
  tool.Emit(options.flags.json ? JsonReport(list) : TextReport(list));
  return status;
}

}  // namespace

Command AddVerifyCommand(CommandLine& korvane) {
  auto options = std::make_shared<VerifyOptions>();
  CommandLine verify = korvane.AddCommand(
      "verify", "every disk's source read again and compared with its stored checksums (exit 1 when any differs)");
  verify.AddOption("number", options->numbers, "disk numbers (default: every disk)")
      .InRange(kLowestDiskNumber, kHighestDiskNumber);
  verify.Footer(
      "Each disk: unchanged, changed (another image or other files now; a folder added as a disk by\n"
      "its files), missing (its source is no longer there), unreadable; \"no source\" for a disk read\n"
      "from a drive, \"no facts\" for one the side store knows nothing of, \"not read\" for one whose\n"
      "checksums were never stored (korvane add --refresh reads them); these do not count for the exit\n"
      "status.");
  AddFormFlags(verify, options->flags, false);
  return {verify, [options](Tool& tool) { return RunVerify(*options, tool); }};
}

}  // namespace korv::cli
