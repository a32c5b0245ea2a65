// The look-ahead of the search over records in memory: words compared for
// the name and extension kinds, first and last characters of the keyword
// compared at sixteen positions at once (SSE2 where the machine has it).
#include "index/record_filter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/catalogue_layout.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korv {

namespace {

// Record layout: the name field from byte 3 (8 bytes), the period at byte
// 11, the extension from 12 (3 bytes), the description from 15
// (kDescriptionLength bytes).
constexpr std::size_t kNameAt = 3, kPeriodAt = 11, kDescriptionAt = 15;
// F1: the volume name is bytes 3 to 22 of the header, the comment the 64
// bytes of the next two records; searched as one text of 84 characters.
constexpr std::size_t kVolumeAt = 3, kVolumeLength = 20, kCommentAt = 32, kDiskTextLength = 84;
// How far past a record (or a disk's first record) the wide steps read.
constexpr std::size_t kFileReach = 47, kDiskReach = 128;

bool IsCapital(char ch) { return ch >= 'A' && ch <= 'Z'; }

std::uint64_t Word(const char* bytes, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, bytes, n);
  return w;
}

}  // namespace

RecordFilter::RecordFilter(SearchKind kind, const SearchText& search) {
  const std::string& s = search.text;
  switch (kind) {
    case SearchKind::FileName:
    case SearchKind::FileNamePrinted: {
      // The rules: without a wildcard the whole field equals the text; with
      // one its first characters, upper-cased, do.
      if (s.size() > 8 || (!search.wildcard && s.size() != 8)) return;
      char want[8] = {}, fold[8] = {}, care[8] = {};
      for (std::size_t i = 0; i < s.size(); ++i) {
        fold[i] = search.wildcard && IsCapital(s[i]) ? 0x20 : 0;
        want[i] = static_cast<char>(s[i] | fold[i]);
        care[i] = static_cast<char>(0xFF);
      }
      want_ = Word(want, 8);
      fold_ = Word(fold, 8);
      care_ = Word(care, 8);
      test_ = Test::Name;
      return;
    }
    case SearchKind::Extension:
    case SearchKind::ExtensionPrinted: {
      if (s.size() != 3) return;
      const std::string periodAndExtension = "." + s;
      want_ = Word(periodAndExtension.data(), 4);
      test_ = Test::Extension;
      return;
    }
    case SearchKind::DescriptionKeyword:
    case SearchKind::VolumeComment:
      break;
  }
  // The keywords: any file record (F6) or disk (F1) may hold an empty one.
  keyLength_ = s.size();
  if (keyLength_ == 0) {
    test_ = kind == SearchKind::DescriptionKeyword ? Test::Dot : Test::Keyword;
    return;
  }
  if (kind == SearchKind::DescriptionKeyword && keyLength_ > kDescriptionLength) return;
  if (keyLength_ > kDiskTextLength) return;
  firstFold_ = IsCapital(s.front()) ? 0x20 : 0;
  firstChar_ = static_cast<unsigned char>(s.front() | firstFold_);
  lastFold_ = IsCapital(s.back()) ? 0x20 : 0;
  lastChar_ = static_cast<unsigned char>(s.back() | lastFold_);
  test_ = Test::Keyword;
}

#if defined(__SSE2__)
// The keyword's first and last characters, each in all sixteen places of a
// vector, with the bit that folds a letter's case.
struct KeyEnds {
  __m128i firstFold, firstChar, lastFold, lastChar;
  KeyEnds(unsigned char ff, unsigned char fc, unsigned char lf, unsigned char lc)
      : firstFold(_mm_set1_epi8(static_cast<char>(ff))),
        firstChar(_mm_set1_epi8(static_cast<char>(fc))),
        lastFold(_mm_set1_epi8(static_cast<char>(lf))),
        lastChar(_mm_set1_epi8(static_cast<char>(lc))) {}
  // The places (bit k: from first + k and last + k) where both may stand.
  unsigned Places(const char* first, const char* last) const {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(f, firstFold), firstChar),
                                                                 _mm_cmpeq_epi8(_mm_or_si128(l, lastFold), lastChar))));
  }
};
#endif

