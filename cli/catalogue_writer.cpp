// The tool's writers' catalogue, date and text arguments.
#include "cli/catalogue_writer.h"


#include "cli/shown_text.h"
#include "index/catalogue_lock.h"
#include "index/store_disk.h"
#include "platform/host/dos_error.h"
#include "platform/host/host_clock.h"

namespace korv::cli {

CatalogueWriter::CatalogueWriter(Tool& tool, const std::string& verb)
    : steps_(tool.host.catalogue, HostDateText) {
  const std::string where = verb + ": cannot open the catalogue in " + tool.catalogueDir + ": ";
  try {
    catalogue_ = std::make_unique<WritableCatalogue>(steps_);
  } catch (const CatalogueInUse& e) {
    throw ToolFailure(kExitInUse, verb + ": " + InUseText(e.holder()) + "; nothing written");
  } catch (const DosError& e) {
    throw ToolFailure(kExitUnreadable, where + e.what());
  }
  if (!catalogue_->opening().prepared)
    throw ToolFailure(kExitUnreadable, where + "RFILE.DAT holds no records (korvane init makes a catalogue)");
  // Settings or pointers that miss disks the records hold are never saved over.
  if (files().readOnly())
    throw ToolFailure(kExitUnreadable, where + "it can be opened for reading only: " + files().readOnlyReason());
}

std::string FieldTextArgument(std::string_view utf8, std::size_t limit, const std::string& verb,
                              const std::string& what) {
  for (char ch : utf8) {
    if (static_cast<unsigned char>(ch) < 32 || ch == 127)
      throw ToolFailure(kExitUsage, verb + ": the " + what + " is one line of printable characters");
  }
  std::optional<std::string> cp437 = Cp437FromUtf8(utf8);
  if (!cp437) throw ToolFailure(kExitUsage, verb + ": the " + what + " holds a character the catalogue cannot hold (CP437)");
  if (cp437->size() > limit) {
    throw ToolFailure(kExitUsage, verb + ": the " + what + " is " + std::to_string(cp437->size()) +
                                      " characters long; it holds at most " + std::to_string(limit) +
                                      ". Nothing written");
  }
  return *cp437;
}

int DiskNumberArgument(int number, const std::string& verb) {
  if (!DiskNumberInRange(number)) throw ToolFailure(kExitUsage, verb + ": a disk number is 1 to 999, not " + std::to_string(number));
  return number;
}

}  // namespace korv::cli
