// The output file: through a temporary file and a rename, or straight into
// a FIFO or a device.
#include "cli/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "cli/tool.h"
#include "index/catalogue_file_list.h"

namespace korv::cli {

namespace {

// Messages carry the path the caller passes in, so a failed step on a temporary file is reported
// under the output's own name.
[[noreturn]] void Fail(const std::string& path, const std::error_code& error) {
  throw ToolFailure(kExitNothingOrProblem, "cannot write " + path + ": " + error.message());
}

[[noreturn]] void Fail(const std::string& path, int err) { Fail(path, std::error_code(err, std::generic_category())); }

// A new file beside `path`, made exclusively so that nothing already there
// is followed or truncated. The mode is 0666 less the umask, as for a file
// the shell makes with `>`.
std::unique_ptr<HostOutput> OpenTemporary(HostFiles& files, const std::string& path, std::string& temporary) {
  // The temporary file shares the target's directory, because a rename cannot cross file systems.
  // For "out/a.csv" and process 812 the first try is "out/.a.csv.korvane-812-0".
  std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + target.filename().string() + ".korvane-" + std::to_string(getpid()) + "-" +
                       std::to_string(attempt);
    temporary = (dir.empty() ? std::filesystem::path(name) : dir / name).string();
    try {
      // A null result moves on to the next number, while an exception ends the search at once.
      // `temporary` holds the name that was made when this returns.
      if (std::unique_ptr<HostOutput> output = files.MakeNew(temporary)) return output;
    } catch (const std::system_error& e) {
      Fail(path, e.code());
    }
  }
  Fail(path, EEXIST);
}

// The bytes in a temporary file beside `path`, flushed; its name, or a
// ToolFailure naming `path`.
std::string WriteTemporary(HostFiles& files, const std::string& path, std::string_view bytes) {
  std::string temporary;
  std::unique_ptr<HostOutput> output = OpenTemporary(files, path, temporary);
  try {
    output->Write(bytes);
    // The flush comes before any caller renames the file, so the final name is not given to bytes
    // that are still unwritten.
    output->Sync();
    output->Close();
  } catch (const std::system_error& e) {
    // The output is let go before its file is removed, and the error reported is that of the
    // failed write.
    output.reset();
    files.Remove(temporary);
    Fail(path, e.code());
  }
  return temporary;
}

// Gives the temporary file its name unless the name is taken: 0, EEXIST or
// the error.
int NameWithoutReplacing(HostFiles& files, const std::string& temporary, const std::string& path) {
  try {
    return files.RenameWithoutReplacing(temporary, path) ? 0 : EEXIST;
  } catch (const std::system_error& e) {
    return e.code().value();
  }
}

}  // namespace

// Works in two phases: all contents are first written to temporary files, then the whole set is
// named with one stem. A taken name therefore costs only renames, and the files of a set share the
// same "_2" or "_3".
std::vector<std::string> WriteNewOutputFiles(HostFiles& files, const std::string& dir, const std::string& stem,
                                             const std::string& extension, const std::vector<std::string>& contents) {
  // With three contents and the stem "s", the second file is "s-2.pdf", or "s_2-2.pdf" on the
  // second attempt. A single file gets no page number.
  auto nameOf = [&](const std::string& s, std::size_t k) {
    std::string name = contents.size() == 1 ? s : s + "-" + std::to_string(k + 1);
    return (std::filesystem::path(dir) / (name + "." + extension)).string();
  };
  std::vector<std::string> temporaries;
  for (std::size_t k = 0; k < contents.size(); ++k) {
    try {
      temporaries.push_back(WriteTemporary(files, nameOf(stem, k), contents[k]));
    } catch (...) {
      // Only the earlier files need removing here, since WriteTemporary cleans up after its own
      // failure.
      for (const std::string& t : temporaries) files.Remove(t);
      throw;
    }
  }
  for (int attempt = 1; attempt < 1000; ++attempt) {
    std::string s = attempt == 1 ? stem : stem + "_" + std::to_string(attempt);
    std::vector<std::string> named;
    int err = 0;
    // Stops at the first error, so `named` holds exactly the files before the one that failed.
    for (std::size_t k = 0; k < contents.size() && err == 0; ++k) {
      err = NameWithoutReplacing(files, temporaries[k], nameOf(s, k));
      if (err == 0) named.push_back(nameOf(s, k));
    }
    if (err == 0) return named;
    // Taken or failed: the set goes back to its temporary names.
    for (std::size_t k = 0; k < named.size(); ++k) {
      try {
        files.Rename(named[k], temporaries[k]);
      } catch (const std::system_error&) {
      }
    }
    if (err != EEXIST) {
      for (const std::string& t : temporaries) files.Remove(t);
      // The size of `named` is the index of the file that could not be named, so the message gives
      // that file's path.
      Fail(nameOf(s, named.size()), err);
    }
  }
  for (const std::string& t : temporaries) files.Remove(t);
  Fail(nameOf(stem, 0), EEXIST);
}

