// korvane identify DAT...: each disk with facts against the sets of Logiqx
// XML DAT files: matched (its image is a rom of a set: the set's name),
// a near match (not its image, but a set whose roms are exactly the
// disk's files by content: the same floppy, another dump), or unknown.
// Roms are compared by SHA-1 where both sides have it, else MD5, else
// CRC32 and size.
#include <map>
#include <set>
#include <unordered_map>

#include "cli/command.h"
#include "cli/dat_file.h"
#include "cli/disk_json.h"
#include "cli/output_form.h"
#include "cli/shown_text.h"
#include "cli/store_facts.h"

namespace korv::cli {

namespace {

struct IdentifyOptions {
  std::vector<std::string> dats;
  FormFlags flags;
};

// A rom of a set of a DAT file.
struct RomRef {
  std::size_t dat = 0, game = 0, rom = 0;
};

// Every rom of every DAT, found by its checksums.
class RomIndex {
 public:
  explicit RomIndex(const std::vector<DatFile>& dats) : dats_(dats) {
    for (std::size_t d = 0; d < dats.size(); ++d) {
      for (std::size_t g = 0; g < dats[d].games.size(); ++g) {
        const DatGame& game = dats[d].games[g];
        for (std::size_t r = 0; r < game.roms.size(); ++r) {
          const DatRom& rom = game.roms[r];
          RomRef ref{d, g, r};
          if (!rom.sha1.empty()) bySha1_[rom.sha1].push_back(ref);
          if (!rom.md5.empty()) byMd5_[rom.md5].push_back(ref);
          if (!rom.crc32.empty()) byCrc_[rom.crc32].push_back(ref);
        }
      }
    }
  }

  const DatRom& Rom(const RomRef& r) const { return dats_[r.dat].games[r.game].roms[r.rom]; }
  const DatGame& Game(const RomRef& r) const { return dats_[r.dat].games[r.game]; }
  const DatFile& Dat(const RomRef& r) const { return dats_[r.dat]; }

  // The roms with these bytes: by the strongest checksum both sides have.
  std::vector<RomRef> Find(const std::string& sha1, const std::string& md5, const std::string& crc32,
                           const std::optional<std::int64_t>& size) const {
    std::vector<RomRef> found;
    auto consider = [&](const std::unordered_map<std::string, std::vector<RomRef>>& index, const std::string& key) {
      if (key.empty()) return;
      auto it = index.find(key);
      if (it == index.end()) return;
      for (const RomRef& ref : it->second) {
        const DatRom& rom = Rom(ref);
        // Decided by the strongest checksum both have; a size both have must agree.
        if (!sha1.empty() && !rom.sha1.empty() && rom.sha1 != sha1) continue;
        if (!md5.empty() && !rom.md5.empty() && rom.md5 != md5) continue;
        if (!crc32.empty() && !rom.crc32.empty() && rom.crc32 != crc32) continue;
        if (size && rom.size && *size != *rom.size) continue;
        found.push_back(ref);
      }
    };
    consider(bySha1_, sha1);
    if (found.empty()) consider(byMd5_, md5);
    if (found.empty()) consider(byCrc_, crc32);
    return found;
  }

