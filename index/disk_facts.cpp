// The rows of a disk read from its floppy, and the writers' two steps.
#include "index/disk_facts.h"

#include <cstdio>
#include <ctime>

#include "index/catalogue_update.h"
#include "index/side_file_carry_over.h"
#include "platform/host/cp437.h"
#include "index/disk_block.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv {

namespace {

// Only trailing blanks go, so a blank-padded record field compares equal to the floppy's own name;
// an all-blank extension field becomes "", which matches a file without one.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// Zero-padded fields, largest unit first, make these texts sort in time order: 7 March 1994, 9:05
// becomes "1994-03-07 09:05:00".
std::string DateTime(const FloppyFile& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                f.second);
  return text;
}

}  // namespace

// Works in two passes: the first makes one row for each entry of the floppy, folders and files
// inside folders included; the second ties the disk's file records to root rows. A record that
// matches no root entry is passed over and its number appears in no row.
DiskRow FactsOfFloppy(const FloppyContents& contents, const NewDisk& disk, const std::optional<SourceFile>& source) {
  DiskRow row;
  row.number = disk.number;
  row.namesHash = NamesHash(disk.files);
  if (source) {
    row.sourcePath = source->path;
    row.sourceSize = source->size;
    row.sourceMtime = source->mtime;
  }
  // Size and checksums are tested separately, because either can be absent; an absent one leaves
  // its fields of the row as they were.
  if (contents.imageSize) row.imageSize = static_cast<std::int64_t>(*contents.imageSize);
  if (contents.image) {
    row.imageCrc32 = contents.image->crc32;
    row.imageMd5 = contents.image->md5;
    row.imageSha1 = contents.image->sha1;
    row.imageXxh3 = contents.image->xxh3;
  }
  row.addedAt = static_cast<std::int64_t>(std::time(nullptr));
  row.filesTotal = 0;
  for (const FloppyFile& f : contents.files) {
    FileRow file;
    file.seq = static_cast<int>(row.files.size()) + 1;
    // Folders by their CP437 names, as UTF-8 like every text of the store.
    file.path = Cp437ToUtf8(f.path);
    file.name = Cp437ToUtf8(f.name);
    file.ext = Cp437ToUtf8(f.extension);
    file.isDir = f.isDirectory;
    // A folder's size is left unset rather than stored as 0, so it differs from an empty file's.
    if (!f.isDirectory) file.size = static_cast<std::int64_t>(f.size);
    file.mtime = DateTime(f);
    file.attributes = f.attributes;
    if (f.checksums) {
      file.crc32 = f.checksums->crc32;
      file.md5 = f.checksums->md5;
      file.sha1 = f.checksums->sha1;
    }
    if (!f.isDirectory) ++row.filesTotal;
    // No entry is skipped, so row.files[i] and contents.files[i] describe the same entry; the
    // matching below relies on that shared index.
    row.files.push_back(std::move(file));
  }
  // The records: the listing's entries are the root's visible files in
  // directory order, so each record takes the next root file of its name.
  std::size_t from = 0;
  for (std::size_t k = 0; k < disk.files.size(); ++k) {
    const std::string name = Trimmed(EntryField(disk.files[k], kNameField));
    const std::string ext = Trimmed(EntryField(disk.files[k], kExtensionField));
    // Pass 0 searches onward from the last match, pass 1 from the start for records out of
    // directory order. With root files A, B, C and records A, C, B: A takes index 0, C takes 2 and
    // sets from to 3, B finds nothing in pass 0 and takes index 1 in pass 1.
    for (std::size_t pass = 0; pass < 2; ++pass) {
      bool found = false;
      for (std::size_t i = pass == 0 ? from : 0; i < contents.files.size(); ++i) {
        const FloppyFile& f = contents.files[i];
        // A row that already has a record is skipped, so two records of the same name take two
        // different files. Names are compared as the floppy gives them, not with the row's UTF-8
        // text.
        if (!f.path.empty() || row.files[i].record || f.name != name || f.extension != ext) continue;
        // The number counts the disk's file entries from 1; it is not a record number in the
        // record file.
        row.files[i].record = static_cast<int>(k) + 1;
        from = i + 1;
        found = true;
        break;
      }
      if (found) break;
    }
  }
  return row;
}

