#include "info/track_listing.h"

#include <cstddef>
#include <string>

#include "d88/d88_layout.h"

namespace {

// A track whose records keep to their sector count holds at most 65535 of them. Records with
// a sector count of 0 do not end the listing, so one more entry of room tells a track that
// goes on past that from one that merely has 65535 records.
constexpr int kMaxListedRecords = 65536;
constexpr int kIdSize = 4;
unsigned char idBuffer[kMaxListedRecords * kIdSize];

std::string Number(int value) { return std::to_string(value); }

// True when every record carries the track's own C and H and the size code of the first.
bool IdsFitTheTrack(int track, const unsigned char* ids, int count) {
  for (int i = 0; i < count; ++i) {
    const unsigned char* id = ids + static_cast<std::ptrdiff_t>(kIdSize) * i;
    if (id[0] != (track >> 1) || id[1] != (track & 1) || id[3] != ids[3]) {
      return false;
    }
  }
  return true;
}

int SectorNumber(const unsigned char* ids, int i) { return ids[kIdSize * i + 2]; }

std::string SectorNumbers(const unsigned char* ids, int count) {
  std::string text;
  int i = 0;
  while (i < count) {
    int end = i + 1;
    while (end < count && SectorNumber(ids, end) == SectorNumber(ids, end - 1) + 1) {
      ++end;
    }
    text += ' ' + Number(SectorNumber(ids, i));
    if (end - i >= 3) {
      text += '-' + Number(SectorNumber(ids, end - 1));
      i = end;
    } else {
      ++i;
    }
  }
  return text;
}

std::string FullIds(const unsigned char* ids, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const unsigned char* id = ids + static_cast<std::ptrdiff_t>(kIdSize) * i;
    text += ' ' + Number(id[0]) + '/' + Number(id[1]) + '/' + Number(id[2]) + '/' + Number(id[3]);
  }
  return text;
}

}  // namespace

int PrintTrackListing(D88Reader& reader, std::FILE* out) {
  int printed = 0;
  for (int track = 0; track < kTrackCount; ++track) {
    const int count = reader.ListSectorIds(track, idBuffer, sizeof idBuffer) / kIdSize;
    if (count == 0) {
      continue;
    }
    std::string line = "  track " + Number(track) + " (C " + Number(track >> 1) + " H " +
                       Number(track & 1) + "): " + Number(count) +
                       (count == 1 ? " record" : " records");
    if (count == kMaxListedRecords) {
      line += " or more, listing stops there";
    }
    if (IdsFitTheTrack(track, idBuffer, count)) {
      line += ", N " + Number(idBuffer[3]) + ", R" + SectorNumbers(idBuffer, count);
    } else {
      line += ", C/H/R/N" + FullIds(idBuffer, count);
    }
    line += '\n';
    static_cast<void>(std::fputs(line.c_str(), out));
    ++printed;
  }
  return printed;
}
