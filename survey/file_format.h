// Whether a file is a D88 image at all, told from its first bytes, so that a ZIP archive, a
// picture or a text is named for what it is instead of being shown as a wrecked disk.
#ifndef SURVEY_FILE_FORMAT_H_
#define SURVEY_FILE_FORMAT_H_

#include "d88/d88_reader.h"

// What a file is, told from its first bytes (or, for a raw sector image, its size).
enum class FileKind {
  kD88,
  kEmpty,
  kZeroBytes,     // a first header of only zero bytes
  kNoDiskHeader,  // first bytes that no disk header holds, such as random bytes
  kZip,
  kGzip,
  kBzip2,
  kXz,
  k7z,
  kLzh,
  kRar,
  kPng,
  kJpeg,
  kGif,
  kPdf,
  kText,
  kRawSectors,  // a raw sector image, told by its size
};

struct FileFormat {
  FileKind kind = FileKind::kD88;
  // The geometry whose sectors a raw sector image holds back to back; all 0 for other files.
  struct RawGeometry {
    int cylinders = 0;
    int heads = 0;
    int sectors = 0;
    int sectorSize = 0;
  } raw;
};

// True for the archives and compressed streams whose members or contents may be images.
bool IsPacked(FileKind kind);

// True when the first disk header of the reader's open image holds as a sound disk's, whatever
// its first bytes spell: a disk size of 688 bytes to 64 MiB, every track offset 0 or within
// the disk, and the first track starting just past the header (0x2B0, or 0x2A0 after a table
// of 160 entries).
bool HoldsAsD88Disk(D88Reader& reader);

// Looks at the first disk header's bytes of the reader's open image. A header that holds as a
// disk's is a D88 image. Otherwise another format's magic bytes, a text, or the size of a raw
// sector image name the file; a header of only zero bytes is none. Failing those, a damaged,
// truncated or hostile D88 image keeps its header's reserved bytes 0x11..0x19 zero, or at
// least a disk size and a track table that can hold a disk; random bytes and an empty file
// are no D88 image.
FileFormat IdentifyFileFormat(D88Reader& reader);

#endif  // SURVEY_FILE_FORMAT_H_
