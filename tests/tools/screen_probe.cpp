// screen_probe: runs one of the programs on the real terminal, as its own
// main does, and writes down the screen the program means each time it
// waits for a key: the video buffer (glyph bytes, attributes), the cursor
// (place, visibility, shape), the colour signal and the border colour.
// The emulator tests replay what the terminal received through independent
// terminal emulators and compare their screens with these.
//
//   screen_probe FILE KORVANE3|FIXDPREP|DISKPREP|XFERDISK
//
// FILE gets one line a screen, appended and flushed before the key is read:
//   {"n": 1, "chars": "<hex of 2000 bytes>", "attrs": "<hex>",
//    "cursor": [row, col, visible, start, stop], "colourOn": 1, "border": 1}
// and a last line {"end": 1, ...the same fields} when the program ends,
// before the terminal is given back.
#include <cstdio>
#include <string>

#include "catalog/catalogue.h"
#include "platform/real_machine.h"
#include "prepare/preparer.h"
#include "transfer/transfer.h"

namespace {

class ProbedMachine : public korv::RealMachine {
 public:
  ProbedMachine(const std::string& program, const char* path) : RealMachine(program), out_(std::fopen(path, "a")) {}
  ~ProbedMachine() override {
    if (out_) {
      Write("\"end\": 1");
      std::fclose(out_);
    }
  }

  std::string PollKey(int maxWaitMs) override {
    Present();  // the frame goes out before the screen is written down
    const korv::VideoBuffer& v = Video();
    State now{v.generation(), v.cursorRow(), v.cursorCol(), v.cursorVisible, v.cursorStart, v.cursorStop,
              v.colourOn,     v.border};
    if (out_ && !(now == last_)) {
      last_ = now;
      Write("\"n\": " + std::to_string(++count_));
    }
    return RealMachine::PollKey(maxWaitMs);
  }

 private:
  struct State {
    unsigned long long generation = ~0ull;
    int row = 0, col = 0;
    bool visible = false;
    int start = 0, stop = 0;
    bool colourOn = false;
    int border = -1;
    bool operator==(const State&) const = default;
  };

  void Write(const std::string& head) {
    static const char kHex[] = "0123456789abcdef";
    const korv::VideoBuffer& v = Video();
    std::string chars, attrs;
    for (int r = 1; r <= korv::VideoBuffer::kRows; ++r)
      for (int c = 1; c <= korv::VideoBuffer::kCols; ++c) {
        const korv::Cell& cell = v.At(r, c);
        chars += kHex[cell.ch >> 4];
        chars += kHex[cell.ch & 15];
        attrs += kHex[cell.attr >> 4];
        attrs += kHex[cell.attr & 15];
      }
    std::string line = "{" + head + ", \"chars\": \"" + chars + "\", \"attrs\": \"" + attrs + "\", \"cursor\": [" +
                       std::to_string(v.cursorRow()) + ", " + std::to_string(v.cursorCol()) + ", " +
                       (v.cursorVisible ? "1" : "0") + ", " + std::to_string(v.cursorStart) + ", " +
                       std::to_string(v.cursorStop) + "], \"colourOn\": " + (v.colourOn ? "1" : "0") +
                       ", \"border\": " + std::to_string(v.border) + "}\n";
    std::fputs(line.c_str(), out_);
    std::fflush(out_);
  }

  std::FILE* out_;
  State last_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_probe FILE KORVANE3|FIXDPREP|DISKPREP|XFERDISK\n");
    return 2;
  }
  const std::string program = argv[2];
  ProbedMachine machine(program, argv[1]);
  if (!machine.HasTerminal()) return korv::kExitNoTerminal;
  if (program == "KORVANE3") return korv::RunCatalogue(machine);
  if (program == "FIXDPREP") return korv::RunPreparer(machine, korv::kFixdPrepTable);
  if (program == "DISKPREP") return korv::RunPreparer(machine, korv::kDiskPrepTable);
  if (program == "XFERDISK") return korv::RunTransfer(machine);
  std::fprintf(stderr, "screen_probe: no program %s\n", program.c_str());
  return 2;
}
