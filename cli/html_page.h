// The catalogue as one self-contained HTML page, for a person who opens it
// from disk in any browser: every disk with its comment and files, a search
// box that filters disks and files as one types, and a small chart of the
// record file's share in use and the most common extensions. Nothing is
// fetched: the style, the script and the chart (SVG) are in the page, and
// its content security policy forbids every request. Where the side store
// knows them, each file's size and date are shown (and the files without a
// record, in folders and past the 117), and the files of every disk can be
// sorted by either.
#pragma once

#include <string>
#include <vector>

#include "cli/html_writer.h"
#include "cli/store_facts.h"
#include "index/catalogue_snapshot.h"
#include "index/disk.h"

namespace korv::cli {

// The page handed to `sink` in parts, one after the other.
void WriteHtmlPage(const CatalogueSnapshot& catalogue, const HtmlWriter::Sink& sink);
// The same with the facts of the store (when it can be read).
void WriteHtmlPage(const CatalogueSnapshot& catalogue, const SideStoreQueries& store, const HtmlWriter::Sink& sink);
// The page whole.
std::string HtmlPage(const CatalogueSnapshot& catalogue);

// The chart, for tests (CP437 text is made safe by AppendHtmlText,
// html_writer.h).
std::string ChartSvg(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks);

}  // namespace korv::cli
