// The printouts of index/printouts.h sent to KORVANE3's printer channel:
// every text and every tab is one step of the error trap, as the screens'
// own printing is, so a step retried after the printer is put right sends
// only the piece that failed.
#pragma once

#include "console/console.h"
#include "index/printouts.h"

namespace korv {

class ChannelOutput : public PrinterOutput {
 public:
  explicit ChannelOutput(PrinterChannel& channel) : channel_(channel) {}
  void PrintText(std::string_view text, bool lineEnd) override { channel_.PrintText(text, lineEnd); }
  void Tab(int column) override { channel_.Tab(column); }

 private:
  PrinterChannel& channel_;
};

}  // namespace korv
