// korvane show N...: each disk whole: its header, its comment, and every
// file with its description; where `korvane add` took it from, when it did;
// and what the side store knows: each file's size and date, the image's
// checksums, the files that have no record (in folders, past the 117).
#include "cli/command.h"
#include "cli/disk_selection.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "cli/store_facts.h"
#include "store/catalogue_layout.h"
#include "platform/host/dos_error.h"
#include "platform/drives/drive_map.h"
#include "platform/drives/host_file_system.h"

namespace korv::cli {

namespace {

// Prints the requested disks as text or as JSON. RunShow collects the numbers, looks each one up
// in a single catalogue snapshot, joins the side store's facts to it and builds both forms side by
// side; the flag only picks which is emitted at the end. AppendDisk lays out the text. Catalogue
// fields stay CP437 until AppendLine or AppendShown converts them, while facts from the host are
// appended to the output directly.
struct ShowOptions {
  std::vector<int> numbers;
  std::string disks;
  FormFlags flags;
};

// A file's size and date after its name and description.
std::string FactsColumns(const FileFacts& f) {
  return "  " + RightUtf8(f.isDir ? "<DIR>" : SizeText(f.size), 9) + "  " + f.mtime;
}

void AppendImageFacts(std::string& out, const DiskWithFacts& facts) {
  const DiskFacts& d = facts.disk;
  std::string image = "Image:";
  if (d.imageSize) image += " " + std::to_string(*d.imageSize) + " bytes";
  if (!d.imageCrc32.empty()) image += " CRC32 " + d.imageCrc32;
  if (!d.imageMd5.empty()) image += " MD5 " + d.imageMd5;
  if (!d.imageSha1.empty()) image += " SHA-1 " + d.imageSha1;
  // The line is written only when at least one fact was added to its label; the file count below
  // is written in either case.
  if (image != "Image:") out += image + "\n";
  out += "On the floppy: " + std::to_string(d.filesTotal) + " files\n";
}

// `source` and `facts` are both optional: without them the disk is shown from its catalogue
// records alone.
void AppendDisk(std::string& out, const Disk& disk, const std::optional<std::string>& source,
                const DiskWithFacts* facts) {
  AppendLine(out, "Disk " + std::to_string(disk.number) + ": " + MeantText(disk.volume));
  std::string freeBytes = MeantText(disk.freeBytes);
  AppendLine(out, "Free bytes: " + (freeBytes.empty() ? std::string("unknown") : freeBytes));
  std::string files = std::to_string(disk.files.size());
  if (disk.blockCut) {
    // The first record counts towards the limit, hence the - 1: were the limit 100, a block
    // starting at record 201 would be read up to 201 + 100 - 1 = 300.
    files += " (the block is longer than " + std::to_string(kBufferEntries) + " records: the files past record " +
             std::to_string(disk.firstRecord + kBufferEntries - 1) + " are not read)";
  }
  AppendLine(out, "Files: " + files);
  AppendLine(out, "Records: " + std::to_string(disk.firstRecord) + "-" + std::to_string(disk.lastRecord));
  AppendLine(out, "Comment: " + MeantText(disk.comment));
  // The path bypasses AppendLine, which would take each byte of its UTF-8 for a CP437 character.
  if (source) out += "Source: " + ShownHostName(*source) + "\n";
  if (facts) AppendImageFacts(out, *facts);
  if (!disk.files.empty()) out += '\n';
  for (std::size_t k = 0; k < disk.files.size(); ++k) {
    const DiskFileEntry& file = disk.files[k];
    // Facts are matched by position: records[k] belongs to files[k]. A shorter list or a null
    // entry means nothing is known of that file, and it gets the line without size and date.
    const FileFacts* f = facts && k < facts->records.size() ? facts->records[k] : nullptr;
    if (!f) {
      AppendLine(out, "  " + PadCp437(FileNameCp437(file), 12) + "  " + MeantText(file.description));
      continue;
    }
    std::string line;
    // Padding comes before conversion, while one byte is still one character. AppendShown keeps
    // the trailing blanks that AppendLine would strip, so the size column stays in place after a
    // short description.
    AppendShown(line, "  " + PadCp437(FileNameCp437(file), 12) + "  " + PadCp437(MeantText(file.description), 17));
    out += line + FactsColumns(*f) + "\n";
  }
  if (!facts || facts->others.empty()) return;
  out += "\nWithout a record:\n";
  // The width 31 is the 12 of the name, the 2 blanks and the 17 of the description above, so sizes
  // and dates line up in both lists.
  for (const FileFacts* f : facts->others) out += "  " + PadUtf8(f->FullName(), 31) + FactsColumns(*f) + "\n";
}

int RunShow(const ShowOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  SideStoreQueries store = OpenFacts(tool, catalogue, false);
  std::string text;
  JsonValue list = JsonValue::Array();
  int status = kExitOk;
  std::vector<int> numbers = options.numbers;
  if (!options.disks.empty()) {
    const DiskSelection selection = DiskSelection::Parse(options.disks, "show");
    // Disks from --disks follow the numbers given singly, and nothing removes duplicates: a disk
    // named both ways is shown twice.
    for (const Disk& disk : SelectedDisks(DisksOf(catalogue), selection)) numbers.push_back(disk.number);
  } else if (numbers.empty()) {
    throw ToolFailure(kExitUsage, "show: give disk numbers, or --disks 3-9,12");
  }
  for (int number : numbers) {
    std::optional<Disk> disk = DiskOf(catalogue, number);
    if (!disk) {
      // A missing disk does not end the run: the others are still shown, and the exit status alone
      // remembers the failure.
      tool.err << "korvane: disk " << number << " is not in the catalogue\n";
      status = kExitNothingOrProblem;
      continue;
    }
    if (!text.empty()) text += '\n';
    // `known` is a pointer obtained from `facts`, so `facts` stays a named local for as long as
    // the pointer is used.
    CatalogueFacts facts(store, {*disk});
    const DiskWithFacts* known = facts.Of(number);
    std::optional<std::string> source;
    if (known && !known->disk.sourcePath.empty()) source = known->disk.sourcePath;
    AppendDisk(text, *disk, source, known);
    JsonValue json = DiskJson(*disk, true);
    if (source) json.Set("source", *source);
    AddFactsJson(json, known);
    list.Append(std::move(json));
  }
  tool.Emit(options.flags.json ? JsonText(list) : text);
  return status;
}

}  // namespace

Command AddShowCommand(CommandLine& korvane) {
  // The parser writes into these options and the command's function reads them later, after this
  // function has returned; the shared pointer captured below keeps them alive until then.
  auto options = std::make_shared<ShowOptions>();
  CommandLine show = korvane.AddCommand("show", "each disk whole: header, comment, files with descriptions");
  AddDisksOption(show, options->disks);
  show.AddOption("number", options->numbers, "disk numbers").InRange(kLowestDiskNumber, kHighestDiskNumber);
  AddFormFlags(show, options->flags, false);
  return {show, [options](Tool& tool) { return RunShow(*options, tool); }};
}

}  // namespace korv::cli
