// korvane find: the search of KORVANE3's F4 (the same rules and the same
// matches, through index/), by volume or comment keyword, file name,
// extension or description keyword; and --glob, shell wildcards over
// NAME.EXT. One line per match; exit 0 when something matched, 1 when
// nothing did (grep's convention).
#include "cli/command.h"
#include "cli/csv_form.h"
#include "cli/disk_json.h"
#include "cli/name_glob.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "index/disk_block.h"
#include "index/search_rules.h"

namespace korv::cli {

namespace {

struct FindOptions {
  std::string volume, name, extension, description, glob;
  FormFlags flags;
  CLI::Option* volumeOption = nullptr;
  CLI::Option* nameOption = nullptr;
  CLI::Option* extensionOption = nullptr;
  CLI::Option* descriptionOption = nullptr;
};

// One line of the result: a file, or for --volume a disk (its comment
// where a file's description would stand). CP437 texts, meant.
struct Found {
  int disk = 0;
  int record = 0;
  std::string volume;
  bool isDisk = false;
  DiskFileEntry file;  // for a file
  std::string comment;  // for a disk
};

// The volume of the disk whose block the match is in, from the block's
// first record.
std::string VolumeOf(const CatalogueSnapshot& catalogue, int disk) {
  return std::string(HeaderVolume(catalogue.Record(catalogue.pointers.firstRecord(disk))));
}

// The file of a matching record as the search shows it: the record's own
// fields. (F4 examines every record of a block up to the first blank name,
// so a comment record that reads as a file is a match too.)
DiskFileEntry FileOf(const SearchMatch& match) {
  CatalogueRecord record = CatalogueRecord::FromText(match.record);
  std::string extension = record.extension.empty() ? "" : record.extension.substr(1);
  return DiskFileEntry{match.recordNumber, record.fileName, extension, record.description};
}

std::vector<Found> SearchF4(const CatalogueSnapshot& catalogue, SearchKind kind, const std::string& entry) {
  std::vector<Found> found;
  for (const SearchMatch& match : SearchCatalogue(catalogue, kind, PrepareSearchText(kind, entry))) {
    Found f;
    f.disk = match.disk;
    f.record = match.recordNumber;
    f.volume = kind == SearchKind::VolumeComment ? std::string(HeaderVolume(match.record))
                                                 : VolumeOf(catalogue, match.disk);
    f.isDisk = kind == SearchKind::VolumeComment;
    if (f.isDisk) f.comment = match.comment;
    else f.file = FileOf(match);
    found.push_back(std::move(f));
  }
  return found;
}

std::vector<Found> SearchGlob(const CatalogueSnapshot& catalogue, const std::string& pattern) {
  std::vector<Found> found;
  for (const Disk& disk : DisksOf(catalogue)) {
    for (const DiskFileEntry& file : disk.files) {
      if (FileMatchesGlob(pattern, file)) found.push_back(Found{disk.number, file.record, disk.volume, false, file, {}});
    }
  }
  return found;
}

std::string TextResult(const std::vector<Found>& found) {
  std::string out;
  for (const Found& f : found) {
    std::string line = RightCp437(std::to_string(f.disk), 3) + "  " + PadCp437(MeantText(f.volume), 20) + "  ";
    if (f.isDisk) line += MeantText(f.comment);
    else line += PadCp437(FileNameCp437(f.file), 12) + "  " + MeantText(f.file.description);
    AppendLine(out, line);
  }
  return out;
}

std::string CsvResult(const std::vector<Found>& found, bool disks) {
  std::string out;
  if (disks) AppendCsvRow(out, {"disk", "volume", "comment"});
  else AppendCsvRow(out, {"disk", "volume", "name", "extension", "description"});
  for (const Found& f : found) {
    if (disks) {
      AppendCsvRow(out, {std::to_string(f.disk), Shown(f.volume), Shown(f.comment)});
    } else {
      AppendCsvRow(out, {std::to_string(f.disk), Shown(f.volume), Shown(NamePart(f.file)),
                         Shown(ExtensionPart(f.file)), Shown(f.file.description)});
    }
  }
  return out;
}

std::string JsonResult(const std::vector<Found>& found) {
  nlohmann::json list = nlohmann::json::array();
  for (const Found& f : found) {
    nlohmann::json match = {{"disk", f.disk}, {"volume", Shown(f.volume)}, {"record", f.record}};
    if (f.isDisk) {
      match["comment"] = Shown(f.comment);
    } else {
      match["name"] = Shown(NamePart(f.file));
      match["extension"] = Shown(ExtensionPart(f.file));
      match["description"] = Shown(f.file.description);
    }
    list.push_back(std::move(match));
  }
  return JsonText(list);
}

// The search text in the catalogue's bytes.
std::string EntryOf(const std::string& typed) {
  std::optional<std::string> entry = Cp437FromUtf8(typed);
  if (!entry) {
    throw ToolFailure(kExitUsage, "find: \"" + typed + "\" holds a character that the catalogue cannot hold (CP437)");
  }
  return *entry;
}

// The kind of the F4 search asked for and its text; no kind for --glob.
struct Asked {
  std::optional<SearchKind> kind;
  const std::string* text = nullptr;
};

Asked AskedOf(const FindOptions& o) {
  if (o.volumeOption->count() > 0) return {SearchKind::VolumeComment, &o.volume};
  if (o.nameOption->count() > 0) return {SearchKind::FileName, &o.name};
  if (o.extensionOption->count() > 0) return {SearchKind::Extension, &o.extension};
  if (o.descriptionOption->count() > 0) return {SearchKind::DescriptionKeyword, &o.description};
  return {std::nullopt, &o.glob};
}

int RunFind(const FindOptions& options, Tool& tool) {
  Asked asked = AskedOf(options);
  std::string entry = EntryOf(*asked.text);
  bool disks = asked.kind == SearchKind::VolumeComment;
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  std::vector<Found> found = asked.kind ? SearchF4(catalogue, *asked.kind, entry) : SearchGlob(catalogue, entry);
  switch (options.flags.form()) {
    case OutputForm::Json: tool.Emit(JsonResult(found)); break;
    case OutputForm::Csv: tool.Emit(CsvResult(found, disks)); break;
    case OutputForm::Text: tool.Emit(TextResult(found)); break;
  }
  return found.empty() ? kExitNothingOrProblem : kExitOk;
}

}  // namespace

Command AddFindCommand(CLI::App& korvane) {
  auto options = std::make_shared<FindOptions>();
  CLI::App* find = korvane.add_subcommand(
      "find", "the catalogue's search: one line per match (exit 0 found, 1 nothing found)");
  find->footer(
      "TEXT is what one types into the catalogue's search, with its rules: a trailing * finds\n"
      "names and extensions that begin with the text; a keyword is found anywhere. Case is ignored.");
  CLI::Option_group* kind = find->add_option_group("search", "what to search (exactly one)");
  options->volumeOption =
      kind->add_option("--volume", options->volume, "keyword in the volume name or the comment")->type_name("TEXT");
  options->nameOption = kind->add_option("--name", options->name, "file name (up to 8)")->type_name("TEXT");
  options->extensionOption = kind->add_option("--ext", options->extension, "extension (up to 3)")->type_name("TEXT");
  options->descriptionOption =
      kind->add_option("--description", options->description, "keyword in the file description")->type_name("TEXT");
  kind->add_option("--glob", options->glob, "shell wildcards * and ? over NAME.EXT")->type_name("PATTERN");
  kind->require_option(1);
  AddFormFlags(find, options->flags);
  return {find, [options](Tool& tool) { return RunFind(*options, tool); }};
}

}  // namespace korv::cli