std::vector<std::string> ContentsProblemLines(const FloppyContents& contents, int number) {
  // A hostile image can hold thousands of oddities: a few tell the kind.
  constexpr std::size_t kShown = 5;
  const std::string disk = "disk " + std::to_string(number) + ": ";
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < contents.problems.size() && i < kShown; ++i) lines.push_back(disk + contents.problems[i]);
  // Seven problems give five lines and "and 2 more problems"; exactly five give no closing line.
  if (contents.problems.size() > kShown)
    lines.push_back(disk + "and " + std::to_string(contents.problems.size() - kShown) + " more problems");
  return lines;
}

std::unique_ptr<SideStore> OpenStoreForWriting(FileSystem& files, const std::string& drivePrefix,
                                               const std::function<std::optional<Disk>(int)>& onFile) {
  std::unique_ptr<SideStore> store = SideStore::OpenBeside(files, drivePrefix, SideStore::Access::Write);
  // An unavailable store is still returned, not null, so that Stage can take its UnavailableLine
  // as the problem to show.
  if (!store->available()) return store;
  store->ResolvePending(onFile);
  CarryOverSideFile(files, drivePrefix, *store, onFile);
  return store;
}

// `old` has to be read before the update overwrites the disk's block; without an old disk,
// oldNamesHash keeps its default.
void FactsOfUpdate::Add(DiskRow row, const std::optional<Disk>& old) {
  StagedFacts s;
  s.facts = std::move(row);
  if (old) s.oldNamesHash = NamesHash(*old);
  staged_.push_back(std::move(s));
}

// Every path leaves staged_ empty, and stagedNumbers_ is filled only when the store took the
// facts, so Confirm does nothing after a failed Stage. The first problem met is kept; a null store
// drops the facts without one.
void FactsOfUpdate::Stage() {
  stagedNumbers_.clear();
  if (staged_.empty()) return;
  if (!store_ || !store_->available()) {
    if (store_ && problem_.empty()) problem_ = store_->UnavailableLine();
    staged_.clear();
    return;
  }
  if (store_->Stage(staged_)) {
    for (const StagedFacts& s : staged_) stagedNumbers_.push_back(s.facts.number);
  } else if (problem_.empty()) {
    problem_ = "facts not stored: " + store_->reason();
  }
  staged_.clear();
}

// store_ needs no null test here: stagedNumbers_ can only hold numbers after Stage went through an
// available store.
void FactsOfUpdate::Confirm() {
  if (stagedNumbers_.empty()) return;
  // A confirmation that fails leaves the facts pending: they count where
  // the disk on file shows the update landed, and the next writer settles them.
  if (!store_->Confirm(stagedNumbers_) && problem_.empty()) problem_ = "facts not confirmed: " + store_->reason();
  stagedNumbers_.clear();
}

std::string StoreDiskNowWithFacts(CatalogueFiles& files, FileSystem& fileSystem, const NewDisk& disk,
                                  const FloppyContents& contents) {
  auto onFile = [&](int number) { return DiskOnFile(files, number); };
  // Declared before `facts`, which keeps a raw pointer to it, so the store is destroyed last.
  std::unique_ptr<SideStore> store = OpenStoreForWriting(fileSystem, files.drivePrefix(), onFile);
  FactsOfUpdate facts(store.get());
  // The disk on file is read here, ahead of StoreDisk, so its names are still the old ones.
  facts.Add(FactsOfFloppy(contents, disk, std::nullopt), DiskOnFile(files, disk.number));
  CatalogueUpdate update(files);
  StoreDisk(files, disk);
  // Staging must come before Commit and confirming after it: a run cut short in between leaves
  // pending facts, which the next OpenStoreForWriting resolves against the disk on file.
  facts.Stage();
  update.Commit();
  facts.Confirm();
  return facts.problem();
}

}  // namespace korv
