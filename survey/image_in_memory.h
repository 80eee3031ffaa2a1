// An image file read into memory once, so that a survey's many small reads, the digests and a
// comparison's reads of the data cost no further reads of the file.
#ifndef SURVEY_IMAGE_IN_MEMORY_H_
#define SURVEY_IMAGE_IN_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d88/d88_reader.h"

// No real disk image comes near this: a larger one is surveyed from the file, and d88put
// refuses it rather than read it into memory.
constexpr std::int64_t kMaxImageInMemory = std::int64_t{256} << 20;

// Reads the whole image file that the reader has open into `bytes` and opens the reader on
// them with OpenMemory; the caller keeps `bytes` alive while the reader reads them. False, with
// the reader left on the file as it was, when the file's size cannot be found (a device), is 0
// or above kMaxImageInMemory, or when the file does not give that many bytes. The disks are
// those of the bytes read: a file that changed since Open walked it is read as it is now.
bool HoldInMemory(D88Reader& reader, std::vector<unsigned char>& bytes);

// An image file mapped into memory (read only, private): what HoldInMemory does, with no copy,
// so that the pages a command reads are the only ones it costs.
struct MappedImage {
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
};

// Maps the regular file at `path` whole, the limits being HoldInMemory's, for the reader that
// has it open (whose disks it must hold). False, nothing mapped, where the system maps no file
// (Windows, the page), `path` is no regular file, or its size is 0, above kMaxImageInMemory or
// short of the disks the reader found: the caller then reads it with HoldInMemory. A file that
// another process cuts short while it is mapped faults (SIGBUS) as its lost bytes are read: the
// caller guards against that first (cli/temporary_name_guard.h), then opens the reader on the
// mapping with OpenMemory, and unmaps it with UnmapImage once the reader reads it no more.
bool MapInMemory(D88Reader& reader, const char* path, MappedImage& mapped);
void UnmapImage(MappedImage& mapped);

#endif  // SURVEY_IMAGE_IN_MEMORY_H_
