// The Epson MX-80 and its IBM-compatible kin: 10 characters per inch,
// condensed (132 characters on the 8-inch line), expanded, the 1/6, 1/8,
// n/72 and n/216 inch line spacings, 66-line forms, tab stops, margins,
// skipped perforation, and a full line printed and continued on the next.
// Escape sequences of the later Epson printers are read to their end too,
// so that their parameters never come out as text; what they select that
// this page does not show (emphasis, graphics dots) is passed over.
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/printer_codes.h"

namespace korv::render {

namespace {

constexpr int kLineWidth = 8 * kXUnitsPerInch;
constexpr int kPica = kTenPerInch;                // 10 per inch
constexpr int kElite = kXUnitsPerInch / 12;       // 12 per inch
constexpr int kCondensed = kLineWidth / 132;      // 132 on 8 inches
constexpr int kFifteen = kXUnitsPerInch / 15;     // 15 per inch
constexpr int kDotsPer216 = kYUnitsPerInch / 216;
constexpr int kDotsPer72 = kYUnitsPerInch / 72;

// How many parameter bytes follow ESC and the command byte. Lists run to a
// NUL; graphics carry a count of their own.
enum class Form { Fixed, NulList, Graphics, StarGraphics, NineDotGraphics, FormLength, UserCharacters, Channels };

struct Sequence {
  Form form = Form::Fixed;
  int params = 0;  // Fixed: bytes; NulList: most values
};

std::optional<Sequence> SequenceOf(unsigned char command) {
  switch (command) {
    // No parameter.
    case '@': case '0': case '1': case '2': case '4': case '5': case '6': case '7': case '8': case '9':
    case '<': case '=': case '>': case '#': case 'E': case 'F': case 'G': case 'H': case 'M': case 'P':
    case 'g': case 'O': case 'T': case kSi: case kSo:
      return Sequence{};
    // One parameter byte.
    case '3': case 'A': case 'J': case 'j': case 'N': case 'Q': case 'l': case 'R': case 'S': case 'U':
    case 'W': case '-': case '!': case 'x': case 'p': case 'k': case 's': case 'i': case 'a': case '/':
    case 'I': case 'm': case 't': case 'q': case 'w': case 'r': case '%': case ' ': case 25:
      return Sequence{Form::Fixed, 1};
    // Two parameter bytes.
    case '$': case '\\': case '?': case 'e': case 'f':
      return Sequence{Form::Fixed, 2};
    case ':':
      return Sequence{Form::Fixed, 3};
    case 'D': return Sequence{Form::NulList, 32};
    case 'B': return Sequence{Form::NulList, 16};
    case 'b': return Sequence{Form::Channels, 16};
    case 'C': return Sequence{Form::FormLength};
    case 'K': case 'L': case 'Y': case 'Z': return Sequence{Form::Graphics};
    case '*': return Sequence{Form::StarGraphics};
    case '^': return Sequence{Form::NineDotGraphics};
    case '&': return Sequence{Form::UserCharacters};
    default: return std::nullopt;
  }
}

// The length of the sequence at `s` (ESC, command, parameters); 0 when the
// stream ends inside it.
std::size_t SequenceLength(std::string_view s, const Sequence& seq) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  auto need = [&](std::size_t n) { return s.size() >= n ? n : 0; };
  switch (seq.form) {
    case Form::Fixed: return need(2 + static_cast<std::size_t>(seq.params));
    case Form::NulList:
    case Form::Channels: {
      std::size_t i = seq.form == Form::Channels ? 3 : 2;
      if (s.size() < i) return 0;
      for (int n = 0; n < seq.params; ++n, ++i) {
        if (i >= s.size()) return 0;
        if (at(i) == 0) return i + 1;
      }
      return i;
    }
    case Form::FormLength:
      if (s.size() < 3) return 0;
      return need(at(2) == 0 ? 4 : 3);
    case Form::Graphics:
      if (s.size() < 4) return 0;
      return need(4 + at(2) + 256u * at(3));
    case Form::StarGraphics: {
      if (s.size() < 5) return 0;
      std::size_t columns = at(3) + 256u * at(4);
      std::size_t perColumn = at(2) >= 32 ? 3 : 1;
      return need(5 + columns * perColumn);
    }
    case Form::NineDotGraphics:
      if (s.size() < 5) return 0;
      return need(5 + 2 * (at(3) + 256u * at(4)));
    case Form::UserCharacters: {
      if (s.size() < 5) return 0;
      int first = at(3), last = at(4);
      std::size_t count = last >= first ? static_cast<std::size_t>(last - first + 1) : 0;
      return need(5 + count * 12);
    }
  }
  return 0;
}

// Dots per inch of the graphics densities, for how far a graphics line
// moves the head.
int GraphicsDensity(unsigned char command, unsigned char mode) {
  switch (command) {
    case 'K': return 60;
    case 'L': case 'Y': return 120;
    case 'Z': return 240;
    default: break;
  }
  static const int kModes[] = {60, 120, 120, 240, 80, 72, 90};
  return mode < 7 ? kModes[mode] : 60;
}

class EpsonMx80 : public PrinterCodes {
 public:
  PrintHead PowerOn() override {
    *this = EpsonMx80{};
    PrintHead head(kLineWidth, kElevenInches, kPica, kSixPerInch);
    DefaultTabs(head);
    return head;
  }

