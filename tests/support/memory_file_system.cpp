// The in-memory FileSystem of the tests.
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cctype>

#include "platform/host/dos_error.h"

namespace korv {

namespace {

// Keeps the files as strings in one map, and gives out random-access handles that hold only a
// reference to the file system and a key. A handle looks its key up again whenever it needs the
// bytes, so it sees a whole-file replacement at once and throws when its file was removed or
// renamed away. It must not outlive the file system.
class MemoryRandomFile : public RandomFile {
 public:
  MemoryRandomFile(MemoryFileSystem& fs, std::string key) : fs_(fs), key_(std::move(key)) {}
  std::uint64_t Size() override { return Bytes().size(); }
  std::size_t ReadAt(std::uint64_t offset, char* out, std::size_t n) override {
    const std::string& bytes = Bytes();
    if (offset >= bytes.size()) return 0;
    // The check above keeps this subtraction from wrapping. In a 10-byte file, 5 bytes asked at
    // offset 8 give 2.
    std::size_t got = std::min<std::size_t>(n, bytes.size() - offset);
    std::copy_n(bytes.data() + offset, got, out);
    return got;
  }
  void WriteAt(std::uint64_t offset, std::string_view data) override {
    std::string& bytes = Bytes();
    // Growing comes first, since replace throws when the offset lies past the end. Two bytes
    // written at 6 into a 4-byte file make it 8 long, with zeros at 4 and 5.
    if (bytes.size() < offset + data.size()) bytes.resize(offset + data.size(), '\0');
    bytes.replace(offset, data.size(), data);
  }
  void CutTo(std::uint64_t size) override {
    std::string& bytes = Bytes();
    if (size < bytes.size()) bytes.resize(size);
  }
  // There is nothing to flush; the lookup is made for its errors on a closed or missing file.
  void Sync() override { Bytes(); }
  void Close() override { closed_ = true; }

 private:
  std::string& Bytes() {
    if (closed_) throw DosError(kDeviceIoError, key_ + " used after close");
    auto it = fs_.files.find(key_);
    if (it == fs_.files.end()) throw DosError(kFileNotFound, key_ + " is gone");
    return it->second;
  }
  MemoryFileSystem& fs_;
  std::string key_;
  bool closed_ = false;
};

}  // namespace

std::string MemoryFileSystem::Key(const std::string& name) {
  std::string key = name;
  // The cast matters for letters above 127, since toupper is undefined for negative values.
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return key;
}

bool MemoryFileSystem::Exists(const std::string& name) { return files.count(Key(name)) != 0; }

std::string MemoryFileSystem::ReadWhole(const std::string& name) {
  auto it = files.find(Key(name));
  if (it == files.end()) throw DosError(kFileNotFound, name);
  return it->second;
}

void MemoryFileSystem::ReplaceWhole(const std::string& name, std::string_view bytes) {
  files[Key(name)] = std::string(bytes);
}

std::unique_ptr<RandomFile> MemoryFileSystem::OpenRandom(const std::string& name) {
  // Makes a missing file empty and leaves an existing one's bytes alone.
  files.try_emplace(Key(name));
  return std::make_unique<MemoryRandomFile>(*this, Key(name));
}

void MemoryFileSystem::Remove(const std::string& name) {
  if (files.erase(Key(name)) == 0) throw DosError(kFileNotFound, name);
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = files.find(Key(from));
  if (it == files.end()) throw DosError(kFileNotFound, from);
  std::string bytes = std::move(it->second);
  // Erasing before storing keeps the file when both names give the same key. An existing target is
  // overwritten.
  files.erase(it);
  files[Key(to)] = std::move(bytes);
}

}  // namespace korv
