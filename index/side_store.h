// The side store KORVANE.DB: what the DOS record has no room for, in one
// SQLite database next to the data files. Per disk: the source it was read
// from, the raw image's checksums, how many files the floppy holds; per
// file, every one on the floppy (folders and files past the 117 a block
// holds included): its folder, name, size, date, attributes and checksums.
// The schema is a documented interface (docs/side-store.md); the sqlite3
// shell is a reader too.
//
// The three data files stay the truth. Facts are tied to a disk by the
// fingerprint of its file names (NamesHash): they count only while the disk
// on file under that number still holds those names, so a delete, a
// compress, a re-add or an old DOS program makes them stale, never wrong.
//
// A writer stores a disk's facts around its update of the data files, in
// two steps: Stage before the update commits (the facts, and the disk as
// it was, marked pending), Confirm after it. A crash between the two leaves
// pending facts, which count only when the disk on file shows the update
// landed (the fingerprint is the new one and differs from the old); so
// after a crash at any moment the facts agree with the data files or are
// ignored.
//
// Nothing here throws for the store's sake: a store that is missing,
// locked, damaged or of a newer schema is unavailable(), with a reason in
// one line, and every program goes on without it. Every SQL statement takes
// its values as bound parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/disk.h"
#include "index/disk_view.h"
#include "platform/host/file_system.h"

struct sqlite3;

namespace korv {

inline constexpr const char* kSideStoreFile = "KORVANE.DB";
// PRAGMA user_version of the schema this program reads and writes.
inline constexpr int kSideStoreSchema = 1;
// PRAGMA application_id: 'KORV'.
inline constexpr std::int32_t kSideStoreApplicationId = 0x4B4F5256;

// One file (or folder) on the floppy: a row of the table `file`, as the
// writers store it (the questions read them as FileFacts,
// side_store_queries.h).
struct FileRow {
  int seq = 0;               // 1.. in listing order: the root first, then folders depth first
  std::string path;          // the folder, "" for the root, "INCLUDE/SYS" (UTF-8, '/')
  std::string name;          // the 8.3 name part (UTF-8 of the CP437 bytes, no trailing blanks)
  std::string ext;           // "" when none
  bool isDir = false;
  std::optional<std::int64_t> size;  // none for a folder
  std::optional<std::string> mtime;  // "YYYY-MM-DD HH:MM:SS" as the directory entry holds it
  int attributes = 0;                // the FAT attribute byte
  std::optional<std::string> crc32, md5, sha1;  // none for a folder or a file that cannot be read
  std::optional<int> record;  // the file's place among the disk's file records (1..), when it has one
};

// One disk's facts: a row of the table `disk`.
struct DiskRow {
  int number = 0;
  std::string namesHash;                   // NamesHash of the disk's file records when stored
  std::optional<std::string> sourcePath;   // absolute host path; none when read from a drive
  std::optional<std::int64_t> sourceSize;  // bytes of the source file as found
  std::optional<std::int64_t> sourceMtime; // seconds since the epoch
  std::optional<std::int64_t> imageSize;   // bytes of the raw sector image
  std::optional<std::string> imageCrc32, imageMd5, imageSha1, imageXxh3;
  std::int64_t addedAt = 0;                // seconds since the epoch
  int filesTotal = 0;
  std::vector<FileRow> files;            // filled when asked for
};

// The fingerprint of a block's file names: of the file entries as the
// listing parser builds them (disk number, name, blank, extension,
// description), and of a disk read from the catalogue. Descriptions and
// the comment do not count.
std::string NamesHash(const std::vector<std::string>& fileEntries);
std::string NamesHash(const Disk& disk);
std::string NamesHash(const DiskView& disk);

// A disk on file as the fingerprint rule sees it: its number and NamesHash.
struct DiskNames {
  int number = 0;
  std::string namesHash;
};

// A disk about to be stored: its new facts, and the fingerprint of the disk
// on file under its number before the update (none when there is none).
struct StagedFacts {
  DiskRow facts;
  std::optional<std::string> oldNamesHash;
};

class SideStore {
 public:
  enum class Access { Read, Write };

  // KORVANE.DB in host directory `directory`. For Read a missing store is
  // unavailable ("there is no side store yet"); for Write it is made, its
  // schema with it. A store of an older schema is brought up to this one
  // when opened for writing; for reading it is read as it is when it can
  // be, else unavailable.
  static std::unique_ptr<SideStore> Open(const std::string& directory, Access access);
  // The store next to a catalogue's data files (`drivePrefix` as the data
  // files are named): unavailable when `files` keeps them in no host
  // directory.
  static std::unique_ptr<SideStore> OpenBeside(FileSystem& files, const std::string& drivePrefix, Access access);

  ~SideStore();
  SideStore(const SideStore&) = delete;
  SideStore& operator=(const SideStore&) = delete;

  bool available() const { return db_ != nullptr; }
  // Why the store is unavailable, or why the last write failed.
  const std::string& reason() const { return reason_; }
  // One line for the user: "facts unavailable: <reason>".
  std::string UnavailableLine() const;

  // The facts of `onFile` when they still describe it (the fingerprint
  // rule); with its files when `withFiles`. Nothing when unavailable.
  std::optional<DiskRow> FactsOf(const Disk& onFile, bool withFiles = true);
  // The disk on file whose facts (counting) are of the sector image with
  // XXH3-128 `xxh3`, or of a folder or drive read at `sourcePath` without
  // an image; the lowest number when there are several.
  std::optional<int> DiskWithImage(const std::string& xxh3, const std::function<std::optional<Disk>(int)>& onFile);
  std::optional<int> DiskWithSource(const std::string& sourcePath,
                                    const std::function<std::optional<Disk>(int)>& onFile);
  // Every disk number with facts stored, counted or not (for the check).
  std::vector<DiskRow> AllDiskRows();

  // For queries in SQL: the temporary tables current_disk(number) and the
  // views current_facts (the disk rows that count) and current_file (their
  // files), made from `onFile` (every disk on file now). Read them through
  // database() with bound parameters.
  bool MarkDisksOnFile(const std::vector<DiskNames>& onFile);
  bool MarkDisksOnFile(const std::vector<Disk>& onFile);
  // More disks on file into current_disk after MarkDisksOnFile, for a reader
  // that takes the fingerprints of the disks its questions come to.
  bool AddDisksOnFile(const std::vector<DiskNames>& more);
  sqlite3* database() { return db_; }

  // The writers' two steps (see the top of the file). False, with reason()
  // set, when the store could not be written; then nothing of it changed.
  bool Stage(const std::vector<StagedFacts>& disks);
  // Confirm clears the pending marks of `numbers` (those staged).
  bool Confirm(const std::vector<int>& numbers);
  // Pending facts of an update that was cut short, resolved against the
  // disks on file: kept where the update shows it landed, else dropped.
  bool ResolvePending(const std::function<std::optional<Disk>(int)>& onFile);
  // Forgets the facts of disk `number` (a disk read again found nothing).
  bool Forget(int number);

  // The schema version of the open store.
  int schemaVersion();

 private:
  SideStore() = default;
  bool Migrate();
  std::optional<DiskRow> ReadRow(int number, bool withFiles, const std::string& namesHash);
  void Fail(const std::string& why);

  sqlite3* db_ = nullptr;
  std::string reason_;
  bool writable_ = false;
};

// Where the facts of a disk stand, as the check tells them.
enum class FactsState { Current, Stale, Missing };

}  // namespace korv
