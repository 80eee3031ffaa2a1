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
#include <cstring>
#include <string>
#include <string_view>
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

// What one run of the command left. Kept from one input to the next, so that the reports of
// megabytes that hostile inputs give are not allocated and paged in afresh for each.
struct Report {
  int status = 0;
  CappedText out;
  CappedText err;
};

// The name the report gives the image, as a file's.
const char kImageName[] = "image.d88";

void RunReport(const std::uint8_t* data, std::size_t size, bool json, std::size_t bound,
               Report& report) {
  report.out.text.clear();
  report.out.limit = bound;
  report.err.text.clear();
  report.err.limit = kMessageLimit;
  std::FILE* outFile = OpenCapped(report.out);
  std::FILE* errFile = OpenCapped(report.err);
  D88Reader reader;
  report.status = ReportD88InfoOnBytes(reader, json, {kImageName, data, size}, {outFile, errFile});
  static_cast<void>(std::fclose(outFile));
  static_cast<void>(std::fclose(errFile));
}

// A file is an archive only when its format's own header holds; a damaged archive, or one with
// a damaged member, is an error, and every message names the command.
void CheckStatus(const Report& report, bool archive) {
  const std::string& err = report.err.text;
  Require(err.find("cannot write the report") == std::string::npos,
          "the report stays within 16 bytes for each byte of the image, and 16 MiB");
  if (!archive) {
    Require(report.status == 0 && err.empty(),
            "status 0 and no message for any file that is no archive");
    return;
  }
  Require(report.status == (err.empty() ? 0 : 1),
          "an archive's status is 1 exactly when a message says why");
  for (std::size_t at = 0; at < err.size(); at = err.find('\n', at) + 1) {
    Require(err.compare(at, 9, "d88info: ") == 0, "each message names the command");
  }
}

// True when every byte of `line` is printable ASCII, 0x20 to 0x7E; eight bytes at a time, as a
// report runs to megabytes.
bool IsPrintableAscii(std::string_view line) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x8080808080808080;
  std::size_t at = 0;
  for (; at + 8 <= line.size(); at += 8) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, line.data() + at, 8);
    // A byte below 0x20 borrows into its top bit; one above 0x7E has it set, or sets it when
    // one is added. Only a byte that is itself outside the range borrows or carries into the
    // next, so the test is exact.
    const std::uint64_t below = (bytes - kEachByte * 0x20) & ~bytes;
    const std::uint64_t above = (bytes + kEachByte) | bytes;
    if (((below | above) & kTopBits) != 0) {
      return false;
    }
  }
  for (; at < line.size(); ++at) {
    if (line[at] < 0x20 || line[at] > 0x7E) {
      return false;
    }
  }
  return true;
}

// True when `text` is lines of printable ASCII. With `decodedNames`, the text report's lines
// of decoded Shift_JIS names, the only lines that hold UTF-8, are let through, and must hold no
// byte below 0x20 and no DEL.
bool IsPrintableLines(const std::string& text, bool decodedNames) {
  constexpr std::string_view kNameLine = "  name (Shift_JIS): ";
  const std::string_view all = text;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) {
      return false;
    }
    const std::string_view line = all.substr(at, end - at);
    if (decodedNames && at > 0 && line.substr(0, kNameLine.size()) == kNameLine) {
      for (const char ch : line) {
        Require(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F,
                "a decoded name holds no control character");
      }
    } else if (!IsPrintableAscii(line)) {
      return false;
    }
    at = end + 1;
  }
  return !text.empty();
}

// The kinds of the text report's problem lines ("  disk D track T: KIND, DETAIL"), in order.
std::vector<std::string_view> TextProblemKinds(const std::string& text) {
  std::vector<std::string_view> kinds;
  const std::size_t section = text.find("\nproblems\n");
  if (section == std::string::npos) {
    return kinds;
  }
  const std::string_view all = text;
  const std::string_view lineStart = "\n  disk ";
  for (std::size_t at = all.find(lineStart, section); at != std::string_view::npos;
       at = all.find(lineStart, at + 1)) {
    const std::size_t kind = all.find(": ", at) + 2;
    kinds.push_back(all.substr(kind, all.find(", ", kind) - kind));
  }
  return kinds;
}

// Where `key` last begins in `text`, or npos: a search from the end that compares the key only
// where its first byte is, as a report runs to megabytes.
std::size_t LastPlace(std::string_view text, std::string_view key) {
  for (std::size_t at = text.size() < key.size() ? 0 : text.size() - key.size() + 1; at > 0;) {
    --at;
    if (text[at] == key[0] && text.substr(at, key.size()) == key) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The values of the "kind" keys of the JSON report's problems, which end the document, in order.
std::vector<std::string_view> JsonProblemKinds(const std::string& json) {
  std::vector<std::string_view> kinds;
  const std::string_view all = json;
  const std::string_view key = "\"kind\":\"";
  const std::size_t section = LastPlace(all, ",\"problems\":[");
  if (section == std::string_view::npos) {
    return kinds;
  }
  for (std::size_t at = all.find(key, section); at != std::string_view::npos;
       at = all.find(key, at + 1)) {
    const std::size_t kind = at + key.size();
    kinds.push_back(all.substr(kind, all.find('"', kind) - kind));
  }
  return kinds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool archive = ProbeArchive(kImageName, data, size).archive;
  // An archive's members are reported as images of the bytes they unpack to.
  const std::size_t bound =
      ReportBound(archive ? static_cast<std::size_t>(kMaxArchiveBytes) : size);

  static Report text;
  static Report json;
  RunReport(data, size, false, bound, text);
  CheckStatus(text, archive);
  RunReport(data, size, true, bound, json);
  CheckStatus(json, archive);
  const std::string& textOut = text.out.text;
  const std::string& jsonOut = json.out.text;
  Require(text.status == json.status, "the text and the JSON agree on the status");
  // An archive that cannot be read may leave no report at all.
  if (archive && text.status != 0 && textOut.empty()) {
    Require(jsonOut.empty(), "the JSON leaves no report when the text leaves none");
    return 0;
  }
  Require(IsPrintableLines(textOut, true),
          "the text report is lines of printable ASCII but for the decoded names");
  Require(IsPrintableLines(jsonOut, false), "the JSON report is lines of printable ASCII");
  // One document a line: an archive's gives one for each D88 member and one for itself.
  const std::string_view lines = jsonOut;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find('\n', at) + 1;
    Require(IsJsonDocument(lines.substr(at, end - at)), "each JSON line is one JSON document");
    at = end;
  }
  Require(archive || jsonOut.find('\n') == jsonOut.size() - 1,
          "the JSON report on a file that is no archive is one line");
  if (!archive) {
    Require(TextProblemKinds(textOut) == JsonProblemKinds(jsonOut),
            "the text and the JSON name the same problems in the same order");
  }
  return 0;
}
