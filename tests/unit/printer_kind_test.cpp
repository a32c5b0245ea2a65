// The printer codes of the settings read into kinds and written back.
#include "store/printer_kind.h"

#include <gtest/gtest.h>

namespace korv {
namespace {

TEST(PrinterKind, ParsesTheThreeStoredCodesExactly) {
  struct Case { const char* code; PrinterKind kind; };
  // The match is exact: lower case, a trailing space or a lost hyphen each give Unknown, just as
  // the empty code does.
  const Case cases[] = {{"MX-80", PrinterKind::Mx80},     {"DIABLO", PrinterKind::Diablo},
                        {"ANY", PrinterKind::Any},        {"mx-80", PrinterKind::Unknown},
                        {"MX-80 ", PrinterKind::Unknown}, {"MX80", PrinterKind::Unknown},
                        {"", PrinterKind::Unknown},       {"EPSON", PrinterKind::Unknown}};
  // The brackets make a trailing space or an empty code visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(ParsePrinterKind(c.code), c.kind) << '[' << c.code << ']';
}

TEST(PrinterKind, CodeOfEachKindParsesBackToIt) {
  for (PrinterKind kind : {PrinterKind::Mx80, PrinterKind::Diablo, PrinterKind::Any})
    EXPECT_EQ(ParsePrinterKind(PrinterCode(kind)), kind);
  // The loop alone would still pass if both directions changed a spelling together, so one is
  // pinned as text.
  EXPECT_EQ(PrinterCode(PrinterKind::Mx80), "MX-80");
  // Unknown does not keep what was read: "EPSON" would be written back as "".
  EXPECT_EQ(PrinterCode(PrinterKind::Unknown), "");
}

}  // namespace
}  // namespace korv
