#include "dumps/gzip_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <vector>

#if defined(TASVEK_HAVE_ZLIB)
#include <zlib.h>
#endif

#if defined(TASVEK_HAVE_ZLIB)
namespace {

// zlib in gzip mode (a window of 15 bits, plus 16) checks each trailer itself.
constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kPiece = std::size_t{1} << 16;

struct Inflater {
  z_stream stream{};
  bool open = false;
  ~Inflater() {
    if (open) {
      static_cast<void>(inflateEnd(&stream));
    }
  }
};

// Unpacks the gzip data that `read` gives, piece after piece (0 at their end), as
// CheckGzipFile says.
bool CheckGzipStream(const std::function<std::size_t(unsigned char*, std::size_t)>& read,
                     std::int64_t maxBytes, GzipDamage& damage) {
  Inflater z;
  z.open = inflateInit2(&z.stream, kGzipWindowBits) == Z_OK;
  // Whether zlib has read the whole header of the member it stands in: 1 once it has, -1 when
  // the bytes begin no gzip header.
  gz_header header{};
  if (z.open) {
    static_cast<void>(inflateGetHeader(&z.stream, &header));
  }
  std::vector<unsigned char> in(kPiece);
  std::vector<unsigned char> out(kPiece);
  std::int64_t unpacked = 0;
  bool sound = z.open;
  bool inMember = false;  // a member begun and not yet ended by its trailer
  bool ended = false;     // a member has ended
  damage = GzipDamage{};
  damage.fault = z.open ? GzipFault::kNone : GzipFault::kNoInflater;
  while (sound && unpacked <= maxBytes) {
    if (z.stream.avail_in == 0) {
      const std::size_t got = read(in.data(), in.size());
      if (got == 0) {
        if (inMember) {
          sound = false;
          damage.fault = GzipFault::kCutShort;
        }
        break;
      }
      z.stream.next_in = in.data();
      z.stream.avail_in = static_cast<uInt>(got);
    }
    inMember = true;
    z.stream.next_out = out.data();
    z.stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z.stream, Z_NO_FLUSH);
    unpacked += static_cast<std::int64_t>(out.size() - z.stream.avail_out);
    if (result == Z_STREAM_END) {
      // Another member may follow, as in files joined with cat.
      inMember = false;
      ended = true;
      static_cast<void>(inflateReset(&z.stream));
      static_cast<void>(inflateGetHeader(&z.stream, &header));
    } else if (ended && header.done != 1 && result == Z_DATA_ERROR) {
      // Bytes after the last member that begin no member, such as padding: libarchive ends
      // the file there too. A member whose header holds is checked to its trailer, however
      // little it holds.
      break;
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      sound = false;
      damage.fault = GzipFault::kDamaged;
      damage.zlib = QuoteLibrary(z.stream.msg);
    }
  }
  return sound;
}

}  // namespace
#endif

bool CheckGzipFile(const std::string& path, std::int64_t maxBytes, GzipDamage& damage) {
#if defined(TASVEK_HAVE_ZLIB)
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    damage = GzipDamage{};
    damage.fault = GzipFault::kNotOpened;
    damage.errorNumber = errno != 0 ? errno : EIO;
    return false;
  }
  const bool sound = CheckGzipStream(
      [file](unsigned char* piece, std::size_t size) { return std::fread(piece, 1, size, file); },
      maxBytes, damage);
  static_cast<void>(std::fclose(file));
  return sound;
#else
  static_cast<void>(path);
  static_cast<void>(maxBytes);
  damage = GzipDamage{};
  return true;
#endif
}

bool CheckGzipBytes(const unsigned char* data, std::size_t size, std::int64_t maxBytes,
                    GzipDamage& damage) {
#if defined(TASVEK_HAVE_ZLIB)
  std::size_t at = 0;
  return CheckGzipStream(
      [data, size, &at](unsigned char* piece, std::size_t room) {
        const std::size_t got = std::min(room, size - at);
        std::copy(data + at, data + at + got, piece);
        at += got;
        return got;
      },
      maxBytes, damage);
#else
  static_cast<void>(data);
  static_cast<void>(size);
  static_cast<void>(maxBytes);
  damage = GzipDamage{};
  return true;
#endif
}
