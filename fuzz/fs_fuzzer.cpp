// Fuzz target for the file-system layer and its words: arbitrary images read as each kind.
// The input's first byte says how: its low three bits the kind (0 detect, 1 n88, 2 fat12, 3 hu,
// 4 fbasic, 5 cpm, 6 and 7 detect), bit 3 the disk (0 or 1); the rest is the image. Checked:
// every read ends (the run's timeout) and stays in the image's bytes (the sanitizers); a file
// whose chain reads whole gives exactly its size; every piece lies in one sector; ls's and
// check's JSON documents are valid and their text holds no control byte but the line end; no
// name get would write leaves its folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "d88fs/local_names.h"
#include "d88fs/path_pattern.h"
#include "fs/disk_sectors.h"
#include "fs/mount.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/json_check.h"
#include "report/fs_info.h"
#include "report/fs_listing.h"
#include "report/fs_names.h"

namespace {

constexpr FsKind kKinds[8] = {FsKind::kNone,   FsKind::kN88, FsKind::kFat12, FsKind::kHu,
                              FsKind::kFbasic, FsKind::kCpm, FsKind::kNone,  FsKind::kNone};

// More than any disk of 164 tracks of 8 KiB holds, in files or in bytes: a bound a hostile
// directory must stay within.
constexpr std::size_t kMostFiles = 1 << 16;
constexpr std::int64_t kMostBytes = std::int64_t{164} * 64 * 1024;

bool PlainText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return (byte >= 0x20 || byte == '\n') && byte != 0x7F;
  });
}

void CheckFiles(const DiskSectors& disk, const FsVolume& volume) {
  Require(volume.files.size() <= kMostFiles, "a directory holds a bounded number of files");
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    const FsFile& file = volume.files[i];
    std::int64_t held = 0;
    for (const FsPiece& piece : file.pieces) {
      Require(piece.length >= 0 && piece.n >= 0 && piece.n <= 7 && piece.length <= (128 << piece.n),
              "a piece lies within one sector");
      held += piece.length;
    }
    Require(held <= kMostBytes, "a file's pieces hold no more than a disk");
    if (ReadFileBytes(disk, file, bytes)) {
      Require(static_cast<std::int64_t>(bytes.size()) == file.size,
              "a file whose chain reads whole gives its size");
    }
    for (const std::string& name : LocalPath(volume, static_cast<int>(i))) {
      Require(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                  name.find('\\') == std::string::npos && name.find('\0') == std::string::npos,
              "no name get writes leaves its folder");
    }
    const FsNameText path = FsPathOf(volume, static_cast<int>(i));
    Require(PlainText(path.shown), "a path is shown without control bytes");
    static_cast<void>(MatchesPattern("*[A-Z]?*", path.utf8, true));
  }
}

void CheckWords(const FsVolume& volume) {
  std::vector<int> all;
  for (std::size_t i = 0; i < volume.files.size(); ++i) {
    all.push_back(static_cast<int>(i));
  }
  std::string json;
  AppendFsListingJson(json, "image.d88", 0, volume, all);
  Require(!json.empty() && json.back() == '\n' &&
              IsJsonDocument(std::string_view(json).substr(0, json.size() - 1)),
          "ls --json writes one valid JSON document");
  json.clear();
  AppendFsCheckJson(json, "image.d88", 0, volume);
  Require(!json.empty() && json.back() == '\n' &&
              IsJsonDocument(std::string_view(json).substr(0, json.size() - 1)),
          "check --json writes one valid JSON document");
  std::string text;
  AppendFsListingText(text, volume, all);
  if (volume.kind != FsKind::kNone) {
    AppendFsCheckText(text, volume);
  }
  AppendFsInfoLine(text, volume);
  Require(PlainText(text), "the texts hold no control byte but the line end");
  json = "{\"a\":0";
  AppendFsInfoMember(json, volume);
  json += '}';
  Require(IsJsonDocument(json), "d88info's file_system member is valid JSON");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const unsigned control = data[0];
  const unsigned char* image = data + 1;
  const std::size_t imageSize = size - 1;
  D88Reader reader;
  if (!reader.OpenMemory(imageSize == 0 ? nullptr : image, imageSize)) {
    return 0;
  }
  DiskSectors disk;
  const int index = (control & 8) != 0 ? 1 : 0;
  static_cast<void>(ListDiskSectors(reader, image, imageSize, index, disk));
  FsRequest request;
  request.kind = kKinds[control & 7];
  const FsVolume volume = MountFileSystem(disk, request);
  Require(request.kind == FsKind::kNone || disk.tracks.empty() || volume.kind == request.kind,
          "a forced kind is read as that kind");
  CheckFiles(disk, volume);
  CheckWords(volume);
  return 0;
}
