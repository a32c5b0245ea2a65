// The look-ahead of the search over records in memory: words compared for
// the name and extension kinds, first and last characters of the keyword
// compared at sixteen positions at once (SSE2 where the machine has it) or
// thirty-two (AVX2, taken where the machine has it), and one record at a
// time on a machine with neither. A build with KORV_SCALAR_ONLY (cmake
// -DKORV_VECTOR_SCAN=OFF) takes the plain steps everywhere, so that CI runs
// every search test on them too.
#include "index/record_filter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "store/catalogue_layout.h"

#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
#include <emmintrin.h>
#endif
// The 32-wide steps: compiled for AVX2 in functions of their own and taken
// only where the machine has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(KORV_SCALAR_ONLY)
#define KORV_WIDE_STEPS 1
#include <cpuid.h>
#include <immintrin.h>
#define KORV_AVX2 __attribute__((target("avx2")))
#else
#define KORV_WIDE_STEPS 0
#endif

namespace korv {

namespace {

// F1: the volume name in the header and the comment in the two records
// after it (store/catalogue_layout.h), bytes counted from the block's
// start, searched as one text of 84 characters.
constexpr std::size_t kVolumeAt = kVolumeField.at, kVolumeLength = kVolumeField.length;
constexpr std::size_t kVolumeEnd = kVolumeField.end();
constexpr std::size_t kCommentAt = kRecordSize, kCommentEnd = kCommentAt + kCommentLength;
constexpr std::size_t kDiskTextLength = kVolumeLength + kCommentLength;
// A record's fields where the file steps read them.
constexpr std::size_t kDescriptionAt = kDescriptionField.at;
// How far past a record (or a disk's first record) the wide steps read: 32
// bytes from its description, 128 from a block's start.
constexpr std::size_t kFileReach = kDescriptionAt + 32, kDiskReach = 128;

bool IsCapital(char ch) { return ch >= 'A' && ch <= 'Z'; }

#if KORV_WIDE_STEPS
// Whether the processor has AVX2 and the system keeps the vectors' state,
// asked of the processor when a search first needs to know.
// (__builtin_cpu_supports would link the compiler's table of the
// processor's features, made by a constructor at every start of every
// program that links this: some 30 CPUID instructions, slow in a virtual
// machine, for a command that may never search.)
bool ProcessorHasAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((c & kOsxsave) == 0 || (c & kAvx) == 0) return false;
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return false;  // the XMM and YMM state
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & (1u << 5)) != 0;
}
#endif

bool HasWideSteps() {
#if KORV_WIDE_STEPS
  static const bool avx2 = ProcessorHasAvx2();
  return avx2;
#else
  return false;
#endif
}

#if KORV_WIDE_STEPS
// The keyword's first and last characters in all 32 places of a vector,
// with the bit that folds a letter's case; Both gives the places (lane k:
// from first + k and last + k) where both may stand.
#define KORV_KEY_ENDS_32(ff, fc, lf, lc)                                                 \
  const __m256i firstFold = _mm256_set1_epi8(static_cast<char>(ff));                     \
  const __m256i firstChar = _mm256_set1_epi8(static_cast<char>(fc));                     \
  const __m256i lastFold = _mm256_set1_epi8(static_cast<char>(lf));                      \
  const __m256i lastChar = _mm256_set1_epi8(static_cast<char>(lc));                      \
  auto Both = [&](__m256i f, __m256i l) KORV_AVX2 {                                      \
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(f, firstFold), firstChar), \
                            _mm256_cmpeq_epi8(_mm256_or_si256(l, lastFold), lastChar));  \
  };

KORV_AVX2 __m256i Load32(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
// The 16 bytes at `low` in the low half, those at `high` in the high one.
KORV_AVX2 __m256i LoadHalves(const char* high, const char* low) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high), reinterpret_cast<const __m128i*>(low));
}
// The first `count` of 32 lanes (all of them from 32 on).
KORV_AVX2 __m256i Lanes32(std::size_t count) {
  alignas(32) unsigned char lanes[32] = {};
  for (std::size_t k = 0; k < 32 && k < count; ++k) lanes[k] = 0xFF;
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
}

