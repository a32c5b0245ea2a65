// korvane comment N [TEXT | -]: the disk's comment as comment mode stores it
// when TEXT is typed over the comment field (64 characters, every blank as
// character 255, an empty comment as 64 characters 176), with the volume
// and the descriptions kept; `-` reads the text from the standard input.
// Without TEXT it prints the comment.
#include "cli/catalogue_writer.h"
#include "cli/command.h"
#include "cli/comment_edit.h"
#include "cli/shown_text.h"

namespace korv::cli {

namespace {

struct CommentOptions {
  int number = 0;
  std::optional<std::string> text;
};

// The standard input's text: one line, its line end dropped.
std::string StandardInputLine(Tool& tool) {
  std::string text = tool.host.files.ReadWhole("");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

int RunComment(const CommentOptions& o, Tool& tool) {
  const int number = DiskNumberArgument(o.number, "comment");
  if (!o.text) {
    std::optional<Disk> disk = DiskOf(tool.ReadCatalogue(), number);
    if (!disk) throw ToolFailure(kExitNothingOrProblem, "comment: disk " + std::to_string(number) + " is not in the catalogue");
    std::string out;
    AppendLine(out, MeantCp437(disk->comment));
    tool.Emit(out);
    return kExitOk;
  }
  const std::string typed = *o.text == "-" ? StandardInputLine(tool) : *o.text;
  const std::string comment = FieldTextArgument(typed, kCommentLength, "comment", "comment");
  RunCommentPass(tool, "comment", number, [&](const HeldDisk& held, CommentPass& pass) {
    // A block that is a header alone has no comment records to hold it.
    if (held.length < 3) {
      throw ToolFailure(kExitNothingOrProblem, "comment: disk " + std::to_string(number) +
                                                   " has no comment records (its block is " +
                                                   std::to_string(held.length) + " record long); nothing written");
    }
    pass.comment = comment;
  });
  return kExitOk;
}

}  // namespace

Command AddCommentCommand(CommandLine& korvane) {
  auto options = std::make_shared<CommentOptions>();
  CommandLine comment = korvane.AddCommand(
      "comment", "a disk's comment (64 characters) as comment mode stores it, or printed without TEXT");
  comment.AddOption("number", options->number, "the disk number").Required();
  comment.AddOption("text", options->text, "the comment (- reads it from the standard input; \"\" clears it)");
  return {comment, [options](Tool& tool) { return RunComment(*options, tool); }};
}

}  // namespace korv::cli
