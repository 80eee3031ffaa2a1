// The reader's two costly walks, timed in process: the seek-and-scan run of sectors that
// makes PROG, and Open's walk over the disk headers of a 64-disk image.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "tests/image_builder.h"
#include "tests/temp_dir.h"

namespace {

using tasvek_test::BuildDisk;
using tasvek_test::Bytes;
using tasvek_test::Concat;
using tasvek_test::StandardDisk;
using tasvek_test::TempDir;
using tasvek_test::WriteFile;

constexpr int kStandardTracks = 80;

void BM_ReadSectorsProg(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.File("std40.d88");
  WriteFile(path, BuildDisk(StandardDisk('A', kStandardTracks)));
  D88Reader reader;
  if (!reader.Open(path.c_str()) || !reader.SelectDisk(0)) {
    state.SkipWithError("cannot open the image");
    return;
  }
  reader.SetSectorRange(kCutFirstSector, kCutLastSector);
  const CutEntry& prog = kCutTable[0];
  std::vector<unsigned char> buffer(static_cast<std::size_t>(prog.length));
  while (state.KeepRunning()) {
    const int got = reader.ReadSectors(prog.track, d88::CylinderOfTrack(prog.track),
                                       d88::HeadOfTrack(prog.track), prog.sector, kCutSizeCode,
                                       buffer.data(), prog.length);
    benchmark::DoNotOptimize(got);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * prog.length);
}
BENCHMARK(BM_ReadSectorsProg);

// Bytes per second here counts the disk headers that Open reads.
void BM_Open64Disks(benchmark::State& state) {
  TempDir dir;
  const std::string path = dir.File("disks64.d88");
  std::vector<Bytes> disks(d88::kMaxDisks, BuildDisk(StandardDisk('A', kStandardTracks)));
  WriteFile(path, Concat(disks));
  D88Reader reader;
  while (state.KeepRunning()) {
    const bool opened = reader.Open(path.c_str());
    benchmark::DoNotOptimize(opened);
    if (reader.GetDiskCount() != d88::kMaxDisks) {
      state.SkipWithError("the walk did not find 64 disks");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * d88::kMaxDisks * d88::kHeaderSize);
}
BENCHMARK(BM_Open64Disks);

}  // namespace

BENCHMARK_MAIN();