// F6, two records a step: the descriptions of a record and the next in the
// two halves. Of the `wide` records at `run` (each readable 47 bytes on),
// the first that may match or the first not looked at.
KORV_AVX2 std::size_t KeywordRecords32(const char* run, std::size_t wide, std::size_t lastAt, unsigned inField,
                                       unsigned char ff, unsigned char fc, unsigned char lf, unsigned char lc) {
  KORV_KEY_ENDS_32(ff, fc, lf, lc)
  const unsigned pair = inField | inField << 16;
  auto places = [&](const char* r) KORV_AVX2 {
    return static_cast<unsigned>(
               _mm256_movemask_epi8(Both(LoadHalves(r + kRecordSize + kDescriptionAt, r + kDescriptionAt),
                                         LoadHalves(r + kRecordSize + lastAt, r + lastAt)))) &
           pair;
  };
  std::size_t i = 0;
  for (; i + 4 <= wide; i += 4) {
    const char* r = run + i * kRecordSize;
    if ((places(r) | places(r + 2 * kRecordSize)) != 0) break;  // one of the four may: looked at by the steps below
  }
  for (; i + 2 <= wide; i += 2) {
    const char* r = run + i * kRecordSize;
    const unsigned two = places(r);
    if (two == 0) continue;
    if ((two & 0xFFFF) != 0 && r[kPeriodAt] == '.') return i;
    if ((two >> 16) != 0 && r[kRecordSize + kPeriodAt] == '.') return i + 1;
  }
  return i;
}

// F1 with a keyword of 1 to 17 characters, four runs of 32 places: in the
// volume name, from the name into the comment, the comment's first 32 and
// its last (up to place 84 - m). Reads only the 96 bytes of the three
// records. The disks as NextDiskCandidate takes them.
KORV_AVX2 int Disks32(std::string_view bytes, const DiskPointerTable& pointers, int from, int to, std::size_t m,
                      unsigned char ff, unsigned char fc, unsigned char lf, unsigned char lc) {
  KORV_KEY_ENDS_32(ff, fc, lf, lc)
  const __m256i inVolume = Lanes32(kVolumeLength + 1 - m), across = Lanes32(m - 1);
  for (int d = from; d <= to; ++d) {
    const int first = pointers.firstRecord(d);
    if (first < 1 || pointers.lastRecord(d) - first < 2) return d;
    const std::size_t at = static_cast<std::size_t>(first - 1) * kRecordSize;
    if (at + kCommentEnd > bytes.size()) return d;
    const char* block = bytes.data() + at;
    const char* back = block - m;
    __m256i any = _mm256_and_si256(Both(Load32(block + kVolumeAt), Load32(block + kVolumeAt + m - 1)), inVolume);
    any = _mm256_or_si256(any, _mm256_and_si256(Both(Load32(back + kVolumeEnd + 1), Load32(block + kCommentAt)), across));
    any = _mm256_or_si256(any, Both(Load32(block + kCommentAt), Load32(block + kCommentAt + m - 1)));
    any = _mm256_or_si256(any, Both(Load32(back + kCommentEnd - 31), Load32(block + kCommentEnd - 32)));
    if (!_mm256_testz_si256(any, any)) return d;
  }
  return to + 1;
}

// F2 and F3 over the name column, eight entries a step (two vectors of
// four): the first of `count` whose name, or'ed with `fold` and masked with
// `care`, is `want`, or is blank; or the first not looked at.
KORV_AVX2 std::size_t NameStops32(const std::uint64_t* names, std::size_t count, std::uint64_t fold,
                                  std::uint64_t care, std::uint64_t want) {
  const __m256i vFold = _mm256_set1_epi64x(static_cast<long long>(fold));
  const __m256i vCare = _mm256_set1_epi64x(static_cast<long long>(care));
  const __m256i vWant = _mm256_set1_epi64x(static_cast<long long>(want));
  const __m256i vBlank = _mm256_set1_epi64x(static_cast<long long>(RecordColumns::kBlankName));
  auto stops = [&](__m256i name) KORV_AVX2 {
    return _mm256_or_si256(_mm256_cmpeq_epi64(_mm256_and_si256(_mm256_or_si256(name, vFold), vCare), vWant),
                           _mm256_cmpeq_epi64(name, vBlank));
  };
  std::size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256i any = _mm256_or_si256(stops(Load32(reinterpret_cast<const char*>(names + k))),
                                        stops(Load32(reinterpret_cast<const char*>(names + k + 4))));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return k;
}

