// Any printer: plain text at 10 characters and 6 lines per inch on 66-line
// forms. A line feed also returns the carriage, backspace and tab (every
// eight columns) move the head, form feed goes to the next form; an escape
// and the byte after it, and every other control byte, are passed over.
#include <string_view>
#include <vector>

#include "render/printer_codes.h"

namespace korv::render {

namespace {

constexpr int kLineWidth = 8 * kXUnitsPerInch;

class PlainPrinter : public PrinterCodes {
 public:
  PrintHead PowerOn() override {
    PrintHead head(kLineWidth, kElevenInches, kTenPerInch, kSixPerInch);
    std::vector<int> stops;
    for (int x = 8 * kTenPerInch; x < kLineWidth; x += 8 * kTenPerInch) stops.push_back(x);
    head.SetTabStops(stops);
    return head;
  }

  CodeRead Read(std::string_view rest, PrintHead& head) override {
    switch (static_cast<unsigned char>(rest[0])) {
      case kCr: head.CarriageReturn(); return {1};
      case kLf: head.CarriageReturn(); head.LineFeed(); return {1};
      case kFf: head.FormFeed(); return {1};
      case kBs: head.Backspace(head.advance()); return {1};
      case kHt: head.HorizontalTab(); return {1};
      case kEsc: return rest.size() < 2 ? CodeRead{0} : CodeRead{2};
      case kVt: case kSi: case kSo: case kDc2: case kDc4: case 7: case kDel: return {1};
      default: return {1, true};
    }
  }
};

}  // namespace

std::unique_ptr<PrinterCodes> MakePlainCodes() { return std::make_unique<PlainPrinter>(); }

}  // namespace korv::render
