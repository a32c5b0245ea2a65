// The one table from mtools' failure messages (mdir, mcopy, mdel, mren) to
// the PC's error codes, with messages as mtools prints them.
#include "platform/drives/mtools_messages.h"

#include <gtest/gtest.h>

#include "platform/host/dos_error.h"

namespace korv {
namespace {

TEST(MtoolsMessages, MapToThePcCodes) {
  struct Case {
    const char* err;
    int code;
  } cases[] = {
      {"mcopy: File \"::FIUSE.DAT\" not found\n", kFileNotFound},
      {"Disk full\n", kDiskFull},
      {"mcopy: No directory slots\n", kDiskFull},
      {"Can't open disk.img: Permission denied\n", kPermissionDenied},
      {"Can't open a.img: Permission denied\nCannot initialize '::'\n", kPermissionDenied},
      {"Can't open /dev/sdb: Read-only file system\n", kPermissionDenied},
      {"Can't open /dev/fd0: No such file or directory\nCannot initialize 'A:'\n", kDriveNotReady},
      {"Can't open missing.img: No such file or directory\nCannot initialize '::'\n", kDriveNotReady},
      {"Can't open /dev/fd0: No such device or address\nCannot initialize 'A:'\n", kDriveNotReady},
      {"Can't open /dev/sr0: No medium found\n", kDriveNotReady},
      {"Can't open /dev/fd0: No medium found\nCannot initialize 'A:'\n", kDriveNotReady},
      {"Drive 'Q:' not supported\nCannot initialize 'Q:'\n", kDriveNotReady},
      {"init :: non DOS media\nCannot initialize '::'\n", kMediaError},
      {"init :: could not read boot sector\nCannot initialize '::'\n", kMediaError},
      {"plain_io: Is a directory\ninit :: could not read boot sector\nCannot initialize '::'\n", kMediaError},
      {"Unknown media type f6\n", kMediaError},
      {"Error reading fat number 0\nCould not read first FAT sector\nError reading FAT\nCannot initialize '::'\n",
       kMediaError},
      // A sector that cannot be read is a media error, at start-up of the
      // drive as in the middle of a file.
      {"plain_io: Input/output error\nCannot initialize 'A:'\n", kMediaError},
      {"read error: Input/output error\n", kMediaError},
      // mtools names no cause: it opened the drive and found no volume.
      {"Cannot initialize 'A:'\n", kMediaError},
      {"something else went wrong\n", kDeviceIoError},
      {"", kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosCodeFromMtoolsMessages(c.err), c.code);
  }
}

// What the user is told is wrong with an image, by the same messages.
TEST(MtoolsMessages, SayWhatIsWrongWithTheImage) {
  struct Case {
    const char* err;
    const char* text;
  } cases[] = {
      {"init :: non DOS media\nCannot initialize '::'\n",
       "not a DOS floppy image: it holds no FAT file system (init :: non DOS media)"},
      {"init :: could not read boot sector\nCannot initialize '::'\n",
       "not a DOS floppy image: it holds no FAT file system (init :: could not read boot sector)"},
      {"Error reading fat number 0\nCould not read first FAT sector\nError reading FAT\nCannot initialize '::'\n",
       "its file allocation table cannot be read: the image is cut short or damaged (Error reading fat number 0)"},
      {"plain_io: Is a directory\ninit :: could not read boot sector\nCannot initialize '::'\n",
       "it is a directory, not an image (plain_io: Is a directory)"},
      {"Can't open /dev/fd0: No medium found\nCannot initialize 'A:'\n",
       "there is no floppy in the drive (Can't open /dev/fd0: No medium found)"},
      {"read error: Input/output error\n", "its sectors cannot be read (read error: Input/output error)"},
      {"something else went wrong\r\n", "something else went wrong"},
      {"Cannot initialize 'A:'\n", "the drive cannot be read"},
  };
  for (const auto& c : cases) EXPECT_EQ(MtoolsFailureText(c.err), c.text) << c.err;
}

}  // namespace
}  // namespace korv
