// The entry points of the browser page's worker: tasvek and d88info run as they do from a
// command line, on an image that the worker has put into the in-memory file system. tasvek
// cuts into the working directory that the worker has chosen; what both print goes to the
// worker's standard output and error.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "d88/d88_reader.h"
#include "dumps/archive_members.h"
#include "extract/tasvek_command.h"
#include "info/d88info_command.h"

namespace {

// d88info's budgets for a whole archive, as its manual gives them.
constexpr double kArchiveBytes = 256.0 * 1024 * 1024;
constexpr int kArchiveMembers = 10000;

D88Reader cutReader;
D88Reader reportReader;

// The commands leave their output in the stream buffers when they return; the worker reads it
// at once. Closing the image lets the worker delete it.
int Finish(D88Reader& reader, int status) {
  static_cast<void>(reader.Open(nullptr));
  static_cast<void>(std::fflush(stdout));
  static_cast<void>(std::fflush(stderr));
  return status;
}

}  // namespace

extern "C" {

// tasvek IMAGE in the current working directory; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebCut(const char* imagePath) {
  const char* const argv[] = {"tasvek", imagePath, nullptr};
  return Finish(cutReader, RunTasvek(cutReader, 2, argv));
}

// d88info --json IMAGE; returns its exit status.
EMSCRIPTEN_KEEPALIVE int WebReport(const char* imagePath) {
  const char* const argv[] = {"d88info", "--json", imagePath, nullptr};
  return Finish(reportReader, RunD88Info(reportReader, 3, argv));
}

// d88info's limits on an archive, which the worker keeps to as it unpacks one: the bytes of
// one member, and the bytes unpacked and the members looked at over the whole archive.
EMSCRIPTEN_KEEPALIVE double WebMemberLimit() { return static_cast<double>(kMaxMemberSize); }
EMSCRIPTEN_KEEPALIVE double WebArchiveByteBudget() {
  return kArchiveBytes;
}
EMSCRIPTEN_KEEPALIVE double WebArchiveMemberBudget() { return kArchiveMembers; }

}  // extern "C"
