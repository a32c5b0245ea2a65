// The HTML page: the catalogue written out as static HTML (readable with
// the script off and when printed), and a short script that filters it.
#include "cli/html_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "cli/shown_text.h"

namespace korv::cli {

namespace {

// The selectors depend on the markup PutDisk writes (.disk, .v, .c, td.s, td.d, tr.o) and on the
// ids the script looks up. The hidden rule is marked important because the script filters by
// setting that attribute, and no other display rule may override it. content-visibility lets the
// browser skip laying out disks that are off screen, with 8rem as their assumed height; the print
// rules turn it back on for all disks and drop the search box.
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
td.s{text-align:right;white-space:nowrap;width:6em}
td.d{white-space:nowrap;width:10.5em;font-variant-numeric:tabular-nums}
tr.o td:first-child{white-space:normal;overflow-wrap:anywhere}
#sort{font-size:.9rem;margin-top:.3rem}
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
// Sorting: the files of every disk by size or date (files without one
// last), or back in the catalogue's order; rows keep their place in the
// filter's lists, only the tables' order changes.
var sort=document.getElementById('sort');
if(sort){
  disks.forEach(function(d){d.rows.forEach(function(r,i){r.order=i;
    r.size=r.el.dataset.size===undefined?null:+r.el.dataset.size;r.date=r.el.dataset.date||null;});});
  sort.addEventListener('change',function(){
    var how=sort.value,t0=performance.now();
    var key=how.indexOf('size')===0?'size':how.indexOf('date')===0?'date':null,down=/-down$/.test(how);
    disks.forEach(function(d){
      if(!d.rows.length)return;
      var rows=d.rows.slice().sort(function(a,b){
        if(!key)return a.order-b.order;
        var x=a[key],y=b[key];
        if(x===null||y===null)return x===y?a.order-b.order:(x===null?1:-1);
        if(x===y)return a.order-b.order;
        return (x<y?-1:1)*(down?-1:1);
      });
      var body=d.rows[0].el.parentNode;
      rows.forEach(function(r){body.appendChild(r.el);});
    });
    window.korvaneSortMs=performance.now()-t0;
  });
}
})();
</script>
)";

void AppendMeant(std::string& out, std::string_view stored) { AppendHtmlText(out, MeantPart(stored)); }

// Returns a view into the argument, so the text must outlive the result. Only spaces are cut, at
// both ends; a text of nothing but spaces gives an empty view.
std::string_view TrimmedBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  std::size_t begin = 0;
  while (begin < end && text[begin] == ' ') ++begin;
  return text.substr(begin, end - begin);
}

struct ExtensionCount {
  std::string extension;  // CP437; empty for files without one
  int files = 0;
};

// The `most` most common of the counts by trimmed extension, most files
// first, ties in the order of the extensions.
std::vector<ExtensionCount> MostCommon(const std::map<std::string, int, std::less<>>& trimmed, std::size_t most) {
  std::vector<ExtensionCount> list;
  // The map hands its keys over in order, and the stable sort below keeps that order among equal
  // counts. With BAS 5, COM 9, TXT 5 and a limit of 2 the result is COM 9, BAS 5.
  for (const auto& [extension, files] : trimmed) list.push_back({extension, files});
  std::stable_sort(list.begin(), list.end(),
                   [](const ExtensionCount& a, const ExtensionCount& b) { return a.files > b.files; });
  if (list.size() > most) list.resize(most);
  return list;
}

// For disks held as values, as ChartSvg gets them. It must give the same counts as the overload
// for views below, since both feed the same chart.
std::vector<ExtensionCount> CommonExtensions(const std::vector<Disk>& disks, std::size_t most) {
  // Counted by the stored field first (short texts, hashed), then trimmed.
  std::unordered_map<std::string, int> counts;
  for (const Disk& disk : disks)
    for (const DiskFileEntry& file : disk.files) ++counts[file.extension];
  std::map<std::string, int, std::less<>> trimmed;
  // Adds rather than assigns, because several stored forms can trim to the same extension.
  for (const auto& [stored, files] : counts) trimmed[ExtensionPart(DiskFileEntry{0, {}, stored, {}})] += files;
  return MostCommon(trimmed, most);
}

