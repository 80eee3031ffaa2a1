#include "info/d88info_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "info/archive_members.h"
#include "info/archive_report.h"
#include "info/collection_summary.h"
#include "info/escaped_text.h"
#include "info/image_report.h"
#include "info/known_dumps.h"
#include "info/report_sink.h"
#include "tasvek_version.h"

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

struct CommandLine {
  ReportForm form = ReportForm::kText;
  bool help = false;
  bool version = false;
  std::vector<std::string> images;
  std::string unknown;  // the first argument that is no option, when there is one
  bool summary = false;
  std::vector<std::pair<ListKind, std::string>> lists;  // in the order given
  std::string missingValue;                             // the first option given without its file
};

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" is a file name like any other.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      line.images.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--json") {
      line.form = ReportForm::kJson;
    } else if (arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--summary") {
      line.summary = true;
    } else if (arg == "--softlist" || arg == "--dat") {
      if (i + 1 < argc) {
        line.lists.emplace_back(arg == "--dat" ? ListKind::kDat : ListKind::kSoftwareList,
                                argv[++i]);
      } else if (line.missingValue.empty()) {
        line.missingValue = arg;
      }
    } else if (line.unknown.empty()) {
      line.unknown = arg;
    }
  }
  return line;
}

void Say(std::FILE* err, const std::string& text) {
  static_cast<void>(std::fputs(text.c_str(), err));
}

// Reads every list of the command line into `known`; false, with the reason said, when one
// cannot be read.
bool LoadLists(const CommandLine& line, KnownDumps& known, std::FILE* err) {
  for (const auto& list : line.lists) {
    std::string why;
    if (!LoadKnownDumps(list.second, list.first, known, why)) {
      Say(err,
          "d88info: cannot read the list " + EscapedText(list.second.c_str()) + ": " + why + "\n");
      return false;
    }
  }
  return true;
}

enum class PathResult { kReported, kNotRead, kWriteFailed };

// Reports the file at `path`: each D88 member of an archive, or the image itself. Says why
// when it cannot be read.
PathResult ReportPath(ReportRun& run, const std::string& path, std::FILE* err) {
  if (IsArchive(path)) {
    std::string why;
    if (ReportArchive(run, path, why)) {
      return PathResult::kReported;
    }
    if (why.empty()) {
      return PathResult::kWriteFailed;
    }
    Say(err, "d88info: cannot read the archive " + EscapedText(path.c_str()) + ": " + why + "\n");
    return PathResult::kNotRead;
  }
  errno = 0;
  if (!run.reader.Open(path.c_str())) {
    const int error = errno;
    Say(err,
        "d88info: cannot open " + EscapedText(path.c_str()) + ": " + std::strerror(error) + "\n");
    return PathResult::kNotRead;
  }
  return ReportOpenImage(run, path, DumpRequest{}) ? PathResult::kReported
                                                   : PathResult::kWriteFailed;
}

}  // namespace

int RunD88InfoTo(D88Reader& reader, int argc, const char* const* argv, std::FILE* out,
                 std::FILE* err) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.unknown.empty()) {
    Say(err, "d88info: unknown option " + EscapedText(line.unknown.c_str()) + "\n" + kUsage);
    return 1;
  }
  if (!line.missingValue.empty()) {
    Say(err, "d88info: " + line.missingValue + " needs a FILE\n" + kUsage);
    return 1;
  }
  // Every list is read before anything is reported, so that a list that fails leaves no
  // report that passes for checked against it.
  KnownDumps known;
  if (!line.help && !line.version && !LoadLists(line, known, err)) {
    return 1;
  }
  ReportSink sink{out};
  if (line.help || line.version) {
    Emit(sink, line.help ? kUsage : std::string("d88info ") + kTasvekVersion + "\n");
  } else if (line.images.empty()) {
    Say(err, kUsage);
    return 1;
  }
  int status = 0;
  ReportRun run{reader, line.form, sink, line.lists.empty() ? nullptr : &known, {}, 0};
  run.summary.listsGiven = !line.lists.empty();
  bool writeFailed = false;
  for (std::size_t i = 0; i < line.images.size() && !line.help && !line.version; ++i) {
    const PathResult result = ReportPath(run, line.images[i], err);
    if (result == PathResult::kWriteFailed) {
      writeFailed = true;
      break;
    }
    if (result == PathResult::kNotRead) {
      status = 1;
    }
  }
  if (line.summary && !writeFailed && !line.help && !line.version) {
    static_cast<void>(Emit(sink, line.form == ReportForm::kJson ? SummaryJson(run.summary)
                                                                : SummaryText(run.summary)));
  }
  static_cast<void>(reader.Open(nullptr));
  // A report cut short by a full disk must not pass for a complete one.
  if (!Finish(sink)) {
    Say(err, std::string("d88info: cannot write the report: ") + std::strerror(sink.error) + "\n");
    return 1;
  }
  return status;
}

int RunD88Info(D88Reader& reader, int argc, const char* const* argv) {
  return RunD88InfoTo(reader, argc, argv, stdout, stderr);
}
