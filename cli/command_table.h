// Every command of `korvane`, in the order its --help lists them. A new
// command is one file in cli/ that defines `Command AddNameCommand(CommandLine&)`
// (see command.h) and one line here: COMMAND(Name) for a command korvane
// runs itself, HELPER(Name, "name", "summary") for one that needs the page
// renderer (cairo) or the image readers (libarchive). korvane passes a helper
// command on, whole command line and all, to the program korvane-full (every
// command), so that the commands that read the catalogue start without
// loading those libraries.
#pragma once

#define KORV_TOOL_COMMANDS(COMMAND, HELPER)                                                                     \
  COMMAND(List)                                                                                                 \
  COMMAND(Show)                                                                                                 \
  COMMAND(Find)                                                                                                 \
  COMMAND(Export)                                                                                               \
  COMMAND(Dupes)                                                                                                \
  COMMAND(Diff)                                                                                                 \
  COMMAND(Check)                                                                                                \
  COMMAND(Init)                                                                                                 \
  COMMAND(Comment)                                                                                              \
  COMMAND(Describe)                                                                                             \
  COMMAND(Rename)                                                                                               \
  COMMAND(Delete)                                                                                               \
  COMMAND(Compress)                                                                                             \
  HELPER(Add, "add",                                                                                            \
         "catalogue disk images (raw, ImageDisk, TeleDisk, CopyQM, zip, gz, xz, 7z), devices and folders, one " \
         "disk each, with the records F2 stores")                                                               \
  HELPER(Identify, "identify",                                                                                  \
         "each disk against DAT files (Logiqx XML): matched, near match (another dump) or unknown")           \
  HELPER(Verify, "verify",                                                                                      \
         "every disk's source read again and compared with its stored checksums (exit 1 when any differs)")   \
  HELPER(Print, "print",                                                                                        \
         "a printer stream (LPT1.PRN, a print job) as the printer would have printed it, as PDF or PNG pages")  \
  HELPER(Labels, "labels", "the disk labels F6 prints for DISKS (3-9,12), as PDF or PNG pages or raw")          \
  HELPER(FileList, "filelist", "the file list by disk F7 prints for DISKS, as PDF or PNG pages or raw")         \
  HELPER(Volumes, "volumes", "the volume-name list F8 prints, by number or name, as PDF or PNG pages or raw")
