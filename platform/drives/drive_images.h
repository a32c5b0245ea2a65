// What mtools is given for a drive that names a file: the image it can
// read, under a plain name. A raw image or a floppy device is its own path
// when that is plain (private_directory.h), else a symbolic link to it in
// a private directory (mtools reads its -i argument for a syntax of its
// own, so a name holding "|", "@@" or "$" is never handed to it); any
// other format (ImageDisk, TeleDisk, CopyQM, zip, gz,
// xz, 7z) is converted to a raw copy, made again only when the source
// changed. A converted drive is write-protected: nothing is ever written
// to a source that is not a raw image.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/drives/image_conversion.h"
#include "platform/drives/image_formats.h"
#include "platform/host/private_directory.h"

namespace korv {

struct ImageView {
  std::string mtoolsPath;  // what to pass to mtools' -i
  bool readOnly = false;   // a converted copy: writes answer "permission denied"
  // What the source holds, outermost first ("zip archive, ImageDisk
  // image"); "raw image" for a raw source.
  std::string formats;
};

class DriveImages {
 public:
  // `avoid` is a directory the private copies must not be made in (the
  // catalogue's own).
  explicit DriveImages(std::string avoid = {}) : avoid_(std::move(avoid)) {}
  void AvoidDirectory(std::string dir) { avoid_ = std::move(dir); }

  // The view of `sourcePath` (a file or device as the drive names it).
  // DosError 71 when the source is missing, 72 when it holds no image that
  // can be read (naming `what` and the reason), 57 when a converter
  // cannot be run.
  ImageView View(const std::string& sourcePath, const std::string& what);
  // Drops the view of `sourcePath` and its private copy.
  void Forget(const std::string& sourcePath);

  ConversionSettings conversion;
  // How many conversions have been made (re-made only when a source changes).
  int conversions() const { return conversions_; }
  // Views kept at most (one private directory each); the least recently
  // used goes first.
  std::size_t capacity = 6;

 private:
  struct Entry {
    std::string source;
    std::string stamp;
    std::unique_ptr<PrivateDirectory> directory;  // when the view needs one
    ImageView view;
    bool built = false;
  };
  // Makes `entry`'s view from the source as it is now.
  void Build(Entry& entry, const std::string& what);
  // Gives `entry` a private directory (a spare one when there is) and its
  // view's name in it.
  void TakeDirectory(Entry& entry);
  void ConvertBytes(Entry& entry, std::string bytes, ImageFormat format, const std::string& what);

  // An entry that goes keeps its directory, emptied, for the next one: a
  // run over a shelf of images makes one directory, not one per image.
  void Retire(Entry& entry);

  std::string avoid_;
  std::list<Entry> entries_;  // most recently used first
  std::vector<std::unique_ptr<PrivateDirectory>> spare_;
  int conversions_ = 0;
};

}  // namespace korv