  CodeRead Read(std::string_view rest, PrintHead& head) override {
    unsigned char code = static_cast<unsigned char>(rest[0]);
    switch (code) {
      case kCr: head.CarriageReturn(); EndLine(head); return {1};
      case kLf: head.CarriageReturn(); head.LineFeed(); EndLine(head); return {1};
      case kVt: head.CarriageReturn(); head.VerticalTab(); EndLine(head); return {1};
      case kFf: head.FormFeed(); EndLine(head); return {1};
      case kBs: head.Backspace(head.advance()); return {1};
      case kHt: head.HorizontalTab(); return {1};
      case kSo: oneLineExpanded_ = true; Apply(head); return {1};
      case kDc4: oneLineExpanded_ = false; Apply(head); return {1};
      case kSi: condensed_ = true; Apply(head); return {1};
      case kDc2: condensed_ = false; Apply(head); return {1};
      case kCan: head.CancelLine(); return {1};
      case kDel: head.DeleteLast(); return {1};
      case 7: case 17: case 19: return {1};  // bell, select, deselect
      case kEsc: return Escape(rest, head);
      default: return {1, true};
    }
  }

 private:
  CodeRead Escape(std::string_view s, PrintHead& head) {
    if (s.size() < 2) return {0};
    unsigned char command = static_cast<unsigned char>(s[1]);
    std::optional<Sequence> seq = SequenceOf(command);
    if (!seq) return {2, true};
    std::size_t length = SequenceLength(s, *seq);
    if (length == 0) return {0};
    Apply(command, s.substr(0, length), head);
    return {length};
  }

