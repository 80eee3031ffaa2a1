#include "info/cut_report.h"

#include <string>

#include "d88/sector_run.h"
#include "extract/cut_table.h"

namespace {

// The run is read into a buffer of the size tasvek's, so that every entry that tasvek can
// cut fits.
unsigned char runBuffer[kCutBufferSize];

std::string SectorText(RunPosition at) {
  return "sector C " + std::to_string(at.c) + " H " + std::to_string(at.h) + " R " +
         std::to_string(at.r) + " N " + std::to_string(kCutSizeCode) + " of track " +
         std::to_string(at.track);
}

// What tasvek gets for one entry, in words.
std::string Verdict(D88Reader& reader, const CutEntry& entry) {
  const RunPosition first{entry.track, entry.track >> 1, entry.track & 1, entry.sector};
  const int need = entry.offset + entry.length;
  const int got =
      reader.ReadSectors(first.track, first.c, first.h, first.r, kCutSizeCode, runBuffer, need);
  if (got == 0) {
    return "passed over, " + SectorText(first) + " cannot be read, no file";
  }
  if (got == need) {
    return "whole run present";
  }
  // Only the last piece of a run is shorter than a sector, and a run that breaks off never
  // reaches it, so `got` counts whole sectors.
  RunPosition at = first;
  for (int read = 0; read < got; read += 128 << kCutSizeCode) {
    at = NextSectorInRun(at, kCutFirstSector, kCutLastSector);
  }
  const int fileBytes = got > entry.offset ? got - entry.offset : 0;
  return "breaks off at " + SectorText(at) + ", " + std::to_string(fileBytes) + " of " +
         std::to_string(entry.length) + " bytes read, zeros after";
}

}  // namespace

void PrintCutReport(D88Reader& reader, std::FILE* out) {
  // tasvek's own steps: disk 0, whatever the result, and its sector range.
  reader.SelectDisk(0);
  reader.SetSectorRange(kCutFirstSector, kCutLastSector);
  static_cast<void>(std::fputs("\ncut by tasvek from disk 0\n", out));
  for (const CutEntry& entry : kCutTable) {
    if (entry.track == 0) {
      break;
    }
    static_cast<void>(std::fprintf(out, "  %s: track %d sector %d, %d bytes: %s\n", entry.name,
                                   static_cast<int>(entry.track), static_cast<int>(entry.sector),
                                   static_cast<int>(entry.length), Verdict(reader, entry).c_str()));
  }
}
