#include "info/d88info_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "info/escaped_text.h"
#include "info/image_report.h"
#include "info/report_sink.h"
#include "tasvek_version.h"

namespace {

const char kUsage[] =
    "Usage: d88info [--json] IMAGE...\n"
    "Shows what each D88 disk image holds, what tasvek cuts from it and what is wrong with it.\n"
    "\n"
    "  --json     one JSON document for each image, one a line\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: every later argument is an image\n";

struct CommandLine {
  ReportForm form = ReportForm::kText;
  bool help = false;
  bool version = false;
  std::vector<std::string> images;
  std::string unknown;  // the first argument that is no option, when there is one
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
  ReportSink sink{out};
  if (line.help || line.version) {
    Emit(sink, line.help ? kUsage : std::string("d88info ") + kTasvekVersion + "\n");
  } else if (line.images.empty()) {
    Say(err, kUsage);
    return 1;
  }
  int status = 0;
  for (std::size_t i = 0; i < line.images.size() && !line.help && !line.version; ++i) {
    const std::string& path = line.images[i];
    errno = 0;
    if (!reader.Open(path.c_str())) {
      const int error = errno;
      Say(err,
          "d88info: cannot open " + EscapedText(path.c_str()) + ": " + std::strerror(error) + "\n");
      status = 1;
      continue;
    }
    // Text reports are separated by a blank line; JSON documents by their line ends.
    const bool separate = line.form == ReportForm::kText && i > 0;
    if ((separate && !Emit(sink, "\n")) || !WriteImageReport(reader, path, line.form, sink)) {
      break;
    }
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
