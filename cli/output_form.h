// The --json and --csv flags of the listing commands: text for a person
// unless one of them asks for a form for a program.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>

namespace korv::cli {

enum class OutputForm { Text, Json, Csv };

struct FormFlags {
  bool json = false;
  bool csv = false;
  OutputForm form() const { return json ? OutputForm::Json : csv ? OutputForm::Csv : OutputForm::Text; }
};

inline void AddFormFlags(CLI::App* command, FormFlags& flags, bool withCsv = true) {
  CLI::Option* json = command->add_flag("--json", flags.json, "JSON for programs (schema in docs/korvane.md)");
  if (withCsv) command->add_flag("--csv", flags.csv, "CSV (RFC 4180) with a header row")->excludes(json);
}

}  // namespace korv::cli