std::vector<ExtensionCount> CommonExtensions(const std::vector<DiskView>& disks, std::size_t most) {
  // Counted by the three stored bytes first, then trimmed.
  std::unordered_map<std::uint32_t, int> counts;
  for (const DiskView& disk : disks) {
    disk.ForEachFile([&counts](const DiskFileView& file) {
      std::string_view e = file.extension;
      // Packs the three bytes into one integer key, first byte lowest: TXT becomes 0x545854. The
      // casts to unsigned bytes keep characters above 0x7F from being sign-extended over the other
      // bytes. The view must hold at least three bytes, since they are read without a check.
      ++counts[static_cast<std::uint8_t>(e[0]) | static_cast<std::uint8_t>(e[1]) << 8 |
               static_cast<std::uint32_t>(static_cast<std::uint8_t>(e[2])) << 16];
    });
  }
  std::map<std::string, int, std::less<>> trimmed;
  for (const auto& [key, files] : counts) {
    // Undoes the packing in the same byte order. The last byte needs no mask, as the key has
    // nothing above its 24th bit.
    const char stored[3] = {static_cast<char>(key & 0xff), static_cast<char>(key >> 8 & 0xff),
                            static_cast<char>(key >> 16)};
    std::string_view extension = TrimmedBlanks(std::string_view(stored, 3));
    // The map's transparent comparison allows a lookup by view, so a string is built only for an
    // extension met for the first time.
    auto it = trimmed.find(extension);
    if (it == trimmed.end()) it = trimmed.emplace(std::string(extension), 0).first;
    it->second += files;
  }
  return MostCommon(trimmed, most);
}

// One decimal is enough for percentages and SVG lengths. The callers here pass values from 0 to
// 300, which fit the buffer easily.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

