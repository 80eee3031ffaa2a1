#include "info/cut_file_bytes.h"

#include <algorithm>
#include <cstddef>

bool CutFileBytes(D88Reader& reader, const CutEntry& entry, std::vector<unsigned char>& file) {
  file.clear();
  // tasvek's own steps: disk 0, whatever the result, and its sector range.
  reader.SelectDisk(0);
  reader.SetSectorRange(kCutFirstSector, kCutLastSector);
  if (entry.offset < 0 || entry.length < 0 || entry.offset > kCutBufferSize - entry.length) {
    return false;
  }
  // Zero-filled, so that past the bytes read lie the zeros that tasvek writes there.
  std::vector<unsigned char> run(static_cast<std::size_t>(entry.offset + entry.length));
  const int got = reader.ReadSectors(entry.track, entry.track >> 1, entry.track & 1, entry.sector,
                                     kCutSizeCode, run.data(), static_cast<int>(run.size()));
  if (got == 0) {
    return false;
  }
  // A piece that failed may have left some of its bytes past those counted.
  std::fill(run.begin() + got, run.end(), 0);
  file.assign(run.begin() + entry.offset, run.end());
  return true;
}
