#include "diff/d88diff_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "compare/image_compare.h"
#include "report/command_line.h"
#include "report/diff_report.h"
#include "report/escaped_text.h"
#include "report/report_sink.h"
#include "report/survey_words.h"
#include "survey/image_in_memory.h"
#include "survey/survey_image.h"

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

// A file that is no D88 image has no sectors to compare: comparing it as one would list a
// wrecked disk's garbage tracks as differences.
bool IsImageOrSay(D88Reader& reader, const std::string& path, std::FILE* err) {
  const FileFormat format = IdentifyFileFormat(reader);
  const bool d88 = format.kind == FileKind::kD88;
  if (!d88) {
    Say(err, "d88diff: " + EscapedText(path.c_str()) + " is not a D88 image (" +
                 FormatReasonText(format) + ")\n");
  }
  return d88;
}

void CloseBoth(D88Reader& readerA, D88Reader& readerB) {
  static_cast<void>(readerA.Open(nullptr));
  static_cast<void>(readerB.Open(nullptr));
}

// The comparison of the D88 images that the readers have open, named `nameA` and `nameB`,
// emitted into `sink`; then both readers are closed. Returns its status.
int CompareOpenImages(D88Reader& readerA, const std::string& nameA, D88Reader& readerB,
                      const std::string& nameB, bool json, ReportSink& sink) {
  const ImageSurvey a = SurveyImage(readerA, SurveyDigest::kWithout);
  const ImageSurvey b = SurveyImage(readerB, SurveyDigest::kWithout);
  const Comparison comparison = CompareImages(readerA, a, readerB, b);
  Emit(sink, json ? DiffJson(comparison, nameA, nameB) : DiffText(comparison));
  CloseBoth(readerA, readerB);
  return ComparisonStatus(comparison);
}

bool OpenMemoryOrSay(D88Reader& reader, const ImageBytes& image, std::FILE* err) {
  if (reader.OpenMemory(image.data, image.size)) {
    return true;
  }
  Say(err, "d88diff: cannot open " + EscapedText(image.name.c_str()) + ": " +
               std::strerror(EINVAL) + "\n");
  return false;
}

}  // namespace

int RunD88DiffTo(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv,
                 std::FILE* out, std::FILE* err) {
  const CommandLine line = ParseCommandLine(argc, argv, nullptr);
  if (SayUnknownOption(line, "d88diff", kUsage, err)) {
    return kTrouble;
  }
  ReportSink sink{out};
  int status = 0;
  if (line.help || line.version) {
    Emit(sink, HelpOrVersion(line, "d88diff", kUsage));
  } else if (line.files.size() != 2) {
    Say(err, kUsage);
    return kTrouble;
  } else {
    const std::string& pathA = line.files[0];
    const std::string& pathB = line.files[1];
    // Each image read once; the format checks, the surveys and the comparison then read memory,
    // these bytes, until the readers are closed below.
    // cppcheck-suppress variableScope
    std::vector<unsigned char> bytesA;
    // cppcheck-suppress variableScope
    std::vector<unsigned char> bytesB;
    if (!OpenOrSay(readerA, pathA, "d88diff", err) || !OpenOrSay(readerB, pathB, "d88diff", err)) {
      CloseBoth(readerA, readerB);
      return kTrouble;
    }
    static_cast<void>(HoldInMemory(readerA, bytesA));
    static_cast<void>(HoldInMemory(readerB, bytesB));
    if (!IsImageOrSay(readerA, pathA, err) || !IsImageOrSay(readerB, pathB, err)) {
      CloseBoth(readerA, readerB);
      return kTrouble;
    }
    status = CompareOpenImages(readerA, pathA, readerB, pathB, line.json, sink);
  }
  return FinishOrSay(sink, "d88diff", err) ? status : kTrouble;
}

int CompareD88ImagesOnBytes(D88Reader& readerA, D88Reader& readerB, bool json, const ImageBytes& a,
                            const ImageBytes& b, std::FILE* out, std::FILE* err) {
  if (!OpenMemoryOrSay(readerA, a, err) || !OpenMemoryOrSay(readerB, b, err) ||
      !IsImageOrSay(readerA, a.name, err) || !IsImageOrSay(readerB, b.name, err)) {
    CloseBoth(readerA, readerB);
    return kTrouble;
  }
  ReportSink sink{out};
  const int status = CompareOpenImages(readerA, a.name, readerB, b.name, json, sink);
  return FinishOrSay(sink, "d88diff", err) ? status : kTrouble;
}

int RunD88Diff(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv) {
  return RunD88DiffTo(readerA, readerB, argc, argv, stdout, stderr);
}
