// How a run of sectors moves on from one sector to the next: through the sector numbers of
// a track, then to the other head of the cylinder, then to head 0 of the next cylinder.
#ifndef D88_SECTOR_RUN_H_
#define D88_SECTOR_RUN_H_

namespace d88 {

// Where a run stands: the track index and the C, H and R of the sector ID. The size code N
// never changes within a run.
struct RunPosition {
  int track;
  int c;
  int h;
  int r;
};

// The sector after `at` when every track runs from sector `firstSector` to `lastSector`.
// Called only for a sector that was read, whose ID bytes are 0..255 on a track 0..163, so no
// step can overflow.
inline RunPosition NextSectorInRun(RunPosition at, int firstSector, int lastSector) {
  if (at.r != lastSector) {
    ++at.r;
    return at;
  }
  ++at.track;
  if (at.h == 0) {
    at.h = 1;
  } else {
    at.h = 0;
    ++at.c;
  }
  at.r = firstSector;
  return at;
}

}  // namespace d88

#endif  // D88_SECTOR_RUN_H_
