#include "diff/d88diff_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "compare/image_compare.h"
#include "report/diff_report.h"
#include "report/escaped_text.h"
#include "report/report_sink.h"
#include "report/survey_words.h"
#include "survey/image_in_memory.h"
#include "survey/survey_image.h"

namespace {

enum DiffOption { kJson };

const CommandSpec kSpec = {
    "d88diff",
    "IMAGE_A IMAGE_B",
    "Compares two D88 disk images sector by sector, and what tasvek cuts from each.\n"
    "Exit status 0 when the sector data are the same, 1 when they differ, 2 on trouble.\n",
    "an image",
    13,
    {
        {kJson, "--json", nullptr, "one JSON document instead of the text", false},
    }};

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

bool OpenMemoryOrSay(D88Reader& reader, const Source& image, std::FILE* err) {
  if (reader.OpenMemory(image.data, image.size)) {
    return true;
  }
  Say(err, "d88diff: cannot open " + EscapedText(image.name.c_str()) + ": " +
               std::strerror(EINVAL) + "\n");
  return false;
}

}  // namespace

int RunD88DiffTo(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv, Io io) {
  const CommandLine line = ParseCommandLine(argc, argv, kSpec);
  if (SayUnknownOption(line, kSpec, io.err)) {
    return kTrouble;
  }
  ReportSink sink{io.out};
  int status = 0;
  if (line.help || line.version) {
    Emit(sink, HelpOrVersion(line, kSpec));
  } else if (line.files.size() != 2) {
    Say(io.err, HelpText(kSpec));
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
    if (!OpenOrSay(readerA, pathA, "d88diff", io.err) ||
        !OpenOrSay(readerB, pathB, "d88diff", io.err)) {
      CloseBoth(readerA, readerB);
      return kTrouble;
    }
    static_cast<void>(HoldInMemory(readerA, bytesA));
    static_cast<void>(HoldInMemory(readerB, bytesB));
    if (!IsImageOrSay(readerA, pathA, io.err) || !IsImageOrSay(readerB, pathB, io.err)) {
      CloseBoth(readerA, readerB);
      return kTrouble;
    }
    status = CompareOpenImages(readerA, pathA, readerB, pathB, Given(line, kJson), sink);
  }
  return FinishOrSay(sink, "d88diff", io.err) ? status : kTrouble;
}

int CompareD88ImagesOnBytes(D88Reader& readerA, D88Reader& readerB, bool json, const Source& a,
                            const Source& b, Io io) {
  if (!OpenMemoryOrSay(readerA, a, io.err) || !OpenMemoryOrSay(readerB, b, io.err) ||
      !IsImageOrSay(readerA, a.name, io.err) || !IsImageOrSay(readerB, b.name, io.err)) {
    CloseBoth(readerA, readerB);
    return kTrouble;
  }
  ReportSink sink{io.out};
  const int status = CompareOpenImages(readerA, a.name, readerB, b.name, json, sink);
  return FinishOrSay(sink, "d88diff", io.err) ? status : kTrouble;
}

int RunD88Diff(D88Reader& readerA, D88Reader& readerB, int argc, const char* const* argv) {
  return RunD88DiffTo(readerA, readerB, argc, argv, Io{});
}

const CommandSpec& D88DiffSpec() { return kSpec; }
