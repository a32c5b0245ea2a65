// The fixed measures of the catalogue, named once: the record and its
// fill characters, the range of disk and record numbers, the unwritten
// description, and the 79-character rows the screens draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace korv {

constexpr int kRecordSize = 32;
constexpr std::uint8_t kShade = 176;      // field extent, empty description
constexpr std::uint8_t kHardBlank = 255;  // comment padding

// A disk number is three digits in its records, so 1..999 can be told apart.
constexpr int kLowestDiskNumber = 1;
constexpr int kHighestDiskNumber = 999;
// Record numbers and the other numbers of the files are 16-bit integers.
constexpr int kLargestRecordNumber = 32767;

// Where a field stands in a 32-byte record: from byte `at` (counted from
// 0), `length` bytes. Every program finds a record's fields through these
// names; no other place counts positions in a record.
struct RecordField {
  std::size_t at;
  std::size_t length;
  constexpr std::size_t end() const { return at + length; }
  // The field's bytes in `record`, cut to what the record holds (empty when
  // it ends before the field).
  constexpr std::string_view In(std::string_view record) const {
    if (at >= record.size()) return {};
    const std::size_t left = record.size() - at;
    return {record.data() + at, left < length ? left : length};
  }
};

// Every record of a disk's block: the disk number, three characters ("  5").
constexpr RecordField kDiskNumberField{0, 3};
// A block is the disk's header record, its two comment records, then one
// record for each file.
// The header: disk number, volume name, free-bytes text, three blanks.
constexpr RecordField kVolumeField{3, 20};
constexpr RecordField kFreeBytesField{23, 6};
constexpr RecordField kHeaderTailField{29, 3};
// The two comment records hold the disk's comment, 64 characters, nothing else.
constexpr int kCommentRecords = 2;
constexpr std::size_t kCommentLength = kCommentRecords * kRecordSize;
// Records of a block before its first file record; in a block's buffer
// (entries from 1) the first file is entry 4.
constexpr int kBlockHeadRecords = 1 + kCommentRecords;
constexpr int kFirstFileEntry = kBlockHeadRecords + 1;
// A file record: disk number, name, "." and extension, description. A
// record with a blank name field is no file record (it ends a disk's files).
constexpr RecordField kNameField{3, 8};
constexpr std::size_t kPeriodAt = 11;
constexpr RecordField kExtensionField{12, 3};            // without the period
constexpr RecordField kPeriodAndExtensionField{11, 4};   // ".EXT"
constexpr RecordField kNameAndExtensionField{3, 12};     // "NAME    .EXT", as the screens list it
constexpr RecordField kDescriptionField{15, 17};
// The number, name and extension fields together: all of a file record but
// its description.
constexpr RecordField kFileIdentityField{0, 15};
// All of a file record but its disk number: name, extension, description.
constexpr RecordField kFileFieldsField{3, 29};
static_assert(kHeaderTailField.end() == kRecordSize && kVolumeField.end() == kFreeBytesField.at &&
              kFreeBytesField.end() == kHeaderTailField.at && kDiskNumberField.end() == kVolumeField.at);
static_assert(kNameField.end() == kPeriodAt && kPeriodAndExtensionField.end() == kDescriptionField.at &&
              kDescriptionField.end() == kRecordSize && kFileIdentityField.end() == kDescriptionField.at);

// The eight blanks of a name field that names no file.
inline constexpr std::string_view kBlankNameField = "        ";
// Whether the name field of `record` names no file (all blank, also as far
// as a short record holds it).
inline bool BlankNameField(std::string_view record) {
  return kNameField.In(record) == kBlankNameField.substr(0, kNameField.In(record).size());
}
// Whether `record` has the period of a file record's extension field.
inline bool HasExtensionPeriod(std::string_view record) {
  return record.size() > kPeriodAt && record[kPeriodAt] == '.';
}
// Part `k` (0 or 1) of a 64-character comment: the text of its comment record.
inline std::string_view CommentRecordPart(std::string_view comment, int k) {
  const std::size_t at = static_cast<std::size_t>(k) * kRecordSize;
  return at >= comment.size() ? std::string_view() : comment.substr(at, kRecordSize);
}

// A record nothing has been written into.
inline const std::string kBlankRecord(kRecordSize, ' ');
// Whether the 32 bytes at `a` and at `b` are the same, and whether those at
// `a` are a blank record: four word compares, no call.
inline bool SameRecordBytes(const char* a, const char* b) {
  std::uint64_t x[4], y[4];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}
inline bool BlankRecordBytes(const char* a) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::uint64_t x[4];
  std::memcpy(x, a, sizeof x);
  return ((x[0] ^ kBlanks) | (x[1] ^ kBlanks) | (x[2] ^ kBlanks) | (x[3] ^ kBlanks)) == 0;
}
// Record `n` (from 1) of a record file's bytes: blank below 1 and past the
// end. The piece of a record at the end of a file whose length is not a
// multiple of 32 (a damaged file) reads blank-padded, kept in `partial`.
std::string_view RecordIn(std::string_view file, int n, std::string& partial);
// A file's description before one is written: 17 shade characters.
constexpr std::size_t kDescriptionLength = kDescriptionField.length;
inline const std::string kUnwrittenDescription(kDescriptionLength, static_cast<char>(kShade));

// A disk's comment before one is written: 64 shade characters.
inline const std::string kUnwrittenComment(kCommentLength, static_cast<char>(kShade));

// A stored comment as the printed outputs show it: its fill characters (the
// 255 padding of a typed comment, the 176 shading of an unwritten one) as
// blanks.
std::string CommentAsPrinted(std::string_view stored);

// The screens' full-width rows: 79 characters, so that the last column of
// the 80-column screen is never written and nothing scrolls.
constexpr std::size_t kRowWidth = 79;
inline const std::string kBlankRow(kRowWidth, ' ');
inline const std::string kDoubleRule(kRowWidth, '\xCD');  // ═
inline const std::string kSingleRule(kRowWidth, '\xC4');  // ─
inline const std::string kTripleRule(kRowWidth, '\xF0');  // ≡

}  // namespace korv
