// The host's own files named by path, as the tool meets them: the output
// files it writes whole, the printer streams and image files it reads.
// The tool reaches them only through this interface (and the catalogue's
// files only through a FileSystem), so a test can fail any step of it as
// the programs' tests fail the steps of a FileSystem. A failing step raises
// std::system_error with the errno of the call that failed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

// A new file being written.
class HostOutput {
 public:
  virtual ~HostOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Makes what was written durable (fsync).
  virtual void Sync() = 0;
  // Releases the file; dropped without it, the file is closed quietly.
  virtual void Close() = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // A new file at `path`, made exclusively (nothing already there is
  // followed or truncated) with mode 0666 less the umask, as the shell
  // makes one with `>`; nullptr when the name is taken.
  virtual std::unique_ptr<HostOutput> MakeNew(const std::string& path) = 0;
  // rename(2): `to` replaced when it is there.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Gives the file `from` the name `to` unless that name is taken (false);
  // where the host cannot refuse to replace in a rename, a hard link.
  virtual bool RenameWithoutReplacing(const std::string& from, const std::string& to) = 0;
  // Removes `path` if it can; never fails (for a temporary file given up).
  virtual void Remove(const std::string& path) = 0;
  // The whole of a file, or of the standard input when `path` is empty.
  virtual std::string ReadWhole(const std::string& path) = 0;
  // Reads a regular file whole, false when `path` is not one or cannot be
  // read (a part may have been handed on then): the bytes are handed to `part` in pieces as they are
  // read, so a large image is never held whole.
  virtual bool ReadRegularFileInParts(const std::string& path,
                                      const std::function<void(std::string_view)>& part) = 0;

  // What writing to `path` would reach, its symbolic links followed. A
  // host of plain files alone (a test double) need not say more than the
  // defaults: every path a plain file or a new name, nothing kept off.
  struct OutputPlace {
    enum Kind { kPlain, kDirectory, kStream } kind = kPlain;  // kPlain: a regular file or a new name;
                                                               // kStream: a FIFO, a device, a terminal
    bool link = false;   // `path` itself is a symbolic link
    std::string target;  // the name a plain file is replaced or made under (a link's target)
  };
  virtual OutputPlace PlaceOfOutput(const std::string& path) { return {OutputPlace::kPlain, false, path}; }
  // An existing FIFO, device or terminal opened to be written into, as the
  // shell's `>` does (a FIFO's opening waits for its reader).
  virtual std::unique_ptr<HostOutput> OpenStream(const std::string& path);
  // Which of `names` (files of directory `dir`) writing to `path` would
  // reach, or "" (kept_off_files.h); `output` is the stream already opened
  // from `path`, compared too.
  virtual std::string KeptOffFile(const std::string& /*path*/, const std::string& /*dir*/,
                                  const std::vector<std::string>& /*names*/, HostOutput* /*output*/ = nullptr) {
    return {};
  }
};

// What is at a host path, links followed: nothing (or nothing stat(2) can
// reach), a regular file, or something else (a directory, a device...).
enum class HostPathKind { Missing, RegularFile, Other };
HostPathKind KindOfHostPath(const std::string& path);

// The host itself.
class RealHostFiles : public HostFiles {
 public:
  std::unique_ptr<HostOutput> MakeNew(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  bool RenameWithoutReplacing(const std::string& from, const std::string& to) override;
  void Remove(const std::string& path) override;
  std::string ReadWhole(const std::string& path) override;
  bool ReadRegularFileInParts(const std::string& path, const std::function<void(std::string_view)>& part) override;
  OutputPlace PlaceOfOutput(const std::string& path) override;
  std::unique_ptr<HostOutput> OpenStream(const std::string& path) override;
  std::string KeptOffFile(const std::string& path, const std::string& dir, const std::vector<std::string>& names,
                          HostOutput* output = nullptr) override;
};

}  // namespace korv
