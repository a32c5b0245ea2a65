// The commands' JSON values print as nlohmann::json prints the same value
// built with the library itself (the text every JSON test of the commands
// compares), and a member changed in place through Take and Set keeps the
// rest of its object as it was.
#include "cli/json_value.h"

#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>

namespace korv::cli {
namespace {

std::string LibraryText(const nlohmann::json& value) { return value.dump(2) + "\n"; }

TEST(JsonValue, PrintsAsTheLibraryPrintsTheSameValue) {
  struct Case {
    const char* what;
    JsonValue value;
    nlohmann::json expected;
  };
  const Case cases[] = {
      {"null", JsonValue(), nullptr},
      {"null given", JsonValue(nullptr), nullptr},
      {"truth", JsonValue(true), true},
      {"negative number", JsonValue(-5), -5},
      {"long", JsonValue(LONG_MIN), LONG_MIN},
      {"unsigned", JsonValue(ULONG_MAX), ULONG_MAX},
      {"text with quotes, a control character and UTF-8",
       JsonValue(std::string("a \"b\"\\\x01\n\xc3\xa9")), std::string("a \"b\"\\\x01\n\xc3\xa9")},
      {"empty array", JsonValue::Array(), nlohmann::json::array()},
      {"numbers", JsonValue(std::vector<int>{3, 1, 2}), std::vector<int>{3, 1, 2}},
      {"members by name, nested",
       {{"volume", "GAMES"}, {"disk", 12}, {"files", std::vector<int>{}}, {"facts", {{"size", 5u}, {"date", nullptr}}}},
       {{"volume", "GAMES"}, {"disk", 12}, {"files", nlohmann::json::array()}, {"facts", {{"size", 5u}, {"date", nullptr}}}}},
      {"a name given twice keeps its first value", {{"a", 1}, {"a", 2}}, {{"a", 1}, {"a", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JsonText(c.value), LibraryText(c.expected));
    std::string text = LibraryText(c.expected);
    text.pop_back();
    EXPECT_EQ(JsonIndented(c.value), text);
  }
}

TEST(JsonValue, AMemberTakenAndSetBackLeavesTheRestAsItWas) {
  JsonValue disk = {{"number", 1}, {"files", JsonValue::Array()}, {"volume", "A"}};
  JsonValue files = disk.Take("files");
  files.Append({{"name", "X"}});
  files.Append({{"name", "Y"}});
  for (std::size_t k = 0; k < files.Size(); ++k) {
    JsonValue file = files.TakeAt(k);
    file.Set("facts", k == 0 ? JsonValue(nullptr) : JsonValue({{"size", 7}}));
    files.SetAt(k, std::move(file));
  }
  disk.Set("files", std::move(files));
  nlohmann::json expected = {{"number", 1},
                             {"volume", "A"},
                             {"files", {{{"name", "X"}, {"facts", nullptr}}, {{"name", "Y"}, {"facts", {{"size", 7}}}}}}};
  EXPECT_EQ(JsonText(disk), LibraryText(expected));
  EXPECT_TRUE(disk.Has("volume"));
  EXPECT_FALSE(disk.Has("comment"));
  EXPECT_EQ(disk.Size(), 3u);
}

TEST(JsonValue, UpdateSetsTheOtherObjectsMembersAndAppendMakesAnArrayOfNull) {
  JsonValue match = {{"disk", 2}, {"record", 9}};
  match.Update({{"record", nullptr}, {"sha1", "ab"}});
  EXPECT_EQ(JsonText(match), LibraryText({{"disk", 2}, {"record", nullptr}, {"sha1", "ab"}}));

  JsonValue list;
  EXPECT_TRUE(list.Empty());
  list.Append(1);
  EXPECT_FALSE(list.Empty());
  EXPECT_EQ(JsonText(list), LibraryText({1}));
}

// A host path need not be UTF-8: its bytes that are not are printed as
// U+FFFD, the rest as they are (the library's own reading of the result
// must agree), instead of the whole text failing.
TEST(JsonValue, TextThatIsNotUtf8IsPrintedWithReplacementCharacters) {
  const std::string text = JsonText(JsonValue(std::string("bad\xff/x\xfe.img")));
  EXPECT_EQ(text, "\"bad\xef\xbf\xbd/x\xef\xbf\xbd.img\"\n");
  EXPECT_EQ(nlohmann::json::parse(text).get<std::string>(), "bad\xef\xbf\xbd/x\xef\xbf\xbd.img");
}

}  // namespace
}  // namespace korv::cli
