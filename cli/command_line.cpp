// The command-line handles over CLI11: the one source that includes it.
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korv::cli {

CommandOption& CommandOption::TypeName(const std::string& name) {
  option_->type_name(name);
  return *this;
}

CommandOption& CommandOption::Required() {
  option_->required();
  return *this;
}

CommandOption& CommandOption::Excludes(const CommandOption& other) {
  option_->excludes(other.option_);
  return *this;
}

CommandOption& CommandOption::OneOf(std::initializer_list<const char*> values) {
  option_->check(CLI::IsMember(std::vector<std::string>(values.begin(), values.end())));
  return *this;
}

namespace {

// The whole number `text` spells, nothing else around it.
std::optional<long long> WholeNumber(const std::string& text) {
  std::size_t used = 0;
  try {
    long long n = std::stoll(text, &used);
    if (used == text.size()) return n;
  } catch (const std::logic_error&) {
  }
  return std::nullopt;
}

}  // namespace

// CLI11's own check names only the value when it is not a number at all
// ("--records: x"); this one lists the values taken either way.
CommandOption& CommandOption::OneOf(std::initializer_list<int> values) {
  std::vector<int> taken(values);
  std::string list;
  for (int v : taken) list += (list.empty() ? "{" : ",") + std::to_string(v);
  list += "}";
  option_->check(CLI::Validator(
      [taken, list](std::string& value) -> std::string {
        std::optional<long long> n = WholeNumber(value);
        for (int v : taken)
          if (n && *n == v) return "";
        return value + " not in " + list;
      },
      list));
  return *this;
}

CommandOption& CommandOption::InRange(int lowest, int highest) {
  option_->check(CLI::Range(lowest, highest));
  return *this;
}

// CLI11's positive-number check refuses 0 with a line that calls it out of
// the range from 0 to the largest double, all 309 digits of it.
CommandOption& CommandOption::Positive() {
  option_->check(CLI::Validator(
      [](std::string& value) -> std::string {
        std::optional<long long> n = WholeNumber(value);
        return n && *n > 0 ? "" : "Value " + value + " is not a whole number above 0";
      },
      "POSITIVE"));
  return *this;
}

CommandOption& CommandOption::ShowDefault() {
  option_->capture_default_str();
  return *this;
}

bool CommandOption::Given() const { return option_ != nullptr && option_->count() > 0; }

CommandLine CommandLine::AddCommand(const std::string& name, const std::string& summary) {
  return CommandLine(app_->add_subcommand(name, summary));
}

CommandLine CommandLine::AddGroup(const std::string& name, const std::string& description) {
  return CommandLine(app_->add_option_group(name, description));
}

CommandOption CommandLine::AddOption(const std::string& names, std::string& variable, const std::string& help) {
  return CommandOption(app_->add_option(names, variable, help));
}

CommandOption CommandLine::AddOption(const std::string& names, int& variable, const std::string& help) {
  return CommandOption(app_->add_option(names, variable, help));
}

CommandOption CommandLine::AddOption(const std::string& names, std::optional<std::string>& variable,
                                     const std::string& help) {
  return CommandOption(app_->add_option(names, variable, help));
}

CommandOption CommandLine::AddOption(const std::string& names, std::optional<int>& variable, const std::string& help) {
  return CommandOption(app_->add_option(names, variable, help));
}

CommandOption CommandLine::AddOption(const std::string& names, std::vector<std::string>& variable,
                                     const std::string& help) {
  return CommandOption(app_->add_option(names, variable, help));
}

CommandOption CommandLine::AddOption(const std::string& names, std::vector<int>& variable, const std::string& help) {
  return CommandOption(app_->add_option(names, variable, help));
}

CommandOption CommandLine::AddFlag(const std::string& names, bool& variable, const std::string& help) {
  return CommandOption(app_->add_flag(names, variable, help));
}

CommandOption CommandLine::OptionNamed(const std::string& name) const { return CommandOption(app_->get_option(name)); }

void CommandLine::Footer(const std::string& text) { app_->footer(text); }

void CommandLine::RequireOptions(int least, int most) {
  app_->require_option(static_cast<std::size_t>(least), static_cast<std::size_t>(most));
}

void CommandLine::RequireCommands(int count) { app_->require_subcommand(count); }

void CommandLine::TakeParentOptions(bool take) { app_->fallthrough(take); }

void CommandLine::TakeEverythingAfter() {
  app_->set_help_flag();
  app_->prefix_command();
  app_->fallthrough(false);
}

const std::string& CommandLine::Name() const { return app_->get_name(); }

bool CommandLine::Chosen() const { return app_->parsed(); }

ToolParser::ToolParser(const std::string& summary, const std::string& name, const std::string& version)
    : app_(std::make_unique<CLI::App>(summary, name)), program_(app_.get()) {
  app_->set_version_flag("--version", version);
  // A wrong command line is reported like every other failure: the line
  // starts with the program's name.
  app_->failure_message([name](const CLI::App* app, const CLI::Error& e) {
    return name + ": " + CLI::FailureMessage::simple(app, e);
  });
}

ToolParser::~ToolParser() = default;

bool ToolParser::Parse(const std::vector<std::string>& args) {
  // The parser takes the words last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app_->parse(reversed);
  } catch (const CLI::ParseError&) {
    failure_ = std::current_exception();
    return false;
  }
  return true;
}

int ToolParser::Report(std::ostream& out, std::ostream& err) {
  if (!failure_) return 0;
  try {
    std::rethrow_exception(failure_);
  } catch (const CLI::ParseError& e) {
    return app_->exit(e, out, err);
  }
}

}  // namespace korv::cli
