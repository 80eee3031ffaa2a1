// The entry points of the browser page's worker: tasvek and d88info run as they do from a
// command line, on an image that the worker has put into the in-memory file system. tasvek
// cuts into the working directory that the worker has chosen; what both print goes to the
// worker's standard output and error.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "d88/d88_reader.h"
#include "extract/tasvek_command.h"
#include "info/d88info_command.h"
#include "tasvek_version.h"

namespace {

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

// The project's version, for the page's footer.
EMSCRIPTEN_KEEPALIVE const char* WebVersion() { return kTasvekVersion; }

}  // extern "C"
