// Disks and files as JSON values.
#include "cli/disk_json.h"

#include "cli/shown_text.h"
#include "index/integrity_check.h"

namespace korv::cli {

JsonValue FileJson(const DiskFileEntry& file) {
  return {{"name", Shown(NamePart(file))},
          {"extension", Shown(ExtensionPart(file))},
          {"description", Shown(file.description)},
          {"record", file.record}};
}

JsonValue DiskJson(const Disk& disk, bool withFiles) {
  long freeBytes = FreeBytesValue(disk);
  JsonValue json = {{"number", disk.number},
                    {"volume", Shown(disk.volume)},
                    {"freeBytes", freeBytes < 0 ? JsonValue(nullptr) : JsonValue(freeBytes)},
                    {"comment", Shown(disk.comment)},
                    {"fileCount", disk.files.size()},
                    {"firstRecord", disk.firstRecord},
                    {"lastRecord", disk.lastRecord}};
  if (disk.blockCut) json.Set("blockCut", true);  // only the block's first records were read
  if (!withFiles) return json;
  JsonValue files = JsonValue::Array();
  for (const DiskFileEntry& file : disk.files) files.Append(FileJson(file));
  json.Set("files", std::move(files));
  return json;
}

void WriteCatalogueJson(const CatalogueSnapshot& catalogue,
                        const std::function<void(JsonValue& diskJson, const Disk& disk)>& complete,
                        const std::function<void(std::string_view)>& write) {
  // The object's members in the order JsonText prints them (by name):
  // "disks" first, each disk's value printed alone and indented as the
  // array's element; the rest after it.
  JsonValue rest = {{"lastDateUsed", Shown(catalogue.settings.lastDateUsed)},
                    {"lastDiskNumber", catalogue.settings.lastDiskNumber},
                    {"recordsUsed", catalogue.settings.usedRecords},
                    {"recordCapacity", catalogue.settings.recordCapacity},
                    {"problems", FaultCount(CheckCatalogue(catalogue))}};
  constexpr std::size_t kPart = 64 * 1024;
  std::string out = "{\n  \"disks\": [";
  out.reserve(kPart + 4096);
  bool first = true;
  ForEachDisk(catalogue, [&](const Disk& disk) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    // Raw line ends come only from the layout (strings escape theirs).
    JsonValue json = DiskJson(disk, true);
    complete(json, disk);
    const std::string text = JsonIndented(json);
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
      out.append(text, from, at + 1 - from);
      out += "    ";
    }
    out.append(text, from, std::string::npos);
    if (out.size() >= kPart) {
      write(out);
      out.clear();
    }
  });
  out += first ? "]" : "\n  ]";
  // The other members as dump prints them, after the array.
  const std::string tail = JsonIndented(rest);  // "{\n  \"lastDateUsed\": ...\n}"
  out += ",";
  out.append(tail, 1, std::string::npos);
  out += "\n";
  write(out);
}

}  // namespace korv::cli
