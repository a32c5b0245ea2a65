// The questions asked of the side store KORVANE.DB (its schema is the
// documented interface of docs and the sqlite3 shell): the facts of a disk
// and of its files, files found by size, date, folder and checksum, files
// with the same bytes on several disks, disks with the same image or the
// same files. Read only, and only through the fingerprint rule: a disk's
// facts count while the disk under that number in the catalogue still holds
// the file names they were stored with (NamesHash); facts of a disk deleted,
// compressed away or added again by another program are never seen here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "index/catalogue_snapshot.h"
#include "index/disk.h"

struct sqlite3;

namespace korv {
class SideStore;
class SqliteStatement;
}

namespace korv {

// The facts of one file on a floppy (every file, also those in folders and
// past the 117 a block holds). Texts are UTF-8, checksums lower-case hex,
// empty where unknown.
struct FileFacts {
  int disk = 0;
  int seq = 0;              // 1.. in listing order
  std::string path;         // folder on the floppy, "" for the root, "INCLUDE/SYS"
  std::string name;         // 8.3 name part, no trailing blanks
  std::string extension;    // "" when none
  bool isDir = false;
  std::optional<std::int64_t> size;  // none for a folder
  std::string mtime;        // "YYYY-MM-DD HH:MM:SS", "" unknown
  int attributes = 0;
  std::string crc32, md5, sha1;
  int record = 0;           // its place among the disk's file records (1..), 0 when it has none
  bool hasRecord() const { return record > 0; }

  // "INCLUDE/SYS/NAME.EXT", "NAME" for a root file without an extension.
  std::string FullName() const;
};

// The facts of one disk: where it was read from and its image's identity.
struct DiskFacts {
  int number = 0;
  std::string sourcePath;   // "" when read from a drive
  std::optional<std::int64_t> sourceSize, sourceMtime, imageSize;
  std::string imageCrc32, imageMd5, imageSha1, imageXxh3;
  std::int64_t addedAt = 0;
  int filesTotal = 0;
};

// What `korvane find` asks of a file's facts; every criterion given must hold.
struct FileCriteria {
  std::optional<std::int64_t> size, larger, smaller;  // bytes: equal, more than, less than
  std::string date, before, after;  // "YYYY", "YYYY-MM", "YYYY-MM-DD" (a prefix of mtime)
  std::string crc32, md5, sha1;     // lower-case hex
  bool Any() const;
};

// Files with the same bytes on more than one disk.
struct ContentGroup {
  std::int64_t size = 0;
  std::string sha1;
  std::vector<FileFacts> files;  // by disk, then listing order
  int Disks() const;
};

// Two disks whose files (by content) are the same, or those of one are all
// on the other.
struct DiskOverlap {
  int smaller = 0, larger = 0;  // disk numbers; `smaller` holds fewer distinct contents
  int common = 0;               // distinct contents on both
  int smallerCount = 0, largerCount = 0;
  bool Identical() const { return smallerCount == largerCount; }
};

class SideStoreQueries {
 public:
  // KORVANE.DB in host directory `directory` ("" the current one), opened
  // to read, for the disks of `catalogue`. Never throws for the store: a
  // store that is missing, damaged, locked, foreign or of a newer schema is
  // unavailable, with a one-line reason.
  static SideStoreQueries Open(const CatalogueSnapshot& catalogue, const std::string& directory = "");
  // The same, with each disk's fingerprint taken when a question first
  // comes to the disk (a question about a few disks, such as a checksum's
  // files, looks at those alone): `catalogue` must outlive the queries.
  static SideStoreQueries OpenAsAsked(const CatalogueSnapshot& catalogue, const std::string& directory = "");
  SideStoreQueries(SideStoreQueries&&) noexcept;
  SideStoreQueries& operator=(SideStoreQueries&&) noexcept;
  ~SideStoreQueries();

  bool available() const { return db_ != nullptr; }
  // There is no KORVANE.DB at all (a catalogue never given facts).
  bool missing() const { return missing_; }
  // The store's reason ("KORVANE.DB is damaged (...)", ...).
  const std::string& unavailableReason() const { return reason_; }
  // The line a reader prints when the facts cannot be had.
  std::string UnavailableLine() const { return "facts unavailable: " + reason_; }

  // Disks whose facts count (the fingerprint still holds), in number order.
  const std::set<int>& CurrentDisks() const;
  bool HasFacts(int disk) const;

  std::optional<DiskFacts> FactsOfDisk(int disk) const;
  std::vector<DiskFacts> FactsOfDisks() const;
  // The files of one disk in listing order (none without facts).
  std::vector<FileFacts> FilesOf(int disk) const;
  // Those of its files that claim its file record `record` (1..), in listing
  // order: what FactsOfRecords needs to give that record its facts.
  std::vector<FileFacts> FilesOfRecord(int disk, int record) const;
  // Every file of every disk with facts, by disk and listing order, handed
  // over one at a time.
  void ForEachFile(const std::function<void(const FileFacts&)>& visit) const;

  // Files (not folders) meeting every criterion, by disk and listing order.
  std::vector<FileFacts> FindFiles(const FileCriteria& criteria) const;
  // Files of one size and SHA-1 on more than one disk, biggest first (empty
  // files left out: every empty file has the same bytes).
  std::vector<ContentGroup> SameContent() const;
  // Disks with the same image SHA-1, each group in number order, groups by
  // their first disk.
  std::vector<std::vector<int>> SameImage() const;
  // Pairs of disks with identical file contents or one's inside the
  // other's (folders and empty files left out), pairs of the same image
  // left out; most in common first.
  std::vector<DiskOverlap> Overlaps() const;

 private:
  SideStoreQueries();
  // The fingerprints of `disks` (of those not taken yet) into the store's
  // current_disk, and which of them count; every disk with facts stored.
  void Take(const std::vector<int>& disks) const;
  void TakeAll() const;
  // A statement of `sql` kept for the next call, reset.
  SqliteStatement& Kept(const std::string& sql) const;
  // The statements asked again and again, prepared once (FilesOf...).
  // Declared before the store: a move puts them away before the store they
  // were prepared on is closed (the destructor does so by hand).
  struct Prepared;
  mutable std::unique_ptr<Prepared> prepared_;
  std::unique_ptr<SideStore> store_;
  sqlite3* db_ = nullptr;  // the store's, while it is available
  std::string reason_;
  bool missing_ = false;
  const CatalogueSnapshot* catalogue_ = nullptr;  // while disks are left to take
  std::set<int> stored_;           // disks with facts stored, counting or not
  mutable std::set<int> taken_;    // disks whose fingerprints were taken
  mutable bool takenAll_ = false;
  mutable std::set<int> current_;  // of those taken, the disks whose facts count
};

// The facts of each of the disk's records (the files of its block), in the
// block's order: a file of the store with record place k is the k-th file
// of the block (the fingerprint makes the names agree, whatever a compress
// did to the record numbers). Null where nothing is known.
std::vector<const FileFacts*> FactsOfRecords(const Disk& disk, const std::vector<FileFacts>& files);

// Checksum text checks: `hex` of exactly `digits` hex digits.
bool IsHexDigest(const std::string& hex, std::size_t digits);

}  // namespace korv
