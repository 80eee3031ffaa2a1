/*
 * Records a reader's answers as lines of text and finds where two such records part. Transcript
 * goes through the disks, Track lists the records of one track, and Reads tries one sector ID with
 * a fixed set of lengths; they append to one shared list of lines. Disk selection is state inside
 * the reader, so the order of calls is part of what is recorded, and two transcripts are
 * comparable only because both follow the same order.
 */
#include "tests/reader_transcript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace reader_transcript {

namespace {

// Room for any one sector (its data size field has 16 bits) and for every record header of a
// track in the images the tests build.
constexpr int kRoom = 1 << 16;

// Writes two digits per byte, high half first, so 0x1F becomes "1f". A count of zero or less gives
// an empty string.
std::string Hex(const unsigned char* bytes, int count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

// The result, the stop cause with its record and the bytes of `dest` that the call filled.
std::string ReadLine(const D88Reader& reader, const std::string& call, int result,
                     const std::vector<unsigned char>& dest) {
  // The stop cause belongs to the reader's last read, so this must run before the next one. A
  // negative result shows no bytes, and a result larger than `dest` is cut to its size.
  return call + " = " + std::to_string(result) + " stop " +
         std::to_string(static_cast<int>(reader.GetLastReadStop())) + " record " +
         std::to_string(reader.GetLastReadStopRecord()) + " " +
         Hex(dest.data(), std::min<int>(std::max(result, 0), static_cast<int>(dest.size())));
}

void Reads(D88Reader& reader, int track, int c, int h, int r, int n,
           std::vector<std::string>& lines) {
  const std::string id = std::to_string(track) + " " + std::to_string(c) + " " + std::to_string(h) +
                         " " + std::to_string(r) + " " + std::to_string(n);
  std::vector<unsigned char> dest(kRoom);
  // `dest` is reused without clearing, which is harmless to the record because ReadLine shows only
  // the bytes counted by the result. No length here may exceed kRoom.
  for (const int maxLen : {0, 1, 128, 256, 65535}) {
    const int got = reader.ReadSector(track, c, h, r, n, dest.data(), maxLen);
    lines.push_back(ReadLine(reader, "ReadSector " + id + " " + std::to_string(maxLen), got, dest));
  }
  // With 256-byte sectors, the second length is 868: three whole sectors and 100 bytes of a
  // fourth.
  for (const int length : {256, 3 * 256 + 100}) {
    const int got = reader.ReadSectors(track, c, h, r, n, dest.data(), length);
    lines.push_back(
        ReadLine(reader, "ReadSectors " + id + " " + std::to_string(length), got, dest));
  }
}

void Track(D88Reader& reader, int track, std::vector<std::string>& lines) {
  std::vector<unsigned char> headers(kRoom);
  const int listed = reader.ListRecordHeaders(track, headers.data(), kRoom);
  // An ID takes 4 bytes where a record header takes 16, so a quarter of the room holds as many IDs
  // as `headers` holds headers: 4096.
  std::vector<unsigned char> ids(kRoom / 4);
  const int idBytes = reader.ListSectorIds(track, ids.data(), kRoom / 4);
  lines.push_back("track " + std::to_string(track) + " offset " +
                  std::to_string(reader.GetTrackOffset(track)) + " headers " +
                  Hex(headers.data(), listed) + " ids " + Hex(ids.data(), idBytes));
  // The first records, and one ID that no track of the tests' images holds.
  for (int i = 0; i < std::min(listed / d88::kSectorHeaderSize, 20); ++i) {
    // The first four bytes of a record header are its C, H, R and N, passed on as they are stored,
    // whatever their values. Each record adds seven lines, so a track of 16 records gives 1 + 16 *
    // 7 + 7 = 120.
    const unsigned char* header = &headers[static_cast<std::size_t>(i) * d88::kSectorHeaderSize];
    Reads(reader, track, header[0], header[1], header[2], header[3], lines);
  }
  Reads(reader, track, 200, 1, 99, 1, lines);
}

}  // namespace

std::vector<std::string> Transcript(D88Reader& reader) {
  std::vector<std::string> lines;
  // `after` labels the line with the step just taken, so a difference can be traced to it.
  const auto queries = [&](const std::string& after) {
    lines.push_back(after + ": disks " + std::to_string(reader.GetDiskCount()) + " size " +
                    std::to_string(reader.GetImageSize()) + " media " +
                    std::to_string(reader.GetMediaType()) + " protect " +
                    std::to_string(reader.GetWriteProtect()) + " name '" + reader.GetDiskName() +
                    "' disk size " + std::to_string(reader.GetDiskSize()));
  };
  queries("opened");
  for (int index = -1; index <= reader.GetDiskCount(); ++index) {
    lines.push_back("start " + std::to_string(index) + " " +
                    std::to_string(reader.GetDiskStart(index)));
  }
  // Reads before any disk is current.
  Reads(reader, 2, 1, 0, 1, 1, lines);
  for (int index = -1; index <= reader.GetDiskCount(); ++index) {
    const bool selected = reader.SelectDisk(index);
    queries("SelectDisk " + std::to_string(index) + (selected ? " true" : " false"));
    // Tracks are walked even when SelectDisk returned false, so the answers given in that state
    // are compared too. The first and last index lie just outside the track table.
    for (int track = -1; track <= d88::kTrackCount; ++track) {
      Track(reader, track, lines);
    }
  }
  const std::int64_t size = reader.GetImageSize();
  std::vector<unsigned char> bytes(1024);
  // With 1024 bytes asked for, size - 1000 leaves 24 too few and size - 1 leaves a single byte;
  // the last two positions have nothing after them.
  for (const std::int64_t at : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{600}, size - 1000,
                                size - 1, size, size + 100}) {
    const int got = reader.ReadImageBytes(at, bytes.data(), 1024);
    lines.push_back("ReadImageBytes " + std::to_string(at) + " = " + std::to_string(got) + " " +
                    Hex(bytes.data(), got));
  }
  return lines;
}

std::string FirstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Runs to the end of the longer transcript, so one that merely stops early differs at its first
  // absent line.
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "(nothing)";
    const std::string right = i < b.size() ? b[i] : "(nothing)";
    if (left != right) {
      // Whole lines are compared; only the message is cut to 400 characters of each, as sector
      // bytes in hex make lines very long.
      return "line " + std::to_string(i) + ":\n  " + left.substr(0, 400) + "\n  " +
             right.substr(0, 400);
    }
  }
  return "";
}

}  // namespace reader_transcript
