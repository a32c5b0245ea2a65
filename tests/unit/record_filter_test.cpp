// The search's look-ahead over records in memory against the search rules
// on the same records: it never passes over a record (or disk) the rules
// list, and where it says it is exact it stops at nothing else. Random
// records from an alphabet with the awkward bytes (both letter cases, the
// bytes that or to a letter, blanks, periods, 176 and 255), every kind, and
// search texts of every length the entries give; runs that end close to the
// end of the bytes, where the wide steps may not read; the steps of 32 places
// (where the machine has them) and of 16.
#include "index/record_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/catalogue_layout.h"
#include "store/record_cache.h"
#include "index/search_rules.h"

namespace korv {
namespace {

// '@' and '[' or to '`' and '{' with 0x20, like the letters A and Z do.
const std::string kAlphabet = std::string("AaBbEeZz@[`{ .*19") + '\xB0' + '\xFF' + '\x00' + '\xE0';

char Pick(std::mt19937& rng, const std::string& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// A record: random bytes, often a file record's period, sometimes a
// blank name field.
std::string RandomRecord(std::mt19937& rng) {
  std::string r(kRecordSize, ' ');
  for (char& ch : r) ch = Pick(rng, kAlphabet);
  if (rng() % 4 != 0) r[11] = '.';
  if (rng() % 16 == 0) r.replace(3, 8, 8, ' ');
  return r;
}

std::string RandomEntry(std::mt19937& rng, std::size_t length, bool star) {
  std::string entry;
  for (std::size_t i = 0; i < length; ++i) entry += Pick(rng, kAlphabet.substr(0, 16));
  if (star) entry += '*';
  return entry;
}

const SearchKind kFileKinds[] = {SearchKind::FileName, SearchKind::FileNamePrinted, SearchKind::Extension,
                                 SearchKind::ExtensionPrinted, SearchKind::DescriptionKeyword};

// The search texts of a kind: entries of 0 to 18 characters, with and
// without a closing "*", each read off real records too (so that there are
// hits).
std::vector<SearchText> Texts(SearchKind kind, std::mt19937& rng, const std::vector<std::string>& records) {
  std::vector<SearchText> texts;
  for (std::size_t length = 0; length <= 18; ++length) {
    for (bool star : {false, true}) {
      texts.push_back(PrepareSearchText(kind, RandomEntry(rng, length, star)));
      const std::string& r = records[rng() % records.size()];
      std::string field = IsNameKind(kind)                    ? r.substr(3, 8)
                          : kind == SearchKind::VolumeComment ? r.substr(3, 20)
                          : IsKeywordKind(kind)               ? r.substr(15, 17)
                                                              : r.substr(12, 3);
      field = field.substr(rng() % 3, std::min(length, field.size()));
      texts.push_back(PrepareSearchText(kind, field + (star ? "*" : "")));
    }
  }
  return texts;
}

TEST(RecordFilter, PassesOverNoRecordTheRulesList) {
  std::mt19937 rng(1989);
  std::vector<std::string> records;
  for (int i = 0; i < 600; ++i) records.push_back(RandomRecord(rng));
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  for (SearchKind kind : kFileKinds) {
    for (const SearchText& search : Texts(kind, rng, records)) {
      for (bool wide : {true, false}) {
        const RecordFilter filter(kind, search, wide);
        // The whole file, and a run that ends the bytes a few records in.
        for (std::size_t count : {records.size(), std::size_t{3}}) {
          const char* run = bytes.data() + (records.size() - count) * kRecordSize;
          const char* end = bytes.data() + bytes.size();
          std::size_t at = 0;
          while (at < count) {
            const std::size_t next = at + filter.NextFileCandidate(run + at * kRecordSize, count - at, end);
            for (std::size_t k = at; k < next && k < count; ++k) {
              std::string_view record(run + k * kRecordSize, kRecordSize);
              ASSERT_FALSE(MatchesFileRecord(kind, search, record))
                  << "passed over record " << k << " for \"" << search.text << "\" kind " << static_cast<int>(kind);
            }
            if (next >= count) break;
            if (filter.exact()) {
              ASSERT_TRUE(MatchesFileRecord(kind, search, std::string_view(run + next * kRecordSize, kRecordSize)))
                  << "stopped at record " << next << " for \"" << search.text << "\"";
            }
            at = next + 1;
          }
        }
      }
    }
  }
}

// Over the record file's columns: no record passed over is listed or has a
// blank name field (which ends its disk's scan; unless the search lists no
// record at all), and the steps of 8 or 16
// entries stop where the entry-by-entry look does, from every start and for
// runs of every length up to a few steps.
TEST(RecordFilter, ColumnsPassOverNoRecordTheRulesListNorABlankName) {
  std::mt19937 rng(1991);
  std::vector<std::string> records;
  for (int i = 0; i < 400; ++i) records.push_back(RandomRecord(rng));
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  RecordCache cache;
  cache.Assign(bytes);
  const RecordColumns& columns = *cache.ForScan().columns;
  const SearchKind kinds[] = {SearchKind::FileName, SearchKind::FileNamePrinted, SearchKind::Extension,
                              SearchKind::ExtensionPrinted};
  for (SearchKind kind : kinds) {
    for (const SearchText& search : Texts(kind, rng, records)) {
      const RecordFilter wide(kind, search, true), narrow(kind, search, false);
      ASSERT_TRUE(wide.readsColumns());
      // Whether the text lists any record at all (one made to fit it): a
      // search that lists none may pass over the blank names too.
      std::string fitting(kRecordSize, ' ');
      fitting[11] = '.';
      if (IsNameKind(kind)) fitting.replace(3, std::min<std::size_t>(search.text.size(), 8), search.text.substr(0, 8));
      else fitting.replace(12, std::min<std::size_t>(search.text.size(), 3), search.text.substr(0, 3));
      const bool listsAny = MatchesFileRecord(kind, search, fitting);
      for (int run = 0; run < 20; ++run) {
        const std::size_t from = rng() % records.size();
        const std::size_t count = std::min<std::size_t>(rng() % 40, records.size() - from);
        const std::size_t stop = narrow.NextColumnStop(columns, from, count);
        ASSERT_EQ(wide.NextColumnStop(columns, from, count), stop) << "\"" << search.text << "\" from " << from;
        ASSERT_LE(stop, count);
        for (std::size_t k = from; k < from + stop; ++k) {
          ASSERT_FALSE(MatchesFileRecord(kind, search, records[k])) << "passed over record " << k << " for \""
                                                                     << search.text << "\"";
          ASSERT_FALSE(listsAny && EndsDiskScan(records[k])) << "passed over the blank name of record " << k;
        }
      }
    }
  }
}

TEST(RecordFilter, PassesOverNoDiskTheRulesList) {
  std::mt19937 rng(1990);
  // Disks of three records each, numbered 1 to 300; disk 7 has a short
  // range, disk 9 none, disk 11 a range that starts past the file.
  std::vector<std::string> records;
  for (int i = 0; i < 900; ++i) records.push_back(RandomRecord(rng));
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  DiskPointerTable pointers;
  for (int d = 1; d <= 300; ++d) pointers.Set(d, 3 * d - 2, 3 * d);
  pointers.Set(7, 19, 20);
  pointers.Set(9, 0, 0);
  pointers.Set(11, 5000, 5002);
  // Texts read off the disks' own text (volume name, then comment), at every
  // place: inside the name, across into the comment, inside the comment.
  std::vector<SearchText> texts = Texts(SearchKind::VolumeComment, rng, records);
  for (std::size_t place = 0; place < 84; ++place) {
    const int d = 1 + static_cast<int>(rng() % 300);
    const std::string& header = records[static_cast<std::size_t>(3 * d - 3)];
    const std::string text = header.substr(3, 20) + records[static_cast<std::size_t>(3 * d - 2)] +
                             records[static_cast<std::size_t>(3 * d - 1)];
    texts.push_back(PrepareSearchText(SearchKind::VolumeComment, text.substr(place, 1 + rng() % 17)));
  }
  for (const SearchText& search : texts) {
    for (bool wide : {true, false}) {
      const RecordFilter filter(SearchKind::VolumeComment, search, wide);
      int d = 1;
      while (d <= 300) {
        const int next = filter.NextDiskCandidate(bytes, pointers, d, 300);
        for (int k = d; k < next && k <= 300; ++k) {
          const int first = pointers.firstRecord(k);
          ASSERT_GE(first, 1);
          const std::string_view block =
              std::string_view(bytes).substr(static_cast<std::size_t>(first - 1) * kRecordSize);
          ASSERT_FALSE(MatchesDisk(search, block.substr(0, 32), block.substr(32, 32), block.substr(64, 32)))
              << "passed over disk " << k << " for \"" << search.text << "\"";
        }
        d = next + 1;
      }
    }
  }
}

}  // namespace
}  // namespace korv
