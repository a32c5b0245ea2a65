// korvane find: the search of KORVANE3's F4 (the same rules and the same
// matches, through index/), by volume or comment keyword, file name,
// extension or description keyword; and --glob, shell wildcards over
// NAME.EXT; and the facts of the side store (size, date, folder, checksum),
// alone or with the others (every criterion given must hold). One line per
// match; exit 0 when something matched, 1 when nothing did (grep's
// convention).
#include <map>
#include <set>

#include "cli/command.h"
#include "cli/csv_form.h"
#include "cli/disk_json.h"
#include "cli/name_glob.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "cli/store_facts.h"
#include "index/disk_block.h"
#include "index/search_rules.h"

namespace korv::cli {

namespace {

// The criteria over the side store's facts, as typed.
struct FactOptions {
  std::string size, larger, smaller, date, before, after, path, crc, md5, sha1;
  CommandOption pathOption;  // given, "" is the root
  bool PathGiven() const { return pathOption.Given(); }
};

struct FindOptions {
  std::string volume, name, extension, description, glob;
  FactOptions facts;
  FormFlags flags;
  CommandOption globOption;
  CommandOption volumeOption;
  CommandOption nameOption;
  CommandOption extensionOption;
  CommandOption descriptionOption;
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
  std::optional<FileFacts> facts;  // asked for by a criterion over the facts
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

// A file found by its facts: size, date and where on the floppy, then its
// description where it has a record.
std::string FactsLine(const Found& f) {
  std::string line = RightCp437(std::to_string(f.disk), 3) + "  ";
  AppendShown(line, PadCp437(MeantText(f.volume), 20));
  line += "  " + RightUtf8(SizeText(f.facts->size), 9) + "  " + PadUtf8(f.facts->mtime, 19) + "  " +
          f.facts->FullName();
  if (f.record > 0) {
    line += "  ";
    AppendShown(line, MeantText(f.file.description));
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::string TextResult(const std::vector<Found>& found) {
  std::string out;
  for (const Found& f : found) {
    if (f.facts) {
      out += FactsLine(f);
      continue;
    }
    std::string line = RightCp437(std::to_string(f.disk), 3) + "  " + PadCp437(MeantText(f.volume), 20) + "  ";
    if (f.isDisk) line += MeantText(f.comment);
    else line += PadCp437(FileNameCp437(f.file), 12) + "  " + MeantText(f.file.description);
    AppendLine(out, line);
  }
  return out;
}

std::string CsvResult(const std::vector<Found>& found, bool disks, bool facts) {
  std::string out;
  if (facts) {
    AppendCsvRow(out, {"disk", "volume", "path", "name", "extension", "size", "date", "crc32", "md5", "sha1",
                       "description"});
    for (const Found& f : found) {
      const FileFacts& x = *f.facts;
      AppendCsvRow(out, {std::to_string(f.disk), Shown(f.volume), x.path, x.name, x.extension, SizeText(x.size),
                         x.mtime, x.crc32, x.md5, x.sha1, f.record > 0 ? Shown(f.file.description) : ""});
    }
    return out;
  }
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
  JsonValue list = JsonValue::Array();
  for (const Found& f : found) {
    JsonValue match = {{"disk", f.disk}, {"volume", Shown(f.volume)}, {"record", f.record}};
    if (f.facts) {
      match.Update(FoundFileJson(*f.facts));
      if (f.record > 0) match.Set("description", Shown(f.file.description));
      else match.Set("record", nullptr);
    } else if (f.isDisk) {
      match.Set("comment", Shown(f.comment));
    } else {
      match.Set("name", Shown(NamePart(f.file)));
      match.Set("extension", Shown(ExtensionPart(f.file)));
      match.Set("description", Shown(f.file.description));
    }
    list.Append(std::move(match));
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

// ---- the criteria over the side store's facts ----

std::string Checksum(const std::string& typed, std::size_t digits, const char* option) {
  std::string hex;
  for (char c : typed) hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!IsHexDigest(hex, digits)) {
    throw ToolFailure(kExitUsage, std::string("find: ") + option + " takes " + std::to_string(digits) +
                                      " hex digits, not \"" + typed + "\"");
  }
  return hex;
}

std::optional<std::int64_t> Size(const std::string& typed, const char* option) {
  if (typed.empty()) return std::nullopt;
  std::optional<std::int64_t> size = SizeValue(typed);
  if (!size) {
    throw ToolFailure(kExitUsage, std::string("find: ") + option + " takes a number of bytes (K and M allowed), not \"" +
                                      typed + "\"");
  }
  return size;
}

std::string Date(const std::string& typed, const char* option) {
  if (typed.empty()) return "";
  std::optional<std::string> date = DatePrefix(typed);
  if (!date) {
    throw ToolFailure(kExitUsage, std::string("find: ") + option + " takes YYYY, YYYY-MM or YYYY-MM-DD, not \"" +
                                      typed + "\"");
  }
  return *date;
}

FileCriteria CriteriaOf(const FactOptions& o) {
  FileCriteria c;
  c.size = Size(o.size, "--size");
  c.larger = Size(o.larger, "--larger");
  c.smaller = Size(o.smaller, "--smaller");
  c.date = Date(o.date, "--date");
  c.before = Date(o.before, "--before");
  c.after = Date(o.after, "--after");
  if (!o.crc.empty()) c.crc32 = Checksum(o.crc, 8, "--crc");
  if (!o.md5.empty()) c.md5 = Checksum(o.md5, 32, "--md5");
  if (!o.sha1.empty()) c.sha1 = Checksum(o.sha1, 40, "--sha1");
  return c;
}

bool AskedFacts(const FactOptions& o) { return o.PathGiven() || CriteriaOf(o).Any(); }

// The files whose facts meet every criterion; --path is a glob over the
// folder path ("" for the root), the same wildcards as --glob.
std::vector<FileFacts> FilesByFacts(const SideStoreQueries& store, const FactOptions& o) {
  std::vector<FileFacts> files = store.FindFiles(CriteriaOf(o));
  if (!o.PathGiven()) return files;
  std::vector<FileFacts> kept;
  for (FileFacts& f : files)
    if (GlobMatches(o.path, f.path)) kept.push_back(std::move(f));
  return kept;
}

// The matches of the other criteria that are files whose facts meet the
// facts' criteria too (with --volume: the files so met on the disks found).
std::vector<Found> KeptByFacts(const CatalogueSnapshot& catalogue, const SideStoreQueries& store,
                               const std::vector<Found>& found, const std::vector<FileFacts>& met) {
  std::set<std::pair<int, int>> metSeq;
  for (const FileFacts& f : met) metSeq.insert({f.disk, f.seq});
  std::vector<Found> kept;
  std::map<int, std::vector<FileFacts>> filesOf;
  for (const Found& f : found) {
    if (f.isDisk) {
      for (const FileFacts& file : met) {
        if (file.disk != f.disk) continue;
        Found k{f.disk, 0, f.volume, false, {}, {}, file};
        kept.push_back(std::move(k));
      }
      continue;
    }
    auto it = filesOf.find(f.disk);
    if (it == filesOf.end()) it = filesOf.emplace(f.disk, store.FilesOf(f.disk)).first;
    std::optional<Disk> disk = DiskOf(catalogue, f.disk);
    if (!disk) continue;
    std::vector<const FileFacts*> facts = FactsOfRecords(*disk, it->second);
    for (std::size_t k = 0; k < disk->files.size(); ++k) {
      if (disk->files[k].record != f.record || !facts[k]) continue;
      if (!metSeq.count({f.disk, facts[k]->seq})) continue;
      Found match = f;
      match.facts = *facts[k];
      kept.push_back(std::move(match));
    }
  }
  return kept;
}

// Files found by their facts alone, also those without a record (in a
// folder, past the block's 117): their description is the record's where
// they have one.
std::vector<Found> FoundByFacts(const CatalogueSnapshot& catalogue, const SideStoreQueries& store,
                                const std::vector<FileFacts>& met) {
  std::vector<Found> found;
  std::map<int, Disk> disks;
  for (const FileFacts& file : met) {
    if (!disks.count(file.disk)) {
      std::optional<Disk> disk = DiskOf(catalogue, file.disk);
      if (!disk) continue;
      disks.emplace(file.disk, *disk);
    }
    const Disk& disk = disks.at(file.disk);
    Found f{file.disk, 0, disk.volume, false, {}, {}, file};
    // The record it claims is its own when FactsOfRecords gives it that
    // record: decided by the files of the disk that claim the same one.
    if (file.hasRecord()) {
      const std::vector<FileFacts> claims = store.FilesOfRecord(file.disk, file.record);
      const std::vector<const FileFacts*> records = FactsOfRecords(disk, claims);
      const std::size_t k = static_cast<std::size_t>(file.record - 1);
      if (k < records.size() && records[k] && records[k]->seq == file.seq) {
        f.record = disk.files[k].record;
        f.file = disk.files[k];
      }
    }
    found.push_back(std::move(f));
  }
  return found;
}

// Every criterion of the search asked for, each by its own rule; a file
// is found when every file criterion finds it, on a disk that --volume
// finds when it is given too.
std::vector<Asked> AllAsked(const FindOptions& o) {
  std::vector<Asked> asked;
  if (o.volumeOption.Given()) asked.push_back({SearchKind::VolumeComment, &o.volume});
  if (o.nameOption.Given()) asked.push_back({SearchKind::FileName, &o.name});
  if (o.extensionOption.Given()) asked.push_back({SearchKind::Extension, &o.extension});
  if (o.descriptionOption.Given()) asked.push_back({SearchKind::DescriptionKeyword, &o.description});
  if (o.globOption.Given()) asked.push_back({std::nullopt, &o.glob});
  return asked;
}

std::vector<Found> FoundByAll(const CatalogueSnapshot& catalogue, const std::vector<Asked>& asked) {
  std::optional<std::set<int>> volumeDisks;
  std::optional<std::vector<Found>> files;
  for (const Asked& a : asked) {
    const std::string entry = EntryOf(*a.text);
    if (a.kind == SearchKind::VolumeComment) {
      std::vector<Found> disks = SearchF4(catalogue, *a.kind, entry);
      if (asked.size() == 1) return disks;
      volumeDisks.emplace();
      for (const Found& f : disks) volumeDisks->insert(f.disk);
      continue;
    }
    std::vector<Found> found = a.kind ? SearchF4(catalogue, *a.kind, entry) : SearchGlob(catalogue, entry);
    if (!files) {
      files = std::move(found);
      continue;
    }
    std::set<std::pair<int, int>> also;
    for (const Found& f : found) also.insert({f.disk, f.record});
    std::erase_if(*files, [&](const Found& f) { return !also.count({f.disk, f.record}); });
  }
  if (volumeDisks) std::erase_if(*files, [&](const Found& f) { return !volumeDisks->count(f.disk); });
  return std::move(*files);
}

int RunFind(const FindOptions& options, Tool& tool) {
  const std::vector<Asked> asked = AllAsked(options);
  bool facts = AskedFacts(options.facts);
  if (asked.empty() && !facts) {
    throw ToolFailure(kExitUsage, "find: a criterion is needed\nRun with --help for more information.");
  }
  for (const Asked& a : asked) EntryOf(*a.text);
  bool disks = asked.size() == 1 && asked.front().kind == SearchKind::VolumeComment && !facts;
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  std::vector<Found> found;
  if (!asked.empty()) found = FoundByAll(catalogue, asked);
  if (facts) {
    SideStoreQueries store = OpenFacts(tool, catalogue, true);
    std::vector<FileFacts> met = FilesByFacts(store, options.facts);
    found = !asked.empty() ? KeptByFacts(catalogue, store, found, met) : FoundByFacts(catalogue, store, met);
  }
  switch (options.flags.form()) {
    case OutputForm::Json: tool.Emit(JsonResult(found)); break;
    case OutputForm::Csv: tool.Emit(CsvResult(found, disks, facts)); break;
    case OutputForm::Text: tool.Emit(TextResult(found)); break;
  }
  return found.empty() ? kExitNothingOrProblem : kExitOk;
}

}  // namespace

Command AddFindCommand(CommandLine& korvane) {
  auto options = std::make_shared<FindOptions>();
  CommandLine find = korvane.AddCommand(
      "find", "the catalogue's search: one line per match (exit 0 found, 1 nothing found)");
  find.Footer(
      "TEXT is what one types into the catalogue's search, with its rules: it is upper-cased\n"
      "(a-z); a name with a trailing * finds the names that begin with the text (either case),\n"
      "without it the name exactly as stored; an extension is compared as stored on its 3\n"
      "characters (a trailing * finds nothing); a keyword is found anywhere, in either case.\n"
      "The facts' criteria read the side store KORVANE.DB (files in folders and past a disk's\n"
      "117 records too); with a search above, they narrow its matches. Every criterion must hold.");
  CommandLine kind = find.AddGroup("search", "what to search (several: all must hold)");
  options->volumeOption =
      kind.AddOption("--volume", options->volume, "keyword in the volume name or the comment").TypeName("TEXT");
  options->nameOption = kind.AddOption("--name", options->name, "file name (up to 8)").TypeName("TEXT");
  options->extensionOption = kind.AddOption("--ext", options->extension, "extension (up to 3)").TypeName("TEXT");
  options->descriptionOption =
      kind.AddOption("--description", options->description, "keyword in the file description").TypeName("TEXT");
  options->globOption =
      kind.AddOption("--glob", options->glob, "shell wildcards * and ? over NAME.EXT").TypeName("PATTERN");
  kind.RequireOptions(0, 0);
  FactOptions& f = options->facts;
  CommandLine facts = find.AddGroup("facts", "the files' facts in the side store (any of them)");
  facts.AddOption("--size", f.size, "exactly N bytes (K and M allowed)").TypeName("N");
  facts.AddOption("--larger", f.larger, "more than N bytes").TypeName("N");
  facts.AddOption("--smaller", f.smaller, "fewer than N bytes").TypeName("N");
  facts.AddOption("--date", f.date, "dated in YYYY, YYYY-MM or on YYYY-MM-DD").TypeName("DATE");
  facts.AddOption("--before", f.before, "dated before DATE").TypeName("DATE");
  facts.AddOption("--after", f.after, "dated after DATE").TypeName("DATE");
  f.pathOption = facts.AddOption("--path", f.path, "wildcards over the folder path on the floppy (\"\" the root)")
      .TypeName("PATTERN");
  facts.AddOption("--crc", f.crc, "CRC32 of the file's bytes (8 hex digits)").TypeName("HEX");
  facts.AddOption("--md5", f.md5, "MD5 (32 hex digits)").TypeName("HEX");
  facts.AddOption("--sha1", f.sha1, "SHA-1 (40 hex digits)").TypeName("HEX");
  AddFormFlags(find, options->flags);
  return {find, [options](Tool& tool) { return RunFind(*options, tool); }};
}

}  // namespace korv::cli
