// The search's look-ahead over records in memory. For one kind of search and
// its search text it passes over the records that cannot match and stops at
// the first that may; the search rules (search_rules.h) then decide on that
// one. The name and extension fields are compared as whole words, in the
// records or in the record file's columns of them (8 or 16 entries at a
// time where the machine has AVX2), the keywords by their first and last
// characters at 16 places at a time (32 with AVX2). It never passes over a
// record the rules would list: at worst it stops at one they do not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "store/catalogue_layout.h"
#include "store/catalogue_files.h"
#include "store/record_cache.h"
#include "index/search_rules.h"

namespace korv {

class RecordFilter {
 public:
  // `wideSteps`: the keywords may be looked for 32 places at a time where
  // the machine can (false: 16 at a time, as on any machine with SSE2).
  RecordFilter(SearchKind kind, const SearchText& search, bool wideSteps = true);

  // F2 to F6: of the `count` whole records at `run`, the index of the first
  // that may match, or `count` when none may. The bytes from `run` up to
  // `end` may be read; a record too near `end` to be looked at in wide
  // steps is taken as one that may match.
  std::size_t NextFileCandidate(const char* run, std::size_t count, const char* end) const {
    switch (test_) {
      case Test::Nothing:
        return count;
      case Test::Name:
        return FirstThat(run, count, [this](const char* r) {
          return ((Word(r + kNameAt, kNameLength) | fold_) & care_) == want_ && r[kPeriodAt] == '.';
        });
      case Test::WholeName:
        return FirstThat(run, count,
                         [this](const char* r) { return Word(r + kNameAt, kNameLength) == want_ && r[kPeriodAt] == '.'; });
      case Test::Extension:
        return FirstThat(run, count, [this](const char* r) { return Word(r + kPeriodAt, kPeriodAndExtensionLength) == want_; });
      case Test::Dot:
        return FirstThat(run, count, [](const char* r) { return r[kPeriodAt] == '.'; });
      case Test::Keyword:
        break;
    }
    return NextKeywordCandidate(run, count, end);
  }
  // Whether every record NextFileCandidate stops at matches (the name and
  // extension kinds, and an empty keyword): then the rules need not look
  // again.
  bool exact() const {
    return test_ == Test::Name || test_ == Test::WholeName || test_ == Test::Extension || test_ == Test::Dot;
  }

  // F2 to F5 over the record file's columns (store/record_cache.h):
  // whether this search is looked for there.
  bool readsColumns() const {
    return test_ == Test::Nothing || test_ == Test::Name || test_ == Test::WholeName || test_ == Test::Extension;
  }
  // Of the `count` records from index `from` of the columns, the offset of
  // the first that may match or whose name field is blank (the end of its
  // disk's scan), or `count` when there is none. When no record can match
  // at all, `count`.
  std::size_t NextColumnStop(const RecordColumns& columns, std::size_t from, std::size_t count) const {
    // Where most records match, the next is looked at first on its own.
    if (count > 0 && NarrowColumnStop(columns, from, 1) == 0) return 0;
    // The wide steps pass over what they can; the rest is looked at here.
    const std::size_t passed = WideColumnSteps(columns, from, count);
    from += passed;
    count -= passed;
    return passed + NarrowColumnStop(columns, from, count);
  }

  // F1: of the disks `from` to `to`, the first that may match, or `to` + 1
  // when none may; `bytes` is the record file in memory. A disk whose first
  // three records are not all in `bytes` (with room to read past them) is
  // taken as one that may.
  int NextDiskCandidate(std::string_view bytes, const DiskPointerTable& pointers, int from, int to) const;

 private:
  enum class Test { Nothing, Name, WholeName, Extension, Dot, Keyword };
  // A record's fields (store/catalogue_layout.h), where the hot loops read them.
  static constexpr std::size_t kNameAt = kNameField.at;
  static constexpr std::size_t kNameLength = kNameField.length, kPeriodAndExtensionLength = kPeriodAndExtensionField.length;

  static std::uint64_t Word(const char* bytes, std::size_t n) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes, n);
    return w;
  }
  // The index of the first of the `count` records at `run` for which `may`
  // holds, or `count`: four records a step.
  template <class May>
  static std::size_t FirstThat(const char* run, std::size_t count, May may) {
    const char* r = run;
    const char* const stop = run + count * kRecordSize;
    auto index = [run](const char* at) { return static_cast<std::size_t>(at - run) / kRecordSize; };
    for (; stop - r >= static_cast<std::ptrdiff_t>(4 * kRecordSize); r += 4 * kRecordSize) {
      if (may(r)) return index(r);
      if (may(r + kRecordSize)) return index(r) + 1;
      if (may(r + 2 * kRecordSize)) return index(r) + 2;
      if (may(r + 3 * kRecordSize)) return index(r) + 3;
    }
    for (; r < stop; r += kRecordSize)
      if (may(r)) return index(r);
    return count;
  }
  // The columns in steps of 8 or 16 entries where the machine has AVX2:
  // how many entries from `from` passed over (a multiple of the step, at
  // most `count`); the stop, if any, is among the next step's.
  std::size_t WideColumnSteps(const RecordColumns& columns, std::size_t from, std::size_t count) const;
  std::size_t NarrowColumnStop(const RecordColumns& columns, std::size_t from, std::size_t count) const {
    switch (test_) {
      case Test::Name:
        return FirstIn(columns.names() + from, count, [this](std::uint64_t name) {
          return (((name | fold_) & care_) == want_) | (name == RecordColumns::kBlankName);
        });
      case Test::WholeName:
        return FirstIn(columns.names() + from, count, [this](std::uint64_t name) {
          return (name == want_) | (name == RecordColumns::kBlankName);
        });
      case Test::Extension: {
        const auto want = static_cast<std::uint32_t>(want_);
        return FirstIn(columns.extensions() + from, count, [want](std::uint32_t extension) {
          return (extension == want) | (extension == RecordColumns::kEndsDisk);
        });
      }
      default:
        return count;
    }
  }
  // The index of the first of the `count` column entries at `column` at
  // which `stop` holds, or `count`: four entries a step, tested together.
  template <class Entry, class Stop>
  static std::size_t FirstIn(const Entry* column, std::size_t count, Stop stop) {
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4)
      if (stop(column[k]) | stop(column[k + 1]) | stop(column[k + 2]) | stop(column[k + 3])) break;
    for (; k < count; ++k)
      if (stop(column[k])) return k;
    return count;
  }
  std::size_t NextKeywordCandidate(const char* run, std::size_t count, const char* end) const;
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
  // with `care_`, equal `want_`. WholeName (no wildcard): they equal `want_`. Extension: the four bytes from the period
  // equal the low four bytes of `want_`.
  std::uint64_t want_ = 0, fold_ = 0, care_ = 0;
  // Keyword: its length and its first and last characters (each with the
  // 0x20 of its letter case, or 0).
  std::size_t keyLength_ = 0;
  bool wideSteps_ = false;  // 32 places at a time (AVX2)
  unsigned char firstChar_ = 0, firstFold_ = 0, lastChar_ = 0, lastFold_ = 0;
  std::array<Window, 8> windows_{};
  std::size_t windowCount_ = 0;
};

}  // namespace korv
