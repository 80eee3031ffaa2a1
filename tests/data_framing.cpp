/*
 * Lays the records of a list of disks end to end in one buffer, a frame of header fields ahead of
 * each one's data, and returns the SHA-1 of the whole.
 */
#include "tests/data_framing.h"

#include "dumps/digests.h"

namespace tasvek_test {

std::string FramedDataSha1(const std::vector<DiskData>& disks) {
  Bytes framed;
  for (std::size_t disk = 0; disk < disks.size(); ++disk) {
    for (const TrackData& track : disks[disk].tracks) {
      for (const SectorRecord& r : track.records) {
        // A negative dataSize means the length of the data held: 256 bytes give size 256, framed
        // as 0x00 then 0x01. A dataSize of zero or more is framed as given, so size and present
        // can differ.
        const int size = r.dataSize < 0 ? static_cast<int>(r.data.size()) : r.dataSize;
        const int present = static_cast<int>(r.data.size());
        const unsigned char frame[] = {
            static_cast<unsigned char>(disk),        static_cast<unsigned char>(track.track),
            static_cast<unsigned char>(r.c),         static_cast<unsigned char>(r.h),
            static_cast<unsigned char>(r.r),         static_cast<unsigned char>(r.n),
            static_cast<unsigned char>(r.density),   static_cast<unsigned char>(r.deleted),
            static_cast<unsigned char>(r.status),    static_cast<unsigned char>(size & 0xFF),
            static_cast<unsigned char>(size >> 8),   static_cast<unsigned char>(present & 0xFF),
            static_cast<unsigned char>(present >> 8)};
        framed.insert(framed.end(), frame, frame + sizeof frame);
        framed.insert(framed.end(), r.data.begin(), r.data.end());
      }
    }
  }
  return DigestBytes(framed.data(), framed.size()).sha1;
}

}  // namespace tasvek_test
