// The JSON values of the commands' output, over nlohmann::json.
#include "cli/json_value.h"

#include <new>
#include <nlohmann/json.hpp>

namespace korv::cli {

static_assert(sizeof(nlohmann::json) == sizeof(JsonValue) && alignof(nlohmann::json) <= alignof(JsonValue),
              "JsonValue holds an nlohmann::json in its bytes");

JsonValue::JsonValue(nlohmann::json&& value) { new (bytes_) nlohmann::json(std::move(value)); }

nlohmann::json& JsonValue::Raw() { return *std::launder(reinterpret_cast<nlohmann::json*>(bytes_)); }

const nlohmann::json& JsonValue::Raw() const {
  return *std::launder(reinterpret_cast<const nlohmann::json*>(bytes_));
}

JsonValue::JsonValue() : JsonValue(nlohmann::json()) {}
JsonValue::JsonValue(std::nullptr_t) : JsonValue(nlohmann::json(nullptr)) {}
JsonValue::JsonValue(bool value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(int value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(long value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(long long value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(unsigned value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(unsigned long value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(unsigned long long value) : JsonValue(nlohmann::json(value)) {}
JsonValue::JsonValue(const char* text) : JsonValue(nlohmann::json(text)) {}
JsonValue::JsonValue(const std::string& text) : JsonValue(nlohmann::json(text)) {}
JsonValue::JsonValue(const std::vector<int>& numbers) : JsonValue(nlohmann::json(numbers)) {}

JsonValue::JsonValue(std::initializer_list<JsonMember> members) : JsonValue(nlohmann::json::object()) {
  nlohmann::json& object = Raw();
  // As nlohmann::json's own object lists: a name given twice keeps its first value.
  for (const JsonMember& member : members) object.emplace(member.name, std::move(member.value.Raw()));
}

JsonValue JsonValue::Array() { return JsonValue(nlohmann::json::array()); }

JsonValue::JsonValue(const JsonValue& other) : JsonValue(nlohmann::json(other.Raw())) {}
JsonValue::JsonValue(JsonValue&& other) noexcept : JsonValue(std::move(other.Raw())) {}

JsonValue& JsonValue::operator=(const JsonValue& other) {
  Raw() = other.Raw();
  return *this;
}

JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  Raw() = std::move(other.Raw());
  return *this;
}

JsonValue::~JsonValue() { Raw().~basic_json(); }

void JsonValue::Set(const std::string& name, JsonValue value) { Raw()[name] = std::move(value.Raw()); }

void JsonValue::Append(JsonValue value) { Raw().push_back(std::move(value.Raw())); }

void JsonValue::Update(const JsonValue& members) { Raw().update(members.Raw()); }

bool JsonValue::Empty() const { return Raw().empty(); }

std::size_t JsonValue::Size() const { return Raw().size(); }

bool JsonValue::Has(const std::string& name) const { return Raw().contains(name); }

JsonValue JsonValue::Take(const std::string& name) { return JsonValue(std::move(Raw()[name])); }

JsonValue JsonValue::TakeAt(std::size_t index) { return JsonValue(std::move(Raw()[index])); }

void JsonValue::SetAt(std::size_t index, JsonValue value) { Raw()[index] = std::move(value.Raw()); }

// Texts from the catalogue are converted to UTF-8 before they get here, but
// host paths (an image's or a folder's name) are bytes the file system took
// as they came: a byte that is not UTF-8 is printed as U+FFFD, so that one
// strange name does not make a whole export or report fail.
std::string JsonIndented(const JsonValue& value) {
  return value.Raw().dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonText(const JsonValue& value) { return JsonIndented(value) + "\n"; }

}  // namespace korv::cli