// Whether the keyword's first character may stand at one of `positions`
// places from `first` on, with its last character at the same place from
// `last` on (both compared without regard to the letter case).
bool RecordFilter::KeywordMayBeIn(const char* first, const char* last, std::size_t positions) const {
#if defined(__SSE2__)
  const KeyEnds ends(firstFold_, firstChar_, lastFold_, lastChar_);
  for (std::size_t k = 0; k < positions; k += 16) {
    unsigned mask = ends.Places(first + k, last + k);
    if (positions - k < 16) mask &= (1u << (positions - k)) - 1;
    if (mask != 0) return true;
  }
  return false;
#else
  (void)first;
  (void)last;
  (void)positions;
  return true;
#endif
}

std::size_t RecordFilter::NextFileCandidate(const char* run, std::size_t count, const char* end) const {
  std::size_t i = 0;
  switch (test_) {
    case Test::Nothing:
      return count;
    case Test::Name:
      for (; i < count; ++i) {
        const char* r = run + i * kRecordSize;
        if (((Word(r + kNameAt, 8) | fold_) & care_) == want_ && r[kPeriodAt] == '.') return i;
      }
      return count;
    case Test::Extension:
      for (; i < count; ++i)
        if (Word(run + i * kRecordSize + kPeriodAt, 4) == want_) return i;
      return count;
    case Test::Dot:
      for (; i < count; ++i)
        if (run[i * kRecordSize + kPeriodAt] == '.') return i;
      return count;
    case Test::Keyword:
      break;
  }
  // The keyword in the description: the records far enough from `end` in
  // wide steps, the rest taken as candidates.
  const std::size_t places = kDescriptionLength + 1 - keyLength_;
  std::size_t wide = 0;
  if (end - run >= static_cast<std::ptrdiff_t>(kFileReach))
    wide = std::min(count, (static_cast<std::size_t>(end - run) - kFileReach) / kRecordSize + 1);
#if defined(__SSE2__)
  const KeyEnds ends(firstFold_, firstChar_, lastFold_, lastChar_);
  const std::size_t lastAt = kDescriptionAt + keyLength_ - 1;
  // One vector holds 16 of the places; a one-character keyword has a 17th.
  const unsigned beyond = places > 16 ? 0 : ~((1u << places) - 1) & 0xFFFF;
  for (; i < wide; ++i) {
    const char* r = run + i * kRecordSize;
    unsigned mask = ends.Places(r + kDescriptionAt, r + lastAt) & ~beyond;
    if (places > 16) mask |= ends.Places(r + kDescriptionAt + 16, r + lastAt + 16) & 1u;
    if (mask != 0 && r[kPeriodAt] == '.') return i;
  }
#else
  (void)places;
  (void)wide;
#endif
  for (; i < count; ++i)
    if (run[i * kRecordSize + kPeriodAt] == '.') return i;
  return count;
}

bool RecordFilter::MayMatchDisk(const char* block, const char* end) const {
  if (test_ == Test::Nothing) return false;
  const std::size_t m = keyLength_;
  if (m == 0) return true;
  if (static_cast<std::size_t>(end - block) < kDiskReach) return true;
  // The places of the keyword in the text: within the volume name, from the
  // name into the comment, within the comment. Each a run of places whose
  // first and last characters stand at consecutive bytes.
  const char* volume = block + kVolumeAt;
  const char* comment = block + kCommentAt;
  if (m <= kVolumeLength && KeywordMayBeIn(volume, volume + m - 1, kVolumeLength + 1 - m)) return true;
  const std::size_t from = m > kVolumeLength ? 0 : kVolumeLength + 1 - m;
  const std::size_t to = std::min(kVolumeLength - 1, kDiskTextLength - m);
  if (from <= to && KeywordMayBeIn(volume + from, comment + (from + m - 1 - kVolumeLength), to - from + 1)) return true;
  const std::size_t inComment = kDiskTextLength - kVolumeLength;
  return m <= inComment && KeywordMayBeIn(comment, comment + m - 1, inComment + 1 - m);
}

}  // namespace korv
