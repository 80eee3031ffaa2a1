// An image file read into memory once, so that a survey's many small reads, the digests and a
// comparison's reads of the data cost no further reads of the file.
#ifndef SURVEY_IMAGE_IN_MEMORY_H_
#define SURVEY_IMAGE_IN_MEMORY_H_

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

#endif  // SURVEY_IMAGE_IN_MEMORY_H_
