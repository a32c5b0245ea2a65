// The catalogue as one self-contained HTML page, for a person who opens it
// from disk in any browser: every disk with its comment and files, a search
// box that filters disks and files as one types, and a small chart of the
// record file's share in use and the most common extensions. Nothing is
// fetched: the style, the script and the chart (SVG) are in the page, and
// its content security policy forbids every request.
#pragma once

#include <string>
#include <vector>

#include "index/catalogue_snapshot.h"
#include "index/disk.h"

namespace korv::cli {

std::string HtmlPage(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks);

// The parts, for tests: CP437 text made safe in HTML text and attributes,
// and the chart.
void AppendHtmlText(std::string& out, std::string_view cp437);
std::string ChartSvg(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks);

}  // namespace korv::cli
