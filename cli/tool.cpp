// Reading the catalogue and emitting a command's output.
#include "cli/tool.h"

#include "cli/output_file.h"
#include "index/integrity_check.h"
#include "index/load_repair.h"
#include "platform/host/dos_error.h"

namespace korv::cli {

CatalogueSnapshot Tool::ReadCatalogue(bool damagedToo) const {
  CatalogueSnapshot catalogue;
  try {
    catalogue = korv::ReadCatalogue(host.catalogue);
  } catch (const DosError& e) {
    throw ToolFailure(kExitUnreadable, "cannot read the catalogue in " + catalogueDir + ": " + e.what());
  }
  if (damagedToo) return catalogue;
  if (std::string why = IndexMissesDisks(catalogue); !why.empty()) {
    throw ToolFailure(kExitUnreadable,
                      "cannot read the catalogue in " + catalogueDir + ": " + why + " (korvane check tells more)");
  }
  // A last disk number below a disk of the table would hide that disk; it
  // is read as KORVANE3's load repair raises it, and said.
  if (std::string raised = RaiseLastDiskNumber(catalogue.settings, catalogue.pointers); !raised.empty()) {
    err << "korvane: " << raised << ": read as " << catalogue.settings.lastDiskNumber
        << " (KORVANE3 raises it at its next start; nothing was written)\n";
  }
  // What can be shown is shown; that the catalogue is damaged is said.
  if (const int faults = FaultCount(CheckCatalogue(catalogue)); faults > 0) {
    err << "korvane: the catalogue has " << faults << (faults == 1 ? " problem" : " problems")
        << "; `korvane check` lists them\n";
  }
  return catalogue;
}

void Tool::Emit(std::string_view bytes, const std::string& path) const {
  if (!path.empty() && path != "-") return WriteOutputFile(host.files, path, bytes, &err);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw ToolFailure(kExitNothingOrProblem, "cannot write the standard output");
}

void Tool::EmitInParts(const std::function<void(const PartWriter&)>& produce, const std::string& path) const {
  if (!path.empty() && path != "-") {
    OutputFile file(host.files, path, &err);
    produce([&file](std::string_view part) { file.Write(part); });
    file.Commit();
    return;
  }
  produce([this](std::string_view part) { out.write(part.data(), static_cast<std::streamsize>(part.size())); });
  out.flush();
  if (!out) throw ToolFailure(kExitNothingOrProblem, "cannot write the standard output");
}

}  // namespace korv::cli
