// The DAT reader: libxml2's streaming reader, one node at a time, so that
// memory stays bounded by what is kept (the sets), not by the document.
#include "cli/dat_file.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace korv::cli {

namespace {

// The problems kept of one file; the rest are counted.
constexpr std::size_t kMostProblems = 20;

struct ReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

// The first error libxml2 reports while reading, with its line.
void KeepFirstError(void* context, xmlErrorPtr error) {
  auto* first = static_cast<std::string*>(context);
  if (!first->empty() || !error) return;
  std::string message = error->message ? error->message : "not well-formed";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  *first = "line " + std::to_string(error->line) + ": " + message;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsHex(const std::string& text, std::size_t digits) {
  return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

class DatReader {
 public:
  DatReader(xmlTextReader* reader, DatFile& dat) : reader_(reader), dat_(dat) {}

  // Reads the document; false when it cannot be read on (the reason kept).
  bool Run(std::string& error);

 private:
  // The line of the current element (the parser itself reads ahead).
  int Line() const {
    xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
    return node ? static_cast<int>(xmlGetLineNo(node)) : xmlTextReaderGetParserLineNumber(reader_);
  }
  void Problem(const std::string& line) {
    ++problems_;
    if (dat_.problems.size() < kMostProblems) dat_.problems.push_back(line);
  }
  // The attribute `name` of the current element: none when absent; a value
  // too long is a problem of the set.
  std::optional<std::string> Attribute(const char* name, bool& tooLong) {
    xmlChar* value = xmlTextReaderGetAttribute(reader_, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    if (text.size() > kLongestDatValue) {
      tooLong = true;
      return std::nullopt;
    }
    return text;
  }
  void StartGame();
  void Rom();
  void EndGame();
  bool EntitiesDeclared() const;

  xmlTextReader* reader_;
  DatFile& dat_;
  std::optional<DatGame> game_;
  std::string gameFault_;  // why the set in progress is left out
  int gameDepth_ = -1;
  bool inHeaderName_ = false;
  bool sawRoot_ = false;
  std::size_t problems_ = 0;

 public:
  std::size_t problemCount() const { return problems_; }
};

bool DatReader::EntitiesDeclared() const {
  // The document type node is the internal subset (the reader keeps it;
  // asking for the document would hand the document over).
  xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
  if (!node || node->type != XML_DTD_NODE) return false;
  return reinterpret_cast<xmlDtdPtr>(node)->entities != nullptr;
}

void DatReader::StartGame() {
  game_ = DatGame{};
  gameFault_.clear();
  gameDepth_ = xmlTextReaderDepth(reader_);
  bool tooLong = false;
  std::optional<std::string> name = Attribute("name", tooLong);
  if (tooLong) gameFault_ = "line " + std::to_string(Line()) + ": a set's name longer than " +
                            std::to_string(kLongestDatValue) + " characters";
  else if (!name || name->empty()) gameFault_ = "line " + std::to_string(Line()) + ": a set without a name";
  else game_->name = *name;
  if (xmlTextReaderIsEmptyElement(reader_)) EndGame();
}

void DatReader::Rom() {
  if (!game_ || !gameFault_.empty()) return;
  const std::string at = "line " + std::to_string(Line()) + ": ";
  bool tooLong = false;
  DatRom rom;
  std::optional<std::string> name = Attribute("name", tooLong);
  std::optional<std::string> size = Attribute("size", tooLong);
  std::optional<std::string> crc = Attribute("crc", tooLong);
  std::optional<std::string> md5 = Attribute("md5", tooLong);
  std::optional<std::string> sha1 = Attribute("sha1", tooLong);
  if (tooLong) {
    gameFault_ = at + "a rom's attribute longer than " + std::to_string(kLongestDatValue) + " characters";
    return;
  }
  if (!name || name->empty()) {
    gameFault_ = at + "a rom without a name";
    return;
  }
  rom.name = *name;
  if (size) {
    if (size->empty() || size->size() > 15 || size->find_first_not_of("0123456789") != std::string::npos) {
      gameFault_ = at + "rom \"" + rom.name + "\": size \"" + *size + "\" is not a number of bytes";
      return;
    }
    rom.size = std::stoll(*size);
  }
  struct Digest {
    const char* what;
    std::optional<std::string>& typed;
    std::string& kept;
    std::size_t digits;
  };
  Digest digests[] = {{"crc", crc, rom.crc32, 8}, {"md5", md5, rom.md5, 32}, {"sha1", sha1, rom.sha1, 40}};
  for (Digest& d : digests) {
    if (!d.typed || d.typed->empty()) continue;
    std::string hex = Lower(*d.typed);
    if (!IsHex(hex, d.digits)) {
      gameFault_ = at + "rom \"" + rom.name + "\": " + d.what + " \"" + *d.typed + "\" is not " +
                   std::to_string(d.digits) + " hex digits";
      return;
    }
    d.kept = hex;
  }
  if (rom.crc32.empty() && rom.md5.empty() && rom.sha1.empty()) {
    gameFault_ = at + "rom \"" + rom.name + "\" has no crc, md5 or sha1";
    return;
  }
  game_->roms.push_back(std::move(rom));
}

void DatReader::EndGame() {
  if (!gameFault_.empty()) {
    Problem(gameFault_ + (game_ && !game_->name.empty() ? " (set \"" + game_->name + "\" left out)" : " (set left out)"));
  } else if (game_ && game_->roms.empty()) {
    Problem("set \"" + game_->name + "\" has no rom (left out)");
  } else if (game_) {
    dat_.games.push_back(std::move(*game_));
  }
  game_.reset();
  gameFault_.clear();
  gameDepth_ = -1;
}

bool DatReader::Run(std::string& error) {
  int rc;
  while ((rc = xmlTextReaderRead(reader_)) == 1) {
    int type = xmlTextReaderNodeType(reader_);
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      // The internal subset has been read by now, the root element not yet:
      // a file that declares entities is refused.
      if (EntitiesDeclared()) {
        error = "declares XML entities (not accepted in a DAT file)";
        return false;
      }
    }
    if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
      error = "line " + std::to_string(Line()) + ": an entity reference (not accepted in a DAT file)";
      return false;
    }
    const char* element = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader_));
    std::string name = element ? element : "";
    if (type == XML_READER_TYPE_ELEMENT) {
      if (!sawRoot_) {
        sawRoot_ = true;
        if (name != "datafile") {
          error = "is not a DAT file of the Logiqx form (its root is <" + name + ">, not <datafile>)";
          return false;
        }
        continue;
      }
      if (!game_ && (name == "game" || name == "machine")) StartGame();
      else if (game_ && name == "rom") Rom();
      else if (!game_ && name == "name" && dat_.name.empty()) inHeaderName_ = !xmlTextReaderIsEmptyElement(reader_);
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      if (game_ && xmlTextReaderDepth(reader_) == gameDepth_) EndGame();
      inHeaderName_ = false;
    } else if (type == XML_READER_TYPE_TEXT && inHeaderName_) {
      const char* text = reinterpret_cast<const char*>(xmlTextReaderConstValue(reader_));
      if (text) dat_.name = std::string(text).substr(0, kLongestDatValue);
    }
  }
  if (rc < 0) {
    if (error.empty()) error = "is not well-formed XML";
    return false;
  }
  if (!sawRoot_) {
    error = "is empty (no XML in it)";
    return false;
  }
  return true;
}

}  // namespace

