// Whether a file that looks like a D88 image may still be what the archive reader takes for an
// archive or a compressed file, told from its bytes without loading the archive library, so
// that d88info on a plain image never loads it.
#ifndef DUMPS_ARCHIVE_HINT_H_
#define DUMPS_ARCHIVE_HINT_H_

#include <cstddef>

// False when the `size` bytes of a whole file, taken for a D88 image by its disk header, hold
// none of what the archive reader looks for: a compressor's magic bytes at the start, an
// executable's header (before which a self-extracting archive's own header is searched for),
// or a ZIP archive's end record in the last 64 KiB (from which a ZIP archive is found). True
// for anything else: the archive reader is then asked.
bool MayBeArchive(const unsigned char* bytes, std::size_t size);

#endif  // DUMPS_ARCHIVE_HINT_H_
