// The checksums of images and files, against the tools made for each
// (Python's zlib and hashlib, xxhsum), in one piece and in pieces, on one
// thread and with MD5 on a second.
#include "platform/host/checksums.h"

#include <gtest/gtest.h>

#include "platform/host/process.h"

namespace korv {
namespace {

std::string Line(const ProcessResult& r) {
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  return r.out.substr(0, r.out.find_first_of(" \n"));
}

TEST(Checksums, AgreeWithIndependentToolsInOnePieceInPiecesAndOnTwoThreads) {
  std::string big;
  for (unsigned i = 0; i < 300000; ++i) big += static_cast<char>((i * 7919u) >> 3);
  const std::string cases[] = {"", "abc", std::string(1, '\0'), big};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    std::string crc = Line(RunProcess(
        {"python3", "-c", "import sys,zlib; print('%08x' % zlib.crc32(sys.stdin.buffer.read()))"}, {}, bytes));
    std::string md5 = Line(RunProcess(
        {"python3", "-c", "import sys,hashlib; print(hashlib.md5(sys.stdin.buffer.read()).hexdigest())"}, {}, bytes));
    std::string sha1 = Line(RunProcess(
        {"python3", "-c", "import sys,hashlib; print(hashlib.sha1(sys.stdin.buffer.read()).hexdigest())"}, {},
        bytes));
    std::string xxh3 = Line(RunProcess({"xxhsum", "-H2"}, {}, bytes));
    Checksums whole = ChecksumsOfBytes(bytes, true);
    EXPECT_EQ(whole.crc32, crc);
    EXPECT_EQ(whole.md5, md5);
    EXPECT_EQ(whole.sha1, sha1);
    EXPECT_EQ(whole.xxh3, xxh3);
    EXPECT_EQ(Xxh3Hex(bytes), xxh3);
    ChecksumsOf pieces(true);
    for (std::size_t at = 0; at < bytes.size(); at += 4099) pieces.Add(std::string_view(bytes).substr(at, 4099));
    Checksums inPieces = pieces.Finish();
    EXPECT_EQ(inPieces.crc32, crc);
    EXPECT_EQ(inPieces.sha1, sha1);
    EXPECT_EQ(inPieces.xxh3, xxh3);
    Checksums beside = ChecksumsOfBytesOnTwoThreads(bytes, true);
    EXPECT_EQ(beside.crc32, crc);
    EXPECT_EQ(beside.md5, md5);
    EXPECT_EQ(beside.sha1, sha1);
    EXPECT_EQ(beside.xxh3, xxh3);
  }
  EXPECT_EQ(ChecksumsOfBytesOnTwoThreads("abc").xxh3, "");
  EXPECT_EQ(ChecksumsOfBytes("abc").xxh3, "");  // only when asked for
}

}  // namespace
}  // namespace korv
