/*
 * Turns a path or a caller's bytes into a listed disk, and holds the helpers that the d88fs
 * commands share for messages, CP/M layouts and file selection. ReadDisk and ReadDiskOnBytes
 * differ in where the bytes come from, then meet in ListDiskOrSay, which checks the format before
 * it lists the sectors. Reader, bytes or mapping, and sectors stay together in one FsMountedDisk,
 * so a mapping has to outlive the reader's use of it. Functions that return false have already
 * said why on the error stream, so callers add no message of their own.
 */
#include "d88fs/disk_input.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cli/command_line.h"
#include "cli/temporary_name_guard.h"
#include "d88fs/path_pattern.h"
#include "report/escaped_text.h"
#include "report/fs_names.h"
#include "report/fs_words.h"
#include "report/report_sink.h"
#include "report/survey_words.h"
#include "survey/file_format.h"
#include "survey/image_in_memory.h"

namespace {

// The text of the file at `path`, whole; false with errno set when it cannot be read, or is
// larger than kMaxDiskdefsSize (EFBIG).
bool ReadTextFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  char buffer[8192];
  std::size_t got = 0;
  text.clear();
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
    // Checked after each append, so an oversized file is given up at most one buffer past the
    // limit. A file of exactly 1,048,576 bytes passes; one byte more is refused.
    if (static_cast<long>(text.size()) > kMaxDiskdefsSize) {
      static_cast<void>(std::fclose(file));
      errno = EFBIG;
      return false;
    }
  }
  const bool read = std::ferror(file) == 0;
  // Taken before fclose, which may change errno. EIO stands in when the failed read left none,
  // since the caller prints strerror(errno).
  const int error = errno;
  static_cast<void>(std::fclose(file));
  errno = read ? 0 : (error != 0 ? error : EIO);
  return read;
}

// Whether file `index` or a directory above it matches `pattern`.
bool Selected(const FsVolume& volume, int index, const std::string& pattern) {
  // The ancestry holds the file itself too, so a pattern that matches a directory selects
  // everything below it.
  const std::vector<int> ancestry = FsAncestry(volume, index);
  return std::any_of(ancestry.begin(), ancestry.end(), [&](int at) {
    return MatchesPattern(pattern, FsPathOf(volume, at).utf8, FoldsCase(volume.kind));
  });
}

}  // namespace

void SayError(const Io& io, const std::string& text) { Say(io.err, "d88fs: " + text + "\n"); }

std::string Quoted(const std::string& path) { return "\"" + EscapedText(path.c_str()) + "\""; }

namespace {

// Lists disk `disk`'s sectors of the image that `open.reader` has open on `size` bytes at
// `bytes`; false, said, when it is no D88 image or has no such disk.
bool ListDiskOrSay(const std::string& path, const unsigned char* bytes, std::size_t size, int disk,
                   FsMountedDisk& open, const Io& io) {
  const FileFormat format = IdentifyFileFormat(open.reader);
  // Asked before the D88 test, so that a packed file gets the advice to unpack it and not the
  // plain refusal.
  if (IsPacked(format.kind)) {
    SayError(io, Quoted(path) + " is " + FormatReasonText(format) +
                     "; d88fs reads the image itself: unpack it first");
    return false;
  }
  if (format.kind != FileKind::kD88) {
    SayError(io, Quoted(path) + " is not a D88 image (" + FormatReasonText(format) + ")");
    return false;
  }
  if (!ListDiskSectors(open.reader, bytes, size, disk, open.sectors)) {
    const int count = open.reader.GetDiskCount();
    SayError(io, Quoted(path) + " has no disk " + std::to_string(disk) + " (it holds " +
                     std::to_string(count) + (count == 1 ? " disk)" : " disks)"));
    return false;
  }
  return true;
}

}  // namespace

