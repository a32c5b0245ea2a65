// One disk of the catalogue as a value: what its block of records holds,
// taken apart into fields, in the CP437 bytes of the record file. Readers
// (the review, the search, the tool's list, show and export) work on these
// values instead of picking record texts apart themselves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korv {

// One file record of a disk's block.
struct DiskFileEntry {
  int record = 0;           // its record number in RFILE.DAT, from 1
  std::string name;         // 8 bytes as stored (blank-padded)
  std::string extension;    // 3 bytes as stored, without the period
  std::string description;  // 17 bytes as stored (17 x 176 while unwritten)
};

// One disk: its header record, its two comment records, its file records.
struct Disk {
  int number = 0;           // 1..999
  int firstRecord = 0;      // the pointer range as the index holds it
  int lastRecord = 0;
  std::string volume;       // 20 bytes as stored
  std::string freeBytes;    // the free-bytes field as stored (blank-padded)
  std::string comment;      // 64 bytes as stored (176 fill, 255 padding), or
                            // fewer when the block is a header alone
  std::vector<DiskFileEntry> files;
  // The pointer range is longer than a buffer's worth of records: only its
  // first ones were read (the integrity check reports such a block).
  bool blockCut = false;
};

// What the stored fields mean, for readers that show them to a person or a
// program: blanks trimmed, the 176 shading of an unwritten field and the 255
// padding of a typed comment taken as what they are (nothing, blanks). A
// 255 inside the text is a blank too: the review stores every blank of an
// edited comment as 255, and the text shows a plain blank for it.
std::string MeantText(std::string_view stored);
// The same as a part of `stored`, for readers that copy it on at once and
// show each byte through MeantChar.
std::string_view MeantPart(std::string_view stored);
// A byte of a meant text as it is shown: 255 as a blank, others as they are.
constexpr char MeantChar(char ch) { return static_cast<unsigned char>(ch) == 255 ? ' ' : ch; }

}  // namespace korv
