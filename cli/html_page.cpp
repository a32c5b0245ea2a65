// The HTML page: the catalogue written out as static HTML (readable with
// the script off and when printed), and a short script that filters it.
#include "cli/html_page.h"

#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "cli/shown_text.h"
#include "platform/cp437.h"

namespace korv::cli {

namespace {

// For every CP437 byte the UTF-8 of its glyph, or the entity of the four
// characters that HTML gives a meaning.
const std::array<std::string, 256>& HtmlGlyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) AppendUtf8(table[b], Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['"'] = "&quot;";
    return table;
  }();
  return glyphs;
}

constexpr const char* kStyle = R"(<style>
:root{color-scheme:light dark;--line:#8884;--bar:#2b6cb0;--rest:#8883}
*{box-sizing:border-box}
body{font:15px/1.4 system-ui,sans-serif;margin:0 auto;padding:0 .75rem 2rem;max-width:60rem}
h1{font-size:1.4rem;margin:.8rem 0 .2rem}
header p{margin:.2rem 0}
[hidden]{display:none!important}
#search{position:sticky;top:0;padding:.5rem 0;background:Canvas;z-index:1;border-bottom:1px solid var(--line)}
#q{width:100%;font-size:1.05rem;padding:.4rem .5rem}
#count{display:block;font-size:.85rem;opacity:.8;margin-top:.2rem}
.charts{display:flex;flex-wrap:wrap;gap:1rem 2rem;margin:.5rem 0}
.charts figure{margin:0;flex:1 1 18rem}
.charts figcaption{font-size:.85rem;opacity:.8}
.charts svg{width:100%;height:auto;max-width:26rem}
.charts text{font:12px system-ui,sans-serif;fill:currentColor}
.disk{border-top:1px solid var(--line);padding:.4rem 0;content-visibility:auto;contain-intrinsic-size:auto 8rem}
.disk h2{font-size:1.05rem;margin:.2rem 0;overflow-wrap:anywhere}
.disk h2 small{font-weight:normal;opacity:.75;white-space:nowrap}
.n{display:inline-block;min-width:2.5em}
.v,.disk td:first-child{font-family:ui-monospace,"DejaVu Sans Mono",monospace}
.c{margin:.1rem 0 .3rem;font-style:italic;overflow-wrap:anywhere}
.c:empty{display:none}
table{border-collapse:collapse;width:100%}
td{padding:.05rem .5rem .05rem 0;vertical-align:top}
td:first-child{white-space:nowrap;width:9.5em}
td+td{overflow-wrap:anywhere}
@media (max-width:30rem){body{font-size:14px}td:first-child{width:7.5em}.disk h2 small{display:block}}
@media print{#search{display:none}.disk{content-visibility:visible;break-inside:auto}.disk h2{break-after:avoid}
body{max-width:none;font-size:10pt}:root{color-scheme:light}}
</style>
)";

// Filters on every keystroke: a file row is shown when every word of the
// search occurs in its name, extension or description or in its disk's
// volume or comment; a disk when its volume and comment hold every word or
// one of its rows is shown. Only rows whose state changes are touched.
constexpr const char* kScript = R"(<script>
(function(){
var q=document.getElementById('q'),count=document.getElementById('count');
var disks=[],fileTotal=0;
document.querySelectorAll('section.disk').forEach(function(s){
  var rows=[];
  s.querySelectorAll('tr').forEach(function(r){
    var c=r.cells;rows.push({el:r,text:(c[0].textContent+'\n'+c[1].textContent).toLowerCase(),shown:true});
  });
  fileTotal+=rows.length;
  disks.push({el:s,text:(s.querySelector('.v').textContent+'\n'+s.querySelector('.c').textContent).toLowerCase(),rows:rows,shown:true});
});
function show(o,on){if(o.shown!==on){o.shown=on;o.el.hidden=!on;}}
function filter(){
  var t0=performance.now(),words=q.value.toLowerCase().split(/\s+/).filter(Boolean),nd=0,nf=0;
  for(var i=0;i<disks.length;i++){
    var d=disks[i],rest=[];
    for(var w=0;w<words.length;w++)if(d.text.indexOf(words[w])<0)rest.push(words[w]);
    var any=false;
    for(var r=0;r<d.rows.length;r++){
      var row=d.rows[r],on=true;
      for(var k=0;k<rest.length&&on;k++)on=row.text.indexOf(rest[k])>=0;
      show(row,on);if(on){any=true;nf++;}
    }
    var dOn=rest.length===0||any;show(d,dOn);if(dOn)nd++;
  }
  count.textContent=nd+' of '+disks.length+' disks, '+nf+' of '+fileTotal+' files';
  window.korvaneFilterMs=performance.now()-t0;
}
q.addEventListener('input',filter);
if(q.value)filter();
})();
</script>
)";

void AppendMeant(std::string& out, std::string_view stored) { AppendHtmlText(out, MeantText(stored)); }

struct ExtensionCount {
  std::string extension;  // CP437; empty for files without one
  int files = 0;
};

