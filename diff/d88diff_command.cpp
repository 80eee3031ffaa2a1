#include "diff/d88diff_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "diff/diff_report.h"
#include "diff/image_compare.h"
#include "diff/image_view.h"
#include "info/escaped_text.h"
#include "info/report_sink.h"
#include "tasvek_version.h"

namespace {

const char kUsage[] =
    "Usage: d88diff [--json] IMAGE_A IMAGE_B\n"
    "Compares two D88 disk images sector by sector, and what tasvek cuts from each.\n"
    "Exit status 0 when the sector data are the same, 1 when they differ, 2 on trouble.\n"
    "\n"
    "  --json     one JSON document instead of the text\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of the options: every later argument is an image\n";

constexpr int kTrouble = 2;

struct CommandLine {
  bool json = false;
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
      line.json = true;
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

bool OpenImage(D88Reader& reader, const std::string& path, std::FILE* err) {
  errno = 0;
  if (reader.Open(path.c_str())) {
    return true;
  }
  const int error = errno;
  Say(err,
      "d88diff: cannot open " + EscapedText(path.c_str()) + ": " + std::strerror(error) + "\n");
  return false;
}

}  // namespace

int RunD88DiffTo(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv,
                 std::FILE* out, std::FILE* err) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.unknown.empty()) {
    Say(err, "d88diff: unknown option " + EscapedText(line.unknown.c_str()) + "\n" + kUsage);
    return kTrouble;
  }
  ReportSink sink{out};
  int status = 0;
  if (line.help || line.version) {
    Emit(sink, line.help ? kUsage : std::string("d88diff ") + kTasvekVersion + "\n");
  } else if (line.images.size() != 2) {
    Say(err, kUsage);
    return kTrouble;
  } else {
    const std::string& pathA = line.images[0];
    const std::string& pathB = line.images[1];
    if (!OpenImage(readerA, pathA, err) || !OpenImage(readerB, pathB, err)) {
      static_cast<void>(readerA.Open(nullptr));
      return kTrouble;
    }
    const ImageView a = ViewImage(readerA);
    const ImageView b = ViewImage(readerB);
    const Comparison comparison = CompareImages(readerA, a, readerB, b);
    status = ComparisonStatus(comparison);
    Emit(sink, line.json ? DiffJson(comparison, pathA, pathB) : DiffText(comparison));
    static_cast<void>(readerA.Open(nullptr));
    static_cast<void>(readerB.Open(nullptr));
  }
  // A report cut short by a full disk must not pass for a complete one.
  if (!Finish(sink)) {
    Say(err, std::string("d88diff: cannot write the report: ") + std::strerror(sink.error) + "\n");
    return kTrouble;
  }
  return status;
}

int RunD88Diff(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv) {
  return RunD88DiffTo(readerA, readerB, argc, argv, stdout, stderr);
}
