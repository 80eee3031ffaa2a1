#include "info/d88info_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "dumps/archive_members.h"
#include "dumps/known_dumps.h"
#include "info/archive_report.h"
#include "info/collection_summary.h"
#include "report/escaped_text.h"
#include "report/image_report.h"
#include "report/list_words.h"
#include "report/report_sink.h"
#include "survey/file_format.h"
#include "survey/image_in_memory.h"

namespace {

enum InfoOption { kJson, kSoftlist, kDat, kSummary };

const CommandSpec kSpec = {
    "d88info",
    "IMAGE...",
    "Shows what each D88 disk image holds, what tasvek cuts from it and what is wrong with it.\n"
    "An archive (ZIP, gzip ...) is reported member by member.\n",
    "an image",
    19,
    {
        {kJson, "--json", nullptr, "one JSON document for each image, one a line", false},
        {kSoftlist, "--softlist", "FILE",
         "name the images that this software list holds as known dumps", true},
        {kDat, "--dat", "FILE", "name the images that this DAT file holds as known dumps", true},
        {kSummary, "--summary", nullptr,
         "end with the totals: images, known, unknown, not D88, damaged", false},
    }};

// The lists of the command line, in the order given.
std::vector<std::pair<ListKind, std::string>> ListsOf(const CommandLine& line) {
  std::vector<std::pair<ListKind, std::string>> lists;
  for (const GivenOption& g : line.given) {
    if (g.id == kSoftlist || g.id == kDat) {
      lists.emplace_back(g.id == kDat ? ListKind::kDat : ListKind::kSoftwareList, g.value);
    }
  }
  return lists;
}

// Reads every list of the command line into `known`; false, with the reason said, when one
// cannot be read.
bool LoadLists(const std::vector<std::pair<ListKind, std::string>>& lists, KnownDumps& known,
               std::FILE* err) {
  for (const auto& list : lists) {
    ListFailure failure;
    if (!LoadKnownDumps(list.second, list.first, known, failure)) {
      Say(err, "d88info: cannot read the list " + EscapedText(list.second.c_str()) + ": " +
                   MessageText(ListFailureText(failure)) + "\n");
      return false;
    }
  }
  return true;
}

enum class PathResult { kReported, kNotRead, kWriteFailed };

// Reports the image or archive that `source` holds, which the reader has open: each D88
// member of an archive, or the image itself. Says why when it cannot be read.
PathResult ReportOpened(ReportRun& run, const Source& source, std::FILE* err) {
  // A file whose header holds as a disk's is a D88 image whatever its first bytes spell; only
  // another file is looked into as an archive, and only then is the archive library loaded.
  const ArchiveProbe probe = HoldsAsD88Disk(run.reader)
                                 ? ArchiveProbe{}
                                 : ProbeArchive(source.name, source.data, source.size);
  if (probe.archive) {
    static_cast<void>(run.reader.Open(nullptr));
    switch (ReportArchive(run, source, probe, err)) {
      case ArchiveResult::kReported:
        return PathResult::kReported;
      case ArchiveResult::kWriteFailed:
        return PathResult::kWriteFailed;
      case ArchiveResult::kDamagedMembers:
      case ArchiveResult::kNotRead:
      default:
        return PathResult::kNotRead;
    }
  }
  DumpRequest request;
  request.bytes = source.data;
  const bool written = ReportOpenImage(run, source.name, request);
  static_cast<void>(run.reader.Open(nullptr));
  return written ? PathResult::kReported : PathResult::kWriteFailed;
}

// Reports the file at `path`, read once: the survey, the digests and the archive reader then
// read memory (the file itself only when it cannot be held there, such as a device).
PathResult ReportPath(ReportRun& run, const std::string& path, std::FILE* err) {
  if (!OpenOrSay(run.reader, path, "d88info", err)) {
    ++run.summary.unreadable;
    return PathResult::kNotRead;
  }
  std::vector<unsigned char> bytes;
  Source source{path, nullptr, 0};
  if (HoldInMemory(run.reader, bytes)) {
    source.data = bytes.data();
    source.size = bytes.size();
  }
  return ReportOpened(run, source, err);
}

}  // namespace

int RunD88InfoTo(D88Reader& reader, int argc, const char* const* argv, Io io) {
  const CommandLine line = ParseCommandLine(argc, argv, kSpec);
  if (SayUnknownOption(line, kSpec, io.err)) {
    return 1;
  }
  if (!line.missingValue.empty()) {
    Say(io.err, "d88info: " + line.missingValue + " needs a FILE\n" + HelpText(kSpec));
    return 1;
  }
  const std::vector<std::pair<ListKind, std::string>> lists = ListsOf(line);
  // Every list is read before anything is reported, so that a list that fails leaves no
  // report that passes for checked against it.
  KnownDumps known;
  if (!line.help && !line.version && !LoadLists(lists, known, io.err)) {
    return 1;
  }
  ReportSink sink{io.out};
  if (line.help || line.version) {
    Emit(sink, HelpOrVersion(line, kSpec));
  } else if (line.files.empty()) {
    Say(io.err, HelpText(kSpec));
    return 1;
  }
  int status = 0;
  const bool json = Given(line, kJson);
  const ReportForm form = json ? ReportForm::kJson : ReportForm::kText;
  ReportRun run{reader, form, sink, lists.empty() ? nullptr : &known, {}, 0};
  run.summary.listsGiven = !lists.empty();
  bool writeFailed = false;
  for (std::size_t i = 0; i < line.files.size() && !line.help && !line.version; ++i) {
    const PathResult result = ReportPath(run, line.files[i], io.err);
    if (result == PathResult::kWriteFailed) {
      writeFailed = true;
      break;
    }
    if (result == PathResult::kNotRead) {
      status = 1;
    }
  }
  if (Given(line, kSummary) && !writeFailed && !line.help && !line.version) {
    static_cast<void>(Emit(sink, json ? SummaryJson(run.summary) : SummaryText(run.summary)));
  }
  static_cast<void>(reader.Open(nullptr));
  return FinishOrSay(sink, "d88info", io.err) ? status : 1;
}

int RunD88Info(D88Reader& reader, int argc, const char* const* argv) {
  return RunD88InfoTo(reader, argc, argv, Io{});
}

int ReportD88InfoOnBytes(D88Reader& reader, bool json, const Source& image, Io io) {
  ReportSink sink{io.out};
  ReportRun run{reader, json ? ReportForm::kJson : ReportForm::kText, sink, nullptr, {}, 0};
  int status = 0;
  if (!reader.OpenMemory(image.data, image.size)) {
    Say(io.err, "d88info: cannot open " + EscapedText(image.name.c_str()) + ": " +
                    std::strerror(EINVAL) + "\n");
    status = 1;
  } else {
    status = ReportOpened(run, image, io.err) == PathResult::kReported ? 0 : 1;
  }
  static_cast<void>(reader.Open(nullptr));
  return FinishOrSay(sink, "d88info", io.err) ? status : 1;
}

const CommandSpec& D88InfoSpec() { return kSpec; }