  void Apply(unsigned char command, std::string_view s, PrintHead& head) {
    auto n = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(s[i])); };
    switch (command) {
      case '@': {
        // Reset: the modes of power-on; the paper stays where it is.
        *this = EpsonMx80{};
        head.SetSpacing(kSixPerInch);
        head.SetFormLength(kElevenInches);
        head.SetPerforationSkip(0);
        head.SetRightMargin(kLineWidth);
        head.SetLeftMargin(0);
        Apply(head);
        DefaultTabs(head);
        head.SetVerticalTabStops({});
        return;
      }
      case '0': head.SetSpacing(kEightPerInch); return;
      case '1': head.SetSpacing(7 * kDotsPer72); return;
      case '2': head.SetSpacing(kSixPerInch); return;
      case '3': head.SetSpacing(n(2) * kDotsPer216); return;
      case 'A': head.SetSpacing(n(2) * kDotsPer72); return;
      case 'J': head.Feed(n(2) * kDotsPer216); return;
      case 'j': head.Feed(-n(2) * kDotsPer216); return;
      case 'C':
        if (n(2) == 0) head.SetFormLength(n(3) * kYUnitsPerInch);
        else head.SetFormLength(n(2) * head.spacing());
        return;
      case 'N': head.SetPerforationSkip(n(2) * head.spacing()); return;
      case 'O': head.SetPerforationSkip(0); return;
      case 'M': pitch_ = kElite; Apply(head); return;
      case 'P': pitch_ = kPica; Apply(head); return;
      case 'g': pitch_ = kFifteen; Apply(head); return;
      case kSi: condensed_ = true; Apply(head); return;
      case kSo: oneLineExpanded_ = true; Apply(head); return;
      case 'W': expanded_ = (n(2) & 1) != 0; Apply(head); return;
      case '!': {
        int mode = n(2);
        pitch_ = (mode & 1) ? kElite : kPica;
        condensed_ = (mode & 4) != 0;
        expanded_ = (mode & 32) != 0;
        Apply(head);
        return;
      }
      case ' ': extra_ = n(2) * (kXUnitsPerInch / 120); Apply(head); return;
      case 'l': head.SetLeftMargin(n(2) * head.advance()); return;
      case 'Q': head.SetRightMargin(n(2) * head.advance()); return;
      case 'D': {
        std::vector<int> stops;
        for (std::size_t i = 2; i < s.size() && n(i) != 0; ++i) stops.push_back(n(i) * head.advance());
        head.SetTabStops(stops);
        return;
      }
      case 'B': {
        std::vector<int> stops;
        for (std::size_t i = 2; i < s.size() && n(i) != 0; ++i) stops.push_back(n(i) * head.spacing());
        head.SetVerticalTabStops(stops);
        return;
      }
      case '$': head.MoveTo(head.leftMargin() + (n(2) + 256 * n(3)) * (kXUnitsPerInch / 60)); return;
      case '\\': {
        int v = static_cast<std::int16_t>(n(2) + 256 * n(3));
        head.MoveTo(head.x() + v * (kXUnitsPerInch / 120));
        return;
      }
      case 'K': case 'L': case 'Y': case 'Z': case '*': case '^': {
        // Graphics: the dots are not drawn; the head moves over their width.
        bool star = command == '*' || command == '^';
        int columns = star ? n(3) + 256 * n(4) : n(2) + 256 * n(3);
        int density = GraphicsDensity(command, star ? static_cast<unsigned char>(n(2)) : 0);
        head.MoveTo(head.x() + columns * kXUnitsPerInch / density);
        return;
      }
      default: return;  // modes the page does not show
    }
  }

  // The width of a character from the modes in force.
  void Apply(PrintHead& head) const {
    int width = pitch_;
    if (condensed_ && pitch_ == kPica) width = kCondensed;
    if (expanded_ || oneLineExpanded_) width *= 2;
    head.SetAdvance(width + extra_);
  }

  void EndLine(PrintHead& head) {
    if (!oneLineExpanded_) return;
    oneLineExpanded_ = false;
    Apply(head);
  }

  // Tab stops every eight characters.
  void DefaultTabs(PrintHead& head) const {
    std::vector<int> stops;
    for (int x = 8 * head.advance(); x < kLineWidth; x += 8 * head.advance()) stops.push_back(x);
    head.SetTabStops(stops);
  }

  int pitch_ = kPica;
  bool condensed_ = false;
  bool expanded_ = false;
  bool oneLineExpanded_ = false;
  int extra_ = 0;
};

}  // namespace

std::unique_ptr<PrinterCodes> MakeEpsonMx80Codes() { return std::make_unique<EpsonMx80>(); }

}  // namespace korv::render
