// The checksums a collector knows images and files by, through the
// libraries made for them: CRC32 (zlib), MD5 and SHA-1 (nettle), as DAT
// files of preservation sets carry them, and XXH3-128 (libxxhash), the fast
// hash that tells whether an image changed. All in lower-case hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <xxhash.h>

namespace korv {

struct Checksums {
  std::string crc32;  // 8 hex digits
  std::string md5;    // 32
  std::string sha1;   // 40
  std::string xxh3;   // 32 (XXH3-128), empty unless asked for
};

// The checksums of bytes given in pieces, all computed in one pass.
class ChecksumsOf {
 public:
  explicit ChecksumsOf(bool withXxh3 = false);
  ~ChecksumsOf();
  ChecksumsOf(const ChecksumsOf&) = delete;
  ChecksumsOf& operator=(const ChecksumsOf&) = delete;
  void Add(std::string_view bytes);
  Checksums Finish();

 private:
  std::uint32_t crc_;
  md5_ctx md5_;
  sha1_ctx sha1_;
  XXH3_state_t* xxh3_ = nullptr;
};

Checksums ChecksumsOfBytes(std::string_view bytes, bool withXxh3 = false);
// The same, MD5 on a second thread beside the others: about half the time
// of a large buffer for a caller that waits for it alone.
Checksums ChecksumsOfBytesOnTwoThreads(std::string_view bytes, bool withXxh3 = false);

// XXH3-128 of `bytes` alone, 32 hex digits.
std::string Xxh3Hex(std::string_view bytes);
// XXH3-64 of `bytes`, 16 hex digits (a short fingerprint).
std::string Xxh3ShortHex(std::string_view bytes);

}  // namespace korv
