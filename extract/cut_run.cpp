/*
 * Turns a cut table entry into a sector position and reads its run, once PrepareCut has set the
 * disk and sector range.
 */
#include "extract/cut_run.h"

void PrepareCut(D88Reader& reader) {
  reader.SelectDisk(0);
  reader.SetSectorRange(kCutFirstSector, kCutLastSector);
}

RunPosition FirstSectorOf(const CutEntry& entry) {
  return RunPosition{entry.track, d88::CylinderOfTrack(entry.track), d88::HeadOfTrack(entry.track),
                     entry.sector};
}

int ReadRun(D88Reader& reader, RunPosition first, int n, int offset, int length,
            unsigned char* dest) {
  // Subtracting length, already known non-negative, avoids the overflow that offset + length could
  // cause; a refused run leaves dest untouched.
  if (offset < 0 || length < 0 || offset > kCutBufferSize - length) {
    return 0;
  }
  return reader.ReadSectors(first.track, first.c, first.h, first.r, n, dest, offset + length);
}

int ReadCutRun(D88Reader& reader, const CutEntry& entry, unsigned char* dest) {
  return ReadRun(reader, FirstSectorOf(entry), kCutSizeCode, entry.offset, entry.length, dest);
}
