// The trailers of a gzip file, which libarchive passes over unchecked: each member's CRC32
// and length of the data it unpacks to, checked by zlib.
#ifndef DUMPS_GZIP_CHECK_H_
#define DUMPS_GZIP_CHECK_H_

#include <cstddef>
#include <cstdint>

#include "dumps/archive_faults.h"

// Unpacks the gzip file at `path`, member after member, keeping nothing. False when a
// member's data do not match its trailer, or the file is cut short or damaged; `damage` says
// why. True when every member is sound, and also when more than `maxBytes` were unpacked
// (what lies further is not checked) or the build has no zlib.
bool CheckGzipFile(const std::string& path, std::int64_t maxBytes, GzipDamage& damage);

// CheckGzipFile on the `size` bytes at `data`, a gzip file's bytes held in memory.
bool CheckGzipBytes(const unsigned char* data, std::size_t size, std::int64_t maxBytes,
                    GzipDamage& damage);

#endif  // DUMPS_GZIP_CHECK_H_
