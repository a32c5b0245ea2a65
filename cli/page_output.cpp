// Rendering a printer stream to pages and delivering them.
#include "cli/page_output.h"

#include <unistd.h>

#include <ctime>
#include <iostream>

#include "cli/output_file.h"
#include "render/label_sheet.h"
#include "render/page_drawing.h"
#include "render/stream_interpreter.h"
#include "render/typeface.h"

namespace korv::cli {

namespace {

// The name of a job's file in --out-dir: the local date and time.
std::string JobStem() {
  // Two jobs in the same second get the same stem; WriteNewOutputFiles then tells them apart with
  // "_2", "_3" and so on.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stem[32];
  std::strftime(stem, sizeof stem, "%Y-%m-%d_%H-%M-%S", &local);
  return stem;
}

// Page files of -o FILE: FILE itself for one, FILE-1.png, FILE-2.png...
// for several.
std::string PagePath(const std::string& path, std::size_t k, std::size_t count) {
  if (count == 1) return path;
  std::string::size_type dot = path.rfind('.');
  std::string::size_type slash = path.rfind('/');
  // A dot before the last slash belongs to a directory, not to an extension. "out/a.png" gives
  // "out/a-1.png", but "v1.2/pages" has its dot at 2 and its slash at 4, so the number goes at the
  // end: "v1.2/pages-1".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(k + 1) + path.substr(dot);
}

// Chooses one destination, the directory first, then the named file, then the standard output. An
// output of "-" counts as the standard output.
void Deliver(const PageOptions& o, Tool& tool, const std::vector<std::string>& files, const std::string& verb) {
  const std::string extension = o.format;
  if (!o.outDir.empty()) {
    WriteNewOutputFiles(tool.host.files, o.outDir, JobStem(), extension, files);
    return;
  }
  if (!o.output.empty() && o.output != "-") {
    // No page is written when one of them would land on a catalogue file.
    for (std::size_t k = 0; k < files.size(); ++k) RefuseCatalogueFile(tool.host.files, PagePath(o.output, k, files.size()));
    // Each page is whole or absent by itself, not the set: an error on the third page leaves the
    // first two written.
    for (std::size_t k = 0; k < files.size(); ++k)
      WriteOutputFile(tool.host.files, PagePath(o.output, k, files.size()), files[k], &tool.err);
    return;
  }
  if (files.size() > 1)
    throw ToolFailure(kExitUsage, verb + ": " + std::to_string(files.size()) +
                                      " PNG pages cannot go to the standard output; give -o FILE or --out-dir DIR");
  tool.Emit(files.front());
}

}  // namespace

void AddPageOptions(CommandLine& command, PageOptions& o) {
  // Kept in a variable so that --out-dir can be declared as excluding it.
  CommandOption output =
      command.AddOption("-o,--output", o.output, "write to FILE (whole or not at all) instead of the standard output; "
                                                 "PNG pages as FILE-1, FILE-2...")
          .TypeName("FILE");
  command.AddOption("--out-dir", o.outDir, "a new file in DIR named by the date and time, never replacing one")
      .TypeName("DIR")
      .Excludes(output);
  // RenderStream dereferences the parsed format and paper without a check, so the names listed
  // here and for --paper must be ones that the render parsers accept.
  command.AddOption("--format", o.format, "pdf (default) or png (one image a page)").OneOf({"pdf", "png"});
  command.AddOption("--paper", o.paper, "fanfold (8.5 x 11 inches, default), letter or a4")
      .OneOf({"fanfold", "letter", "a4"});
  command.AddFlag("--labels", o.labels, "disk labels: each in its own outlined area, several a sheet");
  command.AddOption("--max-pages", o.maxPages, "lay out at most N pages (default 1000); a longer stream is refused")
      .TypeName("N")
      .Positive();
}

// Meant to be called before the stream is read and rendered, so that a bad destination is refused
// before that work.
void RefusePagesToTerminal(const PageOptions& o, Tool& tool, const std::string& verb) {
  // The terminal test applies only when the tool's output is std::cout itself; with another
  // stream, the state of the process's standard output does not matter.
  if (o.outDir.empty() && (o.output.empty() || o.output == "-") && &tool.out == &std::cout && isatty(STDOUT_FILENO))
    throw ToolFailure(kExitUsage, verb + ": the pages would go to the terminal; give -o FILE or --out-dir DIR, or a pipe (| lp)");
  // Checks the name as given; Deliver checks again because several pages get numbered names that
  // differ from it.
  if (!o.output.empty() && o.output != "-") RefuseCatalogueFile(tool.host.files, o.output);
}

int RenderStream(const std::string& stream, const std::string& streamName, render::PrinterModel model,
                 const PageOptions& o, Tool& tool, const std::string& verb) {
  render::Paper paper = *render::ParsePaper(o.paper);
  render::PageFormat format = *render::ParsePageFormat(o.format);

  render::PrintLimits limits;
  limits.pages = o.maxPages;
  // This one pass serves all the checks below, and they run before any page is drawn or delivered.
  // The binary test comes first, so such input is reported as binary even when it also exceeds a
  // limit.
  render::Printout whole = render::InterpretStream(stream, model, limits);
  if (render::LooksBinary(whole))
    throw ToolFailure(kExitNothingOrProblem, verb + ": " + streamName + " is not a printer stream (a binary file?): nothing printed");
  if (whole.overLimit) {
    throw ToolFailure(kExitNothingOrProblem,
                      verb + ": " + streamName + " makes more than " + std::to_string(limits.pages) + " pages (or " +
                          std::to_string(limits.characters()) +
                          " characters): nothing printed; --max-pages N raises the limit");
  }
  if (whole.pages == 0) throw ToolFailure(kExitNothingOrProblem, verb + ": " + streamName + " prints nothing: no page made");

  std::vector<std::string> files;
  try {
    // Labels are cut from the raw stream again, not from `whole`, which in that case serves only
    // for the checks.
    files = o.labels ? render::RenderLabelSheets(render::CutLabels(stream, model), paper, format)
                     : render::RenderPages(whole, paper, format);
  } catch (const render::RenderError& e) {
    throw ToolFailure(kExitNothingOrProblem, verb + ": " + e.what());
  }
  Deliver(o, tool, files, verb);
  // The pages are already delivered at this point. The warning and the status tell the caller that
  // the output is incomplete, without withholding what could be laid out.
  if (whole.cutInSequence) {
    tool.err << "korvane: " << verb << ": " << streamName << " ends inside an escape sequence; the pages stop before it\n";
    return kExitNothingOrProblem;
  }
  return kExitOk;
}

}  // namespace korv::cli
