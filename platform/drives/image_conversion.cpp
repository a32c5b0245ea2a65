// dsktrans from an argument vector: the input type named (never guessed by
// libdsk, whose names may also mean serial lines and programs), the output
// raw in the logical sector order mtools reads, libdsk's own temporary
// files in the private directory.
#include "platform/drives/image_conversion.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/host/dos_error.h"
#include "platform/host/process.h"

namespace korv {

namespace {

// dsktrans reports its progress with carriage returns; its last message
// line says why it failed.
std::string LastMessage(const std::string& err) {
  std::string text;
  std::size_t end = err.size();
  while (end > 0) {
    std::size_t start = err.find_last_of("\r\n", end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = err.substr(start, end - start);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    // libdsk finds no format it knows in the image; the system error it
    // adds is left over from its probing, not about the file.
    if (line.compare(0, 16, "Identifying disc") == 0)
      return "no floppy format can be made out in it (" + line.substr(0, line.find(':')) + ")";
    if (!line.empty() && line.compare(0, 4, "Cyl ") != 0) return line;
    if (start == 0) break;
    end = start - 1;
  }
  return "the image could not be converted";
}

}  // namespace

void ConvertToRawImage(const std::string& sourcePath, ImageFormat format, const std::string& rawPath,
                       const std::string& privateDirectory, const ConversionSettings& settings,
                       const std::string& what) {
  const char* type = LibdskType(format);
  if (!type) throw DosError(kMediaError, what + " (not an archival floppy image)");
  std::vector<std::string> argv = {settings.program, "-itype", type, "-otype", "raw", sourcePath, rawPath};
  std::vector<std::string> env = {"TMPDIR=" + privateDirectory, "HOME=" + privateDirectory, "LC_ALL=C"};
  // dsktrans writes a progress line per sector (thousands for one image) to
  // its standard output, and why it failed to its standard error: only the
  // latter is read.
  ProcessResult run = RunProcess(argv, env, {}, settings.limit, settings.maxRawBytes, OutputKept::Dropped);
  if (!run.started) throw DosError(kDeviceIoError, what + " (" + settings.program + " could not be run)");
  if (run.timedOut) throw DosError(kMediaError, what + " (the conversion did not end)");
  if (run.exitStatus > 128) {
    throw DosError(kMediaError, what + " (damaged " + ImageFormatName(format) + ": the conversion ended on signal " +
                                    std::to_string(run.exitStatus - 128) + ")");
  }
  if (run.exitStatus != 0) {
    throw DosError(kMediaError, what + " (damaged " + ImageFormatName(format) + ": " + LastMessage(run.err) + ")");
  }
  struct stat st {};
  if (lstat(rawPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size % 128 != 0) {
    throw DosError(kMediaError, what + " (the " + ImageFormatName(format) + " holds no sectors)");
  }
}

}  // namespace korv
