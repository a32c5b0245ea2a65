// The Diablo / Starwriter F-10 daisy wheel: ESC E nn character spacing
// nn/120 inch, ESC L nn line spacing nn/48 inch (two ASCII digits each),
// carriage return and line feed as separate motions, form feed, backspace,
// tab stops and margins set at the head, half and reverse line feeds, and
// the one-byte spacing and positioning codes of the Diablo protocol. The
// print line is 13.2 inches (132 characters at 10 per inch).
#include <string_view>

#include "render/printer_codes.h"

namespace korv::render {

namespace {

constexpr int kLineWidth = 132 * kTenPerInch;
constexpr int kHmiUnit = kXUnitsPerInch / 120;
constexpr int kVmiUnit = kYUnitsPerInch / 48;

// Two ASCII digits, or nothing when they are not digits.
std::optional<int> TwoDigits(char a, char b) {
  if (a < '0' || a > '9' || b < '0' || b > '9') return std::nullopt;
  return (a - '0') * 10 + (b - '0');
}

class DiabloF10 : public PrinterCodes {
 public:
  PrintHead PowerOn() override { return PrintHead(kLineWidth, kElevenInches, kTenPerInch, kSixPerInch); }

  CodeRead Read(std::string_view rest, PrintHead& head) override {
    switch (static_cast<unsigned char>(rest[0])) {
      case kCr: head.CarriageReturn(); return {1};
      case kLf: head.LineFeed(); return {1};
      case kVt: head.VerticalTab(); return {1};
      case kFf: head.FormFeed(); return {1};
      case kBs: head.Backspace(head.advance()); return {1};
      case kHt: head.HorizontalTab(); return {1};
      case 7: case kSo: case kSi: case 17: case 19: case kDel: return {1};
      case kEsc: return Escape(rest, head);
      default: return {1, true};
    }
  }

 private:
  static CodeRead Escape(std::string_view s, PrintHead& head) {
    if (s.size() < 2) return {0};
    unsigned char command = static_cast<unsigned char>(s[1]);
    auto param = [&](std::size_t count) -> bool { return s.size() >= 2 + count; };
    auto n = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(s[i])); };
    switch (command) {
      case 'E':
        if (!param(2)) return {0};
        if (auto nn = TwoDigits(s[2], s[3]); nn && *nn > 0) head.SetAdvance(*nn * kHmiUnit);
        return {4};
      case 'L':
        if (!param(2)) return {0};
        if (auto nn = TwoDigits(s[2], s[3]); nn && *nn > 0) head.SetSpacing(*nn * kVmiUnit);
        return {4};
      case 31:  // HMI (n - 1)/120
        if (!param(1)) return {0};
        if (n(2) > 1) head.SetAdvance((n(2) - 1) * kHmiUnit);
        return {3};
      case 30:  // VMI (n - 1)/48
        if (!param(1)) return {0};
        if (n(2) > 1) head.SetSpacing((n(2) - 1) * kVmiUnit);
        return {3};
      case kHt:  // absolute horizontal tab to column n
        if (!param(1)) return {0};
        head.MoveTo(head.leftMargin() + (n(2) > 0 ? n(2) - 1 : 0) * head.advance());
        return {3};
      case kVt:  // absolute vertical tab to line n
        if (!param(1)) return {0};
        head.MoveDownTo((n(2) > 0 ? n(2) - 1 : 0) * head.spacing());
        return {3};
      case kFf:  // lines per form
        if (!param(1)) return {0};
        if (n(2) > 0) head.SetFormLength(n(2) * head.spacing());
        return {3};
      case kCr: case 26:  // remote reset: ESC CR P, ESC SUB I
        if (!param(1)) return {0};
        return {3};
      case kLf: head.Feed(-head.spacing()); return {2};
      case 'D': head.Feed(-head.spacing() / 2); return {2};
      case 'U': head.Feed(head.spacing() / 2); return {2};
      case kBs: head.Backspace(kHmiUnit); return {2};
      case '1': head.AddTabStop(head.x()); return {2};
      case '8': head.ClearTabStop(head.x()); return {2};
      case '2': head.SetTabStops({}); return {2};
      case '9': head.SetLeftMargin(head.x()); return {2};
      case '0': head.SetRightMargin(head.x()); return {2};
      // Print modes the page does not show: bold, shadow, underline,
      // backward printing, proportional spacing, graphics, ribbon.
      case 'O': case '&': case 'W': case 'X': case 'R': case '5': case '6': case '/': case '\\': case 'P':
      case 'Q': case '3': case '4': case 'A': case 'B': case '-': case 'C': case 'T': case 'S':
        return {2};
      default: return {2, true};
    }
  }
};

}  // namespace

std::unique_ptr<PrinterCodes> MakeDiabloF10Codes() { return std::make_unique<DiabloF10>(); }

}  // namespace korv::render
