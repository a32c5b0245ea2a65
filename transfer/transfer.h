// XFERDISK: moves a catalogue from the data floppy in drive A into a prepared
// record file on drive B, C, D or E, packing the disk blocks, dropping blank
// records, giving blocks without comment records an empty pair, rebuilding
// the pointer table, and writing fresh settings and pointer files there.
#pragma once

#include "platform/machine.h"

namespace korv {

// How a transfer run ends (its exit status).
enum TransferExit : int {
  kTransferDone = 0,     // "Transfer complete"
  kTransferFailed = 1,   // a file or device error, or an unusable source (reported)
  kTransferRefused = 2,  // destination not initialised, or the same files as drive A
};

// Runs the two questions, the copy, the rebuild and the writing of the
// destination files. Installs no error trap: a file or device error ends the
// run with a report (machine.ReportAtExit). Drive A is only read. Returns the
// exit status.
int RunTransfer(Machine& machine);

}  // namespace korv
