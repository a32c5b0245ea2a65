// One pass of comment mode from the command line.
#include "cli/comment_edit.h"

#include "cli/catalogue_writer.h"
#include "store/text_rules.h"
#include "index/disk_block.h"

namespace korv::cli {

void RunCommentPass(Tool& tool, const std::string& verb, int number,
                    const std::function<void(const HeldDisk&, CommentPass&)>& edit) {
  // The writer is made before the disk is loaded and closed last, so the block is read, edited and
  // written back through the same files.
  CatalogueWriter writer(tool, verb);
  std::optional<HeldDisk> held = LoadHeldDisk(writer.files(), number);
  if (!held) throw ToolFailure(kExitNothingOrProblem, verb + ": disk " + std::to_string(number) + " is not in the catalogue; nothing written");
  CommentPass pass;
  edit(*held, pass);
  ApplyCommentPass(*held, pass);
  WriteBackHeld(writer.files(), held->block, held->range);
  writer.Close();
}

int EntryOfFile(const HeldDisk& disk, const std::string& nameCp437) {
  const std::string wanted = UpperCase(nameCp437);
  // `length` is itself an entry, hence `<=`; a block of 3 records or fewer skips the loop and
  // gives 0.
  for (int k = kFirstFileEntry; k <= disk.length; ++k) {
    const std::string& entry = disk.block[k];
    if (!NamesAFile(entry)) continue;
    const std::string name = Trim(EntryField(entry, kNameField));
    const std::string extension = Trim(EntryField(entry, kExtensionField));
    // The dot is added only before an extension: READ and ME compare as READ.ME, READ alone as
    // READ, so a typed "READ." does not find it.
    const std::string full = extension.empty() ? name : name + "." + extension;
    if (UpperCase(full) == wanted) return k;
  }
  return 0;
}

}  // namespace korv::cli
