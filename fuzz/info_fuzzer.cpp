// Fuzz target for d88info's report: the input is an image file's bytes, and the command reports
// on them in memory, writing no file, as text and as JSON into streams that keep what is
// written. Checked: the status is 0 and no
// message is given for any file that opens and is no archive (an archive's own header holds:
// a damaged one is an error); each report stays within its bound (a write past
// it fails as on a full disk, so a report that needs more ends with status 1); the text is
// lines of printable ASCII; the JSON is lines of printable ASCII each holding one JSON
// document, one line for a file that is no archive; and for such a file both forms name the
// same problems in the same order.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "d88/d88_reader.h"
#include "dumps/archive_members.h"
#include "fuzz/capped_stream.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/json_check.h"
#include "info/d88info_command.h"

namespace {

// The man page promises a report well under 16 MB on an image of about 1 MB, and the record
// budget that bounds the listings grows with the file beyond that: 16 bytes of report for each
// byte of the image, and 16 MiB for any image up to 1 MiB.
constexpr std::size_t kReportBytesPerImageByte = 16;
constexpr std::size_t kSmallImageSize = std::size_t{1} << 20;
// More than any message the command gives for one image.
constexpr std::size_t kMessageLimit = 4096;

std::size_t ReportBound(std::size_t imageSize) {
  return kReportBytesPerImageByte * (imageSize > kSmallImageSize ? imageSize : kSmallImageSize);
}

struct Report {
  int status = 0;
  std::string out;
  std::string err;
};

// The name the report gives the image, as a file's.
const char kImageName[] = "image.d88";

Report RunReport(const std::uint8_t* data, std::size_t size, bool json, std::size_t bound) {
  CappedText out{{}, bound};
  CappedText err{{}, kMessageLimit};
  std::FILE* outFile = OpenCapped(out);
  std::FILE* errFile = OpenCapped(err);
  D88Reader reader;
  Report report;
  report.status = ReportD88InfoOnBytes(reader, json, kImageName, data, size, outFile, errFile);
  static_cast<void>(std::fclose(outFile));
  static_cast<void>(std::fclose(errFile));
  report.out = std::move(out.text);
  report.err = std::move(err.text);
  return report;
}

// A file is an archive only when its format's own header holds; a damaged archive, or one with
// a damaged member, is an error, and every message names the command.
void CheckStatus(const Report& report, bool archive) {
  Require(report.err.find("cannot write the report") == std::string::npos,
          "the report stays within 16 bytes for each byte of the image, and 16 MiB");
  if (!archive) {
    Require(report.status == 0 && report.err.empty(),
            "status 0 and no message for any file that is no archive");
    return;
  }
  Require(report.status == (report.err.empty() ? 0 : 1),
          "an archive's status is 1 exactly when a message says why");
  for (std::size_t at = 0; at < report.err.size(); at = report.err.find('\n', at) + 1) {
    Require(report.err.compare(at, 9, "d88info: ") == 0, "each message names the command");
  }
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
  const bool archive = ProbeArchive(ArchiveSource{kImageName, data, size}).archive;
  // An archive's members are reported as images of the bytes they unpack to.
  const std::size_t bound =
      ReportBound(archive ? static_cast<std::size_t>(kMaxArchiveBytes) : size);

  const Report text = RunReport(data, size, false, bound);
  CheckStatus(text, archive);
  const Report json = RunReport(data, size, true, bound);
  CheckStatus(json, archive);
  Require(text.status == json.status, "the text and the JSON agree on the status");
  // An archive that cannot be read may leave no report at all.
  if (archive && text.status != 0 && text.out.empty()) {
    Require(json.out.empty(), "the JSON leaves no report when the text leaves none");
    return 0;
  }
  Require(IsPrintableLines(WithoutDecodedNames(text.out)),
          "the text report is lines of printable ASCII but for the decoded names");
  Require(IsPrintableLines(json.out), "the JSON report is lines of printable ASCII");
  // One document a line: an archive's gives one for each D88 member and one for itself.
  for (std::size_t at = 0; at < json.out.size();) {
    const std::size_t end = json.out.find('\n', at) + 1;
    Require(IsJsonDocument(json.out.substr(at, end - at)), "each JSON line is one JSON document");
    at = end;
  }
  Require(archive || json.out.find('\n') == json.out.size() - 1,
          "the JSON report on a file that is no archive is one line");
  if (!archive) {
    Require(TextProblemKinds(text.out) == JsonProblemKinds(json.out),
            "the text and the JSON name the same problems in the same order");
  }
  return 0;
}
