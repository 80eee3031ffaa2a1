// Fuzz target for D88Reader. The input is an image file followed by a script of reader calls
// (reader_script.h). Every call is checked against the promises in d88_reader.h and against
// ReaderModel, and made on a second reader that holds the same bytes in memory (OpenMemory),
// which must answer alike, stop causes included. Every dest is a heap buffer of exactly the
// room the call is given, so that AddressSanitizer sees a write past it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_model.h"
#include "fuzz/reader_script.h"
#include "tests/temp_dir.h"

namespace {

using tasvek_test::TempDir;
using tasvek_test::WriteFile;

// The data size field has 16 bits, so one sector never gives more than this.
constexpr int kMaxRecordData = 65535;
// Runs and listings get at most this much room, more than any input can fill.
constexpr int kMaxRoom = 1 << 17;
constexpr int kMaxListing = 4096;
constexpr int kMaxOps = 32;
constexpr unsigned char kFill = 0xA5;

// A heap block of exactly `size` bytes, all kFill at first.
class Dest {
 public:
  explicit Dest(int size)
      : size(static_cast<std::size_t>(size)), bytes(new unsigned char[this->size]) {
    std::memset(bytes.get(), kFill, this->size);
  }
  unsigned char* Data() { return bytes.get(); }
  // True when every byte from `from` on still holds kFill.
  bool FilledFrom(int from) const {
    const std::size_t start = std::min(size, static_cast<std::size_t>(std::max(from, 0)));
    return std::all_of(bytes.get() + start, bytes.get() + size,
                       [](unsigned char b) { return b == kFill; });
  }
  bool operator==(const Dest& other) const {
    return size == other.size && std::memcmp(bytes.get(), other.bytes.get(), size) == 0;
  }

