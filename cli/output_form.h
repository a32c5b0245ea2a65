// The --json and --csv flags of the listing commands: text for a person
// unless one of them asks for a form for a program.
#pragma once

#include "cli/command_line.h"

namespace korv::cli {

enum class OutputForm { Text, Json, Csv };

struct FormFlags {
  bool json = false;
  bool csv = false;
  OutputForm form() const { return json ? OutputForm::Json : csv ? OutputForm::Csv : OutputForm::Text; }
};

inline void AddFormFlags(CommandLine& command, FormFlags& flags, bool withCsv = true) {
  CommandOption json = command.AddFlag("--json", flags.json, "JSON for programs (schema in docs/korvane.md)");
  if (withCsv) command.AddFlag("--csv", flags.csv, "CSV (RFC 4180) with a header row").Excludes(json);
}

}  // namespace korv::cli
