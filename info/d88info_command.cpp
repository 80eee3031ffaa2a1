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
  for (std::size_t i = 0; i < line.lists.size() && !line.help && !line.version; ++i) {
    std::string why;
    if (!LoadKnownDumps(line.lists[i].second, line.lists[i].first, known, why)) {
      Say(err, "d88info: cannot read the list " + EscapedText(line.lists[i].second.c_str()) + ": " +
                   why + "\n");
      return 1;
    }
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
    const std::string& path = line.images[i];
    if (IsArchive(path)) {
      std::string why;
      if (!ReportArchive(run, path, why)) {
        if (why.empty()) {
          writeFailed = true;
          break;
        }
        Say(err,
            "d88info: cannot read the archive " + EscapedText(path.c_str()) + ": " + why + "\n");
        status = 1;
      }
      continue;
    }
    errno = 0;
    if (!reader.Open(path.c_str())) {
      const int error = errno;
      Say(err,
          "d88info: cannot open " + EscapedText(path.c_str()) + ": " + std::strerror(error) + "\n");
      status = 1;
      continue;
    }
    if (!ReportOpenImage(run, path, DumpRequest{})) {
      writeFailed = true;
      break;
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