void AppendRecordShare(std::string& out, const SettingsRecord& settings) {
  // A negative capacity counts as 0, which the share below treats as an empty bar.
  int capacity = std::max(settings.recordCapacity, 0);
  // The upper bound is never below the count itself, so the clamp only lifts a negative count to
  // 0. A count above the capacity is still printed as it is.
  int used = std::clamp(settings.usedRecords, 0, std::max(capacity, settings.usedRecords));
  // The test avoids a division by zero, and the share stops at 1 so that the bar stays inside its
  // frame. For 250 of 1000 records the share is 0.25, shown as 25.0% and a bar 75.0 wide out of
  // 300.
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

void AppendExtensionBars(std::string& out, const std::vector<ExtensionCount>& common) {
  // The list must come sorted with the largest count first, as MostCommon leaves it, because the
  // first entry sets the scale. An empty list draws an empty chart.
  int most = common.empty() ? 1 : common.front().files;
  // Each row takes 18 units, with 2 spare above and below: ten rows make 184. The step of y in the
  // loop must stay equal to this row height.
  int height = 18 * static_cast<int>(common.size()) + 4;
  out += "<figure><figcaption>Most common extensions</figcaption>"
         "<svg id=\"chart-extensions\" viewBox=\"0 0 300 " + std::to_string(height) +
         "\" role=\"img\" aria-label=\"files by extension\">";
  int y = 2;
  for (const ExtensionCount& e : common) {
    out += "<g class=\"ext\"><text x=\"0\" y=\"" + std::to_string(y + 12) + "\">";
    // Files without an extension get a readable label; the empty text appended next then adds
    // nothing.
    if (e.extension.empty()) out += "(none)";
    AppendHtmlText(out, e.extension);
    // Bars start at 50 and are at most 200 long, and the count stands 4 units past the bar's end.
    // With 30 files against a largest count of 120 the bar is 50.0 wide and its number is at
    // 104.0.
    out += "</text><rect x=\"50\" y=\"" + std::to_string(y + 2) + "\" height=\"12\" width=\"" +
           Number(200.0 * e.files / most) + "\" fill=\"var(--bar)\"/><text x=\"" +
           Number(54 + 200.0 * e.files / most) + "\" y=\"" + std::to_string(y + 12) + "\">" +
           std::to_string(e.files) + "</text></g>";
    y += 18;
  }
  out += "</svg></figure>\n";
}

// Both the full page and ChartSvg draw their charts here, so a change shows in both.
void AppendCharts(std::string& out, const SettingsRecord& settings, const std::vector<ExtensionCount>& common) {
  out += "<div class=\"charts\">\n";
  AppendRecordShare(out, settings);
  AppendExtensionBars(out, common);
  out += "</div>\n";
}

// A file's name as the shell writes it ("NAME.EXT", "NAME"), in HTML.
void PutFileName(HtmlWriter& out, const DiskFileView& file) {
  std::string_view name = TrimmedBlanks(file.name);
  std::string_view extension = TrimmedBlanks(file.extension);
  out.PutText(name);
  // No extension means no dot either, so README does not become "README.".
  if (extension.empty()) return;
  out.Put(".");
  out.PutText(extension);
}

// UTF-8 text (the store's) with the characters HTML gives a meaning escaped.
std::string HtmlAttribute(std::string_view utf8) {
  std::string out;
  // Going byte by byte is correct for UTF-8, since every byte of a multi-byte character is above
  // 0x7F and cannot equal one of these signs. The single quote is left alone, so attribute values
  // built from this must stand in double quotes.
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A file's size and date cells, and their values for sorting.
void PutFactsAttributes(HtmlWriter& out, const FileFacts* f) {
  // Without facts the row carries no data attributes; the script reads their absence as null and
  // puts such rows last in either direction.
  if (!f) return;
  // Tests whether a size is known, not whether it is zero: an empty file gets data-size="0" and
  // sorts as the smallest.
  if (f->size) {
    out.Put(" data-size=\"");
    out.PutNumber(static_cast<long>(*f->size));
    out.Put("\"");
  }
  if (!f->mtime.empty()) {
    // The script compares these values as plain strings, so newest and oldest come out right only
    // for dates written year first with fixed-width parts.
    out.Put(" data-date=\"");
    out.Put(HtmlAttribute(f->mtime));
    out.Put("\"");
  }
}

// Writes both cells even when there are no facts, so the columns stay aligned. The cells are left
// open, here and in PutDisk, because HTML ends a td at the next cell or row.
void PutFactsCells(HtmlWriter& out, const FileFacts* f) {
  out.Put("<td class=\"s\">");
  // A folder is named as such even if a size is recorded for it. An unknown size leaves the cell
  // empty.
  if (f && f->isDir) out.Put("folder");
  else if (f && f->size) out.PutNumber(static_cast<long>(*f->size));
  out.Put("<td class=\"d\">");
  if (f) out.Put(HtmlAttribute(f->mtime));
}

// The script relies on this shape: a section of class disk holding one .v and one .c, and rows
// whose first two cells are name and description. Null facts give a table of two columns,
// otherwise there are four.
void PutDisk(HtmlWriter& out, const DiskView& disk, const DiskWithFacts* facts) {
  out.Put("<section class=\"disk\" id=\"disk-");
  out.PutNumber(disk.number);
  out.Put("\"><h2><span class=\"n\">");
  out.PutNumber(disk.number);
  out.Put("</span> <span class=\"v\">");
  out.PutMeantText(MeantPart(disk.volume));
  out.Put("</span> <small>");
  // When the field holds nothing meant, the whole phrase is left out rather than showing "bytes
  // free" without a number.
  std::string_view freeBytes = MeantPart(disk.freeBytes);
  if (!freeBytes.empty()) {
    out.PutText(freeBytes);
    out.Put(" bytes free, ");
  }
  const int files = disk.FileCount();
  out.PutNumber(files);
  out.Put(files == 1 ? " file" : " files");
  out.Put("</small></h2><p class=\"c\">");
  // The paragraph is written even for an empty comment, because the script reads the text of .c on
  // each disk; the style hides it when empty.
  out.PutMeantText(MeantPart(disk.comment));
  out.Put("</p><table>\n");
  // Counts files in the order ForEachFile visits them, which must be the order of facts->records.
  // An index past the end of that list is treated as a file without facts.
  std::size_t k = 0;
  disk.ForEachFile([&out, &k, facts](const DiskFileView& file) {
    const FileFacts* f = facts && k < facts->records.size() ? facts->records[k] : nullptr;
    ++k;
    out.Put("<tr");
    PutFactsAttributes(out, f);
    out.Put("><td>");
    PutFileName(out, file);
    out.Put("<td>");
    out.PutMeantText(MeantPart(file.description));
    // Decided by the disk, not the file: once the disk has facts, a file lacking them still gets
    // its two empty cells.
    if (facts) PutFactsCells(out, f);
    out.Put("\n");
  });
  // The store's files without a record: their path, size and date.
  if (facts) {
    for (const FileFacts* f : facts->others) {
      out.Put("<tr class=\"o\"");
      PutFactsAttributes(out, f);
      out.Put("><td>");
      out.Put(HtmlAttribute(f->FullName()));
      // These files have no description, but the empty cell must stay: the script reads the second
      // cell of each row, and the size would otherwise land in its place.
      out.Put("<td>");
      PutFactsCells(out, f);
      out.Put("\n");
    }
  }
  out.Put("</table></section>\n");
}

}  // namespace

// The charts alone, without page or style. The limit of 10 extensions matches the one in
// WritePage; the colours are CSS variables that the surrounding page has to define.
std::string ChartSvg(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks) {
  std::string out;
  AppendCharts(out, catalogue.settings, CommonExtensions(disks, 10));
  return out;
}

namespace {

void WritePage(const CatalogueSnapshot& catalogue, const CatalogueFacts& facts, const HtmlWriter::Sink& sink) {
  std::vector<DiskView> disks = DiskViewsOf(catalogue);
  std::size_t files = 0;
  // The totals stand in the header, ahead of the disks, so they have to be counted before any disk
  // is written.
  for (const DiskView& disk : disks) files += static_cast<std::size_t>(disk.FileCount());
  std::string head;
  // The content policy allows inline style and script and blocks everything else, so the page
  // works as a single file. An image, font or script referenced from elsewhere would not load
  // unless the policy is changed too.
  head += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
          "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
          "<title>KORVANE catalogue</title>\n";
  head += kStyle;
  head += "</head><body>\n<header><h1>KORVANE catalogue</h1><p>" + std::to_string(disks.size()) + " disks, " +
          std::to_string(files) + " files; last used ";
  AppendMeant(head, catalogue.settings.lastDateUsed);
  head += "</p>\n";
  AppendCharts(head, catalogue.settings, CommonExtensions(disks, 10));
  head += "</header>\n<div id=\"search\"><input id=\"q\" type=\"search\" autocomplete=\"off\" "
          "placeholder=\"Search names, extensions, descriptions, volumes, comments\" "
          "aria-label=\"Search\"><output id=\"count\" for=\"q\">" +
          std::to_string(disks.size()) + " disks, " + std::to_string(files) + " files</output>";
  // The sort box appears only when there are facts to sort by; the script checks for it before
  // attaching anything. The option values are parsed there: they must begin with size or date, and
  // end in -down for descending order. "catalogue" matches neither and restores the original
  // order.
  if (!facts.Empty()) {
    head += "<label>Files in order of <select id=\"sort\"><option value=\"catalogue\">the catalogue</option>"
            "<option value=\"size-down\">size, largest first</option><option value=\"size-up\">size, smallest "
            "first</option><option value=\"date-down\">date, newest first</option><option value=\"date-up\">date, "
            "oldest first</option></select></label>";
  }
  head += "</div>\n<main>\n";
  // The head is built in memory, but the disks go through the writer to the sink piece by piece,
  // so the page need not be held whole.
  HtmlWriter out(sink);
  out.Put(head);
  for (const DiskView& disk : disks) PutDisk(out, disk, facts.Of(disk.number));
  out.Put("</main>\n");
  // Has to follow the search box and all the disks, because it collects these elements as soon as
  // it runs.
  out.Put(kScript);
  out.Put("</body></html>\n");
  // Hands the sink whatever the writer still holds; without it the end of the page could be
  // missing.
  out.Flush();
}

}  // namespace

// The page without size and date: empty facts leave out the sort box.
void WriteHtmlPage(const CatalogueSnapshot& catalogue, const HtmlWriter::Sink& sink) {
  WritePage(catalogue, CatalogueFacts(), sink);
}

// Falls back to the plain page when the store is unavailable or knows no current disk, so a
// catalogue without a side store still gives a complete page.
void WriteHtmlPage(const CatalogueSnapshot& catalogue, const SideStoreQueries& store, const HtmlWriter::Sink& sink) {
  // The disks as values only when there are facts to pair with their records.
  if (!store.available() || store.CurrentDisks().empty()) return WriteHtmlPage(catalogue, sink);
  WritePage(catalogue, CatalogueFacts(store, DisksOf(catalogue)), sink);
}

// Gathers the parts into one string for callers that want the page as a value. It takes no store,
// so size and date are not in it.
std::string HtmlPage(const CatalogueSnapshot& catalogue) {
  std::string page;
  WriteHtmlPage(catalogue, [&page](std::string_view part) { page += part; });
  return page;
}

}  // namespace korv::cli
