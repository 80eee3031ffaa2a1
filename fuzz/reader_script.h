// The reader fuzz target's input: an image file followed by a script of up to kScriptSize
// bytes that says which reader calls to make with which arguments. The script sits at the end
// so that the image keeps its layout when the fuzzer grows or shrinks the script.
#ifndef FUZZ_READER_SCRIPT_H_
#define FUZZ_READER_SCRIPT_H_

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t kScriptSize = 128;

enum ScriptOp : unsigned char {
  kOpSelectDisk,
  kOpSetSectorRange,
  kOpReadSector,
  kOpReadSectors,
  kOpListSectorIds,
  kOpReadListedSector,  // ReadSector of an ID that the track's listing holds
  kOpReadListedRun,     // ReadSectors from an ID that the track's listing holds
  kOpReopen,            // Open of the same file again
  kOpClose,             // Open without a path
  kOpOpenMissing,       // Open of a path that does not exist
  kOpListRecordHeaders,
  kOpImageSize,  // GetImageSize, which moves the file position
  kOpCount,
};

// How a script encodes an integer: a mode byte, then the bytes that mode takes.
enum IntMode : unsigned char {
  kIntByte,     // one byte, 0..255
  kIntSigned,   // one byte, -128..127
  kIntRaw,      // four bytes, little-endian, any value
  kIntSpecial,  // one byte, an index into kSpecialInts
  kIntModeCount,
};

// Values at the edges of what the reader tests: ends of the track range, sector sizes,
// 16-bit field limits and the ends of the int range.
inline constexpr int kSpecialInts[] = {
    INT_MIN, INT_MIN + 1, -129,  -1,    0,     1,           2,       15,  16,
    17,      23,          24,    127,   128,   163,         164,     255, 256,
    1280,    1536,        47104, 65535, 65536, INT_MAX - 1, INT_MAX,
};

// Reads a script; past its end every byte is 0.
class ScriptCursor {
 public:
  ScriptCursor(const unsigned char* bytes, std::size_t size) : bytes(bytes), size(size) {}

  bool AtEnd() const { return at >= size; }

  unsigned char Byte() { return at < size ? bytes[at++] : 0; }

  int Int() {
    switch (Byte() % kIntModeCount) {
      case kIntByte:
        return Byte();
      case kIntSigned:
        return static_cast<signed char>(Byte());
      case kIntRaw: {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          value |= std::uint32_t{Byte()} << shift;
        }
        return static_cast<int>(value);
      }
      default:
        return kSpecialInts[Byte() % (sizeof kSpecialInts / sizeof kSpecialInts[0])];
    }
  }

 private:
  const unsigned char* bytes;
  std::size_t size;
  std::size_t at = 0;
};

// Writes a script, for the seed corpus.
class ScriptWriter {
 public:
  ScriptWriter& Op(ScriptOp op) {
    bytes.push_back(op);
    return *this;
  }
  ScriptWriter& Byte(unsigned char value) {
    bytes.push_back(value);
    return *this;
  }
  ScriptWriter& Int(int value) {
    bytes.push_back(kIntRaw);
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<unsigned char>((bits >> shift) & 0xFF));
    }
    return *this;
  }
  const std::vector<unsigned char>& Data() const { return bytes; }

 private:
  std::vector<unsigned char> bytes;
};

#endif  // FUZZ_READER_SCRIPT_H_
