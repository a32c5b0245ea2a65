// The search's look-ahead over records in memory. For one kind of search and
// its search text it passes over the records that cannot match and stops at
// the first that may; the search rules (search_rules.h) then decide on that
// one. The name and extension fields are compared as whole words, the
// keywords by their first and last characters at sixteen positions at a
// time. It never passes over a record the rules would list: at worst it
// stops at one they do not.
#pragma once

#include <cstddef>
#include <cstdint>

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

  // F1: whether the disk whose header and two comment records are the 96
  // bytes at `block` may match (the bytes up to `end` may be read).
  bool MayMatchDisk(const char* block, const char* end) const;

 private:
  enum class Test { Nothing, Name, Extension, Dot, Keyword };
  bool KeywordMayBeIn(const char* first, const char* last, std::size_t positions) const;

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
};

}  // namespace korv