// F4 and F5 over the extension column, sixteen entries a step: the first
// of `count` that is `want` or marks a blank name; or the first not looked
// at.
KORV_AVX2 std::size_t ExtensionStops32(const std::uint32_t* extensions, std::size_t count, std::uint32_t want) {
  const __m256i vWant = _mm256_set1_epi32(static_cast<int>(want));
  const __m256i vEnds = _mm256_set1_epi32(static_cast<int>(RecordColumns::kEndsDisk));
  auto stops = [&](__m256i extension) KORV_AVX2 {
    return _mm256_or_si256(_mm256_cmpeq_epi32(extension, vWant), _mm256_cmpeq_epi32(extension, vEnds));
  };
  std::size_t k = 0;
  for (; k + 16 <= count; k += 16) {
    const __m256i any = _mm256_or_si256(stops(Load32(reinterpret_cast<const char*>(extensions + k))),
                                        stops(Load32(reinterpret_cast<const char*>(extensions + k + 8))));
    if (!_mm256_testz_si256(any, any)) break;
  }
  return k;
}
#endif

}  // namespace

std::size_t RecordFilter::WideColumnSteps(const RecordColumns& columns, std::size_t from, std::size_t count) const {
#if KORV_WIDE_STEPS
  if (!wideSteps_) return 0;
  if (test_ == Test::Extension)
    return ExtensionStops32(columns.extensions() + from, count, static_cast<std::uint32_t>(want_));
  if (test_ == Test::Name) return NameStops32(columns.names() + from, count, fold_, care_, want_);
  if (test_ == Test::WholeName) return NameStops32(columns.names() + from, count, 0, ~std::uint64_t{0}, want_);
#else
  (void)columns;
  (void)from;
  (void)count;
#endif
  return 0;
}

RecordFilter::RecordFilter(SearchKind kind, const SearchText& search, bool wideSteps)
    : wideSteps_(wideSteps && HasWideSteps()) {
  const std::string& s = search.text;
  switch (kind) {
    case SearchKind::FileName:
    case SearchKind::FileNamePrinted: {
      // The rules: without a wildcard the whole field equals the text; with
      // one its first characters, upper-cased, do.
      constexpr std::size_t n = kNameField.length;
      if (s.size() > n || (!search.wildcard && s.size() != n)) return;
      char want[n] = {}, fold[n] = {}, care[n] = {};
      for (std::size_t i = 0; i < s.size(); ++i) {
        fold[i] = search.wildcard && IsCapital(s[i]) ? 0x20 : 0;
        want[i] = static_cast<char>(s[i] | fold[i]);
        care[i] = static_cast<char>(0xFF);
      }
      want_ = Word(want, n);
      fold_ = Word(fold, n);
      care_ = Word(care, n);
      test_ = search.wildcard ? Test::Name : Test::WholeName;
      return;
    }
    case SearchKind::Extension:
    case SearchKind::ExtensionPrinted: {
      if (s.size() != kExtensionField.length) return;
      const std::string periodAndExtension = "." + s;
      want_ = Word(periodAndExtension.data(), kPeriodAndExtensionField.length);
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
  // A letter's case is folded away; a blank (which a stored 255 also is to
  // a keyword) is looked for as any byte with bit 5 set, so 32 and 255 both
  // stop the look-ahead and the rules decide.
  auto fold = [](char ch) -> unsigned char { return ch == ' ' ? 0xDF : IsCapital(ch) ? 0x20 : 0; };
  firstFold_ = fold(s.front());
  firstChar_ = static_cast<unsigned char>(s.front() | firstFold_);
  lastFold_ = fold(s.back());
  lastChar_ = static_cast<unsigned char>(s.back() | lastFold_);
  test_ = Test::Keyword;
  if (kind != SearchKind::VolumeComment) return;
  // The places of the keyword in the disk's text: within the volume name,
  // from the name into the comment, within the comment.
  const std::size_t m = keyLength_, inComment = kDiskTextLength - kVolumeLength;
  if (m <= kVolumeLength) AddWindows(kVolumeAt, kVolumeAt + m - 1, kVolumeLength + 1 - m);
  const std::size_t from = m > kVolumeLength ? 0 : kVolumeLength + 1 - m;
  const std::size_t to = std::min(kVolumeLength - 1, kDiskTextLength - m);
  if (from <= to) AddWindows(kVolumeAt + from, kCommentAt + from + m - 1 - kVolumeLength, to - from + 1);
  if (m <= inComment) AddWindows(kCommentAt, kCommentAt + m - 1, inComment + 1 - m);
}

#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
// The keyword's first and last characters, each in all sixteen places of a
// vector, with the bit that folds a letter's case.
struct KeyEnds {
  __m128i firstFold, firstChar, lastFold, lastChar;
  KeyEnds(unsigned char ff, unsigned char fc, unsigned char lf, unsigned char lc)
      : firstFold(_mm_set1_epi8(static_cast<char>(ff))),
        firstChar(_mm_set1_epi8(static_cast<char>(fc))),
        lastFold(_mm_set1_epi8(static_cast<char>(lf))),
        lastChar(_mm_set1_epi8(static_cast<char>(lc))) {}
  // The 16 places (lane k: from first + k and last + k) where both may
  // stand, as lanes of all ones; and as bits.
  __m128i Both(const char* first, const char* last) const {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(f, firstFold), firstChar),
                         _mm_cmpeq_epi8(_mm_or_si128(l, lastFold), lastChar));
  }
  unsigned Places(const char* first, const char* last) const {
    return static_cast<unsigned>(_mm_movemask_epi8(Both(first, last)));
  }
};
#endif

