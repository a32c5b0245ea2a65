// The compressing exit's first step (ALT F10): the record file compressed
// and the pointers rebuilt (index/compress), with the two screens that say so.
#include "catalog/catalogue.h"
#include "index/compress.h"

namespace korv {

namespace {

void ShowCompressScreen(Console& con, const char* text) {
  con.ClearScreen();
  con.Locate(20, 15, 0);
  con.PrintText(text, true);
}

}  // namespace

void CompressRecordFile(Catalogue& c) {
  ShowCompressScreen(c.console, "COMPRESSING DATA FILE");
  CompressCatalogue(c.files, [&c] { ShowCompressScreen(c.console, "REBUILDING DATA POINTERS"); });
}

}  // namespace korv
