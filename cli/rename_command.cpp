// korvane rename N VOLUME: the disk's volume name (20 characters) as comment
// mode stores one typed over the volume field: the header rebuilt from the
// disk number, the name blank-padded and the free bytes; the walk passes the
// comment field too (which commits the header), so the comment takes its
// edited form as there.
#include "cli/catalogue_writer.h"
#include "cli/command.h"
#include "cli/comment_edit.h"

namespace korv::cli {

namespace {

struct RenameOptions {
  int number = 0;
  std::string volume;
};

int RunRename(const RenameOptions& o, Tool& tool) {
  const int number = DiskNumberArgument(o.number, "rename");
  const std::string volume = FieldTextArgument(o.volume, kVolumeLength, "rename", "volume name");
  RunCommentPass(tool, "rename", number, [&](const HeldDisk&, CommentPass& pass) { pass.volume = volume; });
  return kExitOk;
}

}  // namespace

Command AddRenameCommand(CommandLine& korvane) {
  auto options = std::make_shared<RenameOptions>();
  CommandLine rename = korvane.AddCommand("rename", "a disk's volume name (20 characters), as comment mode stores it");
  rename.AddOption("number", options->number, "the disk number").Required();
  rename.AddOption("volume", options->volume, "the volume name (\"\" clears it)").Required();
  return {rename, [options](Tool& tool) { return RunRename(*options, tool); }};
}

}  // namespace korv::cli
