// Archives and compressed files through libarchive, from memory. A bare
// compressed stream (an image.gz) is libarchive's "raw" format: one member.
// libarchive (with libxml2 and ICU under it) is loaded on the first archive,
// so that a program that reads no image does not load it at every start.
#include "platform/drives/image_unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/host/dos_error.h"
#include "platform/drives/image_formats.h"

namespace korv {

namespace {

// The functions of libarchive this file calls, found in the library
// loaded on first use (KORV_LIBARCHIVE_SONAME, the one it was built with).
struct LibarchiveCalls {
  // decltype does not evaluate its operand, so these members take their exact types from the
  // libarchive headers without making the program link against the library.
  decltype(&archive_entry_filetype) entry_filetype;
  decltype(&archive_entry_is_encrypted) entry_is_encrypted;
  decltype(&archive_entry_pathname) entry_pathname;
  decltype(&archive_error_string) error_string;
  decltype(&archive_format) format;
  decltype(&archive_read_data) read_data;
  decltype(&archive_read_free) read_free;
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_next_header) read_next_header;
  decltype(&archive_read_open_memory) read_open_memory;
  decltype(&archive_read_support_filter_all) read_support_filter_all;
  decltype(&archive_read_support_format_all) read_support_format_all;
  decltype(&archive_read_support_format_raw) read_support_format_raw;
};

// The table is filled once, on the first call, also when several threads arrive together. If the
// filling throws, the static stays unset and the next call tries again. The library is never
// closed, so the pointers hold until the program ends.
const LibarchiveCalls& Libarchive() {
  static const LibarchiveCalls calls = [] {
    // RTLD_NOW resolves the library's functions at loading, so one that cannot be resolved fails
    // here and not in the middle of an archive; RTLD_LOCAL keeps its symbols from libraries loaded
    // later.
    void* handle = dlopen(KORV_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw DosError(kMediaError, std::string("the archive library cannot be loaded: ") + dlerror());
    LibarchiveCalls library{};
    auto Load = [handle](auto& call, const char* name) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
      // No null pointer gets into the finished table, so callers use its members unchecked. A
      // member added to LibarchiveCalls needs its own Load line below, or it stays null.
      if (!call) throw DosError(kMediaError, std::string("the archive library has no ") + name);
    };
    Load(library.entry_filetype, "archive_entry_filetype");
    Load(library.entry_is_encrypted, "archive_entry_is_encrypted");
    Load(library.entry_pathname, "archive_entry_pathname");
    Load(library.error_string, "archive_error_string");
    Load(library.format, "archive_format");
    Load(library.read_data, "archive_read_data");
    Load(library.read_free, "archive_read_free");
    Load(library.read_new, "archive_read_new");
    Load(library.read_next_header, "archive_read_next_header");
    Load(library.read_open_memory, "archive_read_open_memory");
    Load(library.read_support_filter_all, "archive_read_support_filter_all");
    Load(library.read_support_format_all, "archive_read_support_format_all");
    Load(library.read_support_format_raw, "archive_read_support_format_raw");
    return library;
  }();
  return calls;
}

struct ArchiveCloser {
  void operator()(archive* a) const { Libarchive().read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// With `bareStreams` a compressed stream that is no archive (image.gz) is
// read as an archive of one member.
ArchivePtr OpenInMemory(std::string_view bytes, bool bareStreams) {
  // Null stands for both a failed allocation and bytes that cannot be opened. libarchive reads the
  // bytes where they are, without a copy, so they must outlive the returned handle.
  ArchivePtr a(Libarchive().read_new());
  if (!a) return nullptr;
  Libarchive().read_support_filter_all(a.get());
  Libarchive().read_support_format_all(a.get());
  // The call for all formats leaves out "raw", which accepts nearly any data. Without it a
  // compressed stream that holds no archive makes ForEachArchiveMember return false.
  if (bareStreams) Libarchive().read_support_format_raw(a.get());
  if (Libarchive().read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return nullptr;
  return a;
}

// The callers treat the two bad outcomes differently: UnpackOneImage refuses the whole archive,
// ForEachArchiveMember goes on to the next member.
enum class MemberRead { Whole, TooLarge, Failed };

// Reads the current member's data into `out`, at most `maxBytes`.
MemberRead ReadMember(archive* a, std::uint64_t maxBytes, std::string& out, std::string& problem) {
  out.clear();
  char buffer[65536];
  for (;;) {
    la_ssize_t n = Libarchive().read_data(a, buffer, sizeof buffer);
    if (n == 0) return MemberRead::Whole;
    if (n < 0) {
      const char* text = Libarchive().error_string(a);
      problem = text ? text : "damaged archive";
      return MemberRead::Failed;
    }
    // Tested before appending, so out never grows past the limit, however far a small archive
    // expands. With a limit of 100000, a first block of 65536 is kept and a second one of that
    // size ends the reading as TooLarge, with the first still in out. A member of exactly the
    // limit is Whole.
    if (out.size() + static_cast<std::uint64_t>(n) > maxBytes) return MemberRead::TooLarge;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Declared as not returning, which is why the cases in UnpackOneImage that call it need no break.
[[noreturn]] void Refuse(const std::string& what, const std::string& reason) {
  throw DosError(kMediaError, what + " (" + reason + ")");
}

}  // namespace

UnpackedImage UnpackOneImage(std::string_view archiveBytes, const std::string& what) {
  ArchivePtr a = OpenInMemory(archiveBytes, true);
  if (!a) Refuse(what, "not an archive that can be read");
  std::vector<UnpackedImage> images;
  archive_entry* entry = nullptr;
  for (;;) {
    int rc = Libarchive().read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // After a warning the entry can still be used; any other result but the end of the archive
    // refuses it all, even when an image was already found.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      const char* text = Libarchive().error_string(a.get());
      Refuse(what, std::string("damaged archive: ") + (text ? text : "unreadable"));
    }
    // Folders, links and the like are passed over; the next header call skips whatever data they
    // have.
    if (Libarchive().entry_filetype(entry) != AE_IFREG) continue;
    const char* path = Libarchive().entry_pathname(entry);
    std::string name = path ? path : "";
    // Asked before the member's data is read or judged, so a single encrypted file of any kind
    // refuses the archive.
    if (Libarchive().entry_is_encrypted(entry)) Refuse(what, name + " is encrypted");
    std::string bytes, problem;
    switch (ReadMember(a.get(), kMaxUnpackedImageBytes, bytes, problem)) {
      case MemberRead::Whole: break;
      case MemberRead::TooLarge: Refuse(what, name + " is too large for a floppy image");
      case MemberRead::Failed: Refuse(what, "damaged archive: " + problem);
    }
    // The one member of a bare compressed stream is an image whatever it
    // looks like: mtools judges it.
    bool bare = Libarchive().format(a.get()) == ARCHIVE_FORMAT_RAW;
    if (bare || LooksLikeFloppyImage(name, bytes)) images.push_back({bare ? std::string() : name, std::move(bytes)});
    // Tested inside the loop, so a second image ends the work at once and no more than two are
    // ever held in memory.
    if (images.size() > 1) Refuse(what, "more than one disk image in the archive");
  }
  if (images.empty()) Refuse(what, "no disk image in the archive");
  return std::move(images.front());
}

bool ForEachArchiveMember(std::string_view archiveBytes, std::uint64_t maxBytes,
                          const std::function<bool(const std::string&, const std::string&)>& visit) {
  ArchivePtr a = OpenInMemory(archiveBytes, false);
  if (!a) return false;
  archive_entry* entry = nullptr;
  bool any = false;
  for (;;) {
    int rc = Libarchive().read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) return true;
    // Damage before the first header means that this is no archive; damage after it keeps what was
    // already visited and returns true. An archive without members returns true as well.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return any;
    any = true;
    if (Libarchive().entry_filetype(entry) != AE_IFREG || Libarchive().entry_is_encrypted(entry)) continue;
    const char* path = Libarchive().entry_pathname(entry);
    std::string bytes, problem;
    // A member too large or damaged is dropped without a report, and the next header call moves
    // past the rest of its data.
    if (ReadMember(a.get(), maxBytes, bytes, problem) != MemberRead::Whole) continue;
    // The visitor ends the walk by returning false, for instance once it has found its file; the
    // result is still true, as the archive could be read.
    if (!visit(path ? path : "", bytes)) return true;
  }
}

}  // namespace korv
