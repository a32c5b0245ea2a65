// A printer stream read as the printer reads it: printable bytes put on the
// paper, control codes moving the head, forms counted. The result is every
// character where the printer put it, ready to be drawn.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "render/print_head.h"
#include "render/printer_codes.h"

namespace korv::render {

struct Printout {
  PrinterModel model = PrinterModel::Mx80;
  std::vector<PlacedGlyph> glyphs;
  // Forms up to the last one with a character on it (a form feed after the
  // last character starts no page); 0 when nothing but blanks was printed.
  int pages = 0;
  int formLength = kElevenInches;  // of the last form
  int lineWidth = 0;               // the carriage's print line
  // How far down the paper moved from the start (labels are sized by it).
  int fedLength = 0;
  // The stream ended inside an escape sequence (it was dropped, as the
  // printer would still be waiting for the rest).
  bool cutInSequence = false;
  // Control bytes and escape sequences that are not this printer's codes.
  std::size_t strayCodes = 0;
  std::size_t streamBytes = 0;     // the bytes read (up to a limit)
  std::size_t printableBytes = 0;  // bytes printed as characters (blanks too)
  // The stream went past the limits (PrintLimits): it was read no further.
  bool overLimit = false;
};

// How much of a stream is laid out at most: so many forms, so many
// characters (every character placed costs memory, overprinted or not).
struct PrintLimits {
  int pages = 1000;
  // A listing page holds about 3,000 characters (a full form of 17-pitch
  // text about 9,000); each placed character costs some 24 bytes.
  std::size_t charactersPerPage = 3000;
  std::size_t characters() const { return static_cast<std::size_t>(pages) * charactersPerPage; }
};

class StreamInterpreter {
 public:
  explicit StreamInterpreter(PrinterModel model, PrintLimits limits = {});
  // Feeds a whole stream, or the next part of one.
  void Run(std::string_view stream);
  // What has been printed so far; the head starts again at the top of a
  // fresh form with the modes in force (between labels).
  Printout Take();

 private:
  PrinterModel model_;
  std::unique_ptr<PrinterCodes> codes_;
  PrintHead head_;
  bool cut_ = false;
  std::size_t stray_ = 0;
  std::size_t bytes_ = 0;
  std::size_t printable_ = 0;
  PrintLimits limits_;
  bool overLimit_ = false;
};

// The whole stream on a printer just switched on.
Printout InterpretStream(std::string_view stream, PrinterModel model, PrintLimits limits = {});

// Whether a stream reads as something other than printer output: many
// bytes that are no code of the printer (a program, an image, an archive),
// or a stream of some size that is mostly not text (fewer than one byte in
// four printed as a character: a file of form feeds, of zeros).
bool LooksBinary(const Printout& printout);

}  // namespace korv::render