bool ReadDisk(const std::string& path, int disk, bool mapWhereAllowed, FsMountedDisk& open,
              const Io& io) {
  if (!OpenOrSay(open.reader, path, "d88fs", io.err)) {
    return false;
  }
  if (mapWhereAllowed && MapInMemory(open.reader, path.c_str(), open.mapped)) {
    // Set before the reader first touches the mapping: a file cut short faults on access, not
    // through a read error.
    GuardMappedInput(open.mapped.bytes, open.mapped.size,
                     "d88fs: " + ImageChangedText(Quoted(path)) + "\n");
    if (open.reader.OpenMemory(open.mapped.bytes, open.mapped.size)) {
      // When this fails, the mapping and its guard are still in place, so the caller runs
      // ReleaseDisk after a failure as well.
      return ListDiskOrSay(path, open.mapped.bytes, open.mapped.size, disk, open, io);
    }
    ReleaseDisk(open);
    // ReleaseDisk has closed the reader, so the path is opened again before the image is read into
    // memory instead.
    if (!OpenOrSay(open.reader, path, "d88fs", io.err)) {
      return false;
    }
  }
  if (!HoldInMemory(open.reader, open.bytes)) {
    const FileFormat format = IdentifyFileFormat(open.reader);
    // A file not recognised as D88 whose reported size is not above 0 is called no D88 image; any
    // other failure is put down to reading it into memory.
    SayError(io, format.kind == FileKind::kD88 || open.reader.GetImageSize() > 0
                     ? Quoted(path) +
                           " cannot be read into memory: its size is unknown or above 256 MiB, "
                           "or it cannot be read in full"
                     : Quoted(path) + " is not a D88 image (" + FormatReasonText(format) + ")");
    return false;
  }
  return ListDiskOrSay(path, open.bytes.data(), open.bytes.size(), disk, open, io);
}

void ReleaseDisk(FsMountedDisk& open) {
  // An image held in `open.bytes` has no mapping and nothing happens here. Otherwise the order
  // matters: reader off the bytes, guard ended, then the unmapping.
  if (open.mapped.bytes != nullptr) {
    // The reader reads the mapping no more.
    static_cast<void>(open.reader.Open(nullptr));
    EndMappedInputGuard();
    UnmapImage(open.mapped);
  }
}

bool ReadDiskOnBytes(const std::string& name, const unsigned char* bytes, std::size_t size,
                     int disk, FsMountedDisk& open, const Io& io) {
  if (!open.reader.OpenMemory(bytes, size)) {
    SayError(io, "cannot open " + Quoted(name) + ": " + std::strerror(EINVAL));
    return false;
  }
  return ListDiskOrSay(name, bytes, size, disk, open, io);
}

// The layout that --cpm-def FILE[:NAME] names; false, said, when the file cannot be read or
// gives none.
bool ReadLayoutOrSay(const std::string& argument, CpmLayout& layout, const Io& io) {
  std::string path;
  std::string name;
  SplitCpmDefArgument(argument, path, name);
  std::string text;
  errno = 0;
  if (!ReadTextFile(path, text)) {
    SayError(io, "cannot read the layout file " + Quoted(path) + ": " + std::strerror(errno));
    return false;
  }
  CpmDefFailure failure;
  if (!ReadCpmLayout(text, name, layout, failure)) {
    SayError(io, "--cpm-def " + Quoted(path) + ": " + CpmDefFailureText(failure, name));
    return false;
  }
  return true;
}

bool FoldsCase(FsKind kind) {
  return kind == FsKind::kFat12 || kind == FsKind::kCpm || kind == FsKind::kN88;
}

// The files that the patterns select, in the directory's order (every file without one);
// false, with each pattern that selects none said.
bool SelectFiles(const FsVolume& volume, const std::vector<std::string>& patterns,
                 std::vector<int>& selected, const Io& io) {
  const int count = static_cast<int>(volume.files.size());
  std::vector<bool> matched(patterns.size(), false);
  for (int i = 0; i < count; ++i) {
    bool take = patterns.empty();
    // No early exit on a match: with two patterns that both match the same single file, stopping
    // at the first would report the second as matching nothing.
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      if (Selected(volume, i, patterns[p])) {
        matched[p] = true;
        take = true;
      }
    }
    if (take) {
      // Added once however many patterns match. The list is not cleared first, so callers pass an
      // empty one.
      selected.push_back(i);
    }
  }
  bool all = true;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    if (!matched[p]) {
      SayError(io, "no file matches " + Quoted(patterns[p]));
      all = false;
    }
  }
  return all;
}

std::string NoneText(const std::string& image, int disk, const FsVolume& volume) {
  // The hint about --fs is given just for an ambiguous disk, where naming a kind settles the
  // choice.
  return "disk " + std::to_string(disk) + " of " + Quoted(image) +
         ": file system: " + FsVolumeText(volume) +
         (volume.basis == FsBasis::kAmbiguous ? "; --fs KIND reads it as one" : "");
}
