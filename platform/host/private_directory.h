// A private temporary directory of the process: made with mkdtemp (mode
// 0700, a plain name no tool can misread), removed with everything in it
// when the object goes, at exit(), and from the platform's signal handlers
// when the program dies on a signal. Local copies of floppy files and the
// raw images converted from other formats live in these directories.
#pragma once

#include <string>

namespace korv {

class PrivateDirectory {
 public:
  // Made under $TMPDIR, else /tmp. A $TMPDIR that is not a plain path
  // (characters other than letters, digits and "/._-+,") or that is
  // `avoid` (the catalogue's own directory) is passed over for /tmp.
  // DosError when no directory can be made.
  explicit PrivateDirectory(const std::string& avoid = {});
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Removes every file in the directory, keeping the directory.
  void Clear();

 private:
  std::string path_;
  int slot_ = -1;
  int owner_ = 0;  // the process that made it: a forked child leaves it be
};

// Whether `path` is absolute and of plain characters only (letters, digits
// and "/._-+,"): such a path reaches mtools as it is, where a name holding
// "|", "@@" or "$NAME" would be read for mtools' own syntax.
bool PlainPath(const std::string& path);

// Removes the private directories that processes now gone left in
// `parent` (a kill -9 runs no handler): those of this user named
// korv-PID-XXXXXX whose process no longer exists. Returns how many. The
// first private directory a process makes sweeps its parent so; the tool's
// add sweeps at its start.
int RemoveLeftPrivateDirectories(const std::string& parent);
// The parent directory private directories are made in ($TMPDIR or /tmp).
std::string PrivateDirectoryParent();

// Removes every private directory still registered, with async-signal-safe
// calls only: for the handlers of fatal and ending signals.
void RemovePrivateDirectoriesFromSignal();

// How many private directories the process holds now (for tests).
int PrivateDirectoryCount();

}  // namespace korv
