// The order a walk of `korvane add` takes the images of a folder in: names
// with numbers in them by the numbers' values.
#include "cli/add_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korv::cli {
namespace {

TEST(AddSources, NaturalOrderTakesNumbersByTheirValue) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  } cases[] = {
      {"DISK2.IMG", "DISK10.IMG", true},   {"DISK10.IMG", "DISK2.IMG", false},
      {"DISK1.IMG", "DISK1.IMG", false},   {"DISK01.IMG", "DISK1.IMG", true},  // a tie by value: by the bytes
      {"DISK1.IMG", "DISK01.IMG", false},  {"DISK9", "DISK09A", true},
      {"A", "AB", true},                   {"AB", "A", false},
      {"DISK", "DISK1", true},             {"2", "10", true},
      {"B1", "A2", false},                 {"DISK100000000000000000001", "DISK99999999999999999999", false},
      {"disk2", "DISK10", false},  // letters by their bytes: lower case after upper
  };
  for (const Case& c : cases) EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  std::vector<std::string> names = {"DISK10.IMG", "DISK2.IMG", "DISK1.IMG", "DISK11.IMG", "DISK1A.IMG"};
  std::sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"DISK1.IMG", "DISK1A.IMG", "DISK2.IMG", "DISK10.IMG", "DISK11.IMG"}));
}

}  // namespace
}  // namespace korv::cli
