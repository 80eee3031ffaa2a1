// Fuzz target for the put step: random files put into random images. The input's first byte
// says which of PROG, OP and CAST are given, whether --force is, and whether one file has a
// wrong size; the second seeds which bytes of each file differ from what the run holds; the
// rest is the image. Checked against ReaderModel, which finds sectors on its own: a copy is
// made only when every file given can be put, it differs from the image only in the data
// bytes of the sectors of the runs put, each run of it reads back as its file, every disk
// header and record header that the survey lists stays as it was, and a refusal says what the
// model sees (a first sector it cannot read, a run that breaks off).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cut/cut_table.h"
#include "d88/d88_reader.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reader_model.h"
#include "putback/put_back.h"
#include "report/put_words.h"
#include "survey/survey_image.h"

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

// The files given and their bytes, for the image and the input's first two bytes.
struct Given {
  PutInput inputs[kCutEntryCount];
  Bytes files[kCutEntryCount];
  ModelRun runs[kCutEntryCount];  // what the model reads of each run of the image
};

void MakeFiles(const Bytes& image, unsigned control, unsigned seed, Given& given) {
  bool sizeWrong = (control & 16) != 0;
  for (int i = 0; i < kCutEntryCount; ++i) {
    const CutEntry& entry = kCutTable[i];
    given.runs[i] = ReadModelRun(image, entry);
    if ((control & (1u << i)) == 0) {
      continue;
    }
    // The run as the image holds it, a byte in about 97 changed.
    Bytes& file = given.files[i];
    file.assign(given.runs[i].bytes.begin() + entry.offset, given.runs[i].bytes.end());
    for (std::size_t b = 0; b < file.size(); ++b) {
      if ((b * 131 + seed) % 97 == 0) {
        file[b] ^= 0xFF;
      }
    }
    PutInput& input = given.inputs[i];
    input.present = true;
    input.size = sizeWrong ? entry.length - 1 : entry.length;
    input.bytes = sizeWrong ? nullptr : file.data();
    sizeWrong = false;
  }
}

// What each outcome says against what the model reads; true when any file is refused.
bool CheckOutcomes(const PutResult& result, const Given& given) {
  bool anyRefused = false;
  for (int i = 0; i < kCutEntryCount; ++i) {
    const PutOutcome& o = result.files[static_cast<std::size_t>(i)];
    const CutEntry& entry = kCutTable[i];
    const int need = entry.offset + entry.length;
    const int got = given.runs[i].got;
    Require(o.present == given.inputs[i].present, "the outcome says whether the file was given");
    if (!o.present) {
      continue;
    }
    Require((o.refusal == PutRefusal::kSize) == (given.inputs[i].size != entry.length),
            "a file is refused for its size exactly when its size is wrong");
    Require(o.refusal != PutRefusal::kFirstSector || got == 0,
            "a first sector refused is one the reader cannot read");
    Require(o.refusal != PutRefusal::kBreaksOff || (got > 0 && got < need),
            "a run refused as broken breaks off");
    // A sector of another data size stops the search there; the reader may break off later.
    const bool foundWhole = o.refusal == PutRefusal::kNone || o.refusal == PutRefusal::kFlagged ||
                            o.refusal == PutRefusal::kOverlap ||
                            o.refusal == PutRefusal::kUnlisted ||
                            o.refusal == PutRefusal::kReadsBack;
    Require(!foundWhole || got == need, "a run found whole is one the reader reads whole");
    anyRefused = anyRefused || o.refusal != PutRefusal::kNone;
    Require(!(o.refusal == PutRefusal::kNone ? PutLineText(o) : RefusalText(o)).empty(),
            "every file found has its words");
  }
  return anyRefused;
}

// The copy against the image: only the data bytes of the sectors that the model reads for the
// runs put may differ, and each run of it reads back as its file from the same records.
void CheckCopy(const Bytes& image, const Bytes& copy, const Given& given) {
  Require(copy.size() == image.size(), "the copy has the image's size");
  std::vector<bool> mayChange(image.size(), false);
  for (int i = 0; i < kCutEntryCount; ++i) {
    if (!given.inputs[i].present) {
      continue;
    }
    const CutEntry& entry = kCutTable[i];
    const ModelRun& before = given.runs[i];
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
    const ModelRun after = ReadModelRun(copy, entry);
    Require(after.got == entry.offset + entry.length &&
                Bytes(after.bytes.begin() + entry.offset, after.bytes.end()) == given.files[i],
            "each run of the copy reads back as its file");
    Require(after.records == before.records, "from the very records it was put into");
  }
  for (std::size_t p = 0; p < image.size(); ++p) {
    Require(mayChange[p] || copy[p] == image[p], "only data bytes of the runs' sectors change");
  }
}

// What the survey lists of the image apart from sector data: each disk's header bytes and the
// record headers of each of its tracks.
std::vector<Bytes> ListedHeaders(const Bytes& image) {
  const auto reader = std::make_unique<D88Reader>();
  std::vector<Bytes> listed;
  if (!reader->OpenMemory(image.data(), image.size())) {
    return listed;
  }
  const ImageSurvey survey = SurveyImage(*reader, SurveyDigest::kWithout);
  for (const DiskFacts& d : survey.disks) {
    listed.emplace_back(d.header.begin(), d.header.begin() + d.headerEnd);
    for (const TrackFacts& t : d.tracks) {
      Bytes headers = {static_cast<unsigned char>(t.unformatted)};
      for (const RecordHeader& h : t.records) {
        headers.insert(headers.end(), h.begin(), h.end());
      }
      listed.push_back(headers);
    }
  }
  return listed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const unsigned control = data[0];
  const Bytes image(data + 2, data + size);
  Given given;
  MakeFiles(image, control, data[1], given);
  const PutResult result = PutBack(image, given.inputs, (control & 8) != 0);
  Require(result.files.size() == static_cast<std::size_t>(kCutEntryCount),
          "an outcome for every entry of the table");
  Require(result.anyPresent == ((control & 7) != 0), "a file given is seen");
  const bool anyRefused = CheckOutcomes(result, given);
  Require(result.put == (result.anyPresent && !anyRefused),
          "a copy is made exactly when every file given is put");
  if (!result.put) {
    Require(result.image.empty(), "no copy without every file put");
    return 0;
  }
  CheckCopy(image, result.image, given);
  Require(ListedHeaders(result.image) == ListedHeaders(image),
          "every disk header and record header listed stays as it was");
  return 0;
}
