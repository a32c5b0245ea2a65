// korvane describe N NAME.EXT [TEXT]: a file's description (17 characters)
// as comment mode stores one typed over the file's field, the fields before
// it kept; without TEXT it prints the description. --from DESCRIPT.ION
// takes the descriptions of a whole disk from a file in that form
// ("NAME.EXT text" lines), one pass of comment mode typing each.
#include <map>

#include "cli/catalogue_writer.h"
#include "cli/command.h"
#include "cli/comment_edit.h"
#include "cli/floppy_descriptions.h"
#include "cli/shown_text.h"
#include "store/catalogue_layout.h"
#include "store/text_rules.h"

namespace korv::cli {

namespace {

// Describes files of one disk, either by printing a stored description or by writing new ones.
// RunDescribe settles which of three paths the arguments ask for: PrintDescription only reads the
// catalogue, while a single TEXT and a --from file both go through RunCommentPass. That pass calls
// back with the held disk, and the callback finds the entry by name and puts the text in
// pass.descriptions under that entry. Refusals are thrown from inside the callback, so a failed
// lookup or an overlong text ends the pass by exception.
struct DescribeOptions {
  int number = 0;
  std::string file;
  std::optional<std::string> text;
  std::string from;
  bool cut = false;
};

// Entry numbers run three ahead of the file numbers shown to the user, so entry 4 is reported as
// file 1.
std::string Described(int entry, const HeldDisk& held, const std::string& name) {
  return name + " (file " + std::to_string(entry - 3) + " of the disk's " + std::to_string(held.fileCount) + ")";
}

// Refuses a file comment mode cannot reach: past its 112th file.
void CheckReachable(const HeldDisk& held, int entry, const std::string& name) {
  // Only the upper end is tested here. Callers deal with entry 0, which means the name was not
  // found, before they call this.
  if (entry <= LastDescribedEntry(held)) return;
  throw ToolFailure(kExitNothingOrProblem, "describe: " + Described(entry, held, name) +
                                               " lies past the " + std::to_string(kLastEditableEntry - 3) +
                                               " files whose descriptions comment mode edits; nothing written");
}

int PrintDescription(const DescribeOptions& o, Tool& tool, int number) {
  std::optional<Disk> disk = DiskOf(tool.ReadCatalogue(), number);
  if (!disk) throw ToolFailure(kExitNothingOrProblem, "describe: disk " + std::to_string(number) + " is not in the catalogue");
  // The dereference relies on RunDescribe having checked that the name converts to CP437. Both
  // names are uppercased, so readme.txt finds README.TXT, and the first match in disk order is the
  // one printed.
  const std::string wanted = UpperCase(*Cp437FromUtf8(o.file));
  for (const DiskFileEntry& file : disk->files) {
    if (UpperCase(FileNameCp437(file)) != wanted) continue;
    std::string out;
    AppendLine(out, MeantCp437(file.description));
    tool.Emit(out);
    return kExitOk;
  }
  throw ToolFailure(kExitNothingOrProblem, "describe: disk " + std::to_string(number) + " has no file " + o.file);
}

int DescribeFromFile(const DescribeOptions& o, Tool& tool, int number) {
  // Keyed by name, so each name has one description, and names are visited, and later reported, in
  // key order rather than in the order of the file.
  std::map<std::string, std::string> lines;
  try {
    lines = ReadDescriptionFile(tool.host.files.ReadWhole(o.from));
  } catch (const std::system_error& e) {
    throw ToolFailure(kExitNothingOrProblem, "describe: cannot read " + o.from + ": " + e.code().message());
  }
  int described = 0;
  std::vector<std::string> notOnDisk;
  // The callback works on the outer counters by reference. They are read only after the pass has
  // returned, so a refusal thrown inside leaves no report behind.
  RunCommentPass(tool, "describe", number, [&](const HeldDisk& held, CommentPass& pass) {
    for (const auto& [name, text] : lines) {
      const int entry = EntryOfFile(held, name);
      // A name the disk lacks does not stop the pass, unlike in the single form, where it is an
      // error. It is kept for the report.
      if (entry == 0) {
        notOnDisk.push_back(name);
        continue;
      }
      CheckReachable(held, entry, name);
      std::string description = text;
      // Each control character, such as a tab, becomes one blank, so the length tested below is
      // unchanged. The cast matters where char is signed: CP437 letters from 128 up would
      // otherwise be negative and be blanked too.
      for (char& ch : description)
        if (static_cast<unsigned char>(ch) < 32) ch = ' ';
      // With a limit of 17, a text of 20 characters loses its last 3 under --cut and is refused
      // without it, even when earlier names have already been placed in the pass.
      if (description.size() > kDescriptionLength) {
        if (!o.cut) {
          throw ToolFailure(kExitUsage, "describe: " + o.from + ": the description of " + name + " is " +
                                            std::to_string(description.size()) + " characters long; one holds at most " +
                                            std::to_string(kDescriptionLength) + " (--cut cuts them). Nothing written");
        }
        description.resize(kDescriptionLength);
      }
      pass.descriptions[entry] = description;
      ++described;
    }
  });
  std::string out = "described " + std::to_string(described) + (described == 1 ? " file" : " files") + " of disk " +
                    std::to_string(number) + "\n";
  for (const std::string& name : notOnDisk) {
    out += "not on disk " + std::to_string(number) + ": ";
    AppendShown(out, name);
    out += "\n";
  }
  tool.Emit(out);
  // The status is 0 even when some names, or all of them, were not on the disk; only the text
  // tells of those.
  return kExitOk;
}

int RunDescribe(const DescribeOptions& o, Tool& tool) {
  const int number = DiskNumberArgument(o.number, "describe");
  if (!o.from.empty()) {
    // The text is tested for being given at all, so an empty "" beside --from is refused as well.
    if (!o.file.empty() || o.text) throw ToolFailure(kExitUsage, "describe: --from takes the disk number alone");
    return DescribeFromFile(o, tool, number);
  }
  if (o.file.empty()) throw ToolFailure(kExitUsage, "describe: name the file (NAME.EXT), or give --from DESCRIPT.ION");
  // This check comes before both uses of the converted name, here and in PrintDescription, which
  // dereference the result without testing it.
  if (!Cp437FromUtf8(o.file)) throw ToolFailure(kExitUsage, "describe: no file of a catalogue is named " + o.file);
  // A missing text means print, while an empty one goes on and clears the description, which is
  // why the option is an optional and not a plain string.
  if (!o.text) return PrintDescription(o, tool, number);
  const std::string description = FieldTextArgument(*o.text, kDescriptionLength, "describe", "description");
  const std::string name = *Cp437FromUtf8(o.file);
  RunCommentPass(tool, "describe", number, [&](const HeldDisk& held, CommentPass& pass) {
    const int entry = EntryOfFile(held, name);
    if (entry == 0) {
      throw ToolFailure(kExitNothingOrProblem,
                        "describe: disk " + std::to_string(number) + " has no file " + o.file + "; nothing written");
    }
    CheckReachable(held, entry, o.file);
    pass.descriptions[entry] = description;
  });
  return kExitOk;
}

}  // namespace

Command AddDescribeCommand(CommandLine& korvane) {
  // The arguments are filled in after this function has returned. The lambda holds its own copy of
  // the shared pointer, which keeps the struct alive until the command runs.
  auto options = std::make_shared<DescribeOptions>();
  CommandLine describe = korvane.AddCommand(
      "describe", "a file's description (17 characters) as comment mode stores it, or printed without TEXT");
  // Only the number is required by the parser, since --from goes without a file name; RunDescribe
  // checks the other combinations.
  describe.AddOption("number", options->number, "the disk number").Required();
  describe.AddOption("file", options->file, "the file, NAME.EXT");
  describe.AddOption("text", options->text, "the description (\"\" clears it)");
  describe.AddOption("--from", options->from, "descriptions for the disk's files from a file of \"NAME.EXT text\" lines")
      .TypeName("DESCRIPT.ION");
  describe.AddFlag("--cut", options->cut, "with --from: cut descriptions longer than 17 characters instead of refusing");
  return {describe, [options](Tool& tool) { return RunDescribe(*options, tool); }};
}

}  // namespace korv::cli
