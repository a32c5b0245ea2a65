// The search's look-ahead over records in memory. For one kind of search and
// its search text it passes over the records that cannot match and stops at
// the first that may; the search rules (search_rules.h) then decide on that
// one. The name and extension fields are compared as whole words, the
// keywords by their first and last characters at sixteen positions at a
// time. It never passes over a record the rules would list: at worst it
// stops at one they do not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/data_files.h"
#include "index/search_rules.h"

namespace korv {

class RecordFilter {
 public:
  RecordFilter(SearchKind kind, const SearchText& search);

  // F2 to F6: of the `count` whole records at `run`, the index of the first
  // that may match, or `count` when none may. The bytes from `run` up to
  // `end` may be read; a record too near `end` to be looked at in wide
  // steps is taken as one that may match.
  std::size_t NextFileCandidate(const char* run, std::size_t count, const char* end) const;

  // F1: of the disks `from` to `to`, the first that may match, or `to` + 1
  // when none may; `bytes` is the record file in memory. A disk whose first
  // three records are not all in `bytes` (with room to read past them) is
  // taken as one that may.
  int NextDiskCandidate(std::string_view bytes, const DiskPointerTable& pointers, int from, int to) const;

 private:
  enum class Test { Nothing, Name, Extension, Dot, Keyword };
  // F1: the places of the keyword in the disk's text, in runs of up to 16
  // whose first characters stand at consecutive bytes from `first` of the
  // block and whose last characters from `last` (bit k of `places`: the
  // k-th is one).
  struct Window {
    std::uint8_t first = 0, last = 0;
    std::uint16_t places = 0;
  };
  void AddWindows(std::size_t first, std::size_t last, std::size_t count);

  Test test_ = Test::Nothing;
  // Name: the eight bytes of the name field, or'ed with `fold_` (0x20 where
  // the search text has a letter, so either case compares equal) and masked
  // with `care_`, equal `want_`. Extension: the four bytes from the period
  // equal the low four bytes of `want_`.
  std::uint64_t want_ = 0, fold_ = 0, care_ = 0;
  // Keyword: its length and its first and last characters (each with the
  // 0x20 of its letter case, or 0).
  std::size_t keyLength_ = 0;
  unsigned char firstChar_ = 0, firstFold_ = 0, lastChar_ = 0, lastFold_ = 0;
  std::array<Window, 8> windows_{};
  std::size_t windowCount_ = 0;
};

}  // namespace korv