void RefuseCatalogueFile(HostFiles& files, const std::string& path) {
  // An empty result means that the path reaches none of the catalogue's files; otherwise it is the
  // name of the one reached.
  std::string kept = files.KeptOffFile(path, ".", CatalogueFileNames());
  if (kept.empty()) return;
  throw ToolFailure(kExitUsage, "refused to write " + path + ": it is the catalogue's file " + kept +
                                    ", never written over (nothing was written)");
}

void WriteOutputFile(HostFiles& files, const std::string& path, std::string_view bytes, std::ostream* notices) {
  // If Write or Commit throws, unwinding destroys `file`, which removes the temporary file.
  OutputFile file(files, path, notices);
  file.Write(bytes);
  file.Commit();
}

OutputFile::OutputFile(HostFiles& files, const std::string& path, std::ostream* notices)
    : files_(files), path_(path), target_(path) {
  // The checks run before anything is opened. A throw from this constructor skips the destructor,
  // so the temporary file is made as the very last step.
  if (path.empty()) Fail(path, ENOENT);
  RefuseCatalogueFile(files_, path);
  HostFiles::OutputPlace place;
  try {
    place = files_.PlaceOfOutput(path);
  } catch (const std::system_error& e) {
    Fail(path, e.code());
  }
  if (place.kind == HostFiles::OutputPlace::kDirectory) Fail(path, EISDIR);
  if (place.kind == HostFiles::OutputPlace::kStream) {
    // A FIFO, a device, a terminal: the bytes go into it, as with `>`.
    try {
      output_ = files_.OpenStream(path);
    } catch (const std::system_error& e) {
      Fail(path, e.code());
    }
    stream_ = true;
    // Asked again with the opened output itself, because the name may have come to stand for
    // something else since the first check.
    if (files_.KeptOffFile(path, ".", CatalogueFileNames(), output_.get()).empty()) return;
    output_.reset();
    // This names the catalogue file if the path still reaches one; if it no longer does, the
    // general error after it is raised instead.
    RefuseCatalogueFile(files_, path);
    Fail(path, EPERM);
  }
  // Renaming onto the link's target rather than `path` keeps the link a link. Error messages go on
  // using `path_`.
  target_ = place.target;
  if (place.link && notices) {
    *notices << "korvane: " << path << " is a symbolic link: writing the file it points to, " << target_ << "\n";
  }
  output_ = OpenTemporary(files_, target_, temporary_);
}
OutputFile::~OutputFile() {
  output_.reset();
  // `temporary_` is empty for a stream and after a successful Commit, so only an unfinished file
  // is removed.
  if (!temporary_.empty()) files_.Remove(temporary_);
}

void OutputFile::Write(std::string_view bytes) {
  if (!output_) Fail(path_, EBADF);
  try {
    output_->Write(bytes);
  } catch (const std::system_error& e) {
    // Dropping the output makes a later Write or Commit fail with EBADF, so a file with a missing
    // part is never renamed into place.
    output_.reset();
    Fail(path_, e.code());
  }
}

void OutputFile::Commit() {
  if (!output_) Fail(path_, EBADF);
  try {
    output_->Sync();
    output_->Close();
  } catch (const std::system_error& e) {
    output_.reset();
    Fail(path_, e.code());
  }
  output_.reset();
  // A stream was written in place and has no temporary file to rename.
  if (stream_) return;
  try {
    files_.Rename(temporary_, target_);
  } catch (const std::system_error& e) {
    Fail(path_, e.code());
  }
  // Cleared only after the rename succeeds; if it fails, the name is kept and the destructor
  // removes the file.
  temporary_.clear();
}

}  // namespace korv::cli
