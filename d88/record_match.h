// How a scan of a track's records decides, record by record, whether it has found the sector
// with a wanted ID: the rule that ReadSector follows on the file, and that d88info follows on
// a track's listing to tell which record a read took.
#ifndef D88_RECORD_MATCH_H_
#define D88_RECORD_MATCH_H_

#include <cstdint>
#include <cstring>

#include "d88/d88_layout.h"

namespace d88 {

// The four ID bytes C, H, R, N as they lead a record header, so that one comparison tests
// them all. An ID outside 0..255 matches no record.
struct WantedId {
  bool fits;
  unsigned char bytes[4];
};

inline WantedId MakeWantedId(int c, int h, int r, int n) {
  static_assert(kRecordCylinderOffset == 0 && kRecordHeadOffset == 1 && kRecordSectorOffset == 2 &&
                    kRecordSizeCodeOffset == 3,
                "the ID leads the record header in the order C, H, R, N");
  return WantedId{(c | h | r | n) >= 0 && (c | h | r | n) <= 0xFF,
                  {static_cast<unsigned char>(c), static_cast<unsigned char>(h),
                   static_cast<unsigned char>(r), static_cast<unsigned char>(n)}};
}

enum class RecordMatch {
  kFound,       // this record is the sector
  kCountZero,   // the scan ends here without it: the record's sector count is 0
  kLastRecord,  // the scan ends here without it: the record's index reaches its sector count
  kGoOn,        // the next record may be it
};

// What the record at `index` (0 for the track's first) with `header` tells the scan. A sector
// count of 0 ends the scan before its ID is compared; the record whose index reaches its own
// sector count is the last one looked at.
inline RecordMatch MatchRecord(const unsigned char* header, std::int64_t index,
                               const WantedId& id) {
  const int sectorCount = ReadLe16(header + kRecordSectorCountOffset);
  if (sectorCount == 0) {
    return RecordMatch::kCountZero;
  }
  if (id.fits && std::memcmp(header, id.bytes, sizeof id.bytes) == 0) {
    return RecordMatch::kFound;
  }
  return index == sectorCount - 1 ? RecordMatch::kLastRecord : RecordMatch::kGoOn;
}

}  // namespace d88

#endif  // D88_RECORD_MATCH_H_
