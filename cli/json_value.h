// A JSON value of a command's output: null, a truth value, a number, a
// text, an array or an object (its members printed by name), printed as
// the tool prints JSON. It holds an nlohmann::json in place; the library
// itself, whose headers take longer to compile than most commands, is
// included by json_value.cpp alone.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

namespace korv::cli {

struct JsonMember;

class JsonValue {
 public:
  JsonValue();  // null
  JsonValue(std::nullptr_t);
  JsonValue(bool value);
  JsonValue(int value);
  JsonValue(long value);
  JsonValue(long long value);
  JsonValue(unsigned value);
  JsonValue(unsigned long value);
  JsonValue(unsigned long long value);
  JsonValue(const char* text);
  JsonValue(const std::string& text);
  // An array of the numbers.
  JsonValue(const std::vector<int>& numbers);
  // An object of the members.
  JsonValue(std::initializer_list<JsonMember> members);
  // An empty array.
  static JsonValue Array();

  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  // Sets an object's member (a null value becomes an object).
  void Set(const std::string& name, JsonValue value);
  // Appends to an array (a null value becomes an array).
  void Append(JsonValue value);
  // Sets the members of the object `members` in this object.
  void Update(const JsonValue& members);
  // No elements or members (true for null).
  bool Empty() const;
  // The number of elements or members (0 for null).
  std::size_t Size() const;
  // Whether an object has the member.
  bool Has(const std::string& name) const;
  // An object's member or an array's element, moved out (null left in its
  // place), for a change and a Set or SetAt back.
  JsonValue Take(const std::string& name);
  JsonValue TakeAt(std::size_t index);
  void SetAt(std::size_t index, JsonValue value);


 private:
  friend std::string JsonText(const JsonValue& value);
  friend std::string JsonIndented(const JsonValue& value);
  explicit JsonValue(nlohmann::json&& value);
  nlohmann::json& Raw();
  const nlohmann::json& Raw() const;

  // The nlohmann::json, 16 bytes (checked in json_value.cpp).
  alignas(8) unsigned char bytes_[16];
};

// One member of an object: its name and its value, which the object takes
// over when it is made (as nlohmann::json's own lists do).
struct JsonMember {
  JsonMember(std::string name, JsonValue value) : name(std::move(name)), value(std::move(value)) {}
  std::string name;
  mutable JsonValue value;
};

// JSON text as the tool prints it: indented by two, one line end after it;
// bytes of its texts that are not UTF-8 (a host path's) printed as U+FFFD.
std::string JsonText(const JsonValue& value);
// The same without the line end, for a value printed inside another.
std::string JsonIndented(const JsonValue& value);

}  // namespace korv::cli
