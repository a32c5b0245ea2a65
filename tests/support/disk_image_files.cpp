// dsktrans and libarchive fixtures.
#include "tests/support/disk_image_files.h"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/host/process.h"

namespace korv::test {

// Builds test images and archives by handing the work to a separate program or library and turning
// each failure into an exception. MakeArchivalImage works from file to file and runs a child
// process with a 60 second limit, while MakeArchive builds its result wholly in memory.
// ReadHostFile brings a file on disk back as bytes, so that both kinds of result can be handled as
// strings. The functions share no state and can be called in any order.
void MakeArchivalImage(const std::string& raw, ArchivalFormat format, const std::string& out) {
  const char* type = format == ArchivalFormat::kImageDisk  ? "imd"
                     : format == ArchivalFormat::kTeleDisk ? "tele"
                                                           : "copyqm";
  ProcessResult run = RunProcess({"dsktrans", "-itype", "raw", "-otype", type, raw, out}, {"LC_ALL=C"}, {},
                                 std::chrono::seconds(60));
  if (!run.started) throw std::runtime_error("cannot run dsktrans (is libdsk-utils installed?)");
  if (run.timedOut || run.exitStatus != 0) throw std::runtime_error("dsktrans failed for " + out + ": " + run.err);
}

std::string MakeArchive(ArchiveKind kind, const std::vector<std::pair<std::string, std::string>>& members) {
  archive* a = archive_write_new();
  bool bare = kind == ArchiveKind::kGzip || kind == ArchiveKind::kXz || kind == ArchiveKind::kBzip2;
  int rc = ARCHIVE_OK;
  switch (kind) {
    case ArchiveKind::kZip: rc = archive_write_set_format_zip(a); break;
    case ArchiveKind::kSevenZip: rc = archive_write_set_format_7zip(a); break;
    // The results are ORed: ARCHIVE_OK is 0, so rc stays ARCHIVE_OK only when both the raw format
    // and the filter are accepted.
    case ArchiveKind::kGzip: rc = archive_write_set_format_raw(a) | archive_write_add_filter_gzip(a); break;
    case ArchiveKind::kXz: rc = archive_write_set_format_raw(a) | archive_write_add_filter_xz(a); break;
    case ArchiveKind::kBzip2: rc = archive_write_set_format_raw(a) | archive_write_add_filter_bzip2(a); break;
  }
  if (bare && members.size() != 1) throw std::runtime_error("a compressed stream holds one member");
  // The archive goes into a fixed buffer of 64 MiB, and libarchive keeps the number of bytes
  // filled in used; an archive that outgrows the buffer ends in a write error.
  std::string out(64 << 20, '\0');
  std::size_t used = 0;
  if (rc == ARCHIVE_OK) rc = archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& [name, bytes] : members) {
    if (rc != ARCHIVE_OK) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    rc = archive_write_header(a, entry);
    if (rc == ARCHIVE_OK && archive_write_data(a, bytes.data(), bytes.size()) < 0) rc = ARCHIVE_FATAL;
    archive_entry_free(entry);
  }
  // The message belongs to the archive object, so it is copied before archive_write_free.
  std::string problem = archive_error_string(a) ? archive_error_string(a) : "";
  // Closing writes what is still held back, such as a zip's central directory, so used is final
  // only after it.
  if (archive_write_close(a) != ARCHIVE_OK && rc == ARCHIVE_OK) rc = ARCHIVE_FATAL;
  archive_write_free(a);
  if (rc != ARCHIVE_OK) throw std::runtime_error("cannot make the archive: " + problem);
  out.resize(used);
  return out;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace korv::test
