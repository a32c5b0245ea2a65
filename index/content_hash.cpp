// Two 64-bit lanes over 8-byte words, each word mixed by multiplication and
// shifts (the finaliser of MurmurHash3), seeded with the length; several
// gigabytes a second, so hashing 200 floppy images costs little beside
// reading them.
#include "index/content_hash.h"

#include <cstdint>
#include <cstring>

namespace korv {

namespace {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

std::uint64_t Rotate(std::uint64_t x, int n) { return (x << n) | (x >> (64 - n)); }

}  // namespace

std::string ContentHash(std::string_view bytes) {
  std::uint64_t a = 0x9e3779b97f4a7c15ULL ^ bytes.size();
  std::uint64_t b = 0x6a09e667f3bcc909ULL + bytes.size();
  std::size_t at = 0;
  for (; at + 16 <= bytes.size(); at += 16) {
    std::uint64_t x, y;
    std::memcpy(&x, bytes.data() + at, 8);
    std::memcpy(&y, bytes.data() + at + 8, 8);
    a = Rotate(a ^ (x * 0x87c37b91114253d5ULL), 31) * 0x4cf5ad432745937fULL + b;
    b = Rotate(b ^ (y * 0x4cf5ad432745937fULL), 33) * 0x87c37b91114253d5ULL + a;
  }
  unsigned char tail[16] = {};
  if (bytes.size() > at) std::memcpy(tail, bytes.data() + at, bytes.size() - at);
  std::uint64_t x, y;
  std::memcpy(&x, tail, 8);
  std::memcpy(&y, tail + 8, 8);
  a = Mix(a ^ x ^ (bytes.size() - at));
  b = Mix(b ^ y ^ a);
  a = Mix(a + b);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint64_t word : {a, b}) {
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 0xf];
  }
  return out;
}

}  // namespace korv