std::vector<ExtensionCount> CommonExtensions(const std::vector<Disk>& disks, std::size_t most) {
  // Counted by the stored field first (short texts, hashed), then trimmed.
  std::unordered_map<std::string, int> counts;
  for (const Disk& disk : disks)
    for (const DiskFileEntry& file : disk.files) ++counts[file.extension];
  std::map<std::string, int> trimmed;
  for (const auto& [stored, files] : counts) trimmed[ExtensionPart(DiskFileEntry{0, {}, stored, {}})] += files;
  std::vector<ExtensionCount> list;
  for (const auto& [extension, files] : trimmed) list.push_back({extension, files});
  std::stable_sort(list.begin(), list.end(),
                   [](const ExtensionCount& a, const ExtensionCount& b) { return a.files > b.files; });
  if (list.size() > most) list.resize(most);
  return list;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

void AppendRecordShare(std::string& out, const SettingsRecord& settings) {
  int capacity = std::max(settings.recordCapacity, 0);
  int used = std::clamp(settings.usedRecords, 0, std::max(capacity, settings.usedRecords));
  double share = capacity > 0 ? std::min(1.0, static_cast<double>(used) / capacity) : 0.0;
  std::string percent = Number(share * 100);
  out += "<figure><figcaption>Record file in use</figcaption>"
         "<svg id=\"chart-records\" viewBox=\"0 0 300 40\" role=\"img\" aria-label=\"" +
         std::to_string(used) + " of " + std::to_string(capacity) + " records in use\">";
  out += "<rect x=\"0\" y=\"4\" width=\"300\" height=\"16\" fill=\"var(--rest)\"/>";
  out += "<rect class=\"used\" x=\"0\" y=\"4\" width=\"" + Number(share * 300) +
         "\" height=\"16\" fill=\"var(--bar)\"/>";
  out += "<text x=\"0\" y=\"36\">" + std::to_string(used) + " of " + std::to_string(capacity) + " records (" +
         percent + "%)</text></svg></figure>\n";
}

void AppendExtensionBars(std::string& out, const std::vector<Disk>& disks) {
  std::vector<ExtensionCount> common = CommonExtensions(disks, 10);
  int most = common.empty() ? 1 : common.front().files;
  int height = 18 * static_cast<int>(common.size()) + 4;
  out += "<figure><figcaption>Most common extensions</figcaption>"
         "<svg id=\"chart-extensions\" viewBox=\"0 0 300 " + std::to_string(height) +
         "\" role=\"img\" aria-label=\"files by extension\">";
  int y = 2;
  for (const ExtensionCount& e : common) {
    out += "<g class=\"ext\"><text x=\"0\" y=\"" + std::to_string(y + 12) + "\">";
    if (e.extension.empty()) out += "(none)";
    AppendHtmlText(out, e.extension);
    out += "</text><rect x=\"50\" y=\"" + std::to_string(y + 2) + "\" height=\"12\" width=\"" +
           Number(200.0 * e.files / most) + "\" fill=\"var(--bar)\"/><text x=\"" +
           Number(54 + 200.0 * e.files / most) + "\" y=\"" + std::to_string(y + 12) + "\">" +
           std::to_string(e.files) + "</text></g>";
    y += 18;
  }
  out += "</svg></figure>\n";
}

void AppendDisk(std::string& out, const Disk& disk) {
  out += "<section class=\"disk\" id=\"disk-" + std::to_string(disk.number) + "\"><h2><span class=\"n\">" +
         std::to_string(disk.number) + "</span> <span class=\"v\">";
  AppendMeant(out, disk.volume);
  out += "</span> <small>";
  std::string freeBytes = MeantText(disk.freeBytes);
  if (!freeBytes.empty()) {
    AppendHtmlText(out, freeBytes);
    out += " bytes free, ";
  }
  out += std::to_string(disk.files.size()) + (disk.files.size() == 1 ? " file" : " files");
  out += "</small></h2><p class=\"c\">";
  AppendMeant(out, disk.comment);
  out += "</p><table>\n";
  for (const DiskFileEntry& file : disk.files) {
    out += "<tr><td>";
    AppendHtmlText(out, FileNameCp437(file));
    out += "<td>";
    AppendMeant(out, file.description);
    out += '\n';
  }
  out += "</table></section>\n";
}

}  // namespace

void AppendHtmlText(std::string& out, std::string_view cp437) {
  const std::array<std::string, 256>& glyphs = HtmlGlyphs();
  // Runs of plain characters go out in one append each.
  std::size_t run = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    char c = cp437[i];
    bool plain = c >= ' ' && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"';
    if (plain) continue;
    out.append(cp437.substr(run, i - run));
    out += glyphs[static_cast<std::uint8_t>(c)];
    run = i + 1;
  }
  out.append(cp437.substr(run));
}

std::string ChartSvg(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks) {
  std::string out = "<div class=\"charts\">\n";
  AppendRecordShare(out, catalogue.settings);
  AppendExtensionBars(out, disks);
  out += "</div>\n";
  return out;
}

std::string HtmlPage(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks) {
  std::size_t files = 0;
  for (const Disk& disk : disks) files += disk.files.size();
  std::string out;
  out.reserve(8192 + disks.size() * 200 + files * 48);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
         "<title>KORVANE catalogue</title>\n";
  out += kStyle;
  out += "</head><body>\n<header><h1>KORVANE catalogue</h1><p>" + std::to_string(disks.size()) + " disks, " +
         std::to_string(files) + " files; last used ";
  AppendMeant(out, catalogue.settings.lastDateUsed);
  out += "</p>\n";
  out += ChartSvg(catalogue, disks);
  out += "</header>\n<div id=\"search\"><input id=\"q\" type=\"search\" autocomplete=\"off\" "
         "placeholder=\"Search names, extensions, descriptions, volumes, comments\" "
         "aria-label=\"Search\"><output id=\"count\" for=\"q\">" +
         std::to_string(disks.size()) + " disks, " + std::to_string(files) + " files</output></div>\n<main>\n";
  for (const Disk& disk : disks) AppendDisk(out, disk);
  out += "</main>\n";
  out += kScript;
  out += "</body></html>\n";
  return out;
}

}  // namespace korv::cli