 private:
  std::size_t size;
  std::unique_ptr<unsigned char[]> bytes;
};

struct Session {
  D88Reader reader;
  D88Reader memory;  // the same image through OpenMemory
  ReaderModel model;
  const std::vector<unsigned char>& image;
  std::string path;
  std::string missingPath;
};

// The memory reader's last read gave what the file reader's did, and stopped for the same
// reason at the same record.
void RequireSameStop(const Session& s) {
  Require(s.reader.GetLastReadStop() == s.memory.GetLastReadStop(),
          "the memory reader's stop cause matches the file reader's");
  Require(s.reader.GetLastReadStopRecord() == s.memory.GetLastReadStopRecord(),
          "the memory reader's stop record matches the file reader's");
}

bool OpenInMemory(Session& s) { return s.memory.OpenMemory(s.image.data(), s.image.size()); }

void CheckQueries(const Session& s) {
  const int diskCount = s.reader.GetDiskCount();
  const int writeProtect = s.reader.GetWriteProtect();
  Require(writeProtect >= -1 && writeProtect <= 255, "GetWriteProtect is -1..255");
  Require(writeProtect == s.model.WriteProtect(), "GetWriteProtect matches the model");
  Require((writeProtect < 0) == (s.reader.GetMediaType() < 0),
          "GetWriteProtect and GetMediaType agree on whether a disk is current");
  for (int track = -1; track <= d88::kTrackCount; ++track) {
    Require(s.reader.GetTrackOffset(track) == s.model.TrackOffset(track),
            "GetTrackOffset matches the model");
  }
  const int mediaType = s.reader.GetMediaType();
  const char* name = s.reader.GetDiskName();
  Require(diskCount >= 0 && diskCount <= d88::kMaxDisks, "GetDiskCount is 0..64");
  Require(mediaType >= -1 && mediaType <= 255, "GetMediaType is -1..255");
  Require(name != nullptr && std::strlen(name) <= 16, "GetDiskName has at most 16 characters");
  Require(diskCount == s.model.DiskCount(), "GetDiskCount matches the model");
  Require(mediaType == s.model.MediaType(), "GetMediaType matches the model");
  Require(s.model.DiskName() == name, "GetDiskName matches the model");
  Require(s.reader.IsOpenImage(s.path.c_str()) == s.model.IsOpen(),
          "IsOpenImage of the image's path matches the model");
  Require(!s.reader.IsOpenImage(s.missingPath.c_str()), "IsOpenImage of a missing file is false");
  Require(s.memory.GetDiskCount() == diskCount && s.memory.GetMediaType() == mediaType &&
              s.memory.GetWriteProtect() == writeProtect &&
              std::strcmp(s.memory.GetDiskName(), name) == 0 &&
              s.memory.GetDiskSize() == s.reader.GetDiskSize(),
          "the memory reader's queries match the file reader's");
  for (int track = -1; track <= d88::kTrackCount; ++track) {
    Require(s.memory.GetTrackOffset(track) == s.reader.GetTrackOffset(track),
            "the memory reader's track offsets match the file reader's");
  }
  for (int index = -1; index <= d88::kMaxDisks; ++index) {
    Require(s.memory.GetDiskStart(index) == s.reader.GetDiskStart(index),
            "the memory reader's disk starts match the file reader's");
  }
  Require(!s.memory.IsOpenImage(s.path.c_str()), "IsOpenImage is false for an image in memory");
}

void CheckReadSector(Session& s, int track, int c, int h, int r, int n, int maxLen) {
  // A larger maxLen than one sector can fill is passed on as it is, with room for one sector.
  const int room = std::clamp(maxLen, 0, kMaxRecordData);
  Dest got(room);
  Dest expected(room);
  Dest fromMemory(room);
  const int result = s.reader.ReadSector(track, c, h, r, n, got.Data(), maxLen);
  const int modelResult = s.model.ReadSector(track, c, h, r, n, expected.Data(), maxLen);
  const int memoryResult = s.memory.ReadSector(track, c, h, r, n, fromMemory.Data(), maxLen);
  Require(memoryResult == result && fromMemory == got, "ReadSector in memory matches the file");
  RequireSameStop(s);
  // Asked for nothing, it still says why a sector that is not there was not found.
  const bool none = s.reader.GetLastReadStop() == D88ReadStop::kNone;
  Require(!none || result == maxLen, "ReadSector stops for no reason only when it gave all");
  Require(none || result < maxLen || maxLen <= 0, "ReadSector that gave all has no stop cause");
  Require(result >= 0 && result <= room, "ReadSector returns 0..maxLen");
  // Single-byte reads report every byte they store, so even a sector cut short by the end of
  // the file leaves nothing past the result.
  Require(got.FilledFrom(result), "ReadSector leaves dest past the result untouched");
  Require(result == modelResult && got == expected, "ReadSector matches the model");
}

void CheckReadSectors(Session& s, int track, int c, int h, int r, int n, int length) {
  length = std::min(length, kMaxRoom);
  const int room = std::max(length, 0);
  Dest got(room);
  Dest expected(room);
  Dest fromMemory(room);
  const int result = s.reader.ReadSectors(track, c, h, r, n, got.Data(), length);
  const int modelResult = s.model.ReadSectors(track, c, h, r, n, expected.Data(), length);
  const int memoryResult = s.memory.ReadSectors(track, c, h, r, n, fromMemory.Data(), length);
  Require(memoryResult == result && fromMemory == got, "ReadSectors in memory matches the file");
  RequireSameStop(s);
  const bool none = s.reader.GetLastReadStop() == D88ReadStop::kNone;
  Require(!none || result == length, "ReadSectors stops for no reason only when it gave all");
  Require(none || result < length || length <= 0, "ReadSectors that gave all has no stop cause");
  Require(result >= 0 && result <= room, "ReadSectors returns 0..length");
  if (n < 0 || n > 23) {
    Require(result == 0 && got.FilledFrom(0), "ReadSectors reads nothing for n outside 0..23");
  } else if (result < length) {
    const int chunk = 128 << n;
    Require(result % chunk == 0, "a broken run counts whole pieces only");
    Require(got.FilledFrom(result + std::min(chunk, length - result)),
            "ReadSectors writes nothing past the piece that failed");
  }
  Require(result == modelResult && got == expected, "ReadSectors matches the model");
}

// ListSectorIds, or with `headers` ListRecordHeaders.
void CheckListing(Session& s, bool headers, int track, int len) {
  len = std::min(len, kMaxRoom);
  const int room = std::max(len, 0);
  Dest got(room);
  Dest expected(room);
  const int entrySize = headers ? d88::kSectorHeaderSize : 4;
  const int result = headers ? s.reader.ListRecordHeaders(track, got.Data(), len)
                             : s.reader.ListSectorIds(track, got.Data(), len);
  const int modelResult = headers ? s.model.ListRecordHeaders(track, expected.Data(), len)
                                  : s.model.ListSectorIds(track, expected.Data(), len);
  Dest fromMemory(room);
  const int memoryResult = headers ? s.memory.ListRecordHeaders(track, fromMemory.Data(), len)
                                   : s.memory.ListSectorIds(track, fromMemory.Data(), len);
  Require(memoryResult == result && fromMemory == got, "a listing in memory matches the file");
  Require(result >= 0 && result <= room && result % entrySize == 0,
          "a listing returns whole entries within len");
  Require(got.FilledFrom(result), "a listing leaves dest past the result untouched");
  Require(result == modelResult && got == expected, "a listing matches the model");
}

// Picks one of the sector IDs that the model lists for `track`, so that reads find sectors
// far more often than with IDs drawn at random. False when the track lists none.
bool PickListedId(const Session& s, int track, unsigned char pick, unsigned char* id) {
  std::vector<unsigned char> ids(kMaxListing);
  const int count = s.model.ListSectorIds(track, ids.data(), kMaxListing) / 4;
  if (count == 0) {
    return false;
  }
  std::memcpy(id, ids.data() + 4 * std::ptrdiff_t{pick % count}, 4);
  return true;
}

void RunOp(Session& s, ScriptCursor& script) {
  const int op = script.Byte() % kOpCount;
  switch (op) {
    case kOpSelectDisk: {
      const int index = script.Int();
      const bool selected = s.reader.SelectDisk(index);
      Require(selected == s.model.SelectDisk(index), "SelectDisk matches the model");
      Require(s.memory.SelectDisk(index) == selected, "SelectDisk in memory matches the file");
      break;
    }
    case kOpSetSectorRange: {
      const int first = script.Int();
      const int last = script.Int();
      s.reader.SetSectorRange(first, last);
      s.memory.SetSectorRange(first, last);
      s.model.SetSectorRange(first, last);
      break;
    }
    case kOpReadSector: {
      const int track = script.Int();
      const int c = script.Int();
      const int h = script.Int();
      const int r = script.Int();
      const int n = script.Int();
      CheckReadSector(s, track, c, h, r, n, script.Int());
      break;
    }
    case kOpReadSectors: {
      const int track = script.Int();
      const int c = script.Int();
      const int h = script.Int();
      const int r = script.Int();
      const int n = script.Int();
      CheckReadSectors(s, track, c, h, r, n, script.Int());
      break;
    }
    case kOpListSectorIds:
    case kOpListRecordHeaders: {
      const int track = script.Int();
      CheckListing(s, op == kOpListRecordHeaders, track, script.Int());
      break;
    }
    case kOpImageSize:
      Require(s.reader.GetImageSize() == s.model.ImageSize(), "GetImageSize matches the model");
      Require(s.memory.GetImageSize() == s.model.ImageSize(), "GetImageSize in memory matches");
      break;
    case kOpReadListedSector:
    case kOpReadListedRun: {
      const bool run = op == kOpReadListedRun;
      const int track = script.Int();
      const unsigned char pick = script.Byte();
      const int length = script.Int();
      unsigned char id[4];
      if (PickListedId(s, track, pick, id)) {
        if (run) {
          CheckReadSectors(s, track, id[0], id[1], id[2], id[3], length);
        } else {
          CheckReadSector(s, track, id[0], id[1], id[2], id[3], length);
        }
      }
      break;
    }
    case kOpReopen:
      Require(s.reader.Open(s.path.c_str()), "Open of an existing file succeeds");
      Require(OpenInMemory(s), "OpenMemory succeeds");
      s.model.Open();
      break;
    case kOpClose:
      Require(s.reader.Open(nullptr), "Open without a path succeeds");
      Require(s.memory.Open(nullptr), "Open without a path succeeds in memory too");
      s.model.Close();
      break;
    default:
      Require(!s.reader.Open(s.missingPath.c_str()), "Open of a missing file fails");
      Require(!s.memory.Open(s.missingPath.c_str()), "Open of a missing file fails");
      s.model.FailOpen();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TempDir dir;
  const std::size_t scriptSize = std::min(size, kScriptSize);
  const std::vector<unsigned char> image(data, data + (size - scriptSize));
  WriteFile(dir.File("image.d88"), image);

  Session s{D88Reader(), D88Reader(),           ReaderModel(image),
            image,       dir.File("image.d88"), dir.File("missing.d88")};
  CheckQueries(s);
  Require(s.reader.Open(s.path.c_str()), "Open of an existing file succeeds");
  Require(OpenInMemory(s), "OpenMemory succeeds");
  s.model.Open();
  CheckQueries(s);
  ScriptCursor script(data + (size - scriptSize), scriptSize);
  for (int i = 0; i < kMaxOps && !script.AtEnd(); ++i) {
    RunOp(s, script);
    CheckQueries(s);
  }
  return 0;
}