 private:
  const std::vector<DatFile>& dats_;
  std::unordered_map<std::string, std::vector<RomRef>> bySha1_, byMd5_, byCrc_;
};

enum class Verdict { Matched, NearMatch, Unknown, NoFacts };

const char* VerdictText(Verdict v) {
  switch (v) {
    case Verdict::Matched: return "matched";
    case Verdict::NearMatch: return "near match";
    case Verdict::Unknown: return "unknown";
    case Verdict::NoFacts: return "no facts";
  }
  return "";
}

struct Identified {
  int disk = 0;
  std::string volume;  // UTF-8
  Verdict verdict = Verdict::Unknown;
  std::optional<RomRef> rom;  // matched: the image's rom; near match: a rom of the set
};

// The set whose roms are exactly the disk's files (folders and empty files
// left out on both sides), by content.
std::optional<RomRef> SetOfTheSameFiles(const RomIndex& index, const std::vector<FileFacts>& files) {
  std::map<std::pair<std::size_t, std::size_t>, std::set<std::size_t>> romsFound;  // (dat, game) -> roms
  std::set<std::string> contents;
  for (const FileFacts& f : files) {
    if (f.isDir || !f.size || *f.size == 0) continue;
    if (f.sha1.empty() && f.md5.empty() && f.crc32.empty()) return std::nullopt;  // a file not read: no verdict
    contents.insert(!f.sha1.empty() ? f.sha1 : !f.md5.empty() ? f.md5 : f.crc32);
    for (const RomRef& ref : index.Find(f.sha1, f.md5, f.crc32, f.size)) romsFound[{ref.dat, ref.game}].insert(ref.rom);
  }
  if (contents.empty()) return std::nullopt;
  for (const auto& [game, roms] : romsFound) {
    RomRef first{game.first, game.second, *roms.begin()};
    const DatGame& g = index.Game(first);
    std::size_t nonEmpty = 0;
    for (const DatRom& rom : g.roms)
      if (!rom.size || *rom.size > 0) ++nonEmpty;
    if (roms.size() == nonEmpty && nonEmpty == contents.size()) return first;
  }
  return std::nullopt;
}

Identified Identify(const RomIndex& index, const Disk& disk, const SideStoreQueries& store) {
  Identified id{disk.number, Shown(disk.volume), Verdict::NoFacts, std::nullopt};
  std::optional<DiskFacts> facts = store.FactsOfDisk(disk.number);
  if (!facts) return id;
  std::vector<RomRef> image = index.Find(facts->imageSha1, facts->imageMd5, facts->imageCrc32, facts->imageSize);
  if (!image.empty()) {
    id.verdict = Verdict::Matched;
    id.rom = image.front();
    return id;
  }
  if (std::optional<RomRef> set = SetOfTheSameFiles(index, store.FilesOf(disk.number))) {
    id.verdict = Verdict::NearMatch;
    id.rom = set;
    return id;
  }
  id.verdict = Verdict::Unknown;
  return id;
}

std::string TextReport(const RomIndex& index, const std::vector<Identified>& found) {
  std::string out;
  for (const Identified& id : found) {
    std::string line = RightUtf8(std::to_string(id.disk), 3) + "  " + PadUtf8(id.volume, 20) + "  " +
                       PadUtf8(VerdictText(id.verdict), 10);
    if (id.rom) {
      line += "  " + index.Game(*id.rom).name;
      if (id.verdict == Verdict::Matched) line += " [" + index.Rom(*id.rom).name + "]";
      else line += " (the same files, another image: a different dump)";
    }
    out += line;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += "\n";
  }
  return out;
}

std::string JsonReport(const RomIndex& index, const std::vector<Identified>& found) {
  JsonValue list = JsonValue::Array();
  for (const Identified& id : found) {
    JsonValue item = {{"disk", id.disk}, {"volume", id.volume}, {"result", VerdictText(id.verdict)}};
    if (id.rom) {
      item.Set("set", index.Game(*id.rom).name);
      item.Set("dat", index.Dat(*id.rom).path);
      if (id.verdict == Verdict::Matched) item.Set("rom", index.Rom(*id.rom).name);
    }
    list.Append(std::move(item));
  }
  return JsonText(list);
}

int RunIdentify(const IdentifyOptions& options, Tool& tool) {
  CatalogueSnapshot catalogue = tool.ReadCatalogue();
  SideStoreQueries store = OpenFacts(tool, catalogue, true);
  std::vector<DatFile> dats;
  bool problems = false;
  for (const std::string& path : options.dats) {
    DatFile dat = ReadDatFile(path);
    for (const std::string& problem : dat.problems) tool.err << "korvane: identify: " << path << ": " << problem << '\n';
    problems = problems || !dat.problems.empty();
    if (!dat.unreadable) dats.push_back(std::move(dat));
  }
  RomIndex index(dats);
  std::vector<Identified> found;
  for (const Disk& disk : DisksOf(catalogue)) found.push_back(Identify(index, disk, store));
  tool.Emit(options.flags.json ? JsonReport(index, found) : TextReport(index, found));
  return problems ? kExitNothingOrProblem : kExitOk;
}

}  // namespace

Command AddIdentifyCommand(CommandLine& korvane) {
  auto options = std::make_shared<IdentifyOptions>();
  CommandLine identify = korvane.AddCommand(
      "identify", "each disk against DAT files (Logiqx XML): matched, near match (another dump) or unknown");
  identify.AddOption("dat", options->dats, "DAT files").Required().TypeName("DAT");
  identify.Footer(
      "A disk is matched when its image (the raw sectors, after any unpacking) is a rom of a set,\n"
      "a near match when a set's roms are exactly its files by content but its image is none of\n"
      "them (a different dump of the same floppy), unknown otherwise; \"no facts\" when the side\n"
      "store knows nothing of it. A DAT file that cannot be read, or a set in it that is faulty,\n"
      "gets one line on the error stream and the exit status 1; the other files are still used.");
  AddFormFlags(identify, options->flags, false);
  return {identify, [options](Tool& tool) { return RunIdentify(*options, tool); }};
}

}  // namespace korv::cli
