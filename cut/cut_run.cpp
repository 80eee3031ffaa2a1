#include "cut/cut_run.h"

#include <cstddef>
#include <cstring>

void PrepareCut(D88Reader& reader) {
  reader.SelectDisk(0);
  reader.SetSectorRange(kCutFirstSector, kCutLastSector);
}

d88::RunPosition FirstSectorOf(const CutEntry& entry) {
  return d88::RunPosition{entry.track, d88::CylinderOfTrack(entry.track),
                          d88::HeadOfTrack(entry.track), entry.sector};
}

namespace {

// What ReadSectors returns for the run: 0 also when offset + length does not fit the buffer,
// or either is negative.
int ReadRun(D88Reader& reader, d88::RunPosition first, int n, int offset, int length,
            unsigned char* dest) {
  if (offset < 0 || length < 0 || offset > kCutBufferSize - length) {
    return 0;
  }
  return reader.ReadSectors(first.track, first.c, first.h, first.r, n, dest, offset + length);
}

}  // namespace

int ReadRunAsWritten(D88Reader& reader, d88::RunPosition first, int n, int offset, int length,
                     unsigned char* dest) {
  const int got = ReadRun(reader, first, n, offset, length, dest);
  if (got > 0) {
    // ReadRun read something, so offset + length fits the buffer.
    std::memset(dest + got, 0, static_cast<std::size_t>(offset + length - got));
  }
  return got;
}

int ReadCutRun(D88Reader& reader, const CutEntry& entry, unsigned char* dest) {
  return ReadRunAsWritten(reader, FirstSectorOf(entry), kCutSizeCode, entry.offset, entry.length,
                          dest);
}
