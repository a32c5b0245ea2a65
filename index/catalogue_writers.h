// The writers of the catalogue besides the store: a block written back in
// place (comment mode), a disk deleted, the settings and pointers saved (the
// exits). Each is one all-or-nothing update (CatalogueUpdate).
#pragma once

#include <vector>

#include "store/catalogue_files.h"

namespace korv {

// Writes `block` entries 1..length back over records first..first+length-1
// (length at most a buffer's worth: HeldBlockLength).
void WriteBackBlock(CatalogueFiles& files, const RecordBuffer& block, int first, int length);

// Deletes disk n: its block (as far as it surely is the disk's: a damaged
// pointer may name other disks' records) becomes blank records, which stay
// until a compress, and its pointers become 0; the settings and pointer
// files are saved with it. The last disk number is lowered when n is it,
// also when the disk turns out not to be in the index (then only in memory,
// and false is returned). Abandoned before the commit, the disk stays, and
// so does the last disk number that keeps it in the pointer file.
bool DeleteDisk(CatalogueFiles& files, int n);

// Deletes disks `numbers`, in that order, each as DeleteDisk does, all in
// one update: every one of them or none. Each must be in the index (the
// caller checks): a number that is not is passed over.
void DeleteDisks(CatalogueFiles& files, const std::vector<int>& numbers);

// The settings (with today's date) and the pointers written as one update.
void SaveCatalogue(CatalogueFiles& files);

}  // namespace korv
