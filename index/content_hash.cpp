// Two 64-bit lanes over 16-byte blocks, each word mixed by multiplication
// and rotation, the end by the finaliser of MurmurHash3 with the length;
// several gigabytes a second, so hashing a shelf of floppy images costs
// little beside reading them.
#include "index/content_hash.h"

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

void ContentHasher::Block(const unsigned char* sixteen) {
  std::uint64_t x, y;
  std::memcpy(&x, sixteen, 8);
  std::memcpy(&y, sixteen + 8, 8);
  a_ = Rotate(a_ ^ (x * 0x87c37b91114253d5ULL), 31) * 0x4cf5ad432745937fULL + b_;
  b_ = Rotate(b_ ^ (y * 0x4cf5ad432745937fULL), 33) * 0x87c37b91114253d5ULL + a_;
}

void ContentHasher::Add(std::string_view bytes) {
  length_ += bytes.size();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  if (pendingLength_ > 0) {
    std::size_t take = std::min(n, sizeof pending_ - pendingLength_);
    std::memcpy(pending_ + pendingLength_, p, take);
    pendingLength_ += take;
    p += take;
    n -= take;
    if (pendingLength_ < sizeof pending_) return;
    Block(pending_);
    pendingLength_ = 0;
  }
  for (; n >= 16; p += 16, n -= 16) Block(p);
  if (n > 0) std::memcpy(pending_, p, n);
  pendingLength_ = n;
}

std::string ContentHasher::Finish() const {
  unsigned char tail[16] = {};
  if (pendingLength_ > 0) std::memcpy(tail, pending_, pendingLength_);
  std::uint64_t x, y;
  std::memcpy(&x, tail, 8);
  std::memcpy(&y, tail + 8, 8);
  std::uint64_t a = Mix(a_ ^ x ^ length_);
  std::uint64_t b = Mix(b_ ^ y ^ a);
  a = Mix(a + b);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint64_t word : {a, b}) {
    for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 0xf];
  }
  return out;
}

std::string ContentHash(std::string_view bytes) {
  ContentHasher hasher;
  hasher.Add(bytes);
  return hasher.Finish();
}

}  // namespace korv
