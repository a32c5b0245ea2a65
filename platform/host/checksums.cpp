/*
 * Computes CRC32, MD5, SHA-1 and, on request, XXH3-128 of a byte sequence and gives each as
 * lower-case hex. ChecksumsOf keeps one running state per hash: its constructor starts them, Add
 * feeds them in order, and Finish turns them into text. ChecksumsOfBytes wraps these three steps
 * for a single buffer, while ChecksumsOfBytesOnTwoThreads repeats the work with local states, so
 * that its two threads share only the input and two result variables.
 */
#include "platform/host/checksums.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "platform/host/signal_free_thread.h"

namespace korv {

namespace {

// Two digits per byte, high half first, leading zeros kept: 0xA7 gives 10 and 7, so "a7".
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
  // The shift runs from 56 down to 0, so the top byte comes first whatever the host's byte order.
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
  return Hex(bytes, 8);
}

std::string Hex128(XXH128_hash_t h) {
  XXH128_canonical_t canonical;
  // The canonical form is big-endian, so the text is the same on every host.
  XXH128_canonicalFromHash(&canonical, h);
  return Hex(canonical.digest, sizeof canonical.digest);
}

// The bytes each hash is given at a time: well inside a core's L2 cache.
constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

ChecksumsOf::ChecksumsOf(bool withXxh3) : crc_(static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0))) {
  md5_init(&md5_);
  sha1_init(&sha1_);
  if (withXxh3) {
    xxh3_ = XXH3_createState();
    // A throw here skips the destructor, but there is no state to free yet.
    if (!xxh3_) throw std::bad_alloc();
    XXH3_128bits_reset(xxh3_);
  }
}

ChecksumsOf::~ChecksumsOf() {
  if (xxh3_) XXH3_freeState(xxh3_);
}

// Successive calls act as one long input, and empty input changes nothing. 150000 bytes go in as
// 65536, 65536 and 18928.
void ChecksumsOf::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t left = bytes.size();
  // A piece at a time, so each hash finds the bytes in the cache the one
  // before it brought them into (and zlib takes lengths as uInt).
  while (left > 0) {
    const auto piece = static_cast<uInt>(std::min(left, kPiece));
    crc_ = static_cast<std::uint32_t>(crc32(crc_, p, piece));
    md5_update(&md5_, piece, p);
    sha1_update(&sha1_, piece, p);
    if (xxh3_) XXH3_128bits_update(xxh3_, p, piece);
    p += piece;
    left -= piece;
  }
}

// Meant for one call after the last Add: nettle's digest calls restart their contexts, while crc_
// and the XXH3 state stay as they are.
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

Checksums ChecksumsOfBytesOnTwoThreads(std::string_view bytes, bool withXxh3) {
  // MD5 is the slowest of them by far (no instructions of its own): it runs
  // beside the other three.
  std::string md5;
  // An exception leaving a thread's function ends the program, so it is carried to the caller
  // here. This thread reads it and `md5` only after the join.
  std::exception_ptr failed;
  std::thread beside = SignalFreeThread([&] {
    try {
      md5_ctx ctx;
      md5_init(&ctx);
      md5_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
      unsigned char digest[MD5_DIGEST_SIZE];
      md5_digest(&ctx, sizeof digest, digest);
      md5 = Hex(digest, sizeof digest);
    } catch (...) {
      failed = std::current_exception();
    }
  });
  Checksums out;
  try {
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    sha1_ctx sha1;
    sha1_init(&sha1);
    // Owned by a smart pointer so that a throw further down still frees the state.
    std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> xxh3(nullptr, XXH3_freeState);
    if (withXxh3) {
      xxh3.reset(XXH3_createState());
      if (!xxh3) throw std::bad_alloc();
      XXH3_128bits_reset(xxh3.get());
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t left = bytes.size(); left > 0;) {
      const auto piece = static_cast<uInt>(std::min(left, kPiece));
      crc = static_cast<std::uint32_t>(crc32(crc, p, piece));
      sha1_update(&sha1, piece, p);
      if (xxh3) XXH3_128bits_update(xxh3.get(), p, piece);
      p += piece;
      left -= piece;
    }
    unsigned char crcBytes[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                 static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
    out.crc32 = Hex(crcBytes, 4);
    unsigned char digest[SHA1_DIGEST_SIZE];
    sha1_digest(&sha1, sizeof digest, digest);
    out.sha1 = Hex(digest, sizeof digest);
    if (xxh3) out.xxh3 = Hex128(XXH3_128bits_digest(xxh3.get()));
  } catch (...) {
    // The thread must be joined before the stack unwinds: it uses locals of this function, and
    // destroying a joinable std::thread terminates the program.
    beside.join();
    throw;
  }
  beside.join();
  if (failed) std::rethrow_exception(failed);
  out.md5 = std::move(md5);
  return out;
}

// Gives the same digits as the `xxh3` field for the same bytes, since both use the default seed.
std::string Xxh3Hex(std::string_view bytes) { return Hex128(XXH3_128bits(bytes.data(), bytes.size())); }

std::string Xxh3ShortHex(std::string_view bytes) { return Hex64(XXH3_64bits(bytes.data(), bytes.size())); }

}  // namespace korv
