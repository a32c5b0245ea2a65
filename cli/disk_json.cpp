// Disks and files as JSON values.
#include "cli/disk_json.h"

#include "cli/shown_text.h"
#include "index/integrity_check.h"

namespace korv::cli {

nlohmann::json FileJson(const DiskFileEntry& file) {
  return {{"name", Shown(NamePart(file))},
          {"extension", Shown(ExtensionPart(file))},
          {"description", Shown(file.description)},
          {"record", file.record}};
}

nlohmann::json DiskJson(const Disk& disk, bool withFiles) {
  long freeBytes = FreeBytesValue(disk);
  nlohmann::json json = {{"number", disk.number},
                         {"volume", Shown(disk.volume)},
                         {"freeBytes", freeBytes < 0 ? nlohmann::json(nullptr) : nlohmann::json(freeBytes)},
                         {"comment", Shown(disk.comment)},
                         {"fileCount", disk.files.size()},
                         {"firstRecord", disk.firstRecord},
                         {"lastRecord", disk.lastRecord}};
  if (disk.blockCut) json["blockCut"] = true;  // only the block's first records were read
  if (!withFiles) return json;
  nlohmann::json files = nlohmann::json::array();
  for (const DiskFileEntry& file : disk.files) files.push_back(FileJson(file));
  json["files"] = std::move(files);
  return json;
}

nlohmann::json CatalogueJson(const CatalogueSnapshot& catalogue, const std::vector<Disk>& disks) {
  nlohmann::json list = nlohmann::json::array();
  for (const Disk& disk : disks) list.push_back(DiskJson(disk, true));
  return {{"lastDateUsed", Shown(catalogue.settings.lastDateUsed)},
          {"lastDiskNumber", catalogue.settings.lastDiskNumber},
          {"recordsUsed", catalogue.settings.usedRecords},
          {"recordCapacity", catalogue.settings.recordCapacity},
          {"problems", FaultCount(CheckCatalogue(catalogue))},
          {"disks", std::move(list)}};
}

std::string JsonText(const nlohmann::json& value) { return value.dump(2) + "\n"; }

}  // namespace korv::cli
