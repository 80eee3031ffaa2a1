// Fuzz target for d88info's report: the input is an image, which the reader opens from memory;
// it is surveyed once, as d88info surveys it, and reported as text and as JSON into streams
// that keep what is written. Nothing is written to disk. Checked: each report stays within its
// bound (a write past it fails as on a full disk); the text is lines of printable ASCII; the
// JSON is one line of printable ASCII holding one JSON document; and both forms name the same
// problems in the same order.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/dump_facts.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/json_check.h"
#include "report/image_report.h"
#include "report/report_sink.h"
#include "survey/survey_image.h"

namespace {

// The man page promises a report well under 16 MB on an image of about 1 MB, and the record
// budget that bounds the listings grows with the file beyond that: 16 bytes of report for each
// byte of the image, and 16 MiB for any image up to 1 MiB.
constexpr std::size_t kReportBytesPerImageByte = 16;
constexpr std::size_t kSmallImageSize = std::size_t{1} << 20;

std::size_t ReportBound(std::size_t imageSize) {
  return kReportBytesPerImageByte * (imageSize > kSmallImageSize ? imageSize : kSmallImageSize);
}

// What a stream kept, up to `limit` bytes.
struct CappedText {
  std::string text;
  std::size_t limit = 0;
};

ssize_t WriteCapped(void* cookie, const char* data, std::size_t size) {
  CappedText& out = *static_cast<CappedText*>(cookie);
  if (size > out.limit - out.text.size()) {
    errno = ENOSPC;
    return -1;
  }
  out.text.append(data, size);
  return static_cast<ssize_t>(size);
}

// A stream that keeps what is written to it in `out`; a write past out.limit fails as a write
// to a full disk does.
std::FILE* OpenCapped(CappedText& out) {
  const cookie_io_functions_t calls{nullptr, WriteCapped, nullptr, nullptr};
  std::FILE* file = fopencookie(&out, "w", calls);
  Require(file != nullptr, "a capped stream can be opened");
  return file;
}

// The report on the surveyed image in one form, kept up to `bound` bytes; empty when a write
// went past the bound.
// `out` keeps its room from run to run, as a report of a hostile image runs to megabytes.
const std::string& WriteReport(const ImageSurvey& survey, const DumpFacts& dump, ReportForm form,
                               std::size_t bound, CappedText& out) {
  out.text.clear();
  out.limit = bound;
  std::FILE* outFile = OpenCapped(out);
  ReportSink sink{outFile};
  const bool written = WriteImageReport(survey, dump, "image.d88", form, sink) && Finish(sink);
  static_cast<void>(std::fclose(outFile));
  Require(written, "the report stays within 16 bytes for each byte of the image, and 16 MiB");
  return out.text;
}

bool IsPrintableLines(const std::string& text) {
  for (const char ch : text) {
    if ((ch < 0x20 || ch > 0x7E) && ch != '\n') {
      return false;
    }
  }
  return !text.empty() && text.back() == '\n';
}

// The text report without its decoded Shift_JIS names, the only lines that hold UTF-8; those
// lines hold no byte below 0x20 and no DEL.
std::string WithoutDecodedNames(const std::string& text) {
  const std::string lineStart = "\n  name (Shift_JIS): ";
  std::string rest = text;
  for (std::size_t at = rest.find(lineStart); at != std::string::npos; at = rest.find(lineStart)) {
    const std::size_t end = rest.find('\n', at + 1);
    for (std::size_t i = at + 1; i < end; ++i) {
      Require(static_cast<unsigned char>(rest[i]) >= 0x20 && rest[i] != 0x7F,
              "a decoded name holds no control character");
    }
    rest.erase(at, end - at);
  }
  return rest;
}

// The kinds of the text report's problem lines ("  disk D track T: KIND, DETAIL"), in order.
std::vector<std::string> TextProblemKinds(const std::string& text) {
  std::vector<std::string> kinds;
  const std::size_t section = text.find("\nproblems\n");
  if (section == std::string::npos) {
    return kinds;
  }
  const std::string lineStart = "\n  disk ";
  for (std::size_t at = text.find(lineStart, section); at != std::string::npos;
       at = text.find(lineStart, at + 1)) {
    const std::size_t kind = text.find(": ", at) + 2;
    kinds.push_back(text.substr(kind, text.find(", ", kind) - kind));
  }
  return kinds;
}

// The values of the "kind" keys of the JSON report's problems, which end the document, in order.
std::vector<std::string> JsonProblemKinds(const std::string& json) {
  std::vector<std::string> kinds;
  const std::string key = "\"kind\":\"";
  const std::size_t section = json.rfind(",\"problems\":[");
  if (section == std::string::npos) {
    return kinds;
  }
  for (std::size_t at = json.find(key, section); at != std::string::npos;
       at = json.find(key, at + 1)) {
    const std::size_t kind = at + key.size();
    kinds.push_back(json.substr(kind, json.find('"', kind) - kind));
  }
  return kinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Large, as the reader's stream buffer lies inside it: static, as d88info's is.
  static D88Reader reader;
  Require(reader.OpenMemory(data, size), "an image in memory opens");
  const ImageSurvey survey = SurveyImage(reader);
  const DumpRequest request;
  const DumpFacts dump = CheckDump(reader, survey.imageSize, request);
  const std::size_t bound = ReportBound(size);

  static CappedText textOut;
  static CappedText jsonOut;
  const std::string& text = WriteReport(survey, dump, ReportForm::kText, bound, textOut);
  Require(IsPrintableLines(WithoutDecodedNames(text)),
          "the text report is lines of printable ASCII but for the decoded names");

  const std::string& json = WriteReport(survey, dump, ReportForm::kJson, bound, jsonOut);
  Require(IsPrintableLines(json) && json.find('\n') == json.size() - 1,
          "the JSON report is one line of printable ASCII");
  Require(IsJsonDocument(json), "the JSON report is one JSON document");

  Require(TextProblemKinds(text) == JsonProblemKinds(json),
          "the text and the JSON name the same problems in the same order");
  static_cast<void>(reader.Open(nullptr));
  return 0;
}
