#include "info/d88info_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dumps/archive_members.h"
#include "dumps/known_dumps.h"
#include "info/archive_report.h"
#include "info/collection_summary.h"
#include "report/command_line.h"
#include "report/escaped_text.h"
#include "report/image_report.h"
#include "report/list_words.h"
#include "report/report_sink.h"
#include "survey/file_format.h"
#include "survey/image_in_memory.h"

namespace {

const char kUsage[] =
    "Usage: d88info [--json] [--softlist FILE]... [--dat FILE]... [--summary] IMAGE...\n"
    "Shows what each D88 disk image holds, what tasvek cuts from it and what is wrong with it.\n"
    "An archive (ZIP, gzip ...) is reported member by member.\n"
    "\n"
    "  --json           one JSON document for each image, one a line\n"
    "  --softlist FILE  name the images that this software list holds as known dumps\n"
    "  --dat FILE       name the images that this DAT file holds as known dumps\n"
    "  --summary        end with the totals: images, known, unknown, not D88, damaged\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of the options: every later argument is an image\n";

// What d88info's own options ask for.
struct InfoOptions {
  bool summary = false;
  std::vector<std::pair<ListKind, std::string>> lists;  // in the order given
  std::string missingValue;                             // the first option given without its file
};

OwnOptions ReadInfoOptions(InfoOptions& options) {
  return [&options](const std::string& option, const char* next) {
    if (option == "--summary") {
      options.summary = true;
      return 1;
    }
    if (option != "--softlist" && option != "--dat") {
      return 0;
    }
    if (next == nullptr) {
      if (options.missingValue.empty()) {
        options.missingValue = option;
      }
      return 1;
    }
    options.lists.emplace_back(option == "--dat" ? ListKind::kDat : ListKind::kSoftwareList, next);
    return 2;
  };
}

// Reads every list of the command line into `known`; false, with the reason said, when one
// cannot be read.
bool LoadLists(const InfoOptions& options, KnownDumps& known, std::FILE* err) {
  for (const auto& list : options.lists) {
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
PathResult ReportOpened(ReportRun& run, const ArchiveSource& source, std::FILE* err) {
  // A file whose header holds as a disk's is a D88 image whatever its first bytes spell; only
  // another file is looked into as an archive, and only then is the archive library loaded.
  const ArchiveProbe probe = HoldsAsD88Disk(run.reader) ? ArchiveProbe{} : ProbeArchive(source);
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
  const bool written = ReportOpenImage(run, source.path, request);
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
  ArchiveSource source{path, nullptr, 0};
  if (HoldInMemory(run.reader, bytes)) {
    source.data = bytes.data();
    source.size = bytes.size();
  }
  return ReportOpened(run, source, err);
}

}  // namespace

int RunD88InfoTo(D88Reader& reader, int argc, const char* const* argv, std::FILE* out,
                 std::FILE* err) {
  InfoOptions options;
  const CommandLine line = ParseCommandLine(argc, argv, ReadInfoOptions(options));
  if (SayUnknownOption(line, "d88info", kUsage, err)) {
    return 1;
  }
  if (!options.missingValue.empty()) {
    Say(err, "d88info: " + options.missingValue + " needs a FILE\n" + kUsage);
    return 1;
  }
  // Every list is read before anything is reported, so that a list that fails leaves no
  // report that passes for checked against it.
  KnownDumps known;
  if (!line.help && !line.version && !LoadLists(options, known, err)) {
    return 1;
  }
  ReportSink sink{out};
  if (line.help || line.version) {
    Emit(sink, HelpOrVersion(line, "d88info", kUsage));
  } else if (line.files.empty()) {
    Say(err, kUsage);
    return 1;
  }
  int status = 0;
  const ReportForm form = line.json ? ReportForm::kJson : ReportForm::kText;
  ReportRun run{reader, form, sink, options.lists.empty() ? nullptr : &known, {}, 0};
  run.summary.listsGiven = !options.lists.empty();
  bool writeFailed = false;
  for (std::size_t i = 0; i < line.files.size() && !line.help && !line.version; ++i) {
    const PathResult result = ReportPath(run, line.files[i], err);
    if (result == PathResult::kWriteFailed) {
      writeFailed = true;
      break;
    }
    if (result == PathResult::kNotRead) {
      status = 1;
    }
  }
  if (options.summary && !writeFailed && !line.help && !line.version) {
    static_cast<void>(Emit(sink, line.json ? SummaryJson(run.summary) : SummaryText(run.summary)));
  }
  static_cast<void>(reader.Open(nullptr));
  return FinishOrSay(sink, "d88info", err) ? status : 1;
}

int RunD88Info(D88Reader& reader, int argc, const char* const* argv) {
  return RunD88InfoTo(reader, argc, argv, stdout, stderr);
}

int ReportD88InfoOnBytes(D88Reader& reader, bool json, const std::string& name,
                         const unsigned char* data, std::size_t size, std::FILE* out,
                         std::FILE* err) {
  ReportSink sink{out};
  ReportRun run{reader, json ? ReportForm::kJson : ReportForm::kText, sink, nullptr, {}, 0};
  int status = 0;
  if (!reader.OpenMemory(data, size)) {
    Say(err,
        "d88info: cannot open " + EscapedText(name.c_str()) + ": " + std::strerror(EINVAL) + "\n");
    status = 1;
  } else {
    const ArchiveSource source{name, data, size};
    status = ReportOpened(run, source, err) == PathResult::kReported ? 0 : 1;
  }
  static_cast<void>(reader.Open(nullptr));
  return FinishOrSay(sink, "d88info", err) ? status : 1;
}
