// HTML written out in chunks: markup and CP437 text go into a buffer of a
// fixed size through a cursor, the text escaped and converted to UTF-8 on
// the way, and each full buffer is handed to a sink. A page of any length
// is made in the same few kilobytes, and nothing is built twice.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace korv::cli {

class HtmlWriter {
 public:
  using Sink = std::function<void(std::string_view)>;
  explicit HtmlWriter(Sink sink, std::size_t chunkBytes = 64 * 1024);
  ~HtmlWriter() = default;
  HtmlWriter(const HtmlWriter&) = delete;
  HtmlWriter& operator=(const HtmlWriter&) = delete;

  // Markup, as it is.
  void Put(std::string_view markup) {
    std::memcpy(Room(markup.size()), markup.data(), markup.size());
    used_ += markup.size();
  }
  // CP437 text as HTML text and attribute values: UTF-8 of each glyph, the
  // four characters HTML gives a meaning as their entities.
  void PutText(std::string_view cp437);
  // The same for a meant text (index/disk.h): each byte as MeantChar shows it.
  void PutMeantText(std::string_view cp437);
  void PutNumber(long value);
  // Hands on what the buffer holds.
  void Flush();

 private:
  // At least `bytes` free at the cursor.
  char* Room(std::size_t bytes) {
    if (buffer_.size() - used_ < bytes) MakeRoom(bytes);
    return buffer_.data() + used_;
  }
  void MakeRoom(std::size_t bytes);

  Sink sink_;
  std::string buffer_;
  std::size_t used_ = 0;
};

// The same escaping onto the end of a string.
void AppendHtmlText(std::string& out, std::string_view cp437);

}  // namespace korv::cli
