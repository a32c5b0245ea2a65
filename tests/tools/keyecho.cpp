// keyecho: a small program on the real terminal backend that shows every
// key reading it gets ("ext 59" for F1, "chr 13" for Enter) and a row of
// CP437 glyphs, for the terminal's end-to-end tests. q ends it.
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/real_machine.h"

namespace {

void Put(korv::VideoBuffer& video, int row, const std::string& text, korv::Attribute attr = 0x07) {
  for (int c = 1; c <= korv::VideoBuffer::kCols; ++c) {
    std::size_t i = static_cast<std::size_t>(c - 1);
    video.At(row, c) = korv::Cell{static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '), attr};
  }
}

std::string Describe(const std::string& reading) {
  if (reading.size() == 2 && reading[0] == '\0') return "ext " + std::to_string(static_cast<unsigned char>(reading[1]));
  std::string text = "chr";
  for (char c : reading) text += " " + std::to_string(static_cast<unsigned char>(c));
  return text;
}

}  // namespace

int main() {
  korv::RealMachine machine("keyecho");
  korv::VideoBuffer& video = machine.Video();
  video.Clear(0x07);
  Put(video, 1, "keyecho: press keys, q ends", 0x1E);
  Put(video, 2, std::string("glyphs: [") + '\xB0' + '\xCD' + '\xFF' + '\xC4' + '\xF0' + '\x19' + "]");
  video.MoveCursor(25, 1);
  int count = 0;
  try {
    for (;;) {
      std::string reading = machine.PollKey(-1);
      if (reading.empty()) continue;
      ++count;
      Put(video, 3 + (count - 1) % 20, "key " + std::to_string(count) + ": " + Describe(reading));
      Put(video, 3 + count % 20, "");
      if (reading == "q") break;
    }
  } catch (const korv::EndRequested& end) {
    Put(video, 24, "end requested by signal " + std::to_string(end.signal));
  }
  Put(video, 25, "keyecho ended");
  return 0;
}