std::size_t RecordFilter::NextKeywordCandidate(const char* run, std::size_t count, const char* end) const {
  // The keyword in the description: the records far enough from `end` in
  // wide steps, the rest taken as candidates.
  std::size_t wide = 0;
  if (end - run >= static_cast<std::ptrdiff_t>(kFileReach))
    wide = std::min(count, (static_cast<std::size_t>(end - run) - kFileReach) / kRecordSize + 1);
  std::size_t i = 0;
#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
  const KeyEnds ends(firstFold_, firstChar_, lastFold_, lastChar_);
  const std::size_t lastAt = kDescriptionAt + keyLength_ - 1;
  const std::size_t places = kDescriptionLength + 1 - keyLength_;
  if (places <= 16) {
    const unsigned inField = (1u << places) - 1;
#if KORV_WIDE_STEPS
    if (wideSteps_) i = KeywordRecords32(run, wide, lastAt, inField, firstFold_, firstChar_, lastFold_, lastChar_);
#endif
    i += FirstThat(run + i * kRecordSize, wide - i, [&](const char* r) {
      return (ends.Places(r + kDescriptionAt, r + lastAt) & inField) != 0 && r[kPeriodAt] == '.';
    });
  } else {
    // A keyword of one character: a 17th place, the description's last.
    i = FirstThat(run, wide, [&](const char* r) {
      return (ends.Places(r + kDescriptionAt, r + lastAt) != 0 ||
              (ends.Places(r + kDescriptionAt + 16, r + lastAt + 16) & 1u) != 0) &&
             r[kPeriodAt] == '.';
    });
  }
  if (i < wide) return i;
#else
  (void)wide;
#endif
  for (; i < count; ++i)
    if (run[i * kRecordSize + kPeriodAt] == '.') return i;
  return count;
}

#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
namespace {

// F1 with a keyword of 1 to 17 characters (what the entry field holds): its
// places in the disk's text in seven runs of up to 16 at fixed distances
// from the block and the keyword's length. Reads only the 96 bytes of the
// three records.
class ShortKeywordPlaces {
 public:
  ShortKeywordPlaces(const KeyEnds& ends, std::size_t m)
      : ends_(ends), m_(m), volumeMask_(PlacesMask(kVolumeLength + 1 - m)), straddleMask_(PlacesMask(m - 1)) {}

