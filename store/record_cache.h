// The record file's bytes held in memory, with two columns beside them: each
// record's name field, and its period and extension. A search for a file
// name reads 8 bytes a record from the first and one for an extension 4
// from the second, instead of the 32 of every record. The bytes change only
// through this class, and every change carries its records into the columns,
// so the columns never disagree with the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

struct UpdateJournal;

// Entry k of each column is record k + 1 of the file's whole records.
class RecordColumns {
 public:
  // A name field of eight blanks: the record ends the scan of its disk.
  static constexpr std::uint64_t kBlankName = 0x2020202020202020ull;
  // The extension column's entry of a record with a blank name field (no
  // file record has a zero where its period stands).
  static constexpr std::uint32_t kEndsDisk = 0;

  // The entries of the record whose 32 bytes are at `record`.
  static std::uint64_t NameOf(const char* record);
  static std::uint32_t ExtensionOf(const char* record);

  // Bytes 4 to 11 of each record, and bytes 12 to 15 (or kEndsDisk).
  const std::uint64_t* names() const { return names_.data(); }
  const std::uint32_t* extensions() const { return extensions_.data(); }
  std::size_t records() const { return count_; }
  bool made() const { return made_; }

 private:
  friend class RecordCache;
  void MakeRoom(std::size_t records);
  void Make(std::string_view file);
  void Drop();
  // After a change of `file`: the columns cut or grown to its whole
  // records (the new ones taken from it), and the entries of the `count`
  // records from index `first` taken from it anew.
  void Follow(std::string_view file, std::size_t first, std::size_t count);
  void Take(std::string_view file, std::size_t from, std::size_t to);

  std::vector<std::uint64_t> names_;
  std::vector<std::uint32_t> extensions_;
  std::size_t count_ = 0;
  bool made_ = false;
};

// The record file as a scan reads it in memory: its bytes (record n at byte
// 32(n-1)) and, where they are kept, the columns in step with them.
struct RecordsInMemory {
  std::string_view bytes;
  const RecordColumns* columns = nullptr;
};

class RecordCache {
 public:
  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  // The file read anew, or replaced whole (a compress): the columns are
  // made again when a scan next asks for them.
  void Assign(std::string bytes);
  void Clear();
  // `run` (whole records) written at byte `at`, a record boundary; a place
  // past the end is reached through blank records, as in the file.
  void WriteAt(std::size_t at, std::string_view run);
  // A journal's record writes, blank runs and cut, as they land in the file.
  void Apply(const UpdateJournal& journal);

  // The bytes with their columns, made at the first asking.
  RecordsInMemory ForScan();
  // The columns as they are (not made when they are not); for checks.
  const RecordColumns& columns() const { return columns_; }

 private:
  std::string bytes_;
  RecordColumns columns_;
};

}  // namespace korv
