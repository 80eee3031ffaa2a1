#include "report/image_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "report/append_text.h"
#include "report/dump_lines.h"
#include "report/escaped_text.h"
#include "report/fs_info.h"
#include "report/json_report.h"
#include "report/text_report.h"

ReportOutcome OutcomeOf(const ImageSurvey& survey, const DumpFacts& dump) {
  ReportOutcome outcome;
  outcome.notD88 = survey.format.kind != FileKind::kD88;
  outcome.known = dump.known.count > 0;
  if (outcome.notD88) {
    return outcome;
  }
  outcome.withProblems = !survey.problems.empty();
  outcome.incompleteCut =
      !survey.cutRead || std::any_of(survey.cut.begin(), survey.cut.end(), [](const CutFacts& c) {
        return c.result != RunResult::kWhole;
      });
  return outcome;
}

namespace {

// More than the head and a track's piece of most reports take, so that one allocation does.
constexpr std::size_t kFirstPiece = 4096;

// The file system of `disk`, where its section is shown in full and one was read.
const FsVolume* FileSystemOf(const std::vector<FsVolume>* fileSystems, const DiskFacts& disk) {
  if (fileSystems == nullptr || !disk.headerRead || disk.sameAsDisk >= 0 || disk.index < 0 ||
      static_cast<std::size_t>(disk.index) >= fileSystems->size()) {
    return nullptr;
  }
  return &(*fileSystems)[static_cast<std::size_t>(disk.index)];
}

// The disks whose file system holds faults.
std::vector<const DiskFacts*> FaultyDisks(const ImageSurvey& survey,
                                          const std::vector<FsVolume>* fileSystems) {
  std::vector<const DiskFacts*> faulty;
  for (const DiskFacts& disk : survey.disks) {
    const FsVolume* v = FileSystemOf(fileSystems, disk);
    if (v != nullptr && v->kind != FsKind::kNone && !v->faults.empty()) {
      faulty.push_back(&disk);
    }
  }
  return faulty;
}

// A note for each disk whose file system holds faults, after the survey's own notes: in the
// notes section (begun here where the survey has none) ...
void AppendFsFaultNotesText(std::string& text, const ImageSurvey& survey,
                            const std::vector<FsVolume>* fileSystems) {
  const std::vector<const DiskFacts*> faulty = FaultyDisks(survey, fileSystems);
  if (!faulty.empty() && survey.notes.empty()) {
    text += "\nnotes\n";
  }
  for (const DiskFacts* disk : faulty) {
    text += "  disk ";
    AppendNumber(text, disk->index);
    text += ": ";
    text += FsFaultNoteName();
    text += ", ";
    text += FsFaultNoteText((*fileSystems)[static_cast<std::size_t>(disk->index)]);
    text += '\n';
  }
}

// ... and as objects at the end of the "notes" array, which AppendJsonNotes has just closed.
void AppendFsFaultNotesJson(std::string& json, const ImageSurvey& survey,
                            const std::vector<FsVolume>* fileSystems) {
  const std::vector<const DiskFacts*> faulty = FaultyDisks(survey, fileSystems);
  if (faulty.empty() || json.empty() || json.back() != ']') {
    return;
  }
  json.pop_back();
  bool first = survey.notes.empty();
  for (const DiskFacts* disk : faulty) {
    const FsVolume& v = (*fileSystems)[static_cast<std::size_t>(disk->index)];
    json += first ? "{" : ",{";
    first = false;
    json += "\"kind\":";
    AppendJsonString(json, FsFaultNoteName());
    json += ",\"disk\":";
    AppendNumber(json, disk->index);
    json += ",\"faults\":";
    AppendNumber(json, static_cast<std::int64_t>(v.faults.size()));
    json += ",\"detail\":";
    AppendJsonString(json, FsFaultNoteText(v));
    json += '}';
  }
  json += ']';
}

}  // namespace

bool WriteImageReport(const ImageSurvey& survey, const DumpFacts& dump, const std::string& path,
                      ReportForm form, ReportSink& sink, const std::vector<FsVolume>* fileSystems) {
  const bool json = form == ReportForm::kJson;
  const std::string& member = dump.request->member;
  const bool unpacked = dump.request->archive.isArchive && !member.empty();
  // The report is built here and handed to the sink in pieces: a disk's text may run to
  // megabytes on a hostile image.
  std::string text;
  text.reserve(kFirstPiece);
  if (survey.format.kind != FileKind::kD88) {
    // Nothing of another format is shown as disks, tracks or problems; its digests and the
    // lists that know it are.
    if (json) {
      AppendJsonHead(text, path, survey.format, 0, JsonDumpFields(dump, survey.data));
      AppendJsonCut(text, {}, false, false, unpacked);
      AppendJsonNotes(text, {});
      AppendJsonTail(text, {});
    } else {
      AppendTextHead(text, path, survey.format, 0, member, TextDumpLines(dump, survey.data));
    }
    return Emit(sink, text);
  }
  const int diskCount = static_cast<int>(survey.disks.size());
  if (json) {
    AppendJsonHead(text, path, survey.format, diskCount, JsonDumpFields(dump, survey.data));
  } else {
    AppendTextHead(text, path, survey.format, diskCount, member, TextDumpLines(dump, survey.data));
  }
  if (!EmitPiece(sink, text)) {
    return false;
  }
  for (const DiskFacts& disk : survey.disks) {
    if (json && disk.index > 0) {
      text += ',';
    }
    const FsVolume* fileSystem = FileSystemOf(fileSystems, disk);
    if (!(json ? WriteJsonDisk(sink, text, disk, fileSystem)
               : WriteTextDisk(sink, text, disk, fileSystem))) {
      return false;
    }
  }
  if (json) {
    AppendJsonCut(text, survey.cut, survey.cutRead, true, unpacked);
    if (!EmitPiece(sink, text)) {
      return false;
    }
    AppendJsonNotes(text, survey.notes);
    AppendFsFaultNotesJson(text, survey, fileSystems);
    if (!EmitPiece(sink, text)) {
      return false;
    }
    AppendJsonTail(text, survey.problems);
    return EmitPiece(sink, text);
  }
  AppendTextCut(text, survey.cut, survey.cutRead, unpacked);
  if (!EmitPiece(sink, text)) {
    return false;
  }
  AppendTextNotes(text, survey.notes);
  AppendFsFaultNotesText(text, survey, fileSystems);
  if (!EmitPiece(sink, text)) {
    return false;
  }
  AppendTextProblems(text, survey.problems);
  return EmitPiece(sink, text);
}