  bool MayBeIn(const char* block) const {
    const char* f = block;           // first characters
    const char* l = block + m_ - 1;  // last characters, at the same places
    const char* back = block - m_;   // runs placed back from an end
    // Within the volume name: from place 0, and for a short keyword the
    // places past the first 16 (a run ending at place 20 - m).
    __m128i any = _mm_and_si128(ends_.Both(f + kVolumeAt, l + kVolumeAt), volumeMask_);
    if (m_ <= 4) any = _mm_or_si128(any, ends_.Both(back + kVolumeEnd - 15, block + kVolumeEnd - 16));
    // From the name into the comment: places 21 - m to 19.
    any = _mm_or_si128(any, _mm_and_si128(ends_.Both(back + kVolumeEnd + 1, block + kCommentAt), straddleMask_));
    // Within the comment: places 20 to 84 - m, in four runs (the last moved
    // back to end there).
    any = _mm_or_si128(any, ends_.Both(f + kCommentAt, l + kCommentAt));
    any = _mm_or_si128(any, ends_.Both(f + kCommentAt + 16, l + kCommentAt + 16));
    any = _mm_or_si128(any, ends_.Both(f + kCommentAt + 32, l + kCommentAt + 32));
    any = _mm_or_si128(any, ends_.Both(back + kCommentEnd - 15, block + kCommentEnd - 16));
    return _mm_movemask_epi8(any) != 0;
  }

 private:
  // The first `count` of 16 places (all of them from 16 on).
  static __m128i PlacesMask(std::size_t count) {
    alignas(16) unsigned char lanes[16] = {};
    for (std::size_t k = 0; k < 16 && k < count; ++k) lanes[k] = 0xFF;
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
  }
  const KeyEnds& ends_;
  std::size_t m_;
  __m128i volumeMask_, straddleMask_;
};

}  // namespace
#endif

int RecordFilter::NextDiskCandidate(std::string_view bytes, const DiskPointerTable& pointers, int from, int to) const {
  if (test_ == Test::Nothing) return to + 1;
  if (keyLength_ == 0) return from;
#if defined(__SSE2__) && !defined(KORV_SCALAR_ONLY)
  const bool shortKey = keyLength_ <= kDescriptionLength;
#if KORV_WIDE_STEPS
  if (shortKey && wideSteps_)
    return Disks32(bytes, pointers, from, to, keyLength_, firstFold_, firstChar_, lastFold_, lastChar_);
#endif
  const KeyEnds ends(firstFold_, firstChar_, lastFold_, lastChar_);
  const ShortKeywordPlaces places(ends, shortKey ? keyLength_ : 1);
  const std::size_t reach = shortKey ? kCommentEnd : kDiskReach;
  for (int d = from; d <= to; ++d) {
    const int first = pointers.firstRecord(d);
    // A disk whose first three records are not all here with room to read
    // past them, or whose range is shorter, is for the rules to judge.
    if (first < 1 || pointers.lastRecord(d) - first < 2) return d;
    const std::size_t at = static_cast<std::size_t>(first - 1) * kRecordSize;
    if (at + reach > bytes.size()) return d;
    const char* block = bytes.data() + at;
    if (shortKey) {
      if (places.MayBeIn(block)) return d;
      continue;
    }
    unsigned mask = 0;
    for (std::size_t w = 0; w < windowCount_; ++w) {
      const Window& window = windows_[w];
      mask |= ends.Places(block + window.first, block + window.last) & window.places;
    }
    if (mask != 0) return d;
  }
  return to + 1;
#else
  (void)bytes;
  (void)pointers;
  (void)to;
  return from;
#endif
}

void RecordFilter::AddWindows(std::size_t first, std::size_t last, std::size_t count) {
  for (std::size_t k = 0; k < count; k += 16) {
    std::size_t at = k;
    std::uint16_t places = 0xFFFF;
    if (count - k < 16) {
      // The last run: moved back over places already looked at where there
      // are enough, else only its first places.
      if (count >= 16)
        at = count - 16;
      else
        places = static_cast<std::uint16_t>((1u << (count - k)) - 1);
    }
    windows_[windowCount_++] =
        Window{static_cast<std::uint8_t>(first + at), static_cast<std::uint8_t>(last + at), places};
  }
}

}  // namespace korv
