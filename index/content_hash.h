// A 128-bit hash of a disk image's bytes, as 32 hex digits: what the tool's
// side file (disk_sources.h) knows a source by, wherever it is kept. Made
// for telling images apart on a collector's shelf at the speed of reading
// them, not against forgery.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korv {

// The hash of bytes given in pieces (a file read in blocks).
class ContentHasher {
 public:
  void Add(std::string_view bytes);
  std::string Finish() const;

 private:
  void Block(const unsigned char* sixteen);
  std::uint64_t a_ = 0x9e3779b97f4a7c15ULL;
  std::uint64_t b_ = 0x6a09e667f3bcc909ULL;
  std::uint64_t length_ = 0;
  unsigned char pending_[16] = {};
  std::size_t pendingLength_ = 0;
};

std::string ContentHash(std::string_view bytes);

}  // namespace korv
