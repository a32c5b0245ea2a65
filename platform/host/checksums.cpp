#include "platform/host/checksums.h"

#include <zlib.h>

#include <new>

namespace korv {

namespace {

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

std::string Hex64(std::uint64_t value) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
  return Hex(bytes, 8);
}

std::string Hex128(XXH128_hash_t h) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, h);
  return Hex(canonical.digest, sizeof canonical.digest);
}

}  // namespace

ChecksumsOf::ChecksumsOf(bool withXxh3) : crc_(static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0))) {
  md5_init(&md5_);
  sha1_init(&sha1_);
  if (withXxh3) {
    xxh3_ = XXH3_createState();
    if (!xxh3_) throw std::bad_alloc();
    XXH3_128bits_reset(xxh3_);
  }
}

ChecksumsOf::~ChecksumsOf() {
  if (xxh3_) XXH3_freeState(xxh3_);
}

void ChecksumsOf::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  // zlib takes lengths as uInt.
  while (left > 0) {
    uInt piece = left > (1u << 30) ? (1u << 30) : static_cast<uInt>(left);
    crc_ = static_cast<std::uint32_t>(crc32(crc_, p, piece));
    md5_update(&md5_, piece, p);
    sha1_update(&sha1_, piece, p);
    if (xxh3_) XXH3_128bits_update(xxh3_, p, piece);
    p += piece;
    left -= piece;
  }
}

Checksums ChecksumsOf::Finish() {
  Checksums out;
  unsigned char crc[4] = {static_cast<unsigned char>(crc_ >> 24), static_cast<unsigned char>(crc_ >> 16),
                          static_cast<unsigned char>(crc_ >> 8), static_cast<unsigned char>(crc_)};
  out.crc32 = Hex(crc, 4);
  unsigned char md5[MD5_DIGEST_SIZE];
  md5_digest(&md5_, sizeof md5, md5);
  out.md5 = Hex(md5, sizeof md5);
  unsigned char sha1[SHA1_DIGEST_SIZE];
  sha1_digest(&sha1_, sizeof sha1, sha1);
  out.sha1 = Hex(sha1, sizeof sha1);
  if (xxh3_) out.xxh3 = Hex128(XXH3_128bits_digest(xxh3_));
  return out;
}

Checksums ChecksumsOfBytes(std::string_view bytes, bool withXxh3) {
  ChecksumsOf sums(withXxh3);
  sums.Add(bytes);
  return sums.Finish();
}

std::string Xxh3Hex(std::string_view bytes) { return Hex128(XXH3_128bits(bytes.data(), bytes.size())); }

std::string Xxh3ShortHex(std::string_view bytes) { return Hex64(XXH3_64bits(bytes.data(), bytes.size())); }

}  // namespace korv
