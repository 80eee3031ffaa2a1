// Fuzz target for the put step: random files put into random images. The input's first byte
// says which of PROG, OP and CAST are given, whether --force is, and whether one file has a
// wrong size; the second seeds which bytes of each file differ from what the run holds; the
// rest is the image. Checked against ReaderModel, which finds sectors on its own: a copy is
// made only when every file given can be put, it differs from the image only in the data
// bytes of the sectors of the runs put, each run of it reads back as its file, and a refusal
// says what the model sees (a first sector it cannot read, a run that breaks off).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cut/cut_table.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_model.h"
#include "putback/put_back.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kSectorSize = 128 << kCutSizeCode;

// What the model reads of the run of `entry` from `image`: the run's bytes, zeros after a
// break, and the record header position of each sector read.
struct ModelRun {
  int got = 0;
  Bytes bytes;
  std::vector<std::int64_t> records;
};

ModelRun ReadModelRun(const Bytes& image, const CutEntry& entry) {
  ReaderModel model(image);
  model.Open();
  model.SelectDisk(0);
  model.SetSectorRange(kCutFirstSector, kCutLastSector);
  ModelRun run;
  const int need = entry.offset + entry.length;
  run.bytes.assign(static_cast<std::size_t>(need), 0);
  run.got = model.ReadSectors(entry.track, entry.track >> 1, entry.track & 1, entry.sector,
                              kCutSizeCode, run.bytes.data(), need);
  std::fill(run.bytes.begin() + run.got, run.bytes.end(), 0);
  int track = entry.track;
  int r = entry.sector;
  for (int at = 0; at < run.got; at += kSectorSize) {
    run.records.push_back(model.FindRecord(track, track >> 1, track & 1, r, kCutSizeCode));
    if (r == kCutLastSector) {
      r = kCutFirstSector;
      ++track;
    } else {
      ++r;
    }
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const unsigned control = data[0];
  const unsigned seed = data[1];
  const Bytes image(data + 2, data + size);
  const bool force = (control & 8) != 0;
  bool sizeWrong = (control & 16) != 0;

  PutInput inputs[kCutEntryCount];
  Bytes files[kCutEntryCount];
  ModelRun runs[kCutEntryCount];
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    runs[i] = ReadModelRun(image, entry);
    if ((control & (1u << i)) == 0) {
      continue;
    }
    // The run as the image holds it, a byte in about 97 changed.
    files[i].assign(runs[i].bytes.begin() + entry.offset, runs[i].bytes.end());
    for (std::size_t b = 0; b < files[i].size(); ++b) {
      if ((b * 131 + seed) % 97 == 0) {
        files[i][b] ^= 0xFF;
      }
    }
    inputs[i].present = true;
    inputs[i].size = entry.length;
    inputs[i].bytes = files[i].data();
    if (sizeWrong) {
      inputs[i].size = entry.length - 1;
      inputs[i].bytes = nullptr;
      sizeWrong = false;
    }
  }

  const PutResult result = PutBack(image, inputs, force);
  Require(result.files.size() == static_cast<std::size_t>(kCutEntryCount),
          "an outcome for every entry of the table");
  Require(result.anyPresent == ((control & 7) != 0), "a file given is seen");
  bool anyRefused = false;
  for (int i = 0; i < kCutEntryCount; ++i) {
    const PutOutcome& o = result.files[static_cast<std::size_t>(i)];
    const CutEntry& entry = kCutTable[i];
    const int need = entry.offset + entry.length;
    Require(o.present == inputs[i].present, "the outcome says whether the file was given");
    if (!o.present) {
      continue;
    }
    Require((o.refusal == PutRefusal::kSize) == (inputs[i].size != entry.length),
            "a file is refused for its size exactly when its size is wrong");
    if (o.refusal == PutRefusal::kFirstSector) {
      Require(runs[i].got == 0, "a first sector refused is one the reader cannot read");
    }
    if (o.refusal == PutRefusal::kBreaksOff) {
      Require(runs[i].got > 0 && runs[i].got < need, "a run refused as broken breaks off");
    }
    if (o.refusal == PutRefusal::kNone || o.refusal == PutRefusal::kFlagged ||
        o.refusal == PutRefusal::kDataSize || o.refusal == PutRefusal::kReadsBack) {
      Require(o.refusal == PutRefusal::kDataSize || runs[i].got == need,
              "a run found whole is one the reader reads whole");
    }
    anyRefused = anyRefused || o.refusal != PutRefusal::kNone;
    Require(!(o.refusal == PutRefusal::kNone ? PutLineText(o) : RefusalText(o)).empty(),
            "every file found has its words");
  }
  Require(result.put == (result.anyPresent && !anyRefused),
          "a copy is made exactly when every file given is put");
  if (!result.put) {
    Require(result.image.empty(), "no copy without every file put");
    return 0;
  }

  Require(result.image.size() == image.size(), "the copy has the image's size");
  std::vector<bool> mayChange(image.size(), false);
  for (int i = 0; i < kCutEntryCount; ++i) {
    if (!inputs[i].present) {
      continue;
    }
    const CutEntry& entry = kCutTable[i];
    const ModelRun& before = runs[i];
    for (std::size_t s = 0; s < before.records.size(); ++s) {
      const std::int64_t dataStart = before.records[s] + 16;
      for (int b = 0; b < kSectorSize; ++b) {
        const std::int64_t inRun = static_cast<std::int64_t>(s) * kSectorSize + b;
        if (inRun >= entry.offset && inRun < entry.offset + entry.length &&
            dataStart + b < static_cast<std::int64_t>(image.size())) {
          mayChange[static_cast<std::size_t>(dataStart + b)] = true;
        }
      }
    }
    const ModelRun after = ReadModelRun(result.image, entry);
    Require(after.got == entry.offset + entry.length &&
                Bytes(after.bytes.begin() + entry.offset, after.bytes.end()) == files[i],
            "each run of the copy reads back as its file");
    Require(after.records == before.records, "from the very records it was put into");
  }
  for (std::size_t p = 0; p < image.size(); ++p) {
    Require(mayChange[p] || result.image[p] == image[p],
            "only data bytes of the runs' sectors change");
  }
  return 0;
}