DatFile ReadDatFile(const std::string& path) {
  DatFile dat;
  dat.path = path;
  auto refuse = [&dat](const std::string& why) {
    dat.unreadable = true;
    dat.games.clear();
    dat.problems = {why};
    return dat;
  };
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return refuse("cannot be read: no such file");
  if (!std::filesystem::is_regular_file(status)) return refuse("is not a regular file");
  std::uintmax_t bytes = std::filesystem::file_size(path, error);
  if (error) return refuse("cannot be read: " + error.message());
  if (bytes > static_cast<std::uintmax_t>(kLargestDatBytes)) {
    return refuse("is larger than " + std::to_string(kLargestDatBytes / (1024 * 1024)) + " MB (" +
                  std::to_string(bytes) + " bytes): not read");
  }
  xmlInitParser();
  // No network, no DTD loaded or validated, entities not substituted (and
  // refused when declared, DatReader::Run), libxml2's own size limits kept
  // (no XML_PARSE_HUGE).
  const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(xmlReaderForFile(path.c_str(), nullptr, options));
  if (!reader) return refuse("cannot be read");
  std::string first;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), KeepFirstError, &first);
  DatReader read(reader.get(), dat);
  std::string why;
  if (!read.Run(why)) {
    if (!first.empty() && why == "is not well-formed XML") {
      // libxml2 refuses an entity used in a value (a loop, too much text, an
      // outside file) as it parses, before the reader hands on a node.
      bool entity = first.find("ntity") != std::string::npos;
      why = std::string(entity ? "uses XML entities (not accepted in a DAT file): " : "is not well-formed XML (") +
            first + (entity ? "" : ")");
    }
    return refuse(why);
  }
  if (read.problemCount() > dat.problems.size())
    dat.problems.push_back("and " + std::to_string(read.problemCount() - dat.problems.size()) + " more problems");
  return dat;
}

}  // namespace korv::cli
